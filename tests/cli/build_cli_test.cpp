// rvl build: the certificate template over a name table or a CSV file gives
// one built page per name; its exit codes for errors of the report, of the
// arguments and of the files.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "rvlSqlCursor.h"

namespace {

const std::string kCertificate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";

class BuildCli : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = UniqueTempName("build") + ".mdb";
    CreateSQLiteDatabase(db_, {"CREATE TABLE biaozhang (\"姓名\" TEXT)",
                               "INSERT INTO biaozhang VALUES ('张三'), ('李四'), ('王五')"});
    csv_ = WriteTemp("names.csv", "姓名\r\n甲\r\n乙\r\n");
    out_ = UniqueTempName("build") + ".rvp";
  }
  void TearDown() override {
    for (const auto& f : {db_, csv_, out_}) std::filesystem::remove(f);
  }
  std::string db_, csv_, out_;
};

TEST_F(BuildCli, OnePagePerName) {
  TRun r = Rvl("build " + kCertificate + " --db " + db_ + " -o " + out_);
  ASSERT_EQ(r.code, 0) << r.err;
  TRun pages = Rvl("pages " + out_);
  ASSERT_EQ(pages.code, 0) << pages.err;
  size_t count = 0;
  for (size_t at = pages.out.find("PAGE "); at != std::string::npos; at = pages.out.find("PAGE ", at + 1)) ++count;
  EXPECT_EQ(count, 3u);
  for (const char* name : {" 张三\n", " 李四\n", " 王五\n"}) EXPECT_NE(pages.out.find(name), std::string::npos) << name;
  EXPECT_EQ(pages.out.find("[rvlDBDataset1"), std::string::npos) << "every expression was evaluated";

  r = Rvl("build " + kCertificate + " --csv " + csv_ + " -o " + out_);
  ASSERT_EQ(r.code, 0) << r.err;
  pages = Rvl("pages " + out_);
  EXPECT_NE(pages.out.find("PAGE 2 "), std::string::npos);
  EXPECT_EQ(pages.out.find("PAGE 3 "), std::string::npos);
}

TEST_F(BuildCli, ExitCodes) {
  // Without data the template's source is missing: an error of the report.
  TRun r = Rvl("build " + kCertificate + " -o " + out_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("rvlDBDataset1"), std::string::npos) << r.err;
  // A template with a band-tree mistake.
  const std::string bad = WriteTemp("bad.rvt",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport><TrvlReportPage Name=\"Page1\">"
                                    "<TrvlGroupFooter Name=\"GF\" Top=\"10\" Height=\"20\"/></TrvlReportPage></TrvlReport>");
  r = Rvl("build " + bad + " -o " + out_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("GF"), std::string::npos) << r.err;
  std::filesystem::remove(bad);
  // The certificate with a field the name table does not have: the pages are
  // built, but the report says which field is missing and the build fails.
  std::string certificate = Slurp(kCertificate);
  const std::string field = "rvlDBDataset1.&#34;姓名&#34;";
  const size_t at = certificate.find(field);
  ASSERT_NE(at, std::string::npos);
  certificate.replace(at, field.size(), "rvlDBDataset1.&#34;名字&#34;");
  const std::string misspelt = WriteTemp("misspelt.rvt", certificate);
  r = Rvl("build " + misspelt + " --db " + db_ + " -o " + out_);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("字段不存在: rvlDBDataset1.\"名字\""), std::string::npos) << r.err;
  std::filesystem::remove(misspelt);
  EXPECT_EQ(Rvl("build " + kCertificate + " --db " + db_).code, 2);
  EXPECT_EQ(Rvl("build " + kCertificate + " --db " + db_ + " --csv " + csv_ + " -o " + out_).code, 2);
  EXPECT_EQ(Rvl("build /nonexistent.rvt -o " + out_).code, 2);
  EXPECT_EQ(Rvl("build " + kCertificate + " --csv /nonexistent.csv -o " + out_).code, 2);
}

// A script that stops the report on purpose ends the build without an error:
// the pages built so far are saved and the exit code is 0.
TEST_F(BuildCli, AReportStoppedByItsScriptKeepsItsPages) {
  const std::string stop = WriteTemp(
      "stop.rvt",
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport ScriptText.Text=\"procedure M(Sender: TrvlComponent);&#13;&#10;"
      "begin if &lt;Line&gt; = 2 then Engine.StopReport; end;&#13;&#10;begin end.\"><TrvlReportPage Name=\"Page1\">"
      "<TrvlMasterData Name=\"MasterData1\" Top=\"10\" Height=\"20\" Width=\"300\" RowCount=\"5\" StartNewPage=\"True\""
      " OnAfterPrint=\"M\"><TrvlMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"[Line]\"/></TrvlMasterData>"
      "</TrvlReportPage></TrvlReport>");
  TRun r = Rvl("build " + stop + " -o " + out_);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("stopped the build after 2 page(s)"), std::string::npos) << r.err;
  TRun pages = Rvl("pages " + out_);
  EXPECT_NE(pages.out.find("PAGE 2 "), std::string::npos) << pages.out;
  EXPECT_EQ(pages.out.find("PAGE 3 "), std::string::npos) << pages.out;
  std::filesystem::remove(stop);
}

}  // namespace
