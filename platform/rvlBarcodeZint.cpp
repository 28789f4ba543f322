// The one file that calls zint (Debian's libzint, 2.11): encodes the data and
// copies zint's module matrix (encoded_data, one bit per module) out of the
// symbol, so nothing else depends on zint's structures or its drawing.
#include <zint.h>

#include <algorithm>
#include <memory>

#include "rvlBarcode.h"

namespace {

// EAN13 and EAN8 both map to BARCODE_EANX, so the symbol zint makes follows the data's length;
// Precheck pins that length first. The return after the switch covers values outside the enum.
int ZintSymbology(TrvlSymbology s) {
  switch (s) {
    case TrvlSymbology::Code128: return BARCODE_CODE128;
    case TrvlSymbology::Code39: return BARCODE_CODE39;
    case TrvlSymbology::EAN13: case TrvlSymbology::EAN8: return BARCODE_EANX;
    case TrvlSymbology::UPCA: return BARCODE_UPCA;
    case TrvlSymbology::ITF14: return BARCODE_ITF14;
    case TrvlSymbology::Codabar: return BARCODE_CODABAR;
    case TrvlSymbology::QR: return BARCODE_QRCODE;
    case TrvlSymbology::DataMatrix: return BARCODE_DATAMATRIX;
    case TrvlSymbology::PDF417: return BARCODE_PDF417;
    case TrvlSymbology::Aztec: return BARCODE_AZTEC;
  }
  return BARCODE_CODE128;
}

// Decides two things in EncodeBarcode: whether non-ASCII data gets ECI 26, and whether CopyModules
// keeps row heights or zeroes them as a linear code.
bool TwoDimensional(TrvlSymbology s) {
  return s == TrvlSymbology::QR || s == TrvlSymbology::DataMatrix || s == TrvlSymbology::PDF417 ||
         s == TrvlSymbology::Aztec;
}

// Every byte of a multibyte UTF-8 sequence is 0x80 or above, so any non-ASCII character fails this
// test.
bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// EAN, UPC and ITF-14 take digits only, one length without the check digit
// and one with it. zint would take other lengths as other symbols (EAN-8
// for a short EAN-13, an add-on after "+"), so the lengths are ours to check.
TrvlBarcodeError CheckDigits(const std::string& data, size_t withoutCheck, std::string& detail) {
  // The digit test runs before the length test. For EAN-13 (withoutCheck 12): "12a" gives
  // InvalidData, 12 or 13 digits give None, 14 give TooLong and 11 give WrongLength.
  if (!std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    detail = "digits only";
    return TrvlBarcodeError::InvalidData;
  }
  if (data.size() == withoutCheck || data.size() == withoutCheck + 1) return TrvlBarcodeError::None;
  detail = std::to_string(withoutCheck) + " or " + std::to_string(withoutCheck + 1) + " digits, not " +
           std::to_string(data.size());
  return data.size() > withoutCheck + 1 ? TrvlBarcodeError::TooLong : TrvlBarcodeError::WrongLength;
}

// Only the four fixed-length digit symbologies are checked here; any other data is left for zint
// to reject.
TrvlBarcodeError Precheck(const std::string& data, TrvlSymbology s, std::string& detail) {
  switch (s) {
    case TrvlSymbology::EAN13: return CheckDigits(data, 12, detail);
    case TrvlSymbology::EAN8: return CheckDigits(data, 7, detail);
    case TrvlSymbology::UPCA: return CheckDigits(data, 11, detail);
    case TrvlSymbology::ITF14: return CheckDigits(data, 13, detail);
    default: return TrvlBarcodeError::None;
  }
}

// Only called for rc at or above ZINT_ERROR; any code not named here becomes Failed.
TrvlBarcodeError FromZint(int rc) {
  switch (rc) {
    case ZINT_ERROR_TOO_LONG: return TrvlBarcodeError::TooLong;
    case ZINT_ERROR_INVALID_DATA: return TrvlBarcodeError::InvalidData;
    case ZINT_ERROR_INVALID_CHECK: return TrvlBarcodeError::InvalidCheck;
    default: return TrvlBarcodeError::Failed;
  }
}

// Lets the unique_ptr free the zint symbol on every early return of EncodeBarcode.
struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Each row of encoded_data packs column c into bit c&7 of byte c>>3. For example, column 10 is bit
// 2 of byte 1. Linear codes get 0 for every row height, so TrvlBarcodeSymbol::Linear() holds for
// them.
void CopyModules(const zint_symbol& z, bool linear, TrvlBarcodeSymbol& out) {
  out.Rows = z.rows;
  out.Columns = z.width;
  out.Modules.assign(static_cast<size_t>(z.rows) * z.width, 0);
  for (int r = 0; r < z.rows; ++r)
    for (int c = 0; c < z.width; ++c)
      out.Modules[static_cast<size_t>(r) * z.width + c] = (z.encoded_data[r][c >> 3] >> (c & 7)) & 1;
  // zint leaves row_height 0 where all rows share the symbol's height
  // (PDF417: three modules a row).
  for (int r = 0; r < z.rows; ++r)
    out.RowHeights.push_back(linear ? 0.0 : z.row_height[r] > 0 ? z.row_height[r] : z.height / z.rows);
}

}  // namespace

TrvlBarcodeResult EncodeBarcode(const std::string& utf8, const TrvlBarcodeOptions& options) {
  TrvlBarcodeResult result;
  const TrvlSymbology s = options.Symbology;
  if (utf8.empty()) {
    result.Error = TrvlBarcodeError::NoData;
    return result;
  }
  result.Error = Precheck(utf8, s, result.Detail);
  if (!result.Ok()) return result;
  std::string data = utf8;
  // zint 2.11 takes ITF-14 without its check digit only.
  const bool itfWithCheck = s == TrvlSymbology::ITF14 && data.size() == 14;
  // A 14-digit ITF-14 loses its last digit here. Its check digit is then compared against zint's
  // text after encoding.
  if (itfWithCheck) data.pop_back();

  // A null symbol from ZBarcode_Create ends in Failed before any field is set.
  std::unique_ptr<zint_symbol, SymbolDeleter> z(ZBarcode_Create());
  if (!z) {
    result.Error = TrvlBarcodeError::Failed;
    return result;
  }
  z->symbology = ZintSymbology(s);
  z->input_mode = UNICODE_MODE;
  if (TwoDimensional(s) && !IsAscii(data)) z->eci = 26;  // UTF-8
  // QRLevel is clamped to 0..3 and shifted by one, so level 2 (Q) becomes option_1 3.
  if (s == TrvlSymbology::QR) z->option_1 = std::clamp(options.QRLevel, 0, 3) + 1;
  // For example, mask 3 gives (3 + 1) << 8 = 1024. Any value outside 0..7 leaves option_3
  // untouched, so the encoder picks the mask.
  if (s == TrvlSymbology::QR && options.QRMask >= 0 && options.QRMask <= 7) z->option_3 = (options.QRMask + 1) << 8;
  if ((s == TrvlSymbology::Code39 || s == TrvlSymbology::Codabar) && options.CheckCharacter) z->option_2 = 1;
  const int rc = ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                 static_cast<int>(data.size()));
  // A return code below ZINT_ERROR is a warning, and encoding goes on.
  if (rc >= ZINT_ERROR) {
    result.Error = FromZint(rc);
    result.Detail = z->errtxt;
    return result;
  }
  // Guards CopyModules and the header's Dark() against an empty matrix.
  if (z->rows <= 0 || z->width <= 0) {
    result.Error = TrvlBarcodeError::Failed;
    return result;
  }
  result.Symbol.Text = reinterpret_cast<const char*>(z->text);
  // With the check digit stripped, zint's text carries the digit it computed. If "12345678901234"
  // comes back with a different last digit, substr(13) gives that expected digit for the message.
  if (itfWithCheck && result.Symbol.Text != utf8) {
    result.Error = TrvlBarcodeError::InvalidCheck;
    result.Detail = "check digit " + std::string(1, utf8.back()) + ", expected " + result.Symbol.Text.substr(13);
    return result;
  }
  CopyModules(*z, !TwoDimensional(s), result.Symbol);
  return result;
}

// These are fixed values, not read from the encoder. They are 2 for Code 39 and Codabar, 3 for
// ITF-14.
double EncoderWideRatio(TrvlSymbology symbology) {
  switch (symbology) {
    case TrvlSymbology::Code39: case TrvlSymbology::Codabar: return 2;
    case TrvlSymbology::ITF14: return 3;
    default: return 0;
  }
}

// The default of 10 covers Code 128, Code 39, ITF-14 and Codabar.
int QuietZoneModules(TrvlSymbology symbology) {
  switch (symbology) {
    case TrvlSymbology::QR: return 4;
    case TrvlSymbology::DataMatrix: case TrvlSymbology::Aztec: return 1;
    case TrvlSymbology::PDF417: return 2;
    case TrvlSymbology::EAN13: case TrvlSymbology::EAN8: case TrvlSymbology::UPCA: return 9;
    default: return 10;
  }
}
