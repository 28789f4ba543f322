// rvl pages FILE.rvp
// Reads a prepared report file and prints one block per page: a line
// "PAGE N WIDTHxHEIGHT" (the paper in millimetres), then one line per band
// and object, two spaces deeper per level: class, name, left, top, width,
// height (pixels), and for text objects their text with line breaks as \n.
// Pages are read from the file one at a time. Problems found on the way go
// to standard error. Exit code: 0, 1 with problems, 2 unreadable file.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlClassRegistry.h"
#include "rvlPage.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {

std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n' || text[i] == '\r') out += "\\n";
    else out += text[i];
  }
  return out;
}

void PrintObjects(const TrvlComponent& parent, int depth) {
  for (const TrvlComponent* c : parent.Objects()) {
    std::string line(c->ClassName());
    for (const std::string& part : {c->Name(), FloatToText(c->Left()), FloatToText(c->Top()), FloatToText(c->Width()),
                                    FloatToText(c->Height())}) {
      line += ' ';
      line += part;
    }
    if (auto* memo = dynamic_cast<const TrvlCustomMemoView*>(c)) {
      line += ' ';
      line += Shown(memo->Text());
    }
    std::printf("%*s%s\n", depth * 2, "", line.c_str());
    PrintObjects(*c, depth + 1);
  }
}

}  // namespace

int CmdPages(const CliArgs& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: rvl pages FILE.rvp\n");
    return 2;
  }
  RegisterAll();
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  try {
    pages.LoadFromFile(args[0], true, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl pages: %s: %s\n", args[0].c_str(), e.Message().c_str());
    return 2;
  }
  for (int i = 0; i < pages.Count(); ++i) {
    const TrvlReportPage* page = pages.GetPage(i);
    if (!page) continue;
    std::printf("PAGE %d %sx%s\n", i + 1, FloatToText(page->PaperWidth()).c_str(),
                FloatToText(page->PaperHeight()).c_str());
    PrintObjects(*page, 1);
  }
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
  return report.Errors.Empty() ? 0 : 1;
}
