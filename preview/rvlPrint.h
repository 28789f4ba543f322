#pragma once
// Printing the built pages of a report on the current printer: page ranges,
// odd or even pages, reverse order, copies and collation, duplex with blank
// backs, and the four print modes (each page on its own paper, a large page
// split over several sheets, small pages joined on one sheet, each page
// scaled to the sheet). Every page is drawn with the store's DrawPage on the
// printer's canvas.
#include <functional>
#include <string>
#include <vector>

#include "rvlPaper.h"

class TrvlCustomPreviewPages;
class TrvlReport;

// The pages a range text names, such as "1,3,5-12". Blanks are ignored, a
// range ending in "-" runs to the last page, a range whose end is below its
// start names nothing. Only pages that exist are kept, so "1-2000000000"
// costs no more than the pages there are. An empty text names every page.
class TrvlPageFilter {
 public:
  // Every page.
  bool All() const { return all_; }
  // Whether page `number` (1-based) is printed.
  bool Contains(int number) const;
  // The page numbers named, ascending (empty for All()).
  std::vector<int> Numbers() const;

 private:
  friend TrvlPageFilter ParsePageNumbers(const std::string& text, int pageCount);
  bool all_ = true;
  std::vector<bool> pages_;  // [n - 1]: page n is named
};

// Raises EConvertError ("'x' is not a valid page number") for a piece that
// is not a decimal number.
TrvlPageFilter ParsePageNumbers(const std::string& text, int pageCount);

// Whether the filter and the odd/even choice (a TrvlPrintPages value) leave
// any of `pageCount` pages to print.
bool SelectsAnyPage(const TrvlPageFilter& filter, int parity, int pageCount);

// How many sheets of length b a page of length a needs along one axis
// (millimetres): a remainder of 11 mm or more takes one sheet more, a smaller
// one is rounded away. At least 1, at most kMaxSheetsPerAxis.
int CountSheets(double a, double b);
constexpr int kMaxSheetsPerAxis = 1000;

// How a page is spread over sheets (split) or how many pages share a sheet
// (join): columns and rows, and whether the sheet is turned to landscape.
struct TrvlSheetLayout {
  int Cols = 1, Rows = 1;
  bool Rotate = false;
  bool operator==(const TrvlSheetLayout&) const = default;
};
// A page of pageW x pageH on sheets of sheetW x sheetH (portrait): the sheet
// orientation that needs fewer sheets, portrait on a tie.
TrvlSheetLayout SplitLayout(double pageW, double pageH, double sheetW, double sheetH);
// Pages of pageW x pageH placed whole on one sheet: the orientation that
// holds more of them, portrait on a tie; Cols runs along the sheet as
// printed (landscape when Rotate). At least one page per sheet.
TrvlSheetLayout JoinLayout(double pageW, double pageH, double sheetW, double sheetH);

// The print dialog, installed by the widget library: shows the report's
// print options and writes them back on OK; `duplex` is the duplex choice
// (in and out). False when cancelled.
using TrvlPrintDialogFn = std::function<bool(TrvlReport& report, TrvlDuplexMode& duplex)>;
void SetPrintDialog(TrvlPrintDialogFn dialog);
const TrvlPrintDialogFn& PrintDialog();

// The store's Print: prints the built pages of `pages` with the report's
// print options (after the print dialog when ShowDialog is set and one is
// installed). The options are restored afterwards, so the dialog's choices
// apply to this run only. False when there is no printer, the dialog was
// cancelled, the printer is not usable, or the job failed or was stopped; a
// failure is shown in a message box. A malformed page range raises
// EConvertError (after the options were restored).
bool PrintPages(TrvlCustomPreviewPages& pages);
