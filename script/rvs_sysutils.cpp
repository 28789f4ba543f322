/*
 * Converts between numbers and text, maps case, compares texts and trims blanks. Floats are first
 * turned into a `TFloatDigits` by FloatToDigits. The two RoundDigits routines round it in place,
 * and FloatToStrGeneral lays it out with the decimal separator from FormatSettings. TryStrToInt64
 * does all integer parsing: TryStrToInt narrows its result, and the StrTo functions raise
 * EConvertError where the Try forms return false. Case mapping runs an ASCII pass first and
 * decodes UTF-8 only when that pass meets a non-ASCII byte.
 */
#include "rvs_sysutils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <limits>
#include <locale.h>

#include "rvs_exception.h"
#include "rvs_formatsettings.h"
#include "rvs_unicode.h"

// The result reads as 0.Digits × 10^Exponent, with no trailing zeros in Digits. Zero, infinity and
// NaN give empty Digits and only the sign. Example: 123.45 becomes the shortest text "1.2345e+02",
// which yields Digits "12345" and Exponent 3.
TFloatDigits FloatToDigits(double value, int precision) {
  TFloatDigits d;
  d.Negative = std::signbit(value);
  if (value == 0 || !std::isfinite(value)) return d;
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  // The same text as printf's "%.*e" without its locale and format parsing.
  // The shortest text that reads back as the value is several times faster;
  // when it has no more than `precision` digits (at most 15) it is that text
  // too: decimals of 15 digits lie further apart than two neighbouring
  // doubles, so rounding the value to them lands on the shortest text. Not
  // so below the normal range, where doubles have fewer digits of their own.
  char buf[64];
  const double magnitude = std::fabs(value);
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  const size_t shortestDigits = e - (e > 1 ? 1 : 0);  // without the point
  // The shortest text is redone at a fixed length when it cannot serve. For example, 1/3 has the
  // 16-digit shortest text "3.333333333333333e-01", so at precision 15 it is re-rounded to 15
  // digits.
  if (precision > 15 || shortestDigits > static_cast<size_t>(precision) ||
      magnitude < std::numeric_limits<double>::min()) {
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision - 1);
    s = std::string_view(buf, static_cast<size_t>(res.ptr - buf));
    e = s.find('e');
  }
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.Digits.push_back(s[i]);
  int exp10 = 0;
  // The '+' of the exponent is skipped because from_chars rejects a leading plus. One is added to
  // the exponent because "d.ddd" becomes "0.dddd".
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp10);
  d.Exponent = exp10 + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// Keeps `count` digits and rounds half up on the digit after them; a negative count clears the
// digits, leaving zero. A carry can run off the front: "9996" with count 3 gives "000", then
// "1000" with Exponent raised by one, then "1" once the zeros are stripped.
void RoundDigitsToSignificant(TFloatDigits& d, int count) {
  if (count < 0) {
    d.Digits.clear();
    return;
  }
  if (static_cast<size_t>(count) >= d.Digits.size()) return;
  bool up = d.Digits[static_cast<size_t>(count)] >= '5';
  d.Digits.resize(static_cast<size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') d.Digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[static_cast<size_t>(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

// `keep` is the digits left of the point plus the requested decimals. Example: 0.0456 (Digits
// "456", Exponent -1) at 2 decimals gives keep 1, which rounds to "5", that is 0.05. A negative
// keep means the value rounds to zero.
void RoundDigitsToDecimals(TFloatDigits& d, int decimals) {
  if (d.Digits.empty()) return;
  int keep = d.Exponent + decimals;
  if (keep < 0) {
    d.Digits.clear();
    return;
  }
  if (keep == 0) {
    // Only the first digit decides: 0.5 rounds to 1, 0.4 to 0.
    bool up = d.Digits[0] >= '5';
    d.Digits = up ? "1" : "";
    if (up) ++d.Exponent;
    return;
  }
  RoundDigitsToSignificant(d, keep);
}

// Ties go to the even neighbour. 2.5 gives 2 and 3.5 gives 4. For -2.5, the floor is -3, which is
// odd, so the result is -2. Values outside the int64 range, and non-finite ones, raise
// EConvertError.
int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
    throw EConvertError("Invalid floating point operation: " + FloatToStr(value) + " is not a valid integer");
  double f = std::floor(value);
  double diff = value - f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
  if (f >= 9223372036854775808.0)
    throw EConvertError("Invalid floating point operation: " + FloatToStr(value) + " is not a valid integer");
  return static_cast<int64_t>(f);
}

// -9223372036854777856 is the double just below -2^63. Any value above it truncates toward zero
// into the int64 range, so -2^63 itself is accepted.
int64_t TruncToInt64(double value) {
  if (!std::isfinite(value) || value <= -9223372036854777856.0 || value >= 9223372036854775808.0)
    throw EConvertError("Invalid floating point operation: " + FloatToStr(value) + " is not a valid integer");
  return static_cast<int64_t>(value);
}

namespace {
std::string SpecialText(double v) {
  if (std::isnan(v)) return "NAN";
  return v > 0 ? "INF" : "-INF";
}
}  // namespace

std::string FloatToStrGeneral(double value, int precision) {
  if (!std::isfinite(value)) return SpecialText(value);
  TFloatDigits d = FloatToDigits(value, precision);
  if (d.Digits.empty()) return "0";
  std::string out = d.Negative ? "-" : "";
  const std::string& sep = FormatSettings().DecimalSeparator;
  int n = static_cast<int>(d.Digits.size());
  if (d.Exponent > precision || d.Exponent < -3) {
    out += d.Digits[0];
    if (n > 1) out += sep + d.Digits.substr(1);
    out += 'E';
    out += std::to_string(d.Exponent - 1);
    return out;
  }
  if (d.Exponent <= 0) {
    out += "0" + sep + std::string(static_cast<size_t>(-d.Exponent), '0') + d.Digits;
  } else if (n <= d.Exponent) {
    out += d.Digits + std::string(static_cast<size_t>(d.Exponent - n), '0');
  } else {
    out += d.Digits.substr(0, static_cast<size_t>(d.Exponent)) + sep + d.Digits.substr(static_cast<size_t>(d.Exponent));
  }
  return out;
}

std::string FloatToStr(double value) { return FloatToStrGeneral(value, 15); }

std::string IntToStr(int64_t value) { return std::to_string(value); }

// The width is clamped to 0..16 and sets a minimum, zero-padded, length; a longer value is never
// cut. Example: 255 with 4 digits gives "00FF".
std::string IntToHex(uint64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits),
                static_cast<unsigned long long>(value));
  return buf;
}

namespace {
// Removes every byte up to 32 (space and control characters) from both ends.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}
}  // namespace

// Accepts an optional sign, then a '$' or "0x" prefix for hexadecimal. A bare "0x" is read as
// decimal and so fails. from_chars must consume every remaining byte, or the text is rejected.
bool TryStrToInt64(std::string_view text, int64_t& value) {
  std::string_view s = TrimBlanks(text);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t u = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  if (base == 16) {
    // Hexadecimal spells the bit pattern: $FFFFFFFFFFFFFFFF is -1.
    value = static_cast<int64_t>(neg ? 0 - u : u);
    return true;
  }
  // The negative side allows a magnitude one larger, so "-9223372036854775808" reaches INT64_MIN.
  if (neg ? u > 9223372036854775808ULL : u > 9223372036854775807ULL) return false;
  value = neg ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
  return true;
}

// The 64-bit parse decides validity first. Because it accepted the text, a '$', 'x' or 'X' can
// only belong to a hex prefix. Hex values up to FFFFFFFF are then read as a 32-bit pattern, so
// "$FFFFFFFF" gives -1 and not a range error.
bool TryStrToInt(std::string_view text, int32_t& value) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v)) return false;
  std::string_view s = TrimBlanks(text);
  bool hex = s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos ||
             s.find('X') != std::string_view::npos;
  if (hex && v >= 0 && v <= 0xFFFFFFFFLL) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64(std::string_view text) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// Each occurrence of the decimal separator becomes '.' before parsing. With a separator of ",",
// "1,5" is read as "1.5".
bool TryStrToFloat(std::string_view text, double& value) {
  std::string_view s = TrimBlanks(text);
  const std::string& sep = FormatSettings().DecimalSeparator;
  std::string clean;
  clean.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (!sep.empty() && s.substr(i, sep.size()) == sep) {
      clean.push_back('.');
      i += sep.size() - 1;
    } else {
      clean.push_back(s[i]);
    }
  }
  if (clean.empty()) return false;
  const char* first = clean.data();
  const char* last = first + clean.size();
  if (*first == '+') ++first;
  // from_chars also reads "inf" and "nan"; only digits, '.', signs and an exponent are numbers here.
  for (const char* p = first; p != last; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.' && *p != 'e' && *p != 'E' && *p != '-' && *p != '+')
      return false;
  if (first == last) return false;
  // The general format takes both fixed and exponent forms. The whole cleaned text must be
  // consumed and the value must be finite.
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && ptr == last && std::isfinite(value);
}

double StrToFloat(std::string_view text) {
  double v = 0;
  if (!TryStrToFloat(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

namespace {
// Maps the ASCII letters of s (upper or lower case); returns whether s held
// only ASCII bytes. Plain arithmetic on local pointers, so the compiler can
// work on many bytes at once.
bool MapAscii(std::string_view s, std::string& out, bool upper) {
  out.resize(s.size());
  const unsigned char* from = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char* to = reinterpret_cast<unsigned char*>(out.data());
  // `c - first` wraps around for bytes below `first`, so a single unsigned comparison below 26
  // tests for a letter of the source case. XOR with 0x20 then flips that letter's case.
  const unsigned char first = upper ? 'a' : 'A';
  unsigned char high = 0;
  for (size_t i = 0, n = s.size(); i < n; ++i) {
    unsigned char c = from[i];
    // Every byte is ORed into `high`, so its top bit is set exactly when some byte is 0x80 or
    // above. In that case the caller redoes the text, although `out` was filled regardless.
    high |= c;
    unsigned char letter = static_cast<unsigned char>(c - first) < 26 ? 0x20 : 0;
    to[i] = static_cast<unsigned char>(c ^ letter);
  }
  return high < 0x80;
}
}  // namespace

std::string UpperCase(std::string_view s) {
  std::string out;
  MapAscii(s, out, true);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out;
  MapAscii(s, out, false);
  return out;
}

namespace {
std::string MapCase(std::string_view s, bool upper) {
  // Plain ASCII text (the common case) needs no decoding at all.
  std::string out;
  if (MapAscii(s, out, upper)) return out;
  out.clear();
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    if (len <= 1) {
      // ASCII, and bytes that are not UTF-8, pass through unchanged (ASCII mapped).
      char c = s[i++];
      if (len == 1 && upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (len == 1 && !upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      out += c;
      continue;
    }
    // The mapped code point is encoded again, so the output length in bytes may differ from the
    // input.
    AppendUtf8(out, upper ? UpperChar(cp) : LowerChar(cp));
    i += len;
  }
  return out;
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) { return MapCase(s, true); }
std::string AnsiLowerCase(std::string_view s) { return MapCase(s, false); }

int CompareText(std::string_view a, std::string_view b) {
  // Byte by byte with ASCII letters folded; no copies, as keyword and name
  // lookups call this in the scanner's inner loops.
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Both texts are lower-cased through the UTF-8 mapping and then compared byte by byte, so the
// result is -1, 0 or 1.
int AnsiCompareText(std::string_view a, std::string_view b) {
  std::string x = AnsiLowerCase(a), y = AnsiLowerCase(b);
  return x < y ? -1 : (x == y ? 0 : 1);
}

// Unequal lengths are rejected before any byte is compared.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

std::string Trim(std::string_view s) { return std::string(TrimBlanks(s)); }

// Lower-cases everything, then upper-cases the first character and each character that follows a
// single space. Only the space byte starts a word, so "jOHN mary-ann" becomes "John Mary-ann".
std::string NameCase(std::string_view s) {
  std::string out = AnsiLowerCase(s);
  // Upper-case character by character so multi-byte letters stay whole.
  std::string result;
  bool start = true;
  size_t i = 0;
  while (i < out.size()) {
    size_t len = 1;
    unsigned char c = static_cast<unsigned char>(out[i]);
    // The character length is guessed from the lead byte and clipped at the end of the text, so a
    // truncated sequence never reads past it.
    if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
    if (i + len > out.size()) len = out.size() - i;
    std::string_view ch(out.data() + i, len);
    result += start ? AnsiUpperCase(ch) : std::string(ch);
    start = ch == " ";
    i += len;
  }
  return result;
}
