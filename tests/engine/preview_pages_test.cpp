// The store of built pages: source copies and aliases, pages as differences,
// page objects rebuilt from them and their cache, page sizes.
#include <gtest/gtest.h>

#include "pages_fixture.h"

namespace {

// Start gives each object of the template page a source copy under an alias in the dictionary: the
// band and its three memos make the four entries. The template memo and its copy point at each
// other through Twin while the build runs, and the copy's link is empty once FinishBuild has run.
TEST_F(PagesTest, SourcePagesGiveEveryObjectAnAlias) {
  Start();
  TrvlDictionary& d = Pages().Dictionary();
  ASSERT_EQ(d.Count(), 4);
  EXPECT_EQ(d.GetSourceName("b1"), "Page0.MasterData1");
  EXPECT_EQ(d.GetSourceName("m1"), "Page0.Memo1");
  EXPECT_EQ(d.GetSourceName("m3"), "Page0.Memo3");
  EXPECT_EQ(Memo("Memo2")->Alias, "m2");
  TrvlComponent* copy = d.GetObject("m2");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Memo("Memo2")->Twin.get(), copy);
  EXPECT_EQ(copy->Twin.get(), Memo("Memo2"));
  EXPECT_EQ(copy->Name(), "Memo2");
  EXPECT_EQ(static_cast<TrvlMemoView*>(copy)->Text(), Memo("Memo2")->Text());
  // rfind with position 0 can only match at the start, so this checks that the copy's SourceText
  // begins with its class name and a space.
  EXPECT_EQ(copy->SourceText.rfind("TrvlMemoView ", 0), 0u) << copy->SourceText;
  Pages().FinishBuild();
  EXPECT_EQ(copy->Twin.get(), nullptr);
}

// An alias is the given prefix plus a number counted per prefix, so "b" starts at b1 even though
// "m" has already reached m2.
TEST(Dictionary, AliasesCountUpFromTheFirstFreeNumber) {
  TrvlDictionary d;
  EXPECT_EQ(d.AddUnique("m", "Page0.Memo1", nullptr), "m1");
  EXPECT_EQ(d.AddUnique("m", "Page0.Memo2", nullptr), "m2");
  EXPECT_EQ(d.AddUnique("b", "Page0.Band1", nullptr), "b1");
  // This fills m3 to m700, so the next m alias must be m701; counting does not stop at a fixed
  // small limit.
  for (int i = 3; i <= 700; ++i) d.AddUnique("m", "Page0.Memo" + std::to_string(i), nullptr);
  EXPECT_EQ(d.AddUnique("m", "Page0.Next", nullptr), "m701");
  // A gap below the used probe is not looked for.
  d.Add("x7", "Page0.Lone", nullptr);
  // x7 came in through Add, not AddUnique, so counting for x still starts at 1 and x1 is free.
  EXPECT_EQ(d.AddUnique("x", "Page0.Other", nullptr), "x1");
  EXPECT_EQ(d.GetSourceName("m701"), "Page0.Next");
  // An unknown alias gives an empty source name and a null object instead of throwing.
  EXPECT_EQ(d.GetSourceName("nope"), "");
  EXPECT_EQ(d.GetObject("nope"), nullptr);
}

// Each page element records only what differs from the source copies. Here that is the band's top
// and each memo's text; properties equal to the template are left out.
TEST_F(PagesTest, PagesHoldOnlyTheDifferences) {
  Build({"张三", "李四"});
  ASSERT_EQ(Pages().Count(), 2);
  EXPECT_EQ(PageXml(0),
            "<page0><b1 t=\"20\"><m1 u=\"荣誉证书\"/><m2 u=\"张三\"/>"
            "<m3 u=\"在本年度工作中表现突出，成绩优异，特发此证，以资鼓励。\"/></b1></page0>");
  // The second page differs only in the printed name, so only m2 has to carry a new text.
  EXPECT_NE(PageXml(1).find("<m2 u=\"李四\"/>"), std::string::npos);
}
}  // namespace

namespace {

// Two prints of one template object on one page: two elements under the
// same alias, each with its own differences.
TEST_F(PagesTest, OneTemplateObjectTwiceOnAPage) {
  // The band is added twice to one page, and the second call comes after the band moved to 380 and
  // Memo2 changed. Each AddObject appends a new element holding the object's state at that moment.
  Start();
  Pages().AddPage(Page());
  Pages().AddObject(Band());
  Band()->SetTop(380);
  Memo("Memo2")->SetText("乙");
  Pages().AddObject(Band());
  TrvlXMLItem* page = Pages().PageItem(0);
  ASSERT_EQ(page->Count(), 2);
  EXPECT_EQ(page->Items(0)->Name, "b1");
  EXPECT_EQ(page->Items(1)->Name, "b1");
  EXPECT_EQ(page->Items(0)->Text, "t=\"20\"");
  EXPECT_EQ(page->Items(1)->Text, "t=\"380\"");
  // Items(1) of the second band is m2, and its text is the only difference it holds.
  EXPECT_EQ(page->Items(1)->Items(1)->Text, "u=\"乙\"");
  // GetPage builds both bands from the page XML, in the order they were added.
  TrvlReportPage* built = Pages().GetPage(0);
  ASSERT_EQ(built->Objects().size(), 2u);
  EXPECT_EQ(built->Objects()[1]->Top(), 380);
  EXPECT_EQ(static_cast<TrvlMemoView*>(built->Objects()[1]->Objects()[1])->Text(), "乙");
}

// AutoWidth is set on the template before Start, so the source copy has it too.
TEST_F(PagesTest, AutoWidthTextNeverWritesItsWidth) {
  Memo("Memo3")->AutoWidth = true;
  Start();
  Pages().AddPage(Page());
  Memo("Memo3")->SetWidth(100);
  Memo("Memo1")->SetWidth(100);
  Pages().AddObject(Band());
  TrvlXMLItem* band = Pages().PageItem(0)->Items(0);
  // Memo1 has no AutoWidth, so its new width is written, and the width comes before the text.
  EXPECT_EQ(band->Items(0)->Text, "w=\"100\" u=\"荣誉证书\"");
  EXPECT_EQ(band->Items(2)->Text.find("w="), std::string::npos) << band->Items(2)->Text;
}

// Every difference the store writes must come back on the rebuilt page: a
// name the registry does not know would be dropped without a word.
TEST_F(PagesTest, DifferencesComeBackOnTheRebuiltPage) {
  // Each case pairs a change made to Memo1 with a check that must hold on the memo rebuilt from
  // the page.
  struct Case {
    const char* what;
    std::function<void(TrvlMemoView&)> change;
    std::function<bool(const TrvlMemoView&)> holds;
  };
  const std::vector<Case> cases = {
      {"position", [](TrvlMemoView& m) { m.SetBounds(3.5, 7.25, 50, 20); },
       [](const TrvlMemoView& m) { return m.Left() == 3.5 && m.Top() == 7.25 && m.Width() == 50 && m.Height() == 20; }},
      {"font", [](TrvlMemoView& m) {
         m.Font().SetName("黑体");
         m.Font().SetHeight(-14);
         m.Font().SetColor(255);
         m.Font().SetStyle(fsItalic | fsUnderline);
         m.Font().SetCharset(0);
       },
       [](const TrvlMemoView& m) {
         return m.Font().Name() == "黑体" && m.Font().Height() == -14 && m.Font().Color() == 255 &&
                m.Font().Style() == (fsItalic | fsUnderline) && m.Font().Charset() == 0;
       }},
      {"tag", [](TrvlMemoView& m) { m.Tag = 42; }, [](const TrvlMemoView& m) { return m.Tag == 42; }},
      {"frame", [](TrvlMemoView& m) {
         m.Frame.SetTyp(ftLeft | ftBottom);
         m.Frame.SetWidth(2.5);
         m.Frame.SetColor(clRed);
         m.Frame.BottomLine().SetColor(clBlue);
         m.Frame.SetDropShadow(true);
       },
       [](const TrvlMemoView& m) {
         return m.Frame.Typ() == (ftLeft | ftBottom) && m.Frame.Width() == 2.5 && m.Frame.Color() == clRed &&
                m.Frame.LeftLine().Color() == clRed && m.Frame.BottomLine().Color() == clBlue && m.Frame.DropShadow();
       }},
      {"view", [](TrvlMemoView& m) {
         m.Color = clSilver;
         m.BrushStyle = 3;
         m.Cursor = 5;
         m.Printable = false;
         m.TagStr = "标签 & <x>";
         m.URL = "http://example.com/?a=1&b=\"2\"";
       },
       [](const TrvlMemoView& m) {
         return m.Color == clSilver && m.BrushStyle == 3 && m.Cursor == 5 && !m.Printable && m.TagStr == "标签 & <x>" &&
                m.URL == "http://example.com/?a=1&b=\"2\"";
       }},
      {"text layout", [](TrvlMemoView& m) {
         m.HAlign = haRight;
         m.VAlign = vaBottom;
         m.GapX = 4;
         m.LineSpacing = 0;
         m.CharSpacing = 1.5;
         m.SetRotation(90);
         m.WordWrap = false;
         m.Underlines = true;
         m.RTLReading = true;
         m.ParagraphGap = 3;
         m.UseDefaultCharset = true;
         m.Highlight.Active = true;
         m.FirstParaBreak = true;
         m.LastParaBreak = true;
       },
       [](const TrvlMemoView& m) {
         return m.HAlign == haRight && m.VAlign == vaBottom && m.GapX == 4 && m.LineSpacing == 0 &&
                m.CharSpacing == 1.5 && m.Rotation() == 90 && !m.WordWrap && m.Underlines && m.RTLReading &&
                m.ParagraphGap == 3 && m.UseDefaultCharset && m.Highlight.Active && m.FirstParaBreak &&
                m.LastParaBreak;
       }},
      {"format", [](TrvlMemoView& m) {
         m.DisplayFormat.Data.Kind = fkNumeric;
         m.DisplayFormat.Data.FormatStr = "%2.2f";
         m.DisplayFormat.Data.DecimalSeparator = ",";
         m.DisplayFormat.Data.ThousandSeparator = "'";
       },
       [](const TrvlMemoView& m) {
         const TrvlFormatData& f = m.DisplayFormat.Data;
         return f.Kind == fkNumeric && f.FormatStr == "%2.2f" && f.DecimalSeparator == "," && f.ThousandSeparator == "'";
       }},
      {"text lines", [](TrvlMemoView& m) { m.SetText("第一行\r\n\r\n第三行 \"&\""); },
       [](const TrvlMemoView& m) { return m.Text() == "第一行\r\n\r\n第三行 \"&\""; }},
      {"empty text", [](TrvlMemoView& m) { m.SetText(""); }, [](const TrvlMemoView& m) { return m.Text().empty(); }},
      // A template that sets a paragraph flag itself: the part without it.
      {"flags cleared", [](TrvlMemoView& m) { m.FirstParaBreak = false; },
       [](const TrvlMemoView& m) { return !m.FirstParaBreak && m.LastParaBreak; }},
  };
  for (const Case& c : cases) {
    report_ = MakeReport();
    // Both paragraph flags go on the template before Start, so the source copy carries them. The
    // page then records only the cleared flag, and LastParaBreak has to come from the copy.
    if (std::string(c.what) == "flags cleared") Memo("Memo1")->FirstParaBreak = Memo("Memo1")->LastParaBreak = true;
    Start();
    Pages().AddPage(Page());
    // The change comes after AddPage and before AddObject, so it is compared against the source
    // copy and recorded as a difference.
    c.change(*Memo("Memo1"));
    Pages().AddObject(Band());
    Pages().FinishBuild();
    auto* built = dynamic_cast<TrvlMemoView*>(Pages().GetPage(0)->FindObject("Memo1"));
    ASSERT_NE(built, nullptr) << c.what;
    // The failure message shows the difference text written for m1, the first child of the first
    // band.
    EXPECT_TRUE(c.holds(*built)) << c.what << ": " << Pages().PageItem(0)->Items(0)->Items(0)->Text;
    // And the same after the file went through a save and a load.
    std::string saved = Saved();
    // A second report loads the saved bytes, so its pages are rebuilt from source copies read from
    // the file and not from those built in memory.
    auto other = MakeReport();
    TMemoryStream s(saved);
    Pages(*other).LoadFromStream(s);
    built = dynamic_cast<TrvlMemoView*>(Pages(*other).GetPage(0)->FindObject("Memo1"));
    ASSERT_NE(built, nullptr) << c.what;
    EXPECT_TRUE(c.holds(*built)) << c.what << " after loading";
    EXPECT_TRUE(report_->Errors.Empty() && other->Errors.Empty()) << report_->ErrorsText() << other->ErrorsText();
  }
}

TEST_F(PagesTest, RebuiltPagesAndTheirCache) {
  Build({"甲", "乙", "丙"});
  // Indexes outside 0 to Count()-1 give null, not an exception.
  EXPECT_EQ(Pages().GetPage(-1), nullptr);
  EXPECT_EQ(Pages().GetPage(3), nullptr);
  TrvlReportPage* first = Pages().GetPage(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Page1");
  EXPECT_EQ(first->Orientation(), poLandscape);
  // A second request for the same page returns the cached object.
  EXPECT_EQ(Pages().GetPage(0), first);
  // The bands take the printable width, as on the template page.
  EXPECT_NEAR(first->Objects()[0]->Width(), (340 - 50 - 45) * rv01cm, 1e-9);
  EXPECT_EQ(static_cast<TrvlMemoView*>(first->FindObject("Memo2"))->Text(), "甲");

  // The cache limit is 2. Pages 0, 1 and 2 are requested in turn, and the count stays at 2 even
  // when page 0 is asked for again.
  report_->PreviewOptions.PagesInCache = 2;
  Pages().GetPage(1);
  Pages().GetPage(2);
  EXPECT_EQ(Pages().CachedPages(), 2);
  EXPECT_NE(Pages().GetPage(0), nullptr);
  EXPECT_EQ(Pages().CachedPages(), 2);

  // While the engine runs, a page is always built afresh.
  report_->Engine().Busy = true;
  // Because the engine reports itself busy, the page cache is bypassed and each call builds a
  // separate object.
  TrvlReportPage* a = Pages().GetPage(1);
  TrvlReportPage* b = Pages().GetPage(1);
  EXPECT_NE(a, b);
  report_->Engine().Busy = false;
}

TEST_F(PagesTest, PageSizes) {
  // An empty store gives a default size and no page object for index 0.
  EXPECT_EQ(Pages().GetPageSize(0), TrvlPageSize{});
  EXPECT_EQ(Pages().GetPage(0), nullptr);
  Build({"甲"});
  EXPECT_EQ(Pages().GetPageSize(0), (TrvlPageSize{1285, 907}));
  EXPECT_EQ(Pages().GetPageSize(1), TrvlPageSize{});
  EXPECT_EQ(Pages().GetPageSize(-1), TrvlPageSize{});
  // Endless pages: the source page takes the size the engine found.
  Pages().Clear();
  Start();
  // The arguments are passed as 2000 then 500, and the size comes back as {500, 2000}, so the two
  // orders differ.
  Pages().SetSourcePageSize(Page(), 2000, 500);
  AddNames({"甲"});
  EXPECT_EQ(Pages().GetPageSize(0), (TrvlPageSize{500, 2000}));
  EXPECT_EQ(Pages().GetPage(0)->PaperSize(), 256);
  // The page height goes back to its own units by dividing the source page size by rv01cm.
  EXPECT_NEAR(Pages().GetPage(0)->PaperHeight(), 2000 / rv01cm, 1e-6);
}

}  // namespace
