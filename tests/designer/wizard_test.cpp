// The report wizards: the column layout of the generated list, the empty
// report, the new-item dialog and the standard wizard's result.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>
#include <fstream>
#include <sstream>

#include "designer_fixture.h"
#include "rvlCsvCursor.h"
#include "rvlDBTable.h"
#include "rvlSqlCursor.h"
#include "rvlDMPClass.h"
#include "rvlDMPExport.h"
#include "rvlExportFilter.h"
#include "rvlDBSet.h"
#include "rvlDesignerOptions.h"
#include "rvlDsgnIntf.h"
#include "rvlNewItemDialog.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlStyles.h"
#include "rvlWizardForm.h"
#include "rvlWizardLayout.h"
#include "rvlWizards.h"
#include "rvs_stream.h"

namespace {

// One row of the column-fit table: natural header and data widths per column, the page width,
// whether to fit, and the widths expected back.
struct FitCase {
  const char* what;
  std::vector<double> header, data;
  double page;
  bool fit;
  std::vector<double> expected;
};

TEST(WizardColumnFit, Table) {
  // First case traced: natural widths are 200 and 80, which is 30 over the page of 250. Only
  // column 0's data passes its header (by 140), so it takes all 30 and ends at 170. In the fourth
  // case the headers alone need 500, so the page is shared 200:300 into 100 and 150.
  const FitCase cases[] = {
      {"data wider than page: only data columns shrink by their excess share", {60, 80}, {200, 40}, 250, true,
       {170, 80}},
      {"fits already", {60, 80}, {100, 40}, 250, true, {100, 80}},
      {"without fit the natural widths stay", {60, 80}, {200, 40}, 250, false, {200, 80}},
      {"headers alone wider than the page: header shares of the page", {200, 300}, {10, 400}, 250, true,
       {100, 150}},
      {"zero headers and zero data: nothing to divide", {0, 0}, {0, 0}, 250, true, {0, 0}},
      {"no usable page width keeps the natural widths", {60, 80}, {200, 40}, 0, true, {200, 80}},
      {"equal widths count as data", {50}, {50}, 40, true, {40}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case runs under its own SCOPED_TRACE, so a failure names the case text.
    TrvlColumnFit r = FitColumnWidths(c.header, c.data, c.page, c.fit);
    ASSERT_EQ(r.Widths.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(r.Widths[i], c.expected[i], 1e-9) << i;
      EXPECT_TRUE(std::isfinite(r.Widths[i]));
    }
  }
  // Excess is the data width above the header summed over columns: 200 - 60 = 140 for column 0,
  // while column 1's data (40) lies under its header (80) and adds nothing.
  EXPECT_DOUBLE_EQ(FitColumnWidths({60, 80}, {200, 40}, 250, true).Excess, 140);
}

TEST(WizardColumnFit, WrapsIntoRows) {
  // Natural widths wider than the page wrap; a column wider than the page
  // alone starts its row and does not leave an empty one above.
  double height = 0;
  // Trace with page 250 and row height 10: 200 takes row 0. 80 starts row 1 (top 10), and 100
  // follows it at 80. 300 is wider than the page, so it opens row 2 at top 20. 20 cannot join it
  // and opens row 3 at top 30, which makes four rows and a height of 40.
  auto places = PlaceColumns({200, 80, 100, 300, 20}, 250, 10, &height);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].Left, 0);
  EXPECT_EQ(places[0].Top, 0);
  EXPECT_EQ(places[1].Left, 0);  // 200 + 80 > 251
  EXPECT_EQ(places[1].Top, 10);
  EXPECT_EQ(places[2].Left, 80);
  EXPECT_EQ(places[2].Top, 10);
  EXPECT_EQ(places[3].Left, 0);
  EXPECT_EQ(places[3].Top, 20);
  EXPECT_EQ(places[4].Left, 0);
  EXPECT_EQ(places[4].Top, 30);
  EXPECT_EQ(height, 40);
  // Up to one pixel over the page still fits on the row.
  places = PlaceColumns({125, 126}, 250, 10, &height);
  EXPECT_EQ(places[1].Top, 0);
  EXPECT_EQ(height, 10);
  places = PlaceColumns({}, 250, 10, &height);
  EXPECT_TRUE(places.empty());
  EXPECT_EQ(height, 10);
}

// Collects only the report's direct objects that are pages, in the report's order, e.g. "Data" and
// "Page1".
std::vector<std::string> PageNames(const TrvlReport& r) {
  std::vector<std::string> out;
  for (TrvlComponent* c : r.Objects())
    if (dynamic_cast<TrvlPage*>(c)) out.push_back(c->Name());
  return out;
}

// Whether `v` is a whole number of `cell`s.
bool OnGrid(double v, double cell) {
  // The 1e-6 tolerance absorbs floating error from unit conversions. With cell 10, for example, 30
  // gives q = 3 and is on the grid, while 35 gives 3.5 and is not.
  const double q = v / cell;
  return std::fabs(q - std::round(q)) < 1e-6;
}

void WriteText(const QString& file, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the caller reads the file. Binary mode keeps "\n" unchanged.
  std::ofstream(file.toStdString(), std::ios::binary) << text;
}

// The report holds Memo1 with the text "before". Tests tell whether the report was replaced by
// whether Memo1 can still be found. TemplateDir points at the fixture's folder before Open, so
// template files the tests write there are offered.
class WizardTest : public DesignerTest {
 protected:
  void SetUp() override {
    TrvlReportPage* page = AddPage(report);
    AddMemo(AddBand<TrvlMasterData>(page, "MasterData1", 20, 100), "Memo1", 20, 10, 80, 20, "before");
    options.TemplateDir = dir.path().toStdString();
    Open();
  }
  // Chooses the entry captioned `caption` on the tab `tab` of the new-item
  // dialog and presses OK.
  void NewItem(int tab, const QString& caption, bool inherit = false) {
    // The handler is set up before the action is triggered, so it is in place when the new-item
    // dialog appears.
    OnNextDialog([=](QDialog* d) {
      auto* tabs = d->findChild<QTabWidget*>(QStringLiteral("Pages"));
      ASSERT_NE(tabs, nullptr);
      tabs->setCurrentIndex(tab);
      // Tab 0 uses the ItemsLV list; any other tab index uses TemplatesLV.
      auto* list = d->findChild<QListWidget*>(tab == 0 ? QStringLiteral("ItemsLV") : QStringLiteral("TemplatesLV"));
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == caption) list->setCurrentRow(i);
      // Set on every call, so a checked state from an earlier dialog does not carry over.
      d->findChild<QCheckBox*>(QStringLiteral("InheritCB"))->setChecked(inherit);
      ClickButton(d, QDialogButtonBox::Ok);
    });
    form->Action("NewItemCmd")->trigger();
  }
  // The designer options read by GetTemplateList and Restrict; they are set up in SetUp before
  // Open.
  TrvlDesigner options;
};

TEST_F(WizardTest, NewItemOffersTheWizardsAndTheSortedTemplates) {
  // Written unsorted and with mixed case: b.RVT must still count as a template, c.txt must not,
  // and a.rvt must come first.
  WriteText(dir.filePath("b.RVT"), "x");
  WriteText(dir.filePath("a.rvt"), "x");
  WriteText(dir.filePath("c.txt"), "x");
  EXPECT_EQ(GetTemplateList(), (std::vector<std::string>{dir.filePath("a.rvt").toStdString(),
                                                         dir.filePath("b.RVT").toStdString()}));
  // A host callback replaces the folder listing entirely; it is reset to nullptr so the dialog
  // below lists the folder again.
  options.OnGetTemplateList = [](std::vector<std::string>& list) { list = {"host.rvt"}; };
  EXPECT_EQ(GetTemplateList(), std::vector<std::string>{"host.rvt"});
  options.OnGetTemplateList = nullptr;

  ASSERT_TRUE(form->Action("NewItemCmd")->isEnabled());
  QStringList items, templates;
  OnNextDialog([&](QDialog* d) {
    auto* list = d->findChild<QListWidget*>(QStringLiteral("ItemsLV"));
    for (int i = 0; i < list->count(); ++i) {
      items << list->item(i)->text();
      EXPECT_FALSE(list->item(i)->icon().isNull()) << i;
    }
    list = d->findChild<QListWidget*>(QStringLiteral("TemplatesLV"));
    for (int i = 0; i < list->count(); ++i) templates << list->item(i)->text();
    ClickButton(d, QDialogButtonBox::Cancel);
  });
  form->Action("NewItemCmd")->trigger();
  // Expected wizard captions in dialog order; each entry must also carry an icon.
  EXPECT_EQ(items, (QStringList{"标准报表向导", "标准报表", "点矩阵报表向导", "点矩阵报表"}));
  EXPECT_EQ(templates, (QStringList{"a.rvt", "b.RVT"}));
}

TEST_F(WizardTest, AHostThatForbidsNewReportsForbidsNewItems) {
  options.Restrict(drDontCreateReport);
  // UpdateActions is called so the restriction is reflected in the action's enabled state.
  form->UpdateActions();
  EXPECT_FALSE(form->Action("NewItemCmd")->isEnabled());
  bool opened = false;
  // A zero-delay timer fires only when events are processed. If a modal dialog were opened, its
  // event loop would run the lambda, which would find and reject the dialog. When none opens, the
  // processEvents call below runs it and finds no modal widget.
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      opened = true;
      d->reject();
    }
  });
  ShowNewItemDialog(*form);
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_NE(report.FindObject("Memo1"), nullptr);
}

TEST_F(WizardTest, OkWithoutAChosenEntryDoesNothing) {
  // Template tab with a caption that matches nothing, then the items tab the same way; neither may
  // change the report or mark it modified.
  NewItem(1, "none");  // the template tab is empty
  NewItem(0, "none");
  EXPECT_NE(report.FindObject("Memo1"), nullptr);
  EXPECT_FALSE(form->Modified());
}

TEST_F(WizardTest, EmptyStandardReportHasDataAndPage1AndIsModified) {
  // Set beforehand so the test shows that the empty standard report clears the dot-matrix flag.
  report.DotMatrixReport = true;
  NewItem(0, "标准报表");
  EXPECT_EQ(PageNames(report), (std::vector<std::string>{"Data", "Page1"}));
  EXPECT_EQ(report.FindObject("Memo1"), nullptr);
  EXPECT_FALSE(report.DotMatrixReport);
  EXPECT_TRUE(form->Modified());
  ASSERT_NE(form->Page(), nullptr) << "the designer shows the new report";
  EXPECT_EQ(form->Page()->Name(), "Page1");
}

TEST_F(WizardTest, UnsavedChangesAreAskedForBeforeTheReportIsReplaced) {
  form->SetModified(true);
  // Answers are handed out in order to the designer's questions; Cancel must stop the replacement,
  // while No (don't save) lets it go ahead.
  messages.answers = {mrCancel};
  NewItem(0, "标准报表");
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(report.FindObject("Memo1"), nullptr) << "cancelled: nothing replaced";
  messages.answers = {mrNo};
  NewItem(0, "标准报表");
  EXPECT_EQ(report.FindObject("Memo1"), nullptr);
  EXPECT_EQ(messages.asked.size(), 2u);
}

// The empty dot-matrix report is "Data" and a dot-matrix "Page1".
TEST_F(WizardTest, EmptyDotMatrixReport) {
  NewItem(0, "点矩阵报表");
  // The report was not modified, so nothing is asked before it is replaced.
  EXPECT_TRUE(messages.asked.empty());
  EXPECT_EQ(PageNames(report), (std::vector<std::string>{"Data", "Page1"}));
  EXPECT_TRUE(report.DotMatrixReport);
  ASSERT_NE(form->Page(), nullptr);
  EXPECT_TRUE(form->Page()->IsDotMatrixPage());
  EXPECT_TRUE(form->Modified());
}

TEST_F(WizardTest, AFailedChangeLeavesThePreviousReport) {
  form->SetModified(true);
  // The step first empties the report and then throws, so ChangeReport must restore the earlier
  // report even after it had been partly changed. It then reports the exception's text, reloads
  // the designer and keeps the modified flag.
  const bool done = ChangeReport(*form, [&] {
    MakeEmptyReport(report);
    throw Exception("broken step");
  });
  EXPECT_FALSE(done);
  EXPECT_NE(report.FindObject("Memo1"), nullptr);
  EXPECT_EQ(PageNames(report), (std::vector<std::string>{"Data", "Page1"}));
  ASSERT_FALSE(messages.asked.empty());
  EXPECT_EQ(messages.asked.back().text, "broken step");
  ASSERT_NE(form->Page(), nullptr) << "reloaded after the failure";
  EXPECT_TRUE(form->Modified()) << "the unsaved changes are still marked";

  // A template that cannot be read leaves the report as well.
  WriteText(dir.filePath("bad.rvt"), "not a template");
  messages.asked.clear();
  // The report is still marked modified from above, so the save question comes first; No lets the
  // template load go ahead.
  messages.answers = {mrNo};  // do not save the changes first
  NewItem(1, "bad.rvt");
  ASSERT_EQ(messages.asked.size(), 2u) << "the save question, then one message from the failed load";
  // The second message, from the failed load, must contain "Invalid file format".
  EXPECT_NE(messages.asked[1].text.find("Invalid file format"), std::string::npos);
  EXPECT_NE(report.FindObject("Memo1"), nullptr);
  ASSERT_NE(form->Page(), nullptr);
}

TEST_F(WizardTest, TemplatesMakeANewReportCopiedOrInherited) {
  {
    // Built in its own scope, so only the saved file remains when the new-item dialog reads it.
    TrvlReport t;
    TrvlReportPage* page = AddPage(t);
    AddMemo(AddBand<TrvlReportTitle>(page, "Title1", 0, 40), "FromTemplate", 0, 0, 80, 20, "base");
    t.SaveToFile(dir.filePath("base.rvt").toStdString());
  }
  NewItem(1, "base.rvt");
  EXPECT_NE(report.FindObject("FromTemplate"), nullptr);
  EXPECT_EQ(report.FindObject("Memo1"), nullptr);
  // A copy takes the template's objects but neither its file name nor a parent link.
  EXPECT_TRUE(report.FileName().empty()) << "saving must not write over the template";
  EXPECT_TRUE(report.ParentReport().empty());

  // With inherit checked, the new report names the template as its parent and has the parent
  // object loaded.
  NewItem(1, "base.rvt", true);
  EXPECT_NE(report.FindObject("FromTemplate"), nullptr);
  EXPECT_FALSE(report.ParentReport().empty());
  EXPECT_NE(report.ParentReportObject(), nullptr);
}

// The sales list of the tests: a region group and two further columns.
class StdWizardTest : public WizardTest {
 protected:
  // Three CSV rows in two regions feed the wizard. The dataset's user name "Sales" is what the
  // wizard lists, while its name is SalesData. DataSource hands out the cursor opened here on each
  // request.
  void SetUp() override {
    WizardTest::SetUp();
    const QString csv = dir.filePath("sales.csv");
    WriteText(csv, "region,city,amount\nNorth,Harbin,120\nNorth,Jilin,80\nSouth,Guangzhou,200\n");
    cursor = CreateCsvCursor(csv.toStdString());
    sales.SetName("SalesData");
    sales.SetUserName("Sales");
    cursor->Open();
    sales.DataSource = [this] { return cursor.get(); };
  }
  // Runs the wizard dialog: `steps` fills it in, then Finish or Cancel.
  bool RunWizard(std::function<void(QDialog*)> steps, bool finish = true, const char* wizard = "TrvlStdWizard") {
    OnNextDialog([=](QDialog* d) {
      steps(d);
      // Presses FinishB when finish is true, otherwise CancelB.
      QTest::mouseClick(d->findChild<QPushButton*>(finish ? QStringLiteral("FinishB") : QStringLiteral("CancelB")),
                        Qt::LeftButton);
      // If the dialog is still open after the button, e.g. because Finish was refused, it is
      // rejected so the test does not hang.
      if (d->isVisible()) d->reject();
    });
    const TrvlWizardClass* cls = FindWizardClass(wizard);
    EXPECT_NE(cls, nullptr) << wizard;
    // Returns false when no wizard class has that name, after the EXPECT records the failure;
    // otherwise returns what Execute gives.
    return cls && cls->Create(*form)->Execute();
  }
  static void Choose(QDialog* d, const char* list, const QString& text) {
    auto* l = d->findChild<QListWidget*>(QString::fromLatin1(list));
    ASSERT_NE(l, nullptr) << list;
    // Cleared first so a list that allows several selected entries ends with only this one.
    l->clearSelection();
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text() == text) {
        l->setCurrentRow(i);
        l->item(i)->setSelected(true);
        return;
      }
    // Reached only when no entry matches; FAIL returns from this helper, not from the test.
    FAIL() << text.toStdString() << " not in " << list;
  }
  static void Press(QDialog* d, const char* button) {
    auto* b = d->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    for (TrvlComponent* c : report.AllObjects())
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
  }
  // Declared before sales, so sales is destroyed first, while the cursor its DataSource returns
  // still exists.
  std::unique_ptr<TrvlRecordCursor> cursor;
  TrvlDBDataset sales;
};

TEST_F(StdWizardTest, FinishBuildsAGroupedListThatRuns) {
  QStringList available;
  const bool done = RunWizard([&](QDialog* d) {
    // Steps traced: all three fields are added, then amount is moved up, which gives region,
    // amount, city. Grouping by region drops region from the columns, leaving headers amount and
    // city. Landscape is chosen on the layout step and Corporate on the last one.
    Choose(d, "DataSetsLB", "Sales");
    auto* fields = d->findChild<QListWidget*>(QStringLiteral("AvailableFieldsLB"));
    for (int i = 0; i < fields->count(); ++i) available << fields->item(i)->text();
    Press(d, "AddAllB");
    // AddAllB empties the available list.
    EXPECT_EQ(fields->count(), 0);
    Choose(d, "SelectedFieldsLB", "amount");
    Press(d, "FieldUpB");  // region, amount, city
    Press(d, "NextB");
    Press(d, "NextB");
    Choose(d, "GroupFieldsLB", "region");
    Press(d, "AddGroupB");
    Press(d, "NextB");
    d->findChild<QRadioButton*>(QStringLiteral("LandscapeRB"))->setChecked(true);
    Press(d, "NextB");
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("NextB"))->isEnabled()) << "the last step";
    Choose(d, "StylesLB", "Corporate");
  });
  ASSERT_TRUE(done);
  EXPECT_EQ(available, (QStringList{"region", "city", "amount"}));
  EXPECT_EQ(PageNames(report), (std::vector<std::string>{"Data", "Page1"}));
  auto* page = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Orientation(), poLandscape);
  ASSERT_EQ(report.DataSets.size(), 1u);
  EXPECT_EQ(report.Styles().Name, "Corporate");

  ASSERT_EQ(All<TrvlPageHeader>().size(), 1u);
  std::vector<std::string> headers;
  for (TrvlComponent* c : All<TrvlPageHeader>()[0]->Objects())
    if (auto* m = dynamic_cast<TrvlMemoView*>(c); m && m->Style == "Header") headers.push_back(m->Text());
  // Only memos with the "Header" style count; the group field region gets no column.
  EXPECT_EQ(headers, (std::vector<std::string>{"amount", "city"})) << "the group field is no column";
  ASSERT_EQ(All<TrvlGroupHeader>().size(), 1u);
  // The condition names the dataset by its user name and quotes the field.
  EXPECT_EQ(All<TrvlGroupHeader>()[0]->Condition, "Sales.\"region\"");
  ASSERT_EQ(All<TrvlMasterData>().size(), 1u);
  EXPECT_EQ(All<TrvlMasterData>()[0]->DataSet(), &sales);
  ASSERT_EQ(All<TrvlGroupFooter>().size(), 1u);
  ASSERT_EQ(All<TrvlPageFooter>().size(), 1u);
  bool pageNumber = false;
  for (TrvlMemoView* m : All<TrvlMemoView>()) {
    if (m->Text() == "Page [Page#]") pageNumber = true;
    if (m->Style == "Title") {
      EXPECT_EQ(m->Text(), "Report");
      EXPECT_EQ(m->Color, 0) << "the style's colour was applied";
      EXPECT_EQ(m->Font().Color(), 16777215);
    }
  }
  EXPECT_TRUE(pageNumber);

  report.EngineOptions.NewSilentMode = simSilent;
  ASSERT_TRUE(report.BuildReport()) << report.ErrorsText();
  ASSERT_GE(report.PreviewPages().Count(), 1);
  std::vector<std::string> texts;
  // Texts of the first preview page: title, headers, group and data values, and the page number
  // expanded from "Page [Page#]".
  for (TrvlComponent* c : report.PreviewPages().GetPage(0)->AllObjects())
    if (auto* m = dynamic_cast<TrvlMemoView*>(c)) texts.push_back(m->Text());
  for (const char* want : {"Report", "amount", "city", "North", "South", "Guangzhou", "200", "Page 1"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(want)), texts.end()) << want;
}

// The dot-matrix wizard: the steps of the standard one without the style
// step; the list stands on the character grid of a dot-matrix page, keeps
// no style, is saved as a dot-matrix report and builds with data.
TEST_F(StdWizardTest, DotMatrixWizardBuildsAGroupedListOnTheCharacterGrid) {
  QStringList tabs;
  const bool done = RunWizard([&](QDialog* d) {
    auto* pages = d->findChild<QTabWidget*>(QStringLiteral("Pages"));
    for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
    // Checked while the dialog is open: the dot-matrix wizard switches the report before any step
    // is done.
    EXPECT_TRUE(report.DotMatrixReport) << "the new report is a dot-matrix one from the start";
    Choose(d, "DataSetsLB", "Sales");
    Press(d, "NextB");
    Press(d, "AddAllB");  // region, city, amount
    Press(d, "NextB");
    Choose(d, "GroupFieldsLB", "region");
    Press(d, "AddGroupB");
    Press(d, "NextB");
    d->findChild<QRadioButton*>(QStringLiteral("LandscapeRB"))->setChecked(true);
    // Three Next presses reach tab index 3, the fourth and last of the four tabs.
    EXPECT_EQ(pages->currentIndex(), 3);
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("NextB"))->isEnabled()) << "layout is the last step";
  }, true, "TrvlDotMatrixWizard");
  ASSERT_TRUE(done);
  EXPECT_EQ(tabs, (QStringList{"数据", "字段", "群组", "格式"}));

  EXPECT_TRUE(report.DotMatrixReport);
  auto* page = dynamic_cast<TrvlDMPPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr) << "Page1 is a dot-matrix page";
  EXPECT_EQ(page->Orientation(), poLandscape);
  // The designer's 10 mm margins (and the turn to landscape) end on the grid.
  EXPECT_TRUE(OnGrid(page->LeftMargin * rv01cm, rv1CharX)) << page->LeftMargin;
  EXPECT_TRUE(OnGrid(page->PrintableWidth(), rv1CharX)) << page->PrintableWidth();
  EXPECT_TRUE(OnGrid(page->TopMargin * rv01cm, rv1CharY)) << page->TopMargin;
  EXPECT_EQ(report.Styles().Count(), 0) << "no style for a dot-matrix report";
  EXPECT_TRUE(All<TrvlMemoView>().empty()) << "every text is a dot-matrix text";
  EXPECT_EQ(All<TrvlLineView>().size(), 0u);
  // Exactly two dot-matrix lines and no plain lines.
  ASSERT_EQ(All<TrvlDMPLineView>().size(), 2u) << "under the headers and above the page footer";

  for (TrvlDMPMemoView* m : All<TrvlDMPMemoView>()) {
    SCOPED_TRACE(m->Name() + " " + m->Text());
    EXPECT_TRUE(OnGrid(m->Left(), rv1CharX)) << m->Left();
    EXPECT_TRUE(OnGrid(m->Width(), rv1CharX)) << m->Width();
    EXPECT_TRUE(OnGrid(m->Top(), rv1CharY)) << m->Top();
    EXPECT_EQ(m->Height(), rv1CharY);
    EXPECT_EQ(m->Font().Name(), "Courier New");
    EXPECT_EQ(m->Color, clTransparent);
    // Each text ends inside the printable width, with 1e-6 of floating slack.
    EXPECT_LE(m->Left() + m->Width(), page->PrintableWidth() + 1e-6);
  }
  for (TrvlBand* b : All<TrvlBand>()) EXPECT_TRUE(OnGrid(b->Height(), rv1CharY)) << b->Name() << " " << b->Height();

  ASSERT_EQ(All<TrvlPageHeader>().size(), 1u);
  std::vector<std::pair<std::string, double>> headers;
  for (TrvlComponent* c : All<TrvlPageHeader>()[0]->Objects())
    if (auto* m = dynamic_cast<TrvlDMPMemoView*>(c)) headers.push_back({m->Text(), m->Width()});
  ASSERT_EQ(headers.size(), 2u) << "the group field is no column";
  EXPECT_EQ(headers[0].first, "city");
  EXPECT_EQ(headers[1].first, "amount");
  // Every header here is ASCII, so size() counts characters and each must get at least one
  // rv1CharX per character.
  for (const auto& [text, width] : headers) EXPECT_GE(width, text.size() * rv1CharX) << text << " is not cut";
  ASSERT_EQ(All<TrvlGroupHeader>().size(), 1u);
  EXPECT_EQ(All<TrvlGroupHeader>()[0]->Condition, "Sales.\"region\"");
  ASSERT_EQ(All<TrvlGroupFooter>().size(), 1u);
  ASSERT_EQ(All<TrvlMasterData>().size(), 1u);
  EXPECT_EQ(All<TrvlMasterData>()[0]->DataSet(), &sales);
  ASSERT_EQ(All<TrvlPageFooter>().size(), 1u);

  // What is saved reads back as a dot-matrix report.
  TMemoryStream saved;
  // Saved into memory and rewound before loading, so the copy reads exactly what was written.
  report.SaveToStream(saved);
  {
    TrvlReport copy;
    saved.SetPosition(0);
    copy.LoadFromStream(saved);
    EXPECT_TRUE(copy.DotMatrixReport);
    auto* p = dynamic_cast<TrvlReportPage*>(copy.FindObject("Page1"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsDotMatrixPage());
    EXPECT_TRUE(copy.Errors.Empty()) << copy.ErrorsText();
  }

  report.EngineOptions.NewSilentMode = simSilent;
  ASSERT_TRUE(report.BuildReport()) << report.ErrorsText();
  ASSERT_GE(report.PreviewPages().Count(), 1);
  std::vector<std::string> texts;
  int plain = 0;
  for (TrvlComponent* c : report.PreviewPages().GetPage(0)->AllObjects()) {
    // TrvlCustomMemoView collects the texts; the separate count below checks that none of them is
    // a plain memo.
    if (auto* m = dynamic_cast<TrvlCustomMemoView*>(c)) texts.push_back(m->Text());
    if (dynamic_cast<TrvlMemoView*>(c)) ++plain;
  }
  EXPECT_EQ(plain, 0);
  for (const char* want : {"Report", "city", "amount", "North", "South", "Guangzhou", "200", "Page 1"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(want)), texts.end()) << want;

  // As a character printer prints it: every value starts in its header's
  // column, and the header rule is a line of "-".
  TrvlDotMatrixExport filter;
  filter.ShowDialog = false;
  filter.FileName = dir.filePath("list.txt").toStdString();
  ASSERT_TRUE(ExportPages(report.PreviewPages(), &filter));
  std::ifstream in(filter.FileName, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Returns the first printed line containing text, or records a failure and returns an empty
  // string.
  auto lineWith = [&](const std::string& text) -> std::string {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return l;
    ADD_FAILURE() << text << " not printed";
    return {};
  };
  const std::string head = lineWith("amount");
  const size_t cityCol = head.find("city"), amountCol = head.find("amount");
  ASSERT_NE(cityCol, std::string::npos);
  for (const auto& [city, amount] : std::vector<std::pair<std::string, std::string>>{
           {"Harbin", "120"}, {"Jilin", "80"}, {"Guangzhou", "200"}}) {
    const std::string row = lineWith(city);
    EXPECT_EQ(row.find(city), cityCol) << row;
    // The amount is searched for only after the city, so the city's own text is not taken for it;
    // it must start in the amount header's column.
    EXPECT_EQ(row.find(amount, cityCol + city.size()), amountCol) << row;
  }
  EXPECT_NE(lineWith("----------").find("----------"), std::string::npos);
}

// "New table..." of the first step: the user names an SQLite database,
// picks its table, and the list is made over it; the template then carries
// its own data source and builds with nothing from the host.
TEST_F(StdWizardTest, NewTableListsAnSQLiteTableThatTheReportKeeps) {
  const std::string db = dir.filePath("sales.db").toStdString();
  CreateSQLiteDatabase(db, {"CREATE TABLE sales (region TEXT, product TEXT, amount REAL)",
                            "INSERT INTO sales VALUES ('华东', '钢笔', 62.5), ('华东', '文件夹', 85.5), "
                            "('华北', '计算器', 2772)"});
  QStringList tables, fields;
  QString badDatabase;
  const bool done = RunWizard([&](QDialog* d) {
    auto* newTable = d->findChild<QPushButton*>(QStringLiteral("NewTableB"));
    ASSERT_TRUE(newTable->isEnabled());
    // NewQueryB is disabled while NewTableB is enabled.
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("NewQueryB"))->isEnabled()) << "no query wizard";
    // First a file that is not there: nothing to choose, and why.
    OnNextDialog([&](QDialog* t) {
      auto* edit = t->findChild<QLineEdit*>(QStringLiteral("ConnectionE"));
      QTest::keyClicks(edit, QString::fromStdString("Data Source=" + db + ".missing"));
      QTest::keyClick(edit, Qt::Key_Return);
      badDatabase = t->findChild<QLabel*>(QStringLiteral("ProblemL"))->text();
      EXPECT_FALSE(t->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
      t->reject();
    });
    Press(d, "NewTableB");
    // After the cancel, only the fixture's Sales source is listed.
    EXPECT_EQ(d->findChild<QListWidget*>(QStringLiteral("DataSetsLB"))->count(), 1) << "cancelled: no new source";
    OnNextDialog([&](QDialog* t) {
      auto* edit = t->findChild<QLineEdit*>(QStringLiteral("ConnectionE"));
      QTest::keyClicks(edit, QString::fromStdString("Data Source=" + db));
      QTest::keyClick(edit, Qt::Key_Return);
      // Return fills TablesLB without closing the dialog; OK is pressed separately.
      EXPECT_TRUE(t->isVisible()) << "Enter lists the tables and leaves the choice to the user";
      auto* list = t->findChild<QListWidget*>(QStringLiteral("TablesLB"));
      for (int i = 0; i < list->count(); ++i) tables << list->item(i)->text();
      ClickButton(t, QDialogButtonBox::Ok);
    });
    Press(d, "NewTableB");
    auto* sources = d->findChild<QListWidget*>(QStringLiteral("DataSetsLB"));
    ASSERT_NE(sources->currentItem(), nullptr);
    // The fixture's "Sales" has the name already (names are found ignoring case).
    EXPECT_EQ(sources->currentItem()->text(), "sales1") << "the new source is chosen";
    auto* available = d->findChild<QListWidget*>(QStringLiteral("AvailableFieldsLB"));
    for (int i = 0; i < available->count(); ++i) fields << available->item(i)->text();
    // The new table stays outside report.DataSets until Finish.
    EXPECT_TRUE(report.DataSets.empty()) << "DataSets wait for Finish";
    Press(d, "AddAllB");
    Choose(d, "GroupFieldsLB", "region");
    Press(d, "AddGroupB");
  });
  ASSERT_TRUE(done);
  EXPECT_NE(badDatabase.toStdString().find(".missing"), std::string::npos) << badDatabase.toStdString();
  EXPECT_EQ(tables, QStringList{"sales"});
  EXPECT_EQ(fields, (QStringList{"region", "product", "amount"}));
  std::vector<TrvlDBTable*> own = All<TrvlDBTable>();
  ASSERT_EQ(own.size(), 1u);
  // The table the wizard made sits on the report's data page, named after the table plus 1 to
  // avoid the clash with Sales.
  EXPECT_TRUE(dynamic_cast<TrvlDataPage*>(own[0]->Parent())) << "on the data page";
  EXPECT_EQ(own[0]->TableName, "sales");
  EXPECT_EQ(own[0]->UserName(), "sales1");
  ASSERT_EQ(report.DataSets.size(), 1u);
  // The report's one dataset entry is that table itself, not the fixture's sales.
  EXPECT_EQ(report.DataSets[0]->DataSet.get(), own[0]);

  // Saved and read back without the designer or any host source, it builds.
  TMemoryStream saved;
  report.SaveToStream(saved);
  // The designer is destroyed before the copy loads, so the build relies only on the table saved
  // in the stream.
  form.reset();
  TrvlReport copy;
  saved.SetPosition(0);
  copy.LoadFromStream(saved);
  copy.EngineOptions.NewSilentMode = simSilent;
  ASSERT_TRUE(copy.BuildReport()) << copy.ErrorsText();
  std::vector<std::string> texts;
  for (TrvlComponent* c : copy.PreviewPages().GetPage(0)->AllObjects())
    if (auto* m = dynamic_cast<TrvlCustomMemoView*>(c)) texts.push_back(m->Text());
  // Values in Chinese from the database must come through the build unchanged.
  for (const char* want : {"华东", "华北", "钢笔", "计算器", "2772"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(want)), texts.end()) << want;
}

TEST_F(StdWizardTest, TwoGroupsGetFootersFromTheBottomUp) {
  ASSERT_TRUE(RunWizard([&](QDialog* d) {
    Choose(d, "DataSetsLB", "Sales");
    Press(d, "AddAllB");
    Choose(d, "GroupFieldsLB", "region");
    Press(d, "AddGroupB");
    Choose(d, "GroupFieldsLB", "city");
    Press(d, "AddGroupB");
    // Fitting is switched off, so the columns keep their natural widths.
    d->findChild<QCheckBox*>(QStringLiteral("FitCB"))->setChecked(false);
  }));
  // The designer stacks the bands; both footers come after the data band.
  ASSERT_EQ(All<TrvlGroupFooter>().size(), 2u);
  // Both footers lie below the one master data band's top.
  for (TrvlGroupFooter* f : All<TrvlGroupFooter>()) EXPECT_GT(f->Top(), All<TrvlMasterData>()[0]->Top());
  std::vector<std::string> conditions;
  for (TrvlGroupHeader* g : All<TrvlGroupHeader>()) conditions.push_back(g->Condition);
  // The conditions follow the order in which the groups were added: region, then city.
  EXPECT_EQ(conditions, (std::vector<std::string>{"Sales.\"region\"", "Sales.\"city\""}));
}

// As generated, before the designer arranges them: the footers stand at the
// bottom of the page, the innermost group's lowest.
TEST(WizardReport, GroupFootersAt1000And970WithoutColumnsForGroupFields) {
  TrvlUserDataSet data;
  data.SetUserName("Marks");
  data.Fields = {"class", "name", "mark"};
  TrvlReport r;
  MakeEmptyReport(r);
  TrvlStyleSheet sheet;
  BuiltInWizardStyleSheet(sheet);
  ASSERT_EQ(sheet.GetList(), (std::vector<std::string>{"Ravelle", "Standard", "Soft gray", "Corporate"}));
  TrvlWizardSettings s;
  s.DataSet = &data;
  s.Fields = {"class", "name", "mark"};
  s.Groups = {"name", "class"};
  // Item 1 of the built-in list is "Standard", which the report's style name must show afterwards.
  s.Style = &sheet.Items(1);
  BuildWizardReport(r, s);
  std::vector<std::pair<double, std::string>> footers;
  int dataTexts = 0;
  for (TrvlComponent* c : r.AllObjects()) {
    if (dynamic_cast<TrvlGroupFooter*>(c)) footers.push_back({c->Top(), c->Name()});
    // Only memos with the "Data" style count; name and class are group fields, so mark must be the
    // one data column.
    if (auto* m = dynamic_cast<TrvlMemoView*>(c); m && m->Style == "Data") {
      ++dataTexts;
      EXPECT_EQ(m->DataField, "mark");
    }
  }
  std::sort(footers.begin(), footers.end());
  ASSERT_EQ(footers.size(), 2u);
  // Sorted by top: one footer at 970, the other at 1000.
  EXPECT_EQ(footers[0].first, 970);
  EXPECT_EQ(footers[1].first, 1000);
  EXPECT_EQ(dataTexts, 1) << "group fields are no columns";
  EXPECT_EQ(r.Styles().Name, "Standard");
}

// Columnar: no page header; per column a label and its value side by side,
// one row below the other; no data source binds nothing and still builds
// the frame of the report.
TEST(WizardReport, ColumnarPairsAndNoDataSource) {
  TrvlUserDataSet data;
  data.SetUserName("Marks");
  data.Fields = {"name", "mark"};
  TrvlReport r;
  MakeEmptyReport(r);
  TrvlWizardSettings s;
  s.DataSet = &data;
  s.Fields = {"name", "mark"};
  s.Columnar = true;
  BuildWizardReport(r, s);
  int headers = 0;
  std::vector<TrvlMemoView*> labels, values;
  for (TrvlComponent* c : r.AllObjects()) {
    if (dynamic_cast<TrvlPageHeader*>(c)) ++headers;
    if (auto* m = dynamic_cast<TrvlMemoView*>(c); m && dynamic_cast<TrvlMasterData*>(m->Parent()))
      (m->DataField.empty() ? labels : values).push_back(m);
  }
  EXPECT_EQ(headers, 0);
  ASSERT_EQ(labels.size(), 2u);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(labels[1]->Text(), "mark");
  // Rows are 5 * 3.77953 apart; a value stands on its label's row, to the right of the label's
  // width plus the same gap.
  EXPECT_NEAR(labels[1]->Top() - labels[0]->Top(), 5 * 3.77953, 1e-6);
  EXPECT_EQ(values[1]->Top(), labels[1]->Top());
  EXPECT_NEAR(values[0]->Left(), labels[0]->Width() + 5 * 3.77953, 1e-6);
  // Each value is an expression naming the dataset's user name and the quoted field.
  EXPECT_EQ(values[1]->Text(), "[Marks.\"mark\"]");

  TrvlReport empty;
  MakeEmptyReport(empty);
  // Default settings carry no dataset: no entry is added to DataSets, yet one master band is
  // built, bound to nothing.
  BuildWizardReport(empty, TrvlWizardSettings{});
  EXPECT_TRUE(empty.DataSets.empty());
  int bands = 0;
  for (TrvlComponent* c : empty.AllObjects())
    if (auto* b = dynamic_cast<TrvlMasterData*>(c)) {
      ++bands;
      EXPECT_EQ(b->DataSet(), nullptr);
    }
  EXPECT_EQ(bands, 1);
}

// Dot-matrix columns are whole cells with room for their header (a Chinese
// character takes two cells, as on a character printer); fitted to a narrow
// page they shrink by their data's excess and never pass the page; a
// columnar value ends at the page; and a report page is no dot-matrix page.
TEST(WizardReport, DotMatrixColumnsAreWholeCellsThatFitThePage) {
  TrvlUserDataSet data;  // every field 10 characters wide
  data.SetUserName("Sales");
  data.Fields = {"地区", "product", "amount"};
  TrvlStyleSheet sheet;
  BuiltInWizardStyleSheet(sheet);
  TrvlWizardSettings s;
  s.DataSet = &data;
  s.Fields = data.Fields;
  s.DotMatrix = true;
  // A style is given on purpose, to show that a dot-matrix build still leaves the report with no
  // styles.
  s.Style = &sheet.Items(0);  // a dot-matrix report takes none
  for (bool columnar : {false, true}) {
    SCOPED_TRACE(columnar ? "columnar" : "tabular");
    TrvlReport r;
    TrvlReportPage* page = MakeEmptyReport(r, true);
    page->SetPaperWidth(50);  // 20 cells, 18 between the margins
    s.Columnar = columnar;
    BuildWizardReport(r, s);
    EXPECT_EQ(r.Styles().Count(), 0);
    const double usable = page->PrintableWidth();
    EXPECT_NEAR(usable, 18 * rv1CharX, 1e-6);
    std::vector<TrvlDMPMemoView*> cells;
    for (TrvlComponent* c : r.AllObjects())
      if (auto* m = dynamic_cast<TrvlDMPMemoView*>(c); m && dynamic_cast<TrvlMasterData*>(m->Parent()))
        cells.push_back(m);
    if (!columnar) {
      // Natural 10 + 10 + 10 cells; the headers need 4, 7 and 6.
      ASSERT_EQ(cells.size(), 3u);
      // Header needs in cells: "地区" is two Chinese characters of two cells each, so 4; "product"
      // needs 7 and "amount" 6.
      const double need[3] = {4, 7, 6};
      double x = 0;
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(OnGrid(cells[i]->Width(), rv1CharX)) << i;
        EXPECT_GE(cells[i]->Width() + 1e-6, need[i] * rv1CharX) << i;
        EXPECT_NEAR(cells[i]->Left(), x, 1e-6) << i << ": columns side by side";
        EXPECT_EQ(cells[i]->Top(), 0) << i << ": one row";
        x += cells[i]->Width();
      }
      // The columns together stay within the 18 usable cells.
      EXPECT_LE(x, usable + 1e-6);
    } else {
      ASSERT_EQ(cells.size(), 6u);  // label, value per field
      for (TrvlDMPMemoView* m : cells) EXPECT_LE(m->Left() + m->Width(), usable + 1e-6) << m->Text();
      // Each label is at least as wide as the widest label, "product" with 7 cells.
      EXPECT_GE(cells[0]->Width() + 1e-6, 7 * rv1CharX) << "the labels are as wide as the widest";
      // A value starts one cell to the right of its label.
      EXPECT_NEAR(cells[1]->Left(), cells[0]->Width() + rv1CharX, 1e-6) << "one cell between label and value";
    }
  }
  TrvlReport plain;
  MakeEmptyReport(plain);
  // The settings still ask for dot-matrix, but this report was made without the dot-matrix flag,
  // so the build throws and the report stays non-dot-matrix.
  EXPECT_THROW(BuildWizardReport(plain, s), Exception);
  EXPECT_FALSE(plain.DotMatrixReport);
}

TEST_F(StdWizardTest, FieldListsMoveAndEveryChangeResetsTheGroups) {
  auto texts = [](QDialog* d, const char* name) {
    QStringList out;
    auto* l = d->findChild<QListWidget*>(QString::fromLatin1(name));
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
  };
  EXPECT_FALSE(RunWizard([&](QDialog* d) {
    Choose(d, "DataSetsLB", "Sales");
    Choose(d, "AvailableFieldsLB", "city");
    Press(d, "AddB");
    EXPECT_EQ(texts(d, "SelectedFieldsLB"), QStringList{"city"});
    // After city moves, the current available entry is amount, the one that followed city.
    EXPECT_EQ(d->findChild<QListWidget*>(QStringLiteral("AvailableFieldsLB"))->currentItem()->text(), "amount")
        << "the selection stays near the moved entry";
    Press(d, "AddAllB");
    // AddAllB appends the remaining fields after city in their available order.
    EXPECT_EQ(texts(d, "SelectedFieldsLB"), (QStringList{"city", "region", "amount"}));
    Choose(d, "SelectedFieldsLB", "region");
    Press(d, "RemoveB");
    EXPECT_EQ(texts(d, "AvailableFieldsLB"), QStringList{"region"});
    // The group candidates follow the selected fields, so removing region takes it out of
    // GroupFieldsLB too.
    EXPECT_EQ(texts(d, "GroupFieldsLB"), (QStringList{"city", "amount"}));
    Choose(d, "GroupFieldsLB", "city");
    Press(d, "AddGroupB");
    EXPECT_EQ(texts(d, "GroupsLB"), QStringList{"city"});
    Choose(d, "SelectedFieldsLB", "city");
    Press(d, "FieldDownB");
    EXPECT_EQ(texts(d, "SelectedFieldsLB"), (QStringList{"amount", "city"}));
    EXPECT_EQ(d->findChild<QListWidget*>(QStringLiteral("SelectedFieldsLB"))->currentItem()->text(), "city");
    // Moving a field down clears the groups already chosen.
    EXPECT_TRUE(texts(d, "GroupsLB").isEmpty()) << "reordering the fields starts the groups anew";
    Press(d, "RemoveAllB");
    EXPECT_EQ(texts(d, "AvailableFieldsLB"), (QStringList{"region", "city", "amount"}));
    EXPECT_TRUE(texts(d, "SelectedFieldsLB").isEmpty());
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("BackB"))->isEnabled()) << "on the first step";
  }, false));
}

TEST_F(StdWizardTest, CancelGivesBackThePreviousReport) {
  for (const char* wizard : {"TrvlStdWizard", "TrvlDotMatrixWizard"})
    for (bool modified : {true, false}) {
      SCOPED_TRACE(std::string(wizard) + (modified ? " modified" : " unmodified"));
      // Both wizards are run with and without unsaved changes; each cancel must bring back Memo1,
      // the non-dot-matrix Page1 and the earlier modified flag.
      form->SetModified(modified);  // (the new-item dialog asks to save first; the wizard itself does not)
      EXPECT_FALSE(RunWizard([&](QDialog*) {
        EXPECT_EQ(report.FindObject("Memo1"), nullptr) << "the dialog starts a new report";
        EXPECT_EQ(report.DotMatrixReport, std::string(wizard) == "TrvlDotMatrixWizard");
      }, false, wizard));
      EXPECT_NE(report.FindObject("Memo1"), nullptr);
      EXPECT_FALSE(report.DotMatrixReport);
      auto* page = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
      ASSERT_NE(page, nullptr);
      EXPECT_FALSE(page->IsDotMatrixPage());
      EXPECT_EQ(form->Modified(), modified);
    }
}

// Pictures for people to look at: with LUMENO_DESIGNER_SHOTS set to a folder,
// the new-item dialog, each step of the standard wizard on a sales list and
// the designer with the result are saved there, and so is the generated
// template ("wizard-sales.rvt", its data "wizard-sales.csv" for rvl build
// --csv). Skipped otherwise.
TEST_F(StdWizardTest, ScreenshotsForReview) {
  const QString shots = qEnvironmentVariable("LUMENO_DESIGNER_SHOTS");
  if (shots.isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  auto save = [&](QWidget* w, const QString& name) {
    QApplication::processEvents();
    w->grab().save(QDir(shots).filePath(name));
  };
  std::vector<std::string> rows;
  const char* regions[3] = {"华北", "华东", "华南"};
  const char* cities[3][2] = {{"北京", "天津"}, {"上海", "杭州"}, {"广州", "深圳"}};
  // Sixty rows: the region cycles through three, the city alternates every three rows, products
  // run P100 to P159, and amounts are 100 + (i * 37) % 900, so they stay between 100 and 999.
  for (int i = 0; i < 60; ++i)
    rows.push_back(std::string(regions[i % 3]) + "," + cities[i % 3][(i / 3) % 2] + ",P" + std::to_string(100 + i) +
                   "," + std::to_string(100 + (i * 37) % 900));
  // Whole lines are sorted and start with the region, so rows of one region end up next to each
  // other.
  std::sort(rows.begin(), rows.end());  // grouped by region
  std::string csv = "region,city,product,amount\n";
  for (const std::string& r : rows) csv += r + "\n";
  const QString csvFile = QDir(shots).filePath("wizard-sales.csv");
  WriteText(csvFile, csv);
  auto salesCursor = CreateCsvCursor(csvFile.toStdString());
  salesCursor->Open();
  TrvlDBDataset cliSales;  // the name rvl build gives its --csv data
  cliSales.SetName("rvlDBDataset1");
  cliSales.DataSource = [&] { return salesCursor.get(); };

  OnNextDialog([&](QDialog* d) {
    save(d, "wizard-new-item.png");
    ClickButton(d, QDialogButtonBox::Cancel);
  });
  form->Action("NewItemCmd")->trigger();
  ASSERT_TRUE(RunWizard([&](QDialog* d) {
    d->resize(640, 440);
    // Selects the dataset under its name rvlDBDataset1, which is what the CLI gives its CSV data.
    Choose(d, "DataSetsLB", "rvlDBDataset1");
    save(d, "wizard-step1.png");
    Press(d, "NextB");
    for (const char* f : {"region", "city", "product", "amount"}) {
      Choose(d, "AvailableFieldsLB", f);
      Press(d, "AddB");
    }
    save(d, "wizard-step2.png");
    Press(d, "NextB");
    Choose(d, "GroupFieldsLB", "region");
    Press(d, "AddGroupB");
    save(d, "wizard-step3.png");
    Press(d, "NextB");
    d->findChild<QRadioButton*>(QStringLiteral("LandscapeRB"))->setChecked(true);
    save(d, "wizard-step4.png");
    Press(d, "NextB");
    Choose(d, "StylesLB", "Ravelle");
    save(d, "wizard-step5.png");
  }));
  form->resize(1400, 900);
  save(form.get(), "wizard-designer.png");
  // The template is saved next to the CSV, so the two can be built together.
  report.SaveToFile(QDir(shots).filePath("wizard-sales.rvt").toStdString());
}

}  // namespace
