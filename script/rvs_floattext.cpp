#include "rvs_floattext.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rvs_exception.h"

namespace {
// "1.5e+20" as "1.5E20": upper-case E, no '+' and no leading zeros in the exponent.
std::string TidyExponent(std::string s) {
  for (char& c : s)
    if (c == 'e') c = 'E';
  auto e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool neg = !exp.empty() && exp[0] == '-';
  size_t i = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
  while (i + 1 < exp.size() && exp[i] == '0') ++i;
  return mant + "E" + (neg ? "-" : "") + exp.substr(i);
}

// The value with 15 significant digits cut toward zero (from its 17-digit
// form, which names it exactly), trailing zeros of the fraction dropped.
std::string TruncatedText(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
  std::string s(buf, res.ptr);
  size_t e = s.find('e');
  std::string mant = s.substr(0, e);
  mant.resize((mant[0] == '-' ? 1 : 0) + 16);  // sign, first digit, '.', 14 digits
  while (mant.back() == '0') mant.pop_back();
  if (mant.back() == '.') mant.pop_back();
  return TidyExponent(mant + s.substr(e));
}

bool ReadsBack(const std::string& text) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(v);
}

// Below this, rounding to 15 digits cannot pass the largest double.
constexpr double kNearLargest = 1.7976931348623e308;
}  // namespace

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  // The general form with 15 significant digits, trailing zeros of the
  // fraction dropped (as %.15G, but without the cost of printf).
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s = TidyExponent(std::string(buf, res.ptr));
  // The few values within 15 digits of the largest double round past it
  // (1.79769313486232E308 is no double); those are cut toward zero instead,
  // so that whatever is written reads back.
  if (std::fabs(value) > kNearLargest && !ReadsBack(s)) s = TruncatedText(value);
  return s;
}

bool TryTextToFloat(std::string_view text, double& value) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    clean.push_back(c == ',' ? '.' : c);
  }
  if (clean.empty()) return false;
  const char* first = clean.data();
  const char* last = first + clean.size();
  if (*first == '+') ++first;
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec != std::errc() || ptr != last) return false;
  return std::isfinite(value);
}

double TextToFloat(std::string_view text) {
  double v = 0;
  if (!TryTextToFloat(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}
