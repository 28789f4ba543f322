// rvl names and rvl calc with --connection, on an SQLite file and on a
// private PostgreSQL server: every step is a process of its own, so what one
// tool wrote is what the next one finds.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "test_database.h"

using lumeno_test::TBackend;
using lumeno_test::TTestDatabase;

namespace {
// Fixtures are looked up in the test data folder fixed at build time.
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }
const std::string kCertificate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// Runs rvl as a child process, optionally in a given folder, and waits up to 60000 ms. If the wait
// times out, only the expectation fails: whatever exit code and output exist are still returned.
Outcome Rvl(const std::vector<std::string>& args, const QString& folder = QString()) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  p.start(RVL_EXE, list);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

class BackendsCliTest : public ::testing::TestWithParam<TBackend> {};
}  // namespace

// Each step is a separate process, so every expected count depends on the steps before it: 5
// imported, then 300 more make 305, a clear empties the table, then 5 again.
TEST_P(BackendsCliTest, NamesCommandsShareTheTable) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  const std::string where = db.ConnectionString();
  struct Step {
    std::vector<std::string> args;
    std::string out;
  };
  const Step steps[] = {
      {{"init"}, ""},
      {{"count"}, "共有0条数据！\n"},
      {{"import", Data("names_five.xls")}, "5条数据已成功导入！\n共有数据5条！\n"},
      {{"count"}, "共有5条数据！\n"},
      {{"import", Data("names_300.xls")}, "300条数据已成功导入！\n共有数据305条！\n"},
      {{"clear"}, "数据已成功清除！\n"},
      {{"import", Data("names_five.xls")}, "5条数据已成功导入！\n共有数据5条！\n"},
      {{"list"}, "张三\n李四\n王五\n赵六\n张三\n"},
  };
  for (const Step& s : steps) {
    // The connection option comes before the subcommand and its arguments.
    std::vector<std::string> args{"names", "--connection", where};
    args.insert(args.end(), s.args.begin(), s.args.end());
    Outcome r = Rvl(args);
    EXPECT_EQ(r.code, 0) << s.args[0] << ": " << r.err;
    EXPECT_EQ(r.out, s.out) << s.args[0];
    EXPECT_EQ(r.err, "") << s.args[0];
  }
  // The database is queried directly, independent of the tool, to confirm the final five rows.
  EXPECT_EQ(db.Column("select count(*) from biaozhang"), std::vector<std::string>{"5"});
  // The certificate template's field, per record, read by another tool.
  Outcome r = Rvl({"calc", kCertificate, "--connection", where, "[rvlDBDataset1.\"姓名\"]"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "张三\n李四\n王五\n赵六\n张三\n");
  // Asking for the third record makes the line-number expression print 3.
  r = Rvl({"calc", kCertificate, "--connection", where, "--record", "3", "<Line#>"});
  EXPECT_EQ(r.out, "3\n") << r.err;
}

// A failed import leaves the table as it was, seen by the next process.
TEST_P(BackendsCliTest, FailedImportChangesNothing) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  const std::string where = db.ConnectionString();
  // The constraint refuses 王五, the third name in names_five.xls, so the import fails part-way
  // through.
  db.ExecAll({"CREATE TABLE biaozhang (\"姓名\" TEXT CONSTRAINT no_wang_wu CHECK (\"姓名\" <> '王五'))",
              "INSERT INTO biaozhang VALUES ('甲')"});
  Outcome r = Rvl({"names", "--connection", where, "import", Data("names_five.xls")});
  // The failure exits with 1, writes nothing to standard output, and names the refusing constraint
  // on standard error.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no_wang_wu"), std::string::npos) << r.err;
  EXPECT_EQ(Rvl({"names", "--connection", where, "list"}).out, "甲\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendsCliTest, ::testing::ValuesIn(lumeno_test::kBothBackends),
                         [](const auto& info) { return std::string(lumeno_test::BackendName(info.param)); });

// A server that cannot be reached: one line on standard error naming the
// database and the server with the server's reason, exit code 1, no output.
TEST(ConnectionCli, UnreachableServerIsOneClearLine) {
  QTemporaryDir empty;
  // The host is an empty directory path. PostgreSQL reads a host beginning with '/' as a socket
  // directory, so the connection fails with "No such file or directory".
  const std::string nowhere =
      "Provider=QPSQL;Host=" + empty.path().toStdString() + ";Port=5432;Database=names;User ID=lumeno";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"names", "--connection", nowhere, "count"},
           {"names", "--connection", nowhere, "init"},
           {"calc", kCertificate, "--connection", nowhere, "1"}}) {
    SCOPED_TRACE(args[0]);
    Outcome r = Rvl(args);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("无法连接 PostgreSQL 数据库 names（服务器 " + empty.path().toStdString() + "，端口 5432，用户 lumeno）："),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    // The single newline must be the last character, so the whole message fits on one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

TEST(ConnectionCli, UsageErrors) {
  QTemporaryDir dir;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // Malformed arguments (--db mixed with --connection, an empty value, a missing value) exit with
  // 2 and print the usage. A well-formed option whose connection is then refused exits with 1.
  const std::vector<Case> cases = {
      {{"names", "--db", "a.mdb", "--connection", "Data Source=b.mdb", "count"}, 2, "usage: rvl names"},
      {{"names", "--connection", "", "count"}, 2, "usage: rvl names"},
      {{"names", "--connection=", "count"}, 2, "usage: rvl names"},
      {{"names", "count", "--connection"}, 2, "usage: rvl names"},
      {{"names", "--connection", "Provider=Nonsense;Host=x", "count"}, 1, "Provider \"Nonsense\" is not supported"},
      {{"names", "--connection", "Provider=QPSQL;Connect Timeout=0", "count"}, 1, "Invalid Connect Timeout"},
      {{"calc", kCertificate, "--db", "a.mdb", "--connection", "Data Source=b.mdb", "1"}, 2, "usage: rvl calc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Each case runs inside the same empty temporary folder, so any stray database file would show
    // up there.
    Outcome r = Rvl(c.args, dir.path());
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // The folder is still empty, so no case created a database file before failing.
  EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no database file made on the way";
}
