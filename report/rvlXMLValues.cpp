#include "rvlXMLValues.h"

#include <algorithm>
#include <cstdint>

#include "rvs_unicode.h"

// Plain decimals of up to 15 digits ("718.1107", "-12", "12,5"): the digits
// and the power of ten are exact doubles, so one division gives the
// correctly rounded value, the one TextToFloat gives.
bool ReadPlainDecimal(std::string_view text, double& value) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  uint64_t digits = 0;
  int count = 0, fraction = -1;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      if (fraction >= 0) ++fraction;
    } else if ((c == '.' || c == ',') && fraction < 0 && count > 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 15 || fraction == 0) return false;
  double v = static_cast<double>(digits) / kPow10[fraction < 0 ? 0 : fraction];
  value = text[0] == '-' ? -v : v;
  return true;
}

// Memo text of the file (escaped UTF-8) straight to UTF-16, without the
// byte string between: the same as Utf8ToUtf16(UnescapeXMLText(value)).
// False for a text that needs that general route: a malformed reference
// (which raises there) or a reference to a byte in 128..255 (which combines
// with the bytes around it).
bool DecodeXMLMemoText(std::string_view value, std::u16string& text) {
  // No more units than bytes: a reference takes at least four bytes and
  // gives at most two units.
  text.resize(value.size());
  char16_t* const begin = text.data();
  char16_t* out = begin;
  size_t i = 0;
  while (i < value.size()) {
    size_t amp = std::min(value.find('&', i), value.size());
    out = Utf8ToUtf16Units(value.substr(i, amp - i), out);
    if (amp == value.size()) break;
    std::string_view rest = value.substr(amp);
    i = amp + 1;
    if (rest.size() > 2 && rest[1] == '#') {
      size_t semi = rest.find(';', 2);
      if (semi == std::string_view::npos) {
        *out++ = u'&';
        continue;
      }
      uint32_t cp = 0;
      if (semi == 2 || semi > 9) return false;
      for (char d : rest.substr(2, semi - 2)) {
        if (d < '0' || d > '9') return false;
        cp = cp * 10 + static_cast<uint32_t>(d - '0');
      }
      if (cp > 0x10FFFF || (cp >= 0x80 && cp < 0x100)) return false;
      out = PutUtf16(out, cp);
      i = amp + semi + 1;
      continue;
    }
    static constexpr struct { std::string_view entity; char16_t ch; } kNamed[] = {
        {"&quot;", u'"'}, {"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}};
    char16_t ch = u'&';
    for (const auto& n : kNamed) {
      if (rest.substr(0, n.entity.size()) == n.entity) {
        ch = n.ch;
        i = amp + n.entity.size();
        break;
      }
    }
    *out++ = ch;
  }
  text.resize(static_cast<size_t>(out - begin));
  return true;
}
