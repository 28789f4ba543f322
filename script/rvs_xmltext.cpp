/*
 * Converts attribute text to and from decimal character references and locates attribute values in
 * raw start-tag text. EscapeXMLText and UnescapeXMLText share the TrvsXMLRefs rules, which decide
 * how "&quot;" and the named entities are treated. A compile-time table marks the bytes to escape,
 * and ParseReference checks the digits of a reference.
 */
#include "rvs_xmltext.h"

#include <cstdint>
#include <iterator>
#include <span>

#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {
// Bytes that are written as references.
struct EscapeTable {
  bool special[256] = {};
  // The table is built at compile time.
  constexpr EscapeTable() {
    for (unsigned char c : {'\n', '\r', '"', '&', '<', '>'}) special[c] = true;
  }
};
constexpr EscapeTable kEscape;

// Only a-z change; all other bytes, including non-ASCII, pass through.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A decimal reference's digits; false for anything else or a number beyond
// the largest code point.
bool ParseReference(std::string_view digits, char32_t& value) {
  // The check before each multiply keeps v within uint32_t: at most 0x10FFFF * 10 + 9. "65" gives
  // 65, while "1114112" gives false.
  uint32_t v = 0;
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9' || v > 0x10FFFF) return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  value = v;
  return v <= 0x10FFFF;
}
}  // namespace

// Text with no special byte is copied unchanged. Otherwise '<' becomes "&#60;" and '&' becomes
// "&#38;".
std::string EscapeXMLText(std::string_view bytes, TrvsXMLRefs rules) {
  const bool* special = kEscape.special;
  size_t i = 0;
  while (i < bytes.size() && !special[static_cast<unsigned char>(bytes[i])]) ++i;
  if (i == bytes.size()) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 16);
  out.append(bytes.data(), i);
  for (; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (!special[c]) {
      out.push_back(static_cast<char>(c));
    } else if (c == '&' && rules == TrvsXMLRefs::Files && bytes.compare(i, 6, "&quot;") == 0) {
      out += "&#34;";
      i += 5;
    } else {
      out += "&#";
      out += std::to_string(c);
      out += ';';
    }
  }
  return out;
}

// A reference to 8364 becomes its UTF-8 bytes, or, with lowByte, the single byte 0xAC.
std::string UnescapeXMLText(std::string_view text, TrvsXMLRefs rules, bool lowByte) {
  size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  out.reserve(text.size());
  size_t i = amp;
  // An ampersand in the last position stays as it is.
  while (i < text.size()) {
    char c = text[i];
    if (c != '&' || i + 1 >= text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::string_view rest = text.substr(i);
    // Text ending in "&#" has no digits after it and is kept as it is.
    if (rest[1] == '#' && rest.size() > 2) {
      size_t semi = rest.find(';', 2);
      char32_t cp = 0;
      if (semi != std::string_view::npos && ParseReference(rest.substr(2, semi - 2), cp)) {
        if (cp < 256 || lowByte) out.push_back(static_cast<char>(cp & 0xFF));
        else AppendUtf8(out, cp);
        i += semi + 1;
        continue;
      }
      // A reference with a semicolon but bad digits raises under Files, so "&#x41;" raises there.
      // Without a semicolon, or under Exact, the '&' is copied and the scan goes on.
      if (semi != std::string_view::npos && rules == TrvsXMLRefs::Files)
        throw EConvertError("'" + std::string(rest.substr(2, semi - 2)) + "' is not a valid character reference");
      out.push_back(c);
      ++i;
      continue;
    }
    static const struct { std::string_view entity; char ch; } kNamed[] = {
        {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    bool named = false;
    // Syntax trees know &quot; only; the others stay as they are there.
    const size_t entities = rules == TrvsXMLRefs::Files ? std::size(kNamed) : 1;
    for (const auto& n : std::span(kNamed, entities)) {
      if (rest.substr(0, n.entity.size()) == n.entity) {
        out.push_back(n.ch);
        i += n.entity.size();
        named = true;
        break;
      }
    }
    if (!named) {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// A match must start the text or follow a blank. In ` a="1" ba="2"`, name "a" matches at 1 and
// returns 4, while the "a" of "ba" is skipped because 'b' precedes it.
size_t FindXMLAttributeValue(std::string_view text, std::string_view name) {
  const size_t need = name.size() + 2;  // name, '=', '"'
  if (name.empty() || text.size() < need) return std::string_view::npos;
  for (size_t p = 0; p + need <= text.size(); ++p) {
    if (p > 0 && static_cast<unsigned char>(text[p - 1]) > ' ') continue;
    if (text[p + name.size()] != '=' || text[p + name.size() + 1] != '"') continue;
    size_t k = 0;
    while (k < name.size() && UpperAscii(text[p + k]) == UpperAscii(name[k])) ++k;
    if (k == name.size()) return p + need;
  }
  return std::string_view::npos;
}
