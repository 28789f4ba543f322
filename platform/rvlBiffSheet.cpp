#include "rvlBiffSheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {

// Record identifiers of BIFF8.
enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kDateMode = 0x0022,
  kFilePass = 0x002F,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kDimensions = 0x0200,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kArray = 0x0221,
  kTable = 0x0236,
  kRk = 0x027E,
  kFormat = 0x041E,
  kShrFmla = 0x04BC,
  kBof = 0x0809,
  kBof2 = 0x0009,  // the BOF of BIFF2, BIFF3 and BIFF4
  kBof3 = 0x0209,
  kBof4 = 0x0409,
};
constexpr uint16_t kBiff8 = 0x0600, kBiff5 = 0x0500;
constexpr uint16_t kGlobals = 0x0005, kWorksheet = 0x0010;
// BIFF8's grid: 65,536 rows of 256 columns.
constexpr int64_t kMaxRows = 65536;
constexpr int kMaxCols = 256;

std::string Hex(size_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%zX", v);
  return buf;
}

[[noreturn]] void Damaged(const std::string& what) { throw Exception("the workbook is damaged: " + what); }

uint16_t U16(std::string_view d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}
uint32_t U32(std::string_view d, size_t at) { return U16(d, at) | static_cast<uint32_t>(U16(d, at + 2)) << 16; }
double F64(std::string_view d, size_t at) {
  uint64_t bits = U32(d, at) | static_cast<uint64_t>(U32(d, at + 4)) << 32;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

struct Record {
  uint16_t id = 0;
  std::string_view data;
  size_t offset = 0;  // of its header in the stream
};

// Raises unless the record has at least n bytes of data.
void Need(const Record& r, size_t n) {
  if (r.data.size() < n)
    Damaged("the record of type " + Hex(r.id) + " at offset " + Hex(r.offset) + " is too short (" +
            std::to_string(r.data.size()) + " bytes)");
}

// record = id(2) size(2) data(size): the records of the stream from a position on.
class RecordReader {
 public:
  RecordReader(std::string_view stream, size_t pos) : s_(stream), pos_(pos) {}

  // False at the end of the stream; raises on a record cut short.
  bool Next(Record& r) {
    if (pos_ >= s_.size()) return false;
    if (s_.size() - pos_ < 4) Damaged("the workbook stream ends inside a record header at offset " + Hex(pos_));
    uint16_t size = U16(s_, pos_ + 2);
    if (s_.size() - pos_ - 4 < size)
      Damaged("the record of type " + Hex(U16(s_, pos_)) + " at offset " + Hex(pos_) + " (" + std::to_string(size) +
              " bytes) runs past the end of the workbook stream");
    r = Record{U16(s_, pos_), s_.substr(pos_ + 4, size), pos_};
    pos_ += 4 + size;
    return true;
  }

  // The data of the CONTINUE records that follow, which are consumed.
  void TakeContinues(std::vector<std::string_view>& parts) {
    Record r;
    while (pos_ + 4 <= s_.size() && U16(s_, pos_) == kContinue && Next(r)) parts.push_back(r.data);
  }

 private:
  std::string_view s_;
  size_t pos_;
};

// A record's data and its CONTINUE records, read as one run of bytes, except
// that the characters of a text go on, at the start of each CONTINUE record
// they run into, after an option byte whose bit 0 tells 16-bit characters
// from 8-bit ones (Latin-1: the low bytes of UTF-16).
class Continued {
 public:
  Continued(std::vector<std::string_view> parts, std::string what) : parts_(std::move(parts)), what_(std::move(what)) {}

  // True when no byte is left.
  bool AtEnd() {
    while (pos_ == parts_[seg_].size()) {
      if (seg_ + 1 == parts_.size()) return true;
      ++seg_;
      pos_ = 0;
    }
    return false;
  }
  size_t Left() const {
    size_t n = parts_[seg_].size() - pos_;
    for (size_t i = seg_ + 1; i < parts_.size(); ++i) n += parts_[i].size();
    return n;
  }

  uint8_t Byte() {
    if (AtEnd()) Short();
    return static_cast<uint8_t>(parts_[seg_][pos_++]);
  }
  uint16_t Word() {
    uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | Byte() << 8);
  }
  uint32_t DWord() {
    uint32_t lo = Word();
    return lo | static_cast<uint32_t>(Word()) << 16;
  }
  void Skip(uint64_t n) {
    while (n > 0) {
      if (AtEnd()) Short();
      size_t k = static_cast<size_t>(std::min<uint64_t>(n, parts_[seg_].size() - pos_));
      pos_ += k;
      n -= k;
    }
  }

  // count characters (at most 65,535), 16-bit ones when wide, appended to out.
  void Chars(size_t count, bool wide, std::u16string& out) {
    out.reserve(out.size() + count);
    while (count > 0) {
      if (pos_ == parts_[seg_].size()) {
        if (seg_ + 1 == parts_.size()) Short();
        ++seg_;
        pos_ = 0;
        wide = Byte() & 1;
        continue;
      }
      std::string_view p = parts_[seg_];
      size_t n = std::min(count, (p.size() - pos_) / (wide ? 2 : 1));
      if (n == 0) Damaged(what_ + " splits a 16-bit character between two records");
      for (size_t i = 0; i < n; ++i) {
        out.push_back(wide ? U16(p, pos_) : static_cast<uint8_t>(p[pos_]));
        pos_ += wide ? 2 : 1;
      }
      count -= n;
    }
  }

  // XLUnicodeString = cch(2) flags(1) chars: a text of one record and its continuations.
  std::string Text() {
    uint16_t cch = Word();
    uint8_t flags = Byte();
    std::u16string s;
    Chars(cch, flags & 1, s);
    return Utf16ToUtf8(s);
  }

  // XLUnicodeRichExtendedString = cch(2) flags(1) [runs(2)] [extSize(4)] chars
  //   runs*4 bytes of formatting runs, extSize bytes of phonetic data.
  std::string RichText() {
    uint16_t cch = Word();
    uint8_t flags = Byte();
    uint16_t runs = (flags & 0x08) ? Word() : 0;
    uint32_t ext = (flags & 0x04) ? DWord() : 0;
    std::u16string s;
    Chars(cch, flags & 1, s);
    Skip(uint64_t{runs} * 4);
    Skip(ext);
    return Utf16ToUtf8(s);
  }

 private:
  [[noreturn]] void Short() const { Damaged(what_ + " is cut short"); }

  std::vector<std::string_view> parts_;  // never empty
  std::string what_;                     // for messages
  size_t seg_ = 0, pos_ = 0;
};

// What the workbook globals say that the first worksheet needs.
struct Globals {
  bool dates1904 = false;
  std::map<uint16_t, TrvlBiffFormat> formats;  // FORMAT records by number
  std::vector<uint16_t> xfFormats;             // per XF record, its format number
  TrvlBiffTexts sst;
  std::optional<uint32_t> firstSheet;  // offset of the first worksheet's BOF
};

// BOF = version(2) type(2) ...: BIFF8 only; notBof says what it means when
// the record is no BOF of the type wanted.
void CheckBof(const Record& r, uint16_t type, const char* notBof) {
  if (r.id == kBof2 || r.id == kBof3 || r.id == kBof4)
    throw Exception(
        "the workbook is in an Excel 2.x-4.0 format (BIFF2-4), which is not read; "
        "save it in the Excel 97-2003 format");
  if (r.id != kBof) Damaged(notBof);
  Need(r, 4);
  uint16_t version = U16(r.data, 0);
  if (version == kBiff5)
    throw Exception(
        "the workbook is in the Excel 5.0/95 format (BIFF5), which is not read; "
        "save it in the Excel 97-2003 format");
  if (version != kBiff8) throw Exception("the workbook is of an unknown BIFF version " + Hex(version));
  if (U16(r.data, 2) != type) Damaged(notBof);
}

// SST = total(4) unique(4) XLUnicodeRichExtendedString*unique, carried on in
// CONTINUE records. A table shorter than its count keeps the texts it has: a
// cell that refers past them is caught where it is read.
void ReadSst(const Record& r, RecordReader& records, TrvlBiffTexts& sst) {
  std::vector<std::string_view> parts{r.data};
  records.TakeContinues(parts);
  Continued c(std::move(parts), "the shared-string table");
  c.DWord();
  uint32_t unique = c.DWord();
  // Every text takes at least 3 bytes, so a crafted count reserves no more
  // than the table's bytes allow.
  sst.reserve(std::min<size_t>(unique, c.Left() / 3));
  for (uint32_t i = 0; i < unique && !c.AtEnd(); ++i) sst.Add(c.RichText());
}

TrvlBiffFormat BuiltInFormat(uint16_t id) {
  if (id >= 14 && id <= 17) return TrvlBiffFormat::bfDate;  // m/d/yy, d-mmm-yy, d-mmm, mmm-yy
  if (id >= 18 && id <= 21) return TrvlBiffFormat::bfTime;  // h:mm AM/PM ... h:mm:ss
  if (id == 22) return TrvlBiffFormat::bfDateTime;          // m/d/yy h:mm
  if (id >= 45 && id <= 47) return TrvlBiffFormat::bfTime;  // mm:ss, [h]:mm:ss, mm:ss.0
  // East Asian versions of Excel keep 27-36 and 50-58 for their own date
  // (yyyy"年"m"月"d"日" and the like) and time formats.
  if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
    return TrvlBiffFormat::bfDate;
  if ((id >= 32 && id <= 35) || id == 55 || id == 56) return TrvlBiffFormat::bfTime;
  return TrvlBiffFormat::bfNumber;
}

// FORMAT = number(2) XLUnicodeString
void ReadFormat(const Record& r, Globals& g) {
  Need(r, 5);
  Continued c({r.data.substr(2)}, "a number format");
  g.formats[U16(r.data, 0)] = ClassifyNumberFormat(c.Text());
}

// BOUNDSHEET = position(4) visibility(1) type(1) name: the first of type 0 (a worksheet).
void ReadBoundSheet(const Record& r, Globals& g) {
  Need(r, 6);
  if (!g.firstSheet && static_cast<uint8_t>(r.data[5]) == 0) g.firstSheet = U32(r.data, 0);
}

// globals = BOF(workbook globals) record* EOF
Globals ReadGlobals(std::string_view stream) {
  RecordReader records(stream, 0);
  Record r;
  if (!records.Next(r)) Damaged("the workbook stream is empty");
  CheckBof(r, kGlobals, "the workbook stream does not begin with the BOF record of its globals");
  Globals g;
  bool sst = false;
  for (;;) {
    if (!records.Next(r)) Damaged("the workbook stream ends inside its globals");
    switch (r.id) {
      case kEof: return g;
      case kFilePass: throw Exception("the workbook is password-protected (encrypted), which is not read");
      case kDateMode:
        Need(r, 2);
        g.dates1904 = U16(r.data, 0) == 1;
        break;
      case kFormat: ReadFormat(r, g); break;
      case kXf:
        Need(r, 4);
        g.xfFormats.push_back(U16(r.data, 2));
        break;
      case kBoundSheet: ReadBoundSheet(r, g); break;
      case kSst:
        if (sst) Damaged("the workbook has two shared-string tables");
        sst = true;
        ReadSst(r, records, g.sst);
        break;
      default: break;
    }
  }
}

// Builds the cells of the first worksheet from its records.
class SheetBuilder {
 public:
  SheetBuilder(Globals& g, TrvlBiffSheet& sheet) : g_(g), sheet_(sheet) {
    sheet_.dates1904 = g.dates1904;
    sheet_.texts = std::move(g.sst);
    sharedTexts_ = sheet_.texts.size();
  }

  // Cells of the records below: row(2) col(2) xf(2) ... at the start of each.
  void Number(const Record& r, uint16_t col, uint16_t xf, double v) {
    TrvlBiffCell& c = Add(r, col);
    c.kind = TrvlBiffValue::bvNumber;
    c.format = FormatOf(xf);
    c.number = v;
  }
  void Text(const Record& r, uint16_t col, std::string_view text) {
    TrvlBiffCell& c = Add(r, col);
    c.kind = TrvlBiffValue::bvText;
    c.text = sheet_.texts.Add(text);
  }
  void SharedText(const Record& r, uint32_t index) {
    if (index >= sharedTexts_)
      Damaged("cell " + BiffCellName(U16(r.data, 0), U16(r.data, 2)) + " refers to text " + std::to_string(index) +
              " of a shared-string table of " + std::to_string(sharedTexts_));
    TrvlBiffCell& c = Add(r, U16(r.data, 2));
    c.kind = TrvlBiffValue::bvText;
    c.text = index;
  }
  void Code(const Record& r, TrvlBiffValue kind, uint8_t code) {
    TrvlBiffCell& c = Add(r, U16(r.data, 2));
    c.kind = kind;
    c.code = code;
  }
  // A text cell whose text comes later, by SetText; its index.
  size_t TextLater(const Record& r, uint16_t col) {
    Add(r, col).kind = TrvlBiffValue::bvText;
    return sheet_.cells.size() - 1;
  }
  void SetText(size_t cell, std::string_view text) { sheet_.cells[cell].text = sheet_.texts.Add(text); }

  // DIMENSIONS = firstRow(4) lastRow+1(4) firstCol(2) lastCol+1(2) reserved(2)
  void Dimensions(const Record& r) {
    Need(r, 14);
    sheet_.rows = std::min<int64_t>(U32(r.data, 4), kMaxRows);
    sheet_.cols = std::min<int>(U16(r.data, 10), kMaxCols);
  }

  // Cells in row and column order, the last of two records for one cell
  // winning; the used range widened to every cell.
  void Finish() {
    auto& cells = sheet_.cells;
    auto before = [](const TrvlBiffCell& a, const TrvlBiffCell& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    };
    std::stable_sort(cells.begin(), cells.end(), before);
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (kept > 0 && !before(cells[kept - 1], cells[i])) --kept;
      cells[kept++] = cells[i];
    }
    cells.resize(kept);
    for (const auto& c : cells) {
      sheet_.rows = std::max<int64_t>(sheet_.rows, int64_t{c.row} + 1);
      sheet_.cols = std::max<int>(sheet_.cols, c.col + 1);
    }
  }

 private:
  TrvlBiffCell& Add(const Record& r, uint16_t col) {
    TrvlBiffCell c;
    c.row = U16(r.data, 0);
    c.col = col;
    sheet_.cells.push_back(c);
    return sheet_.cells.back();
  }
  TrvlBiffFormat FormatOf(uint16_t xf) const {
    if (xf >= g_.xfFormats.size()) return TrvlBiffFormat::bfNumber;
    uint16_t id = g_.xfFormats[xf];
    auto it = g_.formats.find(id);
    return it != g_.formats.end() ? it->second : BuiltInFormat(id);
  }

  Globals& g_;
  TrvlBiffSheet& sheet_;
  size_t sharedTexts_ = 0;
};

// RK: a number in 30 bits, bit 1 telling an integer from the upper bits of a
// double, bit 0 telling that it was multiplied by 100.
double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<int32_t>(rk) >> 2;
  } else {
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

// MULRK = row(2) firstCol(2) (xf(2) rk(4))* lastCol(2)
void ReadMulRk(const Record& r, SheetBuilder& b) {
  Need(r, 12);
  size_t n = (r.data.size() - 6) / 6;
  uint16_t first = U16(r.data, 2);
  if ((r.data.size() - 6) % 6 != 0 || size_t{U16(r.data, r.data.size() - 2)} != first + n - 1)
    Damaged("the MULRK record at offset " + Hex(r.offset) + " does not match its columns");
  for (size_t i = 0; i < n; ++i)
    b.Number(r, static_cast<uint16_t>(first + i), U16(r.data, 4 + 6 * i), RkValue(U32(r.data, 6 + 6 * i)));
}

// FORMULA = row(2) col(2) xf(2) result(8) flags(2) chn(4) formula: the cached
// result is a double unless its last two bytes are FFFF; then its first byte
// tells a text (in the STRING record that follows), a boolean, an error or an
// empty text. The cell that waits for a STRING record, if any.
std::optional<size_t> ReadFormula(const Record& r, SheetBuilder& b) {
  Need(r, 20);
  uint16_t col = U16(r.data, 2);
  if (U16(r.data, 12) != 0xFFFF) {
    b.Number(r, col, U16(r.data, 4), F64(r.data, 6));
    return std::nullopt;
  }
  uint8_t type = static_cast<uint8_t>(r.data[6]), value = static_cast<uint8_t>(r.data[8]);
  switch (type) {
    case 0: return b.TextLater(r, col);
    case 1: b.Code(r, TrvlBiffValue::bvBoolean, value); return std::nullopt;
    case 2: b.Code(r, TrvlBiffValue::bvError, value); return std::nullopt;
    case 3: b.Text(r, col, ""); return std::nullopt;
    default:
      Damaged("the formula in cell " + BiffCellName(U16(r.data, 0), col) + " has a result of unknown type " +
              std::to_string(type));
  }
}

// The text of a LABEL, RSTRING or STRING record from a byte on, with the
// CONTINUE records after it.
std::string TextOf(const Record& r, size_t from, RecordReader& records, const char* what) {
  std::vector<std::string_view> parts{r.data.substr(from)};
  records.TakeContinues(parts);
  return Continued(std::move(parts), what).Text();
}

// sheet = BOF(worksheet) record* EOF, with charts and the like nested as
// BOF..EOF inside it.
void ReadSheet(std::string_view stream, uint32_t at, Globals& g, TrvlBiffSheet& sheet) {
  if (at >= stream.size()) Damaged("the first worksheet's position " + Hex(at) + " lies past the workbook stream");
  RecordReader records(stream, at);
  Record r;
  records.Next(r);
  CheckBof(r, kWorksheet, "the first worksheet's position does not point at the BOF record of a worksheet");
  SheetBuilder b(g, sheet);
  // The cell of a formula waiting for its STRING record, or kNoCell. (A plain
  // index: GCC's -Wmaybe-uninitialized misreads an optional here.)
  constexpr size_t kNoCell = static_cast<size_t>(-1);
  size_t textResult = kNoCell;
  for (int depth = 1; depth > 0;) {
    if (!records.Next(r)) Damaged("the first worksheet ends without its EOF record");
    if (textResult != kNoCell && r.id != kString && r.id != kShrFmla && r.id != kArray && r.id != kTable)
      Damaged("the text result of the formula in a cell of the first worksheet is missing");
    if (r.id == kBof) ++depth;
    if (r.id == kEof) --depth;
    if (depth != 1) continue;
    switch (r.id) {
      case kDimensions: b.Dimensions(r); break;
      case kLabelSst:  // LABELSST = row(2) col(2) xf(2) index(4)
        Need(r, 10);
        b.SharedText(r, U32(r.data, 6));
        break;
      case kLabel:  // LABEL, RSTRING = row(2) col(2) xf(2) XLUnicodeString [runs]
      case kRString:
        Need(r, 9);
        b.Text(r, U16(r.data, 2), TextOf(r, 6, records, "the text of a cell"));
        break;
      case kNumber:  // NUMBER = row(2) col(2) xf(2) double(8)
        Need(r, 14);
        b.Number(r, U16(r.data, 2), U16(r.data, 4), F64(r.data, 6));
        break;
      case kRk:  // RK = row(2) col(2) xf(2) rk(4)
        Need(r, 10);
        b.Number(r, U16(r.data, 2), U16(r.data, 4), RkValue(U32(r.data, 6)));
        break;
      case kMulRk: ReadMulRk(r, b); break;
      case kBoolErr:  // BOOLERR = row(2) col(2) xf(2) value(1) isError(1)
        Need(r, 8);
        b.Code(r, r.data[7] ? TrvlBiffValue::bvError : TrvlBiffValue::bvBoolean, static_cast<uint8_t>(r.data[6]));
        break;
      case kFormula: textResult = ReadFormula(r, b).value_or(kNoCell); break;
      case kString: {
        Need(r, 3);
        std::string text = TextOf(r, 0, records, "the text result of a formula");
        if (textResult != kNoCell) b.SetText(textResult, text);
        textResult = kNoCell;
        break;
      }
      default: break;
    }
  }
  b.Finish();
}

bool IsFormatLetter(char c, char letter) { return c == letter || c == letter - 'a' + 'A'; }

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (!IsFormatLetter(s[at + i], word[i]) && s[at + i] != word[i]) return false;
  return true;
}

}  // namespace

TrvlBiffFormat ClassifyNumberFormat(std::string_view f) {
  bool date = false, time = false, month = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == ';') break;  // the first section is the one for positive numbers
    if (c == '"') {
      size_t end = f.find('"', i + 1);
      i = end == std::string_view::npos ? f.size() : end;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // an escaped character, a space as wide as one, a fill character
    } else if (c == '[') {
      size_t end = f.find(']', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view inner = f.substr(i + 1, end - i - 1);
      // [h], [mm], [ss]: elapsed time; else a colour, condition or locale.
      if (!inner.empty() && inner.find_first_not_of(inner[0]) == std::string_view::npos &&
          (IsFormatLetter(inner[0], 'h') || IsFormatLetter(inner[0], 'm') || IsFormatLetter(inner[0], 's')))
        time = true;
      i = end;
    } else if (StartsWithNoCase(f, i, "general")) {
      i += 6;
    } else if (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p")) {
      time = true;
      i += IsFormatLetter(f[i + 1], 'm') ? 4 : 2;
    } else if (IsFormatLetter(c, 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
      ++i;  // an exponent: 0.00E+00
    } else if (IsFormatLetter(c, 'y') || IsFormatLetter(c, 'd') || IsFormatLetter(c, 'e')) {
      date = true;
    } else if (IsFormatLetter(c, 'h') || IsFormatLetter(c, 's')) {
      time = true;
    } else if (IsFormatLetter(c, 'm')) {
      month = true;  // minutes beside hours or seconds, else a month
    }
  }
  if (month && !time) date = true;
  if (date) return time ? TrvlBiffFormat::bfDateTime : TrvlBiffFormat::bfDate;
  return time ? TrvlBiffFormat::bfTime : TrvlBiffFormat::bfNumber;
}

std::string BiffCellName(uint32_t row, uint16_t col) {
  std::string letters;
  for (uint32_t n = col + 1u; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters + std::to_string(uint64_t{row} + 1);
}

const TrvlBiffCell* TrvlBiffSheet::Find(int64_t row, int col) const {
  auto it = std::lower_bound(cells.begin(), cells.end(), std::pair{row, col}, [](const TrvlBiffCell& c, auto key) {
    return c.row != key.first ? c.row < key.first : c.col < key.second;
  });
  return it != cells.end() && it->row == row && it->col == col ? &*it : nullptr;
}

TrvlBiffSheet ReadBiffFirstWorksheet(std::string_view stream) {
  Globals g = ReadGlobals(stream);
  if (!g.firstSheet) throw Exception("the workbook has no worksheet");
  TrvlBiffSheet sheet;
  ReadSheet(stream, *g.firstSheet, g, sheet);
  return sheet;
}
