// Symbols as one line of text, so a built page keeps the modules its code
// was encoded to and drawing the page does not encode it again.
#include <charconv>
#include <cmath>

#include "rvlBarcode.h"

namespace {

constexpr int kMaxSide = 4096;  // larger than any symbol zint makes

bool ReadInt(std::string_view& in, int& v) {
  auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), v);
  if (ec != std::errc() || end == in.data()) return false;
  in.remove_prefix(static_cast<size_t>(end - in.data()));
  return true;
}

bool Skip(std::string_view& in, char c) {
  if (in.empty() || in.front() != c) return false;
  in.remove_prefix(1);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// "ROWS COLUMNS HEIGHTS MODULES[ TEXT]": HEIGHTS is "-" for a linear code
// (no row heights) or the rows' heights with commas; MODULES the modules
// row by row, eight to a hexadecimal byte, the first in its high bit.
std::string SymbolToText(const TrvlBarcodeSymbol& symbol) {
  std::string out = std::to_string(symbol.Rows) + ' ' + std::to_string(symbol.Columns) + ' ';
  if (symbol.Linear()) {
    out += '-';
  } else {
    for (size_t i = 0; i < symbol.RowHeights.size(); ++i) {
      if (i) out += ',';
      char buf[32];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, symbol.RowHeights[i]);
      out.append(buf, ec == std::errc() ? end : buf);
    }
  }
  out += ' ';
  static const char digits[] = "0123456789ABCDEF";
  unsigned byte = 0;
  size_t bits = 0;
  for (uint8_t m : symbol.Modules) {
    byte = (byte << 1) | (m ? 1u : 0u);
    if (++bits % 8 == 0) {
      out += digits[byte >> 4];
      out += digits[byte & 15];
      byte = 0;
    }
  }
  if (bits % 8) {
    byte <<= 8 - bits % 8;
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  if (!symbol.Text.empty()) out += ' ' + symbol.Text;
  return out;
}

bool SymbolFromText(std::string_view in, TrvlBarcodeSymbol& symbol) {
  TrvlBarcodeSymbol s;
  if (!ReadInt(in, s.Rows) || !Skip(in, ' ') || !ReadInt(in, s.Columns) || !Skip(in, ' ')) return false;
  if (s.Rows < 1 || s.Columns < 1 || s.Rows > kMaxSide || s.Columns > kMaxSide) return false;
  if (Skip(in, '-')) {
    s.RowHeights.assign(static_cast<size_t>(s.Rows), 0.0);
  } else {
    for (int r = 0; r < s.Rows; ++r) {
      if (r && !Skip(in, ',')) return false;
      double h = 0;
      auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), h);
      if (ec != std::errc() || !std::isfinite(h) || h <= 0 || h > kMaxSide) return false;
      in.remove_prefix(static_cast<size_t>(end - in.data()));
      s.RowHeights.push_back(h);
    }
  }
  if (!Skip(in, ' ')) return false;
  const size_t count = static_cast<size_t>(s.Rows) * static_cast<size_t>(s.Columns);
  const size_t hex = (count + 7) / 8 * 2;
  if (in.size() < hex) return false;
  s.Modules.resize(count);
  for (size_t i = 0; i < count; i += 8) {
    const int hi = HexDigit(in[i / 4]), lo = HexDigit(in[i / 4 + 1]);
    if (hi < 0 || lo < 0) return false;
    const unsigned byte = static_cast<unsigned>(hi * 16 + lo);
    for (size_t b = 0; b < 8 && i + b < count; ++b) s.Modules[i + b] = (byte >> (7 - b)) & 1;
  }
  in.remove_prefix(hex);
  if (!in.empty()) {
    if (!Skip(in, ' ')) return false;
    s.Text = std::string(in);
  }
  symbol = std::move(s);
  return true;
}
