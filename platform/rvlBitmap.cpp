/*
 * Keeps a picture as a premultiplied ARGB QImage in Impl, together with its width, its height and
 * the pen position for MoveTo and LineTo. Each drawing call that uses the pen or brush builds a
 * short-lived TrvlBitmapPainter, which passes the bitmap's Pen and Brush through a form canvas and
 * then draws on the image with QPainter. Box and Shape turn corner pairs into pixel rectangles
 * that leave out the right and bottom edges. While a side is 0 the image is null, so every drawing
 * call returns at once.
 */
#include "rvlBitmap.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "rvlQtCanvas.h"
#include "rvs_exception.h"

struct TrvlBitmap::Impl {
  QImage image;  // null while a side is 0
  int width = 0, height = 0;
  QPoint pen;
};

namespace {
QFont ToQFont(const TrvlBitmap::FontSpec& f) {
  QFont font(QString::fromStdString(f.Name));
  // Points become pixels at 96 dpi with integer division: 10 pt gives 960 / 72 = 13 pixels. The
  // floor of 1 keeps a size of 0 or below usable.
  font.setPixelSize(std::max(1, f.Size * 96 / 72));
  font.setBold(f.Bold);
  font.setItalic(f.Italic);
  font.setUnderline(f.Underline);
  font.setStrikeOut(f.StrikeOut);
  return font;
}

QString Text(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Corners given in any order, as the canvas of a form takes them: the
// pixels from (x1, y1) up to, not including, (x2, y2).
QRect Box(int x1, int y1, int x2, int y2) {
  // QRect's bottom-right corner is inclusive, hence the -1. Box(10, 10, 0, 0) gives (0,0)..(9,9),
  // which is 10 x 10 pixels.
  return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}
// The shape to draw for those pixels: an outline of a 1-pixel pen runs on
// the outer pixels; without a pen the fill covers them all.
QRectF Shape(const QRect& box, bool pen) {
  // For a 10-pixel box with a pen the shape is 9 wide, so the 1-pixel outline at its edges lands
  // on pixels 0 and 9.
  return pen ? QRectF(box.x(), box.y(), box.width() - 1, box.height() - 1) : QRectF(box.x(), box.y(), box.width(), box.height());
}
}  // namespace

// Draws with the bitmap's pen and brush on its pixels.
class TrvlBitmapPainter {
 public:
  // Lines and rectangles land on whole pixels, as on a form's canvas;
  // curves and text are smoothed.
  TrvlBitmapPainter(TrvlBitmap& b, bool smooth) : p_(&b.d_->image), canvas_(p_, 96) {
    // The shape methods later read the pen style and brush back from p_.
    canvas_.SetPen(b.Pen);
    canvas_.SetBrush(b.Brush);
    p_.setRenderHint(QPainter::Antialiasing, smooth);
  }
  QPainter& P() { return p_; }

 private:
  QPainter p_;
  TrvlQtCanvas canvas_;
};

// The Impl starts with a null image and 0 x 0 size, so the bitmap is Empty until SetSize or
// LoadFromBytes.
TrvlBitmap::TrvlBitmap() : d_(std::make_unique<Impl>()) {}
TrvlBitmap::~TrvlBitmap() = default;
// Each copy owns its own Impl. Resizing one copy or moving its pen does not touch the other.
TrvlBitmap::TrvlBitmap(const TrvlBitmap& other)
    : Pen(other.Pen), Brush(other.Brush), Font(other.Font), d_(std::make_unique<Impl>(*other.d_)) {}
TrvlBitmap& TrvlBitmap::operator=(const TrvlBitmap& other) {
  if (this != &other) {
    *d_ = *other.d_;
    Pen = other.Pen;
    Brush = other.Brush;
    Font = other.Font;
  }
  return *this;
}

int TrvlBitmap::Width() const { return d_->width; }
int TrvlBitmap::Height() const { return d_->height; }

void TrvlBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw EConvertError("A picture is at most " + std::to_string(kMaxSide) + " pixels on each side, not " +
                        std::to_string(width) + " x " + std::to_string(height));
  // Asking for the current size keeps the pixels as they are.
  if (width == Width() && height == Height()) return;
  QImage next;
  // A zero side leaves next null.
  if (width > 0 && height > 0) {
    next = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    next.fill(Qt::white);
    if (!d_->image.isNull()) {
      QPainter p(&next);
      // The old pixels are drawn at (0,0) and clipped to the new size. Going from 100 x 50 to 60 x
      // 80 keeps columns 0-59 of rows 0-49, and rows 50-79 are white.
      p.drawImage(0, 0, d_->image);
    }
  }
  d_->image = std::move(next);
  d_->width = width;
  d_->height = height;
}

void TrvlBitmap::MoveTo(int x, int y) { d_->pen = QPoint(x, y); }

void TrvlBitmap::LineTo(int x, int y) {
  // On an empty bitmap the pen still moves.
  if (!Empty()) {
    TrvlBitmapPainter p(*this, false);
    p.P().drawLine(d_->pen, QPoint(x, y));
  }
  d_->pen = QPoint(x, y);
}

void TrvlBitmap::Rectangle(int x1, int y1, int x2, int y2) {
  if (Empty()) return;
  TrvlBitmapPainter p(*this, false);
  // Without a pen, the fill covers the whole box.
  p.P().drawRect(Shape(Box(x1, y1, x2, y2), p.P().pen().style() != Qt::NoPen));
}

void TrvlBitmap::Ellipse(int x1, int y1, int x2, int y2) {
  if (Empty()) return;
  TrvlBitmapPainter p(*this, true);
  p.P().drawEllipse(Shape(Box(x1, y1, x2, y2), p.P().pen().style() != Qt::NoPen));
}

void TrvlBitmap::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (Empty()) return;
  TrvlBitmapPainter p(*this, true);
  // The corner sizes are diameters and are halved to radii: 20 and 10 give 10 and 5.
  p.P().drawRoundedRect(Shape(Box(x1, y1, x2, y2), p.P().pen().style() != Qt::NoPen), cornerWidth / 2.0,
                        cornerHeight / 2.0);
}

void TrvlBitmap::FillRect(int x1, int y1, int x2, int y2) {
  if (Empty()) return;
  TrvlBitmapPainter p(*this, false);
  // No Shape step here, so exactly the box's pixels are filled and no outline is drawn.
  p.P().fillRect(Box(x1, y1, x2, y2), p.P().brush());
}

void TrvlBitmap::TextOut(int x, int y, std::string_view utf8) {
  if (Empty()) return;
  TrvlBitmapPainter p(*this, true);
  QFont font = ToQFont(Font);
  QFontMetrics m(font);
  QString text = Text(utf8);
  QRect box(x, y, m.horizontalAdvance(text), m.height());
  // The background covers the advance width and one line height of the font. It is skipped for a
  // clear brush or a clNone colour.
  if (Brush.Style != TrvlBrushStyle::bsClear && Brush.Color != clNone) p.P().fillRect(box, ToQColor(Brush.Color));
  p.P().setFont(font);
  // The text colour comes from Font.Color, not from the pen.
  p.P().setPen(ToQColor(Font.Color));
  // The baseline goes one ascent below y, so (x, y) is the text's top left.
  p.P().drawText(QPoint(x, y + m.ascent()), text);
}

int TrvlBitmap::TextWidth(std::string_view utf8) const { return QFontMetrics(ToQFont(Font)).horizontalAdvance(Text(utf8)); }
// This is one line's height, whatever the text.
int TrvlBitmap::TextHeight(std::string_view) const { return QFontMetrics(ToQFont(Font)).height(); }

TColor TrvlBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clNone;
  return FromQColor(d_->image.pixelColor(x, y));
}

void TrvlBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  d_->image.setPixelColor(x, y, ToQColor(color));
}

void TrvlBitmap::Draw(int x, int y, const TrvlBitmap& picture) {
  if (Empty() || picture.Empty()) return;
  QPainter p(&d_->image);
  // Only the two images are involved: the painter has no pen or brush, and by default QPainter
  // composes with source-over, so the picture's alpha blends.
  p.drawImage(x, y, picture.d_->image);
}

void TrvlBitmap::StretchDraw(int x1, int y1, int x2, int y2, const TrvlBitmap& picture) {
  if (Empty() || picture.Empty()) return;
  QPainter p(&d_->image);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // The rectangle is widened after Box, so the target also takes in column x2 and row y2. For
  // example, (0,0,10,10) stretches the picture over 11 x 11 pixels.
  p.drawImage(QRectF(Box(x1, y1, x2, y2).adjusted(0, 0, 1, 1)), picture.d_->image);
}

bool TrvlBitmap::LoadFromBytes(std::string_view bytes, std::string& error) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
    error = "not a picture this system reads";
    return false;
  }
  // If the picture is too large, nothing in the Impl has changed yet, so the old picture stays.
  if (image.width() > kMaxSide || image.height() > kMaxSide) {
    error = "a picture of " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
            " pixels is too large";
    return false;
  }
  // This converts to the same format that SetSize creates, so loaded and sized pictures draw the
  // same way.
  d_->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  d_->width = image.width();
  d_->height = image.height();
  return true;
}

std::string TrvlBitmap::Encode(const char* format) const {
  if (Empty()) return {};
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  d_->image.save(&buffer, format);
  return data.toStdString();
}

TrvlImage TrvlBitmap::Image() const { return ImageFromQImage(d_->image); }
