// The CSV record cursor over small fixture files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rvlCsvCursor.h"
#include "rvs_exception.h"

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
