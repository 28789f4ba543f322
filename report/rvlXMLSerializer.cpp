#include "rvlXMLSerializer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

#include "rvlCodePage.h"
#include "rvlRes.h"
#include "rvlUnicodeUtils.h"
#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
// Texts of the error lines, from the localized string table.
std::string CantFindClassText() { return TrvlResources::Instance().Get("xrCantFindClass"); }
std::string DuplicateNameText() { return TrvlResources::Instance().Get("prDupl"); }
constexpr int kMaxPropDataDepth = 32;

// Keywords and object names compared ignoring case.
bool SameText(std::string_view a, std::string_view b) { return AnsiSameText(a, b); }
bool SameAscii(std::string_view a, std::string_view b) { return TrvlNameEqual()(a, b); }

std::string HexEncode(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) throw EConvertError("PropData has an odd number of hexadecimal digits");
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) throw EConvertError("PropData holds a character that is not hexadecimal");
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

uint32_t Crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A decimal integer of at most 32 bits; anything else is a conversion error.
size_t CountItems(const TrvlXMLItem& item) {
  size_t n = static_cast<size_t>(item.Count());
  for (int i = 0; i < item.Count(); ++i) n += CountItems(*item.Items(i));
  return n;
}

// The text between the quotes of an attribute, as it stands: " NAME=\"" in
// " " + text, ignoring ASCII case.
std::string_view RawAttribute(std::string_view text, std::string_view name) {
  const size_t need = name.size() + 2;
  for (size_t p = 0; p + need <= text.size(); ++p) {
    if ((p > 0 && text[p - 1] != ' ') || text[p + name.size()] != '=' || text[p + name.size() + 1] != '"') continue;
    if (!TrvlNameEqual()(text.substr(p, name.size()), name)) continue;
    size_t close = text.find('"', p + need);
    return close == std::string_view::npos ? std::string_view() : text.substr(p + need, close - p - need);
  }
  return {};
}

// Position of `c` in `text`, or text.size(). Most attribute texts are a few
// bytes: those are scanned in place, longer ones with memchr.
size_t FindByte(std::string_view text, size_t from, char c) {
  const size_t n = text.size();
  const size_t shortEnd = std::min(n, from + 24);
  for (size_t i = from; i < shortEnd; ++i)
    if (text[i] == c) return i;
  if (shortEnd == n) return n;
  const void* p = std::memchr(text.data() + shortEnd, c, n - shortEnd);
  return p ? static_cast<size_t>(static_cast<const char*>(p) - text.data()) : n;
}

// Equal bytes; names of attributes are short, so without a call.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The unescaped value; the text itself when it holds no reference.
std::string_view Unescaped(std::string_view value, std::string& buffer) {
  if (FindByte(value, 0, '&') == value.size()) return value;
  buffer = UnescapeXMLText(value);
  return buffer;
}

// A float attribute. Plain decimals of up to 15 digits ("718.1107", "-12",
// "12,5") are read directly: the digits and the power of ten are exact
// doubles, so one division gives the correctly rounded value TextToFloat
// gives. Everything else (blanks, exponents, references) goes through it.
double ReadFloat(std::string_view value, std::string& buffer) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = !value.empty() && value[0] == '-' ? 1 : 0;
  uint64_t digits = 0;
  int count = 0, fraction = -1;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      if (fraction >= 0) ++fraction;
    } else if ((c == '.' || c == ',') && fraction < 0 && count > 0) {
      fraction = 0;
    } else {
      count = 16;  // not a plain decimal
      break;
    }
  }
  if (count == 0 || count > 15 || fraction == 0) return TextToFloat(Unescaped(value, buffer));
  double v = static_cast<double>(digits) / kPow10[fraction < 0 ? 0 : fraction];
  return value[0] == '-' ? -v : v;
}

// UTF-8 bytes to UTF-16 as Utf8ToUtf16 decodes them: each invalid or cut
// sequence gives one U+FFFD per byte it starts at. Writes at most one unit
// per byte; returns the end of what it wrote.
char16_t* Utf8ToUtf16Units(std::string_view s, char16_t* out) {
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      *out++ = c;
      ++i;
      continue;
    }
    if ((c & 0xF0) == 0xE0 && i + 2 < n) {  // the common case of Chinese text
      unsigned char c1 = static_cast<unsigned char>(s[i + 1]), c2 = static_cast<unsigned char>(s[i + 2]);
      uint32_t cp = (c & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu);
      if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        *out++ = static_cast<char16_t>(cp);
        i += 3;
        continue;
      }
    }
    size_t need = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    uint32_t cp = need == 1 ? (c & 0x1Fu) : need == 2 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = need > 0 && i + need < n;
    for (size_t k = 1; ok && k <= need; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    ok = ok && cp >= kMinimum[need] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      *out++ = u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
    i += need + 1;
  }
  return out;
}

// Memo text of the file (escaped UTF-8) straight to UTF-16, without the
// byte string between: the same as Utf8ToUtf16(UnescapeXMLText(value)).
// False for a text that needs that general route: a malformed reference
// (which raises there) or a reference to a byte in 128..255 (which combines
// with the bytes around it).
bool DecodeMemoText(std::string_view value, std::u16string& text) {
  // No more units than bytes: a reference takes at least four bytes and
  // gives at most two units.
  text.resize(value.size());
  char16_t* const begin = text.data();
  char16_t* out = begin;
  size_t i = 0;
  while (i < value.size()) {
    size_t amp = FindByte(value, i, '&');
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
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
      if (cp >= 0x10000) {
        *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *out++ = static_cast<char16_t>(cp);
      }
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

int64_t ParseInt32(std::string_view text) {
  std::string_view t = text;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

std::string JoinLines(const TWideStrings& lines) {
  std::u16string text = lines.Text();
  if (text.size() >= 2) text.resize(text.size() - 2);  // without the final line break
  return Utf16ToUtf8(text);
}

std::string ObjectName(const TrvlPersistent* p) {
  auto* c = dynamic_cast<const TrvlComponent*>(p);
  return c ? c->Name() : std::string();
}

std::string Describe(const TrvlPersistent& object, const TrvlPropInfo& prop) {
  std::string owner = ObjectName(&object);
  return (owner.empty() ? std::string(object.ClassName()) : owner) + "." + prop.name;
}
}  // namespace

// ------------------------------------------------------------------- PropData

void TrvlPropDataWriter::Record(std::string_view name) {
  size_t n = std::min<size_t>(name.size(), 255);
  data_.push_back(static_cast<char>(n));
  data_.append(name.substr(0, n));
}

void TrvlPropDataWriter::Length32(size_t n) {
  for (int k = 0; k < 4; ++k) data_.push_back(static_cast<char>((n >> (8 * k)) & 0xFF));
}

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
        v.integer = static_cast<int16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
        break;
      }
      case TrvlPropValue::vaInt32: v.integer = static_cast<int32_t>(U32()); break;
      case TrvlPropValue::vaString: v.bytes = Take(Byte()); break;
      case TrvlPropValue::vaBinary:
      case TrvlPropValue::vaLString: v.bytes = Take(U32()); break;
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

// -------------------------------------------------------------------- writing

void TrvlXMLSerializer::WriteComponent(TrvlComponent* object, bool saveChildren, bool forceClassNames,
                                       TrvlXMLItem* item) {
  if (item) {
    FillItem(*item, *object, true, saveChildren, forceClassNames);
    return;
  }
  TrvlXMLDocument doc;
  doc.Indented = true;
  FillItem(*doc.Root(), *object, true, saveChildren, forceClassNames);
  if (stream_) doc.SaveToStream(*stream_);
}

void TrvlXMLSerializer::FillItem(TrvlXMLItem& item, TrvlComponent& object, bool top, bool saveChildren,
                                 bool forceClassNames) {
  item.Name = !forceClassNames && object.FromAncestor ? "inherited" : std::string(object.ClassName());
  // Names are identifiers, written unescaped, in the file's code page like
  // every other string.
  item.Text = top ? std::string() : "Name=\"" + EncodeString(object.Name(), false) + "\"";
  item.Text += WriteProperties(object, "", nullptr);
  if (!saveChildren) return;
  for (TrvlComponent* child : object.Objects())
    FillItem(*item.Add(), *child, false, true, forceClassNames);
}

std::string TrvlXMLSerializer::WriteProperties(const TrvlPersistent& object, const std::string& prefix,
                                               const TrvlPersistent* ancestor) {
  const TrvlClassInfo* cls = object.ClassInfo();
  if (!cls) return {};
  auto* comp = const_cast<TrvlComponent*>(dynamic_cast<const TrvlComponent*>(&object));
  if (comp && !ancestor && OnGetAncestor && prefix.empty()) ancestor = OnGetAncestor(comp->Name());
  auto* ancComp = const_cast<TrvlComponent*>(dynamic_cast<const TrvlComponent*>(ancestor));
  bool wasWriting = comp && comp->Writing, ancWasWriting = ancComp && ancComp->Writing;
  if (comp) comp->Writing = true;
  if (ancComp) ancComp->Writing = true;
  std::string out;
  try {
    for (const TrvlPropInfo* prop : cls->Properties())
      if (prop->IsStored(object)) WriteProperty(out, object, *prop, prefix, ancestor);
    if (comp) WriteMemoAndPropData(out, *comp, prefix, ancComp);
  } catch (...) {
    if (comp) comp->Writing = wasWriting;
    if (ancComp) ancComp->Writing = ancWasWriting;
    throw;
  }
  if (comp) comp->Writing = wasWriting;
  if (ancComp) ancComp->Writing = ancWasWriting;
  return out;
}

namespace {
void Append(std::string& out, const std::string& prefix, std::string_view name, std::string_view value) {
  out += ' ';
  out += prefix;
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// Booleans as 0 and 1 (a true Variant converts to -1).
int64_t Ordinal(const TrvlPropInfo& prop, const Variant& v) {
  return prop.kind == TrvlPropKind::pkBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64();
}

std::string OrdinalText(const TrvlPropInfo& prop, int64_t v) {
  if ((prop.kind == TrvlPropKind::pkEnum || prop.kind == TrvlPropKind::pkBoolean) && prop.enumInfo && v >= 0 &&
      v < static_cast<int64_t>(prop.enumInfo->names.size()))
    return prop.enumInfo->names[static_cast<size_t>(v)];
  return std::to_string(v);
}
}  // namespace

// The value of one property by its kind, written when it differs from the
// ancestor's value or the declared default (or always with
// SerializeDefaultValues).
void TrvlXMLSerializer::WriteProperty(std::string& out, const TrvlPersistent& object, const TrvlPropInfo& prop,
                                      const std::string& prefix, const TrvlPersistent* ancestor) {
  const TrvlPropInfo* anc = nullptr;
  if (ancestor)
    if (const TrvlClassInfo* ac = ancestor->ClassInfo()) anc = ac->FindProperty(prop.name);
  const bool all = SerializeDefaultValues;
  switch (prop.kind) {
    case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
    case TrvlPropKind::pkEnum: case TrvlPropKind::pkBoolean: case TrvlPropKind::pkSet: {
      if (!prop.get) return;
      int64_t v = Ordinal(prop, prop.get(object));
      bool same = anc && anc->get ? Ordinal(*anc, anc->get(*ancestor)) == v : !anc && prop.hasDefault && prop.defaultValue == v;
      if (all || !same) Append(out, prefix, prop.name, OrdinalText(prop, v));
      return;
    }
    case TrvlPropKind::pkFloat: {
      if (!prop.get) return;
      double v = prop.get(object).AsDouble();
      if (all || !(anc && anc->get && anc->get(*ancestor).AsDouble() == v)) Append(out, prefix, prop.name, FloatToText(v));
      return;
    }
    case TrvlPropKind::pkString: case TrvlPropKind::pkEvent: case TrvlPropKind::pkVariant: case TrvlPropKind::pkStrings: {
      if (!prop.get) return;
      std::string v = prop.get(object).AsString();
      std::string ref = anc && anc->get ? anc->get(*ancestor).AsString() : std::string();
      // Empty values are written only when everything is (copies); variants
      // are written whenever there is no ancestor.
      bool variantAlways = prop.kind == TrvlPropKind::pkVariant && !anc;
      if (v.empty() && !all) return;
      if (!all && !variantAlways && v == ref) return;
      std::string name = prop.kind == TrvlPropKind::pkStrings ? prop.name + ".Text" : prop.name;
      Append(out, prefix, name, EncodeString(v, true));
      return;
    }
    case TrvlPropKind::pkObject: {
      TrvlPersistent* nested = prop.getObject ? prop.getObject(object) : nullptr;
      if (!nested) return;
      const TrvlPersistent* ancNested = anc && anc->getObject ? anc->getObject(*ancestor) : nullptr;
      out += WriteProperties(*nested, prefix + prop.name + ".", ancNested);
      return;
    }
    case TrvlPropKind::pkReference: {
      std::string v = ObjectName(prop.getObject ? prop.getObject(object) : nullptr);
      if (anc && anc->getObject) {
        std::string ref = ObjectName(anc->getObject(*ancestor));
        if (SameText(v, ref) && !all) return;
        if (v.empty() && !ref.empty()) v = "nil";
      }
      if (v.empty() && all) v = "nil";
      if (!v.empty()) Append(out, prefix, prop.name, EncodeString(v, true));
      return;
    }
    case TrvlPropKind::pkWideStrings: case TrvlPropKind::pkCallback: return;
  }
}

void TrvlXMLSerializer::WriteMemoAndPropData(std::string& out, const TrvlComponent& object, const std::string& prefix,
                                             const TrvlComponent* ancestor) {
  if (const TWideStrings* lines = object.MemoLines()) {
    const TWideStrings* ancLines = ancestor ? ancestor->MemoLines() : nullptr;
    if (!(ancLines && *ancLines == *lines)) {
      std::string text = JoinLines(*lines);
      if (!text.empty() || SerializeDefaultValues) Append(out, prefix, "Text", EscapeXMLText(text));
    }
  }
  TrvlPropDataWriter data;
  object.WritePropData(data);
  if (data.Empty()) return;
  if (ancestor) {
    TrvlPropDataWriter ancData;
    ancestor->WritePropData(ancData);
    if (Crc32(ancData.Data()) == Crc32(data.Data())) return;
  }
  Append(out, prefix, "PropData", HexEncode(data.Data()));
}

std::string TrvlXMLSerializer::WriteObjectText(const TrvlComponent& object) {
  std::string text = "<" + std::string(object.ClassName()) + WriteProperties(object, "", nullptr) + "/>";
  if (stream_) stream_->WriteString(text);
  return text;
}

// -------------------------------------------------------------------- reading

void TrvlXMLSerializer::ReadRootComponent(TrvlComponent* object, TrvlXMLItem* item) {
  std::unique_ptr<TrvlXMLDocument> doc;
  if (!item) {
    doc = std::make_unique<TrvlXMLDocument>();
    doc->LoadFromStream(*stream_);
    LegacyEncoding = doc->LegacyEncoding;
    item = doc->Root();
  }
  if (!Owner) Owner = object;
  // Names of the whole report, kept current while objects are created, so
  // that each lookup is one hash probe.
  names_.Clear();
  std::vector<TrvlComponent*> all = Owner->AllObjects();
  names_.Reserve(all.size() + CountItems(*item) + 1);
  names_.Insert(Owner->Name(), Owner);
  for (TrvlComponent* c : all) names_.Insert(c->Name(), c);
  indexed_ = true;
  read_.clear();

  object->Loading = true;
  read_.push_back(object);
  ApplyProperties(item->Text, *object, object, object->IsReport());
  ReadChildren(*item, *object);
  FixupReferences();
  AfterLoading();
  indexed_ = false;
  names_.Clear();
  nextSuffix_.clear();
}

void TrvlXMLSerializer::AfterLoading() {
  for (TrvlComponent* c : read_) {
    c->Loading = false;
    if (c->IsReport()) continue;
    try {
      c->Loaded();
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

void TrvlXMLSerializer::ReadChildren(const TrvlXMLItem& item, TrvlComponent& parent) {
  if (item.Count() == 0) return;
  // Existing children that an element of the same name and class updates in
  // place (objects of the ancestor report).
  std::unordered_map<std::string, TrvlComponent*> existing;
  for (TrvlComponent* c : parent.Objects())
    if (!c->Name().empty()) existing.emplace(FoldName(c->Name()), c);
  for (int i = 0; i < item.Count(); ++i) ReadChild(*item.Items(i), parent, existing);
}

void TrvlXMLSerializer::ReadChild(const TrvlXMLItem& item, TrvlComponent& parent,
                                  const std::unordered_map<std::string, TrvlComponent*>& existing) {
  const bool inherited = SameAscii(item.Name, "inherited");
  const TrvlClassInfo* cls = inherited ? nullptr : ChildClass(item.Name);
  if (!inherited && !cls) {
    Errors.Add(CantFindClassText() + " " + item.Name);
    return;
  }
  std::string name;
  try {
    name = DecodeString(RawAttribute(item.Text, "Name"));
  } catch (const Exception& e) {
    Errors.Add(e.Message());
  }
  TrvlComponent* target = nullptr;
  auto it = name.empty() || existing.empty() ? existing.end() : existing.find(FoldName(name));
  // Objects read in this load still carry Loading, so one name is never read twice.
  if (it != existing.end() && !it->second->Loading && (inherited || it->second->ClassInfo() == cls))
    target = it->second;
  if (!target) {
    if (inherited) return;
    target = CreateChild(*cls, name, parent);
    if (!target) return;
  }
  target->Loading = true;
  read_.push_back(target);
  ApplyProperties(item.Text, *target, target, true);
  ReadChildren(item, *target);
}

// The class of a child element, or null for a class that cannot be created
// there (unknown, abstract, or a report: a report is never created below the
// top element). Siblings are mostly of one class, so the last answer is kept.
const TrvlClassInfo* TrvlXMLSerializer::ChildClass(const std::string& name) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  if (registry.Generation() != childClassGeneration_ || name != childClassName_) {
    const TrvlClassInfo* cls = registry.Find(name);
    childClass_ = cls && cls->CanCreate() && !cls->InheritsFrom("TrvlReport") ? cls : nullptr;
    childClassName_ = name;
    childClassGeneration_ = registry.Generation();
  }
  return childClass_;
}

// A new object named as the element says, or, when the report already has
// that name, with a unique name and a duplicate-name line.
TrvlComponent* TrvlXMLSerializer::CreateChild(const TrvlClassInfo& cls, const std::string& name, TrvlComponent& parent) {
  TrvlComponent* obj = nullptr;
  try {
    obj = cls.Create(&parent);
  } catch (const Exception& e) {
    Errors.Add(e.Message());
    return nullptr;
  }
  if (!obj) return nullptr;
  if (obj->IsReport()) {  // a report is never created below the top element
    delete obj;
    Errors.Add(CantFindClassText() + " " + cls.Name());
    return nullptr;
  }
  if (obj->Parent() != &parent) obj->SetParent(&parent);
  if (name.empty()) return obj;
  // One probe for a valid name: inserted unless the report has it.
  if (TrvlComponent::IsValidName(name) && names_.Insert(name, obj)) {
    obj->SetNameUnchecked(name);
    return obj;
  }
  if (names_.Contains(name)) Errors.Add(DuplicateNameText() + " " + name);
  else Errors.Add("'" + name + "' is not a valid component name");
  names_.Insert(GiveUniqueName(*obj), obj);
  return obj;
}

// CreateUniqueName against the load's name index. Names are only added while
// loading, so the smallest free number of a stem never decreases and each
// stem's search goes on from where it stopped: a template full of duplicate
// names stays linear.
std::string TrvlXMLSerializer::GiveUniqueName(TrvlComponent& object) {
  std::string stem = object.NameStem();
  std::string folded = FoldName(stem);
  size_t& n = nextSuffix_[folded];
  if (n == 0) n = 1;
  while (names_.Contains(folded + std::to_string(n))) ++n;
  object.SetNameUnchecked(stem + std::to_string(n));
  return folded + std::to_string(n++);
}

void TrvlXMLSerializer::ReadProperties(std::string_view text, TrvlPersistent& object) {
  ApplyProperties(text, object, false);
}

void TrvlXMLSerializer::ApplyProperties(std::string_view text, TrvlPersistent& object, bool skipName) {
  ApplyProperties(text, object, dynamic_cast<TrvlComponent*>(&object), skipName);
}

// attributes := { ' ' } { name [ ' ' ] '=' ... '"' value '"' }
void TrvlXMLSerializer::ApplyProperties(std::string_view text, TrvlPersistent& object, TrvlComponent* comp,
                                        bool skipName) {
  ClassPlan* plan = PlanOf(object.ClassInfo());
  size_t prev = AttributePlan::npos;
  // Names and the bytes up to a value's opening quote are short: scanned in
  // place. Values can be long (memo text): their end is searched.
  const char* const s = text.data();
  const size_t n = text.size();
  size_t p = 0;
  while (p < n) {
    while (p < n && s[p] == ' ') ++p;
    size_t eq = p;
    while (eq < n && s[eq] != '=') ++eq;
    if (eq == n) break;
    size_t nameEnd = eq;
    while (nameEnd > p && s[nameEnd - 1] == ' ') --nameEnd;
    if (nameEnd == p) break;
    std::string_view name(s + p, nameEnd - p);
    size_t q1 = eq + 1;
    while (q1 < n && s[q1] != '"') ++q1;
    if (q1 == n) break;
    size_t q2 = FindByte(text, q1 + 1, '"');
    std::string_view value(s + q1 + 1, q2 - q1 - 1);
    p = q2 == n ? n : q2 + 1;
    try {
      if (plan) ApplyPlanned(FindPlan(*plan, prev, object, name), object, comp, value, skipName);
      else ApplyAttribute(object, comp, name, value, skipName);
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

// The general rule, for attributes without a plan (objects of unregistered
// classes, nested objects that may be missing).
void TrvlXMLSerializer::ApplyAttribute(TrvlPersistent& object, TrvlComponent* comp, std::string_view name,
                                       std::string_view value, bool skipName) {
  // Dotted names follow owned nested objects only, never references.
  TrvlPersistent* cur = &object;
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos;) {
    const TrvlClassInfo* cls = cur->ClassInfo();
    const TrvlPropInfo* prop = cls ? cls->FindProperty(name.substr(0, dot)) : nullptr;
    if (prop && prop->kind == TrvlPropKind::pkObject && prop->getObject) {
      if (TrvlPersistent* next = prop->getObject(*cur)) {
        cur = next;
        name.remove_prefix(dot + 1);
        continue;
      }
    }
    if (prop && (prop->kind == TrvlPropKind::pkStrings || prop->kind == TrvlPropKind::pkWideStrings) && prop->set &&
        SameAscii(name.substr(dot + 1), "Text")) {
      prop->set(*cur, Variant(DecodeString(value)));
      return;
    }
    break;  // the rest is taken as one name
  }
  if (cur == &object && comp) {
    if (ApplySpecial(*comp, name, value)) return;
    if (skipName && SameAscii(name, "Name")) return;
  }
  const TrvlClassInfo* cls = cur->ClassInfo();
  const TrvlPropInfo* prop = cls ? cls->FindProperty(name) : nullptr;
  if (prop && !prop->ReadOnly()) SetProperty(*cur, *prop, value);
}

// The plans of a class, or null for an object of no registered class. Plans
// hold property pointers, so a registry change drops them all.
TrvlXMLSerializer::ClassPlan* TrvlXMLSerializer::PlanOf(const TrvlClassInfo* cls) {
  if (!cls) return nullptr;
  uint64_t generation = TrvlClassRegistry::Instance().Generation();
  if (generation != plansGeneration_) {
    plans_.clear();
    plansGeneration_ = generation;
    lastPlanClass_ = nullptr;
  }
  if (cls != lastPlanClass_) {
    lastPlan_ = &plans_[cls];
    lastPlanClass_ = cls;
  }
  return lastPlan_;
}

// Objects of one class mostly list the same attributes in the same order, so
// the attribute that followed the previous one last time is tried first.
// `prev` is the previous attribute's plan, npos before the first.
const TrvlXMLSerializer::AttributePlan& TrvlXMLSerializer::FindPlan(ClassPlan& plan, size_t& prev,
                                                                    TrvlPersistent& object, std::string_view name) {
  constexpr size_t npos = AttributePlan::npos;
  size_t at = prev == npos ? plan.first : plan.attributes[prev].next;
  if (at >= plan.attributes.size() || !SameBytes(plan.attributes[at].name, name)) {
    auto it = plan.index.find(name);
    if (it != plan.index.end()) {
      at = it->second;
    } else {
      at = plan.attributes.size();
      plan.attributes.push_back(MakePlan(object, name));
      plan.index.emplace(std::string(name), at);
    }
    (prev == npos ? plan.first : plan.attributes[prev].next) = at;
  }
  prev = at;
  return plan.attributes[at];
}

// The compact keys of built pages, PropData, memo text and the name.
TrvlXMLSerializer::AttributePlan::Special TrvlXMLSerializer::SpecialOf(std::string_view name) {
  using Special = AttributePlan::Special;
  if (name.size() == 1) {
    switch (name[0]) {
      case 'l': return Special::spLeft;
      case 't': return Special::spTop;
      case 'w': return Special::spWidth;
      case 'h': return Special::spHeight;
      case 'u': return Special::spMemoUtf8;
      case 'x': return Special::spMemoLegacy;
      default: return Special::spNone;
    }
  }
  if (name.size() == 8 && SameAscii(name, "PropData")) return Special::spPropData;
  if (name.size() == 4 && SameAscii(name, "Text")) return Special::spText;
  if (name.size() == 4 && SameAscii(name, "Name")) return Special::spName;
  return Special::spNone;
}

// The general rule of ApplyAttribute, worked out for this object's class. A
// name whose outcome would depend on the object itself (a nested object that
// is missing) is marked generic.
TrvlXMLSerializer::AttributePlan TrvlXMLSerializer::MakePlan(TrvlPersistent& object, std::string_view name) const {
  AttributePlan plan;
  plan.name = name;
  TrvlPersistent* cur = &object;
  const TrvlClassInfo* cls = object.ClassInfo();
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos;) {
    const TrvlPropInfo* prop = cls ? cls->FindProperty(name.substr(0, dot)) : nullptr;
    if (prop && prop->kind == TrvlPropKind::pkObject && prop->getObject) {
      TrvlPersistent* next = prop->getObject(*cur);
      if (!next) {
        plan.generic = true;
        return plan;
      }
      cur = next;
      cls = next->ClassInfo();
      plan.path.emplace_back(prop, cls);
      name.remove_prefix(dot + 1);
      continue;
    }
    if (prop && (prop->kind == TrvlPropKind::pkStrings || prop->kind == TrvlPropKind::pkWideStrings) && prop->set &&
        SameAscii(name.substr(dot + 1), "Text")) {
      plan.prop = prop;
      plan.stringsText = true;
      return plan;
    }
    break;
  }
  plan.special = SpecialOf(name);
  const TrvlPropInfo* prop = cls ? cls->FindProperty(name) : nullptr;
  if (prop && !prop->ReadOnly()) plan.prop = prop;
  return plan;
}

void TrvlXMLSerializer::ApplyPlanned(const AttributePlan& plan, TrvlPersistent& object, TrvlComponent* comp,
                                     std::string_view value, bool skipName) {
  if (plan.generic) return ApplyAttribute(object, comp, plan.name, value, skipName);
  TrvlPersistent* cur = &object;
  for (const auto& [prop, cls] : plan.path) {
    TrvlPersistent* next = prop->getObject(*cur);
    // Another object than the plan was made with: the general rule decides.
    if (!next || next->ClassInfo() != cls) return ApplyAttribute(object, comp, plan.name, value, skipName);
    cur = next;
  }
  if (plan.stringsText) {
    plan.prop->set(*cur, Variant(DecodeString(value)));
    return;
  }
  if (cur == &object && comp && plan.special != AttributePlan::spNone) {
    if (plan.special == AttributePlan::spName) {
      if (skipName) return;
    } else if (ApplySpecial(*comp, plan.special, value)) {
      return;
    }
  }
  if (plan.prop) SetProperty(*cur, *plan.prop, value);
}

bool TrvlXMLSerializer::ApplySpecial(TrvlComponent& object, std::string_view name, std::string_view value) {
  AttributePlan::Special special = SpecialOf(name);
  return special != AttributePlan::spName && ApplySpecial(object, special, value);
}

bool TrvlXMLSerializer::ApplySpecial(TrvlComponent& object, AttributePlan::Special special, std::string_view value) {
  TrvlComponent* comp = &object;
  std::string buffer;
  switch (special) {
    case AttributePlan::spLeft: comp->SetLeft(ReadFloat(value, buffer)); return true;
    case AttributePlan::spTop: comp->SetTop(ReadFloat(value, buffer)); return true;
    case AttributePlan::spWidth: comp->SetWidth(ReadFloat(value, buffer)); return true;
    case AttributePlan::spHeight: comp->SetHeight(ReadFloat(value, buffer)); return true;
    case AttributePlan::spMemoUtf8: case AttributePlan::spMemoLegacy:
      if (TWideStrings* lines = comp->MemoLines()) {
        if (special == AttributePlan::spMemoUtf8 && DecodeMemoText(value, wide_)) {
          lines->SetText(wide_);
          return true;
        }
        std::string bytes = UnescapeXMLText(value);
        lines->SetText(Utf8ToUtf16(special == AttributePlan::spMemoUtf8 ? bytes : CodePageToUtf8(bytes, SystemCodePage())));
        return true;
      }
      return false;
    case AttributePlan::spPropData:
      ReadPropData(*comp, value);
      return true;
    case AttributePlan::spText:
      if (TWideStrings* lines = comp->MemoLines()) {
        if (DecodeMemoText(value, wide_)) lines->SetText(wide_);
        else lines->SetText(Utf8ToUtf16(UnescapeXMLText(value)));
        return true;
      }
      return false;
    case AttributePlan::spName: case AttributePlan::spNone:
      return false;
  }
  return false;
}

void TrvlXMLSerializer::ReadPropData(TrvlComponent& object, std::string_view hex) {
  std::vector<std::pair<std::string, TrvlPropValue>> records;
  try {
    records = ParsePropData(HexDecode(hex));
  } catch (const Exception& e) {
    Errors.Add((object.Name().empty() ? std::string(object.ClassName()) : object.Name()) + ": " + e.Message());
    return;
  }
  for (const auto& [name, value] : records) {
    if (!object.ReadPropData(name, value))
      Errors.Add((object.Name().empty() ? std::string(object.ClassName()) : object.Name()) +
                 ": unknown property data " + name);
  }
}

std::string TrvlXMLSerializer::EncodeString(const std::string& utf8, bool escape) const {
  std::string bytes = LegacyEncoding ? Utf8ToCodePage(utf8, SystemCodePage()) : utf8;
  return escape ? EscapeXMLText(bytes) : bytes;
}

std::string TrvlXMLSerializer::DecodeString(std::string_view value) {
  std::string buffer;
  std::string_view bytes = Unescaped(value, buffer);
  if (LegacyEncoding) return DecodeLegacy(bytes);
  return IsValidUtf8(bytes) ? std::string(bytes) : Utf16ToUtf8(Utf8ToUtf16(bytes));
}

// Code-page bytes as UTF-8. ASCII stays as it is in every code page but
// UTF-16 (1200); short texts are converted once per load.
std::string TrvlXMLSerializer::DecodeLegacy(std::string_view bytes) {
  constexpr size_t kCachedLength = 64, kCachedCount = 1024;
  const int codePage = SystemCodePage();
  if (codePage != legacyCodePage_) {
    legacyCache_.clear();
    legacyCodePage_ = codePage;
    asciiKept_ = codePage != 1200 && IsKnownCodePage(codePage);
  }
  if (asciiKept_ && std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(bytes);
  if (bytes.size() > kCachedLength) return CodePageToUtf8(bytes, codePage);
  auto it = legacyCache_.find(bytes);
  if (it != legacyCache_.end()) return it->second;
  std::string utf8 = CodePageToUtf8(bytes, codePage);
  if (legacyCache_.size() < kCachedCount) legacyCache_.emplace(std::string(bytes), utf8);
  return utf8;
}

void TrvlXMLSerializer::SetProperty(TrvlPersistent& object, const TrvlPropInfo& prop, std::string_view value) {
  std::string buffer;
  switch (prop.kind) {
    case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
      prop.set(object, Variant(ParseInt32(Unescaped(value, buffer))));
      return;
    case TrvlPropKind::pkEnum: case TrvlPropKind::pkBoolean: {
      std::string_view text = Unescaped(value, buffer);
      int count = prop.enumInfo ? static_cast<int>(prop.enumInfo->names.size()) : 0;
      int64_t ord = -1;
      if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        ord = ParseInt32(text);
      else if (prop.enumInfo)
        ord = prop.enumInfo->IndexOf(text);
      if (ord < 0 || ord >= count)
        throw EConvertError(Describe(object, prop) + ": '" + std::string(text) + "' is not a valid " + prop.typeName + " value");
      prop.set(object, prop.kind == TrvlPropKind::pkBoolean ? Variant(ord != 0) : Variant(ord));
      return;
    }
    case TrvlPropKind::pkSet: {
      std::string_view text = Unescaped(value, buffer);
      int64_t mask = ParseInt32(text);
      size_t bits = prop.enumInfo ? prop.enumInfo->names.size() : 32;
      if (mask < 0 || (bits < 32 && (mask >> bits) != 0))
        throw EConvertError(Describe(object, prop) + ": '" + std::string(text) + "' is not a valid " + prop.typeName + " value");
      prop.set(object, Variant(mask));
      return;
    }
    case TrvlPropKind::pkFloat:
      prop.set(object, Variant(ReadFloat(value, buffer)));
      return;
    case TrvlPropKind::pkString: case TrvlPropKind::pkEvent: case TrvlPropKind::pkVariant: case TrvlPropKind::pkStrings:
      prop.set(object, Variant(DecodeString(value)));
      return;
    case TrvlPropKind::pkReference: {
      std::string name = DecodeString(value);
      if (name.empty() || SameText(name, "nil")) prop.setObject(object, nullptr);
      else fixups_.push_back(TrvlFixupItem{&object, &prop, std::move(name)});
      return;
    }
    case TrvlPropKind::pkObject: case TrvlPropKind::pkWideStrings: case TrvlPropKind::pkCallback:
      return;
  }
}

// InheritsFrom by name, the named class looked up once: references of one
// property all name the same class.
bool TrvlXMLSerializer::IsA(const TrvlComponent& object, const std::string& className) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  if (registry.Generation() != isAGeneration_ || className != isAName_) {
    bool ascii = std::all_of(className.begin(), className.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    isAClass_ = ascii ? registry.Find(className) : nullptr;
    isAName_ = className;
    isAGeneration_ = registry.Generation();
  }
  if (!isAClass_) return object.InheritsFrom(className);
  const TrvlClassInfo* cls = object.ClassInfo();
  return cls && cls->InheritsFrom(isAClass_);
}

TrvlComponent* TrvlXMLSerializer::Lookup(const std::string& name) const {
  if (indexed_) {
    return names_.Find(name);
  }
  if (!Owner) return nullptr;
  if (SameText(Owner->Name(), name)) return Owner;
  return Owner->FindObject(name);
}

// Each reference is resolved on its own: a failed lookup or setter is one
// error line and the others still run.
void TrvlXMLSerializer::FixupReferences() {
  std::vector<TrvlFixupItem> pending;
  pending.swap(fixups_);
  for (const TrvlFixupItem& f : pending) {
    try {
      // Objects of other forms ("Form.Component") do not exist in this system.
      if (f.name.find('.') != std::string::npos) throw Exception("Missing " + f.name);
      TrvlComponent* target = Lookup(f.name);
      if (!target) continue;
      if (!f.property->objectClass.empty() && !IsA(*target, f.property->objectClass))
        throw Exception(Describe(*f.object, *f.property) + ": " + f.name + " is not a " + f.property->objectClass);
      f.property->setObject(*f.object, target);
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

TrvlComponent* TrvlXMLSerializer::ReadObjectText(TrvlComponent* owner, std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '<')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '>' || text.back() == '/')) text.remove_suffix(1);
  size_t sp = text.find(' ');
  std::string className(text.substr(0, sp));
  std::string_view attrs = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->CanCreate()) {
    Errors.Add(CantFindClassText() + " " + className);
    return nullptr;
  }
  std::unique_ptr<TrvlComponent> obj(cls->Create(owner));
  if (!obj) return nullptr;
  if (!Owner) Owner = owner ? (owner->Report() ? owner->Report() : owner) : obj.get();
  obj->Loading = true;
  ApplyProperties(attrs, *obj, false);
  FixupReferences();
  obj->Loading = false;
  if (!obj->IsReport()) {
    try {
      obj->Loaded();
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
  if (Owner == obj.get()) Owner = nullptr;
  return obj.release();
}

void TrvlXMLSerializer::ReadPersistentText(TrvlPersistent& object, std::string_view text) {
  ApplyProperties(text, object, false);
  FixupReferences();
}
