#pragma once
// The canvas on a QPainter: screen widgets, images, PDF files and printers all
// draw through this one class, so they show the same thing.
#include "rvlCanvas.h"

class QPainter;
class QImage;

class TrvlQtCanvas : public TrvlCanvas {
 public:
  // `dpi` is the device's resolution in the painter's coordinates (for an
  // image rendered at 2x zoom of a 96-dpi page, 192).
  TrvlQtCanvas(QPainter& painter, double dpi);

  double Dpi() const override { return dpi_; }
  void SetFont(const TrvlFontSpec& font) override { font_ = font; }
  void SetPen(const TrvlPenSpec& pen) override;
  void SetBrush(const TrvlBrushSpec& brush) override;
  void Line(TrvlPointF a, TrvlPointF b) override;
  void Polyline(const std::vector<TrvlPointF>& points) override;
  void Rectangle(const TrvlRectF& r) override;
  void FillRect(const TrvlRectF& r) override;
  void RoundRect(const TrvlRectF& r, double rx, double ry) override;
  void Ellipse(const TrvlRectF& r) override;
  void Polygon(const std::vector<TrvlPointF>& points) override;
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override;
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override;
  void Save() override;
  void Restore() override;

 private:
  QPainter& p_;
  double dpi_;
  TrvlFontSpec font_;
  std::vector<TrvlFontSpec> savedFonts_;
};

// Converts an image to the canvas' picture form and back.
TrvlImage ImageFromQImage(const QImage& image);
QImage QImageFromImage(const TrvlImage& image);
