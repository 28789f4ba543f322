/*
 * Converts bytes to hexadecimal text and back. HexEncode writes each byte's high nibble and then
 * its low nibble as upper-case digits, and HexDecode rebuilds each byte from a pair of digits read
 * by HexDigitValue. Empty input gives empty output.
 */
#include "rvs_hex.h"

#include "rvs_exception.h"

std::string HexEncode(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The output is sized once to two characters per byte and filled through a pointer.
  out.resize(bytes.size() * 2);
  char* p = out.data();
  for (unsigned char c : bytes) {
    *p++ = digits[c >> 4];
    *p++ = digits[c & 15];
  }
  return out;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexDecode(std::string_view hex, std::string_view what) {
  // The length is checked before any digit, so "ABC" raises the odd-count error even if it also
  // holds a bad character. "4a" decodes to the byte 4*16+10.
  if (hex.size() % 2 != 0) throw EConvertError(std::string(what) + " has an odd number of hexadecimal digits");
  std::string out(hex.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexDigitValue(hex[2 * i]), lo = HexDigitValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError(std::string(what) + " holds a character that is not hexadecimal");
    out[i] = static_cast<char>(hi * 16 + lo);
  }
  return out;
}
