// Dot-matrix reports built: pages and objects keep their kind in the store
// and its file, and a text's bottom frame line, drawn half a line below it,
// gets the next line of its band.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "rvlDMPClass.h"
#include "rvs_stream.h"

namespace {

// The fixture's page is replaced by a dot-matrix page of the same size with no margins, and the
// report is marked dot-matrix, so every band and text the tests add is built on it.
class DMPBuildTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // page_ is then pointed at the replacement, so Band() puts new bands on the dot-matrix page.
    delete page_;
    auto* page = new TrvlDMPPage(report_.get());
    page->SetName("Page1");
    page->SetSizeAndDimensions(256, 100, 100);
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 0;
    page_ = page;
    report_->DotMatrixReport = true;
  }
  // A text is 96 wide and 17 high, one line of the band; bottomLine adds only a bottom frame line.
  TrvlDMPMemoView* Text(TrvlComponent* band, const std::string& name, const std::string& text, bool bottomLine) {
    auto* memo = new TrvlDMPMemoView(band);
    memo->SetName(name);
    memo->SetBounds(0, 0, 96, 17);
    memo->SetText(text);
    if (bottomLine) memo->Frame.SetTyp(ftBottom);
    return memo;
  }
};

TEST_F(DMPBuildTest, PagesAndObjectsKeepTheirKindInTheStoreAndItsFile) {
  Data("D", {"n"}, {{Variant(int64_t{1})}, {Variant(int64_t{2})}});
  auto* band = Band<TrvlMasterData>("Data", 0, 17);
  band->SetDataSetName("D");
  Text(band, "N", "[D.\"n\"]", false);
  // Bold is set on the page only, so fsBold on the text of both the built page and its reloaded
  // copy shows that the page's style reached it.
  static_cast<TrvlDMPPage*>(page_)->SetFontStyle(fsxBold);
  ASSERT_TRUE(Build());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 1", "1 2"}));

  TMemoryStream saved;
  Pages().SaveToStream(saved);
  TrvlReport again;
  again.EngineOptions.NewSilentMode = simSilent;
  TMemoryStream in(saved.Data());
  again.PreviewPages().LoadFromStream(in, false);
  ASSERT_EQ(again.PreviewPages().Count(), 1);
  for (TrvlReportPage* page : {Pages().GetPage(0), again.PreviewPages().GetPage(0)}) {
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsDotMatrixPage());
    auto* dmp = dynamic_cast<TrvlDMPPage*>(page);
    ASSERT_NE(dmp, nullptr);
    EXPECT_EQ(dmp->FontStyle(), fsxBold);
    auto* memo = dynamic_cast<TrvlDMPMemoView*>(page->FindObject("N"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Font().Style(), fsBold) << "the text follows its page's style";
  }
}

TEST_F(DMPBuildTest, ABottomFrameLineTakesTheNextLineOfTheBand) {
  struct Case {
    bool bottomLine;
    double secondRow, maxHeight;
  };
  // Without a frame line the second record starts one line down at 17; with it the first record's
  // bottom line takes a further line, so the second starts at 34, while Tall stays 17 high.
  for (const Case& c : {Case{false, 17, 17}, Case{true, 34, 17}}) {
    SCOPED_TRACE(c.bottomLine);
    // SetUp and TearDown are called by hand so each case starts from a new report and page.
    SetUp();
    Data("D", {"n"}, {{Variant(int64_t{1})}, {Variant(int64_t{2})}});
    auto* band = Band<TrvlMasterData>("Data", 0, 17);
    band->SetDataSetName("D");
    band->Stretched = true;
    Text(band, "N", "[D.\"n\"]", c.bottomLine);
    TrvlDMPMemoView* tall = Text(band, "Tall", "x", c.bottomLine);
    // Tall sits beside N at 192 and stretches to the band's tallest object.
    tall->SetLeft(192);
    tall->StretchMode = smMaxHeight;
    ASSERT_TRUE(Build());
    EXPECT_EQ(Layout(), (std::vector<std::string>{"1 Data 0", "1 Data " + FloatToText(c.secondRow)}));
    TrvlComponent* built = Pages().GetPage(0)->FindObject("Tall");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->Height(), c.maxHeight);
    TearDown();
  }
}

TEST_F(DMPBuildTest, ScriptsKnowTheClassesStylesAndCellSize) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 17);
  Text(band, "N", "x", false);
  report_->EngineOptions.RestoreAfterRun = false;  // the script's changes stay to be looked at
  report_->ScriptText =
      "begin\r\n"
      "  N.FontStyle := fsxBold + fsxUnderline;\r\n"
      "  Report.Variables['W'] := rv1CharX * 10 + rv1CharY;\r\n"
      "  with TrvlDMPCommand.Create(Title) do begin Name := 'Made'; Command := '#27#64'; Left := 14; end;\r\n"
      "end.";
  ASSERT_TRUE(Build());
  // W packs both cell dimensions into one value checked against 113.
  EXPECT_EQ(report_->Calc("<W>").AsDouble(), 113);
  auto* made = dynamic_cast<TrvlDMPCommand*>(report_->FindObject("Made"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Command, "#27#64");
  EXPECT_NEAR(made->Left(), 9.6, 1e-9);
  auto* memo = dynamic_cast<TrvlDMPMemoView*>(report_->FindObject("N"));
  ASSERT_NE(memo, nullptr);
  // Setting FontStyle from the script maps fsxBold + fsxUnderline onto the font's bold and
  // underline and stops the text following its parent's font.
  EXPECT_EQ(memo->FontStyle(), fsxBold | fsxUnderline);
  EXPECT_EQ(memo->Font().Style(), fsBold | fsUnderline);
  EXPECT_FALSE(memo->ParentFont());
}

}  // namespace
