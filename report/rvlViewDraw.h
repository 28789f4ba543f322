#pragma once
// Drawing of what all views share (pixel rectangle, background, drop shadow,
// frame lines) and of line and shape views, on the canvas. Lengths of views
// are layout pixels (96 dpi); scale and offset map them to device pixels.
#include "rvlCanvas.h"
#include "rvlFrame.h"

struct TrvlViewPlacement {
  double AbsLeft = 0, AbsTop = 0, Width = 0, Height = 0;
  double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
};

// The view's rectangle in whole device pixels; a drop shadow takes its width
// off the right and bottom.
TrvlRectF ViewPixelRect(const TrvlViewPlacement& at, const TrvlFrame& frame);

// Fills with `color` (unless it is none); a hatch brush style (2 and above:
// horizontal, vertical, diagonals, crosses) hatches in the frame's colour.
void DrawViewBackground(TrvlCanvas& canvas, const TrvlRectF& rect, TColor color, int brushStyle,
                        const TrvlFrame& frame);

// The drop shadow (when on) and the frame lines, left, right, top, bottom.
// `viewColor` fills between double lines and under dotted ones.
void DrawViewFrame(TrvlCanvas& canvas, const TrvlRectF& rect, const TrvlFrame& frame, double scaleX, double scaleY,
                   TColor viewColor);

// The rectangle a text view writes into: inside the frame lines and gaps.
TrvlRectF ViewTextRect(const TrvlRectF& rect, const TrvlFrame& frame, double gapX, double gapY, double scaleX,
                       double scaleY);

struct TrvlArrows {
  bool Start = false, End = false, Solid = false;
  double Length = 20, Width = 5;  // layout pixels; Width is half the head's breadth
};

// A line view from `a` to `b` (device pixels) in the frame's colour, width
// and style, with arrow heads.
void DrawLineWithArrows(TrvlCanvas& canvas, TrvlPointF a, TrvlPointF b, const TrvlFrame& frame,
                        const TrvlArrows& arrows, double scale);

enum TrvlShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

// A shape view's outline (frame colour, width and style) and filling
// (colour, or a hatch in the frame's colour).
void DrawShape(TrvlCanvas& canvas, const TrvlRectF& rect, TrvlShapeKind kind, int curve, TColor color,
               int brushStyle, const TrvlFrame& frame, double scale);

// Device pixels of a layout width: rounded, never thinner than one pixel.
double PixelWidth(double width, double scale);
