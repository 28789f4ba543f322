// The character-mode output of dot-matrix reports: cells, lines and their
// crossings, commands, pages with form feeds; and printing a dot-matrix report
// through it, with the report's print procedure before the first page.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "captured_messages.h"
#include "fake_print_system.h"
#include "rvlBand.h"
#include "rvlDMPClass.h"
#include "rvlDMPExport.h"
#include "rvlMessageBox.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlReport.h"
#include "rvs_languages.h"
#include "rvs_stream.h"

namespace {

// TrvlCharPage(12, 4) is 12 columns by 4 rows. HLine fills row 1 from column 0 to 5 and VLine
// fills column 3 from row 0 to 2, both ends included, as the expected text shows.
TEST(CharPage, CellsLinesAndCrossings) {
  TrvlCharPage page(12, 4);
  page.HLine(1, 0, 5);
  page.VLine(3, 0, 2);
  page.PutText(6, 1, U"中a", 3);  // the wide character takes two cells
  page.PutText(9, 2, U"xyz");      // cut at the page's edge
  page.Put(11, 3, U'中');          // a wide character does not fit in the last cell
  // The command bytes take no cell. Row 0 comes out as cells 0 and 1, the bytes, cell 2's blank,
  // then cell 3's '|'.
  page.PutBytes(2, 0, "\x1b@");
  // Trailing blanks are not written. Row 3 holds nothing because the wide character did not fit,
  // so it is left out and the text has three lines.
  EXPECT_EQ(page.Text(), "  \x1b@ |\r\n---+--中a\r\n   |     xyz\r\n");
  // At takes the column first. Cell (3,1) is where the two lines cross.
  EXPECT_EQ(page.At(3, 1), U'+');
  // Writing over half of a wide character leaves no half behind.
  page.Put(7, 1, U'b');
  // 中 held cells 6 and 7. Overwriting cell 7 turns cell 6 into a blank.
  EXPECT_EQ(page.At(6, 1), U' ');
  EXPECT_EQ(TrvlCharPage(3, 2).Text(), "") << "an empty page is no rows";
  // The code page a printer wants.
  TrvlCharPage gb(4, 1);
  gb.PutText(0, 0, U"中");
  // With no argument, Text gives the same bytes as the UTF-8 literals above. Code page 936 gives
  // the two-byte form.
  EXPECT_EQ(gb.Text(936), "\xd6\xd0\r\n");
}

TEST(CharPage, PrinterCommands) {
  const struct {
    const char* command;
    const char* bytes;
  } cases[] = {{"#27#64", "\x1b@"}, {"#27E", "\x1b" "E"}, {"##", "#"}, {"A#", "A#"}, {"#300", "#300"}, {"#", "#"}};
  // "#" followed by a number up to 255 becomes that byte, and "##" becomes a single '#'. A lone or
  // trailing '#', or a number too large such as 300, stays as written.
  for (const auto& c : cases) EXPECT_EQ(DecodePrinterCommand(c.command), c.bytes) << c.command;
}

// Two dot-matrix pages: a title centred over 20 cells, a framed text, two
// lines that cross and a printer command on the first; "P2" on the second.
class DMPExportTest : public ::testing::Test {
 protected:
  // Each test starts with no dot-matrix filter, so Print draws pages until RegisterDotMatrixExport
  // is called. The default and only printer is "Counter", with A4 paper, and it writes into
  // state_.
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    RegisterBuiltInLanguages();
    // A filter left behind by an earlier test would turn every print into a raw job.
    DropFilter();
    // Message boxes are captured and answered OK. The previous hook is put back in TearDown.
    previousHook_ = SetMessageBoxHook(&messages_);
    FakeQueue q;
    q.Name = "Counter";
    // Paper code 9 is the one the queue's paper list calls A4.
    q.Mode.PaperSize = 9;
    q.Papers = {{9, "A4"}};
    state_->Printers = {q};
    state_->Default = "Counter";
    UsePrintSystem(std::make_unique<FakePrintSystem>(state_));

    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    // This flag makes the filter, once registered, take over printing.
    report_->DotMatrixReport = true;
    report_->PrintOptions.ShowDialog = false;
    // The name becomes the raw job's title, as the "raw Invoice" log entry shows.
    report_->ReportOptions.Name = "Invoice";
    auto* page = Page("Page1");
    auto* title = new TrvlReportTitle(page);
    title->SetName("Title1");
    // Positions are in character cells, scaled by rv1CharX and rv1CharY.
    title->SetBounds(0, 0, page->PrintableWidth(), 4 * rv1CharY);
    // The three wide characters take 6 of the 20 cells, so 7 blanks come before them. Page column
    // 0 is the margin, so the heading fills page cells 8 to 13.
    Text(title, "Heading", "发货单", 0, 0, 20)->HAlign = haCenter;
    // The frame lies in the cells around the text. Text at band (3,2) lands at page (4,3), and the
    // box covers page columns 3 to 8 on rows 2 to 4.
    Text(title, "Boxed", "AB", 3, 2, 4)->Frame.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    auto* across = new TrvlDMPLineView(title);
    across->SetName("Across");
    // Zero height makes a horizontal line on page row 2, columns 11 to 16. Down, with zero width,
    // makes a vertical line in page column 14, rows 1 to 3, and they cross at (14,2).
    across->SetBounds(10 * rv1CharX, rv1CharY, 5 * rv1CharX, 0);
    auto* down = new TrvlDMPLineView(title);
    down->SetName("Down");
    down->SetBounds(13 * rv1CharX, 0, 0, 2 * rv1CharY);
    // With no bounds set, the command's bytes come just before page cell (1,1), ahead of the
    // heading's blanks.
    auto* cmd = new TrvlDMPCommand(title);
    cmd->SetName("Reset");
    cmd->Command = "#27#64";
    auto* second = Page("Page2");
    auto* title2 = new TrvlReportTitle(second);
    title2->SetName("Title2");
    title2->SetBounds(0, 0, second->PrintableWidth(), rv1CharY);
    Text(title2, "Two", "P2", 0, 0, 4);
  }
  void TearDown() override {
    // Undoes every global setting that SetUp and the tests changed, including the print dialog set
    // in the printing test, so later tests inherit none of them.
    SetPrintDialog(nullptr);
    report_.reset();
    DropFilter();
    UsePrintSystem(nullptr);
    SetMessageBoxHook(previousHook_);
    UnregisterAll();
  }
  static void DropFilter() {
    // DotMatrixExport gives null when no such filter is registered.
    if (TrvlDotMatrixExport* f = DotMatrixExport()) ExportFilters().Unregister(f);
  }
  TrvlDMPPage* Page(const std::string& name) {
    auto* page = new TrvlDMPPage(report_.get());
    page->SetName(name);
    page->SetDefaults();  // A4: 82 cells by 66 lines, margins of one cell
    return page;
  }
  // Col, row and cells are in character cells. The memo is always one line high.
  static TrvlDMPMemoView* Text(TrvlComponent* band, const std::string& name, const std::string& text, int col, int row,
                               int cells) {
    auto* memo = new TrvlDMPMemoView(band);
    memo->SetName(name);
    memo->SetBounds(col * rv1CharX, row * rv1CharY, cells * rv1CharX, rv1CharY);
    memo->SetText(text);
    return memo;
  }
  bool Print() { return PrintPages(report_->PreviewPages()); }

  // Row 0 is the top margin and column 0 the left one.
  static constexpr const char* kPage1 =
      "\r\n"
      " \x1b@       发货单|\r\n"
      "   +----+  ---+--\r\n"
      "   |AB  |     |\r\n"
      "   +----+\r\n"
      "\f";
  static constexpr const char* kPage2 = "\r\n P2\r\n\f";

  std::shared_ptr<FakePrintState> state_ = std::make_shared<FakePrintState>();
  CapturedMessages messages_;
  TrvlMessageBoxHook* previousHook_ = nullptr;
  std::unique_ptr<TrvlReport> report_;
  QTemporaryDir dir_;
};

// The file is written anew on each export. The second run holds only page 2, which is ASCII, so
// code page 936 leaves its bytes unchanged.
TEST_F(DMPExportTest, PagesBecomeCharactersInAFile) {
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  ASSERT_EQ(report_->PreviewPages().Count(), 2);
  TrvlDotMatrixExport filter;
  filter.ShowDialog = false;
  filter.FileName = dir_.filePath("out.txt").toStdString();
  ASSERT_TRUE(ExportPages(report_->PreviewPages(), &filter)) << report_->ErrorsText();
  EXPECT_EQ(ReadFileBytes(filter.FileName), std::string(kPage1) + kPage2);

  filter.PageNumbers = "2";
  filter.CodePage = 936;
  ASSERT_TRUE(ExportPages(report_->PreviewPages(), &filter));
  EXPECT_EQ(ReadFileBytes(filter.FileName), kPage2);
}

TEST_F(DMPExportTest, PrintingHandsTheReportToTheFilterAsARawJob) {
  report_->ScriptText =
      "procedure ReportPrint(Sender: TObject);\r\nbegin\r\n  Report.Variables['P'] := 'fired';\r\nend;\r\n\r\n"
      "begin\r\nend.";
  report_->OnReportPrint = "ReportPrint";
  report_->EngineOptions.DestroyForms = false;
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  // P is cleared after the build, so a value of "fired" can only come from the procedure run while
  // printing.
  report_->Variables.Set("P", Variant(std::string()));
  std::vector<std::string> events;
  report_->OnPrintReport = [&](TrvlReport& r) { events.push_back("report P=" + r.Variables.Get("P").AsString()); };
  report_->OnAfterPrintReport = [&](TrvlReport& r) { events.push_back("after P=" + r.Variables.Get("P").AsString()); };

  // Without a dot-matrix filter the report prints as drawn.
  ASSERT_TRUE(Print());
  EXPECT_EQ(state_->Pages.size(), 2u);
  EXPECT_TRUE(state_->Raw.empty());
  // OnPrintReport fires before the script procedure and OnAfterPrintReport after it.
  EXPECT_EQ(events, (std::vector<std::string>{"report P=", "after P=fired"}));

  // From here on, printing goes through the filter as a raw job.
  RegisterDotMatrixExport();
  state_->Pages.clear();
  events.clear();
  report_->Variables.Set("P", Variant(std::string()));
  report_->PrintOptions.Copies = 2;
  ASSERT_TRUE(Print()) << report_->ErrorsText();
  EXPECT_TRUE(state_->Pages.empty()) << "nothing drawn";
  const std::string once = std::string(kPage1) + kPage2;
  // Two copies repeat the whole document's bytes inside one raw job.
  EXPECT_EQ(state_->Raw, once + once);
  EXPECT_EQ(std::count(state_->Log.begin(), state_->Log.end(), "raw Invoice"), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"report P=", "after P=fired"}));
  EXPECT_EQ(report_->PrintOptions.Copies, 2) << "the options are as they were";

  // The range of the options, and the print dialog standing in for the
  // filter's: its choices apply, its cancel prints nothing.
  state_->Raw.clear();
  report_->PrintOptions.Copies = 1;
  report_->PrintOptions.PageNumbers = "2";
  ASSERT_TRUE(Print());
  EXPECT_EQ(state_->Raw, kPage2);
  report_->PrintOptions.ShowDialog = true;
  bool answer = false;
  // The dialog narrows the range to page 1. Whether printing goes on depends on `answer`.
  SetPrintDialog([&](TrvlReport& r, TrvlDuplexMode&) {
    r.PrintOptions.PageNumbers = "1";
    return answer;
  });
  state_->Raw.clear();
  events.clear();
  EXPECT_FALSE(Print());
  EXPECT_TRUE(state_->Raw.empty());
  EXPECT_TRUE(events.empty()) << "a cancelled print starts nothing";
  answer = true;
  ASSERT_TRUE(Print());
  EXPECT_EQ(state_->Raw, kPage1);
  // The range is back to "2" after the run.
  EXPECT_EQ(report_->PrintOptions.PageNumbers, "2") << "the dialog's choice applied to that run only";
}

// With DestroyForms on, the procedure does not run at print time and P is still "no" at the first
// page. With it off, P is already "fired" there.
TEST_F(DMPExportTest, ThePrintProcedureRunsOutsideABuildOnlyWhileFormsAreKept) {
  report_->ScriptText =
      "procedure ReportPrint(Sender: TObject);\r\nbegin\r\n  Report.Variables['P'] := 'fired';\r\nend;\r\n\r\n"
      "begin\r\nend.";
  report_->OnReportPrint = "ReportPrint";
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy);
    report_->EngineOptions.DestroyForms = destroy;
    ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
    report_->Variables.Set("P", Variant(std::string("no")));
    std::string atFirstPage;
    report_->OnPrintPage = [&](TrvlReportPage&, int) {
      // Only the first page's value is kept.
      if (atFirstPage.empty()) atFirstPage = report_->Variables.Get("P").AsString();
    };
    ASSERT_TRUE(Print());
    EXPECT_EQ(atFirstPage, destroy ? "no" : "fired");
  }
}

}  // namespace
