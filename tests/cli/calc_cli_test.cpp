// rvl calc: expressions of the certificate template over a name table or a
// CSV file, one line per record, and its errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "rvlSqlCursor.h"

namespace {

const std::string kCertificate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";

class CalcCli : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = UniqueTempName("calc") + ".mdb";
    CreateSQLiteDatabase(db_, {"CREATE TABLE biaozhang (\"姓名\" TEXT)",
                               "INSERT INTO biaozhang VALUES ('张三'), ('李四'), ('王五'), (NULL)"});
    csv_ = WriteTemp("names.csv", "姓名\r\n甲\r\n乙\r\n");
  }
  void TearDown() override {
    std::filesystem::remove(db_);
    std::filesystem::remove(csv_);
  }
  std::string db_, csv_;
};

TEST_F(CalcCli, EveryRecordInTableOrder) {
  TRun r = Rvl("calc " + kCertificate + " --db " + db_ + " '[rvlDBDataset1.\"姓名\"]'");
  EXPECT_EQ(r.code, 0) << r.err;
  // The empty name is a null converted to empty text.
  EXPECT_EQ(r.out, "张三\n李四\n王五\n\n");
  r = Rvl("calc " + kCertificate + " --db " + db_ + " \"IIF(<Line#> mod 2 = 0, <rvlDBDataset1.\\\"姓名\\\">, '-')\"");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "-\n李四\n-\n\n");
  r = Rvl("calc " + kCertificate + " --csv " + csv_ + " --record 2 'rvlDBDataset1.\"姓名\"'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "乙\n");
}

TEST_F(CalcCli, Errors) {
  struct Case {
    std::string args;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {"calc " + kCertificate + " --csv " + csv_ + " '1 +'", 1, "运算式错误 '1 +': "},
      {"calc " + kCertificate + " --csv " + csv_ + " --record 5 '1'", 1, "record 5 does not exist (2 records)"},
      {"calc " + kCertificate + " --csv " + csv_ + " --record x '1'", 2, "usage: rvl calc"},
      {"calc /no/such/template.rvt '1'", 2, "/no/such/template.rvt"},
      {"calc " + kCertificate + " --csv /no/such/file.csv '1'", 2, "/no/such/file.csv"},
      // Two fields joined are an expression, not one field named `姓名" + rvlDBDataset1."姓名`;
      // bare field names are no script syntax.
      {"calc " + kCertificate + " --csv " + csv_ + " 'rvlDBDataset1.\"姓名\" + rvlDBDataset1.\"姓名\"'", 1,
       "运算式错误 'rvlDBDataset1.\"姓名\" + rvlDBDataset1.\"姓名\"': "},
      // Without a data file the template's source is missing: nothing is evaluated.
      {"calc " + kCertificate + " '1'", 1, "数据库 \"rvlDBDataset1\" 不存在"},
  };
  for (const Case& c : cases) {
    TRun r = Rvl(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // An unknown field has a value (null, shown as 0) and an error line; it
  // is a failure, not a quiet 0.
  TRun r = Rvl("calc " + kCertificate + " --csv " + csv_ + " 'rvlDBDataset1.\"无此字段\"'");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "0\n");
  EXPECT_NE(r.err.find("字段不存在: rvlDBDataset1.\"无此字段\""), std::string::npos) << r.err;
  r = Rvl("calc " + kCertificate + " --csv " + csv_ + " '<rvlDBDataset1.\"姓名\"> + <rvlDBDataset1.\"姓名\">'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "甲甲\n乙乙\n");
}

}  // namespace
