#pragma once
// Direct readers of the attribute values that fill a template's objects, for
// the texts that need none of the general conversions' steps. Each answers
// exactly what the general route gives, or false to send the text there.
#include <string>
#include <string_view>

// A plain decimal: an optional '-', digits, at most one '.' or ',' followed
// by digits, at most 15 digits in all; the value TextToFloat reads. False for
// anything else (blanks, exponents, '+', longer numbers).
bool ReadPlainDecimal(std::string_view text, double& value);

// Memo text of a file (escaped UTF-8) straight to UTF-16: the same as
// Utf8ToUtf16(UnescapeXMLText(value)). False for a text that needs that
// general route: a malformed reference (which raises there) or a reference
// to a byte in 128..255 (which combines with the bytes around it).
bool DecodeXMLMemoText(std::string_view value, std::u16string& text);
