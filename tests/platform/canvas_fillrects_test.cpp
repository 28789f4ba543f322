// Filling many rectangles as one shape: the modules of a barcode. Touching
// rectangles at fractional positions leave no lighter seam between them on
// an antialiased device, and a canvas without its own way fills them one by
// one.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"

namespace {

TEST(QtCanvas, FillRectsLeavesNoSeamWhereRectanglesTouch) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TrvlQtCanvas canvas(painter, 96);
    TrvlBrushSpec brush;
    brush.Color = clBlack;
    canvas.SetBrush(brush);
    // Two modules meeting at x = 10.5, two rows meeting at y = 8.5.
    canvas.FillRects({{2.5, 2.5, 10.5, 8.5}, {10.5, 2.5, 18.5, 8.5}, {2.5, 8.5, 18.5, 14.5}});
  }
  for (int y = 4; y < 13; ++y)
    for (int x = 4; x < 17; ++x) EXPECT_EQ(qGray(image.pixel(x, y)), 0) << x << "," << y;
  EXPECT_EQ(qGray(image.pixel(25, 8)), 255);
}

TEST(RecordingCanvas, FillRectsRecordsEachRectangle) {
  TrvlRecordingCanvas canvas;
  canvas.FillRects({{0, 0, 1, 1}, {1, 0, 3, 1}});
  auto fills = canvas.OpsOf(TrvlCanvasOp::opFillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1]->Rect, (TrvlRectF{1, 0, 3, 1}));
}

// The cells of a grid land where its turned axes put them: a quarter turn
// of the grid turns each block of cells with it.
TEST(RecordingCanvas, FillCellsFollowTheGridsAxes) {
  const std::vector<TrvlCell> cells = {{0, 0, 1, 1}, {2, 1, 3, 2}};
  struct Case {
    const char* turn;
    TrvlPointF origin, across, down;
    TrvlRectF second;  // where cells 2..5 of rows 1..3 go
  };
  const Case cases[] = {
      {"none", {10, 20}, {2, 0}, {0, 2}, {14, 22, 20, 26}},
      {"quarter", {10, 20}, {0, -2}, {2, 0}, {12, 10, 16, 16}},
      {"half", {10, 20}, {-2, 0}, {0, -2}, {0, 14, 6, 18}},
      {"three quarters", {10, 20}, {0, 2}, {-2, 0}, {4, 24, 8, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    TrvlRecordingCanvas canvas;
    canvas.FillCells(c.origin, c.across, c.down, cells);
    auto fills = canvas.OpsOf(TrvlCanvasOp::opFillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1]->Rect, c.second);
    EXPECT_DOUBLE_EQ(fills[0]->Rect.Width(), 2);
    EXPECT_DOUBLE_EQ(fills[0]->Rect.Height(), 2);
  }
}

}  // namespace
