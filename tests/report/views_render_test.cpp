// One of each view drawn through the QPainter canvas into a PNG
// (views_render.png in the build folder), for looking at, with a few pixels
// checked.
#include <QImage>
#include <QPainter>

#include "fixed_measurer.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"
#include "views_fixture.h"

namespace {

TEST_F(ViewsTest, OneOfEachViewRendersThroughTheQtCanvas) {
  TViewsReport report;
  auto* memo = Add<TrvlMemoView>(report, "Memo1", 20, 20, 160, 60);
  memo->Color = 0x80FFFF;  // light yellow
  memo->Frame.SetTyp(15);
  memo->Frame.SetWidth(2);
  memo->Frame.SetDropShadow(true);
  memo->Frame.SetShadowColor(0x808080);
  auto* sys = Add<TrvlSysMemoView>(report, "SysMemo1", 220, 20, 160, 60);
  sys->Frame.SetTyp(15);
  sys->Frame.SetStyle(fsDouble);
  sys->Frame.SetColor(0x800000);  // navy
  sys->Color = clWhite;
  auto* dotted = Add<TrvlMemoView>(report, "Memo2", 420, 20, 160, 60);
  dotted->Frame.SetTyp(15);
  dotted->Frame.SetStyle(fsAltDot);
  dotted->Frame.SetWidth(3);
  dotted->Frame.LeftLine().SetStyle(fsSquare);
  auto* ellipse = Add<TrvlShapeView>(report, "Shape1", 20, 110, 120, 70);
  ellipse->Shape = skEllipse;
  ellipse->Color = 0x00A000;  // green
  ellipse->Frame.SetWidth(2);
  auto* diamond = Add<TrvlShapeView>(report, "Shape2", 160, 110, 80, 70);
  diamond->Shape = skDiamond;
  diamond->BrushStyle = 7;  // diagonal cross hatch
  diamond->Frame.SetColor(clBlue);
  auto* round = Add<TrvlShapeView>(report, "Shape3", 260, 110, 100, 70);
  round->Shape = skRoundRectangle;
  round->Color = 0xE0E0FF;
  auto* line = Add<TrvlLineView>(report, "Line1", 380, 110, 200, 70);
  line->SetDesignKind(TrvlCustomLineView::dkArrowBoth);
  line->ArrowSolid = true;
  line->Frame.SetColor(clRed);
  line->Frame.SetWidth(2);
  auto* pic = Add<TrvlPictureView>(report, "Picture1", 20, 200, 120, 90);
  ASSERT_TRUE(pic->Picture.Picture.LoadFromBytes(Fixture("pictures/rgb24.bmp")));
  pic->Frame.SetTyp(15);
  auto* meta = Add<TrvlPictureView>(report, "Picture2", 160, 200, 80, 90);
  ASSERT_TRUE(meta->Picture.Picture.LoadFromBytes(Fixture("pictures/enhanced.emf")));
  auto* rich = Add<TrvlRichView>(report, "Rich1", 260, 200, 120, 90);
  rich->Frame.SetTyp(ftTop | ftBottom);
  rich->Frame.SetStyle(fsDash);
  Add<TrvlSubreport>(report, "Subreport1", 400, 200, 180, 90);

  const double scale = 1.5;
  QImage image(static_cast<int>(600 * scale), static_cast<int>(310 * scale), QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TrvlQtCanvas canvas(painter, 96 * scale);
    for (TrvlComponent* c : report.Objects()) static_cast<TrvlView*>(c)->Draw(&canvas, scale, scale, 0, 0);
  }
  const QString file = QString::fromUtf8(LUMENO_BINARY_DIR) + "/views_render.png";
  ASSERT_TRUE(image.save(file));

  auto at = [&](double x, double y) { return image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)) & 0xFFFFFF; };
  EXPECT_EQ(at(100, 50), 0xFFFF80u);   // memo background (colour values are BGR)
  EXPECT_EQ(at(80, 145), 0x00A000u);   // inside the ellipse
  EXPECT_EQ(at(22, 112), 0xFFFFFFu);   // outside the ellipse, inside its box
  EXPECT_EQ(at(490, 245), 0xC0C0C0u);  // subreport silver
  EXPECT_EQ(at(35, 215), 0xFF0000u);   // top-left of the stretched picture: red
  EXPECT_EQ(at(178, 60), 0x808080u);   // the memo's shadow
}

// Views measure through the installed text measurer, in layout pixels scaled
// to the canvas, whatever fonts the machine has.
TEST_F(ViewsTest, TextIsMeasuredByTheInstalledMeasurer) {
  FixedMeasurer fixed;
  MeasurerScope scope(fixed);
  TViewsReport report;
  auto* sub = Add<TrvlSubreport>(report, "Sub名", 10, 20, 180, 90);
  sub->DesignMode = true;
  sub->Font().SetSize(12);  // 16 layout pixels
  TrvlRecordingCanvas canvas(192);
  sub->Draw(&canvas, 2, 2, 0, 0);
  const TrvlCanvasOp* text = nullptr;
  for (const auto& op : canvas.Ops())
    if (op.Op == TrvlCanvasOp::opText) text = &op;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text, u"Sub名");
  EXPECT_EQ(text->Advances, (std::vector<double>{16, 16, 16, 32}));  // 8, 8, 8, 16 at twice the resolution
  EXPECT_EQ(text->Points.at(0).Y, 20 * 2 + 2 * 2 + 12.8 * 2);         // top, gap, ascent
}

}  // namespace
