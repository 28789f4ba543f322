// What views do for the engine: fetching data (expressions, fields, formats,
// HideZeros, highlight, SuppressRepeated, pictures), and leaving the template
// as it was after BeforePrint, FetchData and AfterPrint.
#include "rvlRecordingCanvas.h"
#include "rvs_formatsettings.h"
#include "views_fixture.h"

namespace {

// Runs one print cycle and returns the text as it was between FetchData and AfterPrint. The text
// is read before AfterPrint because AfterPrint puts the template text back.
std::string Fetch(TrvlCustomMemoView& m) {
  m.BeforePrint();
  m.FetchData();
  std::string text = m.Text();
  m.AfterPrint();
  return text;
}

TEST_F(ViewsTest, MemoExpressionsTable) {
  // The scope fixes the format settings for the whole test, so the decimal separator in the
  // expected strings does not depend on the machine.
  TFormatSettingsScope scope{TFormatSettings{}};
  TViewsReport report;
  // The fake report answers each expression with the value stored under its exact text.
  report.Values = {{"2+3", Variant(5)},       {"[1]+1", Variant(2)},   {"Sum", Variant(3.14159)},
                   {"IsPaid", Variant(true)}, {"Unpaid", Variant(false)}, {"Zero", Variant(0)},
                   {"ZeroText", Variant("0")}, {"1+1", Variant(2)},     {"Name", Variant("张三")}};
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  struct Case {
    const char* text;
    const char* delimiters;
    bool hideZeros;
    const char* result;
  };
  // Delimiters are given as "open,close". A nested bracket stays inside the expression ("[1]+1").
  // #n applies a numeric format, and a comma in the format becomes the decimal separator. #b picks
  // the text for true or false. HideZeros blanks a numeric zero but not the text "0". [Page#]
  // becomes empty when data is fetched, while [TotalPages#] is left for drawing.
  const std::vector<Case> cases = {
      {"Total: [2+3]", "[,]", false, "Total: 5"},
      {"[[1]+1]", "[,]", false, "2"},
      {"Price [Sum #n%2.2f]", "[,]", false, "Price 3.14"},
      {"Price [Sum #n%2,2f]", "[,]", false, "Price 3,14"},
      {"[IsPaid #bYes,No] [Unpaid #bYes,No]", "[,]", false, "Yes No"},
      {"[Zero]|[ZeroText]", "[,]", true, "|0"},
      {"[Zero]|[ZeroText]", "[,]", false, "0|0"},
      {"<1+1> [1+1]", "<,>", false, "2 [1+1]"},
      {"[1+1]", "", false, "[1+1]"},     // no delimiters: no expressions
      {"[1+1]", "[]", false, "[1+1]"},   // no comma
      {"[2+3", "[,]", false, "[2+3"},    // unclosed
      {"姓名：[Name]\r\n第二行", "[,]", false, "姓名：张三\r\n第二行"},
      {"Page [Page#] of [TotalPages#]", "[,]", false, "Page  of [TotalPages#]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m->SetText(c.text);
    m->ExpressionDelimiters = c.delimiters;
    m->HideZeros = c.hideZeros;
    EXPECT_EQ(Fetch(*m), c.result);
    EXPECT_EQ(m->Text(), c.text);  // AfterPrint put the template text back
  }
  // With expressions turned off, the text is kept literally even with valid delimiters.
  m->AllowExpressions = false;
  m->ExpressionDelimiters = "[,]";
  m->SetText("[2+3]");
  EXPECT_EQ(Fetch(*m), "[2+3]");
}

// DataSetName and DataField select the field stored under "名单.Amount". Its text is shown as is
// unless DisplayFormat sets a numeric format. Notes has a null value and empty text, so what is
// shown comes from its last member.
TEST_F(ViewsTest, BoundMemoTakesTheFieldThroughItsFormat) {
  TFormatSettingsScope scope{TFormatSettings{}};
  TViewsReport report;
  report.Fields["名单.Amount"] = TrvlFieldValue{Variant(3.14159), "3.14159", false, {}};
  report.Fields["名单.Count"] = TrvlFieldValue{Variant(0), "0", false, {}};
  report.Fields["名单.Code"] = TrvlFieldValue{Variant("0"), "0", false, {}};
  report.Fields["名单.Notes"] = TrvlFieldValue{Variant::Null(), "", true, "第一行\r\nline 2"};
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  m->DataSetName = "名单";
  m->SetText("template text [2+3]");
  m->DataField = "Amount";
  EXPECT_EQ(Fetch(*m), "3.14159");
  m->DisplayFormat.Data = {"", "", "%0.2f", fkNumeric};
  EXPECT_EQ(Fetch(*m), "3.14");
  m->DisplayFormat.Data = TrvlFormatData{};
  m->HideZeros = true;
  m->DataField = "Count";
  EXPECT_EQ(Fetch(*m), "");
  m->DataField = "Code";
  EXPECT_EQ(Fetch(*m), "0");  // the text "0" is no zero to hide
  m->DataField = "Notes";
  EXPECT_EQ(Fetch(*m), "第一行\r\nline 2");
  EXPECT_EQ(m->Text(), "template text [2+3]");
  EXPECT_TRUE(report.Asked.empty());  // a bound view evaluates nothing
  ASSERT_FALSE(report.Noted.empty());
  EXPECT_EQ(report.Noted.back().first, "Memo1");
}

// A value equal to the previous fetch prints as empty. A value that comes back after a different
// one prints again.
TEST_F(ViewsTest, SuppressRepeatedPrintsARunOnce) {
  TViewsReport report;
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  m->SuppressRepeated = true;
  m->SetText("[Group]");
  std::vector<std::string> printed;
  for (const char* g : {"A", "A", "A", "B", "B", "A"}) {
    report.Values["Group"] = Variant(g);
    printed.push_back(Fetch(*m));
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"A", "", "", "B", "", "A"}));
}

// FetchData evaluates the condition into Active, Draw fills the background only while it is set,
// and AfterPrint clears it.
TEST_F(ViewsTest, HighlightFollowsItsConditionAndIsPutBack) {
  TViewsReport report;
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  m->Highlight.Condition = "Value > 5";
  m->Highlight.Color = clRed;
  for (bool truth : {true, false}) {
    report.Values["Value > 5"] = Variant(truth);
    m->BeforePrint();
    m->FetchData();
    EXPECT_EQ(m->Highlight.Active, truth);
    TrvlRecordingCanvas canvas;
    m->Draw(&canvas, 1, 1, 0, 0);
    auto fills = canvas.OpsOf(TrvlCanvasOp::opFillRect);
    EXPECT_EQ(fills.size(), truth ? 1u : 0u);  // the highlight colour fills the background
    m->AfterPrint();
    EXPECT_FALSE(m->Highlight.Active);
  }
}

// TagStr and URL are expanded by FetchData. TotalPages and CopyName are set after fetching and
// filled into the text when the view draws; AfterPrint restores the template strings.
TEST_F(ViewsTest, TagAndUrlExpressionsAndTotalPages) {
  TViewsReport report;
  report.Values = {{"Id", Variant(42)}, {"Name", Variant("x y")}};
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  m->TagStr = "row [Id]";
  m->URL = "http://example.org/?n=[Name]&id=[Id]";
  m->SetText("Page 1 of [TotalPages#] [CopyName#]");
  m->BeforePrint();
  m->FetchData();
  EXPECT_EQ(m->TagStr, "row 42");
  EXPECT_EQ(m->URL, "http://example.org/?n=x y&id=42");
  m->TotalPages = 7;
  m->CopyName = "Copy 2";
  TrvlRecordingCanvas canvas;
  m->Draw(&canvas, 1, 1, 0, 0);
  EXPECT_EQ(m->Text(), "Page 1 of 7 Copy 2");
  m->AfterPrint();
  EXPECT_EQ(m->TagStr, "row [Id]");
  EXPECT_EQ(m->Text(), "Page 1 of [TotalPages#] [CopyName#]");
}

// The file link is expanded before loading. A missing file leaves the picture empty and logs no
// error, while a corrupt file logs one line naming the view. After each cycle the template's
// picture, which was empty, is back.
TEST_F(ViewsTest, PicturesFromFileLinksAndFields) {
  TViewsReport report;
  auto* p = Add<TrvlPictureView>(report, "Picture1", 0, 0, 50, 50);
  p->FileLink = std::string(LUMENO_TEST_DATA) + "/pictures/[File]";
  report.Values["File"] = Variant("rgba.png");
  p->BeforePrint();
  p->FetchData();
  EXPECT_EQ(p->Picture.Picture.Kind(), TrvlPictureKind::pkPNG);
  EXPECT_TRUE(p->PictureChanged);
  p->AfterPrint();
  EXPECT_TRUE(p->Picture.Picture.Empty());  // the template had none

  report.Values["File"] = Variant("no such file.png");
  p->BeforePrint();
  p->FetchData();
  EXPECT_TRUE(p->Picture.Picture.Empty());
  p->AfterPrint();

  report.Values["File"] = Variant("truncated.png");
  p->BeforePrint();
  p->FetchData();
  EXPECT_TRUE(p->Picture.Picture.Empty());
  ASSERT_EQ(report.Errors.Lines().size(), 1u);
  EXPECT_NE(report.Errors.Lines()[0].find("Picture1: Invalid argument"), std::string::npos);
  p->AfterPrint();

  // A blob field, with the 8-byte header some databases put in front.
  p->FileLink.clear();
  p->DataSetName = "名单";
  p->DataField = "Photo";
  p->SetAutoSize(true);
  // AutoSize takes the width from the loaded picture, 4 here, and AfterPrint restores the 50 the
  // template had.
  report.Fields["名单.Photo"] = TrvlFieldValue{Variant::Null(), "", true, Fixture("pictures/header8.png")};
  p->BeforePrint();
  p->FetchData();
  EXPECT_EQ(p->Picture.Picture.Kind(), TrvlPictureKind::pkPNG);
  EXPECT_EQ(p->Width(), 4);  // AutoSize follows the loaded picture
  p->AfterPrint();
  EXPECT_EQ(p->Width(), 50);
}

// Save serialises the report. After three full cycles, each including a height change and drawing,
// the serialised template must match the one taken before the run.
TEST_F(ViewsTest, TemplateUnchangedAfterARun) {
  TViewsReport report;
  report.Values = {{"2+3", Variant(5)}, {"Id", Variant(1)}, {"Value > 5", Variant(true)}, {"File", Variant("rgba.png")}};
  report.Fields["名单.Name"] = TrvlFieldValue{Variant("张三"), "张三", false, {}};
  auto* m1 = Add<TrvlMemoView>(report, "Memo1");
  m1->SetText("Total: [2+3]");
  m1->TagStr = "[Id]";
  m1->Highlight.Condition = "Value > 5";
  m1->SuppressRepeated = true;
  auto* m2 = Add<TrvlMemoView>(report, "Memo2");
  m2->DataSetName = "名单";
  m2->DataField = "Name";
  m2->SetText("[Name]");
  auto* sys = Add<TrvlSysMemoView>(report, "Sys1");
  sys->SetText("[TotalPages#]");
  auto* p = Add<TrvlPictureView>(report, "Picture1");
  p->FileLink = std::string(LUMENO_TEST_DATA) + "/pictures/[File]";
  p->URL = "[Id]";
  auto* line = Add<TrvlLineView>(report, "Line1");
  line->TagStr = "[Id]";
  std::string before = Save(report);
  for (int record = 0; record < 3; ++record) {
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->BeforePrint();
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->FetchData();
    for (TrvlComponent* c : report.Objects()) {
      auto* v = static_cast<TrvlView*>(c);
      v->SetHeight(v->Height() + 10);  // what stretching does
      TrvlRecordingCanvas canvas;
      v->Draw(&canvas, 1, 1, 0, 0);
    }
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->AfterPrint();
    EXPECT_EQ(Save(report), before) << "record " << record;
  }
}

TEST_F(ViewsTest, RotationAndDesignKinds) {
  TViewsReport report;
  auto* m = Add<TrvlMemoView>(report, "Memo1");
  // 450 degrees is stored as 90, the angle reduced by a full turn.
  m->SetRotation(450);
  EXPECT_EQ(m->Rotation(), 90);
  struct Kind {
    int k;
    bool diagonal, end, start;
  };
  // Design kinds 0 to 4 set the diagonal flag and the two arrow flags as listed in the table.
  for (Kind k : {Kind{0, false, false, false}, Kind{1, true, false, false}, Kind{2, true, true, false},
                 Kind{3, true, false, true}, Kind{4, true, true, true}}) {
    TrvlLineView l;
    l.SetDesignKind(k.k);
    EXPECT_EQ(l.Diagonal, k.diagonal) << k.k;
    EXPECT_EQ(l.ArrowEnd, k.end) << k.k;
    EXPECT_EQ(l.ArrowStart, k.start) << k.k;
  }
  EXPECT_EQ(TrvlSysMemoView().ClassDescription(), "系统文本");
  m->SetText("张三");
  TrvlFont gb;
  gb.SetCharset(134);  // GB2312_CHARSET
  m->SetFont(gb);
  // AnsiText encodes the text in the character set of the memo's font.
  EXPECT_EQ(m->AnsiText(), "\xD5\xC5\xC8\xFD");
  EXPECT_EQ(TrvlShapeView().ClassDescription(), "形状对象");
}

// A framed side contributes on its axis and the shadow adds its width to both. With no right side,
// only 1 for the left side is added horizontally.
TEST_F(ViewsTest, MeasuringExtrasOfFrameGapsAndShadow) {
  TrvlMemoView m;
  EXPECT_EQ(m.VerticalExtras(), 2);  // 2 x GapY
  EXPECT_EQ(m.HorizontalExtras(), 4);
  m.Frame.SetWidth(3);
  m.Frame.SetTyp(ftTop | ftBottom | ftLeft);
  m.Frame.SetDropShadow(true);
  m.Frame.SetShadowWidth(4);
  EXPECT_EQ(m.VerticalExtras(), 2 + 1 + 1.5 + 4);
  EXPECT_EQ(m.HorizontalExtras(), 4 + 1 + 4);
}

// The band is 200 wide and 50 high. D, aligned to the bottom, goes to top 50 - 10 = 40 and spans x
// 5..25, so A packs to its right at 25. C goes to 200 - 20 = 180. B fills the space between, from
// 25 + 40 = 65 to 180, a width of 115.
TEST_F(ViewsTest, AlignChildrenOfAContainer) {
  TViewsReport report;
  auto* band = new TrvlReportPage(&report);
  band->SetName("Band1");
  band->SetBounds(0, 100, 200, 50);
  auto* a = Add<TrvlMemoView>(*band, "A", 30, 0, 40, 10);
  auto* b = Add<TrvlMemoView>(*band, "B", 90, 0, 10, 10);
  auto* c = Add<TrvlShapeView>(*band, "C", 150, 0, 20, 10);
  auto* d = Add<TrvlLineView>(*band, "D", 5, 5, 20, 10);
  a->Align = baLeft;
  b->Align = baWidth;
  c->Align = baRight;
  d->Align = baBottom;
  AlignViewChildren(*band);
  EXPECT_EQ(a->Left(), 25);  // after D, which overlaps it
  EXPECT_EQ(b->Left(), 65);
  EXPECT_EQ(b->Width(), 115);
  EXPECT_EQ(c->Left(), 180);
  EXPECT_EQ(d->Top(), 40);
}

}  // namespace
