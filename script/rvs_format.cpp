/*
 * Implements Delphi-style number and string formatting on top of the current FormatSettings.
 * FloatToStrF turns a value into rounded decimal digits and then builds one of two forms: an
 * exponent form, or a fixed form that is grouped into thousands, signed and, for currency, placed
 * by the currency settings. Format hands the pattern and the argument list to a TFormatter. It
 * walks the pattern once, reads each directive, takes arguments in order (an index can jump that
 * order), converts them in Convert and pads the result to the width. Any mismatch throws
 * EConvertError.
 */
#include "rvs_format.h"

#include <cmath>

#include "rvs_exception.h"
#include "rvs_formatsettings.h"
#include "rvs_sysutils.h"
#include "rvs_variant.h"

namespace {
// Integer part with thousand separators every three digits.
std::string Group(const std::string& digits, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    // left counts the digits still to come, so "1234567" with "," becomes "1,234,567": a separator
    // is added after '1' (left 6) and after '4' (left 3).
    size_t left = digits.size() - 1 - i;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

// Splits rounded digits into the integer and the fraction text (fraction padded to `decimals`).
void SplitFixed(const TFloatDigits& d, int decimals, std::string& whole, std::string& frac) {
  whole.clear();
  frac.clear();
  int n = static_cast<int>(d.Digits.size());
  // The digits are taken as a point followed by Digits, times ten to the Exponent. With "12345"
  // and Exponent 2, whole is "12"; an Exponent past the digit count pads with zeros.
  for (int k = 0; k < d.Exponent; ++k) whole += k < n ? d.Digits[static_cast<size_t>(k)] : '0';
  if (whole.empty()) whole.assign(1, '0');
  for (int k = 0; k < decimals; ++k) {
    int idx = d.Exponent + k;
    // Places before the first digit or past the last read as '0'. For example, "5" with Exponent
    // -1 and 3 decimals gives the fraction "050", that is 0.050.
    frac += idx >= 0 && idx < n ? d.Digits[static_cast<size_t>(idx)] : '0';
  }
}

std::string CurrencyText(const std::string& number, bool negative) {
  const TFormatSettings& fs = FormatSettings();
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1: return number + c;
      case 2: return c + " " + number;
      case 3: return number + " " + c;
      default: return c + number;
    }
  }
  // Codes not listed fall back to a leading minus. With "$" and "1.50", code 0 gives "($1.50)".
  switch (fs.NegCurrFormat) {
    case 0: return "(" + c + number + ")";
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 5: return "-" + number + c;
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    default: return "-" + c + number;
  }
}
}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int digits) {
  if (!std::isfinite(value)) return FloatToStr(value);
  const TFormatSettings& fs = FormatSettings();
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  TFloatDigits d = FloatToDigits(value);
  if (format == TFloatFormat::ffExponent) {
    if (digits < 1) digits = 1;
    RoundDigitsToSignificant(d, digits);
    std::string m = d.Digits.empty() ? "0" : d.Digits;
    m.resize(static_cast<size_t>(digits), '0');
    // The first digit stands for 10^(Exponent-1). 1234.5 with 3 digits gives "123" with Exponent
    // 4, which prints as "1.23E+003". Zero prints as "0.00E+000" without a sign.
    int e = d.Digits.empty() ? 0 : d.Exponent - 1;
    std::string exp = std::to_string(e < 0 ? -e : e);
    if (exp.size() < 3) exp.insert(0, 3 - exp.size(), '0');
    std::string out = d.Negative && !d.Digits.empty() ? "-" : "";
    out += m.substr(0, 1);
    if (digits > 1) out += fs.DecimalSeparator + m.substr(1);
    return out + "E" + (e < 0 ? "-" : "+") + exp;
  }
  RoundDigitsToDecimals(d, digits);
  std::string whole, frac;
  SplitFixed(d, digits, whole, frac);
  // A value that rounds to no digits prints without a minus sign.
  bool negative = d.Negative && !d.Digits.empty();
  // Every format except ffFixed is grouped.
  if (format != TFloatFormat::ffFixed) whole = Group(whole, fs.ThousandSeparator);
  std::string number = whole + (frac.empty() ? "" : fs.DecimalSeparator + frac);
  if (format == TFloatFormat::ffCurrency) return CurrencyText(number, negative);
  return (negative ? "-" : "") + number;
}

// ---------------------------------------------------------------- Format

namespace {
[[noreturn]] void BadFormat(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

struct TDirective {
  bool Left = false;
  int Width = -1;
  int Precision = -1;
  char Type = 0;
};

class TFormatter {
 public:
  TFormatter(std::string_view f, const std::vector<Variant>& a) : f_(f), args_(a) {}
  std::string Run();

 private:
  const Variant& NextArg();
  int ReadCount();
  std::string Convert(const TDirective& d, const Variant& v);
  std::string_view f_;
  const std::vector<Variant>& args_;
  size_t i_ = 0;
  size_t arg_ = 0;
};

const Variant& TFormatter::NextArg() {
  if (arg_ >= args_.size()) throw EConvertError("No argument for format '" + std::string(f_) + "'");
  return args_[arg_++];
}

// count = digits | "*"
int TFormatter::ReadCount() {
  if (i_ < f_.size() && f_[i_] == '*') {
    ++i_;
    const Variant& v = NextArg();
    if (!v.IsInteger()) BadFormat(f_);
    int64_t n = v.RawInt();
    // A negative '*' argument means no count. Larger values are clamped to 1000000 instead of
    // raising an error.
    return n < 0 ? -1 : static_cast<int>(n > 1000000 ? 1000000 : n);
  }
  if (i_ >= f_.size() || f_[i_] < '0' || f_[i_] > '9') return -1;
  int64_t n = 0;
  while (i_ < f_.size() && f_[i_] >= '0' && f_[i_] <= '9') {
    n = n * 10 + (f_[i_++] - '0');
    if (n > 1000000) BadFormat(f_);  // widths beyond this are mistakes, not layouts
  }
  return static_cast<int>(n);
}

std::string TFormatter::Run() {
  std::string out;
  while (i_ < f_.size()) {
    char c = f_[i_++];
    if (c != '%') { out += c; continue; }
    if (i_ < f_.size() && f_[i_] == '%') { out += '%'; ++i_; continue; }
    // directive = "%" [index ":"] ["-"] [width] ["." precision] type
    TDirective d;
    size_t save = i_;
    // A '*' is never read as an index, because rewinding i_ would not give back the argument it
    // took. "%5d" reads 5, finds no ':' and rewinds, so the 5 is read again as the width.
    int first = i_ < f_.size() && f_[i_] == '*' ? -1 : ReadCount();
    if (i_ < f_.size() && f_[i_] == ':' && first >= 0) {
      ++i_;
      // An index sets the argument position, and later directives go on from there. An index may
      // point back to an argument already used.
      arg_ = static_cast<size_t>(first);
    } else {
      i_ = save;
    }
    if (i_ < f_.size() && f_[i_] == '-') { d.Left = true; ++i_; }
    d.Width = ReadCount();
    if (i_ < f_.size() && f_[i_] == '.') {
      ++i_;
      d.Precision = ReadCount();
      // A '.' with no digits, or with a negative '*' argument, means precision 0.
      if (d.Precision < 0) d.Precision = 0;
    }
    if (i_ >= f_.size()) BadFormat(f_);
    // The type is folded to lower case, so "%D" works the same as "%d".
    d.Type = static_cast<char>(f_[i_++] | 0x20);
    std::string text = Convert(d, NextArg());
    if (d.Width > 0 && text.size() < static_cast<size_t>(d.Width)) {
      std::string pad(static_cast<size_t>(d.Width) - text.size(), ' ');
      text = d.Left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

std::string TFormatter::Convert(const TDirective& d, const Variant& v) {
  bool isInt = v.IsInteger();
  bool isFloat = v.IsFloat();
  switch (d.Type) {
    case 'd': case 'u': case 'x': {
      if (!isInt) BadFormat(f_);
      int64_t n = v.RawInt();
      bool wide = v.Type() == varInt64;
      std::string digits;
      bool neg = false;
      if (d.Type == 'd') {
        neg = n < 0;
        digits = std::to_string(n);
        // The sign is taken off so that precision zeros go after it: -5 with precision 3 gives
        // "-005".
        if (neg) digits.erase(0, 1);
      } else {
        // Integers that are not varInt64 are read as 32-bit unsigned, so -1 prints as 4294967295
        // with 'u'.
        uint64_t u = wide ? static_cast<uint64_t>(n) : static_cast<uint32_t>(n);
        digits = d.Type == 'u' ? std::to_string(u) : IntToHex(u, 0);
      }
      if (d.Precision > 0 && digits.size() < static_cast<size_t>(d.Precision))
        digits.insert(0, static_cast<size_t>(d.Precision) - digits.size(), '0');
      return (neg ? "-" : "") + digits;
    }
    case 'e': case 'f': case 'g': case 'n': case 'm': {
      if (!isFloat) BadFormat(f_);
      double x = v.AsDouble();
      if (d.Type == 'e') return FloatToStrF(x, TFloatFormat::ffExponent, d.Precision < 0 ? 15 : d.Precision);
      // A precision of 0 counts as unset for 'g' only. Here it gives 15, while 'e' and 'f' keep 0.
      if (d.Type == 'g') return FloatToStrGeneral(x, d.Precision <= 0 ? 15 : d.Precision);
      if (d.Type == 'f') return FloatToStrF(x, TFloatFormat::ffFixed, d.Precision < 0 ? 2 : d.Precision);
      if (d.Type == 'n') return FloatToStrF(x, TFloatFormat::ffNumber, d.Precision < 0 ? 2 : d.Precision);
      return FloatToStrF(x, TFloatFormat::ffCurrency,
                         d.Precision < 0 ? FormatSettings().CurrencyDecimals : d.Precision);
    }
    case 's': {
      if (!v.IsString()) BadFormat(f_);
      const std::string& s = v.RawString();
      if (d.Precision < 0 || s.size() <= static_cast<size_t>(d.Precision)) return s;
      // Cut at a character boundary so a UTF-8 sequence is never split.
      size_t n = static_cast<size_t>(d.Precision);
      while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      // The loop backs up over UTF-8 continuation bytes (10xxxxxx). For "é" (C3 A9) with precision
      // 1, s[1] is A9, so the result is "".
      return s.substr(0, n);
    }
    case 'p':
      if (!isInt && v.Type() != varDispatch) BadFormat(f_);
      // Only the low 32 bits are shown, as 8 hex digits.
      return IntToHex(static_cast<uint32_t>(v.RawInt()), 8);
    default:
      BadFormat(f_);
  }
}
}  // namespace

std::string Format(std::string_view format, const std::vector<Variant>& args) {
  return TFormatter(format, args).Run();
}
