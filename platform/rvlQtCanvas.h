#pragma once
// The canvas on a QPainter: screen widgets, images, PDF files and printers all
// draw through this one class, so they show the same thing.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <unordered_map>

#include "rvlCanvas.h"

class QPainter;

// Pictures turned into QImages once per document: a picture drawn again is
// the same QImage, which a PDF file holds as one image object. Pictures are
// told apart by their pixels; past the budget new ones are not kept.
class TrvlQtImageCache {
 public:
  const QImage& Get(const TrvlImage& image);
  size_t Count() const { return images_.size(); }

 private:
  std::unordered_multimap<uint64_t, QImage> images_;
  int64_t pixels_ = 0;
  QImage scratch_;
  static constexpr int64_t kMaxPixels = 16'000'000;
};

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
  void FillRects(const std::vector<TrvlRectF>& rects) override;
  void RoundRect(const TrvlRectF& r, double rx, double ry) override;
  void Ellipse(const TrvlRectF& r) override;
  void Polygon(const std::vector<TrvlPointF>& points) override;
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override;
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override;
  void Save() override;
  void Restore() override;
  // Pictures go through this cache (kept by the caller for the document).
  void SetImageCache(TrvlQtImageCache* cache) { imageCache_ = cache; }

 private:
  QPainter& p_;
  TrvlQtImageCache* imageCache_ = nullptr;
  double dpi_;
  TrvlFontSpec font_;
  std::vector<TrvlFontSpec> savedFonts_;
};

// A colour of the library (0x00BBGGRR, or a system colour) as Qt's colour,
// and back.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// Converts an image to the canvas' picture form and back.
TrvlImage ImageFromQImage(const QImage& image);
QImage QImageFromImage(const TrvlImage& image);
