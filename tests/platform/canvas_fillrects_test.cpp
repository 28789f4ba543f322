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

}  // namespace
