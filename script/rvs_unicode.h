#pragma once
// UTF-8 / UTF-16 conversions and code-point helpers, used at every boundary
// between 8-bit strings (UTF-8 inside the program) and wide strings (memo
// lines), and wherever text is walked by code point. Bad input becomes
// U+FFFD, never a crash.
#include <cstddef>
#include <string>
#include <string_view>

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The well-formed UTF-8 sequence at s[i]: its length (1..4) with the code
// point in `cp`, or 0 when none starts there (a stray or cut sequence, an
// overlong form, a surrogate, a code beyond U+10FFFF).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp);
// The code point at t[i] and its length in units (2 for a surrogate pair); a
// lone surrogate is returned as it is, with length 1.
char32_t CodePointAt(std::u16string_view t, size_t i, size_t& len);

bool IsValidUtf8(std::string_view bytes);
// Invalid sequences become U+FFFD, one per byte they start at.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The same conversion into a buffer of at least utf8.size() units (it never
// writes more units than bytes); returns the end of what it wrote.
char16_t* Utf8ToUtf16Units(std::string_view utf8, char16_t* out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same, appended to `out` (no string of its own per call).
void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16);
// Appends the UTF-8 form of one code point (invalid ones as U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
// Writes the UTF-16 form of one code point (one or two units; surrogates and
// codes beyond U+10FFFF as U+FFFD); returns the end.
char16_t* PutUtf16(char16_t* out, char32_t cp);
void AppendUtf16(std::u16string& out, char32_t cp);

// Simple (one-to-one) case mapping of one code point, the same on every
// machine whatever the user's locale; characters without a pair stay.
char32_t UpperChar(char32_t cp);
char32_t LowerChar(char32_t cp);
// Unicode case folding of UTF-8 text, character by character with the
// simple one-to-one mappings (Latin, Greek, Cyrillic, ...), for lookups that
// ignore case; bytes that are not UTF-8 stay as they are.
std::string FoldCase(std::string_view utf8);
// Equal after FoldCase; plain ASCII compares without folding copies.
bool SameTextFolded(std::string_view a, std::string_view b);
