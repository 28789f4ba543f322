// Data sources: the range rules, names, aliases, the global list and lookup,
// the database data source over SQLite and CSV cursors, and templates.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <thread>

#include "component_fixture.h"
#include "rvs_unicode.h"
#include "counting_cursor.h"
#include "rvlCsvCursor.h"
#include "rvlDBSet.h"
#include "rvlDBTable.h"
#include "rvlSqlCursor.h"
#include "rvs_exception.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace {
// Returns the message of a thrown Exception, or "(no error)" when f returns normally; other
// exception types pass through unchanged.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

// A report as data sources see it: global lookup switchable, a DataSets
// list, an error list and the object being evaluated.
class TDataReport : public TrvlComponent, public TrvlDataSetReport {
 public:
  using TrvlComponent::TrvlComponent;
  // Uses the same class name as TTestReport while adding the TrvlDataSetReport hooks that data
  // sources ask.
  std::string_view ClassName() const override { return "TrvlTestReport"; }
  bool IsReport() const override { return true; }
  TrvsErrorList* ErrorList() override { return &Errors; }
  bool GlobalDataSetLookup() const override { return Global; }
  // A linear, case-folded match on UserName; the first entry in DataSets that matches wins.
  TrvlDataSet* ReportDataSet(std::string_view name) const override {
    for (TrvlDataSet* d : DataSets)
      if (SameTextFolded(d->UserName(), name)) return d;
    return nullptr;
  }
  TrvsErrorList* DataErrorList() override { return &Errors; }
  // Error lines are prefixed with this name, which is where the "Memo1: " prefix in the alias test
  // comes from.
  std::string CurrentObjectName() const override { return Current; }

  TrvsErrorList Errors;
  bool Global = true;
  std::vector<TrvlDataSet*> DataSets;
  std::string Current = "Memo1";
};

// Walks a data source the way a data band does.
std::vector<int> Walk(TrvlDataSet& ds, int limit = 100) {
  // limit ends the loop after 100 records even when Eof never becomes true, so a source that never
  // ends cannot hang the test.
  std::vector<int> seen;
  for (ds.First(); !ds.Eof() && limit-- > 0; ds.Next()) seen.push_back(ds.RecNo);
  return seen;
}

std::vector<std::string> WalkField(TrvlDataSet& ds, const std::string& field) {
  std::vector<std::string> out;
  // Brackets the walk with BeginUse and EndUse, so the open and close rules of a database source
  // apply.
  ds.BeginUse();
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.Value(field).AsString());
  ds.EndUse();
  return out;
}

class DataSetTest : public ComponentTest {};

class SqlDataSetTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath("names.db").toStdString();
  }
  // Builds a fresh SQLite file from the statements and returns a cursor that is already open on
  // the query.
  std::unique_ptr<TrvlRecordCursor> Cursor(const std::vector<std::string>& statements,
                                           const std::string& sql = "select * from biaozhang") {
    CreateSQLiteDatabase(file_, statements);
    auto c = CreateSqlCursor("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_, sql);
    c->Open();
    return c;
  }
  QTemporaryDir dir_;
  std::string file_;
};

// The report saved in `m` loaded into `copy`, without errors; its one object
// as T, or null when it has another number of objects or another class.
template <class T>
T* OnlyObjectLoaded(TMemoryStream& m, TTestReport& copy) {
  // Rewinds first, because saving leaves the stream positioned at its end.
  m.SetPosition(0);
  copy.LoadFromStream(m);
  EXPECT_TRUE(copy.Errors.Lines().empty());
  // dynamic_cast yields null for an object of another class, so callers can check both the class
  // and the count with one test for null.
  return copy.Objects().size() == 1 ? dynamic_cast<T*>(copy.Objects()[0]) : nullptr;
}
}  // namespace

// With rbFirst and reCount the walk stops after count records and RecNo stays on the last one,
// e.g. a count of 3 gives 0,1,2 and RecNo 2. With rbCurrent the same walk still yields 0,1,2, but
// RecordCount answers 0.
TEST_F(DataSetTest, RangeRulesOfTheBaseCursor) {
  struct Case {
    TrvlRangeBegin begin;
    TrvlRangeEnd end;
    int count;
    std::vector<int> records;
    int lastRecNo;
    int64_t recordCount;
  } cases[] = {
      {rbFirst, reCount, 3, {0, 1, 2}, 2, 3},
      {rbFirst, reCount, 1, {0}, 0, 1},
      {rbFirst, reCount, 0, {}, 0, 0},
      {rbCurrent, reCount, 3, {0, 1, 2}, 2, 0},
  };
  for (const auto& k : cases) {
    TrvlUserDataSet ds;
    ds.RangeBegin = k.begin;
    ds.RangeEnd = k.end;
    ds.RangeEndCount = k.count;
    EXPECT_EQ(Walk(ds), k.records) << k.count;
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo, k.lastRecNo) << k.count;
    EXPECT_EQ(ds.RecordCount(), k.recordCount);
  }
}

// A template can hold a user data source with an uncounted range; without a
// host that ends it, it has no records rather than endless ones.
TEST_F(DataSetTest, AnUncountedUserSourceWithoutHostEndsAtOnce) {
  // Without OnCheckEOF an uncounted range yields nothing. With a handler that ends at RecNo 2 it
  // yields 0 and 1, and the handler runs three times, at RecNo 0, 1 and 2.
  for (TrvlRangeEnd end : {reLast, reCurrent}) {
    TrvlUserDataSet ds;
    ds.RangeEnd = end;
    EXPECT_EQ(Walk(ds), std::vector<int>{}) << end;
    int calls = 0;
    ds.OnCheckEOF = [&](TrvlDataSet& d, bool& eof) {
      ++calls;
      eof = d.RecNo >= 2;
    };
    EXPECT_EQ(Walk(ds), (std::vector<int>{0, 1})) << end;
    EXPECT_EQ(calls, 3);
  }
}

// The two value hooks answer different fields: Name comes from OnGetValue, Score from
// OnNewGetValue (RecNo*10, so 0 and 10). OnNext counts two calls, one for each Next, so First does
// not call it.
TEST_F(DataSetTest, UserDataSetAsksTheHost) {
  TrvlUserDataSet ds;
  ds.Fields = {"Name", "Score"};
  std::vector<std::string> names = {"张三", "李四"};
  int nexts = 0;
  ds.OnNext = [&](TrvlDataSet&) { ++nexts; };
  ds.OnCheckEOF = [&](TrvlDataSet& d, bool& eof) { eof = d.RecNo >= static_cast<int>(names.size()); };
  ds.OnGetValue = [&](const std::string& field, Variant& v) {
    if (field == "Name") v = names[static_cast<size_t>(ds.RecNo)];
  };
  ds.OnNewGetValue = [](TrvlDataSet& d, const std::string& field, Variant& v) {
    if (field == "Score") v = d.RecNo * 10;
  };
  std::vector<std::string> seen;
  for (ds.First(); !ds.Eof(); ds.Next()) seen.push_back(ds.DisplayText("Name") + "/" + ds.DisplayText("Score"));
  EXPECT_EQ(seen, (std::vector<std::string>{"张三/0", "李四/10"}));
  EXPECT_EQ(nexts, 2);
  EXPECT_EQ(ds.FieldsCount(), 2);
  // Field names match without regard to case, and an unknown field reads as null.
  EXPECT_TRUE(ds.HasField("score"));
  EXPECT_FALSE(ds.HasField("Other"));
  EXPECT_TRUE(ds.Value("Other").IsNull());
}

TEST_F(DataSetTest, RenamingCarriesAMatchingUserName) {
  TTestReport report;
  auto* a = new TrvlUserDataSet(&report);
  a->SetName("Customers");
  EXPECT_EQ(a->UserName(), "Customers");  // was empty
  a->SetName("Clients");
  EXPECT_EQ(a->UserName(), "Clients");    // equal to the old name
  a->SetUserName("客户");
  a->SetName("People");
  EXPECT_EQ(a->UserName(), "客户");       // a different user name stays

  // The same through the registry, as the designer's inspector does it.
  const TrvlPropInfo* name = a->ClassInfo()->FindProperty("Name");
  // Setting UserName to the current name first, so the registry setter below shows the same
  // follow-the-name rule.
  a->SetUserName("People");
  name->set(*a, Variant("Persons"));
  EXPECT_EQ(a->UserName(), "Persons");

  // An empty or all-blank user name is refused with an exception, and the old name stays.
  for (const char* bad : {"", "   "}) {
    EXPECT_EQ(ErrorOf([&] { a->SetUserName(bad); }), "无效属性值");
    EXPECT_EQ(a->UserName(), "Persons");
  }
}

// Saves a database source with position, range and aliases, then checks the XML text and the
// loaded copy field by field.
TEST_F(DataSetTest, TemplatesKeepTheDataSourceAndItsPosition) {
  TTestReport report;
  auto* ds = new TrvlDBDataset(&report);
  ds->SetName("NameTable");
  ds->SetUserName("名单");
  ds->SetLeft(100);
  ds->SetTop(36);
  ds->RangeEnd = reCount;
  ds->RangeEndCount = 3;
  ds->FieldAliases = {"NAME=姓名", "-ID=ID"};
  ds->OpenDataSource = false;
  TMemoryStream m;
  report.SaveToStream(m);
  std::string text = m.Data();
  EXPECT_NE(text.find("<TrvlDBDataset Name=\"NameTable\""), std::string::npos) << text;
  EXPECT_NE(text.find("RangeEnd=\"reCount\" RangeEndCount=\"3\""), std::string::npos) << text;
  EXPECT_NE(text.find("PropData=\""), std::string::npos);

  TTestReport copy;
  auto* back = OnlyObjectLoaded<TrvlDBDataset>(m, copy);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->UserName(), "名单");
  EXPECT_EQ(back->Left(), 100);
  EXPECT_EQ(back->Top(), 36);
  // Width was never set, so 28 is the value the loaded component starts with.
  EXPECT_EQ(back->Width(), 28);
  EXPECT_EQ(back->RangeEnd, reCount);
  EXPECT_EQ(back->RangeEndCount, 3);
  EXPECT_EQ(back->FieldAliases, ds->FieldAliases);
  EXPECT_FALSE(back->OpenDataSource);
}

TEST_F(DataSetTest, AUserNameComesFromTheNameWhenTheFileHasNone) {
  TTestReport report;
  TrvlXMLSerializer s;
  s.Owner = &report;
  // Fields.Text holds CR LF as character entities, which splits it into two field names. UserName
  // is missing, so it is taken from Name.
  std::unique_ptr<TrvlComponent> ds(s.ReadObjectText(nullptr, "<TrvlUserDataSet Name=\"Scores\" Fields.Text=\"A&#13;&#10;B\"/>"));
  auto* user = dynamic_cast<TrvlUserDataSet*>(ds.get());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->UserName(), "Scores");
  EXPECT_EQ(user->Fields, (std::vector<std::string>{"A", "B"}));
}

// Lookup is case-insensitive and stays within the caller's own report. A source created in no
// report is still found through the global list while the report allows global lookup.
TEST_F(DataSetTest, FindingADataSourceByName) {
  TDataReport a, b;
  auto* inA = new TrvlUserDataSet(&a);
  inA->SetUserName("Names");
  auto* inB = new TrvlUserDataSet(&b);
  inB->SetUserName("NAMES");
  auto* viewB = new TTestView(&b);
  TrvlUserDataSet host;  // created by the host program, in no report
  host.SetUserName("HostData");

  EXPECT_EQ(FindDataSet(viewB, "names"), inB);  // a's source belongs to another report
  EXPECT_EQ(FindDataSet(inA, "Names"), inA);
  EXPECT_EQ(FindDataSet(viewB, "hostdata"), &host);
  EXPECT_EQ(FindDataSet(viewB, ""), nullptr);
  EXPECT_EQ(FindDataSet(viewB, "Missing"), nullptr);

  // With global lookup off, only the report's DataSets list is searched, so a host source is found
  // only once it is placed there.
  b.Global = false;  // only the report's DataSets list counts now
  EXPECT_EQ(FindDataSet(viewB, "names"), nullptr);
  EXPECT_EQ(FindDataSet(viewB, "HostData"), nullptr);
  b.DataSets = {&host, inB};
  EXPECT_EQ(FindDataSet(viewB, "HostData"), &host);
  EXPECT_EQ(FindDataSet(viewB, "Names"), inB);

  // A disabled source drops out of EnabledUserNames, while inB's name still appears once.
  host.Enabled = false;
  auto names = TrvlGlobalDataSetList::Instance().EnabledUserNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "HostData"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "NAMES"), 1);

  size_t before = TrvlGlobalDataSetList::Instance().Count();
  // Deleting a source takes it off the global list, and lookups in the other report are
  // unaffected.
  delete inA;
  EXPECT_EQ(TrvlGlobalDataSetList::Instance().Count(), before - 1);
  EXPECT_EQ(FindDataSet(viewB, "Names"), inB);
}

TEST_F(DataSetTest, TheGlobalListIsSafeAcrossThreads) {
  std::atomic<bool> stop{false};
  std::atomic<int> found{0};
  TrvlUserDataSet fixed;
  fixed.SetUserName("Fixed");
  // At least one pass even when the writers are done before the reader
  // first runs (a loaded machine).
  std::thread reader([&] {
    do {
      if (TrvlGlobalDataSetList::Instance().Find("Fixed")) ++found;
      TrvlGlobalDataSetList::Instance().EnabledUserNames();
    } while (!stop);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 3; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 300; ++i) {
        TrvlUserDataSet ds;
        ds.SetUserName("T" + std::to_string(t) + "_" + std::to_string(i));
      }
    });
  for (auto& w : writers) w.join();
  stop = true;
  reader.join();
  EXPECT_GT(found.load(), 0);
  EXPECT_EQ(TrvlGlobalDataSetList::Instance().Find("T0_1"), nullptr);
}

// With no cursor assigned, both BeginUse and First throw the same message naming the source.
TEST_F(DataSetTest, ADatabaseSourceWithoutCursorCannotBeUsed) {
  TrvlDBDataset ds;
  ds.SetName("DBDataset1");
  EXPECT_EQ(ErrorOf([&] { ds.BeginUse(); }), "数据库 DBDataset1 未连接至数据库");
  EXPECT_EQ(ErrorOf([&] { ds.First(); }), "数据库 DBDataset1 未连接至数据库");
}

TEST_F(SqlDataSetTest, WalksTenThousandNamesInTableOrder) {
  std::vector<std::string> statements = {"CREATE TABLE biaozhang (\"姓名\" TEXT)"};
  std::string insert = "INSERT INTO biaozhang VALUES ";
  // Builds one multi-row INSERT with names in descending order. The first tuple has no leading
  // comma, so row order in the table is 名9999 down to 名0.
  for (int i = 0; i < 10000; ++i) insert += (i ? ",('" : "('") + std::string("名") + std::to_string(9999 - i) + "')";
  statements.push_back(insert);
  auto cursor = Cursor(statements);
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.BeginUse();
  EXPECT_EQ(ds.RecordCount(), 10000);
  int n = 0;
  bool inOrder = true;
  // RecNo counts from 0 alongside n, and the table order has to survive the data source unchanged.
  for (ds.First(); !ds.Eof(); ds.Next(), ++n) {
    std::string expected = "名" + std::to_string(9999 - n);
    inOrder = inOrder && ds.Value("姓名").AsString() == expected && ds.DisplayText("姓名") == expected &&
              ds.RecNo == n;
  }
  ds.EndUse();
  EXPECT_EQ(n, 10000);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(ds.FieldType("姓名"), fftString);
}

TEST_F(SqlDataSetTest, AliasesExposeVisibleFieldsOnly) {
  // NAME=姓名 renames NAME, -ID=ID hides ID, and OK has no alias line, so 姓名 is the only visible
  // field.
  auto cursor = Cursor({"CREATE TABLE biaozhang (ID INTEGER, NAME TEXT, OK BOOLEAN)",
                        "INSERT INTO biaozhang VALUES (1, '张三', 1), (2, '李四', 0)"});
  TDataReport report;
  auto* ds = new TrvlDBDataset(&report);
  ds->SetName("People");
  ds->DataSet = cursor.get();
  ds->FieldAliases = {"NAME=姓名", "-ID=ID"};
  std::vector<std::string> fields;
  ds->GetFieldList(fields);
  EXPECT_EQ(fields, (std::vector<std::string>{"姓名"}));
  EXPECT_TRUE(ds->HasField("姓名"));
  EXPECT_FALSE(ds->HasField("ID"));
  EXPECT_EQ(ds->ConvertAlias("姓名"), "NAME");
  EXPECT_EQ(WalkField(*ds, "姓名"), (std::vector<std::string>{"张三", "李四"}));

  ds->BeginUse();
  ds->First();
  // Reading a hidden field gives null and writes an error line. DisplayText returns that message
  // instead of a value, and each line carries the current object's name.
  EXPECT_TRUE(ds->Value("ID").IsNull());
  EXPECT_EQ(ds->DisplayText("OK"), "字段不存在: People.\"OK\"");
  EXPECT_EQ(report.Errors.Lines(), (std::vector<std::string>{"Memo1: 字段不存在: People.\"ID\"",
                                                             "Memo1: 字段不存在: People.\"OK\""}));
  ds->EndUse();

  // Without aliases every field of the cursor shows under its own name.
  ds->FieldAliases.clear();
  ds->BeginUse();
  ds->First();
  ds->GetFieldList(fields);
  EXPECT_EQ(fields, (std::vector<std::string>{"ID", "NAME", "OK"}));
  EXPECT_EQ(ds->Value("id").AsInt64(), 1);
  EXPECT_EQ(ds->FieldType("NAME"), fftString);
  EXPECT_EQ(ds->FieldType("ID"), fftNumeric);
  EXPECT_EQ(ds->DisplayWidth("NAME"), 50);
  EXPECT_EQ(ds->DisplayWidth("ID"), 10);
  ds->EndUse();
}

// rbCurrent and reCurrent: the record the cursor stands on, and the cursor
// is back on it afterwards.
TEST_F(SqlDataSetTest, CurrentRecordRanges) {
  std::vector<std::string> statements = {"CREATE TABLE biaozhang (\"姓名\" TEXT)",
                                         "INSERT INTO biaozhang VALUES ('a'), ('b'), ('c'), ('d'), ('e')"};
  auto cursor = Cursor(statements);
  struct Case {
    TrvlRangeBegin begin;
    TrvlRangeEnd end;
    std::vector<std::string> names;
  } cases[] = {
      {rbCurrent, reCurrent, {"c"}},
      {rbCurrent, reLast, {"c", "d", "e"}},
      {rbFirst, reCurrent, {"a", "b", "c"}},
      {rbFirst, reLast, {"a", "b", "c", "d", "e"}},
      {rbCurrent, reCount, {"c", "d"}},
  };
  for (const auto& k : cases) {
    // SetRecNo(3) puts the cursor on "c", the third row, so in the cases below rbCurrent starts at
    // c and reCurrent ends at c.
    cursor->SetRecNo(3);
    TrvlDBDataset ds;
    ds.DataSet = cursor.get();
    ds.RangeBegin = k.begin;
    ds.RangeEnd = k.end;
    // Only the reCount case reads this, taking c and d.
    ds.RangeEndCount = 2;
    EXPECT_EQ(WalkField(ds, "姓名"), k.names) << k.begin << k.end;
    // Only a current-record range remembers where the cursor stood.
    if (k.begin == rbCurrent || k.end == reCurrent) {
      EXPECT_EQ(cursor->RecNo(), 3) << k.begin << k.end;
    }
  }
}

TEST_F(SqlDataSetTest, OpenAndCloseRules) {
  auto cursor = Cursor({"CREATE TABLE biaozhang (\"姓名\" TEXT)", "INSERT INTO biaozhang VALUES ('a'), ('b')"});
  cursor->Close();
  int hostOpens = 0;
  cursor->AddAfterOpen([&](TrvlRecordCursor&) { ++hostOpens; });
  TrvlDBDataset ds;
  ds.SetUserName("N");
  ds.DataSet = cursor.get();

  // With OpenDataSource false the closed cursor is not opened: First is at once Eof, DisplayText
  // falls back to user name and field, and the host's after-open listener never runs.
  ds.OpenDataSource = false;  // a closed cursor stays closed: no records
  ds.BeginUse();
  ds.First();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.DisplayText("姓名"), "N.\"姓名\"");
  ds.EndUse();
  EXPECT_EQ(hostOpens, 0);

  ds.OpenDataSource = true;
  // Now the cursor is opened for the walk, the host's listener runs once, and the cursor is left
  // open afterwards.
  EXPECT_EQ(WalkField(ds, "姓名"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(hostOpens, 1);  // the host's listener still runs
  EXPECT_TRUE(cursor->Active());

  // With CloseDataSource true the cursor is closed again when use ends.
  ds.CloseDataSource = true;
  EXPECT_EQ(WalkField(ds, "姓名"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(cursor->Active());

  // A reopened cursor gets a fresh field map.
  cursor->Open();
  ds.CloseDataSource = false;
  ds.BeginUse();
  ds.First();
  cursor->Close();
  cursor->Open();
  EXPECT_EQ(ds.Value("姓名").AsString(), "a");
  ds.EndUse();
}

TEST_F(DataSetTest, TheSameSourceOverACsvFile) {
  // A quoted CSV field keeps its embedded CR LF, which the second name shows.
  auto cursor = CreateCsvCursor(std::string(LUMENO_TEST_DATA) + "/csv/names.csv");
  TrvlDBDataset ds;
  ds.DataSource = [&] { return cursor.get(); };
  ds.SetUserName("名单");
  EXPECT_EQ(WalkField(ds, "姓名"), (std::vector<std::string>{"张三", "李四\r\n(second line)", "王五"}));
  ds.BeginUse();
  ds.First();
  EXPECT_EQ(ds.DisplayText("ID"), "1");
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.EndUse();
}

// Opening a wide source maps its fields in one pass over the cursor's field
// list (it was asked once per field, each time for a copy of the whole list).
TEST_F(DataSetTest, AWideSourceMapsItsFieldsInOnePass) {
  // A 3000-column CSV with one row, where column Ci holds i*10. The file name carries the process
  // id so concurrent runs do not collide.
  const int kColumns = 3000;
  std::string header, row;
  for (int i = 1; i <= kColumns; ++i) {
    header += (i > 1 ? "," : "") + std::string("C") + std::to_string(i);
    row += (i > 1 ? "," : "") + std::to_string(i * 10);
  }
  const std::string path = (std::filesystem::temp_directory_path() / ("rvl_wide_" + std::to_string(getpid()) + ".csv")).string();
  {
    std::ofstream out(path, std::ios::binary);
    out << header << "\r\n" << row << "\r\n";
  }
  auto csv = CreateCsvCursor(path);
  CountingCursor counting(*csv);
  struct Case {
    std::vector<std::string> aliases;  // FieldAliases
    const char* alias;
    const char* value;
  } cases[] = {
      {{}, "c3000", "30000"},
      {{}, "C1", "10"},
      {{"C2=Second", "C7=second", "C9=Ninth"}, "SECOND", "20"},  // the first line of an alias wins
      {{"C2=Second", "C9=Ninth"}, "ninth", "90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    TrvlDBDataset ds;
    ds.FieldAliases = c.aliases;
    ds.DataSource = [&] { return &counting; };
    // Reset per case so the bound of 3 covers only one BeginUse, First and DisplayText.
    counting.FieldDefsCalls = 0;
    ds.BeginUse();
    ds.First();
    EXPECT_EQ(ds.DisplayText(c.alias), c.value);
    EXPECT_LE(counting.FieldDefsCalls, 3);
    ds.EndUse();
  }
  std::filesystem::remove(path);
}

// The report's own source over a table: it opens the table named in the
// template, reads back from the template, quotes the table's name, and
// says clearly what is wrong with a missing table or file, or with a
// template from elsewhere (sandboxed) that would open this machine's files.
TEST_F(SqlDataSetTest, ATableSourceOfTheReportsOwn) {
  // A table name with a space and embedded quotes. SelectAllStatement doubles each inner quote and
  // wraps the name in quotes.
  CreateSQLiteDatabase(file_, {"CREATE TABLE \"sales \"\"2026\"\"\" (region TEXT, amount REAL)",
                               "INSERT INTO \"sales \"\"2026\"\"\" VALUES ('华东', 62.5), ('华北', 96)"});
  EXPECT_EQ(SelectAllStatement("sales \"2026\""), "SELECT * FROM \"sales \"\"2026\"\"\"");
  EXPECT_EQ(SqlTableNames(ParseConnectionString("Data Source=" + file_)),
            std::vector<std::string>{"sales \"2026\""});

  TTestReport report;
  auto* table = new TrvlDBTable(&report);
  table->SetName("Sales");
  table->ConnectionString = "Data Source=" + file_;
  table->TableName = "sales \"2026\"";
  std::vector<std::string> fields;
  // Fields can be listed before any BeginUse, straight from ConnectionString and TableName.
  table->GetFieldList(fields);
  EXPECT_EQ(fields, (std::vector<std::string>{"region", "amount"})) << "fields before any use, as the designer asks";
  EXPECT_EQ(WalkField(*table, "region"), (std::vector<std::string>{"华东", "华北"}));

  TMemoryStream m;
  report.SaveToStream(m);
  TTestReport copy;
  auto* back = OnlyObjectLoaded<TrvlDBTable>(m, copy);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ConnectionString, table->ConnectionString);
  EXPECT_EQ(back->TableName, table->TableName);
  EXPECT_EQ(WalkField(*back, "amount"), (std::vector<std::string>{"62.5", "96"}));

  // Another table of the same source: the next use reads that one.
  CreateSQLiteDatabase(dir_.filePath("other.db").toStdString(), {"CREATE TABLE t (x INTEGER)", "INSERT INTO t VALUES (7)"});
  // Changing the connection and the table makes the next use open the new table.
  back->ConnectionString = "Data Source=" + dir_.filePath("other.db").toStdString();
  back->TableName = "t";
  EXPECT_EQ(WalkField(*back, "x"), std::vector<std::string>{"7"});

  // Each failure's message names what is wrong: the missing table, the missing file, or, with no
  // table name, that there is no database connection.
  back->TableName = "missing";
  EXPECT_NE(ErrorOf([&] { back->BeginUse(); }).find("missing"), std::string::npos);
  back->ConnectionString = "Data Source=" + dir_.filePath("nothere.db").toStdString();
  EXPECT_NE(ErrorOf([&] { back->BeginUse(); }).find("nothere.db"), std::string::npos);
  back->TableName.clear();
  EXPECT_NE(ErrorOf([&] { back->BeginUse(); }).find("未连接至数据库"), std::string::npos);

  // While the sandbox is set, opening a table fails with an error that contains the sandbox text.
  SetScriptSandbox("refused here");
  table->TableName = "t";  // a change, so the table would be opened anew
  const std::string refused = ErrorOf([&] { table->BeginUse(); });
  SetScriptSandbox("");
  EXPECT_NE(refused.find("refused here"), std::string::npos) << refused;
}
