#pragma once
// Hexadecimal text of bytes: binary records in files (picture data, rich
// text, PropData) are written as two upper-case digits per byte.
#include <string>
#include <string_view>

std::string HexEncode(std::string_view bytes);
// Digits in either case. An odd count or a character that is not a digit
// raises EConvertError naming `what` ("PropData", "Picture.PropData").
std::string HexDecode(std::string_view hex, std::string_view what);
// The value of one digit, or -1.
int HexDigitValue(char c);
