// rvl export SOURCE -o OUT.pdf|OUT.png|OUT.jpg|OUT.txt [--pages RANGE] [--dpi D] [--per-record]
//            [--jobs N] [--db FILE | --connection STRING | --csv FILE]
// Writes the built pages of SOURCE (a prepared report file, or a template
// built with the name table or CSV file as "rvlDBDataset1") through the
// export filter that writes files of OUT's extension (.pdf: the PDF filter;
// .png and .jpg: one picture per page at D dots per inch, 150 by default;
// .txt: the pages as a character printer prints them, one character per
// cell of the dot-matrix grid, a form feed after each page).
// The file is written under a temporary name and renamed over OUT at the end.
// --per-record (a template only): one file per record of the master data
// band, OUT a pattern whose bracketed expressions name it
// ('out/[<rvlDBDataset1."姓名">].pdf'); the files written are listed on
// standard output.
// --jobs N (PDF only, not with --per-record; N from 1 to 64): the pages are
// built once, then written by N processes forked from this one, each a part
// of consecutive pages, and the parts are joined into OUT with qpdf
// (export_jobs.cpp). The file has what one process writes: the same pages
// in the same order, searchable text, embedded fonts (subsets per part),
// the same title; warnings and errors are reported once. A job that fails
// (an error, a crash, a signal) stops the others and nothing is written
// over OUT. Fewer jobs run when there are fewer pages; --jobs 1, and a
// process that cannot fork safely (one with a second thread), export as
// without --jobs.
// Exit code: 0 written; 1 the source loaded or built with errors (the pages
// there are are still written), exporting failed, or there are no pages to
// write; 2 a bad command line, page range, an unreadable file or one of the
// wrong kind. Nothing is written over OUT unless the export completes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "export_jobs.h"
#include "rvlDMPExport.h"
#include "rvlExportFilter.h"
#include "rvlGlyphCheck.h"
#include "rvlImageExport.h"
#include "rvlPDFExport.h"
#include "rvlRecordExport.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: rvl export SOURCE -o OUT.pdf|OUT.png|OUT.jpg|OUT.txt [--pages RANGE] [--dpi D] [--per-record]\n"
               "                  [--jobs N] [--db FILE | --connection STRING | --csv FILE]\n");
  return 2;
}

bool EndsWithText(const std::string& name, const char* ext) {
  const size_t n = std::char_traits<char>::length(ext);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != ext[i]) return false;
  return true;
}

std::string Extension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}
void Quiet(TrvlCustomExportFilter& filter) {
  filter.ShowDialog = false;
  filter.CurPage = false;
  filter.ShowProgress = false;
}

// The template is built once, watched for where each record starts.
int ExportPerRecordFiles(CliSource& source, TrvlCustomExportFilter& filter, const std::string& pattern) {
  if (EndsWithText(source.Source, ".rvp")) {
    std::fprintf(stderr, "rvl export: --per-record needs a template and its data, not built pages\n");
    return 2;
  }
  source.TemplateOnly = true;
  if (int rc = source.Load("rvl export")) return rc;
  TrvlReport& report = *source.Report;
  std::vector<TrvlRecordFile> files;
  {
    TrvlRecordPages records(report, pattern);
    source.Build("rvl export");
    try {
      files = records.Files();
    } catch (const Exception& e) {
      std::fprintf(stderr, "rvl export: the file name: %s\n", e.Message().c_str());
      return 1;
    }
  }
  WarnMissingGlyphs("rvl export", report, &files);
  Quiet(filter);
  std::vector<std::string> written;
  const bool ok = ExportRecordFiles(report, filter, files, &written);
  source.ReportNewErrors("rvl export");
  for (const std::string& name : written) std::printf("%s\n", name.c_str());
  return ok && !source.HadErrors ? 0 : 1;
}
}  // namespace

int CmdExport(const CliArgs& args) {
  CliSource source;
  std::string out, range, dpiText, jobsText;
  bool perRecord = false, jobsGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" && hasValue) out = args[++i];
    else if (a == "--pages" && hasValue) range = args[++i];
    else if (a == "--dpi" && hasValue) dpiText = args[++i];
    else if (a == "--per-record") perRecord = true;
    else if (a == "--jobs" && hasValue) {
      jobsText = args[++i];
      jobsGiven = true;
    }
    else if (source.TakeDataOption(args, i)) continue;
    else if (source.Source.empty() && !a.empty() && a[0] != '-') source.Source = a;
    else return Usage();
  }
  if (source.Source.empty() || out.empty()) return Usage();
  RegisterDotMatrixExport();  // .txt: the character-mode pages of dot-matrix reports
  TrvlCustomExportFilter* filter = ExportFilters().FindByExt(Extension(out));
  if (!filter) {
    std::fprintf(stderr, "rvl export: no export filter writes %s files\n",
                 Extension(out).empty() ? "extension-less" : Extension(out).c_str());
    return 2;
  }
  auto* images = dynamic_cast<TrvlImageExport*>(filter);
  if (!dpiText.empty()) {
    double dpi = 0;
    if (!images || !TryTextToFloat(dpiText, dpi) || !(dpi >= 10 && dpi <= 1200)) {
      std::fprintf(stderr, "rvl export: --dpi wants 10 to 1200, for pictures (.png, .jpg)\n");
      return 2;
    }
    images->Resolution = dpi;
  }
  if (perRecord && !range.empty()) {
    std::fprintf(stderr, "rvl export: --pages and --per-record do not go together\n");
    return 2;
  }
  int jobs = 1;
  if (jobsGiven) {
    jobs = ParseExportJobs(jobsText);
    if (jobs == 0) {
      std::fprintf(stderr, "rvl export: --jobs wants a whole number from 1 to %d\n", kMaxExportJobs);
      return 2;
    }
    if (perRecord) {
      std::fprintf(stderr, "rvl export: --jobs and --per-record do not go together\n");
      return 2;
    }
    if (!dynamic_cast<TrvlPDFExport*>(filter)) {
      std::fprintf(stderr, "rvl export: --jobs writes PDF files only (the parts are joined into one)\n");
      return 2;
    }
  }
  if (perRecord) return ExportPerRecordFiles(source, *filter, out);
  source.SwapPages = true;
  if (int rc = source.Prepare("rvl export")) return rc;
  TrvlReport& report = *source.Report;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  std::vector<int> selected;
  try {
    const TrvlPageFilter filtered = ParsePageNumbers(range, pages.Count());
    if (jobs > 1) {
      selected = filtered.Numbers();
      if (filtered.All())
        for (int n = 1; n <= pages.Count(); ++n) selected.push_back(n);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl export: --pages: %s\n", e.Message().c_str());
    return 2;
  }
  Quiet(*filter);
  filter->FileName = out;
  // Never more jobs than pages.
  if (jobs > 1 && static_cast<int>(selected.size()) > 1) {
    jobs = std::min<int>(jobs, static_cast<int>(selected.size()));
    const int rc = ExportPdfInJobs(source, *static_cast<TrvlPDFExport*>(filter), out, selected, jobs);
    if (rc >= 0) return rc;
  }
  filter->PageNumbers = range;
  // The characters no font has are looked for on the pages as they are
  // exported (each page is rebuilt from the store once, not twice).
  TrvlGlyphCheck glyphs;
  if (filter->WholePages())
    filter->OnPageExported = [&glyphs](TrvlReportPage& page, int index) { glyphs.CheckPage(page, index); };
  else
    WarnMissingGlyphs("rvl export", report);
  const bool ok = ExportPages(pages, filter);
  filter->OnPageExported = nullptr;
  for (const TrvlMissingGlyph& m : glyphs.Missing)
    std::fprintf(stderr, "rvl export: warning: %s\n", MissingGlyphLine(m).c_str());
  source.ReportNewErrors("rvl export");
  return ok && !source.HadErrors ? 0 : 1;
}
