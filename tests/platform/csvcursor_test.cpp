// The CSV record cursor over small fixture files.
#include <gtest/gtest.h>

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
