// The report's database data source over a table declared alike on SQLite and
// on a private PostgreSQL server: one table of cases, the same field types,
// values and display texts on both.
#include <gtest/gtest.h>

#include <QLocale>
#include <string>
#include <vector>

#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlSqlCursor.h"
#include "test_database.h"

using lumeno_test::TBackend;
using lumeno_test::TTestDatabase;

namespace {
// One column: how each back end declares it and writes the value, and what
// the data source gives for it.
struct Column {
  const char* sqliteType;
  const char* pgType;
  const char* sqliteValue;
  const char* pgValue;
  TrvlDataFieldType type;
  const char* display;  // DisplayText
  const char* value;    // Value(...).AsString(); "<null>" for null
  int width;            // DisplayWidth
};

const Column kColumns[] = {
    {"TEXT", "text", "'张三'", "'张三'", fftString, "张三", "张三", 50},
    {"TEXT", "text", "''", "''", fftString, "", "", 50},
    {"TEXT", "text", "NULL", "NULL", fftString, "", "<null>", 50},
    {"VARCHAR(20)", "varchar(20)", "'李四'", "'李四'", fftString, "李四", "李四", 20},
    {"INTEGER", "integer", "42", "42", fftNumeric, "42", "42", 10},
    {"INTEGER", "integer", "-7", "-7", fftNumeric, "-7", "-7", 10},
    {"INTEGER", "integer", "NULL", "NULL", fftNumeric, "", "<null>", 10},
    {"BIGINT", "bigint", "9007199254740993", "9007199254740993", fftNumeric, "9007199254740993",
     "9007199254740993", 15},
    {"REAL", "double precision", "2.5", "2.5", fftNumeric, "2.5", "2.5", 10},
    {"DOUBLE PRECISION", "double precision", "1e20", "1e20", fftNumeric, "1E20", "1E20", 10},
    {"NUMERIC(10,2)", "numeric(10,2)", "4.25", "4.25", fftNumeric, "4.25", "4.25", 10},
    {"BOOLEAN", "boolean", "1", "true", fftBoolean, "True", "True", 10},
    {"BOOLEAN", "boolean", "0", "false", fftBoolean, "False", "False", 10},
    {"BLOB", "bytea", "x'e5a7'", "'\\xe5a7'", fftNumeric, "(BLOB)", "\xe5\xa7", 10},
};

class DBDatasetBackendTest : public ::testing::TestWithParam<TBackend> {
 protected:
  void SetUp() override {
    RegisterAll();
    saved_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  }
  void TearDown() override {
    QLocale::setDefault(saved_);
    UnregisterAll();
  }
  QLocale saved_;
};
}  // namespace

TEST_P(DBDatasetBackendTest, FieldTypesValuesAndTextsAreTheSame) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  const bool pg = GetParam() == TBackend::PostgreSQL;
  // One table, a column per case and two records: the value, then all nulls.
  std::string create = "CREATE TABLE t (n INTEGER", insert = "INSERT INTO t VALUES (1";
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    create += ", c" + std::to_string(i) + " " + (pg ? kColumns[i].pgType : kColumns[i].sqliteType);
    insert += std::string(", ") + (pg ? kColumns[i].pgValue : kColumns[i].sqliteValue);
  }
  db.ExecAll({create + ")", insert + ")", "INSERT INTO t (n) VALUES (2)"});

  auto cursor = CreateSqlCursor(db.ConnectionString(), "select * from t order by n");
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.BeginUse();
  ds.First();
  ASSERT_FALSE(ds.Eof());
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const Column& c = kColumns[i];
    const std::string name = "c" + std::to_string(i);
    SCOPED_TRACE(name + " " + (pg ? c.pgType : c.sqliteType) + " " + (pg ? c.pgValue : c.sqliteValue));
    EXPECT_EQ(ds.FieldType(name), c.type);
    EXPECT_EQ(ds.DisplayText(name), c.display);
    Variant v = ds.Value(name);
    EXPECT_EQ(v.IsNull() ? std::string("<null>") : v.AsString(), c.value);
    EXPECT_EQ(ds.DisplayWidth(name), c.width);
    EXPECT_EQ(ds.IsBlobField(name), std::string(c.display) == "(BLOB)");
  }
  ds.Next();
  ASSERT_FALSE(ds.Eof());
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    const std::string name = "c" + std::to_string(i);
    SCOPED_TRACE(name);
    EXPECT_TRUE(ds.Value(name).IsNull());
    EXPECT_EQ(ds.DisplayText(name), "");
  }
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.EndUse();
}

// A band walks the name table on a server as on the file, the range rules
// included: rbCurrent/reCurrent print exactly the record the cursor stands on.
TEST_P(DBDatasetBackendTest, WalksTheNameTableAndKeepsTheRange) {
  LUMENO_DATABASE_OR_SKIP(db, GetParam());
  db.ExecAll({"CREATE TABLE biaozhang (\"姓名\" TEXT)", "INSERT INTO biaozhang VALUES ('张三'), ('李四'), ('张三'), ('王五')"});
  auto cursor = CreateSqlCursor(db.ConnectionString(), "select * from biaozhang");
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.FieldAliases = {"姓名=名字"};
  auto walk = [&] {
    std::vector<std::string> out;
    ds.BeginUse();
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.DisplayText("名字"));
    ds.EndUse();
    return out;
  };
  EXPECT_EQ(walk(), (std::vector<std::string>{"张三", "李四", "张三", "王五"}));
  cursor->Open();
  cursor->SetRecNo(3);
  ds.RangeBegin = rbCurrent;
  ds.RangeEnd = reCurrent;
  EXPECT_EQ(walk(), std::vector<std::string>{"张三"});
  EXPECT_EQ(cursor->RecNo(), 3) << "the cursor is given back where it stood";
}

INSTANTIATE_TEST_SUITE_P(Backends, DBDatasetBackendTest, ::testing::ValuesIn(lumeno_test::kBothBackends),
                         [](const auto& info) { return std::string(lumeno_test::BackendName(info.param)); });

// Dates are where the back ends differ by nature: SQLite has no date type (a
// DATE column holds the text written), a server's date reads as a date in the
// user's short date form, as dates of every driver do.
TEST_F(DBDatasetBackendTest, ServerDatesReadAsDates) {
  LUMENO_DATABASE_OR_SKIP(db, TBackend::PostgreSQL);
  db.ExecAll({"CREATE TABLE t (d date, ts timestamp)", "INSERT INTO t VALUES ('2024-03-05', '2024-03-05 14:30:15')"});
  auto cursor = CreateSqlCursor(db.ConnectionString(), "select * from t");
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.BeginUse();
  ds.First();
  EXPECT_EQ(ds.DisplayText("d"), "2024/3/5");
  EXPECT_EQ(ds.DisplayText("ts"), "2024/3/5 14:30:15");
  EXPECT_EQ(ds.Value("d").Type(), varDate);
  EXPECT_EQ(ds.DisplayWidth("ts"), 20);
  ds.EndUse();
}
