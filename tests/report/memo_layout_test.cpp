// Text views measured, split, flowed and drawn through the text layout, with
// the fixed measurer of the views fixture: at 12 points a Latin character is
// 8 pixels wide, a Chinese one 16, and a line 16 high plus LineSpacing (2).
#include "rvlRecordingCanvas.h"
#include "rvs_unicode.h"
#include "views_fixture.h"

namespace {

class MemoLayoutTest : public ViewsTest {
 protected:
  // A 12-point memo whose text rectangle is `chars` Latin characters wide:
  // width - 2 x GapX + 1 pixels.
  TrvlMemoView* Memo(TrvlComponent& parent, const std::string& name, int chars, double height, const char* text) {
    auto* m = Add<TrvlMemoView>(parent, name, 10, 20, chars * 8 + 3, height);
    m->Font().SetSize(12);
    m->SetText(text);
    return m;
  }
  static std::vector<std::string> Texts(const TrvlRecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText)) out.push_back(Utf16ToUtf8(op->Text));
    return out;
  }
};

TEST_F(MemoLayoutTest, HeightAndWidthOfTheText) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 12, 20, "aaa bbb ccc ddd");
  EXPECT_EQ(m->CalcHeight(), 2 * 18 + 2);  // two lines and 2 x GapY
  m->Frame.SetTyp(ftTop | ftBottom);
  m->Frame.SetWidth(2);
  EXPECT_EQ(m->CalcHeight(), 40);  // 39.5 with half of each frame line, rounded
  m->Frame.SetTyp(0);
  EXPECT_EQ(m->CalcWidth(), 15 * 8 + 4);  // unwrapped, plus 2 x GapX
  m->SetText("");
  EXPECT_EQ(m->CalcHeight(), 2);
  EXPECT_EQ(m->CalcWidth(), 4);

  // A highlight measures with its own font.
  m->SetText("aaa");
  m->Highlight.Font.SetSize(24);
  m->Highlight.Active = true;
  EXPECT_EQ(m->CalcHeight(), 32 + 2 + 2);
  m->Highlight.Active = false;

  // AutoWidth: no wrapping, and fetching sets the width.
  m->SetText("aaa bbb ccc ddd");
  m->AutoWidth = true;
  EXPECT_EQ(m->CalcHeight(), 18 + 2);
  m->BeforePrint();
  m->FetchData();
  EXPECT_EQ(m->Width(), 15 * 8 + 4);
  m->AfterPrint();
  EXPECT_EQ(m->Width(), 12 * 8 + 3);
}

// Splitting a memo over pages: every part keeps what fits, tells how much
// room stayed unused, and knows whether it cut a paragraph.
TEST_F(MemoLayoutTest, SplitKeepsWhatFitsPartByPart) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 7, 200, "aaa bbb ccc ddd eee\r\nfff");  // aaa bbb / ccc ddd / eee / fff
  m->StartSplit();
  // 19 high: a text rectangle of 18 (less 2 x GapY, plus 1), one line of 18
  // and 1 to spare.
  EXPECT_DOUBLE_EQ(m->SplitAt(19), 1);
  EXPECT_EQ(m->Text(), "aaa bbb ");
  EXPECT_FALSE(m->FirstParaBreak);
  EXPECT_TRUE(m->LastParaBreak);  // the paragraph goes on
  EXPECT_EQ(Utf16ToUtf8(m->SplitRest()), "ccc ddd eee\r\nfff\r\n");

  EXPECT_DOUBLE_EQ(m->SplitAt(10), 10);  // not even one line: the whole height is unused
  EXPECT_EQ(m->Text(), "");
  EXPECT_EQ(Utf16ToUtf8(m->SplitRest()), "ccc ddd eee\r\nfff\r\n");

  EXPECT_DOUBLE_EQ(m->SplitAt(18), 0.0001);  // exactly one line
  EXPECT_EQ(m->Text(), "ccc ddd ");
  EXPECT_TRUE(m->FirstParaBreak);  // starts inside the paragraph of the first part
  EXPECT_TRUE(m->LastParaBreak);

  EXPECT_DOUBLE_EQ(m->SplitAt(100), 100 - 5 * 18);
  EXPECT_EQ(m->Text(), "eee\r\nfff");
  EXPECT_TRUE(m->FirstParaBreak);
  EXPECT_FALSE(m->LastParaBreak);
  EXPECT_EQ(m->SplitRest(), u"");
}

// A part that continues a paragraph draws its first line without the
// paragraph's indent; one that ends inside a paragraph justifies its last line.
TEST_F(MemoLayoutTest, PartsOfAParagraphDrawAsTheWholeWould) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 7, 40, "aaa bbb cc");  // "aaa" indented by 8, then "bbb cc"
  m->ParagraphGap = 8;
  m->HAlign = haBlock;
  TrvlRecordingCanvas whole;
  m->Draw(&whole, 1, 1, 0, 0);
  m->FirstParaBreak = m->LastParaBreak = true;
  TrvlRecordingCanvas part;
  m->Draw(&part, 1, 1, 0, 0);
  auto first = whole.OpsOf(TrvlCanvasOp::opText), cut = part.OpsOf(TrvlCanvasOp::opText);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(first[0]->Points[0].X, 10 + 2 + 8);  // left, GapX, indent
  EXPECT_EQ(cut[0]->Points[0].X, 10 + 2);
  double last = 0, lastCut = 0;
  for (double a : first[1]->Advances) last += a;
  for (double a : cut[1]->Advances) lastCut += a;
  EXPECT_EQ(last, 6 * 8);     // left aligned: as measured
  EXPECT_EQ(lastCut, 7 * 8);  // justified to the text rectangle
}

TEST_F(MemoLayoutTest, FlowToGivesTheRestToTheNextViewAndTheTemplateStays) {
  TViewsReport report;
  report.Values = {{"x", Variant(1)}};
  auto* a = Memo(report, "Memo1", 7, 20, "aaa bbb ccc ddd [x]");
  auto* b = Memo(report, "Memo2", 7, 60, "own [x]");
  a->FlowTo = b;
  const std::string before = Save(report);
  for (bool targetFirst : {false, true}) {
    SCOPED_TRACE(targetFirst);
    // In band order the target may come before or after the source.
    if (targetFirst) b->BeforePrint();
    a->BeforePrint();
    a->FetchData();
    if (!targetFirst) b->BeforePrint();
    b->FetchData();
    EXPECT_EQ(a->Text(), "aaa bbb ");
    EXPECT_EQ(b->Text(), "ccc ddd 1");  // printed as it came, not evaluated again
    EXPECT_FALSE(b->AllowExpressions);
    a->AfterPrint();
    b->AfterPrint();
    EXPECT_EQ(Save(report), before);
  }
}

TEST_F(MemoLayoutTest, DrawsTextInsideFrameAndGaps) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 8, 60, "aaa bbb ccc");  // less the frame: 7 characters
  m->Frame.SetTyp(15);
  m->Frame.SetWidth(3);
  m->Underlines = true;
  TrvlRecordingCanvas canvas;
  m->Draw(&canvas, 2, 2, 5, 0);
  EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"aaa bbb", "ccc"}));
  auto runs = canvas.OpsOf(TrvlCanvasOp::opText);
  // left 5 + 2 x 10, the frame's inset round((6 - 1) / 2) = 3, GapX 2 x 2.
  EXPECT_EQ(runs[0]->Points[0].X, 25 + 3 + 4);
  EXPECT_DOUBLE_EQ(runs[0]->Points[0].Y, 40 + 3 + 2 + 25.6);
  EXPECT_EQ(runs[0]->Advances.front(), 16);
  // One underline per text line, across the text rectangle, before the text.
  auto lines = canvas.OpsOf(TrvlCanvasOp::opLine);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]->Points[0].X, 25 + 3 + 4);
  EXPECT_EQ(lines[0]->Points[0].Y, 45 + 32 + 2);
  EXPECT_EQ(lines[1]->Points[0].Y, 45 + 36 + 32 + 2);
  EXPECT_LT(lines[1] - &canvas.Ops()[0], runs[0] - &canvas.Ops()[0]);

  // Rotated text has no underlines.
  m->SetRotation(90);
  TrvlRecordingCanvas rotated;
  m->Draw(&rotated, 1, 1, 0, 0);
  EXPECT_EQ(rotated.OpsOf(TrvlCanvasOp::opText).front()->Font.Rotation, 90);
  size_t frameLines = 4;
  EXPECT_EQ(rotated.OpsOf(TrvlCanvasOp::opLine).size(), frameLines);
}

TEST_F(MemoLayoutTest, DesignerShowsTheFieldOfABoundView) {
  TViewsReport report;
  auto* m = Memo(report, "Memo1", 30, 20, "text");
  m->DataSetName = "名单";
  m->DataField = "姓名";
  m->DesignMode = true;
  TrvlRecordingCanvas canvas;
  m->Draw(&canvas, 1, 1, 0, 0);
  EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"[名单.\"姓名\"]"}));
  m->DesignMode = false;
  canvas.Clear();
  m->Draw(&canvas, 1, 1, 0, 0);
  EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"text"}));
}

// Shrinking to fit: names in a box 60 mm wide and one 24-point line high
// (a Chinese character of the fixed measurer is its point size x 4/3 pixels
// wide, so the text rectangle of 223.8 pixels holds six at 24 points).
TEST_F(MemoLayoutTest, ShrinkToFitKeepsEachNameOnOneCentredLine) {
  struct Case {
    const char* name;
    double fitted;  // 0: the font's own size
  };
  const Case cases[] = {
      {"张三", 0},
      {"欧阳修远", 0},
      // Two lines at 24 points; 12 x 18.67 = 224 pixels at 14 points is
      // still too wide, 12 x 18 at 13.5 points fits.
      {"阿依古丽买买提艾力江尼亚", 13.5},
  };
  TViewsReport report;
  auto* m = Add<TrvlMemoView>(report, "Name", 10, 20, 60 * 3.77953, 36);
  m->Font().SetSize(24);
  m->HAlign = haCenter;
  m->ShrinkToFit = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m->SetText(c.name);
    m->BeforePrint();
    m->FetchData();
    EXPECT_DOUBLE_EQ(m->FittedSize, c.fitted);
    TrvlRecordingCanvas canvas;
    m->Draw(&canvas, 1, 1, 0, 0);
    auto runs = canvas.OpsOf(TrvlCanvasOp::opText);
    ASSERT_EQ(runs.size(), 1u);  // one line
    EXPECT_EQ(Utf16ToUtf8(runs[0]->Text), c.name);
    EXPECT_DOUBLE_EQ(runs[0]->Font.Size, c.fitted ? c.fitted : 24);
    // Centred: the middle of the line is the middle of the box, to the
    // rounding of device pixels.
    double width = 0;
    for (double a : runs[0]->Advances) width += a;
    EXPECT_NEAR(runs[0]->Points[0].X + width / 2, 10 + 60 * 3.77953 / 2, 1.5);
    m->AfterPrint();
    EXPECT_EQ(m->FittedSize, 0);  // the template is as it was
  }

  // Turned a right angle, the box's height is the line's length: 225.8
  // pixels hold twelve characters at 14 points (12 x 117 measuring pixels).
  m->SetRotation(90);
  m->SetBounds(10, 20, 36, 60 * 3.77953);
  m->SetText("阿依古丽买买提艾力江尼亚");
  m->BeforePrint();
  m->FetchData();
  EXPECT_DOUBLE_EQ(m->FittedSize, 14);
  TrvlRecordingCanvas turned;
  m->Draw(&turned, 1, 1, 0, 0);
  ASSERT_EQ(turned.OpsOf(TrvlCanvasOp::opText).size(), 1u);
  EXPECT_EQ(turned.OpsOf(TrvlCanvasOp::opText)[0]->Font.Rotation, 90);
  m->AfterPrint();
}

TEST_F(MemoLayoutTest, ShrinkToFitStopsAtTheMinimumAndThenWrapsOrOverflows) {
  TViewsReport report;
  auto* m = Add<TrvlMemoView>(report, "Name", 0, 0, 60 * 3.77953, 36);
  m->Font().SetSize(24);
  m->ShrinkToFit = true;
  m->MinFontSize = 12;  // 16 pixels a character: 14 to a line
  m->SetText("一二三四五六七八九十一二三四五六七八九十");
  m->BeforePrint();
  m->FetchData();
  EXPECT_DOUBLE_EQ(m->FittedSize, 12);
  // At the minimum the text wraps as usual: two lines of 12 points.
  EXPECT_EQ(m->CalcHeight(), 2 * 18 + 2);
  TrvlRecordingCanvas canvas;
  m->Draw(&canvas, 1, 1, 0, 0);
  EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"一二三四五六七八九十一二三四", "五六七八九十"}));
  EXPECT_DOUBLE_EQ(canvas.OpsOf(TrvlCanvasOp::opText)[0]->Font.Size, 12);
  m->AfterPrint();

  // Without word wrap only the width counts: a box too low for the text
  // does not make it smaller, and at the minimum the line stays one.
  m->WordWrap = false;
  m->SetText("张三");
  m->SetHeight(10);
  m->BeforePrint();
  m->FetchData();
  EXPECT_EQ(m->FittedSize, 0);
  m->AfterPrint();
  m->SetText("一二三四五六七八九十一二三四五六七八九十");
  m->BeforePrint();
  m->FetchData();
  EXPECT_DOUBLE_EQ(m->FittedSize, 12);
  canvas.Clear();
  m->Draw(&canvas, 1, 1, 0, 0);
  EXPECT_EQ(Texts(canvas).size(), 1u);
  m->AfterPrint();

  // Off, or a minimum above the font's size: nothing changes.
  m->MinFontSize = 30;
  m->BeforePrint();
  m->FetchData();
  EXPECT_EQ(m->FittedSize, 0);
  m->AfterPrint();
  m->ShrinkToFit = false;
  m->MinFontSize = 8;
  m->BeforePrint();
  m->FetchData();
  EXPECT_EQ(m->FittedSize, 0);
  m->AfterPrint();
}

}  // namespace
