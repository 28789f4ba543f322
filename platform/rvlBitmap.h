#pragma once
// A picture that scripts draw on: pixels of a chosen size with a pen, a
// brush and a font, the drawing operations of a simple canvas in whole
// pixels, and the picture as PNG bytes for a picture view or a file.
#include <memory>
#include <string>
#include <string_view>

#include "rvlCanvas.h"

class TrvlBitmap {
 public:
  // Sides above this are refused: a script cannot ask for gigabytes.
  static constexpr int kMaxSide = 8192;

  struct FontSpec {
    std::string Name = "Arial";
    int Size = 10;  // points, 96 dpi
    TColor Color = clBlack;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  };

  TrvlBitmap();
  ~TrvlBitmap();
  TrvlBitmap(const TrvlBitmap& other);
  TrvlBitmap& operator=(const TrvlBitmap& other);

  int Width() const;
  int Height() const;
  // Keeps the pixels that still fit; new ones are white. Raises
  // EConvertError for a side below 0 or above kMaxSide.
  void SetSize(int width, int height);
  bool Empty() const { return Width() == 0 || Height() == 0; }

  TrvlPenSpec Pen;
  TrvlBrushSpec Brush;
  FontSpec Font;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);  // from the pen position; the end point is not drawn
  // Filled with the brush and outlined with the pen, right and bottom edges
  // excluded (x2, y2 lie just outside).
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void FillRect(int x1, int y1, int x2, int y2);  // brush only
  // The text's top left at (x, y); the brush fills behind it unless clear.
  void TextOut(int x, int y, std::string_view utf8);
  int TextWidth(std::string_view utf8) const;
  int TextHeight(std::string_view utf8) const;
  // clNone outside the picture; writes outside are ignored.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  void Draw(int x, int y, const TrvlBitmap& picture);
  void StretchDraw(int x1, int y1, int x2, int y2, const TrvlBitmap& picture);

  // Any raster kind the picture layer reads (PNG, JPEG, BMP, GIF); false
  // with the reason in `error`, the picture unchanged.
  bool LoadFromBytes(std::string_view bytes, std::string& error);
  // "png" or "jpg"; empty for a picture without pixels.
  std::string Encode(const char* format = "png") const;
  TrvlImage Image() const;

 private:
  friend class TrvlBitmapPainter;
  struct Impl;
  std::unique_ptr<Impl> d_;
};
