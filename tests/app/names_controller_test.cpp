// The name-table controller over an SQLite file and over a table on a
// private PostgreSQL server, with the .xls fixtures of tests/data (made by
// tests/data/make_xls.py).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "lumenoNameTable.h"
#include "rvs_exception.h"
#include "test_database.h"

using namespace lumeno;
using lumeno_test::TBackend;
using lumeno_test::TTestDatabase;

namespace {
std::string Data(const char* name) { return std::string(LUMENO_TEST_DATA) + "/" + name; }

struct Shown {
  std::string text;
  TMessageBoxKind kind;
  bool operator==(const Shown&) const = default;
};

class FakeMessages : public TMessageBoxHook {
 public:
  void ShowMessageBox(const std::string& text, TMessageBoxKind kind) override { shown.push_back({text, kind}); }
  std::vector<Shown> shown;
};

// An .xls reader that tells whether it was closed, and can fail on a row.
class WatchedSheet : public TrvlSpreadsheet {
 public:
  WatchedSheet(bool* closed, int64_t failingRow) : closed_(closed), failingRow_(failingRow) {}
  void Open(const std::string& f) override {
    *closed_ = false;
    real_->Open(f);
  }
  void Close() override {
    *closed_ = true;
    real_->Close();
  }
  bool IsOpen() const override { return real_->IsOpen(); }
  int64_t RowCount() const override { return real_->RowCount(); }
  int ColumnCount() const override { return real_->ColumnCount(); }
  TrvlCellKind CellKind(int64_t r, int c) const override { return real_->CellKind(r, c); }
  std::string CellText(int64_t r, int c) const override {
    if (r == failingRow_) throw Exception("单元格读不出来");
    return real_->CellText(r, c);
  }

 private:
  std::unique_ptr<TrvlSpreadsheet> real_ = CreateXlsSpreadsheet();
  bool* closed_;
  int64_t failingRow_;
};

// Every case runs on both back ends: an SQLite file, and a database on a
// private PostgreSQL server (tests/pg).
class NameTableTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TTestDatabase>(GetParam());
    if (!db_->Available()) GTEST_SKIP() << db_->Unavailable();
    where_ = NameConnection(db_->ConnectionString());
    CreateNameTable(where_);
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void TearDown() override { QLocale::setDefault(saved_); }

  void Exec(const std::string& sql) { db_->Exec(sql); }

  void Fill(int n) {
    if (n == 0) return;
    std::string sql = "INSERT INTO biaozhang VALUES ";
    for (int i = 0; i < n; ++i) sql += std::string(i ? "," : "") + "('名" + std::to_string(i % 3) + "')";
    Exec(sql);
  }

  std::unique_ptr<TrvlRecordCursor> Query() { return CreateNameQuery(where_); }

  // What a fresh connection finds in the table.
  std::vector<std::string> Stored() {
    auto q = Query();
    FakeMessages m;
    return TNameTableController(*q, m).Names();
  }

  // The table with a name it refuses: 王五. The constraint is named alike
  // on both back ends, so their messages both carry the name.
  void RefuseWangWu() {
    Exec("DROP TABLE biaozhang");
    Exec("CREATE TABLE biaozhang (\"姓名\" TEXT CONSTRAINT no_wang_wu CHECK (\"姓名\" <> '王五'))");
  }

  std::unique_ptr<TTestDatabase> db_;
  TrvlConnectionSettings where_;
  QLocale saved_;
  FakeMessages messages_;
};
}  // namespace

TEST_P(NameTableTest, CountShowsOnePlainMessage) {
  for (int n : {0, 12, 300}) {
    Exec("DELETE FROM biaozhang");
    Fill(n);
    auto q = Query();
    FakeMessages m;
    EXPECT_EQ(TNameTableController(*q, m).Count(), n);
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_EQ(m.shown[0], (Shown{"共有" + std::to_string(n) + "条数据！", TMessageBoxKind::mkPlain}));
  }
}

TEST_P(NameTableTest, ClearEmptyTableSaysSoAndChangesNothing) {
  auto q = Query();
  TNameTableController(*q, messages_).Clear();
  EXPECT_EQ(messages_.shown, (std::vector<Shown>{{"没有需要清除的数据！", TMessageBoxKind::mkInformation}}));
  EXPECT_TRUE(Stored().empty());
}

TEST_P(NameTableTest, ClearDeletesEveryRecordDuplicatesIncluded) {
  Fill(400);  // three distinct names, each many times
  auto q = Query();
  q->Open();
  q->SetRecNo(200);  // wherever the cursor stands
  TNameTableController(*q, messages_).Clear();
  EXPECT_EQ(messages_.shown, (std::vector<Shown>{{"数据已成功清除！", TMessageBoxKind::mkPlain}}));
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_TRUE(Stored().empty());
}

TEST_P(NameTableTest, ImportReadsColumnAUpToTheFirstEmptyCell) {
  struct Case {
    const char* file;
    int before;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"names_empty_a1.xls", 2, {}},
      {"names_five.xls", 0, {"张三", "李四", "王五", "赵六", "张三"}},
      {"names_mixed.xls", 1,
       {"陈七", "42", "3.5", "12", "-7", "0.1", "100000", "1E20", "1234567.891", "2024/3/5", "2024/3/5 14:30:15", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Exec("DELETE FROM biaozhang");
    Fill(c.before);
    auto q = Query();
    FakeMessages m;
    EXPECT_EQ(TNameTableController(*q, m).Import(Data(c.file)), static_cast<int64_t>(c.added.size()));
    int64_t total = c.before + static_cast<int64_t>(c.added.size());
    std::string text = std::to_string(c.added.size()) + "条数据已成功导入！\r共有数据" + std::to_string(total) + "条！";
    EXPECT_EQ(m.shown, (std::vector<Shown>{{text, TMessageBoxKind::mkInformation}}));
    std::vector<std::string> stored = Stored();
    ASSERT_EQ(stored.size(), static_cast<size_t>(total));
    EXPECT_EQ(std::vector<std::string>(stored.begin() + c.before, stored.end()), c.added);
    EXPECT_EQ(q->RecordCount(), total) << "the window's query shows the new records";
  }
}

// A worksheet of column A only, from a list: what a workbook can hold that
// the fixtures do not.
class ListSheet : public TrvlSpreadsheet {
 public:
  explicit ListSheet(std::vector<std::string> cells) : cells_(std::move(cells)) {}
  void Open(const std::string&) override { open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  int64_t RowCount() const override { return static_cast<int64_t>(cells_.size()); }
  int ColumnCount() const override { return 1; }
  TrvlCellKind CellKind(int64_t, int) const override { return TrvlCellKind{}; }
  std::string CellText(int64_t row, int col) const override {
    return col == 1 && row >= 1 && row <= RowCount() ? cells_[static_cast<size_t>(row - 1)] : std::string();
  }

 private:
  std::vector<std::string> cells_;
  bool open_ = false;
};

// A NUL inside a name cut it there ("nul\0byte" was stored as "nul"; a
// server refuses the name whole). The NUL is dropped, the rest kept, every
// other character left as it is, and the message says how many changed.
TEST_P(NameTableTest, ANulInsideANameIsDroppedAndTheRestKept) {
  using namespace std::string_literals;
  const std::vector<std::string> cells = {"nul\0byte"s, "张三"s, "\0\0王五"s, "tab\tand\x01kept"s, "末\0"s};
  auto q = Query();
  FakeMessages m;
  TNameTableController c(*q, m, [&] { return std::make_unique<ListSheet>(cells); });
  EXPECT_EQ(c.Import("list.xls"), 5);
  EXPECT_EQ(Stored(), (std::vector<std::string>{"nulbyte", "张三", "王五", "tab\tand\x01kept", "末"}));
  const std::string text = "5条数据已成功导入！\r共有数据5条！\r3个姓名含有空字符（NUL），已删除该字符！";
  EXPECT_EQ(m.shown, (std::vector<Shown>{{text, TMessageBoxKind::mkInformation}}));
}

TEST_P(NameTableTest, MoreThan256RecordsAreCountedRight) {
  auto q = Query();
  TNameTableController c(*q, messages_);
  EXPECT_EQ(c.Import(Data("names_300.xls")), 300);
  EXPECT_EQ(c.Count(), 300);
  EXPECT_EQ(c.Import(Data("names_300.xls")), 300);
  EXPECT_EQ(messages_.shown.back().text, "300条数据已成功导入！\r共有数据600条！");
  EXPECT_EQ(Stored().size(), 600u);
}

TEST_P(NameTableTest, UnreadableSpreadsheetShowsTheReasonAndChangesNothing) {
  Fill(3);
  for (const char* file : {"no_such_file.xls", "damaged.xls", "not_a_workbook.xls"}) {
    SCOPED_TRACE(file);
    auto q = Query();
    FakeMessages m;
    try {
      TNameTableController(*q, m).Import(Data(file));
      ADD_FAILURE() << "imported";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(file), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("无法读取电子表格"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(m.shown.empty());
    EXPECT_EQ(Stored().size(), 3u);
  }
}

// An import is one transaction: when a record cannot be posted the table
// keeps what it had, the cursor shows that again, and the workbook is closed.
TEST_P(NameTableTest, FailedPostKeepsWhatTheTableHad) {
  RefuseWangWu();
  Exec("INSERT INTO biaozhang VALUES ('甲'), ('乙')");
  bool closed = false;
  auto q = Query();
  TNameTableController c(*q, messages_, [&] { return std::make_unique<WatchedSheet>(&closed, -1); });
  try {
    c.Import(Data("names_five.xls"));  // 张三, 李四, 王五, ...
    ADD_FAILURE() << "imported";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("no_wang_wu"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(q->State(), TrvlCursorState::dsBrowse);
  EXPECT_FALSE(q->InTransaction());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(q->RecordCount(), 2);
  // The query goes on working after the failure.
  EXPECT_EQ(c.Import(Data("names_empty_a1.xls")), 0);
  EXPECT_EQ(messages_.shown.back().text, "0条数据已成功导入！\r共有数据2条！");
}

TEST_P(NameTableTest, FailedCellReadKeepsWhatTheTableHadAndClosesTheWorkbook) {
  Exec("INSERT INTO biaozhang VALUES ('甲')");
  bool closed = false;
  auto q = Query();
  TNameTableController c(*q, messages_, [&] { return std::make_unique<WatchedSheet>(&closed, 4); });
  EXPECT_THROW(c.Import(Data("names_five.xls")), Exception);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Stored(), std::vector<std::string>{"甲"});
  EXPECT_EQ(q->State(), TrvlCursorState::dsBrowse);
  EXPECT_EQ(q->RecordCount(), 1);
}

// A clear that fails half-way (here: a record deleted by someone else after
// the query read it) deletes nothing.
TEST_P(NameTableTest, FailedClearKeepsEveryRecord) {
  Fill(5);
  auto q = Query();
  q->Open();
  TNameTableController c(*q, messages_);
  // Between the controller's fresh read and its deletes: the fourth record goes.
  int id = q->AddAfterOpen([&](TrvlRecordCursor& x) {
    const char* address = GetParam() == TBackend::SQLite ? "rowid" : "ctid";
    if (x.RecordCount() == 5)
      db_->Exec(std::string("DELETE FROM biaozhang WHERE ") + address + " = (SELECT " + address +
                " FROM biaozhang LIMIT 1 OFFSET 3)");
  });
  EXPECT_THROW(c.Clear(), Exception);
  q->RemoveListener(id);
  EXPECT_TRUE(messages_.shown.empty()) << "no success reported";
  EXPECT_EQ(Stored().size(), 4u) << "the other four are all still there";
}

// Two operators on one table: what one imports, the other's count shows,
// and the other's clear deletes.
TEST_P(NameTableTest, TwoQueriesOnOneTableSeeEachOthersChanges) {
  auto first = Query(), second = Query();
  FakeMessages m1, m2;
  TNameTableController one(*first, m1), two(*second, m2);
  EXPECT_EQ(two.Count(), 0);
  EXPECT_EQ(one.Import(Data("names_five.xls")), 5);
  EXPECT_EQ(two.Count(), 5);
  two.Clear();
  EXPECT_EQ(one.Count(), 0);
  EXPECT_EQ(m1.shown.back().text, "共有0条数据！");
}

// The table is made where the names are: a new SQLite file (never over an
// existing one), or on a server the table when it is missing, keeping what an
// existing one holds. A server's query also creates it when it is missing.
TEST_P(NameTableTest, TheTableIsCreatedOnlyWhenMissing) {
  Exec("INSERT INTO biaozhang VALUES ('甲')");
  if (GetParam() == TBackend::SQLite) {
    EXPECT_THROW(CreateNameTable(where_), Exception);
  } else {
    CreateNameTable(where_);
    Exec("DROP TABLE biaozhang");
    auto q = Query();
    EXPECT_EQ(TNameTableController(*q, messages_).Count(), 0);
    Exec("INSERT INTO biaozhang VALUES ('甲')");
  }
  EXPECT_EQ(Stored(), std::vector<std::string>{"甲"});
}

TEST_P(NameTableTest, MissingDatabaseIsNamedAndNotCreated) {
  TrvlConnectionSettings missing = where_;
  QTemporaryDir dir;
  missing.database = GetParam() == TBackend::SQLite ? dir.filePath("other.mdb").toStdString() : "other_names";
  auto q = CreateNameQuery(missing);
  TNameTableController c(*q, messages_);
  for (auto command : {+[](TNameTableController& x) { x.Count(); }, +[](TNameTableController& x) { x.Clear(); },
                       +[](TNameTableController& x) { x.Import(Data("names_five.xls")); }}) {
    try {
      command(c);
      ADD_FAILURE() << "ran without a database";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(GetParam() == TBackend::SQLite ? "other.mdb" : "\"other_names\" does not exist"),
                std::string::npos)
          << e.Message();
    }
  }
  EXPECT_FALSE(QFile::exists(dir.filePath("other.mdb")));
  EXPECT_TRUE(messages_.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, NameTableTest, ::testing::ValuesIn(lumeno_test::kBothBackends),
                         [](const auto& info) { return std::string(lumeno_test::BackendName(info.param)); });

TEST(NameDatabase, InitRefusesAnExistingFile) {
  QTemporaryDir dir;
  std::string db = dir.filePath("zhengshu.mdb").toStdString();
  CreateNameDatabase(db);
  auto q = CreateNameQuery(db);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_TRUE(q->HasField("姓名"));
  EXPECT_THROW(CreateNameDatabase(db), Exception);
}
