// rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp
// Builds a template, with the name table of a database or a CSV file as the
// data source "rvlDBDataset1", and saves the built pages. The report's error
// lines and the engine's warnings go to standard error. Exit code: 0 built
// without errors, 1 the report's error list is not empty (the pages built are
// still saved), 2 bad arguments or an unreadable template or data file.
#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {
constexpr const char* kUsage = "usage: rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp\n";
}

int CmdBuild(const CliArgs& args) {
  CliSource source;
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (source.TakeDataOption(args, i)) continue;
    if (a == "-o" && i + 1 < args.size()) out = args[++i];
    else if (!a.empty() && a[0] != '-' && source.Source.empty()) source.Source = a;
    else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  if (source.Source.empty() || out.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (int code = source.Load("rvl build")) return code;
  const bool ok = source.Build("rvl build");
  try {
    source.Report->PreviewPages().SaveToFile(out);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl build: %s\n", e.Message().c_str());
    return 2;
  }
  return ok ? 0 : 1;
}
