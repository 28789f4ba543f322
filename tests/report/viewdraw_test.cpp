// Frames, shadows, backgrounds, lines with arrow heads and shapes, checked on
// the recording canvas at scales 1 and 2.
#include <gtest/gtest.h>

#include <vector>

#include "rvlRecordingCanvas.h"
#include "rvlViewDraw.h"

namespace {

using Op = TrvlCanvasOp;

// Sets all four sides with the given width and style, and leaves the colour at the frame's
// default.
TrvlFrame BoxFrame(double width, TrvlFrameStyle style = fsSolid) {
  TrvlFrame f;
  f.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
  f.SetWidth(width);
  f.SetStyle(style);
  return f;
}

// The scale multiplies the view's own coordinates, while the page offset is added afterwards in
// pixels. At scale 2 the left edge is 10.4 * 2 = 20.8, rounded to 21, plus 5 gives 26. A drop
// shadow shrinks the right and bottom edges by its width times the scale, for example 226 - 4 * 2
// = 218.
TEST(ViewDraw, PixelRectangleAtScalesAndWithShadow) {
  TrvlFrame plain, shadow;
  shadow.SetDropShadow(true);
  shadow.SetShadowWidth(4);
  struct Case {
    double scale;
    const TrvlFrame* frame;
    TrvlRectF rect;
  };
  // View at (10.4, 20.6) of 100 x 50, page offset (5, 7).
  const std::vector<Case> cases = {
      {1, &plain, {15, 28, 115, 78}},
      {2, &plain, {26, 48, 226, 148}},
      {1, &shadow, {15, 28, 111, 74}},
      {2, &shadow, {26, 48, 218, 140}},
  };
  for (const Case& c : cases) {
    // The placement holds x, y, width, height, the two scales and the two pixel offsets, in that
    // order.
    TrvlViewPlacement at{10.4, 20.6, 100, 50, c.scale, c.scale, 5, 7};
    EXPECT_EQ(ViewPixelRect(at, *c.frame), c.rect) << c.scale;
  }
}

// The pen width is the frame width times the scale. Each solid line runs half that width past both
// corners, so adjoining thick sides cover the corner square. At scale 2, w is 4 and h is 2, so the
// left side runs from y 18 to y 72. Sides come out in the order left, right, top, bottom, and a
// side's own colour overrides the frame colour.
TEST(ViewDraw, SolidFrameLinesCloseTheirCornersAtBothScales) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    TrvlRecordingCanvas canvas;
    TrvlFrame f = BoxFrame(2);
    f.SetColor(clRed);
    f.BottomLine().SetColor(clBlue);
    TrvlRectF r{10, 20, 110, 70};
    DrawViewFrame(canvas, r, f, scale, scale, clNone);
    auto lines = canvas.OpsOf(Op::opLine);
    ASSERT_EQ(lines.size(), 4u);
    double w = 2 * scale, h = w / 2;
    // Left, right, top, bottom, each reaching half the meeting width past the corner.
    const std::vector<std::vector<TrvlPointF>> want = {
        {{10, 20 - h}, {10, 70 + h}}, {{110, 20 - h}, {110, 70 + h}},
        {{10 - h, 20}, {110 + h, 20}}, {{10 - h, 70}, {110 + h, 70}}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lines[i]->Points, want[i]) << i;
      EXPECT_EQ(lines[i]->Pen.Width, w);
      EXPECT_EQ(lines[i]->Pen.Style, TrvlPenStyle::psSolid);
    }
    EXPECT_EQ(lines[0]->Pen.Color, clRed);
    EXPECT_EQ(lines[3]->Pen.Color, clBlue);
  }
}

// Only the sides named in Typ are drawn, in the usual side order. The bottom also stops at 50,
// because there is no right side to meet.
TEST(ViewDraw, OnlyTheSidesOfTypWithOwnStyles) {
  TrvlRecordingCanvas canvas;
  TrvlFrame f;
  f.SetTyp(ftLeft | ftBottom);
  f.LeftLine().SetStyle(fsDash);
  f.LeftLine().SetWidth(3);
  DrawViewFrame(canvas, {0, 0, 50, 20}, f, 1, 1, clNone);
  auto lines = canvas.OpsOf(Op::opLine);
  ASSERT_EQ(lines.size(), 2u);
  // A dashed side is a one-pixel dashed pen and does not close corners;
  // the solid bottom does not reach past a dashed left side.
  EXPECT_EQ(lines[0]->Pen.Style, TrvlPenStyle::psDash);
  EXPECT_EQ(lines[0]->Pen.Width, 1);
  EXPECT_EQ(lines[0]->Points, (std::vector<TrvlPointF>{{0, 0}, {0, 20}}));
  EXPECT_EQ(lines[1]->Points, (std::vector<TrvlPointF>{{0, 20}, {50, 20}}));
}

// Any one of these three settings suppresses all output. DrawViewFrame fills no background even
// when a view colour is given.
TEST(ViewDraw, NoLinesWithoutTypColourOrWidth) {
  std::vector<TrvlFrame> frames(3, BoxFrame(1));
  frames[0].SetTyp(0);
  frames[1].SetColor(clNone);
  frames[2].SetWidth(0);
  for (const TrvlFrame& f : frames) {
    TrvlRecordingCanvas canvas;
    DrawViewFrame(canvas, {0, 0, 10, 10}, f, 1, 1, clWhite);
    EXPECT_TRUE(canvas.Ops().empty());
  }
}

// The bars lie outside the shrunken view rectangle and start one shadow width in from its top and
// left. At scale 2, s is 8 and the rectangle is 0..192 by 0..92. The right bar is then {192, 8,
// 200, 100}, and the bottom bar is {8, 92, 200, 100}.
TEST(ViewDraw, ShadowBarsAlongRightAndBottom) {
  for (double scale : {1.0, 2.0}) {
    TrvlRecordingCanvas canvas;
    TrvlFrame f;
    f.SetDropShadow(true);
    f.SetShadowColor(clSilver);
    f.SetShadowWidth(4);
    TrvlRectF r = ViewPixelRect({0, 0, 100, 50, scale, scale, 0, 0}, f);
    DrawViewFrame(canvas, r, f, scale, scale, clNone);
    auto fills = canvas.OpsOf(Op::opFillRect);
    ASSERT_EQ(fills.size(), 2u);
    double s = 4 * scale;
    EXPECT_EQ(fills[0]->Rect, (TrvlRectF{100 * scale - s, s, 100 * scale, 50 * scale}));
    EXPECT_EQ(fills[1]->Rect, (TrvlRectF{s, 50 * scale - s, 100 * scale, 50 * scale}));
    EXPECT_EQ(fills[0]->Brush.Color, clSilver);
  }
}

// A double side draws three lines: one in the view colour on the edge, then the outer and inner
// lines one width away from it, in the default black. Without a view colour the middle line is
// skipped, so four sides give eight lines.
TEST(ViewDraw, DoubleLinesWithTheViewColourBetween) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    TrvlRecordingCanvas canvas;
    TrvlFrame f;
    f.SetTyp(ftTop);
    f.SetStyle(fsDouble);
    f.SetWidth(1);
    DrawViewFrame(canvas, {10, 20, 110, 70}, f, scale, scale, clWhite);
    auto lines = canvas.OpsOf(Op::opLine);
    ASSERT_EQ(lines.size(), 3u);
    double w = scale;
    EXPECT_EQ(lines[0]->Pen.Color, clWhite);  // between the two lines, on the edge
    EXPECT_EQ(lines[0]->Points[0].Y, 20);
    EXPECT_EQ(lines[1]->Points[0].Y, 20 - w);  // outside
    EXPECT_EQ(lines[2]->Points[0].Y, 20 + w);  // inside
    EXPECT_EQ(lines[1]->Pen.Color, clBlack);
    EXPECT_EQ(lines[2]->Pen.Width, w);
  }
  TrvlRecordingCanvas noColour;
  TrvlFrame f = BoxFrame(1, fsDouble);
  DrawViewFrame(noColour, {0, 0, 10, 10}, f, 1, 1, clNone);
  EXPECT_EQ(noColour.OpsOf(Op::opLine).size(), 8u);
}

// Dots are width times scale in size and start every two sizes. A side that is 40 pixels at scale
// 1 therefore holds 40 / 4 = 10 squares of size 2, and at scale 2 it holds 80 / 8 = 10 squares of
// size 4. Alternating dots of width 1 are 20 single pixels; dots of width 4 are 5 ellipses.
TEST(ViewDraw, AltDotAndSquareSpacedOneWidthApart) {
  struct Case {
    TrvlFrameStyle style;
    double width, scale;
    size_t dots;
    double size;
    Op::Kind kind;
  };
  // A 40-pixel top side: dots of the width every two widths.
  const std::vector<Case> cases = {
      {fsSquare, 2, 1, 10, 2, Op::opFillRect},
      {fsSquare, 2, 2, 10, 4, Op::opFillRect},
      {fsAltDot, 1, 1, 20, 1, Op::opFillRect},  // single pixels
      {fsAltDot, 4, 1, 5, 4, Op::opEllipse},
  };
  for (const Case& c : cases) {
    // Packs style, width and scale into one number, so that a failure shows which case ran.
    SCOPED_TRACE(c.style * 100 + c.width * 10 + c.scale);
    TrvlRecordingCanvas canvas;
    TrvlFrame f;
    f.SetTyp(ftTop);
    f.SetStyle(c.style);
    f.SetWidth(c.width);
    DrawViewFrame(canvas, {0, 10, 40 * c.scale, 50}, f, c.scale, c.scale, TColor(0x00FFFF));
    auto dots = canvas.OpsOf(c.kind);
    size_t under = c.kind == Op::opFillRect ? 1 : 0;  // the view's colour under the dots
    ASSERT_EQ(dots.size(), c.dots + under);
    const Op* first = dots[under];
    EXPECT_EQ(first->Rect.Width(), c.size);
    EXPECT_EQ(first->Rect.Left, 0);
    EXPECT_EQ(dots[under + 1]->Rect.Left, 2 * c.size);
    EXPECT_EQ(first->Brush.Color, clBlack);
  }
}

// The view colour is filled solid first, and then a hatch in the frame's colour is laid over it.
// With no view colour and hatch style 0, nothing is drawn.
TEST(ViewDraw, BackgroundColourAndHatch) {
  TrvlRecordingCanvas canvas;
  TrvlFrame f;
  f.SetColor(clBlue);
  DrawViewBackground(canvas, {0, 0, 10, 10}, clWhite, 6 /* cross */, f);
  auto fills = canvas.OpsOf(Op::opFillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->Brush, (TrvlBrushSpec{TrvlBrushStyle::bsSolid, clWhite}));
  EXPECT_EQ(fills[1]->Brush, (TrvlBrushSpec{TrvlBrushStyle::bsCross, clBlue}));
  TrvlRecordingCanvas none;
  DrawViewBackground(none, {0, 0, 10, 10}, clNone, 0, f);
  EXPECT_TRUE(none.Ops().empty());
}

// Without a frame, the insets are 2 on the left, 1 at the top, 1 on the right and 0 at the bottom.
// The 3-wide box frame adds 1 on each side at scale 1. At scale 2 the insets become 7, 5, 6 and 4.
TEST(ViewDraw, TextRectangleInsideLinesAndGaps) {
  TrvlFrame f = BoxFrame(3);
  EXPECT_EQ(ViewTextRect({0, 0, 100, 40}, f, 2, 1, 1, 1), (TrvlRectF{3, 2, 98, 39}));
  EXPECT_EQ(ViewTextRect({0, 0, 200, 80}, f, 2, 1, 2, 2), (TrvlRectF{7, 5, 194, 76}));
  EXPECT_EQ(ViewTextRect({0, 0, 100, 40}, TrvlFrame(), 2, 1, 1, 1), (TrvlRectF{2, 1, 99, 40}));
}

// A solid head is a triangle filled with the frame colour. Its tip is at the line's end, and its
// base is length times scale back from the tip, with a half-width of width times scale on each
// side. Open heads are two polylines whose middle point is the tip. The end head comes before the
// start head.
TEST(ViewDraw, ArrowHeadsAtScales) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    TrvlRecordingCanvas canvas;
    TrvlFrame f;
    f.SetColor(clRed);
    f.SetWidth(2);
    TrvlArrows solid{false, true, true, 20, 5};
    DrawLineWithArrows(canvas, {0, 0}, {100 * scale, 0}, f, solid, scale);
    auto lines = canvas.OpsOf(Op::opLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Pen.Width, 2 * scale);
    auto heads = canvas.OpsOf(Op::opPolygon);
    ASSERT_EQ(heads.size(), 1u);
    double x = 100 * scale, len = 20 * scale, w = 5 * scale;
    EXPECT_EQ(heads[0]->Points, (std::vector<TrvlPointF>{{x, 0}, {x - len, w}, {x - len, -w}}));
    EXPECT_EQ(heads[0]->Brush.Color, clRed);

    TrvlRecordingCanvas open;
    TrvlArrows both{true, true, false, 20, 5};
    DrawLineWithArrows(open, {0, 0}, {0, 100 * scale}, f, both, scale);
    auto wings = open.OpsOf(Op::opPolyline);
    ASSERT_EQ(wings.size(), 2u);
    EXPECT_EQ(wings[0]->Points[1], (TrvlPointF{0, 100 * scale}));  // end head first
    EXPECT_EQ(wings[1]->Points[1], (TrvlPointF{0, 0}));
    EXPECT_EQ(wings[1]->Points[0].Y, len);
    EXPECT_TRUE(open.OpsOf(Op::opPolygon).empty());
  }
}

// Each shape is a single operation, with the pen width scaled and the rectangle used as given in
// pixels. The triangle's apex is at the top middle, the diamond uses the midpoints of the four
// sides, and the first diagonal runs from bottom-left to top-right.
TEST(ViewDraw, ShapeOutlines) {
  TrvlRectF r{10, 20, 110, 60};
  TrvlFrame f;
  f.SetWidth(2);
  f.SetColor(clBlue);
  struct Case {
    TrvlShapeKind kind;
    Op::Kind op;
    std::vector<TrvlPointF> points;
  };
  const std::vector<Case> cases = {
      {skRectangle, Op::opRectangle, {}},
      {skEllipse, Op::opEllipse, {}},
      {skTriangle, Op::opPolygon, {{60, 20}, {110, 60}, {10, 60}}},
      {skDiamond, Op::opPolygon, {{60, 20}, {110, 40}, {60, 60}, {10, 40}}},
      {skDiagonal1, Op::opLine, {{10, 60}, {110, 20}}},
      {skDiagonal2, Op::opLine, {{10, 20}, {110, 60}}},
  };
  for (double scale : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.kind);
      TrvlRecordingCanvas canvas;
      DrawShape(canvas, r, c.kind, 0, clWhite, 0, f, scale);
      ASSERT_EQ(canvas.Ops().size(), 1u);
      const Op& op = canvas.Ops()[0];
      EXPECT_EQ(op.Op, c.op);
      EXPECT_EQ(op.Pen.Width, 2 * scale);
      EXPECT_EQ(op.Pen.Color, clBlue);
      EXPECT_EQ(op.Brush, (TrvlBrushSpec{TrvlBrushStyle::bsSolid, clWhite}));
      if (!c.points.empty()) EXPECT_EQ(op.Points, c.points);
      else EXPECT_EQ(op.Rect, r);
    }
  }
  // With no fill colour the brush is clear. A curve of 2 at scale 2 gives a radius of 20, in place
  // of the default.
  TrvlRecordingCanvas round;
  DrawShape(round, r, skRoundRectangle, 0, clNone, 0, f, 1);
  ASSERT_EQ(round.Ops().size(), 1u);
  EXPECT_EQ(round.Ops()[0].Rx, 5);  // a quarter of the smaller side, as diameter
  EXPECT_EQ(round.Ops()[0].Brush.Style, TrvlBrushStyle::bsClear);
  TrvlRecordingCanvas curved;
  DrawShape(curved, r, skRoundRectangle, 2, clNone, 0, f, 2);
  EXPECT_EQ(curved.Ops()[0].Rx, 20);
}

}  // namespace
