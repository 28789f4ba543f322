// Binary property data (PropData): records of a name and a typed value, as
// report objects write them and the template serializer carries them in hex.
#include <algorithm>
#include <string>

#include "rvlXMLSerializer.h"
#include "rvs_exception.h"

namespace {
constexpr int kMaxPropDataDepth = 32;
}  // namespace

// The name goes as a length byte and at most 255 bytes; a longer name is cut, not rejected.
void TrvlPropDataWriter::Record(std::string_view name) {
  size_t n = std::min<size_t>(name.size(), 255);
  data_.push_back(static_cast<char>(n));
  data_.append(name.substr(0, n));
}

// Four bytes, least significant first; only the low 32 bits of n are kept.
void TrvlPropDataWriter::Length32(size_t n) {
  for (int k = 0; k < 4; ++k) data_.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
}

// Uses the narrowest form that holds v, little-endian: 200 becomes vaInt16 then bytes C8 00, and
// -1 becomes vaInt8 then FF.
void TrvlPropDataWriter::WriteInteger(int32_t v) {
  if (v >= -128 && v <= 127) {
    data_.push_back(TrvlPropValue::vaInt8);
    data_.push_back(static_cast<char>(v));
  } else if (v >= -32768 && v <= 32767) {
    data_.push_back(TrvlPropValue::vaInt16);
    data_.push_back(static_cast<char>(v & 0xFF));
    data_.push_back(static_cast<char>((v >> 8) & 0xFF));
  } else {
    data_.push_back(TrvlPropValue::vaInt32);
    Length32(static_cast<uint32_t>(v));
  }
}

void TrvlPropDataWriter::WriteString(std::string_view s) {
  // The short form's single length byte holds at most 255.
  if (s.size() > 255) {
    WriteLString(s);
    return;
  }
  data_.push_back(TrvlPropValue::vaString);
  data_.push_back(static_cast<char>(s.size()));
  data_.append(s);
}

void TrvlPropDataWriter::WriteLString(std::string_view s) {
  data_.push_back(TrvlPropValue::vaLString);
  Length32(s.size());
  data_.append(s);
}

void TrvlPropDataWriter::WriteBinary(std::string_view bytes) {
  data_.push_back(TrvlPropValue::vaBinary);
  Length32(bytes.size());
  data_.append(bytes);
}

void TrvlPropDataWriter::BeginList() { data_.push_back(TrvlPropValue::vaList); }
void TrvlPropDataWriter::EndList() { data_.push_back(TrvlPropValue::vaNull); }

namespace {
class PropDataParser {
 public:
  explicit PropDataParser(std::string_view data) : d_(data) {}

  // records := { short-string value }
  std::vector<std::pair<std::string, TrvlPropValue>> Records() {
    std::vector<std::pair<std::string, TrvlPropValue>> out;
    while (p_ < d_.size()) {
      std::string name(Take(Byte()));
      out.emplace_back(std::move(name), Value(0));
    }
    return out;
  }

 private:
  [[noreturn]] static void Broken(const char* what) { throw EConvertError(std::string("Broken PropData: ") + what); }

  uint8_t Byte() {
    if (p_ >= d_.size()) Broken("unexpected end");
    return static_cast<uint8_t>(d_[p_++]);
  }
  std::string_view Take(size_t n) {
    // Compared against the bytes left rather than p_ + n, so a huge length cannot wrap around; p_
    // never passes the end.
    if (n > d_.size() - p_) Broken("a length runs past the end");
    std::string_view s = d_.substr(p_, n);
    p_ += n;
    return s;
  }
  uint32_t U32() {
    std::string_view b = Take(4);
    return static_cast<uint32_t>(static_cast<uint8_t>(b[0])) | static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
  }

  // value := type-byte payload ; list := 1 { value } 0
  TrvlPropValue Value(int depth) {
    // A value at depth 33 throws, which bounds the recursion on hostile data.
    if (depth > kMaxPropDataDepth) Broken("lists nest too deep");
    TrvlPropValue v;
    v.type = static_cast<TrvlPropValue::Type>(Byte());
    switch (v.type) {
      case TrvlPropValue::vaNull: break;
      case TrvlPropValue::vaList:
        while (p_ < d_.size() && d_[p_] != 0) v.items.push_back(Value(depth + 1));
        Byte();  // the closing 0
        break;
      case TrvlPropValue::vaInt8: v.integer = static_cast<int8_t>(Byte()); break;
      case TrvlPropValue::vaInt16: {
        std::string_view b = Take(2);
        // Little-endian and sign-extended through int16: FF 7F gives 32767, 00 80 gives -32768.
        v.integer = static_cast<int16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
        break;
      }
      case TrvlPropValue::vaInt32: v.integer = static_cast<int32_t>(U32()); break;
      case TrvlPropValue::vaString: v.bytes = Take(Byte()); break;
      case TrvlPropValue::vaBinary:
      case TrvlPropValue::vaLString: v.bytes = Take(U32()); break;
      // An unknown type byte fails the whole parse, since its payload length cannot be known.
      default: Broken("unknown value type");
    }
    return v;
  }

  std::string_view d_;
  size_t p_ = 0;
};
}  // namespace

std::vector<std::pair<std::string, TrvlPropValue>> ParsePropData(std::string_view data) {
  return PropDataParser(data).Records();
}
