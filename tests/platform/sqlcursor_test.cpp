// The SQL record cursor over temporary SQLite databases.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "rvlConnectionString.h"
#include "rvlSqlCursor.h"
#include "rvs_exception.h"

namespace {
// Runs f and returns the message of the Exception it throws, or "(no error)" when it returns
// normally. Other exception types are not caught, so they fail the test instead of being compared
// as text. Callers search the message with find, and "(no error)" contains none of the phrases
// they look for, so those checks fail.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// Every cursor test runs on both ways of reading SQLite rows.
class SqlCursorTest : public ::testing::TestWithParam<TrvlSqlReadPath> {
 protected:
  void SetUp() override {
    // An ASSERT in SetUp stops the test when the temporary directory could not be made. file_ only
    // names a path and nothing creates the file here, which the test for missing files relies on.
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("names.db").toStdString();
  }

  // Goes through the same function the tests at 149 and 158 call directly, so refusing an existing
  // file and cleaning up after a failed statement apply here too.
  void Create(const std::vector<std::string>& statements) { CreateSQLiteDatabase(file_, statements); }

  // Reads the database behind the cursor's back.
  std::vector<std::string> Column(const std::string& sql) {
    // Reads through a second QSQLITE connection named "check", so results come from the file and
    // not from records the cursor holds. EXPECT is used rather than ASSERT because gtest's ASSERT
    // macros only work in functions returning void.
    std::vector<std::string> out;
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
      db.setDatabaseName(QString::fromStdString(file_));
      EXPECT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(QString::fromStdString(sql)));
      while (q.next()) out.push_back(q.value(0).toString().toStdString());
    }
    // The inner block has already destroyed db and q, so the named connection is no longer in use
    // when Qt removes it.
    QSqlDatabase::removeDatabase("check");
    return out;
  }

  // Builds a provider-style connection string, which the Parses test shows maps to the QSQLITE
  // driver with Data Source as the file. The cursor is opened here, so opening errors leave this
  // function as exceptions that ErrorOf can catch. GetParam chooses the read path.
  std::unique_ptr<TrvlRecordCursor> Cursor(const std::string& sql = "select * from biaozhang") {
    auto c = CreateSqlCursor("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_ + ";Persist Security Info=False", sql,
                             GetParam());
    c->Open();
    return c;
  }

  // Leaves the cursor at Eof after the last record. WalksLikeAStaticCursor checks that RecNo is
  // then 4 for four rows.
  std::vector<std::string> Names(TrvlRecordCursor& c) {
    std::vector<std::string> out;
    for (c.First(); !c.Eof(); c.Next()) out.push_back(c.FieldValue("姓名").AsString());
    return out;
  }

  // Every field of the current record: its value's kind, text and display text.
  static std::vector<std::string> DescribeRecord(const TrvlRecordCursor& c) {
    // Writes one line per field as "name kind [value] [display text]", with "null" for a NULL
    // value. An empty text therefore shows as "[]" and stays distinct from NULL.
    std::vector<std::string> out;
    for (const auto& d : c.FieldDefs()) {
      Variant v = c.FieldValue(d.name);
      out.push_back(d.name + " " + std::to_string(v.Type()) + " [" + (v.IsNull() ? "null" : v.AsString()) + "] [" +
                    c.DisplayText(d.name) + "]");
    }
    return out;
  }

  // The field definitions (unless left out) and every record.
  static std::vector<std::string> Describe(TrvlRecordCursor& c, bool withDefs = true) {
    // Definition lines come first, then the field lines of every record in cursor order. Passing
    // withDefs as false compares values only, where a column's reported type may change after
    // edits.
    std::vector<std::string> out;
    if (withDefs)
      for (const auto& d : c.FieldDefs()) out.push_back(d.name + " type " + std::to_string(static_cast<int>(d.type)));
    for (c.First(); !c.Eof(); c.Next())
      for (std::string& field : DescribeRecord(c)) out.push_back(std::move(field));
    return out;
  }

  QTemporaryDir dir_;
  std::string file_;
};

// Compares descriptions line by line, each difference shortened: values may be
// texts of a million characters.
void ExpectSameLines(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  // Cuts each side to 120 characters in failure messages. EXPECT_TRUE with == is used instead of
  // EXPECT_EQ, so gtest does not print whole million-character values. When the sizes differ, only
  // the common leading lines are compared.
  auto shortened = [](const std::string& s) { return s.size() > 120 ? s.substr(0, 120) + "..." : s; };
  EXPECT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
    EXPECT_TRUE(got[i] == expected[i]) << "line " << i << ": " << shortened(got[i]) << "\n  expected " << shortened(expected[i]);
}

// Four rows with '张三' at positions 1 and 3, so a test can tell whether the cursor deletes by row
// identity or by matching values.
const std::vector<std::string> kNames = {
    "CREATE TABLE biaozhang (姓名 TEXT)",
    "INSERT INTO biaozhang VALUES ('张三'), ('李四'), ('张三'), ('王五')"};
}  // namespace

TEST(ConnectionString, Parses) {
  auto s = ParseConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=zhengshu.mdb;Persist Security Info=False");
  EXPECT_EQ(s.driver, "QSQLITE");
  EXPECT_EQ(s.database, "zhengshu.mdb");
  // Shows that key case and surrounding spaces do not matter, that a quoted value may hold ';' and
  // doubled quotes, and that a trailing ';' is accepted.
  s = ParseConnectionString(" data source = \"a;b \"\"c\"\".db\" ; ");
  EXPECT_EQ(s.driver, "QSQLITE");
  EXPECT_EQ(s.database, "a;b \"c\".db");
  // A Driver key chooses the Qt driver directly. A single-quoted password may contain ';', and
  // Port is read as a number.
  s = ParseConnectionString("Driver=QPSQL;Server=db.local;Port=5433;User ID=ann;Password='x;y';Database=names");
  EXPECT_EQ(s.driver, "QPSQL");
  EXPECT_EQ(s.host, "db.local");
  EXPECT_EQ(s.port, 5433);
  EXPECT_EQ(s.user, "ann");
  EXPECT_EQ(s.password, "x;y");
  EXPECT_EQ(s.database, "names");
  // Each string must raise EConvertError: an unsupported provider, an unclosed quote, text without
  // key=value, a port too large to be valid, and an empty key.
  for (const char* bad : {"Provider=MSDASQL;Data Source=x", "Data Source=\"x", "zhengshu.mdb",
                          "Port=99999", "=x"})
    EXPECT_THROW(ParseConnectionString(bad), EConvertError) << bad;
}

TEST_P(SqlCursorTest, RefusesMissingForeignAndJetFiles) {
  // The file does not exist yet, so the error must name the file and the check below confirms that
  // opening did not create it.
  std::string missing = ErrorOf([&] { Cursor(); });
  EXPECT_NE(missing.find("找不到数据库文件"), std::string::npos) << missing;
  EXPECT_NE(missing.find("names.db"), std::string::npos) << missing;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file_))) << "opening must not create the file";

  QFile f(QString::fromStdString(file_));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A file that exists but is plain text must be refused as not an SQLite file.
  f.write("this is plain text, not a database at all");
  f.close();
  std::string foreign = ErrorOf([&] { Cursor(); });
  EXPECT_NE(foreign.find("不是 SQLite 数据库文件"), std::string::npos) << foreign;

  // The first bytes of an Access 2000 file.
  QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The header bytes are followed by zeros, so the file is longer than the header alone. The error
  // must mention both the other format and SQLite.
  f.write(jet + QByteArray(2048, '\0'));
  f.close();
  std::string access = ErrorOf([&] { Cursor(); });
  EXPECT_NE(access.find("Access (Jet)"), std::string::npos) << access;
  EXPECT_NE(access.find("SQLite"), std::string::npos) << access;
}

TEST_P(SqlCursorTest, CreateRefusesExistingFileAndLeavesNoTemporaryFile) {
  Create(kNames);
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"4"});
  std::string err = ErrorOf([&] { Create({"CREATE TABLE other (x)"}); });
  EXPECT_NE(err.find("已经存在"), std::string::npos) << err;
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"4"});
  // Only names.db is in the directory, so creating the database left no temporary file behind,
  // even after it was refused.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"names.db"});
  // A failing statement leaves nothing behind either.
  std::string other = dir_.filePath("other.db").toStdString();
  // A statement that fails to parse must throw and must leave neither other.db nor any temporary
  // file.
  EXPECT_THROW(CreateSQLiteDatabase(other, {"CREATE TABLE broken ("}), Exception);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"names.db"});
}

TEST_P(SqlCursorTest, WalksLikeAStaticCursor) {
  Create(kNames);
  auto c = Cursor();
  // RecordCount is known right after Open, before any walk.
  EXPECT_EQ(c->RecordCount(), 4);
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"张三", "李四", "张三", "王五"}));
  EXPECT_TRUE(c->Eof());
  EXPECT_EQ(c->RecNo(), 4);
  c->First();
  EXPECT_TRUE(c->Bof());
  EXPECT_FALSE(c->Eof());
  // Prior on the first record keeps the cursor there, with Bof set and RecNo 1.
  c->Prior();
  EXPECT_TRUE(c->Bof());
  EXPECT_EQ(c->RecNo(), 1);
  // Last sets Eof while standing on the last record, as the value read next shows. Prior then
  // clears Eof and moves to record 3.
  c->Last();
  EXPECT_TRUE(c->Eof());
  EXPECT_EQ(c->FieldValue("姓名").AsString(), "王五");
  c->Prior();
  EXPECT_FALSE(c->Eof());
  EXPECT_EQ(c->DisplayText("姓名"), "张三");
  c->SetRecNo(2);
  EXPECT_EQ(c->DisplayText("姓名"), "李四");
  // Reads record 4 by number while the cursor stays on record 2.
  EXPECT_EQ(c->DisplayTextAt(4, "姓名"), "王五");
  EXPECT_EQ(c->RecNo(), 2) << "DisplayTextAt does not move";
  EXPECT_THROW(c->FieldValue("nosuch"), Exception);
}

TEST_P(SqlCursorTest, EmptyTable) {
  Create({"CREATE TABLE biaozhang (姓名 TEXT)"});
  auto c = Cursor();
  EXPECT_EQ(c->RecordCount(), 0);
  EXPECT_TRUE(c->Eof());
  EXPECT_TRUE(c->Bof());
  // On an empty result, RecNo is 0, Bof and Eof are both set, field values are NULL and the
  // bookmark is empty. Delete has no record to remove and throws.
  EXPECT_EQ(c->RecNo(), 0);
  EXPECT_TRUE(c->FieldValue("姓名").IsNull());
  EXPECT_TRUE(c->GetBookmark().IsEmpty());
  EXPECT_THROW(c->Delete(), Exception);
}

TEST_P(SqlCursorTest, DeleteRemovesOnlyTheCurrentRecordAmongEqualOnes) {
  Create(kNames);
  auto c = Cursor();
  c->First();
  // After the first '张三' is deleted, position 1 holds '李四'. The rowid-ordered check shows the
  // second '张三' was kept.
  c->Delete();
  EXPECT_EQ(c->DisplayText("姓名"), "李四") << "stands on the next record";
  EXPECT_EQ(Column("select 姓名 from biaozhang order by rowid"), (std::vector<std::string>{"李四", "张三", "王五"}));
  c->Last();
  c->Delete();
  // Deleting the last record moves back to the new last record instead of setting Eof. The loop
  // below relies on this and only reaches Eof once the table is empty.
  EXPECT_FALSE(c->Eof()) << "stands on the new last record";
  EXPECT_EQ(c->DisplayText("姓名"), "张三");
  while (!c->Eof()) c->Delete();
  EXPECT_EQ(c->RecordCount(), 0);
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"0"});
}

TEST_P(SqlCursorTest, AppendPostCancelAndEdit) {
  // n has a default of 7. The check below shows that a field never set on an appended record gets
  // the database default.
  Create({"CREATE TABLE biaozhang (姓名 TEXT, n INTEGER DEFAULT 7)"});
  auto c = Cursor();
  c->Append();
  EXPECT_EQ(c->State(), TrvlCursorState::dsInsert);
  c->SetFieldValue("姓名", Variant("赵六"));
  c->Post();
  c->Append();
  c->SetFieldValue("姓名", Variant("不要"));
  // Cancel drops the second append, so one record remains and the cursor is back in browse mode.
  c->Cancel();
  EXPECT_EQ(c->State(), TrvlCursorState::dsBrowse);
  EXPECT_EQ(c->RecordCount(), 1);
  EXPECT_EQ(Column("select 姓名 || '/' || n from biaozhang"), std::vector<std::string>{"赵六/7"});
  c->Edit();
  c->SetFieldValue("姓名", Variant("钱七"));
  c->Post();
  EXPECT_EQ(Column("select 姓名 from biaozhang"), std::vector<std::string>{"钱七"});
  // After Post the cursor is in browse mode, and setting a field there throws.
  EXPECT_THROW(c->SetFieldValue("姓名", Variant("x")), Exception) << "not in edit mode";
  // Appended records can be deleted again: the row id was kept.
  c->Delete();
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"0"});
}

TEST_P(SqlCursorTest, BookmarksSurviveDeletesOfOtherRecords) {
  Create(kNames);
  auto c = Cursor();
  c->SetRecNo(3);
  TrvlBookmark third = c->GetBookmark();
  c->First();
  TrvlBookmark first = c->GetBookmark();
  EXPECT_LT(c->CompareBookmarks(first, third), 0);
  EXPECT_EQ(c->CompareBookmarks(third, third), 0);
  // This deletes the first record, so the third record becomes RecNo 2 while its bookmark still
  // finds it.
  c->Delete();
  EXPECT_FALSE(c->BookmarkValid(first));
  ASSERT_TRUE(c->BookmarkValid(third));
  c->GotoBookmark(third);
  EXPECT_EQ(c->RecNo(), 2);
  EXPECT_EQ(c->DisplayText("姓名"), "张三");
  // Going to a bookmark of a deleted row throws instead of landing elsewhere.
  EXPECT_THROW(c->GotoBookmark(first), Exception);
}

TEST_P(SqlCursorTest, TransactionsCommitAndRollBack) {
  Create(kNames);
  auto c = Cursor();
  c->StartTransaction();
  c->Append();
  c->SetFieldValue("姓名", Variant("甲"));
  c->Post();
  c->First();
  c->Delete();
  // Rollback undoes both the append and the delete. Names walks the cursor, so the cursor must
  // show the four original rows again.
  c->Rollback();
  EXPECT_EQ(Names(*c), (std::vector<std::string>{"张三", "李四", "张三", "王五"}));
  c->StartTransaction();
  c->Append();
  c->SetFieldValue("姓名", Variant("乙"));
  c->Post();
  c->Commit();
  EXPECT_FALSE(c->InTransaction());
  // The four original rows plus '乙' give 5.
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"5"});
}

TEST_P(SqlCursorTest, TablesWithoutRowIdUseTheirPrimaryKey) {
  // Both rows with id 1 hold '张三' and differ only in part, so the edit and the delete must be
  // keyed on the whole primary key (id, part).
  Create({"CREATE TABLE people (id INTEGER, part TEXT, 姓名 TEXT, PRIMARY KEY (id, part)) WITHOUT ROWID",
          "INSERT INTO people VALUES (1, 'a', '张三'), (1, 'b', '张三'), (2, 'a', '李四')"});
  auto c = Cursor("select * from people");
  c->SetRecNo(2);
  c->Edit();
  c->SetFieldValue("姓名", Variant("王五"));
  c->Post();
  c->First();
  c->Delete();
  // The edit changed (1,'b') and the delete removed (1,'a'), which leaves '王五' and '李四'.
  EXPECT_EQ(Column("select 姓名 from people order by id, part"), (std::vector<std::string>{"王五", "李四"}));
}

TEST_P(SqlCursorTest, RecordsWithoutKeyAreReadOnly) {
  Create({"CREATE TABLE biaozhang (姓名 TEXT)", "INSERT INTO biaozhang VALUES ('张三'), ('张三')",
          "CREATE VIEW v AS SELECT 姓名 FROM biaozhang"});
  // A view gives no row id or key, so its records can be read and counted but Delete throws. The
  // count shows the table is untouched.
  auto c = Cursor("select * from v");
  EXPECT_EQ(c->RecordCount(), 2);
  EXPECT_THROW(c->Delete(), Exception);
  EXPECT_EQ(Column("select count(*) from biaozhang"), std::vector<std::string>{"2"});
  // A join has no single source row either, even though it reads rowid in its ON clause.
  auto joined = Cursor("select a.姓名 from biaozhang a join biaozhang b on a.rowid = b.rowid");
  EXPECT_EQ(joined->RecordCount(), 2);
  EXPECT_THROW(joined->Delete(), Exception);
}

TEST_P(SqlCursorTest, FieldTypesValuesAndTexts) {
  Create({"CREATE TABLE t (s TEXT, i INTEGER, r REAL, b BLOB, d DATE)",
          "INSERT INTO t VALUES ('文字', 42, 2.5, x'00ff', NULL), (NULL, NULL, 1e20, NULL, NULL)"});
  auto c = Cursor("SELECT * FROM t ORDER BY rowid");
  auto defs = c->FieldDefs();
  ASSERT_EQ(defs.size(), 5u);
  EXPECT_EQ(defs[0].type, TrvlFieldType::ftWideString);
  EXPECT_EQ(defs[1].type, TrvlFieldType::ftInteger);  // as QSQLITE declares INTEGER
  EXPECT_EQ(defs[2].type, TrvlFieldType::ftFloat);
  EXPECT_EQ(defs[3].type, TrvlFieldType::ftBlob);
  EXPECT_TRUE(c->HasField("S"));
  EXPECT_EQ(c->FieldValue("S").AsString(), "文字");
  EXPECT_EQ(c->FieldValue("i").AsInt64(), 42);
  EXPECT_EQ(c->DisplayText("r"), "2.5");
  // The blob keeps its zero byte, so BlobBytes returns both bytes.
  EXPECT_EQ(c->BlobBytes("b"), std::string("\x00\xff", 2));
  EXPECT_TRUE(c->IsBlobField("b"));
  // A TEXT column without a length has a display width of 50.
  EXPECT_EQ(c->DisplayWidth("s"), 50);
  c->Next();
  EXPECT_TRUE(c->FieldValue("s").IsNull());
  EXPECT_EQ(c->DisplayText("s"), "");
  // 1e20 is shown as "1E20", and a NULL text is shown as an empty string.
  EXPECT_EQ(c->DisplayText("r"), "1E20");
  // The ORDER BY is kept when the row id is read in front.
  c->Delete();
  EXPECT_EQ(Column("select s from t"), std::vector<std::string>{"文字"});
}

TEST_P(SqlCursorTest, ListenersAndDisabledControls) {
  Create(kNames);
  auto c = CreateSqlCursor("Data Source=" + file_, "select * from biaozhang", GetParam());
  std::vector<std::string> events;
  // Listeners are added before Open, so the after-open listener sees the count of 4.
  c->AddAfterOpen([&](TrvlRecordCursor& x) { events.push_back("open " + std::to_string(x.RecordCount())); });
  c->AddBeforeClose([&](TrvlRecordCursor& x) { events.push_back("close " + std::to_string(x.RecordCount())); });
  int change = c->AddDataChange([&](TrvlRecordCursor&) { events.push_back("change"); });
  c->Open();
  {
    TrvlDisableControls off(*c);
    c->Next();
    c->Next();
  }
  // The Next after this removal must add no "change" entry, so both expected entries come from
  // before this point.
  c->RemoveListener(change);
  c->Next();
  c->Close();
  // The before-close listener runs while the records are still there and sees 4.
  EXPECT_EQ(events, (std::vector<std::string>{"open 4", "change", "change", "close 4"}));
  EXPECT_FALSE(c->Active());
  EXPECT_THROW(c->First(), Exception);
}

// The two read paths give the same values, types and texts for every storage
// class SQLite may hold in a column, whatever the column was declared as.
TEST_P(SqlCursorTest, ValuesAreTheSameOnBothReadPaths) {
  // The rows put values of other storage classes into typed columns: text in an INTEGER column,
  // 'no' in a BOOLEAN, the smallest 64-bit integer, an empty blob, and 1e300 in an untyped column.
  Create({"CREATE TABLE m (a INTEGER, b REAL, c TEXT, d BLOB, e, f BOOLEAN, g DATE, h NUMERIC, i VARCHAR(20))",
          "INSERT INTO m VALUES (1, 2.5, 'x', x'0102', 3, 1, '2020-01-02', 4.25, '名字')",
          "INSERT INTO m VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
          "INSERT INTO m VALUES ('s', 7, 8, 'txt', 2.0, 'no', 5, 6, '')",
          "INSERT INTO m VALUES (-9223372036854775808, -0.125, 'a''b', x'', 1e300, 0, 2.5, 'z', 'é')"});
  // The QtSql path is the reference. The parameterised cursor below is compared with it, line by
  // line.
  auto viaQt = CreateSqlCursor("Data Source=" + file_, "select * from m", TrvlSqlReadPath::QtSql);
  viaQt->Open();
  auto c = Cursor("select * from m");
  std::vector<std::string> expected = Describe(*viaQt), got = Describe(*c);
  EXPECT_EQ(got, expected);
  // A sample, so a change common to both paths shows too.
  c->First();
  EXPECT_EQ(c->FieldValue("a").Type(), varInt64);
  EXPECT_EQ(c->FieldValue("i").AsString(), "名字");
  EXPECT_EQ(c->BlobBytes("d"), std::string("\x01\x02", 2));
  c->Next();
  EXPECT_TRUE(c->FieldValue("c").IsNull());
  c->Next();
  // An empty VARCHAR value stays an empty text and does not turn into NULL.
  EXPECT_FALSE(c->FieldValue("i").IsNull());
  EXPECT_EQ(c->FieldValue("i").AsString(), "");
}

// Editing one field of a record leaves every other value of it as it was read:
// each kind, NULLs, blobs holding zero bytes, a text larger than a block of
// the cursor's records, booleans SQLite keeps as integers. What the cursor
// holds after posts is what the database gives when read again.
TEST_P(SqlCursorTest, EditsAndAppendsKeepEveryOtherValue) {
  Create({"CREATE TABLE t (s TEXT, i INTEGER, r REAL, b BLOB, f BOOLEAN, d DATE, n)",
          "INSERT INTO t VALUES (replace(hex(zeroblob(750000)), '0', 'x') || '尾', 1, 0.5, x'000100', 1, '2020-01-02', NULL)",
          "INSERT INTO t VALUES (NULL, -9223372036854775808, NULL, x'', 0, NULL, 'x')",
          "INSERT INTO t VALUES ('', NULL, -1e300, NULL, NULL, 3, x'00')"});
  auto c = Cursor("select * from t");
  ASSERT_EQ(c->RecordCount(), 3);
  c->First();
  ASSERT_EQ(c->FieldValue("s").AsString().size(), 1500003u);
  EXPECT_EQ(c->BlobBytes("b"), std::string("\0\1\0", 3));
  EXPECT_EQ(c->FieldValue("f").Type(), varBoolean);
  // Four edits on each of three records make 12 Edit/Post rounds. Each round changes one field and
  // compares every other field with the line read before it.
  const std::vector<std::pair<std::string, Variant>> edits = {
      {"i", Variant(int64_t{7})}, {"n", Variant("新")}, {"r", Variant(2.25)}, {"s", Variant("短")}};
  for (int64_t recNo = 1; recNo <= 3; ++recNo) {
    for (const auto& [field, value] : edits) {
      SCOPED_TRACE("record " + std::to_string(recNo) + " field " + field);
      c->SetRecNo(recNo);
      std::vector<std::string> before = DescribeRecord(*c);
      c->Edit();
      EXPECT_EQ(DescribeRecord(*c), before) << "the record being edited shows the values read";
      c->SetFieldValue(field, value);
      c->Post();
      std::vector<std::string> after = DescribeRecord(*c);
      size_t place = 0;
      while (c->FieldDefs()[place].name != field) ++place;
      for (size_t f = 0; f < after.size(); ++f)
        if (f != place) {
          EXPECT_EQ(after[f], before[f]);
        }
      // Compared as text, because the posted value may come back as another kind. For example, '新'
      // in the untyped n column.
      EXPECT_EQ(c->FieldValue(field).AsString(), value.AsString());
    }
  }
  // An edit posted without a change, and one cancelled, change nothing.
  c->SetRecNo(2);
  std::vector<std::string> second = DescribeRecord(*c);
  c->Edit();
  c->Post();
  c->Edit();
  // A two-zero-byte blob is set and then cancelled. The record must still show what it held
  // before.
  c->SetFieldValue("b", Variant(std::string("\0\0", 2)));
  c->Cancel();
  EXPECT_EQ(DescribeRecord(*c), second);

  c->Append();
  // 1,200,000 bytes, larger than the huge first record, together with a blob holding zero bytes
  // and a boolean.
  c->SetFieldValue("s", Variant(std::string(1200000, 'y')));
  c->SetFieldValue("b", Variant(std::string("\0z\0", 3)));
  c->SetFieldValue("f", Variant(true));
  c->Post();
  EXPECT_EQ(c->FieldValue("s").AsString().size(), 1200000u);
  EXPECT_EQ(c->FieldValue("f").Type(), varBoolean);
  // What the cursor holds is what the database gives when read again. (The
  // type of the column declared without one follows the first record's
  // value, which was edited.)
  const std::vector<std::string> held = Describe(*c, false);
  auto fresh = Cursor("select * from t");
  ExpectSameLines(held, Describe(*fresh, false));
  c->Close();
  c->Open();
  ExpectSameLines(Describe(*c, false), held);
}

// Bookmarks, record numbers and values follow the rows through many deletes,
// appends and edits over a table of several blocks of records; bookmarks of
// deleted rows and of rows read before a rollback are no longer valid.
TEST_P(SqlCursorTest, BookmarksFollowRowsThroughDeletesAppendsAndEdits) {
  // The recursive CTE inserts '名字1' to '名字3000', which is enough rows to span several blocks of
  // records.
  Create({"CREATE TABLE biaozhang (姓名 TEXT)",
          "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
          "INSERT INTO biaozhang SELECT '名字' || x FROM n"});
  auto c = Cursor();
  // The model holds the expected bookmark and name for each position, in cursor order.
  struct Held {
    TrvlBookmark mark;
    std::string name;
  };
  std::vector<Held> model;
  for (c->First(); !c->Eof(); c->Next()) model.push_back({c->GetBookmark(), c->FieldValue("姓名").AsString()});
  ASSERT_EQ(model.size(), 3000u);
  std::vector<TrvlBookmark> gone;
  // Checks the count and, for each position, the bookmark id and the name, and that bookmarks
  // increase with position. It also checks that every 97th bookmark leads back to its number, that
  // deleted bookmarks are invalid, and that the database row count matches the model.
  auto check = [&](const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(c->RecordCount(), static_cast<int64_t>(model.size()));
    for (size_t i = 0; i < model.size(); ++i) {
      c->SetRecNo(static_cast<int64_t>(i) + 1);
      ASSERT_EQ(c->GetBookmark().id, model[i].mark.id) << "record " << i + 1;
      ASSERT_EQ(c->FieldValue("姓名").AsString(), model[i].name) << "record " << i + 1;
      if (i > 0) {
        ASSERT_LT(c->CompareBookmarks(model[i - 1].mark, model[i].mark), 0);
      }
    }
    for (size_t i = 0; i < model.size(); i += 97) {
      ASSERT_TRUE(c->BookmarkValid(model[i].mark));
      c->GotoBookmark(model[i].mark);
      ASSERT_EQ(c->RecNo(), static_cast<int64_t>(i) + 1);
    }
    for (const TrvlBookmark& b : gone) ASSERT_FALSE(c->BookmarkValid(b)) << b.id;
    EXPECT_EQ(Column("select 姓名 from biaozhang order by rowid").size(), model.size());
  };
  // A fixed seed makes the sequence of positions the same on every run, so a failure can be
  // repeated.
  uint32_t seed = 12345;
  auto next = [&](size_t below) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<size_t>((seed >> 8) % below);
  };
  // Per cycle of six steps there are three deletes, one edit and two appends. That makes 120
  // deletes, 40 edits and 80 appends, ending with 2960 rows, checked six times along the way.
  for (int step = 0; step < 240; ++step) {
    const size_t at = next(model.size());
    c->SetRecNo(static_cast<int64_t>(at) + 1);
    switch (step % 6) {
      case 0:
      case 1:
      case 2:
        c->Delete();
        gone.push_back(model[at].mark);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      case 3:
        c->Edit();
        model[at].name += "改" + std::to_string(step);
        c->SetFieldValue("姓名", Variant(model[at].name));
        c->Post();
        ASSERT_EQ(c->GetBookmark().id, model[at].mark.id) << "an edit keeps the bookmark";
        break;
      default:
        c->Append();
        c->SetFieldValue("姓名", Variant("新" + std::to_string(step)));
        c->Post();
        model.push_back({c->GetBookmark(), "新" + std::to_string(step)});
        // An appended record goes to the end, so its RecNo equals the new model size.
        ASSERT_EQ(c->RecNo(), static_cast<int64_t>(model.size()));
        break;
    }
    if (step % 40 == 39) check("after step " + std::to_string(step));
  }
  // Deleting the last records, then appending, gives new bookmarks.
  c->Last();
  // The deleted last row's bookmark goes into gone, so the check shows the record appended next
  // did not take it over.
  gone.push_back(model.back().mark);
  c->Delete();
  model.pop_back();
  c->Append();
  c->SetFieldValue("姓名", Variant("末"));
  c->Post();
  model.push_back({c->GetBookmark(), "末"});
  check("after deleting the last record and appending");
  std::vector<std::string> names;
  for (const Held& h : model) names.push_back(h.name);
  EXPECT_EQ(Column("select 姓名 from biaozhang order by rowid"), names);

  // Rows read again (a rollback) have new bookmarks; the old ones lead nowhere.
  c->StartTransaction();
  c->First();
  c->Delete();
  // Rollback makes the cursor read its rows again, so every bookmark in the model becomes invalid
  // even though no row changed.
  c->Rollback();
  EXPECT_EQ(Names(*c), names);
  for (const Held& h : model) EXPECT_FALSE(c->BookmarkValid(h.mark));
  c->SetRecNo(5);
  // Bookmarks taken after the reread work normally.
  TrvlBookmark fifth = c->GetBookmark();
  c->First();
  c->GotoBookmark(fifth);
  EXPECT_EQ(c->RecNo(), 5);
  EXPECT_EQ(c->FieldValue("姓名").AsString(), names[4]);
}

INSTANTIATE_TEST_SUITE_P(ReadPaths, SqlCursorTest,
                         ::testing::Values(TrvlSqlReadPath::Native, TrvlSqlReadPath::QtSql),
                         [](const auto& info) {
                           // The name is added to each test's name, so a failure shows which read
                           // path it happened on.
                           return std::string(info.param == TrvlSqlReadPath::Native ? "Native" : "QtSql");
                         });
