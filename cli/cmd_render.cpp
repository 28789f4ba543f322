// rvl render FILE.rvp --page N [--dpi D] -o OUT.png
// Draws one page of a prepared report file through the store's DrawPage on a
// white image of the paper's size at D dots per inch (96 by default) and
// saves it as PNG through the safe save (an old OUT stays until the new one
// is complete). Exit code: 0; 1 when the file or the page had errors (the
// image is still written), the page does not exist or the image cannot be
// written; 2 for a bad command line, an unreadable file or a template.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlFonts.h"
#include "rvlImageExport.h"
#include "rvlClassRegistry.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: rvl render FILE.rvp --page N [--dpi D] -o OUT.png\n");
  return 2;
}

bool Number(const std::string& text, double low, double high, double& value) {
  return TryTextToFloat(text, value) && value >= low && value <= high;
}
}  // namespace

int CmdRender(const CliArgs& args) {
  std::string file, out;
  double page = 0, dpi = 96;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--page" && hasValue) {
      if (!Number(args[++i], 1, 1e9, page)) return Usage();
    } else if (a == "--dpi" && hasValue) {
      if (!Number(args[++i], 10, 1200, dpi)) return Usage();
    } else if (a == "-o" && hasValue) {
      out = args[++i];
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      return Usage();
    }
  }
  if (file.empty() || out.empty() || page < 1) return Usage();
  if (std::string wrong = WrongKindOfFile(file, true); !wrong.empty()) {
    std::fprintf(stderr, "rvl render: %s\n", wrong.c_str());
    return 2;
  }

  // Fonts and images need an application object; no window is shown.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "rvl";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();

  RegisterAll();
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  try {
    pages.LoadFromFile(file, true, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl render: %s: %s\n", file.c_str(), e.Message().c_str());
    return 2;
  }
  bool errors = !report.Errors.Empty();
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "rvl render: %s\n", line.c_str());
  report.Errors.Clear();
  const int index = static_cast<int>(page) - 1;
  if (index >= pages.Count()) {
    std::fprintf(stderr, "rvl render: %s has %d pages\n", file.c_str(), pages.Count());
    return 1;
  }
  QImage image;
  try {
    image = RenderPageImage(pages, index, dpi, false);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl render: %s\n", e.Message().c_str());
    return 1;
  }
  // Problems of the page itself show when it is read for drawing.
  errors = errors || !report.Errors.Empty();
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "rvl render: %s\n", line.c_str());
  try {
    SaveImageFile(image, out, "PNG");
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl render: cannot write %s: %s\n", out.c_str(), e.Message().c_str());
    return 1;
  }
  return errors ? 1 : 0;
}
