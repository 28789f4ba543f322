/*
 * Prints the built pages of a report. PrintPages picks the printer, runs the installed print
 * dialog, fixes the sheet for the modes that need one, checks that the range selects a page, fires
 * the report's print events and hands the pages to a TrvlPrintRun; a dot-matrix report with a
 * registered dot-matrix filter goes through ExportPages instead. TrvlPrintRun walks the pages once
 * per collated copy in the chosen mode (one page per sheet, scaled, split over sheets, or several
 * joined on one sheet). It remembers the printer parameters it last sent, so it resends them only
 * when a page needs others, and it starts the printer document lazily, just before the first
 * sheet. OptionsKeeper puts the print options back however the run ends.
 */
#include "rvlPrint.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "rvlDMPExport.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlPrinter.h"
#include "rvlPrinterAdjust.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_object.h"

namespace {
// Looks up a text of the program's resources by key, for the messages shown to the user.
std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }

void ShowError(const std::string& text) { ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), text); }

// A function-local static, so the slot exists on first use whatever order the statics are built
// in.
TrvlPrintDialogFn& DialogSlot() {
  static TrvlPrintDialogFn dialog;
  return dialog;
}

// A decimal page number; numbers too long for an int are kept as "beyond
// every page".
long long PageNumber(const std::string& piece) {
  // An empty piece raises, for example the gap in "3,,5" or the missing start of "-5"; so does any
  // character other than a digit.
  if (piece.empty() || piece.find_first_not_of("0123456789") != std::string::npos)
    throw EConvertError("'" + piece + "' is not a valid page number");
  long long n = 0;
  // The clamp applies at every digit, so a long run of digits cannot overflow; "99999999999999"
  // becomes 10^12, which lies past every page, so mark selects nothing for it.
  for (char c : piece) n = std::min(n * 10 + (c - '0'), 1000000000000LL);
  return n;
}
}  // namespace

// ---------------------------------------------------------------------------
// Page ranges

bool SelectsAnyPage(const TrvlPageFilter& filter, int parity, int pageCount) {
  // With ppOdd only odd numbers count; any parity other than ppAll and ppOdd counts only even
  // ones. True as soon as one page of 1..pageCount qualifies.
  for (int n = 1; n <= pageCount; ++n)
    if (filter.Contains(n) && (parity == ppAll || (parity == ppOdd) == (n % 2 == 1))) return true;
  return false;
}

bool TrvlPageFilter::Contains(int number) const {
  // A filter that takes all pages contains every number, even one past the page count.
  if (all_) return true;
  // Numbers are 1-based; anything below 1 or past the marked list is not contained.
  return number >= 1 && static_cast<size_t>(number) <= pages_.size() && pages_[static_cast<size_t>(number - 1)];
}

// Built from pages_ alone, so only the pages that were marked are listed.
std::vector<int> TrvlPageFilter::Numbers() const {
  std::vector<int> out;
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]) out.push_back(static_cast<int>(i + 1));
  return out;
}

TrvlPageFilter ParsePageNumbers(const std::string& text, int pageCount) {
  TrvlPageFilter filter;
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  // Empty text leaves the default filter, which the header describes as all pages.
  if (s.empty()) return filter;
  filter.all_ = false;
  // One flag per existing page; a negative page count gives an empty list.
  filter.pages_.assign(static_cast<size_t>(std::max(pageCount, 0)), false);
  const long long last = std::max(pageCount, 0);
  // Only the numbers that name existing pages are marked, so a huge range
  // never becomes a huge list.
  auto mark = [&](long long from, long long to) {
    // The range is clipped to 1..last, so "0-3" marks pages 1 to 3 and a reversed range such as
    // "5-3" marks nothing.
    for (long long n = std::max(from, 1LL); n <= std::min(to, last); ++n) filter.pages_[static_cast<size_t>(n - 1)] = true;
  };
  // A trailing dash is open-ended: "3-" with 10 pages becomes "3-10".
  if (s.back() == '-') s += std::to_string(pageCount);
  // The added comma lets the last piece end through the same branch as the others.
  s += ',';
  size_t start = 0;
  long long rangeStart = 0;
  bool open = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // A second dash replaces the range start: "1-2-3" marks pages 2 and 3 only.
    if (s[i] == '-') {
      rangeStart = PageNumber(s.substr(start, i - start));
      open = true;
      start = i + 1;
    } else if (s[i] == ',') {
      long long n = PageNumber(s.substr(start, i - start));
      if (open) mark(rangeStart, n);
      else mark(n, n);
      open = false;
      start = i + 1;
    }
  }
  return filter;
}

// ---------------------------------------------------------------------------
// Sheet layouts

int CountSheets(double a, double b) {
  // A length that is zero, negative or NaN needs a single sheet.
  if (!(a > 0) || !(b > 0)) return 1;
  const double ratio = a / b;
  // A ratio at or past the limit, or NaN, gives the limit.
  if (!(ratio < kMaxSheetsPerAxis)) return kMaxSheetsPerAxis;
  const double t = std::trunc(ratio);
  // An overhang shorter than 11 units is dropped. For example, a=430 and b=210 give t=2; |420-430|
  // = 10 is below 11, so round(2.05) = 2 sheets. With a=440, |420-440| = 20, so t+1 = 3 sheets.
  const double n = std::fabs(b * t - a) >= 11 ? t + 1 : std::round(ratio);
  return std::clamp(static_cast<int>(n), 1, kMaxSheetsPerAxis);
}

TrvlSheetLayout SplitLayout(double pageW, double pageH, double sheetW, double sheetH) {
  // The page is laid out on sheets both upright and turned; the layout with fewer sheets wins, and
  // a tie keeps the upright one.
  TrvlSheetLayout upright{CountSheets(pageW, sheetW), CountSheets(pageH, sheetH), false};
  TrvlSheetLayout turned{CountSheets(pageW, sheetH), CountSheets(pageH, sheetW), true};
  return turned.Cols * turned.Rows < upright.Cols * upright.Rows ? turned : upright;
}

namespace {
// Whole pages of length b on a sheet of length a (a hair of rounding allowed).
int PagesAlong(double a, double b) {
  if (!(a > 0) || !(b > 0)) return 1;
  // The 1e-6 keeps a ratio that comes out a hair under a whole number, such as 1.9999999, at that
  // number.
  const double n = std::floor(a / b + 1e-6);
  return std::clamp(static_cast<int>(std::min(n, double{kMaxSheetsPerAxis})), 1, kMaxSheetsPerAxis);
}
}  // namespace

TrvlSheetLayout JoinLayout(double pageW, double pageH, double sheetW, double sheetH) {
  TrvlSheetLayout upright{PagesAlong(sheetW, pageW), PagesAlong(sheetH, pageH), false};
  TrvlSheetLayout turned{PagesAlong(sheetH, pageW), PagesAlong(sheetW, pageH), true};
  // The layout that places more pages on one sheet wins; a tie keeps the upright one.
  return turned.Cols * turned.Rows > upright.Cols * upright.Rows ? turned : upright;
}

void SetPrintDialog(TrvlPrintDialogFn dialog) { DialogSlot() = std::move(dialog); }
const TrvlPrintDialogFn& PrintDialog() { return DialogSlot(); }

// ---------------------------------------------------------------------------
// The print job

namespace {

void ProcessMessages() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

class TrvlPrintRun {
 public:
  // The printer's adjustment is loaded once, by printer name, for the whole run.
  TrvlPrintRun(TrvlCustomPreviewPages& pages, TrvlCustomPrinter& printer, const TrvlPageFilter& filter)
      : pages_(pages), store_(dynamic_cast<TrvlPreviewPages*>(&pages)), report_(pages.Report()),
        options_(report_.PrintOptions), printer_(printer), filter_(filter),
        adjust_(LoadPrinterAdjust(printer.Name())) {}

  // Sheet size for the modes other than pmDefault.
  int SheetCode = kCustomPaper;
  double SheetWidth = 0, SheetHeight = 0;

  // The whole job; false when the document could not be started or ended,
  // or was stopped.
  bool Run();

 private:
  enum Step { kGoOn, kStop };
  // Calls `visit` for each page that is not skipped, in print order; kStop ends the walk at once.
  Step VisitPages(Step (TrvlPrintRun::*visit)(int));
  bool Skipped(int index) const;
  Step SinglePage(int index);
  Step SplitPage(int index);
  Step JoinPass();
  // Copies, copy number and the page event, the bin and the duplex of page
  // `index` (duplex sides counted).
  void BeginPage(int index, TrvlReportPage& page, int& bin, TrvlDuplexMode& duplex);
  bool EnsureDocument();
  void SetCopyNo(int n) {
    if (store_) store_->CopyNo = n;
  }
  void Progress(int value) {
    if (report_.OnProgress) report_.OnProgress(report_, pkPrinting, value);
  }
  // Device pixels of a length in millimetres.
  double DotsX(double mm) const { return mm * printer_.DPI().X / 25.4; }
  double DotsY(double mm) const { return mm * printer_.DPI().Y / 25.4; }
  // Every sheet's drawing goes here, so the printer's own adjustment (offset
  // and scale for pre-printed paper) applies to all modes alike.
  void Draw(int index, double scaleX, double scaleY, double offsetX, double offsetY) {
    // Applied to every mode's drawing, so the adjustment for pre-printed paper shifts and scales
    // all sheets alike.
    const TrvlDeviceTransform t =
        AdjustTransform({scaleX, scaleY, offsetX, offsetY}, adjust_, printer_.DPI().X, printer_.DPI().Y);
    pages_.DrawPage(index, &printer_.Canvas(), t.ScaleX, t.ScaleY, t.OffsetX, t.OffsetY,
                    TrvlPageDrawTarget{true, nullptr});
  }
  // started_ goes false so that Run does not call EndDocument on an aborted document; aborted_
  // makes Run return false.
  void Abort() {
    printer_.AbortDocument();
    started_ = false;
    aborted_ = true;
  }

  TrvlCustomPreviewPages& pages_;
  TrvlPreviewPages* store_;
  TrvlReport& report_;
  const TrvlPrintOptions& options_;
  TrvlCustomPrinter& printer_;
  const TrvlPageFilter& filter_;
  const TrvlPrinterAdjust adjust_;
  int copies_ = 1;
  // The current collated copy, 1-based; BeginPage and JoinPass read it as the copy number.
  int copyIndex_ = 1;
  bool started_ = false, aborted_ = false, failed_ = false;
  // Flipped for each duplex page of the current copy: true after an odd count of duplex sides.
  bool oddSides_ = false;
  int printed_ = 0;
  // What was last sent to the printer.
  struct {
    int Paper = -1, Width = 0, Height = 0, Bin = -1;
    TrvlPrinterOrientation Orientation = poPortrait;
    // Starts at -1, which no duplex mode equals, so the first page always counts as a change.
    int Duplex = -1;  // -1: none yet
  } last_;
  TrvlPrinterOrientation lastSheetOrientation_ = poPortrait;
};

bool TrvlPrintRun::Run() {
  // The flag is cleared first, so a stop left over from an earlier job cannot end this one.
  report_.SetTerminated(false);
  if (report_.OnProgressStart) report_.OnProgressStart(report_, pkPrinting, 0);
  printer_.SetDocTitle(!report_.ReportOptions.Name.empty() ? report_.ReportOptions.Name : report_.FileName());
  // A copy count of zero or below prints one copy.
  copies_ = std::max(1, options_.Copies);
  const bool collate = options_.Collate;
  auto pass = [this]() -> Step {
    switch (options_.PrintMode) {
      case pmSplit: return VisitPages(&TrvlPrintRun::SplitPage);
      case pmJoin: return JoinPass();
      default: return VisitPages(&TrvlPrintRun::SinglePage);
    }
  };
  // Collated: the whole pass runs once per copy and the printer makes one copy of each sheet. Not
  // collated: one pass, and the copy count goes to the printer with SetPrintParams (JoinPass
  // repeats its tiles instead).
  if (collate) {
    for (copyIndex_ = 1; copyIndex_ <= copies_; ++copyIndex_) {
      if (pass() == kStop || report_.Terminated()) break;
      // Every copy starts on a new sheet: an odd number of duplex sides gets
      // a blank back.
      if (oddSides_ && started_) {
        printer_.StartSheet();
        printer_.EndSheet();
      }
      oddSides_ = false;
    }
  } else {
    // The result is not needed here; a stop or failure is already held in aborted_ and failed_.
    pass();
  }
  bool ok = !failed_ && !aborted_;
  // A failed EndDocument also makes the job fail, but only a started document is ended.
  if (started_) ok = printer_.EndDocument() && ok;
  if (report_.OnProgressStop) report_.OnProgressStop(report_, pkPrinting, printed_);
  return ok;
}

TrvlPrintRun::Step TrvlPrintRun::VisitPages(Step (TrvlPrintRun::*visit)(int)) {
  const int count = pages_.Count();
  for (int k = 0; k < count; ++k) {
    // Reverse walks from the last page: with 5 pages, k=0 visits index 4.
    const int i = options_.Reverse ? count - 1 - k : k;
    if (Skipped(i)) continue;
    if ((this->*visit)(i) == kStop) return kStop;
  }
  return kGoOn;
}

bool TrvlPrintRun::Skipped(int index) const {
  const int n = index + 1;
  if (!filter_.Contains(n)) return true;
  // Page numbers are 1-based, so index 0 is page 1 and counts as odd.
  if (options_.PrintPages == ppOdd && n % 2 == 0) return true;
  if (options_.PrintPages == ppEven && n % 2 == 1) return true;
  return false;
}

void TrvlPrintRun::BeginPage(int index, TrvlReportPage& page, int& bin, TrvlDuplexMode& duplex) {
  const bool collate = options_.Collate;
  // Without collation the printer makes the copies, so events see copy 1.
  const int copyNo = collate ? copyIndex_ : 1;
  SetCopyNo(copyNo);
  if (report_.OnPrintPage) report_.OnPrintPage(page, copyNo);
  // Bin belongs to the report's first page (index 0), not to the first page printed; every other
  // page takes BinOtherPages.
  bin = index == 0 ? page.Bin : page.BinOtherPages;
  duplex = options_.Duplex != dmNone ? options_.Duplex : page.Duplex;
  // A change of duplex mode restarts the side count; each duplex page then flips the parity. For
  // example, three duplex pages leave oddSides_ true, and Run adds a blank back before the next
  // copy.
  if (duplex != last_.Duplex) oddSides_ = false;
  if (duplex == dmVertical || duplex == dmHorizontal) oddSides_ = !oddSides_;
}

bool TrvlPrintRun::EnsureDocument() {
  if (started_) return true;
  // On failure failed_ is set, so Run returns false without calling EndDocument.
  if (!printer_.StartDocument()) {
    failed_ = true;
    return false;
  }
  started_ = true;
  return true;
}

TrvlPrintRun::Step TrvlPrintRun::SinglePage(int index) {
  if (report_.Terminated()) {
    Abort();
    return kStop;
  }
  TrvlReportPage* page = pages_.GetPage(index);
  if (!page) return kGoOn;
  int bin = 0;
  TrvlDuplexMode duplex = dmNone;
  BeginPage(index, *page, bin, duplex);
  // The page object may leave the cache while events run; keep its values.
  const int paper = page->PaperSize();
  const double width = page->PaperWidth(), height = page->PaperHeight();
  const TrvlPrinterOrientation orientation = page->Orientation();
  // Collated copies come from the passes, so the printer is asked for one.
  const int copies = options_.Collate ? 1 : copies_;
  // Rounded sizes are compared, so floating noise in the paper size does not resend the
  // parameters.
  const int w = static_cast<int>(std::lround(width)), h = static_cast<int>(std::lround(height));
  if (options_.PrintMode == pmScale) {
    // Scale mode keeps one sheet size and resends only when bin, orientation or duplex change; the
    // sheet size is then read back from the printer, which may have adjusted it.
    if (!started_ || bin != last_.Bin || orientation != last_.Orientation || duplex != last_.Duplex) {
      printer_.SetPrintParams(SheetCode, orientation, SheetWidth, SheetHeight, bin, duplex + 1, copies);
      SheetWidth = printer_.PaperWidth();
      SheetHeight = printer_.PaperHeight();
    }
  } else if (!started_ || paper != last_.Paper || w != last_.Width || h != last_.Height || bin != last_.Bin ||
             orientation != last_.Orientation || duplex != last_.Duplex) {
    // Duplex goes to the printer as the mode plus one.
    printer_.SetPrintParams(paper, orientation, width, height, bin, duplex + 1, copies);
  }
  // The document starts only after the first SetPrintParams, so the first sheet already has the
  // page's parameters.
  if (!EnsureDocument()) return kStop;
  printer_.StartSheet();
  double rw = 1, rh = 1;
  // For example, a page 297 wide and 210 high on a sheet 210 by 297 gives rw = 0.707 and rh =
  // 1.414; DrawScale takes the smaller, 0.707.
  if (options_.PrintMode == pmScale && width > 0 && height > 0) {
    rw = SheetWidth / width;
    rh = SheetHeight / height;
    if (store_) store_->DrawScale = std::min(rw, rh);
  }
  const TrvlDpiPoint dpi = printer_.DPI();
  // Page units are 1/96 inch; the negative margins move the page by the unprintable edge, since
  // device coordinates start at the printable area.
  Draw(index, dpi.X / 96.0 * rw, dpi.Y / 96.0 * rh, -DotsX(printer_.LeftMargin()), -DotsY(printer_.TopMargin()));
  Progress(index + 1);
  printer_.EndSheet();
  ProcessMessages();
  ++printed_;
  // Recorded only after the sheet is done, for the next page's comparison.
  last_ = {paper, w, h, bin, orientation, duplex};
  return kGoOn;
}

TrvlPrintRun::Step TrvlPrintRun::SplitPage(int index) {
  if (report_.Terminated()) {
    Abort();
    return kStop;
  }
  TrvlReportPage* page = pages_.GetPage(index);
  if (!page) return kGoOn;
  int bin = 0;
  TrvlDuplexMode duplex = dmNone;
  BeginPage(index, *page, bin, duplex);
  // Rows and columns come from SplitLayout, which prefers the sheet orientation that needs fewer
  // sheets.
  const TrvlSheetLayout layout = SplitLayout(page->PaperWidth(), page->PaperHeight(), SheetWidth, SheetHeight);
  const TrvlPrinterOrientation sheetOrientation = layout.Rotate ? poLandscape : poPortrait;
  const int copies = options_.Collate ? 1 : copies_;
  // Parameters are sent only for the first page or when the sheet orientation changes.
  if (!started_ || sheetOrientation != lastSheetOrientation_)
    printer_.SetPrintParams(SheetCode, sheetOrientation, SheetWidth, SheetHeight, bin, duplex + 1, copies);
  if (!EnsureDocument()) return kStop;

  const TrvlDpiPoint dpi = printer_.DPI();
  // The sheet in device dots, with width and height swapped when the layout turns the sheet.
  double W = DotsX(SheetWidth), H = DotsY(SheetHeight);
  if (layout.Rotate) {
    W = DotsX(SheetHeight);
    H = DotsY(SheetWidth);
  }
  const double L = DotsX(printer_.LeftMargin()), T = DotsY(printer_.TopMargin());
  const double R = DotsX(printer_.RightMargin()), B = DotsY(printer_.BottomMargin());
  // The tiles overlap by 3 mm, so nothing is lost at a sheet's edge.
  const double overlapX = DotsX(3), overlapY = DotsY(3);
  // Row by row, left to right, at 100 %: each sheet after the first starts
  // the overlap before the previous one's printable area ends.
  double accY = 0, prevTop = 0, offsetY = -T;
  for (int r = 0; r < layout.Rows; ++r) {
    double accX = 0, prevLeft = 0, offsetX = -L;
    for (int c = 0; c < layout.Cols; ++c) {
      if (report_.Terminated()) {
        Abort();
        return kStop;
      }
      printer_.StartSheet();
      Draw(index, dpi.X / 96.0, dpi.Y / 96.0, offsetX, offsetY);
      printer_.EndSheet();
      // With W=2480, L=R=50 and an overlap of 35 dots, the first sheet is drawn at -50; then accX
      // = 2480-0-50-35 = 2395, and the next adds 2480-50-50-35 = 2345, giving 4740.
      accX += (W - prevLeft) - R - overlapX;
      offsetX = -accX;
      prevLeft = L;
    }
    accY += (H - prevTop) - B - overlapY;
    offsetY = -accY;
    prevTop = T;
  }
  Progress(index + 1);
  ProcessMessages();
  ++printed_;
  // Only duplex and sheet orientation are kept; SinglePage's other last_ fields do not apply to
  // split sheets.
  last_.Duplex = duplex;
  lastSheetOrientation_ = sheetOrientation;
  return kGoOn;
}

TrvlPrintRun::Step TrvlPrintRun::JoinPass() {
  const int count = pages_.Count();
  // The pages of the range, each `Copies` times in a row when the printer
  // makes no copies; when collating, every pass places each page once and
  // the passes make the copies.
  const bool collate = options_.Collate;
  const int repeat = collate ? 1 : copies_;
  std::vector<std::pair<int, int>> tiles;  // page index, copy number
  for (int i = 0; i < count; ++i)
    if (filter_.Contains(i + 1))
      for (int k = 1; k <= repeat; ++k) tiles.emplace_back(i, collate ? copyIndex_ : k);
  if (tiles.empty()) return kGoOn;

  TrvlReportPage* first = pages_.GetPage(tiles.front().first);
  if (!first) return kGoOn;
  const double pageW = first->PaperWidth(), pageH = first->PaperHeight();
  // The first tile's paper sets the layout and the step for every sheet of the pass.
  const TrvlSheetLayout layout = JoinLayout(pageW, pageH, SheetWidth, SheetHeight);
  const TrvlDuplexMode duplex = options_.Duplex != dmNone ? options_.Duplex : first->Duplex;
  // Sent once for the job, with one printer copy, since the tiles already carry the copies.
  if (!started_) {
    printer_.SetPrintParams(SheetCode, layout.Rotate ? poLandscape : poPortrait, SheetWidth, SheetHeight, first->Bin,
                            duplex + 1, 1);
    if (!EnsureDocument()) return kStop;
  }

  const TrvlDpiPoint dpi = printer_.DPI();
  const double L = DotsX(printer_.LeftMargin()), T = DotsY(printer_.TopMargin());
  // Tiles sit edge to edge, one page size apart, starting at the printable corner.
  const double stepX = DotsX(pageW), stepY = DotsY(pageH);
  size_t next = 0;
  while (next < tiles.size()) {
    printer_.StartSheet();
    double offsetY = -T;
    int lastIndex = tiles[next].first;
    for (int r = 0; r < layout.Rows && next < tiles.size(); ++r) {
      double offsetX = -L;
      for (int c = 0; c < layout.Cols && next < tiles.size(); ++c, ++next) {
        // Each tile is drawn with its own copy number, so the pages can show it.
        SetCopyNo(tiles[next].second);
        lastIndex = tiles[next].first;
        Draw(lastIndex, dpi.X / 96.0, dpi.Y / 96.0, offsetX, offsetY);
        offsetX += stepX;
      }
      offsetY += stepY;
    }
    printer_.EndSheet();
    Progress(lastIndex);
    ProcessMessages();
    // The stop is checked after each finished sheet, not before the first.
    if (report_.Terminated()) {
      Abort();
      return kStop;
    }
    ++printed_;
  }
  return kGoOn;
}

// The print options as they were before the run, put back however it ends.
struct OptionsKeeper {
  TrvlPrintOptions& Options;
  TrvlPrintOptions Kept;
  explicit OptionsKeeper(TrvlPrintOptions& options) : Options(options) { Copy(Kept, options); }
  ~OptionsKeeper() { Copy(Options, Kept); }
  // Only these fields are kept and restored; any other option changed during the run stays
  // changed.
  static void Copy(TrvlPrintOptions& to, const TrvlPrintOptions& from) {
    to.Copies = from.Copies;
    to.Collate = from.Collate;
    to.PageNumbers = from.PageNumbers;
    to.Printer = from.Printer;
    to.PrintMode = from.PrintMode;
    to.PrintOnSheet = from.PrintOnSheet;
    to.PrintPages = from.PrintPages;
    to.Reverse = from.Reverse;
    to.ShowDialog = from.ShowDialog;
    to.SwapPageSize = from.SwapPageSize;
    to.PagesOnSheet = from.PagesOnSheet;
    to.Duplex = from.Duplex;
    to.OutputFileName = from.OutputFileName;
  }
};

// The report's OnReportPrint procedure; outside a build only when the
// engine keeps what the run made (DestroyForms off).
void FireReportPrint(TrvlReport& report) {
  if (report.OnPrintReport) report.OnPrintReport(report);
  report.DoParamEvent(report.OnReportPrint, {ObjectToVariant(&report)}, !report.EngineOptions.DestroyForms);
}

// A registered filter for dot-matrix reports, or null.
TrvlCustomExportFilter* DotMatrixFilter() {
  TrvlExportFilterCollection& filters = ExportFilters();
  // Found by class name, so it is the first registered filter that calls itself
  // TrvlDotMatrixExport.
  for (int i = 0; i < filters.Count(); ++i)
    if (filters.Items(i).ClassName() == "TrvlDotMatrixExport") return &filters.Items(i);
  return nullptr;
}

// A dot-matrix report goes to the character printer through its filter, on
// the printer the options name, with their dialog choice and range.
bool PrintDotMatrix(TrvlCustomPreviewPages& pages, TrvlCustomExportFilter& filter) {
  TrvlReport& report = pages.Report();
  TrvlPrintOptions& options = report.PrintOptions;
  OptionsKeeper keeper(options);
  TrvlPrinters& printers = Printers();
  // A printer name that is not found leaves the current printer selected.
  const int named = printers.IndexOfName(options.Printer);
  if (named >= 0) printers.SetPrinterIndex(named);
  filter.ShowDialog = options.ShowDialog;
  filter.PageNumbers = options.PageNumbers;
  filter.CurPage = false;
  bool begun = false;
  auto* own = dynamic_cast<TrvlDotMatrixExport*>(&filter);
  // The caller's FileName is saved so that Reset can restore it after the print borrows the
  // filter.
  const std::string fileName = filter.FileName;
  if (own) {
    own->Printing = true;
    own->Copies = std::max(1, options.Copies);
    own->FileName = options.OutputFileName;
    // Runs from BeginExport, which ExportPages calls only after the dialog was confirmed and the
    // range selected a page; a cancel leaves begun false and skips the after-print event.
    own->BeforeFirstPage = [&] {
      begun = true;
      FireReportPrint(report);
    };
  } else {
    begun = true;
    FireReportPrint(report);
  }
  // The destructor takes the print settings off the filter even when the export raises.
  struct Reset {
    TrvlDotMatrixExport* own;
    std::string fileName;
    ~Reset() {
      if (!own) return;
      own->Printing = false;
      own->BeforeFirstPage = nullptr;
      own->FileName = fileName;
    }
  } reset{own, fileName};
  const bool ok = ExportPages(pages, &filter);
  // The after-print event fires only when the report print event fired before it.
  if (begun && report.OnAfterPrintReport) report.OnAfterPrintReport(report);
  return ok;
}

}  // namespace

bool PrintPages(TrvlCustomPreviewPages& pages) {
  TrvlReport& report = pages.Report();
  TrvlPrinters& printers = Printers();
  if (!printers.HasPhysicalPrinters()) {
    ShowError(Res("clNoPrinters"));
    return false;
  }
  auto* store = dynamic_cast<TrvlPreviewPages*>(&pages);
  // DrawScale starts at 1 each time; only scale mode lowers it.
  if (store) store->DrawScale = 1;
  // CopyNo goes back to 0 on every return, for drawing outside a print.
  struct CopyNoReset {
    TrvlPreviewPages* store;
    ~CopyNoReset() {
      if (store) store->CopyNo = 0;
    }
  } copyNoReset{store};
  // A dot-matrix report with no registered filter prints as a normal report.
  if (report.DotMatrixReport)
    if (TrvlCustomExportFilter* filter = DotMatrixFilter()) return PrintDotMatrix(pages, *filter);

  TrvlPrintOptions& options = report.PrintOptions;
  OptionsKeeper keeper(options);
  const int named = printers.IndexOfName(options.Printer);
  if (named >= 0) printers.SetPrinterIndex(named);
  TrvlCustomPrinter& printer = printers.Printer();
  printer.SetOutputFileName(options.OutputFileName);

  if (options.ShowDialog && PrintDialog()) {
    // The dialog edits a copy of the duplex mode; the options take it only when the dialog is
    // confirmed.
    TrvlDuplexMode duplex = options.Duplex;
    if (!PrintDialog()(report, duplex)) return false;
    options.Duplex = duplex;
  }
  // The dialog may have chosen another printer.
  TrvlCustomPrinter& target = printers.Printer();

  int sheetCode = kCustomPaper;
  double sheetW = 0, sheetH = 0;
  // Only the modes other than pmDefault need a fixed sheet, and only an initialized printer can
  // report one.
  if (options.PrintMode != pmDefault && target.Initialized()) {
    // A sheet code the paper table does not know means the printer's current
    // paper, as 256 does.
    double w = 0, h = 0;
    sheetCode = GetPaperDimensions(options.PrintOnSheet, w, h) ? options.PrintOnSheet : kCustomPaper;
    // The current paper is taken upright: the shorter side becomes the width.
    const double curW = std::min(target.PaperWidth(), target.PaperHeight());
    const double curH = std::max(target.PaperWidth(), target.PaperHeight());
    // The sheet is set portrait and then read back, so its size is the one the printer reports.
    target.SetViewParams(sheetCode, poPortrait, curW, curH);
    sheetW = target.PaperWidth();
    sheetH = target.PaperHeight();
  }

  const TrvlPageFilter filter = ParsePageNumbers(options.PageNumbers, pages.Count());
  // Nothing to print is said, not passed off as a print.
  if (!SelectsAnyPage(filter, options.PrintPages, pages.Count())) {
    ShowError(Format(Res("clNoPagesInRange"), {Variant(static_cast<int64_t>(pages.Count()))}));
    return false;
  }
  // Fired after the range check and before the printer starts, so an empty range fires nothing.
  FireReportPrint(report);
  bool ok = false;
  if (target.Initialized()) {
    TrvlPrintRun run(pages, target, filter);
    run.SheetCode = sheetCode;
    run.SheetWidth = sheetW;
    run.SheetHeight = sheetH;
    ok = run.Run();
    // A stop by the user is not reported as a failure.
    if (!ok && !report.Terminated()) {
      const std::string reason = target.LastError();
      ShowError(reason.empty() ? Res("prPrintFailed") : Res("prPrintFailed") + "：" + reason);
    }
  } else {
    ShowError("Printer selected is not valid");
  }
  // Runs once the print event has fired, whether printing succeeded or not.
  if (report.OnAfterPrintReport) report.OnAfterPrintReport(report);
  return ok;
}
