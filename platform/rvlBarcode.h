#pragma once
// Barcode and QR-code symbols as module matrices. The encoder is zint,
// called from rvlBarcodeZint.cpp only; callers see the dark and light
// modules and draw them themselves (as rectangles, so every device gets
// exact modules). No zint type appears here.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TrvlSymbology { Code128, Code39, EAN13, EAN8, UPCA, ITF14, Codabar, QR, DataMatrix, PDF417, Aztec };

struct TrvlBarcodeOptions {
  TrvlSymbology Symbology = TrvlSymbology::Code128;
  // The optional check character of Code 39 (modulo 43) and Codabar
  // (modulo 16). EAN, UPC and ITF-14 always carry one: data given without
  // it gets it computed, data given with it gets it verified.
  bool CheckCharacter = false;
  // QR error correction: 0 L (7 %), 1 M (15 %), 2 Q (25 %), 3 H (30 %).
  int QRLevel = 1;
  // The QR mask pattern: -1 lets the encoder try all eight and keep the one
  // a reader finds easiest (a tenth of a millisecond a code); 0 to 7 takes
  // that one, ten times faster, for long runs of codes.
  int QRMask = -1;
};

enum class TrvlBarcodeError { None, NoData, InvalidData, WrongLength, TooLong, InvalidCheck, Failed };

struct TrvlBarcodeSymbol {
  int Rows = 0, Columns = 0;
  // Rows x Columns, row by row; 1 is a dark module.
  std::vector<uint8_t> Modules;
  // Height of each row in modules; 0 for a linear code, whose bars take
  // whatever height they are given.
  std::vector<double> RowHeights;
  // The human-readable text of a linear code (with its check digit or
  // start and stop characters); empty for 2-D codes.
  std::string Text;
  bool Linear() const { return Rows > 0 && RowHeights.size() == static_cast<size_t>(Rows) && RowHeights[0] == 0; }
  bool Dark(int row, int column) const { return Modules[static_cast<size_t>(row) * Columns + column] != 0; }
};

struct TrvlBarcodeResult {
  TrvlBarcodeError Error = TrvlBarcodeError::None;
  std::string Detail;  // the encoder's own words (English), for the error line
  TrvlBarcodeSymbol Symbol;
  bool Ok() const { return Error == TrvlBarcodeError::None; }
};

// Encodes UTF-8 data. Never throws for bad data: the result names what is
// wrong. Non-ASCII data in 2-D codes is encoded as UTF-8 and marked so (ECI 26),
// so readers give back exactly the text.
TrvlBarcodeResult EncodeBarcode(const std::string& utf8, const TrvlBarcodeOptions& options);

// The symbol as one line of text (its size, row heights, the modules in
// hexadecimal and the human-readable text), and back: a built page keeps
// the symbol its data was encoded to. SymbolFromText refuses anything
// SymbolToText did not write and leaves `symbol` as it was.
std::string SymbolToText(const TrvlBarcodeSymbol& symbol);
bool SymbolFromText(std::string_view text, TrvlBarcodeSymbol& symbol);

// The usual ratio of wide to narrow elements of the two-width symbologies
// (Code 39, Codabar, ITF-14) as the encoder draws them; 0 for the others.
double EncoderWideRatio(TrvlSymbology symbology);

// The quiet zone a reader needs on each side, in modules (linear codes:
// left and right only).
int QuietZoneModules(TrvlSymbology symbology);
