// The store's Export and the list of export filters.
#include <QCoreApplication>
#include <algorithm>
#include <cctype>

#include "rvlBand.h"
#include "rvlExportFilter.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlPrint.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvs_exception.h"

namespace {
// Each byte is cast to unsigned char first, so bytes above 127 stay valid arguments to
// std::tolower.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A function-local static, so the slot exists whatever order the statics are built in.
TrvlExportDialogFn& DialogSlot() {
  static TrvlExportDialogFn dialog;
  return dialog;
}
}  // namespace

void SetExportDialog(TrvlExportDialogFn dialog) { DialogSlot() = std::move(dialog); }
const TrvlExportDialogFn& ExportDialog() { return DialogSlot(); }

bool TrvlCustomExportFilter::ShowModal() {
  const TrvlExportDialogFn& dialog = ExportDialog();
  // With no dialog installed the export goes on with the options as they stand.
  return !dialog || dialog(*this);
}

TrvlCustomExportFilter& TrvlExportFilterCollection::Register(std::unique_ptr<TrvlCustomExportFilter> filter) {
  // On a duplicate Description the new filter is dropped, destroyed with its unique_ptr on return,
  // and the listed one is returned.
  for (auto& item : items_)
    if (item->Description() == filter->Description()) return *item;
  items_.push_back(std::move(filter));
  return *items_.back();
}

void TrvlExportFilterCollection::Unregister(const TrvlCustomExportFilter* filter) {
  // Destroys the filter, so any pointer still held to it dangles afterwards.
  std::erase_if(items_, [filter](const auto& item) { return item.get() == filter; });
}

TrvlCustomExportFilter* TrvlExportFilterCollection::FindByExt(const std::string& ext) const {
  for (const auto& item : items_)
    if (!item->DefaultExt().empty() && Lower(item->DefaultExt()) == Lower(ext)) return item.get();
  return nullptr;
}

TrvlExportFilterCollection& ExportFilters() {
  static TrvlExportFilterCollection filters;
  return filters;
}

namespace {

// Hands one page's bands and their objects to an object filter. Page headers
// after the first page and page footers before the last are left out when
// the filter asks for it.
void ExportObjects(TrvlCustomExportFilter& filter, TrvlReportPage& page, int index, int count) {
  for (TrvlComponent* object : page.Objects()) {
    if (auto* band = dynamic_cast<TrvlBand*>(object)) {
      // With 3 pages, the page header stays only on index 0 and the page footer only on index 2.
      if (filter.SuppressPageHeadersFooters &&
          ((band->BandNumber() == bkPageHeader && index > 0) ||
           (band->BandNumber() == bkPageFooter && index < count - 1)))
        continue;
      filter.ExportObject(*band);
      for (TrvlComponent* child : band->AllObjects()) {
        // Texts reach the filter final: the page count filled in and, for a
        // text that sizes itself, the width measured from that text.
        if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(child)) {
          // The page count is set before ApplyTotalPages fills it into the text, and the width is
          // measured on that final text.
          memo->TotalPages = count;
          memo->ApplyTotalPages();
          memo->ApplyAutoWidth();
        }
        filter.ExportObject(*child);
      }
    } else {
      filter.ExportObject(*object);
    }
  }
}

}  // namespace

bool ExportPages(TrvlCustomPreviewPages& pages, TrvlCustomExportFilter* filter) {
  // CopyNo is reset before any early return, so exported pages never carry a print's copy number.
  if (auto* store = dynamic_cast<TrvlPreviewPages*>(&pages)) store->CopyNo = 0;
  if (!filter) return false;
  TrvlReport& report = pages.Report();
  filter->Report = &report;
  if (filter->ShowDialog && !filter->ShowModal()) return false;
  // The preview's page replaces the range; a ShownPage below 1 counts as page 1.
  if (filter->CurPage) filter->PageNumbers = std::to_string(std::max(1, pages.ShownPage));
  report.SetTerminated(false);

  const int count = pages.Count();
  bool started = false, progress = false;
  try {
    // Empty PageNumbers selects every page.
    const TrvlPageFilter range = ParsePageNumbers(filter->PageNumbers, count);
    int selected = 0;
    for (int i = 0; i < count; ++i) selected += range.Contains(i + 1) ? 1 : 0;
    // A file without pages helps nobody, and a blank one looks like success.
    if (selected == 0)
      throw Exception(count == 0 ? "The report has no pages to export"
                                 : "The page range \"" + filter->PageNumbers + "\" names no page of the report");
    // BeginExport runs after the dialog and the range check and before Start; the dot-matrix
    // filter fires its BeforeFirstPage there.
    filter->BeginExport();
    // A refusal returns quietly: nothing was started, so there is nothing to abort and no error to
    // show.
    if (!filter->Start()) return false;
    started = true;
    // Progress runs only when the filter asks for it and the report has a start handler.
    progress = filter->ShowProgress && report.OnProgressStart;
    if (progress) report.OnProgressStart(report, pkExporting, 0);
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
      if (!range.Contains(i + 1)) continue;
      // Checked before each selected page; a stop leads to Abort instead of Finish.
      if (report.Terminated()) {
        stopped = true;
        break;
      }
      if (filter->ShowProgress && report.OnProgress) report.OnProgress(report, pkExporting, i + 1);
      if (filter->WholePages()) {
        if (filter->OnPageExported)
          if (TrvlReportPage* page = pages.GetPage(i)) filter->OnPageExported(*page, i);
        // OnPageExported sees the page before the filter draws it, so the drawing can reuse the
        // rebuilt page.
        filter->ExportPage(pages, i);
      } else if (TrvlReportPage* page = pages.GetPage(i)) {
        filter->StartPage(*page, i);
        ExportObjects(*filter, *page, i, count);
        filter->FinishPage(*page, i);
      }
      // Handling events here lets a cancel in the interface set Terminated before the next page.
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
    if (progress && report.OnProgressStop) report.OnProgressStop(report, pkExporting, 0);
    // Cleared so that a failing Finish does not stop the progress a second time in the catch.
    progress = false;
    if (stopped) {
      filter->Abort();
      return false;
    }
    filter->Finish();
    return true;
  } catch (const Exception& e) {
    if (progress && report.OnProgressStop) report.OnProgressStop(report, pkExporting, 0);
    // Abort follows only a successful Start.
    if (started) filter->Abort();
    report.Errors.Add(e.Message());
    report.ShowErrors();
    return false;
  }
}
