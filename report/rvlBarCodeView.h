#pragma once
// The barcode view: a linear barcode or a 2-D code (QR, Data Matrix, PDF417,
// Aztec) of the text it holds, with bracketed expressions evaluated per
// record as in text views, or of one data field. Symbols come from zint as
// module matrices (rvlBarcode.h) and are drawn as filled rectangles, the
// human-readable text through the text measurer, so every device gets the
// same exact modules.
#include <string>

#include "rvlBarcode.h"
#include "rvlView.h"

enum TrvlBarType { bcCode128, bcCode39, bcEAN13, bcEAN8, bcUPCA, bcITF14, bcCodabar, bcQR, bcDataMatrix, bcPDF417,
                   bcAztec };
enum TrvlQRErrorLevel { qrLevelL, qrLevelM, qrLevelQ, qrLevelH };

// Where the modules of a symbol go in a view, in device pixels before the
// rotation: one rectangle per run of dark modules in a row, and the text's
// baseline. Empty rectangles with an error when the symbol does not fit.
struct TrvlBarcodeLayout {
  TrvlBarcodeError Error = TrvlBarcodeError::None;
  bool TooSmall = false;  // the modules would be smaller than can be printed and read
  std::vector<TrvlRectF> Bars;
  // A 2-D code whose rows are whole modules high: its dark runs as cells of
  // the module grid, whose corner is CellOrigin (and Bars stays empty).
  std::vector<TrvlCell> Cells;
  TrvlPointF CellOrigin;
  double Module = 0;      // width of a narrow module
  TrvlPointF TextOrigin;  // left end of the text's baseline
  double TextWidth = 0;
  std::vector<double> TextAdvances;  // of the text's characters, as TextRun takes them
};

class TrvlBarCodeView : public TrvlView {
 public:
  explicit TrvlBarCodeView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlBarCodeView"; }
  std::string ClassDescription() const override;

  // --- published
  int BarType = bcCode128;
  TColor BarColor = clBlack;
  bool CalcCheckSum = false;
  int QRErrorLevel = qrLevelM;
  // The QR mask pattern, -1 (the encoder's choice) or 0 to 7.
  int QRMask = -1;
  bool QuietZone = true;
  bool ShowText = true;
  // The data: a text with bracketed expressions, or the bound field's text.
  std::string Text;
  // Wide to narrow elements of Code 39, Codabar and ITF-14; 0 keeps the
  // symbology's usual ratio, other values are held between 2 and 3.
  double WideBarRatio = 0;
  // The symbol's size as a part of what fits in the view (1, the most, fills it).
  double Zoom = 1;
  int Rotation() const { return rotation_; }
  void SetRotation(int degrees);  // a quarter turn, counter-clockwise: 0, 90, 180 or 270

  void BeforePrint() override;
  // The field's text or the evaluated Text becomes Text, and a symbol that
  // cannot be made of it puts a line naming this view into the report's
  // error list.
  void FetchData() override;
  void AfterPrint() override;
  // Background, the symbol (or a red cross where there is none), the frame.
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
  std::string PlainText() const override { return Text; }

  TrvlBarcodeOptions Options() const;
  // The symbol of the current Text (kept until the data or options change).
  const TrvlBarcodeResult& Symbol() const;
  // The symbol as a built page keeps it: the symbol's text (SymbolToText)
  // after a check of the data and options it was encoded from; empty when
  // there is no symbol. A view given it back (SetStoredSymbol) draws from it
  // instead of encoding again, unless its data or options differ.
  std::string SymbolText() const;
  const std::string& StoredSymbol() const { return stored_; }
  void SetStoredSymbol(const std::string& text);
  // Lays the symbol out in a box of `width` x `height` device pixels, before
  // rotation (so a quarter-turned view passes its height as width);
  // `pixelsPerUnit` is the scale from layout pixels, for the smallest module
  // size and the text. Without `modules`, what decides whether the symbol
  // fits only: no cells of a 2-D code, no advances of the text.
  TrvlBarcodeLayout Layout(const TrvlBarcodeSymbol& symbol, double width, double height, double pixelsPerUnit,
                           double dpi, bool modules = true) const;
  // The error line's text (after the view's name) for a failed symbol or layout.
  static std::string ErrorText(TrvlBarcodeError error, bool tooSmall, const std::string& detail);
  // Modules narrower than this many layout pixels (0.13 mm) are refused.
  static constexpr double kMinModule = 0.5;

 private:
  TrvlFontSpec TextFont() const;
  std::string FetchText(TrvlEvaluator& ev, bool& failed);
  void DrawErrorMark(TrvlCanvas& canvas, const TrvlRectF& r, double scale) const;

  int rotation_ = 0;
  std::string SymbolKey() const;
  std::string savedText_;
  std::string stored_;
  mutable std::string cacheKey_;
  mutable TrvlBarcodeResult cached_;
};
