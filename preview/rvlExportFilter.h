#pragma once
// Export filters and their process-wide list. A filter receives the built
// pages of a report from the store's Export: either object by object (each
// band and each object of a band between StartPage and FinishPage) or, for a
// filter that draws whole pages (WholePages), one ExportPage call per page that
// draws it through the store's DrawPage. The preview's export menu lists the
// registered filters (ExportFilters()).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TrvlComponent;
class TrvlCustomPreviewPages;
class TrvlReport;
class TrvlReportPage;

class TrvlCustomExportFilter {
 public:
  virtual ~TrvlCustomExportFilter() = default;

  // The filter's class ("TrvlPDFExport").
  virtual std::string_view ClassName() const = 0;
  // The menu text and the file pattern ("PDF 文件 (*.pdf)|*.pdf") and
  // extension (".pdf") of the files the filter writes.
  virtual std::string Description() const = 0;
  virtual std::string FilterText() const { return {}; }
  virtual std::string DefaultExt() const { return {}; }

  // Options the caller (or the filter's dialog) sets before an export.
  TrvlReport* Report = nullptr;  // set by Export for the run
  std::string FileName;          // the file written, for filters that write one
  bool ShowDialog = true;        // ask the user first (ShowModal)
  bool CurPage = false;          // only the page the preview shows
  std::string PageNumbers;       // a range such as "1,3,5-12"; empty: all pages
  bool ShowProgress = true;
  // Object filters: page headers only on the first page, page footers only on
  // the last.
  bool SuppressPageHeadersFooters = false;
  // One file per record of the master data band (ExportPerRecord), named by
  // RecordFileNames, a pattern with bracketed expressions
  // ("out/[<rvlDBDataset1."姓名">].pdf"). Set by the export dialog; the
  // caller of the export decides what to do with it.
  bool PerRecord = false;
  std::string RecordFileNames;
  // Called with each page before a whole-page filter draws it, with the
  // page as the store rebuilt it (the drawing reuses it): a caller can look
  // at what is exported without rebuilding every page a second time.
  std::function<void(TrvlReportPage& page, int index)> OnPageExported;

  // The filter's own dialog; false cancels the export. Called only with
  // ShowDialog. By default the installed export dialog (SetExportDialog)
  // asks for the file; without one the options stay as they are.
  virtual bool ShowModal();
  virtual void BeginExport() {}
  // False refuses the export (nothing is written then).
  virtual bool Start() = 0;
  // Page filters draw pages whole; object filters get StartPage, the objects
  // and FinishPage.
  virtual bool WholePages() const { return false; }
  virtual void ExportPage(TrvlCustomPreviewPages& /*pages*/, int /*index*/) {}
  virtual void StartPage(TrvlReportPage& /*page*/, int /*index*/) {}
  virtual void ExportObject(TrvlComponent& /*object*/) {}
  virtual void FinishPage(TrvlReportPage& /*page*/, int /*index*/) {}
  // Ends the export; a failure raises (the file is then not left behind).
  virtual void Finish() = 0;
  // Called instead of Finish when the export stops early (an error or the
  // user's cancel): whatever was written so far goes away.
  virtual void Abort() {}
};

// The registered filters, in registration order, owned by the list.
class TrvlExportFilterCollection {
 public:
  // Registers `filter` unless one of the same Description is listed; returns
  // the listed filter.
  TrvlCustomExportFilter& Register(std::unique_ptr<TrvlCustomExportFilter> filter);
  void Unregister(const TrvlCustomExportFilter* filter);
  int Count() const { return static_cast<int>(items_.size()); }
  TrvlCustomExportFilter& Items(int index) const { return *items_.at(static_cast<size_t>(index)); }
  // The filter whose DefaultExt is `ext` (".pdf"), ignoring case; null when none.
  TrvlCustomExportFilter* FindByExt(const std::string& ext) const;
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TrvlCustomExportFilter>> items_;
};

// The dialog of file-writing filters, installed by the widget library: asks
// for the file name (and the range) and sets them on the filter; false when
// cancelled.
using TrvlExportDialogFn = std::function<bool(TrvlCustomExportFilter& filter)>;
void SetExportDialog(TrvlExportDialogFn dialog);
const TrvlExportDialogFn& ExportDialog();

// The process-wide list of export filters (empty until a program registers
// some; InstallPrinting registers the PDF filter).
TrvlExportFilterCollection& ExportFilters();

// Exports the built pages of `pages` through `filter` (the store's Export):
// the filter's dialog when it asks for one, the page range, then every page
// (object by object, or whole for a page filter) with progress, stopping at
// the report's Terminated flag. False when there is no filter, its dialog was
// cancelled, it refused to start, or the export failed or was stopped; a
// failure is added to the report's errors, which are shown.
bool ExportPages(TrvlCustomPreviewPages& pages, TrvlCustomExportFilter* filter);
