// rvl export SOURCE -o OUT.pdf [--pages RANGE] [--db FILE | --connection STRING | --csv FILE]
// Writes the built pages of SOURCE (a prepared report file, or a template
// built with the name table or CSV file as "rvlDBDataset1") through the
// export filter that writes files of OUT's extension (.pdf: the PDF filter).
// The file is written under a temporary name and renamed over OUT at the end.
// Exit code: 0 written; 1 the source loaded or built with errors (the pages
// there are are still written), exporting failed, or there are no pages to
// write; 2 a bad command line, page range, an unreadable file or one of the
// wrong kind. Nothing is written over OUT unless the export completes.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlExportFilter.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: rvl export SOURCE -o OUT.pdf [--pages RANGE] [--db FILE | --connection STRING | --csv FILE]\n");
  return 2;
}

std::string Extension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}
}  // namespace

int CmdExport(const CliArgs& args) {
  CliSource source;
  std::string out, range;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" && hasValue) out = args[++i];
    else if (a == "--pages" && hasValue) range = args[++i];
    else if (source.TakeDataOption(args, i)) continue;
    else if (source.Source.empty() && !a.empty() && a[0] != '-') source.Source = a;
    else return Usage();
  }
  if (source.Source.empty() || out.empty()) return Usage();
  TrvlCustomExportFilter* filter = ExportFilters().FindByExt(Extension(out));
  if (!filter) {
    std::fprintf(stderr, "rvl export: no export filter writes %s files\n",
                 Extension(out).empty() ? "extension-less" : Extension(out).c_str());
    return 2;
  }
  if (int rc = source.Prepare("rvl export")) return rc;
  TrvlReport& report = *source.Report;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  try {
    ParsePageNumbers(range, pages.Count());
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl export: --pages: %s\n", e.Message().c_str());
    return 2;
  }
  filter->FileName = out;
  filter->PageNumbers = range;
  filter->ShowDialog = false;
  filter->CurPage = false;
  filter->ShowProgress = false;
  const bool ok = ExportPages(pages, filter);
  source.ReportNewErrors("rvl export");
  return ok && !source.HadErrors ? 0 : 1;
}
