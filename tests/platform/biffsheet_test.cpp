// The BIFF8 record reader over workbook streams built record by record here:
// texts carried on in CONTINUE records, the cell records, and streams that
// are cut short, crafted or of another version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rvlBiffSheet.h"
#include "rvs_exception.h"

namespace {
std::string Le16(uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string F64(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);
  return s;
}
std::string Rec(uint16_t id, const std::string& data) {
  return Le16(id) + Le16(static_cast<uint32_t>(data.size())) + data;
}

std::string Bof(uint16_t type, uint16_t version = 0x0600) {
  return Rec(0x0809, Le16(version) + Le16(type) + std::string(12, '\0'));
}
std::string Eof() { return Rec(0x000A, ""); }
std::string Cell(uint16_t row, uint16_t col, uint16_t xf = 0) { return Le16(row) + Le16(col) + Le16(xf); }
std::string LabelSst(uint16_t row, uint32_t index) { return Rec(0x00FD, Cell(row, 0) + Le32(index)); }
std::string Number(uint16_t row, double v, uint16_t xf = 0) { return Rec(0x0203, Cell(row, 0, xf) + F64(v)); }
// 8-bit characters of a text: "abc" -> "abc"; 16-bit ones: u"长" -> its UTF-16LE bytes.
std::string Wide(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) r += Le16(c);
  return r;
}
// A shared-string table whose data (after total and count) is given in parts:
// the first in the SST record, each further one in a CONTINUE record.
std::string Sst(uint32_t count, const std::vector<std::string>& parts) {
  std::string r = Rec(0x00FC, Le32(count) + Le32(count) + parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) r += Rec(0x003C, parts[i]);
  return r;
}

// A workbook stream: globals (BOF, the given records, a BOUNDSHEET for the
// worksheet, EOF), then the worksheet (BOF, the given records, EOF).
std::string Workbook(const std::string& globals, const std::string& sheet) {
  std::string head = Bof(0x0005) + globals;
  std::string bound = Rec(0x0085, Le32(0) + std::string{0, 0} + std::string{1, 0, 'S'});
  uint32_t at = static_cast<uint32_t>(head.size() + bound.size() + 4);
  bound = Rec(0x0085, Le32(at) + std::string{0, 0} + std::string{1, 0, 'S'});
  return head + bound + Eof() + Bof(0x0010) + sheet + Eof();
}

std::string TextAt(const TrvlBiffSheet& s, int row, int col = 0) {
  const TrvlBiffCell* c = s.Find(row, col);
  if (!c) return "<empty>";
  if (c->kind != TrvlBiffValue::bvText) return "<not text>";
  return c->text < s.texts.size() ? std::string(s.texts[c->text]) : "<no such text>";
}

std::string ErrorOf(const std::string& stream) {
  try {
    ReadBiffFirstWorksheet(stream);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<read>";
}
}  // namespace

// A text's characters go on in the next CONTINUE record after an option byte
// that may switch between 8-bit and 16-bit characters; the text's header,
// its formatting runs and its phonetic data go on without one.
TEST(BiffSheetTest, SharedTextsAcrossContinueRecords) {
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    std::vector<std::string> texts;  // UTF-8, one per LABELSST row
  };
  const Case cases[] = {
      {"8-bit text carried on as 8-bit", {Le16(6) + std::string{0} + "abc", std::string{0} + "def"}, {"abcdef"}},
      {"8-bit text carried on as 16-bit",
       {Le16(4) + std::string{0} + "ab", std::string{1} + Wide(u"长后")},
       {"ab长后"}},
      {"16-bit text carried on as 8-bit", {Le16(3) + std::string{1} + Wide(u"长"), std::string{0} + "\xE9z"}, {"长éz"}},
      {"through three continuations",
       {Le16(4) + std::string{1} + Wide(u"一"), std::string{1} + Wide(u"二"), std::string{0} + "3",
        std::string{1} + Wide(u"四")},
       {"一二3四"}},
      {"characters start in the next record", {Le16(2) + std::string{0}, std::string{0} + "xy"}, {"xy"}},
      {"header split over two records", {Le16(2), std::string{0} + "xy" + Le16(1) + std::string{0} + "z"}, {"xy", "z"}},
      {"text begins a continuation",
       {Le16(1) + std::string{0} + "a", Le16(1) + std::string{1} + Wide(u"乙")},
       {"a", "乙"}},
      {"formatting runs in the next record",
       {Le16(2) + std::string{0x09} + Le16(2) + Wide(u"红"),
        std::string{1} + Wide(u"绿") + Le32(0) + Le32(0x10001) + Le16(1) + std::string{0} + "n"},
       {"红绿", "n"}},
      {"phonetic data split over records",
       {Le16(2) + std::string{0x04} + Le32(10) + "ab" + "12345", "67890" + Le16(0) + std::string{0}},
       {"ab", ""}},
      {"runs and phonetic data",
       {Le16(1) + std::string{0x0C} + Le16(1) + Le32(3) + "q" + Le32(0) + "xyz" + Le16(1) + std::string{0} + "r"},
       {"q", "r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cells;
    for (size_t i = 0; i < c.texts.size(); ++i) cells += LabelSst(static_cast<uint16_t>(i), static_cast<uint32_t>(i));
    TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook(Sst(static_cast<uint32_t>(c.texts.size()), c.parts), cells));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(TextAt(s, static_cast<int>(i)), c.texts[i]) << i;
  }
}

// The longest text a cell holds, 32,767 16-bit characters, carried on in
// CONTINUE records of the 8,224 bytes a record holds at most.
TEST(BiffSheetTest, LongestTextInFullRecords) {
  std::u16string text;
  for (int i = 0; i < 32767; ++i) text += static_cast<char16_t>(0x4E00 + i % 1000);
  std::string bytes = Le16(32767) + std::string{1} + Wide(text) + Le16(1) + std::string{0} + "z";
  std::vector<std::string> parts{bytes.substr(0, 8215)};
  for (size_t at = 8215; at < bytes.size(); at += 8222) parts.push_back(std::string{1} + bytes.substr(at, 8222));
  ASSERT_GE(parts.size(), 8u);
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook(Sst(2, parts), LabelSst(0, 0) + LabelSst(1, 1)));
  std::string utf8 = TextAt(s, 0);
  EXPECT_EQ(utf8.size(), 32767u * 3);
  EXPECT_EQ(utf8.substr(0, 6), "一丁");
  EXPECT_EQ(TextAt(s, 1), "z");
}

TEST(BiffSheetTest, CellRecords) {
  auto rk = [](uint16_t row, uint32_t v) { return Rec(0x027E, Cell(row, 0) + Le32(v)); };
  // RK: bit 1 an integer in the upper 30 bits, else the upper 30 bits of a
  // double; bit 0 divided by 100.
  uint64_t bits;
  double d = 1.5;
  std::memcpy(&bits, &d, 8);
  uint32_t rk15 = static_cast<uint32_t>(bits >> 32);
  std::string sheet = rk(0, 42u << 2 | 2) + rk(1, static_cast<uint32_t>(-7) << 2 | 2) + rk(2, 1234u << 2 | 3) +
                      rk(3, rk15) + rk(4, rk15 | 1) + Number(5, 1e20) +
                      // MULRK: row 6, columns 1..3
                      Rec(0x00BD, Le16(6) + Le16(1) + Le16(0) + Le32(1u << 2 | 2) + Le16(0) + Le32(2u << 2 | 2) +
                                      Le16(0) + Le32(3u << 2 | 2) + Le16(3)) +
                      Rec(0x0204, Cell(7, 0) + Le16(2) + std::string{1} + Wide(u"标签")) +
                      Rec(0x0205, Cell(8, 0) + std::string{1, 0}) + Rec(0x0205, Cell(9, 0) + std::string{7, 1}) +
                      // a cell written twice: the later record wins
                      Number(10, 1) + Number(10, 2);
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook("", sheet));
  const double numbers[] = {42, -7, 12.34, 1.5, 0.015, 1e20};
  for (int row = 0; row < 6; ++row) {
    ASSERT_NE(s.Find(row, 0), nullptr) << row;
    EXPECT_EQ(s.Find(row, 0)->number, numbers[row]) << row;
  }
  for (int col = 1; col <= 3; ++col) EXPECT_EQ(s.Find(6, col)->number, col) << col;
  EXPECT_EQ(s.Find(6, 0), nullptr);
  EXPECT_EQ(TextAt(s, 7), "标签");
  EXPECT_EQ(s.Find(8, 0)->kind, TrvlBiffValue::bvBoolean);
  EXPECT_EQ(s.Find(8, 0)->code, 1);
  EXPECT_EQ(s.Find(9, 0)->kind, TrvlBiffValue::bvError);
  EXPECT_EQ(s.Find(9, 0)->code, 7);
  EXPECT_EQ(s.Find(10, 0)->number, 2);
  EXPECT_EQ(s.rows, 11);
  EXPECT_EQ(s.cols, 4);
}

// FORMULA keeps the last result: a double, or a text in the STRING record
// that follows (carried on in CONTINUE records), a boolean, an error or "".
TEST(BiffSheetTest, CachedFormulaResults) {
  auto formula = [](uint16_t row, const std::string& result) {
    return Rec(0x0006, Cell(row, 0) + result + Le16(0) + Le32(0) + Le16(3) + std::string{0x1E, 1, 0});
  };
  auto special = [](uint8_t type, uint8_t value) {
    return std::string{static_cast<char>(type), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
  };
  std::string sheet = formula(0, F64(6.5)) + formula(1, special(0, 0)) + Rec(0x0207, Le16(5) + std::string{0} + "ab") +
                      Rec(0x003C, std::string{1} + Wide(u"长后")) + Rec(0x003C, std::string{0} + "z") +
                      formula(2, special(1, 1)) + formula(3, special(2, 0x2A)) + formula(4, special(3, 0)) +
                      formula(5, special(0, 0)) + Rec(0x04BC, std::string(10, '\0')) +
                      Rec(0x0207, Le16(1) + std::string{0} + "s");
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook("", sheet));
  EXPECT_EQ(s.Find(0, 0)->number, 6.5);
  EXPECT_EQ(TextAt(s, 1), "ab长后z");
  EXPECT_EQ(s.Find(2, 0)->kind, TrvlBiffValue::bvBoolean);
  EXPECT_EQ(s.Find(3, 0)->kind, TrvlBiffValue::bvError);
  EXPECT_EQ(s.Find(3, 0)->code, 0x2A);
  EXPECT_EQ(TextAt(s, 4), "");
  EXPECT_EQ(TextAt(s, 5), "s");
}

// Number formats by XF: built-in date and time numbers, FORMAT records, and
// DATEMODE for the 1904 date system.
TEST(BiffSheetTest, FormatsOfNumbers) {
  auto xf = [](uint16_t format) { return Rec(0x00E0, Le16(0) + Le16(format) + std::string(16, '\0')); };
  auto format = [](uint16_t id, const std::string& text) {
    return Rec(0x041E, Le16(id) + Le16(static_cast<uint32_t>(text.size())) + std::string{0} + text);
  };
  std::string globals = Rec(0x0022, Le16(1)) + format(164, "yyyy\\-mm\\-dd") + format(165, "0.00") + format(14, "0") +
                        xf(0) + xf(14) + xf(22) + xf(21) + xf(164) + xf(165) + xf(31);
  std::string sheet;
  for (uint16_t i = 0; i < 8; ++i) sheet += Number(i, 45000, i);
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook(globals, sheet));
  EXPECT_TRUE(s.dates1904);
  const TrvlBiffFormat expected[] = {
      TrvlBiffFormat::bfNumber,  // General
      TrvlBiffFormat::bfNumber,  // 14, a date unless a FORMAT record says otherwise, as here
      TrvlBiffFormat::bfDateTime, TrvlBiffFormat::bfTime, TrvlBiffFormat::bfDate,
      TrvlBiffFormat::bfNumber,   TrvlBiffFormat::bfDate,  // 31: yyyy"年"m"月"d"日"
      TrvlBiffFormat::bfNumber,                            // XF 7 does not exist: General
  };
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(s.Find(i, 0)->format, expected[i]) << "xf " << i;
}

TEST(BiffSheetTest, ClassifyNumberFormat) {
  struct Case {
    const char* format;
    TrvlBiffFormat kind;
  };
  const Case cases[] = {
      {"General", TrvlBiffFormat::bfNumber},
      {"0.00E+00", TrvlBiffFormat::bfNumber},
      {"#,##0.00;[Red]-#,##0.00", TrvlBiffFormat::bfNumber},
      {"0.0\"days\"", TrvlBiffFormat::bfNumber},
      {"\\d0", TrvlBiffFormat::bfNumber},
      {"[$-804]0.00", TrvlBiffFormat::bfNumber},
      {"@", TrvlBiffFormat::bfNumber},
      {"YYYY-MM-DD", TrvlBiffFormat::bfDate},
      {"yyyy\"年\"m\"月\"d\"日\"", TrvlBiffFormat::bfDate},
      {"[$-804]yyyy年m月d日", TrvlBiffFormat::bfDate},
      {"mmm", TrvlBiffFormat::bfDate},
      {"d-mmm-yy", TrvlBiffFormat::bfDate},
      {"YYYY-MM-DD HH:MM:SS", TrvlBiffFormat::bfDateTime},
      {"m/d/yy h:mm AM/PM", TrvlBiffFormat::bfDateTime},
      {"h:mm", TrvlBiffFormat::bfTime},
      {"mm:ss", TrvlBiffFormat::bfTime},
      {"[h]:mm", TrvlBiffFormat::bfTime},
      {"[mm]", TrvlBiffFormat::bfTime},
      {"h AM/PM", TrvlBiffFormat::bfTime},
      {"上午/下午h\"时\"mm\"分\"", TrvlBiffFormat::bfTime},
      {"0;yyyy", TrvlBiffFormat::bfNumber},  // only the first section counts
      {"\"unclosed", TrvlBiffFormat::bfNumber},
      {"[unclosed", TrvlBiffFormat::bfNumber},
      {"0_)", TrvlBiffFormat::bfNumber},
      {"*", TrvlBiffFormat::bfNumber},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyNumberFormat(c.format), c.kind) << c.format;
}

TEST(BiffSheetTest, CellNames) {
  EXPECT_EQ(BiffCellName(0, 0), "A1");
  EXPECT_EQ(BiffCellName(9, 25), "Z10");
  EXPECT_EQ(BiffCellName(0, 26), "AA1");
  EXPECT_EQ(BiffCellName(65535, 255), "IV65536");
  EXPECT_EQ(BiffCellName(0, 65535), "CRXP1");
}

// What the reader refuses, with the reason it gives.
TEST(BiffSheetTest, RefusedStreams) {
  const std::string five = Sst(1, {Le16(1) + std::string{0} + "a"});
  const std::string good = Workbook(five, LabelSst(0, 0));
  auto cut = [&](size_t n) { return good.substr(0, n); };
  std::string noSheet = Bof(0x0005) + Rec(0x0085, Le32(0) + std::string{0, 2} + std::string{1, 0, 'C'}) + Eof();
  std::string badPos = Bof(0x0005) + Rec(0x0085, Le32(0x7FFFFFFF) + std::string{0, 0, 1, 0, 'S'}) + Eof();
  std::string chartPos = Bof(0x0005) + Rec(0x0085, Le32(4) + std::string{0, 0, 1, 0, 'S'}) + Eof();
  struct Case {
    const char* what;
    std::string stream;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "empty"},
      {"BIFF5", Bof(0x0005, 0x0500) + Eof(), "Excel 5.0/95"},
      {"BIFF4", Rec(0x0409, std::string(6, '\0')), "Excel 2.x-4.0"},
      {"unknown version", Bof(0x0005, 0x0700), "unknown BIFF version 0x700"},
      {"encrypted", Workbook(Rec(0x002F, Le16(1) + std::string(52, '\0')), ""), "password-protected"},
      {"no worksheet", noSheet, "has no worksheet"},
      {"sheet position outside", badPos, "lies past the workbook stream"},
      {"sheet position not a BOF", chartPos, "does not point at the BOF record of a worksheet"},
      {"not a BOF first", Eof(), "does not begin with the BOF record"},
      {"header cut", cut(good.size() - 2), "inside a record header"},
      {"record cut", cut(good.size() - 5), "runs past the end of the workbook stream"},
      {"no EOF of the sheet", cut(good.size() - 4), "ends without its EOF record"},
      {"globals without EOF", Bof(0x0005) + five, "ends inside its globals"},
      {"text cut short", Workbook(Sst(1, {Le16(5) + std::string{0} + "ab"}), ""), "shared-string table is cut short"},
      {"16-bit character split", Workbook(Sst(1, {Le16(2) + std::string{1} + "x", std::string{1} + "yzw"}), ""),
       "splits a 16-bit character"},
      {"runs cut short", Workbook(Sst(1, {Le16(1) + std::string{0x08} + Le16(5) + "a" + Le32(0)}), ""), "cut short"},
      {"phonetic size past the end", Workbook(Sst(1, {Le16(1) + std::string{0x04} + Le32(0xFFFFFFFF) + "a"}), ""),
       "cut short"},
      {"shared text out of range", Workbook(five, LabelSst(3, 1)),
       "cell A4 refers to text 1 of a shared-string table of 1"},
      {"shared text without a table", Workbook("", LabelSst(0, 0)), "refers to text 0"},
      {"two tables", Workbook(five + five, ""), "two shared-string tables"},
      {"short NUMBER", Workbook("", Rec(0x0203, Cell(0, 0) + "1234")), "too short"},
      {"short LABEL", Workbook("", Rec(0x0204, Cell(0, 0) + Le16(9) + std::string{0} + "ab")),
       "text of a cell is cut short"},
      {"MULRK columns wrong", Workbook("", Rec(0x00BD, Le16(0) + Le16(1) + Le16(0) + Le32(2) + Le16(5))),
       "does not match its columns"},
      {"MULRK too short", Workbook("", Rec(0x00BD, Le16(0) + Le16(1) + Le16(1))), "too short"},
      {"formula text missing",
       Workbook("", Rec(0x0006, Cell(0, 0) + std::string{0, 0, 0, 0, 0, 0, '\xFF', '\xFF'} + std::string(8, '\0')) +
                        Number(1, 1)),
       "text result of the formula"},
      {"formula result of unknown type",
       Workbook("", Rec(0x0006, Cell(0, 0) + std::string{9, 0, 0, 0, 0, 0, '\xFF', '\xFF'} + std::string(8, '\0'))),
       "unknown type 9"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ErrorOf(c.stream).find(c.reason), std::string::npos) << c.what << ": " << ErrorOf(c.stream);
}

// Counts and sizes in a crafted stream are believed only as far as its bytes
// go: a table that claims four thousand million texts, a size of 4 GB of
// phonetic data, dimensions past the grid.
TEST(BiffSheetTest, CraftedCountsAllocateNoMoreThanTheBytes) {
  std::string sst = Rec(0x00FC, Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(1) + std::string{0} + "a");
  std::string dims = Rec(0x0200, Le32(0) + Le32(0xFFFFFFFF) + Le16(0) + Le16(0xFFFF) + Le16(0));
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook(sst, dims + LabelSst(0, 0)));
  EXPECT_EQ(s.texts.size(), 1u);
  EXPECT_EQ(TextAt(s, 0), "a");
  EXPECT_EQ(s.rows, 65536);
  EXPECT_EQ(s.cols, 256);
}

// Charts and other substreams nested in the worksheet are passed over.
TEST(BiffSheetTest, NestedSubstreamsAreSkipped) {
  std::string chart = Bof(0x0020) + Number(0, 99) + Eof();
  TrvlBiffSheet s = ReadBiffFirstWorksheet(Workbook("", chart + Number(1, 5)));
  EXPECT_EQ(s.Find(0, 0), nullptr);
  EXPECT_EQ(s.Find(1, 0)->number, 5);
}
