// The band tree (template mistakes reported before anything is built), the
// data loop (row counts, empty details, nested groups, columns of a data
// band) and the totals of footers.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <map>

#include "engine_fixture.h"
#include "rvlRes.h"

namespace {

using Lines = std::vector<std::string>;

TEST_F(EngineTest, TemplateMistakesStopTheRunBeforeBuilding) {
  struct Case {
    const char* name;
    std::function<void(EngineTest&)> make;
    std::string error;
  } cases[] = {
      {"group footer without header",
       [](EngineTest& t) {
         t.Band<TrvlMasterData>("Data1", 0, 20)->SetDataSetName("D");
         t.Band<TrvlGroupFooter>("GF", 40, 20);
       },
       "enUnconnGFooter GF"},
      {"group header without data band",
       [](EngineTest& t) {
         t.Band<TrvlGroupHeader>("GH", 0, 20);
         t.Band<TrvlGroupFooter>("GF", 40, 20);
       },
       "enUnconnGroup GH"},
      {"header without data band",
       [](EngineTest& t) { t.Band<TrvlHeader>("H", 0, 20); }, "enUnconnHeader H"},
      {"detail without master", [](EngineTest& t) { t.Band<TrvlDetailData>("Det", 0, 20)->SetDataSetName("D"); },
       "enBandPos Det"},
  };
  for (const Case& c : cases) {
    SetUp();
    // Every case has source D with one row, so only the band layout can be at fault.
    Data("D", {"n"}, {{Variant(1)}});
    c.make(*this);
    EXPECT_FALSE(report_->BuildReport()) << c.name;
    // The error spec splits at the first space. For "enUnconnGFooter GF" the key "enUnconnGFooter"
    // is looked up in the resources and " GF" is appended with its space, giving exactly one
    // expected error line.
    std::string key = c.error.substr(0, c.error.find(' '));
    std::string expected = TrvlResources::Instance().Get(key) + c.error.substr(c.error.find(' '));
    EXPECT_EQ(report_->Errors.Lines(), Lines{expected}) << c.name;
    EXPECT_EQ(Pages().Count(), 0) << c.name;
    TearDown();
  }
}

TEST_F(EngineTest, BandsAtTheSamePlaceAreBothPrintedWithAWarning) {
  Data("D", {"n"}, {{Variant(1)}});
  Band<TrvlMasterData>("DataA", 10, 20)->SetDataSetName("D");
  Band<TrvlMasterData>("DataB", 10, 20)->SetDataSetName("D");
  ASSERT_TRUE(Build());
  // Both bands start at 10. They print in the order they were made, B at 20 below A, with one
  // warning naming both.
  EXPECT_EQ(Layout(), (Lines{"1 DataA 0", "1 DataB 20"}));
  ASSERT_EQ(Engine().Warnings.size(), 1u);
  EXPECT_NE(Engine().Warnings[0].find("DataA and DataB"), std::string::npos);
}

TEST_F(EngineTest, RowCountAndEmptyDetails) {
  std::vector<std::vector<Variant>> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({Variant(i)});
  Data("T", {"n"}, ten);
  auto* data = Band<TrvlMasterData>("Data1", 0, 10);
  data->SetDataSetName("T");
  // A row count of 3 stops the band after three of the ten rows. [Line] and [Line#] both count 1
  // to 3.
  data->SetRowCount(3);
  Memo(data, "M", "[T.\"n\"] [Line]/[Line#]");
  // A second master on its own rows (no data source): five rows.
  auto* counted = Band<TrvlMasterData>("Counted", 100, 10);
  counted->SetRowCount(2);
  Memo(counted, "C", "row [Line]");
  ASSERT_TRUE(Build());
  EXPECT_EQ(Texts(), (Lines{"1 1 1/1", "1 2 2/2", "1 3 3/3", "1 row 1", "1 row 2"}));
}

TEST_F(EngineTest, MasterRowsWithoutDetailsAreSkippedUnlessAsked) {
  for (bool printIfEmpty : {false, true}) {
    SetUp();
    auto* masters = Data("M", {"id"}, {{Variant(1)}, {Variant(2)}, {Variant(3)}});
    auto* details = Data("S", {"id", "v"}, {});
    std::map<int, std::vector<std::string>> byMaster = {{1, {"a", "b"}}, {3, {"c"}}};
    // The detail rows follow the master's current id.
    details->OnFirst = [this, masters, details, byMaster](TrvlDataSet&) {
      int id = static_cast<int>(masters->rows[masters->RecNo][0].AsInt64());
      details->rows.clear();
      auto it = byMaster.find(id);
      if (it != byMaster.end())
        for (const auto& v : it->second) details->rows.push_back({Variant(id), Variant(v)});
      details->RangeEndCount = static_cast<int>(details->rows.size());
    };
    Band<TrvlHeader>("Head", 0, 10);
    auto* master = Band<TrvlMasterData>("Master", 20, 10);
    master->SetDataSetName("M");
    master->PrintIfDetailEmpty = printIfEmpty;
    Memo(master, "MM", "M[M.\"id\"]");
    Band<TrvlDetailData>("Detail", 40, 10)->SetDataSetName("S");
    Memo(static_cast<TrvlBand*>(report_->FindObject("Detail")), "DM", "[S.\"v\"]");
    ASSERT_TRUE(Build());
    // With PrintIfDetailEmpty, M2 prints without details. Otherwise it is skipped. The header band
    // has no memo and adds no text.
    if (printIfEmpty) EXPECT_EQ(Texts(), (Lines{"1 M1", "1 a", "1 b", "1 M2", "1 M3", "1 c"}));
    else EXPECT_EQ(Texts(), (Lines{"1 M1", "1 a", "1 b", "1 M3", "1 c"}));
    TearDown();
  }
}

// Rows: region, city, amount.
std::vector<std::vector<Variant>> Sales() {
  return {{Variant("east"), Variant("a"), Variant(1)}, {Variant("east"), Variant("a"), Variant(2)},
          {Variant("east"), Variant("b"), Variant(4)}, {Variant("west"), Variant("c"), Variant(8)},
          {Variant("west"), Variant("c"), Variant::Null()}, {Variant("west"), Variant("d"), Variant(32)}};
}

TEST_F(EngineTest, NestedGroupsCloseInnermostFirstWithTheirTotals) {
  // With ConvertNulls false, the null amount prints as an empty text.
  report_->EngineOptions.ConvertNulls = false;
  Data("S", {"region", "city", "amount"}, Sales());
  auto* outer = Band<TrvlGroupHeader>("GRegion", 0, 10);
  outer->Condition = "S.\"region\"";
  Memo(outer, "R", "[S.\"region\"]");
  auto* inner = Band<TrvlGroupHeader>("GCity", 20, 10);
  inner->Condition = "S.\"city\"";
  Memo(inner, "C", " [S.\"city\"]");
  auto* data = Band<TrvlMasterData>("Data1", 40, 10);
  data->SetDataSetName("S");
  Memo(data, "A", "  [S.\"amount\"]");
  auto* cityFooter = Band<TrvlGroupFooter>("FCity", 60, 10);
  Memo(cityFooter, "CT", " [S.\"city\"] sum [SUM(<S.\"amount\">)] avg [AVG(<S.\"amount\">)] n [COUNT()]");
  auto* regionFooter = Band<TrvlGroupFooter>("FRegion", 80, 10);
  Memo(regionFooter, "RT", "[S.\"region\"] sum [SUM(<S.\"amount\">)] run [SUM(<S.\"amount\">,Data1,2)]");
  auto* summary = Band<TrvlReportSummary>("Sum", 100, 10);
  Memo(summary, "ST", "max [MAX(<S.\"amount\">,Data1)] min [MIN(<S.\"amount\">,Data1)]");
  ASSERT_TRUE(Build());
  // City c sums and averages only the 8, since the null is skipped, but COUNT() still counts both
  // rows. West is 8 + 32 = 40. Flag 2 keeps a running sum over groups: 7 + 40 = 47. MIN and MAX
  // skip the null.
  EXPECT_EQ(Texts(), (Lines{"1 east", "1  a", "1   1", "1   2", "1  a sum 3 avg 1.5 n 2", "1  b", "1   4",
                            "1  b sum 4 avg 4 n 1", "1 east sum 7 run 7", "1 west", "1  c", "1   8", "1   ",
                            "1  c sum 8 avg 8 n 2", "1  d", "1   32", "1  d sum 32 avg 32 n 1",
                            "1 west sum 40 run 47", "1 max 32 min 1"}));
}

// Group headers and data rows with outline texts give a tree of entries at
// the page and top where each band was printed; a group on a new page points
// to that page.
TEST_F(EngineTest, OutlineEntriesFollowTheGroupsAndRows) {
  Data("S", {"region", "city", "amount"}, Sales());
  auto* group = Band<TrvlGroupHeader>("GRegion", 0, 10);
  group->Condition = "S.\"region\"";
  group->OutlineText = "S.\"region\"";
  group->StartNewPage = true;
  auto* data = Band<TrvlMasterData>("Data1", 20, 10);
  data->SetDataSetName("S");
  data->OutlineText = "S.\"city\"";
  ASSERT_TRUE(Build());
  ASSERT_EQ(Pages().Count(), 2);
  struct Entry {
    std::string text;
    int page, top;
    bool operator==(const Entry&) const = default;
  };
  TrvlCustomOutline& outline = Pages().Outline();
  // Reads the items of whatever level LevelRoot and EnterItem last moved to, as text, page index
  // and top.
  const auto level = [&outline] {
    std::vector<Entry> out;
    for (int i = 0; i < outline.OutlineCount(); ++i) {
      Entry e{"", -1, -1};
      outline.GetItem(i, e.text, e.page, e.top);
      out.push_back(e);
    }
    return out;
  };
  outline.LevelRoot();
  // Pages are counted from 0. West starts a new page, so it points to page 1 at 0. Rows are 10
  // high below the 10-high group header, which puts them at 10, 20 and 30.
  EXPECT_EQ(level(), (std::vector<Entry>{{"east", 0, 0}, {"west", 1, 0}}));
  outline.EnterItem(0);
  EXPECT_EQ(level(), (std::vector<Entry>{{"a", 0, 10}, {"a", 0, 20}, {"b", 0, 30}}));
  outline.LevelRoot();
  outline.EnterItem(1);
  EXPECT_EQ(level(), (std::vector<Entry>{{"c", 1, 10}, {"c", 1, 20}, {"d", 1, 30}}));
}

TEST_F(EngineTest, SingleRowGroupFooterCanBeHiddenAndItsTotalsStillReset) {
  Data("S", {"region", "city", "amount"}, Sales());
  auto* group = Band<TrvlGroupHeader>("GCity", 0, 10);
  group->Condition = "S.\"city\"";
  Band<TrvlMasterData>("Data1", 20, 10)->SetDataSetName("S");
  auto* footer = Band<TrvlGroupFooter>("FCity", 40, 10);
  footer->HideIfSingleDataRecord = true;
  Memo(footer, "T", "[S.\"city\"] [SUM(<S.\"amount\">)]");
  ASSERT_TRUE(Build());
  // Cities b and d have one row each, so their footers are hidden. Since c shows 8 and not 12, b's
  // 4 was still reset.
  EXPECT_EQ(Texts(), (Lines{"1 a 3", "1 c 8"}));
}

TEST_F(EngineTest, HiddenRowsCountOnlyWithFlagOne) {
  Data("S", {"region", "city", "amount"}, Sales());
  auto* data = Band<TrvlMasterData>("Data1", 0, 10);
  data->SetDataSetName("S");
  data->OnBeforePrint = "Data1OnBeforePrint";
  report_->ScriptText =
      "procedure Data1OnBeforePrint(Sender: TrvlComponent);\r\nbegin\r\n  Data1.Visible := <S.\"city\"> <> 'c';\r\n"
      "end;\r\n\r\nbegin\r\nend.";
  auto* summary = Band<TrvlReportSummary>("Sum", 40, 10);
  Memo(summary, "T", "[SUM(<S.\"amount\">)] [SUM(<S.\"amount\">,Data1,1)] [COUNT(Data1)] [COUNT(Data1,1)]");
  auto* footer = Band<TrvlPageFooter>("Foot", 300, 10);
  Memo(footer, "F", "[SUM(<S.\"amount\">)]");
  ASSERT_TRUE(Build());
  Lines texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  // The plain SUM counts only printed rows: 1+2+4+32 = 39. Flag 1 also counts hidden rows: 47.
  // COUNT gives 4 rows, or 6 with flag 1.
  EXPECT_EQ(texts[texts.size() - 2], "1 39 47 4 6");
  // The same call in the page footer is an item of its own.
  EXPECT_EQ(texts.back(), "1 39");
}

TEST_F(EngineTest, SumOverNoRowsIsZero) {
  Data("S", {"amount"}, {});
  Band<TrvlMasterData>("Data1", 0, 10)->SetDataSetName("S");
  // There are no rows. PrintIfEmpty still prints the page, so the summary shows 0 for both the sum
  // and the count.
  page_->PrintIfEmpty = true;
  Memo(Band<TrvlReportSummary>("Sum", 40, 10), "T", "[SUM(<S.\"amount\">,Data1)] [COUNT(Data1)]");
  ASSERT_TRUE(Build());
  EXPECT_EQ(Texts(), (Lines{"1 0 0"}));
}

TEST_F(EngineTest, ThreeColumnDataBand) {
  // The second row of the first line of columns is three lines tall.
  Data("S", {"city"}, {{Variant("a")}, {Variant("x\r\ny\r\nz")}, {Variant("b")}, {Variant("c")}});
  auto* data = Band<TrvlMasterData>("Data1", 0, 10);
  data->SetDataSetName("S");
  data->Columns = 3;
  data->ColumnWidth = 100;
  data->Stretched = true;
  Memo(data, "A", "[S.\"city\"]", 0, 10)->StretchMode = smActualHeight;
  ASSERT_TRUE(Build());
  Lines layout = Layout();
  ASSERT_EQ(layout.size(), 4u);
  EXPECT_EQ(layout[0], "1 Data1 0");
  // Columns are ColumnWidth apart, so rows 1 to 3 sit at lefts 0, 100 and 200.
  EXPECT_EQ(layout[1], "1 Data1 0@100");
  EXPECT_EQ(layout[2], "1 Data1 0@200");
  // Row 4 starts below the tallest of rows 1-3 (three lines).
  EXPECT_EQ(layout[3].substr(0, 8), "1 Data1 ");
  // The text after "1 Data1 " is row 4's top. It must be below the three-line row, not at 10.
  EXPECT_GT(std::stod(layout[3].substr(8)), 30);
}

TEST_F(EngineTest, GroupTotalsMatchTheDatabase) {
  QTemporaryDir dir;
  const QString file = dir.filePath("sales.db");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "engine_sales");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE sales (region TEXT, city TEXT, amount INTEGER)"));
    db.transaction();
    q.prepare("INSERT INTO sales VALUES (?, ?, ?)");
    // The fixed seed and multiply-add step give the same 300 rows on every run, over four regions,
    // five cities and amounts from 0 to 999.
    unsigned seed = 7;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245u + 12345u;
      q.addBindValue(QString("r%1").arg((seed >> 8) % 4));
      q.addBindValue(QString("c%1").arg((seed >> 12) % 5));
      q.addBindValue(static_cast<int>((seed >> 16) % 1000));
      ASSERT_TRUE(q.exec());
    }
    db.commit();
    std::vector<std::vector<Variant>> rows;
    // Rows are sorted by region and city, so each group condition changes only at group
    // boundaries. rowid keeps insertion order within a city.
    ASSERT_TRUE(q.exec("SELECT region, city, amount FROM sales ORDER BY region, city, rowid"));
    while (q.next())
      rows.push_back({Variant(q.value(0).toString().toStdString()), Variant(q.value(1).toString().toStdString()),
                      Variant(q.value(2).toInt())});
    Data("S", {"region", "city", "amount"}, rows);
    std::vector<std::string> expected;
    ASSERT_TRUE(q.exec("SELECT region, city, SUM(amount), COUNT(*) FROM sales GROUP BY region, city "
                       "ORDER BY region, city"));
    std::map<std::string, std::string> regionTotals;
    while (q.next())
      expected.push_back(q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString() + " " +
                         q.value(2).toString().toStdString() + " " + q.value(3).toString().toStdString());
    QSqlQuery r(db);
    ASSERT_TRUE(r.exec("SELECT region, SUM(amount) FROM sales GROUP BY region ORDER BY region"));
    while (r.next()) regionTotals[r.value(0).toString().toStdString()] = r.value(1).toString().toStdString();
    db.close();
    // The handle is dropped before removeDatabase, which takes the connection by name.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("engine_sales");

    page_->SetSizeAndDimensions(9, 210, 297);
    page_->LeftMargin = page_->RightMargin = page_->TopMargin = page_->BottomMargin = 10;
    auto* outer = Band<TrvlGroupHeader>("GRegion", 0, 24);
    outer->Condition = "S.\"region\"";
    Memo(outer, "RH", "Region [S.\"region\"]", 2, 20, 0, 300)->Font().SetStyle(fsBold);
    auto* inner = Band<TrvlGroupHeader>("GCity", 30, 20);
    inner->Condition = "S.\"city\"";
    Memo(inner, "CH", "City [S.\"city\"]", 0, 20, 20, 300);
    auto* data = Band<TrvlMasterData>("Data1", 60, 16);
    data->SetDataSetName("S");
    Memo(data, "Amount", "[S.\"amount\"]", 0, 16, 60, 100)->HAlign = haRight;
    Memo(Band<TrvlGroupFooter>("FCity", 80, 20), "CT",
         "[S.\"region\"]/[S.\"city\"] [SUM(<S.\"amount\">)] [COUNT()]", 0, 20, 20, 300);
    Memo(Band<TrvlGroupFooter>("FRegion", 110, 24), "RT", "[S.\"region\"] [SUM(<S.\"amount\">)]", 2, 20, 0, 300);
    ASSERT_TRUE(Build());
    if (const char* dir = std::getenv("LUMENO_PAGES_DIR")) Pages().SaveToFile(std::string(dir) + "/groups.rvp");
    std::vector<std::string> cities, regions;
    for (const std::string& t : Texts()) {
      // Drops the page prefix. City footers contain '/'. Region footers start with a lowercase r,
      // which excludes the "Region" headers and the "City" headers.
      std::string text = t.substr(t.find(' ') + 1);
      if (text.find('/') != std::string::npos) cities.push_back(text);
      else if (text.rfind("r", 0) == 0) regions.push_back(text);
    }
    EXPECT_EQ(cities, expected);
    std::vector<std::string> expectedRegions;
    // regionTotals is a std::map, so its regions come out sorted, in the same order as the region
    // footers.
    for (const auto& [region, total] : regionTotals) expectedRegions.push_back(region + " " + total);
    EXPECT_EQ(regions, expectedRegions);
  }
}

TEST_F(EngineTest, CertificateTemplateGivesOnePagePerName) {
  // The source exists before the template that names it is loaded.
  Source* names = Data("rvlDBDataset1", {"姓名"}, {{Variant("张三")}, {Variant("李四")}, {Variant("王五")}});
  // The source named by the template exists before loading. AddDataSet then attaches it to the
  // loaded report.
  report_->LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  report_->AddDataSet(names);
  ASSERT_TRUE(Build());
  ASSERT_EQ(Pages().Count(), 3);
  Lines texts = Texts();
  for (const char* name : {"1 张三", "2 李四", "3 王五"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
}

}  // namespace

namespace {

TEST_F(EngineTest, VerticalBandsMakeColumnsAndContinueOnTheNextPage) {
  Data("H", {"row"}, {{Variant("r1")}, {Variant("r2")}});
  std::vector<std::vector<Variant>> columns;
  for (int i = 1; i <= 8; ++i) columns.push_back({Variant("c" + std::to_string(i))});
  Data("V", {"col"}, columns);
  auto* host = Band<TrvlMasterData>("Host", 0, 20);
  host->SetDataSetName("H");
  Memo(host, "Label", "[H.\"row\"]", 0, 20, 0, 60);
  // The cell starts at 100 with a width of 50. Of the 377.95 page, 277.95 is left: five cells take
  // 250, and a sixth would end at 400.
  Memo(host, "Cell", "[H.\"row\"][V.\"col\"]", 0, 20, 100, 50);
  auto* vertical = Band<TrvlMasterData>("Cols", 0, 1000);
  vertical->Vertical = true;
  vertical->SetBounds(100, 0, 50, 1000);
  vertical->SetDataSetName("V");
  auto* footer = Band<TrvlFooter>("Foot", 40, 20);
  Memo(footer, "Total", "[COUNT(Host)]", 0, 20, 100, 50);
  ASSERT_TRUE(Build());
  // 377.95 pixels hold the label column and five cells of 50 from x = 100;
  // the other three cells go to page 2, row by row.
  EXPECT_EQ(Pages().Count(), 2);
  std::vector<std::string> texts = Texts();
  // Page 1 then page 2; the footer counts the rows under every column.
  EXPECT_EQ(texts, (Lines{"1 r1", "1 r1c1", "1 r1c2", "1 r1c3", "1 r1c4", "1 r1c5", "1 r2", "1 r2c1", "1 r2c2",
                          "1 r2c3", "1 r2c4", "1 r2c5", "1 2", "1 2", "1 2", "1 2", "1 2", "2 r1c6", "2 r1c7", "2 r1c8",
                          "2 r2c6", "2 r2c7", "2 r2c8", "2 2", "2 2", "2 2"}));
  // The host rows and the footer repeat on page 2 at the same tops.
  EXPECT_EQ(Layout(), (Lines{"1 Host 0", "1 Host 20", "1 Foot 40", "2 Host 0", "2 Host 20", "2 Foot 40"}));
}

}  // namespace
