// rvl names: the built executable run in a temporary folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {
// Fixture files sit directly under LUMENO_TEST_DATA, so Data("names_five.xls") gives
// LUMENO_TEST_DATA + "/names_five.xls".
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Each test gets a fresh QTemporaryDir as its working folder, so every test starts without a
// database and no zhengshu.mdb passes from one test to another.
class NamesCliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // Puts "names" in front of the arguments and starts RVL_EXE directly, without a shell, so
  // arguments need no quoting. Relative database names resolve in the temporary folder. A run
  // still going after 60 s fails the test, but the exit code and whatever output was read are
  // still returned.
  Outcome Rvl(const std::vector<std::string>& args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    QStringList list{"names"};
    for (const auto& a : args) list << QString::fromStdString(a);
    p.start(RVL_EXE, list);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
  }

  bool Exists(const char* name) { return QFile::exists(dir_.filePath(name)); }

  QTemporaryDir dir_;
};
}  // namespace

// The steps share one database and must run in order. The import of names_empty_a1.xls adds 0 rows
// and the total stays at 5. The list shows both 张三 rows, so duplicates are kept.
TEST_F(NamesCliTest, CommandsPrintTheWindowsMessages) {
  Outcome r = Rvl({"init"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Exists("zhengshu.mdb"));
  struct Step {
    std::vector<std::string> args;
    std::string out;
  };
  const Step steps[] = {
      {{"count"}, "共有0条数据！\n"},
      {{"clear"}, "没有需要清除的数据！\n"},
      {{"import", Data("names_five.xls")}, "5条数据已成功导入！\n共有数据5条！\n"},
      {{"import", Data("names_empty_a1.xls")}, "0条数据已成功导入！\n共有数据5条！\n"},
      {{"list"}, "张三\n李四\n王五\n赵六\n张三\n"},
      {{"count"}, "共有5条数据！\n"},
      {{"clear"}, "数据已成功清除！\n"},
      {{"list"}, ""},
  };
  for (const auto& s : steps) {
    r = Rvl(s.args);
    EXPECT_EQ(r.code, 0) << s.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, s.out) << s.args[0];
    EXPECT_EQ(r.err, "") << s.args[0];
  }
}

// --db is accepted before the command and as --db= after it; both name the same file, and the
// default file is never created.
TEST_F(NamesCliTest, DbOptionNamesAnotherFile) {
  ASSERT_EQ(Rvl({"--db", "other.db", "init"}).code, 0);
  Outcome r = Rvl({"import", Data("names_300.xls"), "--db=other.db"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "300条数据已成功导入！\n共有数据300条！\n");
  EXPECT_FALSE(Exists("zhengshu.mdb"));
  EXPECT_EQ(Rvl({"--db", "other.db", "count"}).out, "共有300条数据！\n");
}

TEST_F(NamesCliTest, FailuresGoToStandardErrorWithExitCode1) {
  Outcome r = Rvl({"count"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("zhengshu.mdb"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists("zhengshu.mdb")) << "only init creates the database";

  ASSERT_EQ(Rvl({"init"}).code, 0);
  r = Rvl({"init"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("已经存在"), std::string::npos) << r.err;

  r = Rvl({"import", Data("damaged.xls")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("damaged.xls"), std::string::npos) << r.err;
  EXPECT_EQ(Rvl({"count"}).out, "共有0条数据！\n");
}

// Covers no command, an unknown command, a missing argument, an extra argument, and --db with no
// value or with an empty one.
TEST_F(NamesCliTest, UsageErrorsExitWith2) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"bogus"}, {"import"}, {"count", "extra"}, {"--db"}, {"--db=", "count"}}) {
    Outcome r = Rvl(args);
    EXPECT_EQ(r.code, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: rvl names"), std::string::npos) << r.err;
  }
}
