#pragma once
// The drawing vocabulary of the built-in icons. Icons are drawn by code on a
// grid of 16 units (the painter is scaled to the image), so the same drawing
// serves a 16-pixel toolbar and a 32-pixel wizard image. Outlines sit on
// half units so one-unit strokes fall on whole pixels at 16 pixels.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

namespace rvlicon {

// The palette: few colours, used the same way in every list.
extern const QColor kInk;     // outlines
extern const QColor kPaper;   // page fill
extern const QColor kLine;    // text lines on a page
extern const QColor kBlue, kLightBlue, kGreen, kRed, kYellow, kOrange, kPurple, kGray, kTeal;

using Draw = void (*)(QPainter&);

// Draws `draw` on a transparent square image of `size` pixels.
QImage Render(int size, Draw draw);

void Outline(QPainter& p, const QColor& color, double width = 1.0);
void Box(QPainter& p, const QRectF& r, const QColor& fill, const QColor& outline = kInk);
void RoundBox(QPainter& p, const QRectF& r, double radius, const QColor& fill, const QColor& outline = kInk);
void Ellipse(QPainter& p, const QRectF& r, const QColor& fill, const QColor& outline = kInk);
void Polygon(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill, const QColor& outline = kInk);
void Polyline(QPainter& p, std::initializer_list<QPointF> pts, const QColor& color, double width = 1.0);
void Line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width = 1.0);
// A straight arrow from a to b with a filled head at b.
void Arrow(QPainter& p, QPointF a, QPointF b, const QColor& color, double head = 3.0, double width = 1.5);
// A quarter-turn arrow for undo (leftward) or redo (rightward).
void TurnArrow(QPainter& p, bool leftward, const QColor& color);

// A sheet with a folded top-right corner, and grey text lines on it.
void Page(QPainter& p, const QRectF& r, const QColor& fill = kPaper);
void TextLines(QPainter& p, double x, double y, double w, int count, double step = 2.0, const QColor& c = kLine);
void Folder(QPainter& p, const QRectF& r, bool open);
void Cylinder(QPainter& p, const QRectF& r, const QColor& fill);
void Magnifier(QPainter& p, QPointF centre, double radius, int sign /* -1, 0, +1 */);
void Printer(QPainter& p);
void Floppy(QPainter& p, const QRectF& r);
void Pencil(QPainter& p, QPointF tip, const QColor& body);
void Scissors(QPainter& p);
void Gear(QPainter& p, QPointF centre, double radius, const QColor& fill);
// A small badge in the bottom-right corner: a plus, a cross or a star.
void PlusBadge(QPainter& p, const QColor& c = kGreen);
void CrossBadge(QPainter& p, const QColor& c = kRed);
// Navigation triangles pointing left or right, with an optional end bar.
void NavTriangle(QPainter& p, bool right, bool bar, const QColor& c = kBlue);
// Thick stroke letters (A B C D E F I M P S T U V X and the digits 0 1),
// drawn into `r`.
void Letter(QPainter& p, char letter, const QRectF& r, const QColor& c, double width = 1.6);
// Horizontal strokes of a text paragraph aligned left, centre, right or both.
void AlignedLines(QPainter& p, int mode /* 0 left, 1 centre, 2 right, 3 justify */);
// A colour swatch under a glyph (font, fill and frame colour buttons).
void Swatch(QPainter& p, const QColor& c);

}  // namespace rvlicon
