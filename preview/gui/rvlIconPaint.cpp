/*
 * Draws toolbar icons with QPainter on a 16 by 16 unit grid that Render scales to the requested
 * pixel size. Each shape helper sets its own pen and brush before drawing, so helpers can be
 * called in any order, and later shapes paint over earlier ones. Composite helpers such as Page,
 * Folder, Printer and Magnifier build their pictures from the basic shapes. Letter draws a small
 * stroke font from a fixed table.
 */
#include "rvlIconPaint.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace rvlicon {

const QColor kInk(0x3a, 0x3f, 0x47);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kLine(0x9a, 0xa3, 0xad);
const QColor kBlue(0x2f, 0x6f, 0xd0);
const QColor kLightBlue(0xa9, 0xcb, 0xf5);
const QColor kGreen(0x2e, 0x9a, 0x44);
const QColor kRed(0xd0, 0x3a, 0x2e);
const QColor kYellow(0xf4, 0xc4, 0x30);
const QColor kOrange(0xe8, 0x82, 0x1e);
const QColor kPurple(0x86, 0x4f, 0xc4);
const QColor kGray(0x8c, 0x93, 0x9b);
const QColor kTeal(0x1f, 0x9c, 0x9c);

// The image starts transparent and is drawn with antialiasing. For example, a size of 32 gives a
// scale of 2, so one grid unit is two pixels. The painter ends before the image is returned, so
// all drawing is finished.
QImage Render(int size, Draw draw) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.scale(size / 16.0, size / 16.0);
  draw(p);
  p.end();
  return img;
}

void Outline(QPainter& p, const QColor& color, double width) {
  QPen pen(color, width);
  // Miter joins and flat caps keep rectangle corners square and line ends exact on the grid.
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
}

void Box(QPainter& p, const QRectF& r, const QColor& fill, const QColor& outline) {
  Outline(p, outline);
  p.setBrush(fill);
  p.drawRect(r);
}

void RoundBox(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& outline) {
  Outline(p, outline);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

void Ellipse(QPainter& p, const QRectF& r, const QColor& fill, const QColor& outline) {
  Outline(p, outline);
  p.setBrush(fill);
  p.drawEllipse(r);
}

void Polygon(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill, const QColor& outline) {
  Outline(p, outline);
  p.setBrush(fill);
  p.drawPolygon(QPolygonF(QList<QPointF>(pts)));
}

void Polyline(QPainter& p, std::initializer_list<QPointF> pts, const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  // No brush is set, so an open polyline is never filled.
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF(QList<QPointF>(pts)));
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLine(a, b);
}

// The head's base sits `head` units back from b along the line, with its corners 0.8 × head to
// each side. For example, a=(2,8), b=(14,8), head 3 gives base (11,8) and corners (11,10.4) and
// (11,5.6). A zero-length arrow draws nothing.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& color, double head, double width) {
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double len = std::hypot(dx, dy);
  if (len <= 0) return;
  const double ux = dx / len, uy = dy / len;
  const QPointF base(b.x() - ux * head, b.y() - uy * head);
  Line(p, a, base, color, width);
  const QPointF left(base.x() - uy * head * 0.8, base.y() + ux * head * 0.8);
  const QPointF right(base.x() + uy * head * 0.8, base.y() - ux * head * 0.8);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(QPolygonF({b, left, right}));
}

void TurnArrow(QPainter& p, bool leftward, const QColor& color) {
  // An arc over the top, ending in a head pointing down on one side.
  QPainterPath path;
  const QRectF arc(3, 4, 10, 10);
  // Qt angles run counter-clockwise from three o'clock. Leftward starts at -10 degrees and sweeps
  // 170 over the top to end on the left, and the other way mirrors it; the triangle then puts a
  // downward head under the open end.
  if (leftward) {
    path.arcMoveTo(arc, -10);
    path.arcTo(arc, -10, 170);
  } else {
    path.arcMoveTo(arc, 190);
    path.arcTo(arc, 190, -170);
  }
  QPen pen(color, 2.0);
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  if (leftward)
    p.drawPolygon(QPolygonF({QPointF(0.5, 8.5), QPointF(6.5, 8.5), QPointF(3.5, 12.5)}));
  else
    p.drawPolygon(QPolygonF({QPointF(9.5, 8.5), QPointF(15.5, 8.5), QPointF(12.5, 12.5)}));
}

void Page(QPainter& p, const QRectF& r, const QColor& fill) {
  // The folded corner is 30% of the shorter side; for example, a 10 by 14 page gets a fold of 3.
  // The polygon cuts that corner off, and the polyline draws the crease.
  const double fold = std::min(r.width(), r.height()) * 0.3;
  Polygon(p,
          {r.topLeft(), QPointF(r.right() - fold, r.top()), QPointF(r.right(), r.top() + fold), r.bottomRight(),
           r.bottomLeft()},
          fill);
  Polyline(p, {QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
               QPointF(r.right(), r.top() + fold)},
           kInk, 1.0);
}

void TextLines(QPainter& p, double x, double y, double w, int count, double step, const QColor& c) {
  for (int i = 0; i < count; ++i) {
    // Every third line is 60% as long, which breaks up the block like paragraph ends.
    const double len = (i % 3 == 2) ? w * 0.6 : w;
    Line(p, QPointF(x, y + i * step), QPointF(x + len, y + i * step), c, 1.0);
  }
}

void Folder(QPainter& p, const QRectF& r, bool open) {
  // The back panel carries a tab over the left 40% of the width. The front is a slanted panel when
  // open and a box 4 units down when closed, drawn over the back.
  const double tab = r.width() * 0.4;
  Polygon(p,
          {QPointF(r.left(), r.top() + 2), QPointF(r.left() + 1, r.top()), QPointF(r.left() + tab, r.top()),
           QPointF(r.left() + tab + 1.5, r.top() + 2), QPointF(r.right(), r.top() + 2), r.bottomRight(),
           r.bottomLeft()},
          QColor(0xe0, 0xa8, 0x30));
  if (open)
    Polygon(p,
            {QPointF(r.left() + 2.5, r.top() + 5), QPointF(r.right() + 1.5, r.top() + 5),
             QPointF(r.right(), r.bottom()), r.bottomLeft()},
            kYellow);
  else
    Box(p, QRectF(r.left(), r.top() + 4, r.width(), r.height() - 4), kYellow);
}

void Cylinder(QPainter& p, const QRectF& r, const QColor& fill) {
  // The caps are 28% of the height. The body's sides and the lower half of the bottom ellipse are
  // one filled path, and the lighter top ellipse is drawn over the body's straight top edge.
  const double cap = r.height() * 0.28;
  QPainterPath body;
  body.moveTo(r.left(), r.top() + cap / 2);
  body.lineTo(r.left(), r.bottom() - cap / 2);
  body.arcTo(QRectF(r.left(), r.bottom() - cap, r.width(), cap), 180, 180);
  body.lineTo(r.right(), r.top() + cap / 2);
  Outline(p, kInk);
  p.setBrush(fill);
  p.drawPath(body);
  p.setBrush(fill.lighter(135));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
}

void Magnifier(QPainter& p, QPointF c, double radius, int sign) {
  // The handle is drawn first so the lens covers its inner end.
  Line(p, QPointF(c.x() + radius * 0.7, c.y() + radius * 0.7), QPointF(c.x() + radius * 1.9, c.y() + radius * 1.9),
       kInk, 2.5);
  Ellipse(p, QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), QColor(0xe6, 0xf1, 0xfd), kInk);
  const double s = radius * 0.55;
  // A sign of 0 draws a plain lens, a negative sign a minus, and a positive sign a plus.
  if (sign != 0) Line(p, QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()), kInk, 1.5);
  if (sign > 0) Line(p, QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s), kInk, 1.5);
}

void Printer(QPainter& p) {
  Box(p, QRectF(4.5, 1.5, 7, 5), kPaper);
  RoundBox(p, QRectF(1.5, 6.5, 13, 6), 1.0, kGray);
  Box(p, QRectF(4.5, 10.5, 7, 4), kPaper);
  TextLines(p, 5.5, 12.0, 5, 2, 1.5);
  Line(p, QPointF(11.5, 8.5), QPointF(13, 8.5), kGreen, 1.0);
}

void Floppy(QPainter& p, const QRectF& r) {
  // One unit is a thirteenth of the width, so a 13-wide rectangle lays out directly in grid units.
  const double u = r.width() / 13.0;
  Polygon(p,
          {r.topLeft(), QPointF(r.right() - 2 * u, r.top()), QPointF(r.right(), r.top() + 2 * u), r.bottomRight(),
           r.bottomLeft()},
          kBlue);
  Box(p, QRectF(r.left() + 3 * u, r.top(), 6 * u, 4 * u), QColor(0xdd, 0xe3, 0xea));
  Box(p, QRectF(r.left() + 2 * u, r.top() + 7 * u, r.width() - 4 * u, r.height() - 7 * u), kPaper);
}

void Pencil(QPainter& p, QPointF tip, const QColor& body) {
  const double x = tip.x(), y = tip.y();
  // The body runs up and to the right about 12 units from the tip. The second polygon repaints the
  // tip triangle in a wood colour.
  Polygon(p, {QPointF(x, y), QPointF(x + 1, y - 3), QPointF(x + 10, y - 12), QPointF(x + 12, y - 10),
              QPointF(x + 3, y - 1)},
          body);
  Polygon(p, {QPointF(x, y), QPointF(x + 1, y - 3), QPointF(x + 3, y - 1)}, QColor(0xf3, 0xd9, 0xb1));
}

void Scissors(QPainter& p) {
  Line(p, QPointF(4, 1), QPointF(10.5, 10), kInk, 1.5);
  Line(p, QPointF(12, 1), QPointF(5.5, 10), kInk, 1.5);
  // The handle rings have a transparent fill, so only their outlines show.
  Ellipse(p, QRectF(1.5, 9.5, 4.5, 4.5), Qt::transparent, kRed);
  Ellipse(p, QRectF(10, 9.5, 4.5, 4.5), Qt::transparent, kRed);
}

void Gear(QPainter& p, QPointF c, double radius, const QColor& fill) {
  QPolygonF teeth;
  // There are 16 vertices 22.5 degrees apart, alternating between the full radius and 72% of it,
  // which gives 8 teeth.
  for (int i = 0; i < 16; ++i) {
    const double a = i * std::numbers::pi / 8;
    const double r = (i % 2 == 0) ? radius : radius * 0.72;
    teeth << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
  }
  Outline(p, kInk);
  p.setBrush(fill);
  p.drawPolygon(teeth);
  p.setBrush(kPaper);
  p.drawEllipse(c, radius * 0.3, radius * 0.3);
}

void PlusBadge(QPainter& p, const QColor& c) {
  // Badges sit in the lower-right 7 by 7 corner, over whatever the icon drew before them.
  Ellipse(p, QRectF(9, 9, 7, 7), c, c.darker(130));
  Line(p, QPointF(10.5, 12.5), QPointF(14.5, 12.5), kPaper, 1.5);
  Line(p, QPointF(12.5, 10.5), QPointF(12.5, 14.5), kPaper, 1.5);
}

void CrossBadge(QPainter& p, const QColor& c) {
  Ellipse(p, QRectF(9, 9, 7, 7), c, c.darker(130));
  Line(p, QPointF(11, 11), QPointF(14, 14), kPaper, 1.5);
  Line(p, QPointF(14, 11), QPointF(11, 14), kPaper, 1.5);
}

void NavTriangle(QPainter& p, bool right, bool bar, const QColor& c) {
  if (right)
    Polygon(p, {QPointF(5, 3), QPointF(11, 8), QPointF(5, 13)}, c, c.darker(140));
  else
    Polygon(p, {QPointF(11, 3), QPointF(5, 8), QPointF(11, 13)}, c, c.darker(140));
  // The bar sits beyond the triangle's point, at the right for a forward arrow and at the left for
  // a backward one.
  if (bar) Box(p, QRectF(right ? 11.5 : 2.5, 3.5, 2, 9), c, c.darker(140));
}

namespace {
// Letter strokes on a 4 x 6 grid (x right, y down); each inner list is one stroke.
struct Stroke {
  char letter;
  std::vector<std::vector<QPointF>> lines;
};

// Lookup is a linear search, and a letter missing from the table draws nothing.
const std::vector<Stroke>& Strokes() {
  static const std::vector<Stroke> kStrokes = {
      {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.8, 3.8}, {3.2, 3.8}}}},
      {'B', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}, {{0, 0}, {2.8, 0}, {3.7, 0.8}, {3.7, 2.2}, {2.8, 3}}}},
      {'C', {{{4, 0.8}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5.2}}}},
      {'D', {{{0, 0}, {0, 6}, {2.5, 6}, {4, 4.5}, {4, 1.5}, {2.5, 0}, {0, 0}}}},
      {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
      {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
      {'I', {{{2, 0}, {2, 6}}, {{0.8, 0}, {3.2, 0}}, {{0.8, 6}, {3.2, 6}}}},
      {'M', {{{0, 6}, {0, 0}, {2, 3.5}, {4, 0}, {4, 6}}}},
      {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
      {'S', {{{4, 0.8}, {3, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 3}, {3, 3}, {4, 4}, {4, 5}, {3, 6}, {1, 6}, {0, 5.2}}}},
      {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
      {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
      {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
      {'0', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
      {'1', {{{1, 1}, {2, 0}, {2, 6}}, {{1, 6}, {3, 6}}}},
  };
  return kStrokes;
}
}  // namespace

void Letter(QPainter& p, char letter, const QRectF& r, const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  for (const auto& s : Strokes()) {
    if (s.letter != letter) continue;
    for (const auto& line : s.lines) {
      QPolygonF poly;
      for (const auto& pt : line)
        poly << QPointF(r.left() + pt.x() * r.width() / 4.0, r.top() + pt.y() * r.height() / 6.0);
      p.drawPolyline(poly);
    }
  }
}

void AlignedLines(QPainter& p, int mode) {
  const double widths[] = {12, 8, 11, 6, 10};
  for (int i = 0; i < 5; ++i) {
    const double w = mode == 3 ? 12 : widths[i];
    const double x = mode == 0 || mode == 3 ? 2 : mode == 1 ? 8 - w / 2 : 14 - w;
    Line(p, QPointF(x, 2.5 + i * 2.5), QPointF(x + w, 2.5 + i * 2.5), kInk, 1.0);
  }
}

// This is a bar across the bottom of the icon that shows the current colour.
void Swatch(QPainter& p, const QColor& c) { Box(p, QRectF(1.5, 12.5, 13, 3), c, c.darker(140)); }

}  // namespace rvlicon
