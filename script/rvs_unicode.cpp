/*
 * Converts between UTF-8, UTF-16 and single code points, and folds case for lookups that ignore
 * it. DecodeUtf8 is the one UTF-8 validator: IsValidUtf8, the general path of Utf8ToUtf16Units and
 * FoldCase all step through text with it. When it returns 0, IsValidUtf8 rejects the text, the
 * converter writes U+FFFD, and FoldCase copies the byte; each then moves on by one byte. The
 * encoders AppendUtf8 and PutUtf16 turn surrogates and codes beyond U+10FFFF into U+FFFD
 * themselves. UpperChar, LowerChar and FoldCase share one lazily created C.UTF-8 locale.
 */
#include "rvs_unicode.h"

#include <clocale>
#include <cstdint>
#include <cwctype>

#include <locale.h>

size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t need;
  uint32_t v;
  // The lead byte sets how many continuation bytes follow and keeps its own payload bits; bytes
  // 0x80-0xBF and 0xF8-0xFF start nothing and give 0.
  if ((c & 0xE0) == 0xC0) { need = 1; v = c & 0x1Fu; }
  else if ((c & 0xF0) == 0xE0) { need = 2; v = c & 0x0Fu; }
  else if ((c & 0xF8) == 0xF0) { need = 3; v = c & 0x07u; }
  else return 0;
  // The last continuation byte is s[i + need], so it must lie below s.size(); a sequence cut off
  // by the end of the text gives 0.
  if (i + need >= s.size()) return 0;
  for (size_t k = 1; k <= need; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    v = (v << 6) | (cc & 0x3Fu);
  }
  // Each length has a smallest code it may carry, which rejects overlong forms: C0 80 decodes to
  // 0, below 0x80, and gives 0.
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (v < kMinimum[need] || v > 0x10FFFF || IsSurrogate(v)) return 0;
  cp = v;
  return need + 1;
}

char32_t CodePointAt(std::u16string_view t, size_t i, size_t& len) {
  char16_t c = t[i];
  len = 1;
  // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = U+1F600.
  if (IsHighSurrogate(c) && i + 1 < t.size() && IsLowSurrogate(t[i + 1])) {
    len = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (t[i + 1] - 0xDC00);
  }
  return c;
}

bool IsValidUtf8(std::string_view bytes) {
  char32_t cp;
  for (size_t i = 0; i < bytes.size();) {
    size_t len = DecodeUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // Two bytes carry 11 bits: U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char16_t* PutUtf16(char16_t* out, char32_t cp) {
  if (cp > 0x10FFFF || IsSurrogate(cp)) cp = 0xFFFD;
  // Above U+FFFF, 0x10000 is subtracted and the 20 remaining bits are split: the top ten go into
  // the high surrogate, the low ten into the low one.
  if (cp >= 0x10000) {
    *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    *out++ = static_cast<char16_t>(cp);
  }
  return out;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  // Two units hold any code point, and PutUtf16 returns how many it used.
  char16_t units[2];
  out.append(units, static_cast<size_t>(PutUtf16(units, cp) - units));
}

char16_t* Utf8ToUtf16Units(std::string_view s, char16_t* out) {
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *out++ = c;
      ++i;
      continue;
    }
    // A three-byte sequence is checked and decoded here without DecodeUtf8. Anything this check
    // refuses (cut, overlong, surrogate) falls through to the general path, which rejects it the
    // same way.
    if ((c & 0xF0) == 0xE0 && i + 2 < n) {  // the common case of Chinese text, decoded in place
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]), c2 = static_cast<unsigned char>(s[i + 2]);
      uint32_t cp = (c & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu);
      if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && cp >= 0x800 && !IsSurrogate(cp)) {
        *out++ = static_cast<char16_t>(cp);
        i += 3;
        continue;
      }
    }
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    // An invalid start costs one U+FFFD and one byte, and the next byte is tried as a new start.
    // Writing at most one unit per input byte is what lets callers size the buffer by bytes.
    if (len == 0) {
      *out++ = u'\uFFFD';
      ++i;
      continue;
    }
    out = PutUtf16(out, cp);
    i += len;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Sized to one unit per byte, the most the conversion writes, then shrunk to what was actually
  // written.
  out.resize(utf8.size());
  out.resize(static_cast<size_t>(Utf8ToUtf16Units(utf8, out.data()) - out.data()));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  // Only a first guess: each unit yields one to three bytes, and the string grows further when
  // needed.
  out.reserve(utf16.size() * 3 / 2);
  AppendUtf16AsUtf8(out, utf16);
  return out;
}

void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16) {
  for (size_t i = 0; i < utf16.size();) {
    char32_t c = utf16[i];
    if (c < 0x80) {  // most memo text
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t len;
    c = CodePointAt(utf16, i, len);
    AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD there
    i += len;
  }
}

// ---------------------------------------------------------------- case folding

namespace {
// The C library's UTF-8 locale knows the simple case pairs of every script;
// it is built into glibc, so the mapping does not depend on the user's locale.
locale_t CaseLocale() {
  // Created once on first use and then shared. If newlocale fails, it stays null and UpperChar and
  // LowerChar return their input unchanged.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

char32_t UpperChar(char32_t cp) {
  locale_t loc = CaseLocale();
  return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc)) : cp;
}

char32_t LowerChar(char32_t cp) {
  locale_t loc = CaseLocale();
  return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp;
}

std::string FoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    // DecodeUtf8 gives 1 only for ASCII and 0 for a bad byte, so both take this path. A bad byte
    // at or above 0x80 is copied unchanged.
    if (len <= 1) {
      // ASCII, and bytes that are not UTF-8, pass through (ASCII folded).
      out.push_back(FoldAscii(s[i++]));
      continue;
    }
    // Folding is the lower case of the upper case: it joins the forms that
    // have no direct pair (final sigma, the Kelvin sign).
    AppendUtf8(out, LowerChar(UpperChar(cp)));
    i += len;
  }
  return out;
}

bool SameTextFolded(std::string_view a, std::string_view b) {
  // ASCII bytes compare folded in place; the first byte beyond ASCII hands
  // the whole comparison to folding.
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    // Once either byte is beyond ASCII, FoldCase redoes the whole text, including the prefix
    // already checked, so the loop is only a shortcut for ASCII.
    if ((x | y) & 0x80) return FoldCase(a) == FoldCase(b);
    if (FoldAscii(x) != FoldAscii(y)) return false;
  }
  if (a.size() == b.size()) return true;
  // With different lengths and ASCII-only tails the texts cannot match, because ASCII folding
  // keeps lengths. A tail beyond ASCII needs full folding, since folding a character can change
  // its byte length.
  return IsAscii(a.substr(n)) && IsAscii(b.substr(n)) ? false : FoldCase(a) == FoldCase(b);
}
