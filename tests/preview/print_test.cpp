// Printing built pages on a fake printer whose sheets are recording canvases:
// page ranges, order, copies and collation, duplex backs, the four print
// modes, events, and failures that must be reported as failures.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "engine/pages_fixture.h"
#include "captured_messages.h"
#include "fake_print_system.h"
#include "rvlMessageBox.h"
#include "rvlExportFilter.h"
#include "rvlPDFExport.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlPrinterAdjust.h"
#include "rvlSettings.h"
#include "rvs_exception.h"

namespace {

// ---------------------------------------------------------------------------
// Page ranges and sheet layouts

std::string Listed(const TrvlPageFilter& f) {
  if (f.All()) return "all";
  std::string out;
  for (int n : f.Numbers()) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

TEST(PageRange, NamesTheExistingPagesOfTheText) {
  struct Case {
    const char* text;
    int count;
    const char* pages;
  } cases[] = {
      {"", 5, "all"},
      {"  ", 5, "all"},
      {"1,3,5-12", 12, "1,3,5,6,7,8,9,10,11,12"},
      {"5-", 7, "5,6,7"},
      {"2 - 4", 7, "2,3,4"},
      {"4-2", 7, ""},                 // names nothing: prints nothing, not everything
      {"9", 5, ""},                   // beyond the last page
      {"1-2000000000", 3, "1,2,3"},   // clamped, not two thousand million entries
      {"99999999999999999999", 3, ""},
      {"3,1,3", 5, "1,3"},
      {"0-2", 5, "1,2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Listed(ParsePageNumbers(c.text, c.count)), c.pages) << c.text;
}

TEST(PageRange, APieceThatIsNoNumberIsAConversionError) {
  for (const char* text : {"a", "1,,3", "-3", "1-x", "1.5", "2,", "+1"})
    EXPECT_THROW(ParsePageNumbers(text, 10), EConvertError) << text;
}

TEST(SheetLayout, SplitAndJoin) {
  // A3 on A4: upright 2 x 2, turned 1 x 2: two landscape sheets.
  EXPECT_EQ(SplitLayout(297, 420, 210, 297), (TrvlSheetLayout{1, 2, true}));
  EXPECT_EQ(SplitLayout(210, 297, 210, 297), (TrvlSheetLayout{1, 1, false}));
  // A page 5 mm wider than the sheet is not worth a second sheet.
  EXPECT_EQ(SplitLayout(215, 297, 210, 297), (TrvlSheetLayout{1, 1, false}));
  // A5 on A4: two side by side on a landscape sheet.
  EXPECT_EQ(JoinLayout(148, 210, 210, 297), (TrvlSheetLayout{2, 1, true}));
  // A6 on A4: 2 x 2 upright; A7: 4 x 2 on a landscape sheet. Only whole pages
  // are placed: three A7 pages (222 mm) do not fit across 210 mm.
  EXPECT_EQ(JoinLayout(105, 148, 210, 297), (TrvlSheetLayout{2, 2, false}));
  EXPECT_EQ(JoinLayout(74, 105, 210, 297), (TrvlSheetLayout{4, 2, true}));
  // A page larger than the sheet still goes on it, alone.
  EXPECT_EQ(JoinLayout(297, 420, 210, 297), (TrvlSheetLayout{1, 1, false}));
  // Sizes from a damaged file cannot ask for millions of sheets.
  EXPECT_EQ(CountSheets(1e12, 210), kMaxSheetsPerAxis);
  EXPECT_EQ(CountSheets(100, 0), 1);
  EXPECT_EQ(CountSheets(std::nan(""), 210), 1);
}

// ---------------------------------------------------------------------------
// Printing

class PrintTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    previousHook_ = SetMessageBoxHook(&messages_);
    FakeQueue q;
    q.Name = "Office";
    q.Port = "ipp://localhost/office";
    q.Mode.PaperSize = 9;
    q.Mode.Fields = dmfPaperSize | dmfOrientation;
    q.Papers = {{9, "A4"}, {8, "A3"}, {11, "A5"}, {1, "Letter"}};
    state_->Printers = {q};
    state_->Default = "Office";
    UsePrintSystem(std::make_unique<FakePrintSystem>(state_));
    report_->PrintOptions.ShowDialog = false;
    // A page colour, so the printable area shows as a fill.
    Page()->SetColor(0x00FFFF);
  }
  void TearDown() override {
    SetPrintDialog(nullptr);
    UsePrintSystem(nullptr);
    SetMessageBoxHook(previousHook_);
    PagesTest::TearDown();
  }

  // `n` pages N01, N02, ... on paper `code`.
  void BuildPages(int n, int code = 9, TrvlPrinterOrientation orientation = poPortrait) {
    Page()->SetOrientation(orientation);
    Page()->SetPaperSize(code);
    // Small margins (turning the page turns them), so the texts stay on the
    // small papers too.
    Page()->LeftMargin = Page()->TopMargin = Page()->RightMargin = Page()->BottomMargin = 5;
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) names.push_back((i < 10 ? "N0" : "N") + std::to_string(i));
    Build(names);
  }

  // The names on each printed sheet, in drawing order ("" for a blank side).
  std::vector<std::string> Sheets() const {
    std::vector<std::string> out;
    static const std::regex name("N[0-9][0-9]");
    for (const auto& page : state_->Pages) {
      std::string text = page->AllText(), names;
      for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
        names += (names.empty() ? "" : " ") + it->str();
      out.push_back(names);
    }
    return out;
  }
  bool Logged(const std::string& entry) const {
    return std::find(state_->Log.begin(), state_->Log.end(), entry) != state_->Log.end();
  }
  bool Print() { return PrintPages(report_->PreviewPages()); }

  std::shared_ptr<FakePrintState> state_ = std::make_shared<FakePrintState>();
  CapturedMessages messages_;
  TrvlMessageBoxHook* previousHook_ = nullptr;
};

using V = std::vector<std::string>;

TEST_F(PrintTest, RangesOrderAndCopies) {
  BuildPages(5);
  struct Case {
    const char* what;
    const char* range;
    TrvlPrintPages pages;
    bool reverse;
    int copies;
    bool collate;
    V sheets;
    int deviceCopies;
  } cases[] = {
      {"all", "", ppAll, false, 1, true, {"N01", "N02", "N03", "N04", "N05"}, 1},
      {"reverse", "", ppAll, true, 1, true, {"N05", "N04", "N03", "N02", "N01"}, 1},
      {"odd reversed", "", ppOdd, true, 1, true, {"N05", "N03", "N01"}, 1},
      {"even", "", ppEven, false, 1, true, {"N02", "N04"}, 1},
      {"range", "2-4", ppAll, false, 1, true, {"N02", "N03", "N04"}, 1},
      {"range and odd", "1,2,5-", ppOdd, false, 1, true, {"N01", "N05"}, 1},
      {"collated copies", "1-2", ppAll, false, 2, true, {"N01", "N02", "N01", "N02"}, 1},
      {"copies by the printer", "1-2", ppAll, false, 3, false, {"N01", "N02"}, 3},
  };
  for (const Case& c : cases) {
    state_->Log.clear();
    state_->Pages.clear();
    TrvlPrintOptions& o = report_->PrintOptions;
    o.PageNumbers = c.range;
    o.PrintPages = c.pages;
    o.Reverse = c.reverse;
    o.Copies = c.copies;
    o.Collate = c.collate;
    EXPECT_TRUE(Print()) << c.what;
    EXPECT_EQ(Sheets(), c.sheets) << c.what;
    EXPECT_EQ(state_->Applied.Copies, c.deviceCopies) << c.what;
    EXPECT_EQ(std::count(state_->Log.begin(), state_->Log.end(), "end doc"), 1) << c.what;
  }
}

// A range that leaves no page to print (past the end, backwards, or only
// pages of the other parity) starts no document and is no success: the user
// is told so instead of hearing that the pages went to the printer.
TEST_F(PrintTest, ARangeThatNamesNoPageStartsNoDocumentAndSaysSo) {
  BuildPages(5);
  struct Case {
    const char* range;
    TrvlPrintPages parity;
  };
  for (const Case c : {Case{"9", ppAll}, Case{"4-2", ppAll}, Case{"7-", ppAll}, Case{"2,4", ppOdd}, Case{"5", ppEven}}) {
    state_->Log.clear();
    messages_.Shown.clear();
    report_->PrintOptions.PageNumbers = c.range;
    report_->PrintOptions.PrintPages = c.parity;
    EXPECT_FALSE(Print()) << c.range;
    EXPECT_FALSE(Logged("start Ravelle Document|")) << c.range;
    EXPECT_FALSE(Logged("end doc")) << c.range;
    EXPECT_EQ(messages_.Shown, std::vector<std::string>{"所选范围内没有要打印的页（报表共 5 页）"}) << c.range;
  }
}

TEST_F(PrintTest, CollatedDuplexCopiesStartOnAFreshSheet) {
  BuildPages(3);
  TrvlPrintOptions& o = report_->PrintOptions;
  o.Copies = 2;
  o.Collate = true;
  o.Duplex = dmVertical;
  ASSERT_TRUE(Print());
  EXPECT_EQ(Sheets(), (V{"N01", "N02", "N03", "", "N01", "N02", "N03", ""}));
  EXPECT_EQ(state_->Applied.Duplex, ddVertical);
  // Even pages need no blank back.
  state_->Pages.clear();
  o.PageNumbers = "1-2";
  ASSERT_TRUE(Print());
  EXPECT_EQ(Sheets(), (V{"N01", "N02", "N01", "N02"}));
  // The duplex choice applied to this run only.
  EXPECT_EQ(o.Duplex, dmVertical);
  EXPECT_EQ(o.PageNumbers, "1-2");
}

TEST_F(PrintTest, EachPageOnItsOwnPaperAtThePrintersMargins) {
  BuildPages(1, 11);  // A5
  TrvlRecordingCanvas reference(600);
  const double margin = 5 * 600 / 25.4;  // the printer's unprintable margin, 5 mm
  Pages().DrawPage(0, &reference, 600 / 96.0, 600 / 96.0, -margin, -margin, TrvlPageDrawTarget{true, nullptr});
  ASSERT_TRUE(Print());
  ASSERT_EQ(state_->PageModes.size(), 1u);
  EXPECT_EQ(state_->PageModes[0].PaperSize, 11);
  EXPECT_EQ(state_->PageModes[0].Orientation, 1);
  // Drawn at the device's resolution with the page's origin at the paper's
  // edge, not at the printable area's.
  const auto fills = state_->Pages[0]->OpsOf(TrvlCanvasOp::opFillRect);
  const auto expected = reference.OpsOf(TrvlCanvasOp::opFillRect);
  ASSERT_FALSE(fills.empty());
  ASSERT_EQ(fills.size(), expected.size());
  EXPECT_EQ(fills[0]->Rect, expected[0]->Rect);
}

TEST_F(PrintTest, SplitAnA3PageOverTwoLandscapeA4Sheets) {
  BuildPages(1, 8);  // A3
  TrvlPrintOptions& o = report_->PrintOptions;
  o.PrintMode = pmSplit;
  o.PrintOnSheet = 9;
  ASSERT_TRUE(Print());
  ASSERT_EQ(state_->Pages.size(), 2u);
  for (const TrvlDevMode& m : state_->PageModes) {
    EXPECT_EQ(m.PaperSize, 9);
    EXPECT_EQ(m.Orientation, 2);
  }
  // The second sheet shows the page moved up by the first sheet's printable
  // height less 3 mm of overlap.
  const auto first = state_->Pages[0]->OpsOf(TrvlCanvasOp::opFillRect);
  const auto second = state_->Pages[1]->OpsOf(TrvlCanvasOp::opFillRect);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(first.size(), second.size());
  const double dots = 600 / 25.4;
  const double shift = (210 * dots - 118 - 3 * dots) - 118;
  EXPECT_NEAR(first[0]->Rect.Top - second[0]->Rect.Top, shift, 1.5);
  EXPECT_EQ(first[0]->Rect.Left, second[0]->Rect.Left);
}

TEST_F(PrintTest, JoinA5PagesSideBySideOnLandscapeA4) {
  BuildPages(5, 11);
  TrvlPrintOptions& o = report_->PrintOptions;
  o.PrintMode = pmJoin;
  o.PrintOnSheet = 9;
  struct Case {
    const char* what;
    const char* range;
    int copies;
    bool collate;
    V sheets;
  } cases[] = {
      {"all", "", 1, true, {"N01 N02", "N03 N04", "N05"}},
      // Each page once per copy, copies made by passes.
      {"collated", "1-3", 2, true, {"N01 N02", "N03", "N01 N02", "N03"}},
      {"uncollated", "1-2", 2, false, {"N01 N01", "N02 N02"}},
      // A range that ends before the last page ends the tiling there.
      {"range", "2", 1, true, {"N02"}},
  };
  for (const Case& c : cases) {
    state_->Pages.clear();
    state_->PageModes.clear();
    state_->Log.clear();
    o.PageNumbers = c.range;
    o.Copies = c.copies;
    o.Collate = c.collate;
    EXPECT_TRUE(Print()) << c.what;
    EXPECT_EQ(Sheets(), c.sheets) << c.what;
    for (const TrvlDevMode& m : state_->PageModes) {
      EXPECT_EQ(m.PaperSize, 9) << c.what;
      EXPECT_EQ(m.Orientation, 2) << c.what;
      EXPECT_EQ(m.Copies, 1) << c.what;
    }
  }
  // The second page of a sheet sits one A5 width to the right of the first.
  state_->Pages.clear();
  o.PageNumbers = "1-2";
  o.Copies = 1;
  ASSERT_TRUE(Print());
  ASSERT_EQ(state_->Pages.size(), 1u);
  std::vector<double> lefts;
  for (const TrvlCanvasOp* op : state_->Pages[0]->OpsOf(TrvlCanvasOp::opText)) lefts.push_back(op->Points[0].X);
  ASSERT_FALSE(lefts.empty());
  const double a5 = 148 * 600 / 25.4;
  EXPECT_TRUE(std::any_of(lefts.begin(), lefts.end(), [&](double x) { return std::fabs(x - (lefts[0] + a5)) < 2; }));
}

TEST_F(PrintTest, ScaleAnA4PageOnLetter) {
  BuildPages(1, 9);
  ASSERT_TRUE(Print());
  const TrvlRectF plain = state_->Pages[0]->OpsOf(TrvlCanvasOp::opFillRect).at(0)->Rect;
  state_->Pages.clear();
  state_->PageModes.clear();
  TrvlPrintOptions& o = report_->PrintOptions;
  o.PrintMode = pmScale;
  o.PrintOnSheet = 1;  // Letter
  ASSERT_TRUE(Print());
  ASSERT_EQ(state_->PageModes.size(), 1u);
  EXPECT_EQ(state_->PageModes[0].PaperSize, 1);
  const TrvlRectF scaled = state_->Pages[0]->OpsOf(TrvlCanvasOp::opFillRect).at(0)->Rect;
  // Widths scale by 215.9 / 210, heights by 279.4 / 297; text by the smaller.
  const double rw = 216.0 / 210, rh = 279.0 / 297;  // the printer rounds to whole millimetres
  EXPECT_NEAR(scaled.Width() / plain.Width(), rw, 0.01);
  EXPECT_NEAR(scaled.Height() / plain.Height(), rh, 0.01);
  EXPECT_NEAR(Pages().DrawScale, rh, 0.01);
}

TEST_F(PrintTest, EventsAndProgressInOrder) {
  BuildPages(2);
  std::vector<std::string> events;
  report_->OnPrintReport = [&](TrvlReport&) { events.push_back("report"); };
  report_->OnPrintPage = [&](TrvlReportPage&, int copy) { events.push_back("page copy " + std::to_string(copy)); };
  report_->OnAfterPrintReport = [&](TrvlReport&) { events.push_back("after"); };
  report_->OnProgressStart = [&](TrvlReport&, TrvlProgressKind k, int) {
    events.push_back(k == pkPrinting ? "start printing" : "start?");
  };
  report_->OnProgress = [&](TrvlReport&, TrvlProgressKind, int v) { events.push_back("at " + std::to_string(v)); };
  report_->OnProgressStop = [&](TrvlReport&, TrvlProgressKind, int) { events.push_back("stop"); };
  report_->PrintOptions.Copies = 2;
  ASSERT_TRUE(Print());
  EXPECT_EQ(events, (V{"report", "start printing", "page copy 1", "at 1", "page copy 1", "at 2", "page copy 2",
                       "at 1", "page copy 2", "at 2", "stop", "after"}));
  EXPECT_EQ(Pages().CopyNo, 0);
}

TEST_F(PrintTest, FailuresAreReportedAsFailures) {
  BuildPages(3);
  // The document cannot be started.
  state_->FailStart = true;
  EXPECT_FALSE(Print());
  ASSERT_EQ(messages_.Shown.size(), 1u);
  EXPECT_EQ(messages_.Shown[0], "打印失败");
  EXPECT_FALSE(Logged("page"));
  // The device reports an error at the end.
  state_->FailStart = false;
  state_->FailEnd = true;
  messages_.Shown.clear();
  EXPECT_FALSE(Print());
  EXPECT_EQ(messages_.Shown, (V{"打印失败"}));
  state_->FailEnd = false;
  // A job the print system refused said only "打印失败": the reason it gave
  // follows.
  state_->FailEnd = true;
  state_->FailReason = "Destination \"Queue\" is not accepting jobs.";
  messages_.Shown.clear();
  EXPECT_FALSE(Print());
  EXPECT_EQ(messages_.Shown, (V{"打印失败：Destination \"Queue\" is not accepting jobs."}));
  state_->FailEnd = false;
  state_->FailReason.clear();

  // Stopped after the first page: the document is aborted, not ended.
  state_->Log.clear();
  state_->Pages.clear();
  messages_.Shown.clear();
  report_->OnProgress = [&](TrvlReport& r, TrvlProgressKind, int page) {
    if (page == 1) r.SetTerminated(true);
  };
  EXPECT_FALSE(Print());
  EXPECT_TRUE(Logged("abort"));
  EXPECT_FALSE(Logged("end doc"));
  EXPECT_EQ(Sheets(), (V{"N01"}));
  EXPECT_TRUE(messages_.Shown.empty()) << "a stop asked for is no error";
  report_->OnProgress = nullptr;

  // A malformed range raises; the options are back as they were.
  report_->PrintOptions.PageNumbers = "1-x";
  report_->PrintOptions.Copies = 4;
  SetPrintDialog([](TrvlReport& r, TrvlDuplexMode&) {
    r.PrintOptions.Copies = 9;
    return true;
  });
  report_->PrintOptions.ShowDialog = true;
  EXPECT_THROW(Print(), EConvertError);
  EXPECT_EQ(report_->PrintOptions.Copies, 4);
}

TEST_F(PrintTest, TheDialogDecidesAndCancelPrintsNothing) {
  BuildPages(3);
  report_->PrintOptions.ShowDialog = true;
  bool answer = false;
  SetPrintDialog([&](TrvlReport& r, TrvlDuplexMode& duplex) {
    r.PrintOptions.PageNumbers = "3";
    duplex = dmHorizontal;
    return answer;
  });
  EXPECT_FALSE(Print());
  EXPECT_TRUE(state_->Pages.empty());
  EXPECT_TRUE(messages_.Shown.empty());
  EXPECT_EQ(report_->PrintOptions.PageNumbers, "");
  answer = true;
  EXPECT_TRUE(Print());
  // One duplex side: the copy ends with its blank back.
  EXPECT_EQ(Sheets(), (V{"N03", ""}));
  EXPECT_EQ(state_->Applied.Duplex, ddHorizontal);
  EXPECT_EQ(report_->PrintOptions.Duplex, dmNone);
}

TEST_F(PrintTest, WithoutPrintersNothingIsPrinted) {
  BuildPages(1);
  UsePrintSystem(nullptr);
  EXPECT_FALSE(Print());
  EXPECT_EQ(messages_.Shown, (V{"在你的系统没有安装打印机"}));
  // A printer whose settings cannot be read is refused.
  state_->Printers[0].Unreadable = true;
  UsePrintSystem(std::make_unique<FakePrintSystem>(state_));
  messages_.Shown.clear();
  EXPECT_FALSE(Print());
  EXPECT_EQ(messages_.Shown, (V{"Printer selected is not valid"}));
  EXPECT_TRUE(state_->Pages.empty());
}

TEST_F(PrintTest, ThePrinterNamedInTheOptionsPrints) {
  FakeQueue other = state_->Printers[0];
  other.Name = "Basement";
  state_->Printers.push_back(other);
  UsePrintSystem(std::make_unique<FakePrintSystem>(state_));
  BuildPages(1);
  report_->PrintOptions.Printer = "basement";
  report_->PrintOptions.OutputFileName = "/tmp/out.prn";
  report_->ReportOptions.Name = "Certificates";
  ASSERT_TRUE(Print());
  EXPECT_EQ(Printers().Printer().Name(), "Basement");
  EXPECT_TRUE(Logged("start Certificates|/tmp/out.prn"));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pre-printed paper: a printer's own offset and scale

namespace {

class PrinterAdjustTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    ASSERT_TRUE(settings_.isValid());
    TrvlSettingsStore::SetUserSettingsFile(settings_.filePath("settings.ini").toStdString());
  }
  void TearDown() override {
    TrvlSettingsStore::SetUserSettingsFile({});
    PrintTest::TearDown();
  }
  QTemporaryDir settings_;
};

TEST_F(PrinterAdjustTest, TheOffsetAndScaleMoveWhatThePrinterPrints) {
  BuildPages(1, 11);  // A5
  const double margin = 5 * 600 / 25.4;
  const double mm = 600 / 25.4;
  TrvlPrinterAdjust adjust;
  adjust.OffsetX = 3;
  adjust.OffsetY = -2;
  adjust.Scale = 0.98;
  SavePrinterAdjust("Office", adjust);
  EXPECT_EQ(LoadPrinterAdjust("Office"), adjust);
  EXPECT_TRUE(LoadPrinterAdjust("Other").IsIdentity());  // per printer

  ASSERT_TRUE(Print());
  TrvlRecordingCanvas plain(600), adjusted(600);
  Pages().DrawPage(0, &plain, 600 / 96.0, 600 / 96.0, -margin, -margin, TrvlPageDrawTarget{true, nullptr});
  Pages().DrawPage(0, &adjusted, 600 / 96.0 * 0.98, 600 / 96.0 * 0.98, -margin * 0.98 + 3 * mm,
                   -margin * 0.98 - 2 * mm, TrvlPageDrawTarget{true, nullptr});
  const auto printed = state_->Pages[0]->OpsOf(TrvlCanvasOp::opText);
  const auto expected = adjusted.OpsOf(TrvlCanvasOp::opText);
  ASSERT_FALSE(printed.empty());
  ASSERT_EQ(printed.size(), expected.size());
  EXPECT_NEAR(printed[0]->Points[0].X, expected[0]->Points[0].X, 1e-6);
  EXPECT_NEAR(printed[0]->Points[0].Y, expected[0]->Points[0].Y, 1e-6);
  EXPECT_DOUBLE_EQ(printed[0]->Font.Size, expected[0]->Font.Size);
  EXPECT_GT(std::fabs(printed[0]->Points[0].X - plain.OpsOf(TrvlCanvasOp::opText)[0]->Points[0].X), 10);

  // Back to none: the printer prints the page where it is.
  SavePrinterAdjust("Office", TrvlPrinterAdjust{});
  state_->Pages.clear();
  ASSERT_TRUE(Print());
  EXPECT_EQ(state_->Pages[0]->OpsOf(TrvlCanvasOp::opText)[0]->Points[0].X, plain.OpsOf(TrvlCanvasOp::opText)[0]->Points[0].X);
}

TEST_F(PrinterAdjustTest, TheCalibrationPagePutsItsCrossesWhereTheyBelong) {
  TrvlPrinterAdjust adjust;
  adjust.OffsetX = 3;
  Printers().SetPrinterIndex(0);
  TrvlCustomPrinter& printer = Printers().Printer();
  for (double offset : {0.0, 3.0}) {
    adjust.OffsetX = offset;
    state_->Pages.clear();
    ASSERT_TRUE(PrintCalibrationPage(printer, adjust));
    ASSERT_EQ(state_->Pages.size(), 1u);
    EXPECT_EQ(state_->PageModes[0].PaperSize, 9);
    // The vertical stroke of the cross 20 mm from the paper's left edge, in
    // device pixels from the printable area's edge.
    const double x = (20 + offset - printer.LeftMargin()) * 600 / 25.4;
    bool found = false;
    for (const TrvlCanvasOp* op : state_->Pages[0]->OpsOf(TrvlCanvasOp::opLine))
      found = found || (op->Pen.Color == 0x0000FF && std::fabs(op->Points[0].X - x) < 1e-6 &&
                        std::fabs(op->Points[1].X - x) < 1e-6);
    EXPECT_TRUE(found) << offset;
    EXPECT_NE(state_->Pages[0]->AllText().find("X20 Y20"), std::string::npos);
  }
}

// A PDF export is no printer: the offset kept for the current printer does
// not move what it writes (pdftotext -bbox of the first name).
TEST_F(PrinterAdjustTest, APdfExportIsNotMoved) {
  if (std::system("command -v pdftotext >/dev/null") != 0) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  BuildPages(1, 11);
  auto firstName = [&](const std::string& file) {
    TrvlPDFExport pdf;
    pdf.FileName = file;
    pdf.ShowDialog = false;
    pdf.ShowProgress = false;
    EXPECT_TRUE(ExportPages(Pages(), &pdf));
    std::string out;
    if (FILE* p = popen(("pdftotext -bbox '" + file + "' - | grep -m1 '>N01<'").c_str(), "r")) {
      char buf[512];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out;
  };
  const std::string plain = firstName(settings_.filePath("plain.pdf").toStdString());
  TrvlPrinterAdjust adjust;
  adjust.OffsetX = 3;
  adjust.OffsetY = 3;
  SavePrinterAdjust(Printers().Printer().Name(), adjust);
  ASSERT_FALSE(LoadPrinterAdjust(Printers().Printer().Name()).IsIdentity());
  EXPECT_NE(plain, "");
  EXPECT_EQ(firstName(settings_.filePath("adjusted.pdf").toStdString()), plain);
}

TEST(PrinterAdjust, ValuesOutsideTheLimitsAreBroughtWithin) {
  struct Case {
    TrvlPrinterAdjust in, out;
  } cases[] = {
      {{1.5, -2, 1.01}, {1.5, -2, 1.01}},
      {{80, -80, 5}, {50, -50, 2}},
      {{std::nan(""), 1, std::nan("")}, {0, 1, 1}},
      {{0, 0, 0.1}, {0, 0, 0.5}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.in.Clamped(), c.out);
}

}  // namespace
