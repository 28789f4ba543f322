#pragma once
// The one drawing interface of the library. Views, the text layout, the
// built-pages store and printing draw through it; its implementations are a
// QPainter canvas (screen, images, PDF, printers) and a recording canvas whose
// display list tests enumerate and that can be replayed on another canvas.
//
// Coordinates are device pixels of the target as doubles; callers apply their
// own scale and offset. Colours are 32-bit colour values (0x00BBGGRR, system
// colours with the high bit set, clNone for "no colour").
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TColor = int32_t;
constexpr TColor clNone = 0x1FFFFFFF;  // 536870911: no colour (transparent)
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);

// 0x00RRGGBB of a colour value (system colours mapped to fixed light-theme values).
uint32_t ColorToRGB(TColor color);

enum TrvlCanvasFontStyle : int { fsBoldBit = 1, fsItalicBit = 2, fsUnderlineBit = 4, fsStrikeOutBit = 8 };

struct TrvlFontSpec {
  std::string Name = "Arial";
  double Size = 10;        // points; the pixel size on a device is Size * dpi / 72
  int Style = 0;           // TrvlCanvasFontStyle bits
  int Charset = 1;         // DEFAULT_CHARSET
  int Rotation = 0;        // degrees, counter-clockwise
  TColor Color = clBlack;
  bool operator==(const TrvlFontSpec&) const = default;
};

enum class TrvlPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
struct TrvlPenSpec {
  double Width = 1;  // device pixels; 0 draws a hairline
  TrvlPenStyle Style = TrvlPenStyle::psSolid;
  TColor Color = clBlack;
  bool operator==(const TrvlPenSpec&) const = default;
};

enum class TrvlBrushStyle {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
struct TrvlBrushSpec {
  TrvlBrushStyle Style = TrvlBrushStyle::bsSolid;
  TColor Color = clWhite;
  bool operator==(const TrvlBrushSpec&) const = default;
};

struct TrvlPointF {
  double X = 0, Y = 0;
  bool operator==(const TrvlPointF&) const = default;
};
struct TrvlRectF {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  bool operator==(const TrvlRectF&) const = default;
};

// A block of cells of a grid, in whole cells.
struct TrvlCell {
  int Column = 0, Row = 0, Columns = 1, Rows = 1;
  bool operator==(const TrvlCell&) const = default;
};

// The device rectangles of cells of a grid (see TrvlCanvas::FillCells).
inline std::vector<TrvlRectF> CellRects(TrvlPointF origin, TrvlPointF across, TrvlPointF down,
                                        const std::vector<TrvlCell>& cells) {
  std::vector<TrvlRectF> rects;
  rects.reserve(cells.size());
  for (const TrvlCell& c : cells) {
    const double x0 = origin.X + c.Column * across.X + c.Row * down.X;
    const double y0 = origin.Y + c.Column * across.Y + c.Row * down.Y;
    const double x1 = origin.X + (c.Column + c.Columns) * across.X + (c.Row + c.Rows) * down.X;
    const double y1 = origin.Y + (c.Column + c.Columns) * across.Y + (c.Row + c.Rows) * down.Y;
    rects.push_back({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
  }
  return rects;
}

// A decoded picture: 32-bit ARGB pixels, row by row.
struct TrvlImage {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

class TrvlCanvas {
 public:
  virtual ~TrvlCanvas() = default;
  // Dots per inch of the device (96 for the screen at 100 %, 600 for a printer...).
  virtual double Dpi() const = 0;

  virtual void SetFont(const TrvlFontSpec& font) = 0;
  virtual void SetPen(const TrvlPenSpec& pen) = 0;
  virtual void SetBrush(const TrvlBrushSpec& brush) = 0;

  virtual void Line(TrvlPointF a, TrvlPointF b) = 0;
  virtual void Polyline(const std::vector<TrvlPointF>& points) = 0;
  // Shapes are outlined with the pen and filled with the brush.
  virtual void Rectangle(const TrvlRectF& r) = 0;
  virtual void FillRect(const TrvlRectF& r) = 0;  // brush only, no outline
  // Rectangles filled with the brush as one shape (barcode modules): a device
  // that can fills them in one operation, without seams where they touch.
  virtual void FillRects(const std::vector<TrvlRectF>& rects) {
    for (const TrvlRectF& r : rects) FillRect(r);
  }
  // Cells of a grid filled with the brush as one shape (the modules of a 2-D
  // code): the cell at `Column`, `Row` with `Columns` x `Rows` cells covers
  // origin + column * across + row * down, to the cell after it. Grids turned
  // by quarter turns only (across and down each along an axis).
  virtual void FillCells(TrvlPointF origin, TrvlPointF across, TrvlPointF down, const std::vector<TrvlCell>& cells) {
    FillRects(CellRects(origin, across, down, cells));
  }
  virtual void RoundRect(const TrvlRectF& r, double rx, double ry) = 0;
  virtual void Ellipse(const TrvlRectF& r) = 0;
  virtual void Polygon(const std::vector<TrvlPointF>& points) = 0;
  virtual void DrawImage(const TrvlRectF& target, const TrvlImage& image) = 0;

  // Positioned text: the run starts with its baseline at `origin`; advances[i]
  // (device pixels) is the distance from character i to character i+1, one per
  // UTF-16 code unit (the second unit of a surrogate pair has advance 0). The
  // font is the current one; characters it lacks come from the next font of the
  // family's substitution chain.
  virtual void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) = 0;

  // Clipping: intersects with the current clip; Save/Restore bracket it
  // together with font, pen and brush.
  virtual void ClipRect(const TrvlRectF& r) = 0;
  virtual void Save() = 0;
  virtual void Restore() = 0;
};
