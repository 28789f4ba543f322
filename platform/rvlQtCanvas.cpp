/*
 * Adapts the library's drawing calls to a QPainter. It converts colours, points and rectangles
 * into Qt types, and keeps the current font in the canvas itself, since Qt's painter state does
 * not hold it. Text goes through TrvlFontService, which picks a face for each character, and is
 * drawn as glyph runs at the caller's advances. Pictures are converted into QImages, either
 * directly or through an optional TrvlQtImageCache shared across draws. ColorToRGB and the image
 * converters are free functions that other code can use too.
 */
#include "rvlQtCanvas.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>

#include <algorithm>
#include <cmath>

#include "rvlFonts.h"
#include "rvs_unicode.h"

// ColorToRGB yields 0xRRGGBB, so red is the top byte. Example: TColor 0x0000FF (red in 0x00BBGGRR)
// becomes 0xFF0000 and then QColor(255, 0, 0).
QColor ToQColor(TColor c) {
  uint32_t rgb = ColorToRGB(c);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Packs the channels back into 0x00BBGGRR, so QColor(255, 0, 0) gives 0x0000FF. Alpha is dropped.
TColor FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

namespace {

QPolygonF ToPolygon(const std::vector<TrvlPointF>& pts) {
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(pts.size()));
  for (const auto& p : pts) poly << QPointF(p.X, p.Y);
  return poly;
}

QRectF ToQRect(const TrvlRectF& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }
}  // namespace

// Negative values are system colours, and only their low byte picks the case. Ordinary colours
// have their red and blue bytes swapped, so 0x00123456 gives 0x563412.
uint32_t ColorToRGB(TColor color) {
  if (color == clNone) return 0xFFFFFF;
  if (color < 0) {
    // System colours: fixed values of a light theme, so output never depends on the desktop.
    switch (color & 0xFF) {
      case 5: return 0xFFFFFF;   // window
      case 8: return 0x000000;   // window text
      case 15: return 0xF0F0F0;  // button face
      case 16: return 0xA0A0A0;  // button shadow
      case 13: return 0x0078D7;  // highlight
      case 14: return 0xFFFFFF;  // highlight text
      default: return 0x000000;
    }
  }
  uint32_t c = static_cast<uint32_t>(color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TrvlQtCanvas::TrvlQtCanvas(QPainter& painter, double dpi) : p_(painter), dpi_(dpi) {
  p_.setRenderHint(QPainter::Antialiasing, true);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
  p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void TrvlQtCanvas::SetPen(const TrvlPenSpec& pen) {
  // A clear style or the clNone colour disables stroking entirely, so the styles table is never
  // reached with either.
  if (pen.Style == TrvlPenStyle::psClear || pen.Color == clNone) {
    p_.setPen(Qt::NoPen);
    return;
  }
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen};
  QPen qp(ToQColor(pen.Color));
  qp.setWidthF(pen.Width);
  // The table is indexed by the enum's numeric value, so its order must follow TrvlPenStyle's
  // declaration order.
  qp.setStyle(styles[static_cast<int>(pen.Style)]);
  qp.setCapStyle(Qt::FlatCap);
  qp.setJoinStyle(Qt::MiterJoin);
  p_.setPen(qp);
}

void TrvlQtCanvas::SetBrush(const TrvlBrushSpec& brush) {
  if (brush.Style == TrvlBrushStyle::bsClear || brush.Color == clNone) {
    p_.setBrush(Qt::NoBrush);
    return;
  }
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,  Qt::HorPattern,   Qt::VerPattern,
                                          Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
  // As with the pen, this table must follow TrvlBrushStyle's order. A clear style or clNone never
  // reaches it.
  p_.setBrush(QBrush(ToQColor(brush.Color), styles[static_cast<int>(brush.Style)]));
}

void TrvlQtCanvas::Line(TrvlPointF a, TrvlPointF b) { p_.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y)); }

void TrvlQtCanvas::Polyline(const std::vector<TrvlPointF>& points) { p_.drawPolyline(ToPolygon(points)); }

void TrvlQtCanvas::Rectangle(const TrvlRectF& r) { p_.drawRect(ToQRect(r)); }

// Fills with the current brush only, so no outline is drawn, unlike Rectangle, which also strokes
// with the pen.
void TrvlQtCanvas::FillRect(const TrvlRectF& r) { p_.fillRect(ToQRect(r), p_.brush()); }

// One path: a PDF gets one fill of many rectangles instead of one object each.
void TrvlQtCanvas::FillRects(const std::vector<TrvlRectF>& rects) {
  QPainterPath path;
  // Winding fill keeps overlapping rectangles filled. An odd-even rule would punch holes where two
  // of them overlap.
  path.setFillRule(Qt::WindingFill);
  for (const TrvlRectF& r : rects) path.addRect(ToQRect(r));
  p_.fillPath(path, p_.brush());
}

void TrvlQtCanvas::RoundRect(const TrvlRectF& r, double rx, double ry) { p_.drawRoundedRect(ToQRect(r), rx, ry); }

void TrvlQtCanvas::Ellipse(const TrvlRectF& r) { p_.drawEllipse(ToQRect(r)); }

void TrvlQtCanvas::Polygon(const std::vector<TrvlPointF>& points) { p_.drawPolygon(ToPolygon(points)); }

void TrvlQtCanvas::DrawImage(const TrvlRectF& target, const TrvlImage& image) {
  if (image.Empty()) return;
  // With a cache, a picture drawn again is handed over as the same QImage object instead of a
  // fresh conversion.
  if (imageCache_) p_.drawImage(ToQRect(target), imageCache_->Get(image));
  else p_.drawImage(ToQRect(target), QImageFromImage(image));
}

void TrvlQtCanvas::TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) {
  if (text.empty()) return;
  auto& fonts = TrvlFontService::Instance();
  // Font size is in points. Example: 12 pt at 96 dpi gives 12 * 96 / 72 = 16 pixels.
  const double pixelSize = font_.Size * dpi_ / 72.0;
  std::vector<int> faces = fonts.FacesFor(font_, text);
  p_.save();
  p_.translate(origin.X, origin.Y);
  // Qt rotates clockwise for positive angles with y pointing down, so the angle is negated to turn
  // positive Rotation counterclockwise.
  if (font_.Rotation % 360 != 0) p_.rotate(-font_.Rotation);
  p_.setPen(ToQColor(font_.Color));
  // One glyph run per stretch of characters that share a face.
  double x = 0;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    QVector<QPointF> positions;
    double runX = x;
    // Collects the longest stretch of UTF-16 units that share faces[i]. Each unit gets the pen
    // position reached so far.
    while (j < text.size() && faces[j] == faces[i]) {
      positions << QPointF(runX, 0);
      // A character without a given advance adds nothing, so the next glyph lands on the same x.
      runX += j < advances.size() ? advances[j] : 0;
      ++j;
    }
    QRawFont raw = fonts.RawFont(font_, faces[i], pixelSize);
    QString piece = QString::fromUtf16(text.data() + i, static_cast<qsizetype>(j - i));
    QVector<quint32> glyphs = raw.glyphIndexesForString(piece);
    // glyphIndexesForString gives one glyph per code point; keep the position of
    // the first unit of each surrogate pair.
    QVector<QPointF> glyphPos;
    // Positions are per UTF-16 unit, but glyphs are per code point. Example: "a", a surrogate pair
    // and "b" give 4 positions and keep 3, the pair taking the position of its high unit.
    for (size_t k = i; k < j; ++k)
      if (!(IsLowSurrogate(text[k]) && k > i && IsHighSurrogate(text[k - 1])))
        glyphPos << positions[static_cast<qsizetype>(k - i)];
    // Makes the position count equal the glyph count, which the glyph run pairs one to one.
    glyphPos.resize(glyphs.size());
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(glyphPos);
    p_.drawGlyphRun(QPointF(0, 0), run);
    // The next run starts where this one ended. After the loop, x is the total text width used for
    // the decoration lines.
    x = runX;
    i = j;
  }
  if (font_.Style & (fsUnderlineBit | fsStrikeOutBit)) {
    TrvlFontMetrics m = fonts.Metrics(font_);
    // Metrics are given at the service's layout resolution and are scaled to this device's dpi.
    const double k = dpi_ / TrvlFontService::kLayoutDpi;
    QPen pen(ToQColor(font_.Color));
    pen.setWidthF(m.LineThickness * k);
    p_.setPen(pen);
    if (font_.Style & fsUnderlineBit) p_.drawLine(QPointF(0, m.UnderlinePos * k), QPointF(x, m.UnderlinePos * k));
    // The strike-out line sits a third of the ascent above the baseline. The underline uses the
    // font's own underline position.
    if (font_.Style & fsStrikeOutBit) p_.drawLine(QPointF(0, -m.Ascent * k / 3), QPointF(x, -m.Ascent * k / 3));
  }
  p_.restore();
}

void TrvlQtCanvas::ClipRect(const TrvlRectF& r) { p_.setClipRect(ToQRect(r), Qt::IntersectClip); }

void TrvlQtCanvas::Save() {
  p_.save();
  // QPainter's save does not cover font_, so a parallel stack keeps Save and Restore paired for
  // the font as well.
  savedFonts_.push_back(font_);
}

void TrvlQtCanvas::Restore() {
  p_.restore();
  // A Restore without a matching Save leaves the current font as it is.
  if (!savedFonts_.empty()) {
    font_ = savedFonts_.back();
    savedFonts_.pop_back();
  }
}

TrvlImage ImageFromQImage(const QImage& source) {
  TrvlImage img;
  if (source.isNull()) return img;
  // Converting to ARGB32 makes each pixel one 32-bit word, so rows can be copied straight into
  // Pixels.
  QImage q = source.convertToFormat(QImage::Format_ARGB32);
  img.Width = q.width();
  img.Height = q.height();
  img.Pixels.resize(static_cast<size_t>(img.Width) * static_cast<size_t>(img.Height));
  for (int y = 0; y < img.Height; ++y) {
    // Each row is read through scanLine because a QImage row can be longer than Width words. The
    // copy takes only Width of them.
    const auto* row = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
    std::copy(row, row + img.Width, img.Pixels.begin() + static_cast<ptrdiff_t>(y) * img.Width);
  }
  return img;
}

QImage QImageFromImage(const TrvlImage& image) {
  // Assumes Pixels holds Width * Height words in row order, as ImageFromQImage produces.
  QImage q(image.Width, image.Height, QImage::Format_ARGB32);
  for (int y = 0; y < image.Height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(q.scanLine(y));
    std::copy(image.Pixels.begin() + static_cast<ptrdiff_t>(y) * image.Width,
              image.Pixels.begin() + static_cast<ptrdiff_t>(y + 1) * image.Width, row);
  }
  return q;
}

const QImage& TrvlQtImageCache::Get(const TrvlImage& image) {
  // Hashes the size and every pixel by xoring each value in and then multiplying, so equal
  // pictures land on the same key.
  uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
  mix(static_cast<uint64_t>(image.Width));
  mix(static_cast<uint64_t>(image.Height));
  for (uint32_t p : image.Pixels) mix(p);
  const auto same = [&image](const QImage& q) {
    if (q.width() != image.Width || q.height() != image.Height) return false;
    for (int y = 0; y < image.Height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(q.constScanLine(y));
      if (!std::equal(row, row + image.Width, image.Pixels.begin() + static_cast<ptrdiff_t>(y) * image.Width))
        return false;
    }
    return true;
  };
  // Different pictures can share a hash, so every entry under the key is compared pixel by pixel
  // before it is reused.
  auto [first, last] = images_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (same(it->second)) return it->second;
  const int64_t size = static_cast<int64_t>(image.Width) * image.Height;
  // Once stored pictures would pass 16,000,000 pixels (for instance four 2000 x 2000 images), new
  // ones are converted into scratch_. That reference is overwritten by the next over-budget Get.
  if (pixels_ + size > kMaxPixels) {
    scratch_ = QImageFromImage(image);
    return scratch_;
  }
  pixels_ += size;
  return images_.emplace(hash, QImageFromImage(image))->second;
}
