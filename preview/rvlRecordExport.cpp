/*
 * Exports a built report as one file per record by running an export filter repeatedly, each time
 * with its own page range. ExportPerRecord rebuilds the report while a TrvlRecordPages watches it,
 * then passes the collected files to ExportRecordFiles. That function saves the filter's page,
 * dialog and current-page settings and restores them after the loop.
 */
#include "rvlRecordExport.h"

#include <filesystem>

#include "rvlExportFilter.h"
#include "rvlImageExport.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"

bool ExportRecordFiles(TrvlReport& report, TrvlCustomExportFilter& filter, const std::vector<TrvlRecordFile>& files,
                       std::vector<std::string>* written) {
  if (files.empty()) {
    report.Errors.Add("The report has no records to export");
    report.ShowErrors();
    return false;
  }
  // The break on failure still reaches the restore below, so the caller's filter comes back
  // unchanged.
  const std::string pages = filter.PageNumbers;
  const bool dialog = filter.ShowDialog;
  const bool current = filter.CurPage;
  filter.ShowDialog = false;
  filter.CurPage = false;
  bool ok = true;
  for (const TrvlRecordFile& f : files) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(f.FileName).parent_path();
    // The error_code overload keeps create_directories from throwing; its result is not checked.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    filter.FileName = f.FileName;
    // Page indexes are zero-based and the range is one-based: pages 0 to 2 give "1-3".
    filter.PageNumbers = std::to_string(f.FirstPage + 1) + "-" + std::to_string(f.LastPage + 1);
    if (!ExportPages(report.PreviewPages(), &filter)) {
      ok = false;
      break;
    }
    if (written) {
      // An image filter may write several files for one range, so its own list is copied in place
      // of the file name.
      if (auto* images = dynamic_cast<TrvlImageExport*>(&filter))
        written->insert(written->end(), images->Written().begin(), images->Written().end());
      else
        written->push_back(f.FileName);
    }
  }
  filter.PageNumbers = pages;
  filter.ShowDialog = dialog;
  filter.CurPage = current;
  return ok;
}

bool ExportPerRecord(TrvlReport& report, TrvlCustomExportFilter& filter, const std::string& pattern,
                     std::vector<std::string>* written) {
  std::vector<TrvlRecordFile> files;
  try {
    TrvlRecordPages records(report, pattern);
    if (!report.BuildReport()) return false;
    files = records.Files();
  } catch (const Exception& e) {
    report.Errors.Add(e.Message());
    report.ShowErrors();
    return false;
  }
  return ExportRecordFiles(report, filter, files, written);
}
