// rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp
// Builds a template, with the name table of a database or a CSV file as the
// data source "rvlDBDataset1", and saves the built pages. The report's error
// lines go to standard error. Exit code: 0 built without errors, 1 the
// report's error list is not empty (the pages built are still saved), 2 bad
// arguments or an unreadable template or data file.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "cli_build.h"
#include "cli_commands.h"
#include "rvlPreviewPagesIntf.h"
#include "rvs_exception.h"

namespace {
constexpr const char* kUsage = "usage: rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp\n";
}

int CmdBuild(const CliArgs& args) {
  std::string templateFile, out;
  CliDataOptions data;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--db" && hasValue) data.db = args[++i];
    else if (a == "--connection" && hasValue) data.connection = args[++i];
    else if (a == "--csv" && hasValue) data.csv = args[++i];
    else if (a == "-o" && hasValue) out = args[++i];
    else if (!a.empty() && a[0] != '-' && templateFile.empty()) templateFile = a;
    else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (templateFile.empty() || out.empty() || data.Count() > 1) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  auto app = CliGuiApplication();
  std::unique_ptr<CliBuild> build;
  try {
    build = std::make_unique<CliBuild>(templateFile, data);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl build: %s\n", e.Message().c_str());
    return 2;
  }
  const bool ok = build->Build("build");
  try {
    build->Report().PreviewPages().SaveToFile(out);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl build: %s\n", e.Message().c_str());
    return 2;
  }
  return ok ? 0 : 1;
}
