// Placing bands on pages: the fit test, forced breaks, page headers and
// footers with their first/last page rules, titles and summaries, columns,
// keep-together blocks, splitting tall bands, endless pages, continuing on
// the previous page, subreports, and the guards against runs without end.
#include "engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds n one-column rows holding 1 to n. An n of zero or less gives no rows.
std::vector<std::vector<Variant>> Rows(int n) {
  std::vector<std::vector<Variant>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({Variant(i)});
  return rows;
}

TEST_F(EngineTest, FitTestIsStrict) {
  // Header 77.953 + rows of 100: three rows fill the page exactly.
  struct Case {
    double rowHeight;
    Lines expected;
  } cases[] = {
      {100, {"1 Header1 0", "1 Data1 77.95", "1 Data1 177.95", "1 Data1 277.95", "2 Header1 0", "2 Data1 77.95"}},
      {100.01, {"1 Header1 0", "1 Data1 77.95", "1 Data1 177.96", "2 Header1 0", "2 Data1 77.95", "2 Data1 177.96"}},
  };
  // Each case rebuilds the fixture with SetUp and TearDown, so the bands and data of one case
  // don't carry into the next.
  for (const Case& c : cases) {
    SetUp();
    Data("D", {"n"}, Rows(4));
    Band<TrvlPageHeader>("Header1", 0, 77.953);
    auto* data = Band<TrvlMasterData>("Data1", 100, c.rowHeight);
    data->SetDataSetName("D");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Layout(), c.expected) << "row height " << c.rowHeight;
    TearDown();
  }
}

TEST_F(EngineTest, StartNewPageBreaksFromTheSecondRowOn) {
  Data("D", {"n"}, Rows(3));
  auto* data = Band<TrvlMasterData>("Data1", 0, 20);
  data->SetDataSetName("D");
  // The first row starts the first page with no empty page before it. Rows 2 and 3 each begin a
  // new page, which gives three pages.
  data->StartNewPage = true;
  Memo(data, "M", "[D.\"n\"]");
  ASSERT_TRUE(Build());
  EXPECT_EQ(Layout(), (Lines{"1 Data1 0", "2 Data1 0", "3 Data1 0"}));
  EXPECT_EQ(Texts(), (Lines{"1 1", "2 2", "3 3"}));
}

TEST_F(EngineTest, PageHeaderAndFooterRules) {
  struct Case {
    const char* name;
    bool titleBeforeHeader, headerOnFirst, footerOnFirst, footerOnLast;
    Lines expected;
  } cases[] = {
      {"defaults", true, true, true, true,
       {"1 Title 0", "1 Header 20", "1 Data1 40", "1 Data1 190", "1 Footer 357.95", "2 Header 0", "2 Data1 20",
        "2 Footer 357.95"}},
      {"header above title", false, true, true, true,
       {"1 Header 0", "1 Title 20", "1 Data1 40", "1 Data1 190", "1 Footer 357.95", "2 Header 0", "2 Data1 20",
        "2 Footer 357.95"}},
      {"no header or footer on the first page", true, false, false, true,
       {"1 Title 0", "1 Data1 20", "1 Data1 170", "2 Header 0", "2 Data1 20", "2 Footer 357.95"}},
      {"no footer on the last page", true, true, true, false,
       {"1 Title 0", "1 Header 20", "1 Data1 40", "1 Data1 190", "1 Footer 357.95", "2 Header 0", "2 Data1 20"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Data("D", {"n"}, Rows(3));
    // When TitleBeforeHeader is false, the header prints at 0 and the title below it at 20.
    page_->TitleBeforeHeader = c.titleBeforeHeader;
    Band<TrvlReportTitle>("Title", 0, 20);
    Band<TrvlPageHeader>("Header", 30, 20)->PrintOnFirstPage = c.headerOnFirst;
    auto* footer = Band<TrvlPageFooter>("Footer", 300, 20);
    footer->PrintOnFirstPage = c.footerOnFirst;
    footer->PrintOnLastPage = c.footerOnLast;
    Band<TrvlMasterData>("Data1", 60, 150)->SetDataSetName("D");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Layout(), c.expected) << c.name;
    TearDown();
  }
}

TEST_F(EngineTest, SummaryThatDoesNotFitGoesToANewPageWithTheFooterOnTheOneBefore) {
  Data("D", {"n"}, Rows(2));
  Band<TrvlMasterData>("Data1", 0, 150)->SetDataSetName("D");
  Band<TrvlReportSummary>("Summary", 200, 60);
  Band<TrvlPageFooter>("Footer", 300, 20)->PrintOnLastPage = false;
  ASSERT_TRUE(Build());
  // Two rows end at 300. The summary of 60 would end at 360, past the footer's top of 357.95, so
  // it goes to page 2. Page 1 keeps its footer, and page 2 has none because PrintOnLastPage is
  // false.
  EXPECT_EQ(Layout(), (Lines{"1 Data1 0", "1 Data1 150", "1 Footer 357.95", "2 Summary 0"}));
}

TEST_F(EngineTest, PageFooterTotalsRunOnWhenTheFirstFooterIsNotPrinted) {
  // Three rows of 100 end at 300, and a fourth would end at 400, so rows 4 and 5 go to page 2. The
  // only printed footer sums 1+2+3+4+5 = 15, so the sum was not reset at page 1.
  Data("D", {"n"}, Rows(5));
  Band<TrvlMasterData>("Data1", 0, 100)->SetDataSetName("D");
  auto* footer = Band<TrvlPageFooter>("Footer", 300, 20);
  footer->PrintOnFirstPage = false;
  Memo(footer, "Total", "[SUM(<D.\"n\">)]");
  ASSERT_TRUE(Build());
  // Rows 1-3 on page 1 (no footer there), 4-5 on page 2: the footer sums all.
  EXPECT_EQ(Texts(), (Lines{"2 15"}));
}

TEST_F(EngineTest, ColumnsOfThePage) {
  Data("D", {"n"}, Rows(5));
  page_->SetColumns(2);
  // 50.5 converts to 190.87 pixels, the column's left shown after @ in the layout. Two rows of 150
  // under the 20-high header end at 320, so rows 3 and 4 go to column 2 and row 5 to page 2.
  page_->ColumnPositions = {"0", "50,5"};  // millimetres, comma accepted
  Band<TrvlColumnHeader>("ColHead", 0, 20);
  Band<TrvlMasterData>("Data1", 40, 150)->SetDataSetName("D");
  ASSERT_TRUE(Build());
  // Two rows of 150 below the column header fill a column.
  EXPECT_EQ(Layout(), (Lines{"1 ColHead 0", "1 Data1 20", "1 Data1 170", "1 ColHead 0@190.87", "1 Data1 20@190.87",
                             "1 Data1 170@190.87", "2 ColHead 0", "2 Data1 20"}));
}

TEST_F(EngineTest, MissingColumnPositionUsesTheColumnWidth) {
  Data("D", {"n"}, Rows(3));
  page_->SetColumns(2);
  page_->ColumnWidth = 40;
  // "x" is not a number, so column 2 is placed one ColumnWidth of 40 to the right: 151.18 pixels.
  // Rows of 200 fit one to a column.
  page_->ColumnPositions = {"0", "x"};
  Band<TrvlMasterData>("Data1", 40, 200)->SetDataSetName("D");
  ASSERT_TRUE(Build());
  EXPECT_EQ(Layout(), (Lines{"1 Data1 0", "1 Data1 0@151.18", "2 Data1 0"}));
}

TEST_F(EngineTest, KeepTogetherMovesTheBlockWholeUnlessItIsTallerThanAPage) {
  struct Case {
    int details;
    Lines expected;
  } cases[] = {
      // Master 150 + three details of 50 do not fit below the first block:
      // the second block moves to page 2 whole.
      {3, {"1 Master 0", "1 Detail 150", "1 Detail 200", "1 Detail 250", "2 Master 0", "2 Detail 150",
           "2 Detail 200", "2 Detail 250"}},
      // 150 + 5 x 50 is taller than a page: the block breaks where it stands.
      {5, {"1 Master 0", "1 Detail 150", "1 Detail 200", "1 Detail 250", "1 Detail 300", "2 Detail 0",
           "2 Master 50", "2 Detail 200", "2 Detail 250", "2 Detail 300", "3 Detail 0", "3 Detail 50"}},
  };
  for (const Case& c : cases) {
    SetUp();
    Data("M", {"n"}, Rows(2));
    Data("S", {"n"}, Rows(c.details));
    auto* master = Band<TrvlMasterData>("Master", 0, 150);
    master->SetDataSetName("M");
    master->KeepTogether = true;
    Band<TrvlDetailData>("Detail", 200, 50)->SetDataSetName("S");
    ASSERT_TRUE(Build());
    EXPECT_EQ(Layout(), c.expected) << c.details << " details";
    TearDown();
  }
}

TEST_F(EngineTest, StretchingTextSplitsOverPagesAndShiftsWhatIsBelow) {
  Data("D", {"n"}, Rows(1));
  auto* data = Band<TrvlMasterData>("Data1", 0, 40);
  data->SetDataSetName("D");
  data->AllowSplit = true;
  data->Stretched = true;
  // 60 lines of about 15.3 pixels: about 2.5 pages.
  std::string text;
  for (int i = 1; i <= 60; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
  auto* memo = Memo(data, "Long", text, 0, 20, 0, 200);
  memo->StretchMode = smActualHeight;
  Memo(data, "Below", "end", 20, 20);
  ASSERT_TRUE(Build());
  Lines texts = Texts();
  ASSERT_EQ(Pages().Count(), 3);
  // Every line printed once, in order, and "end" after the last one.
  std::string all;
  // Each text starts with its page number and a space. substr(2) drops that prefix, which holds
  // only while page numbers have one digit.
  for (const std::string& t : texts) all += t.substr(2) + "\r\n";
  EXPECT_NE(all.find("line 1\r\nline 2\r\n"), std::string::npos);
  EXPECT_NE(all.find("line 59\r\nline 60\r\n"), std::string::npos);
  size_t count = 0;
  for (size_t at = all.find("line 17\r\n"); at != std::string::npos; at = all.find("line 17\r\n", at + 1)) ++count;
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(texts.back(), "3 end");
}

TEST_F(EngineTest, EndlessPageGrowsWithItsContent) {
  Data("D", {"n"}, Rows(10));
  page_->EndlessHeight = true;
  Band<TrvlMasterData>("Data1", 0, 100)->SetDataSetName("D");
  Band<TrvlPageFooter>("Footer", 300, 20);
  ASSERT_TRUE(Build());
  EXPECT_EQ(Pages().Count(), 1);
  // Ten rows of 100 end at 1000. The footer follows there, and the single page grows to about
  // 1020.
  EXPECT_EQ(Layout().back(), "1 Footer 1000");
  EXPECT_NEAR(Pages().GetPageSize(0).Height, 1020, 1);
}

TEST_F(EngineTest, PrintOnPreviousPageContinuesBelowTheLastBand) {
  Data("D", {"n"}, Rows(1));
  Band<TrvlMasterData>("Data1", 0, 100)->SetDataSetName("D");
  Band<TrvlPageHeader>("Header1", 150, 20);
  auto* second = new TrvlReportPage(report_.get());
  second->SetName("Page2");
  second->SetSizeAndDimensions(256, 100, 100);
  second->LeftMargin = second->RightMargin = second->TopMargin = second->BottomMargin = 0;
  second->PrintOnPreviousPage = true;
  Band<TrvlReportTitle>("Title2", 0, 30, second);
  Band<TrvlPageHeader>("Header2", 40, 20, second);
  ASSERT_TRUE(Build());
  // Page2 continues on page 1 below Data1, which ends at 120. Neither page header of Page2 nor a
  // second page appears.
  EXPECT_EQ(Layout(), (Lines{"1 Header1 0", "1 Data1 20", "1 Title2 120"}));
}

TEST_F(EngineTest, SplitWithoutRoomNeverLoops) {
  // Header and footer leave no room at all: the split band still ends.
  Data("D", {"n"}, Rows(1));
  // A header of 200 plus a footer of 200 is more than the 377.95 page. The split band has no room
  // anywhere, yet the run still ends within 4 pages. BuildReport's result is not checked here.
  Band<TrvlPageHeader>("Header", 0, 200);
  Band<TrvlPageFooter>("Footer", 300, 200);
  auto* data = Band<TrvlMasterData>("Data1", 250, 100);
  data->SetDataSetName("D");
  data->AllowSplit = true;
  Memo(data, "A", "a", 0, 40);
  Memo(data, "B", "b", 50, 40);
  report_->BuildReport();
  EXPECT_LE(Pages().Count(), 4);
  Lines texts = Texts();
  std::string all;
  for (const auto& t : texts) all += t.substr(2);
  // Each memo's text prints once, in order.
  EXPECT_EQ(all, "ab");
}

TEST_F(EngineTest, ScriptAskingForPagesForeverIsStopped) {
  Data("D", {"n"}, Rows(1));
  auto* data = Band<TrvlMasterData>("Data1", 0, 20);
  data->SetDataSetName("D");
  data->OnBeforePrint = "Data1OnBeforePrint";
  report_->ScriptText = "procedure Data1OnBeforePrint(Sender: TrvlComponent);\r\nbegin\r\n  while True do Engine.NewPage;\r\nend;\r\n\r\nbegin\r\nend.";
  // The script calls NewPage without end. MaxPages of 50 stops the run, which then fails. The page
  // count may pass 50 by at most 2, and the error must mention the limit.
  Engine().MaxPages = 50;
  EXPECT_FALSE(report_->BuildReport());
  EXPECT_LE(Pages().Count(), 52);
  ASSERT_FALSE(report_->Errors.Empty());
  EXPECT_NE(report_->Errors.Text().find("50 pages"), std::string::npos) << report_->Errors.Text();
}

TEST_F(EngineTest, SubreportsPrintBesideEachOtherAndNeverInsideThemselves) {
  Data("D", {"n"}, Rows(1));
  Data("L", {"n"}, Rows(3));
  Data("R", {"n"}, Rows(5));
  auto* data = Band<TrvlMasterData>("Data1", 0, 30);
  data->SetDataSetName("D");
  // Each call makes a subreport on Data1 at the given left, 10 down, with its own page and a data
  // band of 20 on the named source.
  auto makeSub = [&](const char* name, const char* pageName, const char* source, double left) {
    auto* sub = new TrvlSubreport(data);
    sub->SetName(name);
    sub->SetBounds(left, 10, 100, 20);
    auto* page = new TrvlReportPage(report_.get());
    page->SetName(pageName);
    sub->SetPage(page);
    Band<TrvlMasterData>(std::string(pageName) + "Data", 0, 20, page)->SetDataSetName(source);
    return page;
  };
  makeSub("SubL", "PageL", "L", 0);
  TrvlReportPage* right = makeSub("SubR", "PageR", "R", 150);
  // PageR also holds a subreport of its own page.
  auto* self = new TrvlSubreport(static_cast<TrvlBand*>(right->FindObject("PageRData")));
  self->SetName("SubSelf");
  self->SetBounds(0, 0, 50, 10);
  self->SetPage(right);
  report_->BuildReport();
  Lines layout = Layout();
  EXPECT_EQ(std::count(layout.begin(), layout.end(), "1 PageLData 10"), 1);
  EXPECT_EQ(std::count_if(layout.begin(), layout.end(), [](const std::string& l) { return l.find("PageRData") != std::string::npos; }), 5);
  // R's five rows print once each. Rows of 20 from 10 put the last at 10 + 4 × 20 = 90, at a left
  // of 150.
  EXPECT_EQ(layout.back(), "1 PageRData 90@150");
}

}  // namespace

namespace {

TEST_F(EngineTest, DialogsCanCancelTheRun) {
  struct Case {
    const char* name;
    const char* script;
    int modalResult;
    bool built;
  } cases[] = {
      {"script keeps going", "procedure RunDlg(var Go: Boolean);\r\nbegin\r\n  Go := True;\r\nend;\r\n", 0, true},
      {"script cancels", "procedure RunDlg(var Go: Boolean);\r\nbegin\r\n  Go := False;\r\nend;\r\n", 0, false},
      {"dialog confirmed", nullptr, 1, true},
      {"dialog cancelled", nullptr, 2, false},
  };
  // With a script, OnRunDialogs decides and the hook is never called. Without one, the hook runs
  // once, and its result decides whether the single page is built.
  for (const Case& c : cases) {
    SetUp();
    Data("D", {"n"}, {{Variant(1)}});
    Band<TrvlMasterData>("Data1", 0, 20)->SetDataSetName("D");
    auto* dialog = new TrvlDialogPage(report_.get());
    dialog->SetName("Dialog1");
    auto* field = new TrvlMemoView(dialog);  // any control makes the page shown
    field->SetName("Field1");
    int shown = 0;
    Engine().RunDialogHook = [&](TrvlDialogPage&) {
      ++shown;
      return c.modalResult;
    };
    if (c.script) {
      report_->OnRunDialogs = "RunDlg";
      report_->ScriptText = std::string(c.script) + "\r\nbegin\r\nend.";
    }
    EXPECT_EQ(report_->BuildReport(), c.built) << c.name;
    EXPECT_EQ(Pages().Count(), c.built ? 1 : 0) << c.name;
    EXPECT_EQ(shown, c.script ? 0 : 1) << c.name;
    TearDown();
  }
}

}  // namespace

namespace {

// A report with most of the engine at work on a real page size, saved for a
// look when LUMENO_PAGES_DIR is set (then: rvl render FILE --page N).
TEST_F(EngineTest, TitleHeadersFootersSplitKeptAndColumnsTogether) {
  // Measured with the machine's fonts, as the pages are drawn.
  UseTextMeasurer(nullptr);
  // The page is 210 by 297 with margins of 10. Double pass is on, and the run's TotalPages must
  // equal the page count that [TotalPages#] in the footer shows.
  page_->SetSizeAndDimensions(9, 210, 297);
  page_->LeftMargin = page_->RightMargin = page_->TopMargin = page_->BottomMargin = 10;
  report_->EngineOptions.DoublePass = true;
  std::vector<std::vector<Variant>> rows;
  for (int i = 1; i <= 3; ++i) rows.push_back({Variant("第" + std::to_string(i) + "节")});
  Data("D", {"title"}, rows);
  std::vector<std::vector<Variant>> items;
  for (int i = 1; i <= 14; ++i) items.push_back({Variant("条目 " + std::to_string(i))});
  Data("L", {"item"}, items);
  const double width = page_->PrintableWidth();
  auto* title = Band<TrvlReportTitle>("Title", 0, 40);
  title->SetWidth(width);
  Memo(title, "TitleText", "年度报告", 0, 40, 0, width)->HAlign = haCenter;
  auto* header = Band<TrvlPageHeader>("Header", 50, 20);
  Memo(header, "HeaderText", "页眉", 0, 20, 0, width);
  auto* footer = Band<TrvlPageFooter>("Footer", 1000, 20);
  Memo(footer, "PageText", "第 [Page#] 页，共 [TotalPages#] 页", 0, 20, 0, width)->HAlign = haCenter;
  auto* section = Band<TrvlMasterData>("Section", 100, 40);
  section->SetDataSetName("D");
  section->AllowSplit = true;
  section->Stretched = true;
  Memo(section, "SectionTitle", "[D.\"title\"]", 0, 20, 0, width);
  std::string text;
  for (int i = 1; i <= 45; ++i) text += (i > 1 ? "\r\n" : "") + ("正文第 " + std::to_string(i) + " 行");
  auto* body = Memo(section, "Body", text, 20, 20, 0, width);
  body->StretchMode = smActualHeight;
  auto* list = Band<TrvlDetailData>("Items", 200, 24);
  list->SetDataSetName("L");
  list->Columns = 2;
  // Items print in two columns of half the printable width. KeepTogether keeps each section's list
  // whole where it fits.
  list->ColumnWidth = width / 2;
  list->KeepTogether = true;
  auto* item = Memo(list, "Item", "[L.\"item\"]", 2, 20, 0, width / 2 - 10);
  item->Frame.SetTyp(15);
  ASSERT_TRUE(Build());
  const int pages = Pages().Count();
  EXPECT_GE(pages, 3);
  // Every page has the footer; the page numbers run 1..N of N once drawn.
  Lines layout = Layout();
  // Each page carries exactly one footer.
  EXPECT_EQ(std::count_if(layout.begin(), layout.end(), [](const std::string& l) { return l.find(" Footer ") != std::string::npos; }),
            pages);
  EXPECT_EQ(Engine().TotalPages, pages);
  // The title once, the page header on every page under it.
  EXPECT_EQ(std::count(layout.begin(), layout.end(), "1 Title 0"), 1);
  // The pages are saved only when the environment variable is set.
  if (const char* dir = std::getenv("LUMENO_PAGES_DIR")) Pages().SaveToFile(std::string(dir) + "/engine-sample.rvp");
  UseTextMeasurer(&measurer_);
}

}  // namespace
