// What the engine does with the store while building: outline, anchors,
// logical page numbers, double passes, blocks moved to another page or
// column, bands on the page; and the preview's page editing.
#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace {

struct Entry {
  std::string Text;
  int Page = -1, Top = -1;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Level(TrvlCustomOutline& o) {
  std::vector<Entry> out;
  for (int i = 0; i < o.OutlineCount(); ++i) {
    Entry e;
    o.GetItem(i, e.Text, e.Page, e.Top);
    out.push_back(e);
  }
  return out;
}

TEST_F(PagesTest, OutlineLevels) {
  Start();
  TrvlCustomOutline& o = Pages().Outline();
  EXPECT_EQ(o.OutlineCount(), 0);
  AddNames({"甲"});
  o.LevelRoot();
  o.AddItem("第一章", 10);
  o.AddItem("1.1", 30);
  o.LevelUp();
  o.AddItem("1.2", 50);
  o.LevelRoot();
  AddNames({"乙"});
  o.AddItem("第二章", 5);
  o.LevelRoot();
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"第一章", 0, 10}, {"第二章", 1, 5}}));
  o.EnterItem(0);
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"1.1", 0, 30}, {"1.2", 0, 50}}));
  o.LevelUp();
  o.LevelUp();  // the root stays the root
  EXPECT_EQ(o.OutlineCount(), 2);
  // Values an entry does not hold leave the caller's.
  std::string text = "x";
  int page = 7, top = 8;
  o.GetItem(5, text, page, top);
  EXPECT_EQ(Entry({text, page, top}), (Entry{"x", 7, 8}));
}

// A block moved with its outline entries: the entry after the mark moves to
// the page written now, its subtree with it.
TEST_F(PagesTest, ShiftOutline) {
  Start();
  AddNames({"甲"});
  TrvlCustomOutline& o = Pages().Outline();
  o.LevelRoot();
  o.AddItem("A", 100);
  o.LevelUp();
  TrvlXMLItem* mark = o.OutlineMark();
  o.AddItem("B", 300);
  o.AddItem("B.1", 320);
  o.LevelUp();
  o.LevelUp();
  AddNames({"乙"});
  o.ShiftOutline(mark, 20);
  o.LevelRoot();
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"A", 0, 100}, {"B", 1, 20}}));
  o.EnterItem(1);
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"B.1", 1, 40}}));

  // Without a mark (the level had no entry yet) the level's first entry moves.
  Pages().Clear();
  Start();
  AddNames({"甲"});
  o.LevelRoot();
  EXPECT_EQ(o.OutlineMark(), nullptr);
  o.AddItem("C", 500);
  AddNames({"乙"});
  o.ShiftOutline(nullptr, 0);
  o.LevelRoot();
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"C", 1, 0}}));
}

TEST_F(PagesTest, Anchors) {
  Start();
  EXPECT_EQ(Pages().GetAnchorPage("Nowhere"), 1);
  EXPECT_EQ(Pages().AnchorMark(), -1);
  AddNames({"甲"});
  report_->Engine().CurY = 99.6;
  Pages().AddAnchor("Ziel");
  AddNames({"乙", "丙"});
  Pages().AddAnchor("ziel");
  Pages().AddAnchor("Other");
  EXPECT_EQ(Pages().GetAnchorPage("ZIEL"), 3);
  EXPECT_EQ(Pages().GetAnchorPage("Nowhere"), 1);
  EXPECT_EQ(Pages().FindAnchor("Ziel")->GetAttribute("top"), "100");
  EXPECT_EQ(Pages().AnchorMark(), 2);
}

// Anchors after the mark go with their block to where it was pasted: the
// page written now, also when that is the same page (the next column).
TEST_F(PagesTest, ShiftAnchorsGoesToThePageOfTheBlock) {
  Start();
  AddNames({"甲"});
  int mark = Pages().AnchorMark();
  report_->Engine().CurY = 600;
  Pages().AddAnchor("a");
  report_->Engine().CurY = 650;
  Pages().AddAnchor("b");
  Pages().ShiftAnchors(mark, 20);  // next column of the same page
  EXPECT_EQ(Pages().GetAnchorPage("a"), 1);
  EXPECT_EQ(Pages().FindAnchor("b")->GetAttribute("top"), "70");
  AddNames({"乙"});
  Pages().ShiftAnchors(mark, 0);  // next page
  EXPECT_EQ(Pages().GetAnchorPage("a"), 2);
  EXPECT_EQ(Pages().GetAnchorPage("b"), 2);
  EXPECT_EQ(Pages().FindAnchor("a")->GetAttribute("top"), "0");
  EXPECT_EQ(Pages().FindAnchor("b")->GetAttribute("top"), "50");
}

TEST_F(PagesTest, LogicalPageNumbers) {
  Start();
  AddNames({"甲", "乙"});
  EXPECT_EQ(Pages().LogicalPageNo(), 2);
  EXPECT_EQ(Pages().LogicalTotalPages(), 0);
  Pages().CloseLogicalGroup();  // a group header resets the numbers
  EXPECT_EQ(Pages().LogicalTotalPages(), 2);
  AddNames({"丙"});
  EXPECT_EQ(Pages().LogicalPageNo(), 1);
  Pages().CloseLogicalGroup();
  EXPECT_EQ(Pages().LogicalTotalPages(), 1);
  Pages().WritePage = 0;
  EXPECT_EQ(Pages().LogicalTotalPages(), 2);
  // Without entries: counted from the run's first page.
  Pages().Clear();
  Pages().WritePage = 4;
  Pages().RunFirstPage = 2;
  report_->Engine().TotalPages = 9;
  EXPECT_EQ(Pages().LogicalPageNo(), 3);
  EXPECT_EQ(Pages().LogicalTotalPages(), 7);
}

// A double pass: the first pass's pages go, its anchors and logical page
// numbers stay, and the second pass writes the pages again.
TEST_F(PagesTest, DoublePass) {
  report_->EngineOptions.DoublePass = true;
  TrvlCustomEngine& engine = report_->Engine();
  Start();
  Pages().StartPass();
  engine.FinalPass = false;
  AddNames({"甲", "乙"});
  Pages().AddAnchor("last");
  EXPECT_EQ(Pages().PageItem(0)->Items(0)->Items(1)->Text, "") << "component differences only";
  Pages().DiscardPassOutput();
  EXPECT_EQ(Pages().Count(), 0);
  EXPECT_EQ(Pages().WritePage, -1);
  engine.FinalPass = true;
  AddNames({"甲", "乙"});
  EXPECT_EQ(Pages().Count(), 2);
  EXPECT_EQ(Pages().GetAnchorPage("last"), 2);
  EXPECT_EQ(Pages().LogicalNumberCount(), 2) << "numbered once";
  EXPECT_EQ(Pages().PageItem(1)->Items(0)->Items(1)->Text, "u=\"乙\"");
  // A second report appended after the first: the pass starts behind it.
  Pages().StartPass();
  engine.FinalPass = false;
  AddNames({"丙"});
  Pages().DiscardPassOutput();
  EXPECT_EQ(Pages().Count(), 2);
  EXPECT_EQ(Pages().WritePage, 1);
}

TEST_F(PagesTest, CutAndPasteABlock) {
  Start();
  AddNames({"甲"});
  const int mark = Pages().ObjectMark();
  EXPECT_EQ(mark, 1);
  Band()->SetLeft(10);
  Band()->SetTop(500);
  Pages().AddObject(Band());
  Band()->SetLeft(0);
  Band()->SetTop(900);
  Pages().AddObject(Band());
  Pages().CutTail(mark);
  EXPECT_EQ(Pages().ObjectMark(), 1);
  Pages().AddPage(Page());
  Pages().PasteTail(30, 400);
  TrvlXMLItem* page = Pages().PageItem(1);
  ASSERT_EQ(page->Count(), 2);
  EXPECT_EQ(page->Items(0)->Text, "l=\"400\" t=\"30\"");
  // The second band had no left of its own: its source's counts.
  EXPECT_EQ(page->Items(1)->Text, "t=\"430\" l=\"390\"");
  EXPECT_EQ(Pages().FindSection("cutted"), nullptr);
  // An empty holder: removed, nothing else changes.
  Pages().CutTail(Pages().ObjectMark());
  ASSERT_NE(Pages().FindSection("cutted"), nullptr);
  Pages().PasteTail(5, 5);
  EXPECT_EQ(Pages().FindSection("cutted"), nullptr);
  EXPECT_EQ(page->Count(), 2);
  EXPECT_EQ(page->Items(0)->Text, "l=\"400\" t=\"30\"");
}

TEST_F(PagesTest, BandsOnThePage) {
  auto* footer = new TrvlPageFooter(Page());
  footer->SetName("PageFooter1");
  footer->SetBounds(0, 800, 900, 40);
  auto* header = new TrvlPageHeader(Page());
  header->SetName("PageHeader1");
  header->SetBounds(0, 0, 900, 15);
  Start();
  Pages().AddPage(Page());
  EXPECT_EQ(Pages().BottomOfBands(0), 0);
  EXPECT_FALSE(Pages().BandOnCurPage(Band()));
  Pages().AddObject(header);
  Pages().AddObject(Band());
  Pages().AddObject(footer);
  EXPECT_TRUE(Pages().BandOnCurPage(Band()));
  EXPECT_EQ(Pages().BottomOfBands(0), 360);   // the data band; footers do not count
  EXPECT_EQ(Pages().BottomOfBands(300), 15);  // only the header is in that column
  Band()->SetLeft(300);
  Band()->SetHeight(100);
  Pages().AddObject(Band());
  EXPECT_EQ(Pages().BottomOfBands(300), 120);
  // Any page footer stands for the page footers.
  TrvlPageFooter other(nullptr);
  EXPECT_TRUE(Pages().BandOnCurPage(&other));
}

TEST_F(PagesTest, EditingPages) {
  Build({"甲"});
  Pages().DeletePage(0);
  EXPECT_EQ(Pages().Count(), 1) << "the last page stays";
  Pages().InsertBlankPage(0);
  ASSERT_EQ(Pages().Count(), 2);
  EXPECT_EQ(Pages().PageItem(0)->Name, "page0");
  EXPECT_EQ(Pages().GetPage(0)->Objects().size(), 0u);
  EXPECT_EQ(Pages().GetPageSize(0), (TrvlPageSize{1285, 907}));
  Pages().DeletePage(0);
  EXPECT_EQ(Pages().Count(), 1);

  // A replaced page is stored whole and stays in memory.
  Build({"乙", "丙", "丁"});
  TrvlReportPage* page = Pages().GetPage(2);
  static_cast<TrvlMemoView*>(page->FindObject("Memo2"))->SetText("改过");
  page->SetPaperWidth(300);
  Pages().ReplacePage(2, page);
  TrvlXMLItem* item = Pages().PageItem(2);
  EXPECT_EQ(item->Name, "TrvlReportPage");
  EXPECT_FALSE(item->Unloadable);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(2)->FindObject("Memo2"))->Text(), "改过");
  EXPECT_EQ(Pages().GetPageSize(2).Width, 1134);
  std::string saved = Saved();
  auto other = MakeReport();
  TMemoryStream in(saved);
  Pages(*other).LoadFromStream(in, true);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages(*other).GetPage(2)->FindObject("Memo2"))->Text(), "改过");
  EXPECT_TRUE(other->Errors.Empty()) << other->ErrorsText();
}

TEST_F(PagesTest, AppendingAnotherReport) {
  Start();
  AddNames({"甲"});
  Pages().Outline().LevelRoot();
  Pages().Outline().AddItem("Mine", 1);
  Pages().FinishBuild();

  auto other = MakeReport();
  TrvlPreviewPages& theirs = Pages(*other);
  theirs.RegisterSourcePage(static_cast<TrvlReportPage*>(other->FindObject("Page1")));
  for (const char* name : {"乙", "丙"}) {
    theirs.AddPage(static_cast<TrvlReportPage*>(other->FindObject("Page1")));
    static_cast<TrvlMemoView*>(other->FindObject("Memo2"))->SetText(name);
    theirs.AddObject(other->FindObject("MasterData1"));
  }
  theirs.Outline().LevelRoot();
  theirs.Outline().AddItem("Theirs", 7);
  theirs.Outline().AddItem("Inner", 8);
  theirs.FinishBuild();

  Pages().AppendReport(*other);
  ASSERT_EQ(Pages().Count(), 3);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(2)->FindObject("Memo2"))->Text(), "丙");
  TrvlCustomOutline& o = Pages().Outline();
  o.LevelRoot();
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"Mine", 0, 1}, {"Theirs", 2, 7}}));
  o.EnterItem(1);
  EXPECT_EQ(Level(o), (std::vector<Entry>{{"Inner", 2, 8}}));
  // Itself: the outline is read before anything is added.
  Pages().AppendReport(*report_);
  EXPECT_EQ(Pages().Count(), 6);
  o.LevelRoot();
  EXPECT_EQ(o.OutlineCount(), 4);
}

}  // namespace

namespace {

// npReuse steps onto a page that exists (second pass, pages made ahead);
// npAppend always adds one at the end.
TEST_F(PagesTest, NextPageModes) {
  Start();
  AddNames({"甲", "乙", "丙"});
  Pages().WritePage = 0;
  Pages().NextPageMode = npReuse;
  Pages().AddPage(Page());
  EXPECT_EQ(Pages().WritePage, 1);
  EXPECT_EQ(Pages().Count(), 3);
  Pages().NextPageMode = npAppend;
  Pages().AddPage(Page());
  EXPECT_EQ(Pages().Count(), 4);
  EXPECT_EQ(Pages().WritePage, 3);
  EXPECT_EQ(Pages().NextPageMode, npReuse);
  EXPECT_EQ(Pages().LogicalNumberCount(), 4) << "a reused page is numbered once";
}

// An object the engine makes during the build (not on a template page) gets
// a source copy of its own on the last source page.
TEST_F(PagesTest, LoneObjects) {
  Start();
  TrvlMemoView lone;
  lone.SetName("Memo1");
  lone.SetText("单独");
  lone.SetBounds(5, 6, 70, 20);
  Pages().RegisterSourceObject(&lone);
  EXPECT_EQ(lone.Alias, "m4");
  ASSERT_NE(lone.Twin.get(), nullptr);
  EXPECT_NE(lone.Twin->Name(), "Memo1") << "a name of its own on the source page";
  EXPECT_EQ(Pages().Dictionary().GetSourceName("m4"), "Page0." + lone.Twin->Name());
  AddNames({"甲"});
  Pages().AddObject(&lone);
  EXPECT_EQ(Pages().PageItem(0)->Items(1)->Name, "m4");
  TrvlReportPage* page = Pages().GetPage(0);
  auto* built = dynamic_cast<TrvlMemoView*>(page->Objects().back());
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->Text(), "单独");
  EXPECT_EQ(built->Left(), 5);
}

}  // namespace
