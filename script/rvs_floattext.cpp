#include "rvs_floattext.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "rvs_exception.h"

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";
  char buf[64];
  // The general form with 15 significant digits, trailing zeros of the
  // fraction dropped (as %.15G, but without the cost of printf).
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  // Exponent form as "1E20" / "1E-5": no '+' and no leading zeros in the exponent.
  auto e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    size_t i = (exp[0] == '+' || exp[0] == '-') ? 1 : 0;
    while (i + 1 < exp.size() && exp[i] == '0') ++i;
    s = mant + "E" + (neg ? "-" : "") + exp.substr(i);
  }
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
