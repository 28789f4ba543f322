#pragma once
// Number text and case mapping shared by scripts and the report's display
// formats: one implementation of every rule, all reading FormatSettings().
// Strings are UTF-8; lengths and positions count bytes.
#include <cstdint>
#include <string>
#include <string_view>

// Decimal digits of a finite double: value = 0.Digits x 10^Exponent, at most
// 15 significant digits (what a double holds reliably), no trailing zeros;
// Digits is empty for zero.
struct TFloatDigits {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};
TFloatDigits FloatToDigits(double value, int precision = 15);
// Rounds half away from zero so that only `decimals` digits follow the point.
void RoundDigitsToDecimals(TFloatDigits& d, int decimals);
// Rounds half away from zero to `count` significant digits.
void RoundDigitsToSignificant(TFloatDigits& d, int count);

// Round half to even, as the scripts' Round and every float-to-integer
// conversion do. Raises EConvertError for NaN, infinities and values outside
// the 64-bit range.
int64_t RoundHalfEven(double value);
// Towards zero, with the same range checks.
int64_t TruncToInt64(double value);

// The general form with up to 15 significant digits and the locale's decimal
// separator: 0.1 + 0.2 -> "0.3", 1E20 -> "1E20", 1E-5 -> "1E-5".
std::string FloatToStr(double value);
// General form with `precision` significant digits (used by %g and FloatToStr).
std::string FloatToStrGeneral(double value, int precision);
std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);

// Text to number. Blanks around the number are ignored; integers accept a
// leading sign and the "$" hexadecimal form; floats accept the locale's
// decimal separator and '.', and an exponent. Errors are EConvertError with the
// text in the message ("'x' is not a valid integer value").
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
double StrToFloat(std::string_view text);
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
bool TryStrToFloat(std::string_view text, double& value);

// Case mapping. UpperCase/LowerCase change only the ASCII letters, so bytes
// 128-255 are never touched; the Ansi forms map every letter that has a simple
// one-to-one upper/lower form (Latin, Greek, Cyrillic ...), character by
// character of the UTF-8 text.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// Case-insensitive comparison: negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Removes leading and trailing bytes with codes up to 32.
std::string Trim(std::string_view s);
// Lower case, then the first character and every character after a blank upper case.
std::string NameCase(std::string_view s);
