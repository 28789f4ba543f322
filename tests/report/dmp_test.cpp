// Dot-matrix pages and objects: the cell grid, the page's paper in whole
// cells, the one font and its styles, the frame half a cell out, and what
// templates hold of them.
#include <gtest/gtest.h>

#include <cmath>

#include "rvlBand.h"
#include "rvlDMPClass.h"
#include "rvlRecordingCanvas.h"
#include "views_fixture.h"

namespace {

using DMPTest = ViewsTest;

// One snapping expectation: a value is set with the view's Align, then read back and compared with
// want.
struct Snap {
  const char* what;
  double value;
  TrvlAlign align;
  double want;
};

TEST_F(DMPTest, ObjectsSnapToTheCellGrid) {
  TrvlDMPPage page;
  auto* band = new TrvlMasterData(&page);
  auto* memo = new TrvlDMPMemoView(band);
  auto* line = new TrvlDMPLineView(band);
  auto* cmd = new TrvlDMPCommand(band);
  struct Case {
    TrvlView* view;
    // set and get are member-function pointers on TrvlComponent, so one table covers Left, Top,
    // Width and Height for any view.
    void (TrvlComponent::*set)(double);
    double (TrvlComponent::*get)() const;
    Snap s;
  };
  using C = TrvlComponent;
  const std::vector<Case> cases = {
      {memo, &C::SetLeft, &C::Left, {"text left 100", 100, baNone, 96}},
      {memo, &C::SetLeft, &C::Left, {"text left 100.9 rounds up", 100.9, baNone, 105.6}},
      {memo, &C::SetLeft, &C::Left, {"text left 100.9 right-aligned truncates", 100.9, baRight, 96}},
      {memo, &C::SetTop, &C::Top, {"text top 30", 30, baNone, 34}},
      {memo, &C::SetWidth, &C::Width, {"text width 50", 50, baNone, 48}},
      {memo, &C::SetHeight, &C::Height, {"text height 40", 40, baNone, 34}},
      {memo, &C::SetWidth, &C::Width, {"text width 3 keeps one cell", 3, baNone, 9.6}},
      {memo, &C::SetHeight, &C::Height, {"text height 5 keeps one line", 5, baNone, 17}},
      {memo, &C::SetWidth, &C::Width, {"text width 0 stays 0", 0, baNone, 0}},
      {line, &C::SetLeft, &C::Left, {"line left 100", 100, baNone, 100.8}},
      {line, &C::SetLeft, &C::Left, {"line left 100 right-aligned", 100, baRight, 91.2}},
      {line, &C::SetLeft, &C::Left, {"line left -5", -5, baNone, -4.8}},
      {line, &C::SetLeft, &C::Left, {"line left -15", -15, baNone, -14.4}},
      {line, &C::SetTop, &C::Top, {"line top 30", 30, baNone, 25.5}},
      {line, &C::SetWidth, &C::Width, {"line width 14.5", 14.5, baNone, 19.2}},
      {line, &C::SetWidth, &C::Width, {"line width 14.5 client-wide truncates", 14.5, baWidth, 9.6}},
      {line, &C::SetWidth, &C::Width, {"line width 4 keeps one cell", 4, baWidth, 9.6}},
      {line, &C::SetWidth, &C::Width, {"vertical line keeps width 0", 0, baNone, 0}},
      {line, &C::SetHeight, &C::Height, {"line height unchanged", 33.3, baNone, 33.3}},
      {cmd, &C::SetLeft, &C::Left, {"command left 14.5", 14.5, baNone, 19.2}},
      {cmd, &C::SetTop, &C::Top, {"command top 9", 9, baNone, 17}},
      {cmd, &C::SetWidth, &C::Width, {"command width unchanged", 13, baNone, 13}},
  };
  for (const Case& c : cases) {
    c.view->Align = c.s.align;
    (c.view->*c.set)(c.s.value);
    // The tolerance absorbs the floating-point error of multiplying cell counts by 9.6.
    const double got = (c.view->*c.get)();
    EXPECT_NEAR(got, c.s.want, 1e-9) << c.s.what;
    // A snapped value snaps to itself.
    (c.view->*c.set)(got);
    EXPECT_NEAR((c.view->*c.get)(), c.s.want, 1e-9) << c.s.what << " again";
    // Align is put back so the next case, which may use the same view, starts unaligned.
    c.view->Align = baNone;
  }
}

TEST_F(DMPTest, PaperIsWholeCellsRoundedWhenSetTruncatedForDefaults) {
  TrvlDMPPage page;
  // Setting the paper size rounds to whole cells and lines: 82.68 cells becomes 83 (796.8 px,
  // 210.82 mm), and 297 mm becomes 66 lines.
  page.SetPaperSize(9);  // A4: 210 mm = 793.7 px = 82.68 cells
  EXPECT_NEAR(page.PaperWidth() * rv01cm, 83 * rv1CharX, 1e-6);
  EXPECT_NEAR(page.PaperWidth(), 210.82, 0.005);
  EXPECT_NEAR(page.PaperHeight() * rv01cm, 66 * rv1CharY, 1e-6);  // 297 mm = 66.03 lines
  // Setting the same width again gives the same 83 cells, so a width already on the grid does not
  // drift.
  page.SetPaperWidth(210);
  EXPECT_NEAR(page.PaperWidth() * rv01cm, 83 * rv1CharX, 1e-6);

  // Defaults truncate instead of rounding: 82 cells across, with one cell or one line for each
  // margin.
  page.SetDefaults();  // no printer: A4 portrait
  EXPECT_NEAR(page.PaperWidth() * rv01cm, 82 * rv1CharX, 1e-6);
  EXPECT_NEAR(page.PaperHeight() * rv01cm, 66 * rv1CharY, 1e-6);
  EXPECT_NEAR(page.LeftMargin * rv01cm, rv1CharX, 1e-9);
  EXPECT_NEAR(page.RightMargin * rv01cm, rv1CharX, 1e-9);
  EXPECT_NEAR(page.TopMargin * rv01cm, rv1CharY, 1e-9);
  EXPECT_NEAR(page.BottomMargin * rv01cm, rv1CharY, 1e-9);
  EXPECT_EQ(page.PaperSize(), 9);

  // Paper smaller than a cell keeps one cell; turning keeps whole cells.
  page.SetPaperWidth(1);
  // Zero or tiny paper still keeps one cell and one line, so the page never has zero size.
  page.SetPaperHeight(0);
  EXPECT_NEAR(page.PaperWidth() * rv01cm, rv1CharX, 1e-9);
  EXPECT_NEAR(page.PaperHeight() * rv01cm, rv1CharY, 1e-9);
  page.SetSizeAndDimensions(256, 100, 100);
  page.SetOrientation(poLandscape);
  // After the page is turned, the width, now made from the old height, must still be a whole
  // number of cells.
  const double cellsAcross = page.PaperWidth() * rv01cm / rv1CharX;
  EXPECT_NEAR(cellsAcross, std::round(cellsAcross), 1e-9);
}

// Margins of millimetres set from outside (the designer's 10 mm, a turn of
// the paper that moves a margin of lines onto a side) fit back on the grid.
TEST_F(DMPTest, MarginsFitToWholeCellsAndLines) {
  TrvlDMPPage page;
  page.SetDefaults();
  // 10 mm is 37.8 px. 37.8 / 9.6 = 3.94 rounds to 4 cells, and 37.8 / 17 = 2.22 rounds to 2 lines.
  page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 10;  // 37.8 px
  page.FitMargins();
  EXPECT_NEAR(page.LeftMargin * rv01cm, 4 * rv1CharX, 1e-9);
  EXPECT_NEAR(page.RightMargin * rv01cm, 4 * rv1CharX, 1e-9);
  EXPECT_NEAR(page.TopMargin * rv01cm, 2 * rv1CharY, 1e-9);
  EXPECT_NEAR(page.BottomMargin * rv01cm, 2 * rv1CharY, 1e-9);
  page.SetOrientation(poLandscape);  // the top margin (2 lines = 34 px) turns to the left
  page.FitMargins();
  EXPECT_NEAR(page.LeftMargin * rv01cm, 4 * rv1CharX, 1e-9);  // 34 / 9.6 = 3.54 cells
  // The printable width, paper minus both margins, must come out as whole cells as well.
  const double across = page.PrintableWidth() / rv1CharX;
  EXPECT_NEAR(across, std::round(across), 1e-6) << "the printable width is whole cells";
  // A negative margin is clamped to zero, not snapped to -1 cell.
  page.LeftMargin = -3;
  page.FitMargins();
  EXPECT_EQ(page.LeftMargin, 0) << "no margin below zero";
}

// Cells are counted per UTF-8 character. Wide characters, including fullwidth forms and U+20000,
// take two, so "华东 sales" is 2 + 2 + 1 + 5 = 10. Each byte that is not valid UTF-8 counts as one
// cell.
TEST(DMPTextCells, WideCharactersTakeTwoCells) {
  const struct {
    const char* text;
    int cells;
  } cases[] = {
      {"", 0},          {"amount", 6},     {"地区", 4},      {"华东 sales", 10}, {"ｘ１", 4},
      {"かナ한", 6},    {"\xF0\xA0\x80\x80", 2},  // U+20000, beyond the BMP
      {"\xFF\xFE" "ab", 4},                 // bytes that are no UTF-8: one each
  };
  for (const auto& c : cases) EXPECT_EQ(DMPTextCells(c.text), c.cells) << c.text;
}

TEST_F(DMPTest, TextHasOneFontAndStylesFollowThePage) {
  TrvlDMPPage page;
  auto* band = new TrvlMasterData(&page);
  auto* follows = new TrvlDMPMemoView(band);
  auto* own = new TrvlDMPMemoView(band);
  auto* line = new TrvlDMPLineView(band);
  // Giving a view its own style clears ParentFont. Views without one follow the page, whose font
  // is Courier New at 12 points.
  own->SetFontStyle(fsxItalic);
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(follows->ParentFont());
  EXPECT_EQ(follows->Font().Name(), "Courier New");
  EXPECT_EQ(follows->Font().Size(), 12);
  EXPECT_EQ(follows->CharSpacing, 0);
  EXPECT_EQ(follows->LineSpacing, 1);
  EXPECT_EQ(follows->GapX, 0);
  EXPECT_EQ(follows->GapY, 0);

  page.SetFontStyle(fsxBold | fsxCondensed);
  // The font's Style holds only bold here. The condensed bit stays in FontStyle, but the font does
  // not show it.
  EXPECT_EQ(page.Font().Style(), fsBold);
  EXPECT_EQ(follows->FontStyle(), fsxBold | fsxCondensed);
  EXPECT_EQ(follows->Font().Style(), fsBold);
  EXPECT_EQ(line->FontStyle(), fsxBold | fsxCondensed);
  EXPECT_EQ(own->FontStyle(), fsxItalic);  // its own style stays
  EXPECT_EQ(own->Font().Style(), fsItalic);

  // Turning ParentFont back on takes the page's style.
  own->SetParentFont(true);
  // With ParentFont turned back on, the view takes the page's current style in place of its own
  // italic.
  EXPECT_EQ(own->FontStyle(), fsxBold | fsxCondensed);
  EXPECT_EQ(own->Font().Style(), fsBold);

  // A font from outside does not stick, on the text nor on the page.
  TrvlFont arial;
  arial.SetName("Arial");
  follows->SetFont(arial);
  // Setting another font keeps the name Courier New but keeps the page's bold style, so only the
  // style part follows outside changes.
  EXPECT_EQ(follows->Font().Name(), "Courier New");
  EXPECT_EQ(follows->Font().Style(), fsBold);
  page.Font().SetName("Arial");
  EXPECT_EQ(page.Font().Name(), "Courier New");

  // A new object on a bold page starts bold.
  auto* later = new TrvlDMPMemoView(band);
  // A view created after the page became bold copies the page's style when it is built.
  EXPECT_EQ(later->Font().Style(), fsBold);
}

TEST_F(DMPTest, MeasuredSizesAreWholeCells) {
  TrvlDMPPage page;
  auto* band = new TrvlMasterData(&page);
  auto* memo = new TrvlDMPMemoView(band);
  // The memo is one line high, but CalcHeight still counts all three text lines.
  memo->SetBounds(0, 0, 96, rv1CharY);
  memo->SetText("one\r\ntwo\r\nthree");
  // The fixed measurer's font is 18.4 pixels high and its characters 8
  // wide: lines still come one cell apart, widths in whole cells.
  EXPECT_EQ(memo->CalcHeight(), 3 * rv1CharY);
  const double w = memo->CalcWidth();
  // std::remainder(x, 1) is 0 only when x is an integer, so the measured width is a whole number
  // of cells.
  EXPECT_NEAR(std::remainder(w / rv1CharX, 1), 0, 1e-9) << w;
  EXPECT_GT(w, 0);
  memo->SetBounds(0, 0, 96, 3 * rv1CharY);
  TrvlRecordingCanvas canvas;
  // The arguments follow the scale-and-offset pattern that the frame test spells out; here scale 1
  // and offset 0. Each text line must then be drawn exactly 17 pixels below the one before.
  memo->Draw(&canvas, 1, 1, 0, 0);
  auto runs = canvas.OpsOf(TrvlCanvasOp::opText);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_NEAR(runs[1]->Points[0].Y - runs[0]->Points[0].Y, rv1CharY, 1e-9);
  EXPECT_NEAR(runs[2]->Points[0].Y - runs[1]->Points[0].Y, rv1CharY, 1e-9);
}

TEST_F(DMPTest, FrameIsDrawnHalfACellOutside) {
  TrvlDMPPage page;
  auto* band = new TrvlMasterData(&page);
  band->SetTop(34);
  auto* memo = new TrvlDMPMemoView(band);
  // The band starts at 34, so the memo's absolute top is 34 + 17 = 51. The frame is half a cell
  // (4.8) and half a line (8.5) outside: 96 - 4.8 = 91.2 and 51 - 8.5 = 42.5.
  memo->SetBounds(96, 17, 96, 34);
  memo->Frame.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
  memo->Color = clSilver;
  TrvlRecordingCanvas canvas;
  // Scale 2 with offsets 10 and 20: each frame coordinate becomes round(2x + 10) or round(2y +
  // 20).
  memo->Draw(&canvas, 2, 2, 10, 20);
  // Absolute 96 x 51, so the frame runs from (91.2, 42.5) to (196.8, 93.5).
  const TrvlRectF want{std::round(91.2 * 2 + 10), std::round(42.5 * 2 + 20), std::round(196.8 * 2 + 10),
                       std::round(93.5 * 2 + 20)};
  // The silver fill covers the enlarged frame rectangle, not only the memo's own bounds.
  auto fills = canvas.OpsOf(TrvlCanvasOp::opFillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->Rect, want);
  auto lines = canvas.OpsOf(TrvlCanvasOp::opLine);
  ASSERT_EQ(lines.size(), 4u);
  // The four frame lines come in the order left, right, top, bottom.
  EXPECT_EQ(lines[0]->Points[0].X, want.Left);
  EXPECT_EQ(lines[1]->Points[0].X, want.Right);
  EXPECT_EQ(lines[2]->Points[0].Y, want.Top);
  EXPECT_EQ(lines[3]->Points[0].Y, want.Bottom);
}

TEST_F(DMPTest, TemplatesHoldStylesAndCommands) {
  TViewsReport report;
  auto* page = static_cast<TrvlDMPPage*>(Create("TrvlDMPPage", report, "Page1"));
  page->SetFontStyle(fsxBold);
  auto* band = new TrvlMasterData(page);
  band->SetName("MasterData1");
  auto* follows = Add<TrvlDMPMemoView>(*band, "Follows", 0, 0, 96, 17);
  auto* plain = Add<TrvlDMPMemoView>(*band, "Plain", 96, 0, 96, 17);
  // Style 0 on a bold page makes this view's style its own, so it must be saved even though it is
  // zero.
  plain->SetFontStyle(0);  // not bold on a bold page
  auto* masked = Add<TrvlDMPLineView>(*band, "Masked", 0, 0, 96, 0);
  const TrvlPropInfo* fontStyle = masked->ClassInfo()->FindProperty("FontStyle");
  ASSERT_NE(fontStyle, nullptr);
  // The property is set by reflection with a value wider than the style set. It is saved as 511,
  // the low nine bits of 0x7FF (2047), one per registered style name.
  fontStyle->set(*masked, Variant(int64_t{0x7FF}));
  auto* cmd = Add<TrvlDMPCommand>(*band, "Cmd", 0, 0, 0, 0);
  cmd->Command = "#27#69";
  EXPECT_EQ(follows->FontStyle(), fsxBold);

  // The page's bold style is saved as 1. Follows inherits it, so the test checks only that it
  // comes back as ParentFont.
  const std::string saved = Save(report);
  EXPECT_NE(saved.find("FontStyle=\"1\""), std::string::npos) << saved;    // the page
  EXPECT_NE(saved.find("FontStyle=\"0\""), std::string::npos) << saved;    // Plain, its own style
  EXPECT_NE(saved.find("FontStyle=\"511\""), std::string::npos) << saved;  // nine bits
  EXPECT_NE(saved.find("Command=\"#27#69\""), std::string::npos) << saved;
  TViewsReport again;
  Load(again, saved);
  // Errors from loading are printed before the test stops, so a parse error shows its message.
  ASSERT_TRUE(again.Errors.Lines().empty()) << again.Errors.Lines()[0];
  auto* p2 = dynamic_cast<TrvlDMPPage*>(again.FindObject("Page1"));
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->FontStyle(), fsxBold);
  auto* f2 = dynamic_cast<TrvlDMPMemoView*>(again.FindObject("Follows"));
  auto* n2 = dynamic_cast<TrvlDMPMemoView*>(again.FindObject("Plain"));
  ASSERT_TRUE(f2 && n2);
  EXPECT_TRUE(f2->ParentFont());
  EXPECT_EQ(f2->Font().Style(), fsBold);
  EXPECT_FALSE(n2->ParentFont());
  EXPECT_EQ(n2->FontStyle(), 0u);
  EXPECT_EQ(n2->Font().Style(), 0u);
  EXPECT_EQ(dynamic_cast<TrvlDMPLineView*>(again.FindObject("Masked"))->FontStyle(), kDMPFontStyleMask);
  EXPECT_EQ(dynamic_cast<TrvlDMPCommand*>(again.FindObject("Cmd"))->Command, "#27#69");
  // Saving the loaded report must reproduce the same text, so no property is lost or changed in
  // the round trip.
  EXPECT_EQ(Save(again), saved);
}

TEST_F(DMPTest, LoadingPutsObjectsOnTheGrid) {
  TViewsReport report;
  // The template's values are off the grid on purpose. Loading has to snap them just like the
  // setters do.
  Load(report,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<TrvlViewsTestReport>\n"
       "<TrvlDMPPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">\n"
       "<TrvlMasterData Name=\"MasterData1\" Left=\"0\" Top=\"30\" Width=\"700\" Height=\"40\">\n"
       "<TrvlDMPMemoView Name=\"Memo1\" Left=\"100\" Top=\"30\" Width=\"50\" Height=\"3\" Text=\"x\"/>\n"
       "<TrvlDMPLineView Name=\"Line1\" Left=\"100\" Top=\"30\" Width=\"50\" Height=\"0\"/>\n"
       "</TrvlMasterData>\n"
       "</TrvlDMPPage>\n"
       "</TrvlViewsTestReport>\n");
  ASSERT_TRUE(report.Errors.Lines().empty()) << report.Errors.Lines()[0];
  auto* page = dynamic_cast<TrvlDMPPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_NEAR(page->PaperWidth() * rv01cm, 83 * rv1CharX, 1e-6);
  TrvlComponent* band = report.FindObject("MasterData1");
  // Band top 30 and height 40 both become two lines: 30 / 17 = 1.76 and 40 / 17 = 2.35 each round
  // to 2, giving 34.
  EXPECT_EQ(band->Top(), 34);
  EXPECT_EQ(band->Height(), 34);
  TrvlComponent* memo = report.FindObject("Memo1");
  EXPECT_NEAR(memo->Left(), 96, 1e-9);
  EXPECT_EQ(memo->Top(), 34);
  EXPECT_NEAR(memo->Width(), 48, 1e-9);
  // A height of 3 is kept at one line (17), not rounded to zero.
  EXPECT_EQ(memo->Height(), 17);
  TrvlComponent* line = report.FindObject("Line1");
  EXPECT_NEAR(line->Left(), 100.8, 1e-9);
  // The line's top lands on a line centre: 1.5 × 17 = 25.5.
  EXPECT_EQ(line->Top(), 25.5);
}

TEST_F(DMPTest, ClassesAndStylesAreRegistered) {
  TrvlClassRegistry& r = TrvlClassRegistry::Instance();
  for (const char* cls : {"TrvlDMPPage", "TrvlDMPMemoView", "TrvlDMPLineView", "TrvlDMPCommand"}) {
    const TrvlClassInfo* info = r.Find(cls);
    ASSERT_NE(info, nullptr) << cls;
    EXPECT_TRUE(info->CanCreate()) << cls;
  }
  EXPECT_TRUE(r.Find("TrvlDMPPage")->InheritsFrom("TrvlReportPage"));
  EXPECT_TRUE(r.Find("TrvlDMPMemoView")->InheritsFrom("TrvlCustomMemoView"));
  EXPECT_TRUE(r.Find("TrvlDMPLineView")->InheritsFrom("TrvlCustomLineView"));
  // FontStyle is an enum of nine names, and fsx15cpi is the last, at index 8. That matches the
  // nine bits that are saved.
  const TrvlEnumInfo* styles = r.FindEnum("TrvlDMPFontStyle");
  ASSERT_NE(styles, nullptr);
  EXPECT_EQ(styles->names.size(), 9u);
  EXPECT_EQ(styles->IndexOf("fsx15cpi"), 8);
  // Text publishes no font and no gaps of its own: they follow FontStyle.
  const TrvlClassInfo* memo = r.Find("TrvlDMPMemoView");
  // These properties are not published on text views: the single font and its spacing come from
  // FontStyle.
  for (const char* hidden : {"Font", "GapX", "LineSpacing", "Highlight", "AllowHTMLTags"})
    EXPECT_EQ(memo->FindProperty(hidden), nullptr) << hidden;
  for (const char* shown : {"FontStyle", "ParentFont", "TruncOutboundText", "FlowTo", "DisplayFormat", "StretchMode"})
    EXPECT_NE(memo->FindProperty(shown), nullptr) << shown;

  // Unregistering is the last step because it removes the classes that every lookup above depends
  // on.
  UnregisterDMPClasses(r);
  EXPECT_EQ(r.Find("TrvlDMPPage"), nullptr);
  EXPECT_EQ(r.Find("TrvlDMPCommand"), nullptr);
}

}  // namespace
