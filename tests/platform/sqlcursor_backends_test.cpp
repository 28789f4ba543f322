// The SQL record cursor on both database back ends: an SQLite file and a
// private PostgreSQL server (tests/pg). The same cases run on each; what only
// a server has (connecting, its time-out, its reasons) follows below them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pg_server.h"
#include "rvlConnectionString.h"
#include "rvlSqlCursor.h"
#include "rvs_exception.h"
#include "test_database.h"

using lumeno_test::TBackend;
using lumeno_test::TTestDatabase;

namespace {
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class SqlBackendTest : public ::testing::TestWithParam<TBackend> {
 protected:
  std::unique_ptr<TrvlRecordCursor> Cursor(const TTestDatabase& db, const std::string& sql = "select * from biaozhang") {
    auto c = CreateSqlCursor(db.ConnectionString(), sql);
    c->Open();
    return c;
  }

  static std::vector<std::string> Names(TrvlRecordCursor& c) {
    std::vector<std::string> out;
    for (c.First(); !c.Eof(); c.Next()) out.push_back(c.FieldValue("姓名").AsString());
    return out;
  }
};

const std::vector<std::string> kNames = {
    "CREATE TABLE biaozhang (\"姓名\" TEXT)",
    "INSERT INTO biaozhang VALUES ('张三'), ('李四'), ('张三'), ('王五')"};
}  // namespace

// Equal records are told apart (SQLite's row id, PostgreSQL's row address),
// also after an edit moved a PostgreSQL row and for records appended by the
// cursor itself.
TEST_P(SqlBackendTest, EqualRecordsAreChangedAndDeletedOneByOne) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.ExecAll(kNames);
  auto c = Cursor(db);
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"张三", "李四", "张三", "王五"}));
  c->SetRecNo(3);
  c->Edit();
  c->SetFieldValue("姓名", Variant("赵六"));
  c->Post();
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")),
            Sorted({"张三", "李四", "赵六", "王五"}));
  c->Edit();  // the same record again, at its new address
  c->SetFieldValue("姓名", Variant("钱七"));
  c->Post();
  c->Delete();
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")), Sorted({"张三", "李四", "王五"}));
  c->Append();
  c->SetFieldValue("姓名", Variant("张三"));
  c->Post();
  c->First();
  c->Delete();  // the first 张三 only
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")), Sorted({"李四", "王五", "张三"}));
  c->Last();
  c->Delete();  // the appended one
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")), Sorted({"李四", "王五"}));
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"李四", "王五"}));
}

TEST_P(SqlBackendTest, TransactionsCommitAndRollBack) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.ExecAll(kNames);
  auto c = Cursor(db);
  c->StartTransaction();
  c->Append();
  c->SetFieldValue("姓名", Variant("甲"));
  c->Post();
  c->First();
  c->Delete();
  EXPECT_EQ(db.Column("select count(*) from biaozhang"), std::vector<std::string>{"4"}) << "not visible outside yet";
  c->Rollback();
  EXPECT_FALSE(c->InTransaction());
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"张三", "李四", "张三", "王五"})) << "the rows are read again";
  c->StartTransaction();
  c->First();
  c->Delete();  // a record read again after the rollback is addressed right
  c->Commit();
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")), Sorted({"李四", "张三", "王五"}));
}

// What another connection changed under the cursor is not silently skipped:
// deleting or editing a record that is gone (or, on PostgreSQL, moved by
// someone else's update) raises, and the database keeps what it has.
TEST_P(SqlBackendTest, ChangingARecordGoneSinceReadingRaises) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.ExecAll(kNames);
  auto c = Cursor(db);
  db.Exec("DELETE FROM biaozhang WHERE \"姓名\" = '李四'");
  db.Exec("UPDATE biaozhang SET \"姓名\" = '王六' WHERE \"姓名\" = '王五'");
  c->SetRecNo(2);  // 李四, deleted
  EXPECT_NE(ErrorOf([&] { c->Delete(); }).find("Row cannot be located"), std::string::npos);
  c->SetRecNo(2);
  c->Edit();
  c->SetFieldValue("姓名", Variant("x"));
  EXPECT_NE(ErrorOf([&] { c->Post(); }).find("Row cannot be located"), std::string::npos);
  c->Cancel();
  if (GetParam() == TBackend::PostgreSQL) {
    c->SetRecNo(4);  // 王五, updated elsewhere: a new row address
    EXPECT_NE(ErrorOf([&] { c->Delete(); }).find("Row cannot be located"), std::string::npos);
  }
  EXPECT_EQ(Sorted(db.Column("select \"姓名\" from biaozhang")), Sorted({"张三", "张三", "王六"}));
}

TEST_P(SqlBackendTest, StatementsWithoutKeyAreReadOnly) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.ExecAll(kNames);
  db.Exec("CREATE VIEW v AS SELECT \"姓名\" FROM biaozhang");
  for (const char* sql : {"select * from v", "select a.\"姓名\" from biaozhang a join biaozhang b on a.\"姓名\" = b.\"姓名\""}) {
    SCOPED_TRACE(sql);
    auto c = Cursor(db, sql);
    EXPECT_GE(c->RecordCount(), 4);
    // SQLite refuses a view itself; elsewhere the cursor finds no key.
    EXPECT_NE(ErrorOf([&] { c->Delete(); }), "(no error)");
  }
  EXPECT_EQ(db.Column("select count(*) from biaozhang"), std::vector<std::string>{"4"});
}

// The statements given to the cursor run each time it opens, before its query.
TEST_P(SqlBackendTest, OpenStatementsCreateWhatIsMissing) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.Exec("CREATE TABLE other (x INTEGER)");  // the SQLite file must exist
  auto c = CreateSqlCursor(db.ConnectionString(), "select * from biaozhang", TrvlSqlReadPath::Native,
                           {"CREATE TABLE IF NOT EXISTS biaozhang (\"姓名\" TEXT)"});
  c->Open();
  EXPECT_EQ(c->RecordCount(), 0);
  c->Append();
  c->SetFieldValue("姓名", Variant("甲"));
  c->Post();
  c->Close();
  c->Open();  // the table is there now: the statement changes nothing
  EXPECT_EQ(Names(*c), std::vector<std::string>{"甲"});
}

// A key the database fills in is known to the cursor after the append, so
// the new record can be changed at once.
TEST_P(SqlBackendTest, PrimaryKeyTablesAreAddressedByTheirKey) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.Exec(GetParam() == TBackend::PostgreSQL
              ? "CREATE TABLE people (id serial PRIMARY KEY, \"姓名\" TEXT)"
              : "CREATE TABLE people (id INTEGER, part TEXT, \"姓名\" TEXT, PRIMARY KEY (id, part)) WITHOUT ROWID");
  if (GetParam() == TBackend::PostgreSQL) db.Exec("INSERT INTO people (\"姓名\") VALUES ('张三'), ('张三')");
  else db.Exec("INSERT INTO people VALUES (1, 'a', '张三'), (2, 'a', '张三')");
  auto c = Cursor(db, "select * from people");
  c->SetRecNo(2);
  c->Edit();
  c->SetFieldValue("姓名", Variant("李四"));
  c->Post();
  c->Append();
  c->SetFieldValue("姓名", Variant("王五"));
  if (GetParam() == TBackend::SQLite) {
    c->SetFieldValue("id", Variant(3));
    c->SetFieldValue("part", Variant("a"));
  }
  c->Post();
  EXPECT_EQ(c->FieldValue("id").AsInt64(), 3) << "the key of the new record";
  c->Edit();
  c->SetFieldValue("姓名", Variant("赵六"));
  c->Post();
  c->First();
  c->Delete();
  EXPECT_EQ(db.Column("select \"姓名\" from people order by id"), (std::vector<std::string>{"李四", "赵六"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlBackendTest, ::testing::ValuesIn(lumeno_test::kBothBackends),
                         [](const auto& info) { return std::string(lumeno_test::BackendName(info.param)); });

TEST(ConnectionString, ConnectTimeout) {
  EXPECT_EQ(ParseConnectionString("Provider=QPSQL;Host=h").connectTimeout, TrvlConnectionSettings::kDefaultConnectTimeout);
  struct Case {
    const char* text;
    int seconds;  // 0: refused
  };
  const Case cases[] = {
      {"Provider=QPSQL;Connect Timeout=5", 5},   {"Provider=QPSQL;connection timeout = 30", 30},
      {"Provider=QPSQL;Timeout=3600", 3600},     {"Provider=QPSQL;Connect Timeout=0", 0},
      {"Provider=QPSQL;Connect Timeout=3601", 0}, {"Provider=QPSQL;Connect Timeout=-1", 0},
      {"Provider=QPSQL;Connect Timeout=", 0},    {"Provider=QPSQL;Connect Timeout=99999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.seconds) {
      EXPECT_EQ(ParseConnectionString(c.text).connectTimeout, c.seconds);
    } else {
      try {
        ParseConnectionString(c.text);
        ADD_FAILURE() << "accepted";
      } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("Connect Timeout"), std::string::npos) << e.Message();
      }
    }
  }
}

// A server that cannot be reached, or refuses, gives its reason in one line
// that also says which database on which server was asked for.
TEST(PostgreSQLConnection, FailuresNameTheServerAndGiveItsReason) {
  LUMENO_PG_OR_SKIP(server);
  QTemporaryDir empty;
  const std::string socket = server->SocketFolder();
  struct Case {
    std::string connection, reason;
  };
  const Case cases[] = {
      {"Provider=QPSQL;Host=" + socket + ";Port=5432;Database=nosuch;User ID=lumeno",
       "database \"nosuch\" does not exist"},
      {"Provider=QPSQL;Host=" + socket + ";Port=5432;Database=postgres;User ID=nobody_here",
       "role \"nobody_here\" does not exist"},
      {"Provider=QPSQL;Host=" + empty.path().toStdString() + ";Port=5432;Database=names;User ID=lumeno",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    auto cursor = CreateSqlCursor(c.connection, "select * from biaozhang");
    std::string err = ErrorOf([&] { cursor->Open(); });
    EXPECT_EQ(err.rfind("无法连接 PostgreSQL 数据库 ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << "one line: " << err;
    EXPECT_FALSE(cursor->Active());
  }
}

// A server that takes the connection and never answers is given up after the
// connect time-out. The listener below is never accepted from, so the
// client's start-up message goes unanswered.
TEST(PostgreSQLConnection, SilentServerIsGivenUpAfterTheTimeout) {
  LUMENO_PG_OR_SKIP(server);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  auto cursor = CreateSqlCursor("Provider=QPSQL;Host=127.0.0.1;Port=" + std::to_string(port) +
                                    ";Database=names;User ID=lumeno;Connect Timeout=2",
                                "select * from biaozhang");
  auto start = std::chrono::steady_clock::now();
  std::string err = ErrorOf([&] { cursor->Open(); });
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fd);
  EXPECT_NE(err.find("timeout expired"), std::string::npos) << err;
  EXPECT_NE(err.find("127.0.0.1，端口 " + std::to_string(port)), std::string::npos) << err;
  EXPECT_GE(seconds, 1.5) << "the time-out was waited for";
  EXPECT_LT(seconds, 30) << "and not much longer";
}

// PostgreSQL rows are read through libpq by default and through QtSql on
// request: both give the same field definitions, value types, values and
// texts, for every type the native path reads and for a result it leaves to
// QtSql (a date column).
TEST(PostgreSQLReadPaths, ValuesAreTheSameOnBothReadPaths) {
  LUMENO_DATABASE_OR_SKIP(db, TBackend::PostgreSQL);
  db.ExecAll({"CREATE TABLE m (a text, b varchar(20), c char(3), d smallint, e integer, f bigint, g real, "
              "h double precision, i boolean, j bytea, k uuid, n interval)",
              "INSERT INTO m VALUES ('文字', '名字', 'ab', -3, 42, 9223372036854775807, 2.5, -0.125, true, "
              "'\\x00ff', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '1 day')",
              "INSERT INTO m VALUES ('', '', '', 0, -2147483648, -9223372036854775808, 'NaN', 'Infinity', false, "
              "'', NULL, NULL)",
              "INSERT INTO m VALUES (NULL, NULL, NULL, NULL, NULL, NULL, '-Infinity', 1e300, NULL, NULL, NULL)",
              "CREATE TABLE dated (d date, s text, l oid, x numeric(6,2))",
              "INSERT INTO dated VALUES ('2024-03-05', 'x', 4000000000, 4.25), (NULL, NULL, NULL, NULL)"});
  auto describe = [](TrvlRecordCursor& c) {
    std::vector<std::string> out;
    for (const auto& d : c.FieldDefs())
      out.push_back(d.name + " type " + std::to_string(static_cast<int>(d.type)) + " size " +
                    std::to_string(d.size) + (d.required ? " required" : ""));
    for (c.First(); !c.Eof(); c.Next())
      for (const auto& d : c.FieldDefs()) {
        Variant v = c.FieldValue(d.name);
        out.push_back(d.name + " " + std::to_string(v.Type()) + " [" + (v.IsNull() ? "null" : v.AsString()) + "] [" +
                      c.DisplayText(d.name) + "]");
      }
    return out;
  };
  for (const char* sql : {"select * from m", "select * from dated"}) {
    SCOPED_TRACE(sql);
    auto viaQt = CreateSqlCursor(db.ConnectionString(), sql, TrvlSqlReadPath::QtSql);
    auto native = CreateSqlCursor(db.ConnectionString(), sql, TrvlSqlReadPath::Native);
    int64_t before = SqlRowsReadNatively();
    viaQt->Open();
    EXPECT_EQ(SqlRowsReadNatively(), before);
    native->Open();
    // libpq reads every type but dates, times, numeric and the system
    // integers; a result with one of those is left to QtSql.
    EXPECT_EQ(SqlRowsReadNatively() - before, std::string(sql) == "select * from m" ? native->RecordCount() : 0);
    EXPECT_EQ(describe(*native), describe(*viaQt));
  }
  // A sample, so a change common to both paths shows too.
  auto c = CreateSqlCursor(db.ConnectionString(), "select * from m");
  c->Open();
  EXPECT_EQ(c->FieldValue("a").AsString(), "文字");
  EXPECT_EQ(c->FieldDefs()[1].size, 20);
  EXPECT_EQ(c->FieldValue("f").AsInt64(), INT64_MAX);
  EXPECT_EQ(c->BlobBytes("j"), std::string("\x00\xff", 2));
  EXPECT_EQ(c->DisplayText("i"), "True");
  c->Next();
  EXPECT_FALSE(c->FieldValue("a").IsNull());
  EXPECT_EQ(c->FieldValue("a").AsString(), "");
  EXPECT_EQ(c->FieldValue("f").AsInt64(), INT64_MIN);
  c->Next();
  EXPECT_TRUE(c->FieldValue("a").IsNull());
  c->Delete();  // the row addresses were read on the native path too
  EXPECT_EQ(db.Column("select count(*) from m"), std::vector<std::string>{"2"});
}
