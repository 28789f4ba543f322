#pragma once
// UTF-8 / UTF-16 conversions used at every boundary between 8-bit strings
// (UTF-8 inside the program) and wide strings (memo lines).
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view bytes);
// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same, appended to `out` (no string of its own per call).
void AppendUtf16AsUtf8(std::string& out, std::u16string_view utf16);
// Appends the UTF-8 form of one code point (invalid ones as U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
