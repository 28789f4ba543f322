// rvl check TEMPLATE [--tree] [--db FILE | --connection STRING | --csv FILE]
// Loads a template the way the report does and prints every problem found,
// one per line. With --tree the object tree follows (class, name, left, top,
// width and height; two spaces per level). With data the template is also
// built with it, and every character of the built texts that no installed
// font can draw is listed with its record, page, object and code point.
// Exit code: 0 no problems, 1 problems (or missing characters), 2 unreadable
// file or bad data options.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlGlyphCheck.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlRecordPages.h"
#include "rvs_floattext.h"
#include "rvlClassRegistry.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {

void PrintTree(const TrvlComponent& object, int depth) {
  for (const TrvlComponent* child : object.Objects()) {
    std::printf("%*s%s %s %s %s %s %s\n", depth * 2, "", std::string(child->ClassName()).c_str(), child->Name().c_str(),
                FloatToText(child->Left()).c_str(), FloatToText(child->Top()).c_str(),
                FloatToText(child->Width()).c_str(), FloatToText(child->Height()).c_str());
    PrintTree(*child, depth + 1);
  }
}

int Usage() {
  std::fprintf(stderr, "usage: rvl check TEMPLATE [--tree] [--db FILE | --connection STRING | --csv FILE]\n");
  return 2;
}

// Builds the template with its data and lists the characters no font draws.
int CheckWithData(CliSource& source, bool tree) {
  source.TemplateOnly = true;
  if (int rc = source.Load("rvl check")) return rc;
  TrvlReport& report = *source.Report;
  if (tree) {
    std::printf("%s\n", std::string(report.ClassName()).c_str());
    PrintTree(report, 1);
  }
  std::vector<TrvlRecordFile> records;
  {
    TrvlRecordPages watch(report, "");
    source.Build("rvl check");
    records = watch.Files();
  }
  const std::vector<TrvlMissingGlyph> missing = FindMissingGlyphs(report.PreviewPages(), &records);
  for (const TrvlMissingGlyph& m : missing) std::printf("%s\n", MissingGlyphLine(m).c_str());
  source.ReportNewErrors("rvl check");
  return missing.empty() && !source.HadErrors ? 0 : 1;
}

}  // namespace

int CmdCheck(const CliArgs& args) {
  std::string file;
  bool tree = false;
  CliSource source;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--tree") tree = true;
    else if (source.TakeDataOption(args, i)) continue;
    else if (file.empty() && !a.empty() && a[0] != '-') file = a;
    else return Usage();
  }
  if (file.empty()) return Usage();
  if (!source.Db.empty() || !source.Csv.empty() || !source.Connection.empty()) {
    source.Source = file;
    return CheckWithData(source, tree);
  }
  RegisterAll();
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    report.LoadFromFile(file, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl check: %s\n", e.Message().c_str());
    return 2;
  }
  for (const std::string& line : report.Errors.Lines()) std::printf("%s\n", line.c_str());
  if (tree) {
    std::printf("%s\n", std::string(report.ClassName()).c_str());
    PrintTree(report, 1);
  }
  return report.Errors.Empty() ? 0 : 1;
}
