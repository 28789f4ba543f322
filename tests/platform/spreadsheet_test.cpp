// The FreeXL spreadsheet reader over the fixtures of tests/data (made by
// tests/data/make_xls.py).
#include <gtest/gtest.h>

#include <QLocale>
#include <string>

#include "rvlSpreadsheet.h"
#include "rvs_exception.h"

namespace {
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }

// Dates follow the user's locale; these tests fix it to Chinese (China).
class SpreadsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void TearDown() override { QLocale::setDefault(saved_); }
  QLocale saved_;
};
}  // namespace

TEST_F(SpreadsheetTest, CellTextsOfEveryKind) {
  auto x = CreateFreeXLSpreadsheet();
  x->Open(Data("names_mixed.xls"));
  struct Case {
    int row;
    const char* text;
    TrvlCellKind kind;
  };
  const Case cases[] = {
      {1, "陈七", TrvlCellKind::ckText},
      {2, "42", TrvlCellKind::ckNumber},
      {3, "3.5", TrvlCellKind::ckNumber},
      {4, "12", TrvlCellKind::ckNumber},  // a whole float has no ".0"
      {5, "-7", TrvlCellKind::ckNumber},
      {6, "0.1", TrvlCellKind::ckNumber},
      {7, "100000", TrvlCellKind::ckNumber},
      {8, "1E20", TrvlCellKind::ckNumber},
      {9, "1234567.891", TrvlCellKind::ckNumber},
      {10, "2024/3/5", TrvlCellKind::ckDate},
      {11, "2024/3/5 14:30:15", TrvlCellKind::ckDateTime},
      {12, " ", TrvlCellKind::ckText},
      {13, "", TrvlCellKind::ckEmpty},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(x->CellText(c.row, 1), c.text) << "row " << c.row;
    EXPECT_EQ(x->CellKind(c.row, 1), c.kind) << "row " << c.row;
  }
}

TEST_F(SpreadsheetTest, FirstWorksheetOnlyAndEmptyOutsideIt) {
  auto x = CreateFreeXLSpreadsheet();
  x->Open(Data("names_five.xls"));
  EXPECT_TRUE(x->IsOpen());
  EXPECT_EQ(x->CellText(1, 1), "张三");
  EXPECT_EQ(x->CellText(5, 1), "张三");
  EXPECT_EQ(x->CellText(6, 1), "");
  EXPECT_EQ(x->CellText(7, 1), "不该导入");
  EXPECT_EQ(x->CellText(1, 2), "备注0");
  EXPECT_EQ(x->RowCount(), 8);
  for (auto [row, col] : {std::pair{0, 1}, {1, 0}, {9, 1}, {1, 200}, {70000, 1}})
    EXPECT_EQ(x->CellText(row, col), "") << row << "," << col;
  x->Close();
  EXPECT_FALSE(x->IsOpen());
  EXPECT_THROW(x->CellText(1, 1), Exception);
}

TEST_F(SpreadsheetTest, UnreadableFilesGiveTheReadersReason) {
  struct Case {
    const char* file;
    const char* reason;
  };
  const Case cases[] = {
      {"no_such_file.xls", "does not exist"},
      {"not_a_workbook.xls", "CFBF header"},
      {"damaged.xls", "corrupt"},
  };
  for (const auto& c : cases) {
    auto x = CreateFreeXLSpreadsheet();
    try {
      x->Open(Data(c.file));
      ADD_FAILURE() << c.file << " opened";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.file), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(x->IsOpen());
  }
}
