// rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp
// Builds a template, with the name table of a database or a CSV file as the
// data source "rvlDBDataset1", and saves the built pages (safe save: an old
// OUT stays until the new one is complete). The problems of the template and
// of the build go to standard error. Exit code: 0 built without errors; 1
// the template loaded or built with errors (the pages built are still saved)
// or gave no pages (nothing saved), or OUT could not be written (an old one
// stays); 2 bad arguments, an unreadable template or
// data file, or a file that is no template (a .rvp, say): nothing saved.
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
  source.TemplateOnly = true;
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
  source.SwapPages = true;  // saving reads each page once, in order
  if (int code = source.Load("rvl build")) return code;
  source.Build("rvl build");
  if (source.Report->PreviewPages().Count() == 0) {
    std::fprintf(stderr, "rvl build: %s has no pages; %s not written\n", source.Source.c_str(), out.c_str());
    return 1;
  }
  try {
    source.Report->PreviewPages().SaveToFile(out);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl build: %s\n", e.Message().c_str());
    return 1;  // as for export and render: the output could not be written
  }
  return source.HadErrors ? 1 : 0;
}
