// The CSV record cursor over small fixture files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rvlCsvCursor.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

#include <unistd.h>
#include <cstdio>

namespace {
std::string Data(const std::string& name) { return std::string(LUMENO_TEST_DATA) + "/csv/" + name; }

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

std::vector<std::string> Column(TrvlRecordCursor& c, const std::string& field) {
  std::vector<std::string> out;
  for (c.First(); !c.Eof(); c.Next()) out.push_back(c.FieldValue(field).AsString());
  return out;
}
}  // namespace

// names.csv: a byte-order mark, a quoted header name, CR LF line ends, commas,
// doubled quotes and a line break inside quotes, an empty last cell, a blank
// line and a short row.
TEST(CsvCursor, ReadsQuotedFieldsLineBreaksAndShortRows) {
  auto c = CreateCsvCursor(Data("names.csv"));
  int opened = 0;
  c->AddAfterOpen([&](TrvlRecordCursor&) { ++opened; });
  c->Open();
  EXPECT_EQ(opened, 1);
  ASSERT_EQ(c->FieldDefs().size(), 3u);
  EXPECT_EQ(c->FieldDefs()[0].name, "ID");
  EXPECT_EQ(c->FieldDefs()[1].name, "姓名");
  EXPECT_EQ(c->RecordCount(), 3);
  EXPECT_EQ(Column(*c, "姓名"), (std::vector<std::string>{"张三", "李四\r\n(second line)", "王五"}));
  EXPECT_EQ(Column(*c, "note"), (std::vector<std::string>{"a, \"quoted\" note", "", ""}));
  EXPECT_EQ(c->DisplayTextAt(3, "ID"), "3");
  EXPECT_EQ(c->FieldType("姓名"), TrvlFieldType::ftWideString);
}

TEST(CsvCursor, NavigationAndBookmarks) {
  auto c = CreateCsvCursor(Data("names.csv"));
  c->Open();
  c->SetRecNo(2);
  TrvlBookmark b = c->GetBookmark();
  c->Last();
  EXPECT_TRUE(c->Eof());
  EXPECT_EQ(c->DisplayText("ID"), "3");
  c->Prior();
  c->Prior();
  EXPECT_EQ(c->DisplayText("ID"), "1");
  c->GotoBookmark(b);
  EXPECT_EQ(c->RecNo(), 2);
  EXPECT_EQ(c->CompareBookmarks(c->GetBookmark(), b), 0);
  c->Close();
  EXPECT_FALSE(c->BookmarkValid(b));
}

TEST(CsvCursor, BytesThatAreNotUtf8AreTheSystemCodePage) {
  auto c = CreateCsvCursor(Data("gbk.csv"));
  c->Open();
  EXPECT_EQ(Column(*c, "姓名"), (std::vector<std::string>{"张三"}));
}

TEST(CsvCursor, Failures) {
  struct Case {
    std::string file;
    std::function<void(TrvlRecordCursor&)> act;
    std::string message;
  } cases[] = {
      {"unterminated.csv", [](TrvlRecordCursor& c) { c.Open(); }, "Unterminated quoted field in line 2 of "},
      {"missing.csv", [](TrvlRecordCursor& c) { c.Open(); }, "missing.csv"},
      {"names.csv", [](TrvlRecordCursor& c) { c.Open(); c.Append(); }, "cannot be changed"},
      {"names.csv", [](TrvlRecordCursor& c) { c.Open(); c.Delete(); }, "cannot be changed"},
      {"names.csv", [](TrvlRecordCursor& c) { c.Open(); c.FieldValue("Nope"); }, "Field 'Nope' not found"},
      {"names.csv", [](TrvlRecordCursor& c) { c.First(); }, "closed dataset"},
  };
  for (const auto& k : cases) {
    auto c = CreateCsvCursor(Data(k.file));
    EXPECT_NE(ErrorOf([&] { k.act(*c); }).find(k.message), std::string::npos) << k.file << " " << k.message;
  }
}

// Odd but readable files, written on the fly: what each field holds.
TEST(CsvCursor, OddLayouts) {
  struct Case {
    std::string bytes;
    std::vector<std::string> firstColumn;
    size_t fields;
  } cases[] = {
      {"Name\rA\rB\r", {"A", "B"}, 1},               // CR line ends
      {"Name,\nA,x\n", {"A"}, 2},                    // an empty header cell
      {"Name\nA\"B\n", {"A\"B"}, 1},                 // a quote inside an unquoted field
      {"Name\n\"A\"B,C\n", {"AB"}, 1},               // text after the closing quote
      {"Name\n", {}, 1},                             // header only
      {"Name", {}, 1},                               // header without line end
      {"Name\n\n\n", {}, 1},                         // blank lines
      {"Name,Other\nA,1,extra,cells\n", {"A"}, 2},   // cells beyond the header
  };
  char dir[] = "/tmp/csvcursor_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/odd.csv";
  for (const auto& k : cases) {
    SaveFileSafely(file, [&](TStream& s) { s.WriteString(k.bytes); });
    auto c = CreateCsvCursor(file);
    c->Open();
    EXPECT_EQ(c->FieldDefs().size(), k.fields) << k.bytes;
    EXPECT_EQ(Column(*c, c->FieldDefs()[0].name), k.firstColumn) << k.bytes;
  }
  SaveFileSafely(file, [](TStream&) {});
  auto empty = CreateCsvCursor(file);
  EXPECT_NE(ErrorOf([&] { empty->Open(); }).find("has no header row"), std::string::npos);
  std::remove(file.c_str());
  rmdir(dir);
}

// A folder was said to have "no header row"; /dev/zero was read without end.
TEST(CsvCursor, WhatIsNoFileIsRefusedByName) {
  struct Case {
    std::string file, reason;
  } cases[] = {
      {LUMENO_TEST_DATA "/csv", "is a folder, not a file"},
      {"/dev/zero", "is not a regular file"},
      {"/dev/null", "is not a regular file"},
  };
  for (const Case& c : cases) {
    auto cursor = CreateCsvCursor(c.file);
    const std::string error = ErrorOf([&] { cursor->Open(); });
    EXPECT_NE(error.find(c.file + " " + c.reason), std::string::npos) << error;
    EXPECT_FALSE(cursor->Active());
  }
}

namespace {
// The peak of the resident set since the last reset (Linux: VmHWM, reset by
// writing 5 to clear_refs), in KiB; -1 where it cannot be read.
long PeakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
bool ResetPeak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }
long CurrentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
}  // namespace

// A header of many columns and many short rows: every row was padded to the
// header's width (a 239 KB file of 10,000 columns and 20,000 rows took 3.9
// GB). A short row costs what it holds; the table printed shows the peak
// memory of opening such files against their size.
TEST(CsvCursor, ShortRowsUnderAWideHeaderCostWhatTheyHold) {
  char dir[] = "/tmp/csvcursor_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/wide.csv";
  struct Size {
    int columns, rows;
  } sizes[] = {{100, 2000}, {1000, 5000}, {10000, 20000}};
  std::printf("%8s %8s %10s %12s\n", "columns", "rows", "file KiB", "peak KiB");
  for (const Size& z : sizes) {
    std::string text;
    for (int c = 0; c < z.columns; ++c) text += (c ? ",c" : "c") + std::to_string(c);
    text += "\n";
    for (int r = 0; r < z.rows; ++r) text += "名" + std::to_string(r % 10) + (r % 3 == 0 ? ",x\n" : "\n");
    SaveFileSafely(file, [&](TStream& s) { s.WriteString(text); });
    auto c = CreateCsvCursor(file);
    const bool measured = ResetPeak();
    const long before = CurrentKiB();
    c->Open();
    const long peak = PeakKiB() - before;
    ASSERT_EQ(c->RecordCount(), z.rows);
    EXPECT_EQ(c->DisplayTextAt(4, "c0"), "名3");
    EXPECT_EQ(c->DisplayTextAt(4, "c1"), "x");
    EXPECT_EQ(c->DisplayTextAt(5, "c1"), "");
    EXPECT_EQ(c->DisplayTextAt(5, "c" + std::to_string(z.columns - 1)), "");
    const long fileKiB = static_cast<long>(text.size() / 1024);
    std::printf("%8d %8d %10ld %12ld\n", z.columns, z.rows, fileKiB, measured ? peak : -1L);
    // Padded rows took 32 bytes per header column per row: 320 KiB a row at
    // 10,000 columns. Bounded: a few times the file, and a few MB of slack
    // for the sanitizer's own bookkeeping.
    if (measured && peak >= 0) {
      EXPECT_LT(peak, 16 * fileKiB + 16 * 1024) << z.columns << " x " << z.rows;
    }
    c->Close();
  }
  std::remove(file.c_str());
  rmdir(dir);
}
