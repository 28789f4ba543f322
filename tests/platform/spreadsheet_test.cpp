// The .xls spreadsheet reader over the fixtures of tests/data (made by
// tests/data/make_xls.py).
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>
#include <string>
#include <vector>

#include "rvlBiffSheet.h"
#include "rvlSpreadsheet.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {
// The path is the data folder plus name, so a name full of ../ climbs out of it, as the /dev/zero
// case does.
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }

// The generated names of make_xls.py: name(i).
std::string Name(int i) {
  // Both tables are built once; every character is a single UTF-16 unit, so they can be indexed
  // directly.
  static const std::u16string surnames = Utf8ToUtf16(
      "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟"
      "谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
  static const std::u16string given =
      Utf8ToUtf16("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏辉建国文云飞鑫波斌宇浩凯健俊帆帅旭");
  const size_t s = surnames.size(), g = given.size(), n = static_cast<size_t>(i);
  // The index is read in mixed radix: surname i mod s, then (i / s) mod g, then (i / (s·g)) mod g,
  // and the decimal number is appended. Name(0) is 王伟伟0 and Name(1) is 李伟伟1.
  std::u16string r{surnames[n % s], given[n / s % g], given[n / (s * g) % g]};
  return Utf16ToUtf8(r) + std::to_string(i);
}

// make_xls.py's letters(n): a, b, ... z, a, ...
std::string Letters(int n) {
  std::string r;
  // Letters(28) is a through z, then a and b.
  for (int i = 0; i < n; ++i) r += static_cast<char>('a' + i % 26);
  return r;
}

std::string Repeat(const char* utf8, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += utf8;
  return r;
}

// Dates follow the user's locale; these tests fix it to Chinese (China).
class SpreadsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current default locale is saved so TearDown can restore it; Chinese (China) makes dates
    // read as 2024/3/5.
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void TearDown() override { QLocale::setDefault(saved_); }
  QLocale saved_;
};
}  // namespace

TEST_F(SpreadsheetTest, CellTextsOfEveryKind) {
  auto x = CreateXlsSpreadsheet();
  x->Open(Data("names_mixed.xls"));
  struct Case {
    int row;
    const char* text;
    TrvlCellKind kind;
  };
  // Numbers print in their shortest form with an uppercase E, a single space is text rather than
  // empty, and a row with no cell is ckEmpty.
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

// Rows and columns count from 1.
TEST_F(SpreadsheetTest, FirstWorksheetOnlyAndEmptyOutsideIt) {
  auto x = CreateXlsSpreadsheet();
  x->Open(Data("names_five.xls"));
  EXPECT_TRUE(x->IsOpen());
  EXPECT_EQ(x->CellText(1, 1), "张三");
  EXPECT_EQ(x->CellText(5, 1), "张三");
  EXPECT_EQ(x->CellText(6, 1), "");
  EXPECT_EQ(x->CellText(7, 1), "不该导入");
  EXPECT_EQ(x->CellText(1, 2), "备注0");
  // RowCount is 8 although row 8 is not checked here; row 0, column 0, row 9, column 200 and row
  // 70000 all read as "" rather than raising.
  EXPECT_EQ(x->RowCount(), 8);
  for (auto [row, col] : {std::pair{0, 1}, {1, 0}, {9, 1}, {1, 200}, {70000, 1}})
    EXPECT_EQ(x->CellText(row, col), "") << row << "," << col;
  x->Close();
  EXPECT_FALSE(x->IsOpen());
  // Once the workbook is closed, reading a cell raises instead of giving "".
  EXPECT_THROW(x->CellText(1, 1), Exception);
}

TEST_F(SpreadsheetTest, UnreadableFilesGiveTheReadersReason) {
  struct Case {
    const char* file;
    const char* reason;
  };
  // Each entry's message must carry both the name as given, which is a suffix of the full path,
  // and the reader's reason.
  const Case cases[] = {
      {"no_such_file.xls", "does not exist"},
      {"not_a_workbook.xls", "no compound-file header"},
      {"xlsx_named_xls.xls", "Excel 2007 or later workbook (.xlsx), which is not read"},
      {"damaged.xls", "damaged"},
      {"biff5.xls", "Excel 5.0/95 format (BIFF5), which is not read"},
      {"encrypted.xls", "password-protected"},
      // The first directory sector moved onto the workbook stream, which
      // holds no directory entries.
      {"names_five_bad_directory.xls", "compound-file structure cannot be read"},
      // A record of the first worksheet said to be 4,098 bytes long, past the
      // end of the stream: the worksheet is cut short, not empty.
      {"names_five_bad_record_length.xls", "runs past the end of the workbook stream"},
      {"names_five_bad_stream_start.xls", "workbook stream cannot be read in full"},
      {"names_five_bad_stream_size.xls", "workbook stream cannot be read in full"},
      // A folder was said to be "larger than 1 GB".
      {"prepared", "is a folder, not a file"},
      {"../../../../../../../../dev/zero", "not a regular file"},
  };
  for (const auto& c : cases) {
    auto x = CreateXlsSpreadsheet();
    try {
      x->Open(Data(c.file));
      // Reached only if Open returned without raising.
      ADD_FAILURE() << c.file << " opened";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.file), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
    }
    // A failed Open leaves nothing open.
    EXPECT_FALSE(x->IsOpen());
  }
}

// Texts of the shared-string table carried on in three or more CONTINUE
// records: each is read whole, and the cells after it keep their own texts.
TEST_F(SpreadsheetTest, LongTextsAcrossContinueRecords) {
  // The 20,000-letter text sits between two runs of 100 names; in longest, 16,383 CJK characters
  // plus 16,384 letters make 32,767 characters, followed by a text mixing letters and é.
  std::vector<std::string> letters, longest, rich;
  for (int i = 0; i < 100; ++i) letters.push_back(Name(i));
  letters.push_back(Letters(20000));
  for (int i = 100; i < 200; ++i) letters.push_back(Name(i));
  for (int i = 0; i < 10; ++i) longest.push_back(Name(i));
  longest.push_back(Repeat("名", 16383) + Letters(16384));
  longest.push_back(Letters(9000) + Repeat("é", 100));
  for (int i = 10; i < 20; ++i) longest.push_back(Name(i));
  struct Case {
    const char* file;
    std::vector<std::string> columnA;
  };
  const Case cases[] = {
      {"long_text_cjk.xls", {Repeat("长", 16000), "后"}},
      {"long_text_letters.xls", letters},
      {"long_text_32767.xls", longest},
      {"rich_text_long.xls", {Repeat("王", 4090) + "红绿绿绿", "张三丰", "李四"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto x = CreateXlsSpreadsheet();
    x->Open(Data(c.file));
    // The row count must equal the list length exactly, so a long text that was misread cannot add
    // rows of its own.
    ASSERT_EQ(x->RowCount(), static_cast<int64_t>(c.columnA.size()));
    EXPECT_EQ(x->ColumnCount(), 1);
    for (size_t r = 0; r < c.columnA.size(); ++r) {
      int64_t row = static_cast<int64_t>(r) + 1;
      std::string text = x->CellText(row, 1);
      // ADD_FAILURE reports only the two byte sizes, so a mismatch does not print tens of
      // thousands of characters.
      if (text != c.columnA[r])
        ADD_FAILURE() << "row " << row << ": " << text.size() << " bytes, " << c.columnA[r].size() << " expected";
      EXPECT_EQ(x->CellKind(row, 1), TrvlCellKind::ckText) << "row " << row;
    }
  }
}

// Cached results of formulas, booleans and errors show as Excel shows them.
TEST_F(SpreadsheetTest, FormulaResultsBooleansAndErrors) {
  auto x = CreateXlsSpreadsheet();
  x->Open(Data("formulas.xls"));
  struct Case {
    int row;
    const char* text;
    TrvlCellKind kind;
  };
  // Booleans and error codes come back as text, and an empty formula result in row 6 is ckText,
  // not ckEmpty.
  const Case cases[] = {
      {1, "周八", TrvlCellKind::ckText},  {2, "42", TrvlCellKind::ckNumber},    {3, "2024/3/5", TrvlCellKind::ckDate},
      {4, "TRUE", TrvlCellKind::ckText},  {5, "#DIV/0!", TrvlCellKind::ckText}, {6, "", TrvlCellKind::ckText},
      {7, "TRUE", TrvlCellKind::ckText},  {8, "FALSE", TrvlCellKind::ckText},   {9, "#N/A", TrvlCellKind::ckText},
      {10, "郑九", TrvlCellKind::ckText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(x->CellText(c.row, 1), c.text) << "row " << c.row;
    EXPECT_EQ(x->CellKind(c.row, 1), c.kind) << "row " << c.row;
  }
}

TEST_F(SpreadsheetTest, OtherWorkbookLayouts) {
  auto x = CreateXlsSpreadsheet();
  x->Open(Data("dates_1904.xls"));  // dates counted from 1904
  EXPECT_EQ(x->CellText(1, 1), "2024/3/5");
  EXPECT_EQ(x->CellKind(1, 1), TrvlCellKind::ckDate);
  // The same reader opens a second workbook without Close, and its cells replace those of the
  // first.
  x->Open(Data("book_stream.xls"));  // the stream named "Book"
  EXPECT_EQ(x->CellText(1, 1), "张三");
  EXPECT_EQ(x->CellText(4, 1), "赵六");
  EXPECT_EQ(x->RowCount(), 5);
}

// Numbers under number, date, time and date-time formats. Excel counts a
// 29 February 1900 that never was, so day 61 is 1 March 1900 and days before
// it are off by one against 1899-12-30; days no calendar has stay numbers.
TEST_F(SpreadsheetTest, NumbersAsDatesAndTimes) {
  using F = TrvlBiffFormat;
  using K = TrvlCellKind;
  // ShowBiffNumber is checked directly on a value, a format and the 1904 flag, with no workbook
  // file.
  struct Case {
    double value;
    F format;
    bool dates1904;
    const char* text;
    K kind;
  };
  // 52215 s is 14 h 30 min 15 s; under bfTime only the fraction counts, so 2.25 shows 6:00:00, and
  // bfDate drops 45356.75's time. A whole day under bfDateTime shows only the date yet stays
  // ckDateTime. The 1904 numbers are 1462 days lower, as in 45356 − 1462 = 43894 and 2958465 −
  // 1462 = 2957003; the next day past the end, NaN and infinity stay numbers.
  const Case cases[] = {
      {45356, F::bfDate, false, "2024/3/5", K::ckDate},
      {45356.75, F::bfDate, false, "2024/3/5", K::ckDate},
      {45356.5, F::bfDateTime, false, "2024/3/5 12:00:00", K::ckDateTime},
      {45356, F::bfDateTime, false, "2024/3/5", K::ckDateTime},
      {52215.0 / 86400, F::bfTime, false, "14:30:15", K::ckTime},
      {2.25, F::bfTime, false, "6:00:00", K::ckTime},
      {1, F::bfDate, false, "1900/1/1", K::ckDate},
      {59, F::bfDate, false, "1900/2/28", K::ckDate},
      {61, F::bfDate, false, "1900/3/1", K::ckDate},
      {2958465, F::bfDate, false, "9999/12/31", K::ckDate},
      {60, F::bfDate, false, "60", K::ckNumber},
      {0, F::bfDate, false, "0", K::ckNumber},
      {-1, F::bfDate, false, "-1", K::ckNumber},
      {2958466, F::bfDate, false, "2958466", K::ckNumber},
      {-0.5, F::bfTime, false, "-0.5", K::ckNumber},
      {0, F::bfDate, true, "1904/1/1", K::ckDate},
      {43894, F::bfDate, true, "2024/3/5", K::ckDate},
      {2957003, F::bfDate, true, "9999/12/31", K::ckDate},
      {2957004, F::bfDate, true, "2957004", K::ckNumber},
      {1e300, F::bfDate, false, "1E300", K::ckNumber},
      {1e300, F::bfTime, false, "1E300", K::ckNumber},
      {12, F::bfNumber, false, "12", K::ckNumber},
      {0.1, F::bfNumber, false, "0.1", K::ckNumber},
      {std::numeric_limits<double>::quiet_NaN(), F::bfDate, false, "NAN", K::ckNumber},
      {std::numeric_limits<double>::infinity(), F::bfTime, false, "INF", K::ckNumber},
  };
  for (const auto& c : cases) {
    TrvlShownCell shown = ShowBiffNumber(c.value, c.format, c.dates1904);
    EXPECT_EQ(shown.text, c.text) << c.value;
    EXPECT_EQ(shown.kind, c.kind) << c.value;
  }
}
