/*
 * Device-space drawing for views: a view's placement becomes a rounded pixel rectangle,
 * backgrounds and hatches are filled, and each frame side is stroked with its own style, width and
 * colour. Solid and double sides are lengthened at the corners by half the width of the meeting
 * side so the corners close; dashed styles are drawn with 1-pixel pens. Also computes the text
 * rectangle inside frame and gaps, and draws lines with arrowheads and simple shapes. Widths pass
 * through PixelWidth, so a visible line is at least one pixel wide.
 */
#include "rvlViewDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Styles not listed, including solid, double, alternate dots and squares, map to a solid pen.
TrvlPenStyle PenStyleOf(TrvlFrameStyle s) {
  switch (s) {
    case fsDash: return TrvlPenStyle::psDash;
    case fsDot: return TrvlPenStyle::psDot;
    case fsDashDot: return TrvlPenStyle::psDashDot;
    case fsDashDotDot: return TrvlPenStyle::psDashDotDot;
    default: return TrvlPenStyle::psSolid;
  }
}

// Only brush styles 2 to 7 count as hatches; every other value is treated as not hatched.
bool IsHatch(int brushStyle) { return brushStyle >= 2 && brushStyle <= 7; }

// One side of a frame: the edge from `from` to `to` (an axis-parallel
// segment), its line, and how far each end reaches past the corner.
struct Side {
  TrvlPointF from, to;
  const TrvlFrameLine* line;
  double extendFrom, extendTo;  // device pixels along the edge
  TrvlPointF outward;           // unit vector away from the view's inside
};

TrvlPointF Along(const Side& s) {
  double dx = s.to.X - s.from.X, dy = s.to.Y - s.from.Y;
  double len = std::hypot(dx, dy);
  // A zero-length edge gives the zero vector, so Moved leaves points where they are.
  return len > 0 ? TrvlPointF{dx / len, dy / len} : TrvlPointF{0, 0};
}

TrvlPointF Moved(TrvlPointF p, TrvlPointF dir, double by) { return {p.X + dir.X * by, p.Y + dir.Y * by}; }

void StrokeSegment(TrvlCanvas& canvas, TrvlPointF a, TrvlPointF b, double width, TrvlPenStyle style, TColor color) {
  canvas.SetPen(TrvlPenSpec{width, style, color});
  canvas.Line(a, b);
}

// Dots (fsAltDot) or squares (fsSquare) of the line width, one width apart.
void DrawDotted(TrvlCanvas& canvas, const Side& s, double w, TColor viewColor) {
  TrvlPointF d = Along(s);
  double len = std::hypot(s.to.X - s.from.X, s.to.Y - s.from.Y);
  double half = w / 2;
  // Across-the-edge direction: a horizontal edge with d = (1, 0) gives n = (0, 1).
  TrvlPointF n = {std::fabs(d.Y), std::fabs(d.X)};  // across the edge
  // A band one line width across the edge is filled in the view's colour, so the gaps between dots
  // show that colour.
  if (viewColor != clNone) {
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, viewColor});
    TrvlPointF a = Moved(s.from, n, -half), b = Moved(s.to, n, half);
    canvas.FillRect({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
  }
  canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, s.line->Color()});
  // A clear pen keeps the dots free of outlines.
  canvas.SetPen(TrvlPenSpec{1, TrvlPenStyle::psClear, s.line->Color()});
  // Dots one width long start every two widths; with len 10 and w 2, t is 0, 4 and 8 (8 + 2 ≤
  // 10.5), giving centres at 1, 5 and 9.
  for (double t = 0; t + w <= len + 0.5; t += 2 * w) {
    TrvlPointF c = Moved(s.from, d, t + half);
    TrvlRectF r{c.X - half, c.Y - half, c.X + half, c.Y + half};
    // At one pixel wide an alternate dot is drawn as a square.
    if (s.line->Style() == fsAltDot && w > 1) canvas.Ellipse(r);
    else canvas.FillRect(r);
  }
}

void DrawSide(TrvlCanvas& canvas, const Side& s, double scale, TColor viewColor) {
  const TrvlFrameLine& line = *s.line;
  // Sides with no colour or zero width draw nothing.
  if (line.Color() == clNone || line.Width() == 0) return;
  double w = PixelWidth(line.Width(), scale);
  TrvlPointF d = Along(s);
  switch (line.Style()) {
    case fsSolid:
      // Extending both ends by the meeting sides' half widths fills the corner squares.
      StrokeSegment(canvas, Moved(s.from, d, -s.extendFrom), Moved(s.to, d, s.extendTo), w, TrvlPenStyle::psSolid,
                    line.Color());
      break;
    case fsDouble: {
      // Two lines one width outside and inside the edge; the outer one reaches
      // the outer corner, the inner one stops at the inner corner.
      if (viewColor != clNone) StrokeSegment(canvas, s.from, s.to, w, TrvlPenStyle::psSolid, viewColor);
      // The two lines sit one width outside and inside the edge. With w 2 and equal widths the
      // reach is 1: the outer line extends 3 = 2 + 1 pixels past the corner, meeting the
      // neighbour's outer line, and the inner line is shortened by 1, stopping at the near edge of
      // the neighbour's inner line.
      TrvlPointF outA = Moved(s.from, s.outward, w), outB = Moved(s.to, s.outward, w);
      TrvlPointF inA = Moved(s.from, s.outward, -w), inB = Moved(s.to, s.outward, -w);
      StrokeSegment(canvas, Moved(outA, d, -3 * s.extendFrom), Moved(outB, d, 3 * s.extendTo), w,
                    TrvlPenStyle::psSolid, line.Color());
      StrokeSegment(canvas, Moved(inA, d, s.extendFrom), Moved(inB, d, -s.extendTo), w, TrvlPenStyle::psSolid,
                    line.Color());
      break;
    }
    case fsAltDot:
    case fsSquare: DrawDotted(canvas, s, w, viewColor); break;
    // Dashed and dotted sides use a 1-pixel pen and are not extended at the corners.
    default: StrokeSegment(canvas, s.from, s.to, 1, PenStyleOf(line.Style()), line.Color()); break;
  }
}

// Half the width of a meeting side when it is drawn with closed corners.
double CornerReach(const TrvlFrame& frame, TrvlFrameType side, const TrvlFrameLine& line, double scale) {
  // Absent, invisible and non-solid, non-double sides reach zero, so the sides meeting them are
  // not extended.
  if (!frame.Has(side) || line.Color() == clNone || line.Width() == 0) return 0;
  if (line.Style() != fsSolid && line.Style() != fsDouble) return 0;
  return PixelWidth(line.Width(), scale) / 2;
}

void SetFillBrush(TrvlCanvas& canvas, TColor color, int brushStyle, const TrvlFrame& frame) {
  // A hatch takes precedence and uses the frame's colour; a solid fill needs brush style 0 and a
  // colour, everything else leaves the shape unfilled.
  if (IsHatch(brushStyle))
    canvas.SetBrush(TrvlBrushSpec{static_cast<TrvlBrushStyle>(brushStyle), frame.Color()});
  else if (color != clNone && brushStyle == 0)
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, color});
  else
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsClear, clNone});
}

}  // namespace

// Rounded and never below 1: width 0.5 at scale 1.5 gives 1, width 2 gives 3.
double PixelWidth(double width, double scale) { return std::max(1.0, std::round(width * scale)); }

TrvlRectF ViewPixelRect(const TrvlViewPlacement& at, const TrvlFrame& frame) {
  // Each edge is rounded separately, so neighbouring views share pixel edges exactly.
  TrvlRectF r{std::round(at.OffsetX + at.ScaleX * at.AbsLeft), std::round(at.OffsetY + at.ScaleY * at.AbsTop),
              std::round(at.OffsetX + at.ScaleX * (at.AbsLeft + at.Width)),
              std::round(at.OffsetY + at.ScaleY * (at.AbsTop + at.Height))};
  // The shadow is taken off the right and bottom so the view and its shadow together stay within
  // the placement.
  if (frame.DropShadow()) {
    r.Right -= std::round(at.ScaleX * frame.ShadowWidth());
    r.Bottom -= std::round(at.ScaleY * frame.ShadowWidth());
  }
  return r;
}

void DrawViewBackground(TrvlCanvas& canvas, const TrvlRectF& rect, TColor color, int brushStyle,
                        const TrvlFrame& frame) {
  // The solid colour goes first and the hatch, in the frame's colour, is laid over it.
  if (color != clNone) {
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, color});
    canvas.FillRect(rect);
  }
  if (IsHatch(brushStyle)) {
    canvas.SetBrush(TrvlBrushSpec{static_cast<TrvlBrushStyle>(brushStyle), frame.Color()});
    canvas.FillRect(rect);
  }
}

void DrawViewFrame(TrvlCanvas& canvas, const TrvlRectF& rect, const TrvlFrame& frame, double scaleX, double scaleY,
                   TColor viewColor) {
  if (frame.DropShadow() && frame.ShadowColor() != clNone) {
    // The shadow is two strips shifted by the shadow width: one down the right side starting below
    // the top, one along the bottom starting right of the left edge.
    double sx = std::round(scaleX * frame.ShadowWidth()), sy = std::round(scaleY * frame.ShadowWidth());
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, frame.ShadowColor()});
    canvas.FillRect({rect.Right, rect.Top + sy, rect.Right + sx, rect.Bottom + sy});
    canvas.FillRect({rect.Left + sx, rect.Bottom, rect.Right + sx, rect.Bottom + sy});
  }
  // An absent, invisible or zero-width frame still gets its shadow above.
  if (frame.Typ() == 0 || frame.Color() == clNone || frame.Width() == 0) return;
  // All four sides use the horizontal scale for their widths.
  const double s = scaleX;
  double reachL = CornerReach(frame, ftLeft, frame.LeftLine(), s);
  double reachR = CornerReach(frame, ftRight, frame.RightLine(), s);
  double reachT = CornerReach(frame, ftTop, frame.TopLine(), s);
  double reachB = CornerReach(frame, ftBottom, frame.BottomLine(), s);
  const double l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // Each side gets the reaches of the two sides meeting its ends and an outward unit vector;
  // vertical sides run top to bottom, horizontal ones left to right.
  if (frame.Has(ftLeft)) DrawSide(canvas, {{l, t}, {l, b}, &frame.LeftLine(), reachT, reachB, {-1, 0}}, s, viewColor);
  if (frame.Has(ftRight)) DrawSide(canvas, {{r, t}, {r, b}, &frame.RightLine(), reachT, reachB, {1, 0}}, s, viewColor);
  if (frame.Has(ftTop)) DrawSide(canvas, {{l, t}, {r, t}, &frame.TopLine(), reachL, reachR, {0, -1}}, s, viewColor);
  if (frame.Has(ftBottom))
    DrawSide(canvas, {{l, b}, {r, b}, &frame.BottomLine(), reachL, reachR, {0, 1}}, s, viewColor);
}

TrvlRectF ViewTextRect(const TrvlRectF& rect, const TrvlFrame& frame, double gapX, double gapY, double scaleX,
                       double scaleY) {
  // A side's inset is (pixel width − 1) / 2 rounded, e.g. width 3 at scale 1 insets 1, and with
  // gapX 2 the text starts 3 pixels right of the edge.
  auto inset = [&](TrvlFrameType side, const TrvlFrameLine& line) {
    if (!frame.Has(side)) return 0.0;
    return std::round((PixelWidth(line.Width(), scaleX) - 1) / 2);
  };
  // The + 1 on the right and bottom widens the rectangle by one pixel on those sides.
  return {rect.Left + inset(ftLeft, frame.LeftLine()) + std::round(scaleX * gapX),
          rect.Top + inset(ftTop, frame.TopLine()) + std::round(scaleY * gapY),
          rect.Right - inset(ftRight, frame.RightLine()) - std::round(scaleX * gapX) + 1,
          rect.Bottom - inset(ftBottom, frame.BottomLine()) - std::round(scaleY * gapY) + 1};
}

namespace {
void DrawArrowHead(TrvlCanvas& canvas, TrvlPointF tip, TrvlPointF from, const TrvlArrows& arrows, double scale,
                   TColor color) {
  double dx = tip.X - from.X, dy = tip.Y - from.Y, len = std::hypot(dx, dy);
  // Coincident points give no direction, so no head is drawn.
  if (len == 0) return;
  TrvlPointF d{dx / len, dy / len}, n{-d.Y, d.X};
  // The base lies Length back from the tip along the line, with the wings Width to either side of
  // it.
  TrvlPointF base = Moved(tip, d, -arrows.Length * scale);
  TrvlPointF w1 = Moved(base, n, arrows.Width * scale), w2 = Moved(base, n, -arrows.Width * scale);
  if (arrows.Solid) {
    canvas.SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsSolid, color});
    canvas.Polygon({tip, w1, w2});
  } else {
    canvas.Polyline({w1, tip, w2});
  }
}
}  // namespace

void DrawLineWithArrows(TrvlCanvas& canvas, TrvlPointF a, TrvlPointF b, const TrvlFrame& frame,
                        const TrvlArrows& arrows, double scale) {
  if (frame.Color() == clNone || frame.Width() == 0) return;
  double w = PixelWidth(frame.Width(), scale);
  TrvlPenStyle style = PenStyleOf(frame.Style());
  // Only a solid line uses the full width; patterned lines get a 1-pixel pen.
  canvas.SetPen(TrvlPenSpec{style == TrvlPenStyle::psSolid ? w : 1, style, frame.Color()});
  canvas.Line(a, b);
  // The pen is reset to solid at full width, so arrowheads are solid even on a dashed line.
  canvas.SetPen(TrvlPenSpec{w, TrvlPenStyle::psSolid, frame.Color()});
  if (arrows.End) DrawArrowHead(canvas, b, a, arrows, scale, frame.Color());
  if (arrows.Start) DrawArrowHead(canvas, a, b, arrows, scale, frame.Color());
}

void DrawShape(TrvlCanvas& canvas, const TrvlRectF& rect, TrvlShapeKind kind, int curve, TColor color,
               int brushStyle, const TrvlFrame& frame, double scale) {
  TrvlPenStyle style = PenStyleOf(frame.Style());
  double w = PixelWidth(frame.Width(), scale);
  // An invisible frame clears the pen, so only the fill is drawn.
  if (frame.Color() == clNone || frame.Width() == 0)
    canvas.SetPen(TrvlPenSpec{1, TrvlPenStyle::psClear, clNone});
  else
    canvas.SetPen(TrvlPenSpec{style == TrvlPenStyle::psSolid ? w : 1, style, frame.Color()});
  SetFillBrush(canvas, color, brushStyle, frame);
  const double l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  const double cx = (l + r) / 2, cy = (t + b) / 2;
  switch (kind) {
    case skRectangle: canvas.Rectangle(rect); break;
    case skRoundRectangle: {
      // Curve 0 takes a quarter of the shorter side, otherwise curve × 10 × scale; the radius is
      // half of that, capped at half the shorter side. For a 40 × 100 rectangle at scale 1, curve
      // 0 gives radius 5, curve 3 gives 15, curve 5 gives min(25, 20) = 20.
      double d = curve == 0 ? std::min(rect.Width(), rect.Height()) / 4 : curve * 10 * scale;
      double radius = std::min(d / 2, std::min(rect.Width(), rect.Height()) / 2);
      canvas.RoundRect(rect, radius, radius);
      break;
    }
    case skEllipse: canvas.Ellipse(rect); break;
    case skTriangle: canvas.Polygon({{cx, t}, {r, b}, {l, b}}); break;
    case skDiamond: canvas.Polygon({{cx, t}, {r, cy}, {cx, b}, {l, cy}}); break;
    // Diagonal1 runs from bottom-left to top-right, Diagonal2 from top-left to bottom-right.
    case skDiagonal1: canvas.Line({l, b}, {r, t}); break;
    case skDiagonal2: canvas.Line({l, t}, {r, b}); break;
  }
}
