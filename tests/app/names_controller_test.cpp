// The name-table controller over temporary SQLite databases and the .xls
// fixtures of tests/data (made by tests/data/make_xls.py).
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

using namespace lumeno;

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

class NameTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = dir_.filePath("zhengshu.mdb").toStdString();
    CreateNameDatabase(db_);
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void TearDown() override { QLocale::setDefault(saved_); }

  void Exec(const std::string& sql) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "setup");
      db.setDatabaseName(QString::fromStdString(db_));
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QString::fromStdString(sql))) << sql;
    }
    QSqlDatabase::removeDatabase("setup");
  }

  void Fill(int n) {
    if (n == 0) return;
    std::string sql = "INSERT INTO biaozhang VALUES ";
    for (int i = 0; i < n; ++i) sql += std::string(i ? "," : "") + "('名" + std::to_string(i % 3) + "')";
    Exec(sql);
  }

  // What a fresh connection finds in the file.
  std::vector<std::string> Stored() {
    auto q = CreateNameQuery(db_);
    FakeMessages m;
    return TNameTableController(*q, m).Names();
  }

  QTemporaryDir dir_;
  std::string db_;
  QLocale saved_;
  FakeMessages messages_;
};
}  // namespace

TEST_F(NameTableTest, CountShowsOnePlainMessage) {
  for (int n : {0, 12, 300}) {
    Exec("DELETE FROM biaozhang");
    Fill(n);
    auto q = CreateNameQuery(db_);
    FakeMessages m;
    EXPECT_EQ(TNameTableController(*q, m).Count(), n);
    ASSERT_EQ(m.shown.size(), 1u);
    EXPECT_EQ(m.shown[0], (Shown{"共有" + std::to_string(n) + "条数据！", TMessageBoxKind::mkPlain}));
  }
}

TEST_F(NameTableTest, ClearEmptyTableSaysSoAndChangesNothing) {
  auto q = CreateNameQuery(db_);
  TNameTableController(*q, messages_).Clear();
  EXPECT_EQ(messages_.shown, (std::vector<Shown>{{"没有需要清除的数据！", TMessageBoxKind::mkInformation}}));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(NameTableTest, ClearDeletesEveryRecordDuplicatesIncluded) {
  Fill(400);  // three distinct names, each many times
  auto q = CreateNameQuery(db_);
  q->Open();
  q->SetRecNo(200);  // wherever the cursor stands
  TNameTableController(*q, messages_).Clear();
  EXPECT_EQ(messages_.shown, (std::vector<Shown>{{"数据已成功清除！", TMessageBoxKind::mkPlain}}));
  EXPECT_EQ(q->RecordCount(), 0);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(NameTableTest, ImportReadsColumnAUpToTheFirstEmptyCell) {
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
    auto q = CreateNameQuery(db_);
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

TEST_F(NameTableTest, MoreThan256RecordsAreCountedRight) {
  auto q = CreateNameQuery(db_);
  TNameTableController c(*q, messages_);
  EXPECT_EQ(c.Import(Data("names_300.xls")), 300);
  EXPECT_EQ(c.Count(), 300);
  EXPECT_EQ(c.Import(Data("names_300.xls")), 300);
  EXPECT_EQ(messages_.shown.back().text, "300条数据已成功导入！\r共有数据600条！");
  EXPECT_EQ(Stored().size(), 600u);
}

TEST_F(NameTableTest, UnreadableSpreadsheetShowsTheReasonAndChangesNothing) {
  Fill(3);
  for (const char* file : {"no_such_file.xls", "damaged.xls", "not_a_workbook.xls"}) {
    SCOPED_TRACE(file);
    auto q = CreateNameQuery(db_);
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

TEST_F(NameTableTest, FailedPostKeepsEarlierRecordsAndCancelsTheUnposted) {
  Exec("CREATE TRIGGER no_wang BEFORE INSERT ON biaozhang WHEN NEW.姓名 = '王五' "
       "BEGIN SELECT RAISE(ABORT, '不许王五'); END");
  bool closed = false;
  auto q = CreateNameQuery(db_);
  TNameTableController c(*q, messages_, [&] { return std::make_unique<WatchedSheet>(&closed, -1); });
  try {
    c.Import(Data("names_five.xls"));
    ADD_FAILURE() << "imported";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("不许王五"), std::string::npos) << e.Message();
  }
  EXPECT_TRUE(closed);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(q->State(), TrvlCursorState::dsBrowse);
  EXPECT_FALSE(q->InTransaction());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"张三", "李四"}));
  EXPECT_EQ(q->RecordCount(), 2);
}

TEST_F(NameTableTest, FailedCellReadKeepsEarlierRecordsAndClosesTheWorkbook) {
  bool closed = false;
  auto q = CreateNameQuery(db_);
  TNameTableController c(*q, messages_, [&] { return std::make_unique<WatchedSheet>(&closed, 4); });
  EXPECT_THROW(c.Import(Data("names_five.xls")), Exception);
  EXPECT_TRUE(closed);
  // Row 3 was appended but not yet posted when row 4 failed to read.
  EXPECT_EQ(Stored(), (std::vector<std::string>{"张三", "李四"}));
  EXPECT_EQ(q->State(), TrvlCursorState::dsBrowse);
  EXPECT_EQ(q->RecordCount(), 2);
}

TEST_F(NameTableTest, MissingDatabaseNamesTheFileAndIsNotCreated) {
  std::string missing = dir_.filePath("other.mdb").toStdString();
  auto q = CreateNameQuery(missing);
  TNameTableController c(*q, messages_);
  for (auto command : {+[](TNameTableController& x) { x.Count(); }, +[](TNameTableController& x) { x.Clear(); },
                       +[](TNameTableController& x) { x.Import(Data("names_five.xls")); }}) {
    try {
      command(c);
      ADD_FAILURE() << "ran without a database";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("other.mdb"), std::string::npos) << e.Message();
    }
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
  EXPECT_TRUE(messages_.shown.empty());
}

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
