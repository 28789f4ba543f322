// The system-text dialog with its aggregate texts, the highlight editor (its
// own dialog, the text editor's tab and the text toolbar's button), and the
// data band and group editors: plain rules from tables, the dialogs as real
// widgets, and the designer's Edit reaching each of them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "designer_fixture.h"
#include "rvlBandEditors.h"
#include "rvlDBSet.h"
#include "rvlDataTree.h"
#include "rvlHighlightEditor.h"
#include "rvlMemoEditor.h"
#include "rvlSysMemoEditor.h"
#include "type_text.h"

namespace {

// A click on a check box's indicator (its middle may lie past its caption).
void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2)); }

TEST(SysMemoText, AggregateTexts) {
  struct Case {
    TrvlAggregateParts parts;
    const char* expected;
  } cases[] = {
      {{"SUM", "Sales", "Amount", "", "MasterData1", true, false}, "SUM(<Sales.\"Amount\">,MasterData1,1)"},
      {{"SUM", "Sales", "Amount", "", "MasterData1", true, true}, "SUM(<Sales.\"Amount\">,MasterData1,3)"},
      {{"MAX", "Sales", "Amount", "<Sales.\"Amount\"> * 2", "MasterData1", false, false},
       "MAX(<Sales.\"Amount\"> * 2,MasterData1)"},
      // Without a band the flags have nowhere to go.
      {{"AVG", "Sales", "Amount", "", "", false, true}, "AVG(<Sales.\"Amount\">)"},
      {{"COUNT", "Sales", "Amount", "x", "MasterData1", false, false}, "COUNT(MasterData1)"},
      {{"COUNT", "", "", "", "", false, false}, "COUNT()"},
      {{"COUNT", "", "", "", "", false, true}, "COUNT(,2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(AggregateText(c.parts), c.expected) << c.expected;
}

// Only a line break that is there goes: a text without one keeps its end.
TEST(SysMemoText, TrailingBreak) {
  EXPECT_EQ(WithoutTrailingBreak("[DATE]\r\n"), "[DATE]");
  EXPECT_EQ(WithoutTrailingBreak("[DATE]\n"), "[DATE]");
  EXPECT_EQ(WithoutTrailingBreak("[DATE]"), "[DATE]");
  EXPECT_EQ(WithoutTrailingBreak("a\r\nb"), "a\r\nb");
  EXPECT_EQ(WithoutTrailingBreak(""), "");
}

// A report page with a master band on a user source "Sales" (Region,
// Amount) and another source "Names" (Name).
class BandDialogsTest : public DesignerTest {
 protected:
  void SetUp() override {
    page = AddPage(report);
    TrvlComponent* data = report.Objects().front();
    sales = AddUserSource(data, "Sales", {"Region", "Amount"});
    names = AddUserSource(data, "Names", {"Name"});
    report.AddDataSet(sales);
    report.AddDataSet(names);
    group = AddBand<TrvlGroupHeader>(page, "GroupHeader1", 40, 30);
    master = AddBand<TrvlMasterData>(page, "MasterData1", 120, 100);
    memo = AddMemo(master, "Memo1", 20, 20, 120, 20, "[Sales.\"Amount\"]");
  }
  static QStringList Items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }
  TrvlReportPage* page = nullptr;
  TrvlUserDataSet* sales = nullptr;
  TrvlUserDataSet* names = nullptr;
  TrvlGroupHeader* group = nullptr;
  TrvlMasterData* master = nullptr;
  TrvlMemoView* memo = nullptr;
};

TEST_F(BandDialogsTest, SystemTextModesFollowTheText) {
  struct Case {
    const char* text;
    const char* mode;
    const char* shown;
  } cases[] = {
      {"[DATE]\r\n", "system", "[DATE]"},
      {"", "system", ""},
      {"[PAGE#] of [TOTALPAGES#]", "system", "[PAGE#] of [TOTALPAGES#]"},
      {"Total: [SUM(x)]\r\n", "text", "Total: [SUM(x)]"},
  };
  for (const Case& c : cases) {
    TrvlSysMemoEditorForm form(&report, page);
    form.Text = c.text;
    form.show();
    const bool system = std::string(c.mode) == "system";
    EXPECT_EQ(form.SystemMode()->isChecked(), system) << c.text;
    EXPECT_EQ(form.TextMode()->isChecked(), !system) << c.text;
    EXPECT_EQ((system ? form.SystemBox()->currentText() : form.TextEdit()->text()).toStdString(), c.shown);
    EXPECT_TRUE(form.Sample()->text().isEmpty());
    form.reject();
    EXPECT_EQ(form.Text, c.text);  // Cancel hands back what came in
  }
  EXPECT_EQ(Items(TrvlSysMemoEditorForm(&report, page).SystemBox()),
            (QStringList{"[DATE]", "[TIME]", "[PAGE#]", "[TOTALPAGES#]", "[PAGE#] of [TOTALPAGES#]", "[LINE#]"}));
}

// Aggregate mode: only the aggregate part, the sample follows the controls,
// changing the field clears the expression, OK gives the bracketed call.
TEST_F(BandDialogsTest, AggregateModeBuildsTheCall) {
  TrvlSysMemoEditorForm form(&report, page);
  form.AggregateOnly = true;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("插入合计"));
  EXPECT_FALSE(form.SystemMode()->isVisible());
  EXPECT_FALSE(form.SystemBox()->isVisible());
  EXPECT_FALSE(form.TextEdit()->isVisible());
  EXPECT_EQ(Items(form.BandBox()), (QStringList{"", "MasterData1"}));
  EXPECT_EQ(Items(form.DataSetBox()), (QStringList{"Sales", "Names"}));
  EXPECT_EQ(Items(form.FieldBox()), (QStringList{"Region", "Amount"}));
  form.FieldBox()->setCurrentIndex(1);
  form.BandBox()->setCurrentIndex(1);
  Tick(form.InvisibleBox());
  EXPECT_EQ(form.Sample()->text(), QStringLiteral("SUM(<Sales.\"Amount\">,MasterData1,1)"));
  form.ExpressionEdit()->setText(QStringLiteral("<Sales.\"Amount\"> * 2"));
  EXPECT_EQ(form.Sample()->text(), QStringLiteral("SUM(<Sales.\"Amount\"> * 2,MasterData1,1)"));
  form.DataSetBox()->setCurrentIndex(1);
  EXPECT_TRUE(form.ExpressionEdit()->text().isEmpty());
  EXPECT_EQ(Items(form.FieldBox()), (QStringList{"Name"}));
  form.FunctionBox()->setCurrentText(QStringLiteral("COUNT"));
  form.BandBox()->setCurrentIndex(0);
  ClickButton(&form, QDialogButtonBox::Ok);
  EXPECT_EQ(form.Text, "[COUNT(,1)]");
}

// The text editor's Insert Aggregate opens the dialog in aggregate mode and
// puts its result where the caret is.
TEST_F(BandDialogsTest, TextEditorInsertsAnAggregate) {
  memo->SetText("Total: ");
  TrvlMemoEditorForm editor(*memo, &report);
  editor.AggregateDialog = [] { return std::string("[SUM(<Sales.\"Amount\">)]"); };
  editor.show();
  editor.Edit()->moveCursor(QTextCursor::End);
  editor.Action("AggregateB")->trigger();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("Total: [SUM(<Sales.\"Amount\">)]"));
  editor.AggregateDialog = [] { return std::string(); };  // cancelled: nothing
  editor.Action("AggregateB")->trigger();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("Total: [SUM(<Sales.\"Amount\">)]"));
  EXPECT_TRUE(editor.Action("AggregateB")->isEnabled());
}

// Transparent holds no colour and greys the colour button; Other with a
// picked colour; OK writes the condition, the object's font with the chosen
// style and colour, and the background; Cancel writes nothing.
TEST_F(BandDialogsTest, HighlightEditorWritesOnlyOnOk) {
  memo->Font().SetName("SimSun");
  memo->Font().SetSize(14);
  memo->Highlight.Condition = "Value > 10";
  memo->Highlight.Color = clNone;
  for (bool ok : {false, true}) {
    TrvlHighlightEditorForm form(*memo, &report);
    TrvlHighlightEditorPanel* panel = form.Panel();
    panel->ColorPicker = [](long long& color) {
      color = 0x00FF00;
      return true;
    };
    form.show();
    EXPECT_EQ(panel->Condition()->text(), QStringLiteral("Value > 10"));
    EXPECT_TRUE(panel->Transparent()->isChecked());
    EXPECT_FALSE(panel->BackColorButton()->isEnabled());
    QTest::mouseClick(panel->Other(), Qt::LeftButton);
    ASSERT_TRUE(panel->BackColorButton()->isEnabled());
    QTest::mouseClick(panel->BackColorButton(), Qt::LeftButton);
    EXPECT_EQ(panel->BackColor(), 0x00FF00);
    Tick(panel->Bold());
    panel->ColorPicker = [](long long& color) {
      color = 0x0000FF;
      return true;
    };
    QTest::mouseClick(panel->FontColorButton(), Qt::LeftButton);
    panel->Condition()->setText(QStringLiteral("Value > 20"));
    ClickButton(&form, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    const TrvlHighlight& h = memo->Highlight;
    EXPECT_EQ(h.Condition, ok ? "Value > 20" : "Value > 10");
    EXPECT_EQ(h.Color, ok ? 0x00FF00 : clNone);
    if (ok) {
      EXPECT_EQ(h.Font.Name(), "SimSun");
      EXPECT_EQ(h.Font.Size(), 14);
      EXPECT_EQ(h.Font.Style(), static_cast<uint32_t>(fsBold));
      EXPECT_EQ(h.Font.Color(), 0x0000FF);
    }
  }
  // Back to Transparent: no background colour.
  TrvlHighlightEditorForm form(*memo, &report);
  form.show();
  EXPECT_TRUE(form.Panel()->Other()->isChecked());
  QTest::mouseClick(form.Panel()->Transparent(), Qt::LeftButton);
  ClickButton(&form, QDialogButtonBox::Ok);
  EXPECT_EQ(memo->Highlight.Color, clNone);
}

// The text editor's Highlight tab is the same editor, written on OK with the text.
TEST_F(BandDialogsTest, TextEditorHighlightTab) {
  for (bool ok : {false, true}) {
    TrvlMemoEditorForm editor(*memo, &report);
    editor.show();
    ASSERT_EQ(editor.Tabs()->count(), 3);
    EXPECT_EQ(editor.Tabs()->tabText(2), QStringLiteral("突显"));
    editor.Tabs()->setCurrentIndex(2);
    editor.HighlightPanel()->Condition()->setText(QStringLiteral("<Sales.\"Amount\"> > 100"));
    ClickButton(&editor, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    EXPECT_EQ(memo->Highlight.Condition, ok ? "<Sales.\"Amount\"> > 100" : "") << ok;
  }
}

// The text toolbar's highlight button edits the first selected text and
// gives the result to every selected text.
TEST_F(BandDialogsTest, HighlightButtonAppliesToEverySelectedText) {
  TrvlMemoView* second = AddMemo(master, "Memo2", 200, 20, 120, 20, "x");
  Open();
  Click(ws, CentreOf(memo));
  Click(ws, CentreOf(second), Qt::ShiftModifier);
  ASSERT_EQ(SelectedNames(), (std::vector<std::string>{"Memo1", "Memo2"}));
  QAction* button = form->Action("HighlightB");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  OnNextDialog([](QDialog* d) {
    d->findChild<QLineEdit*>(QStringLiteral("ConditionE"))->setText(QStringLiteral("Value < 0"));
    Tick(d->findChild<QCheckBox*>(QStringLiteral("ItalicCB")));
    ClickButton(d, QDialogButtonBox::Ok);
  });
  button->trigger();
  for (const char* name : {"Memo1", "Memo2"}) {
    auto* m = dynamic_cast<TrvlMemoView*>(Find(name));
    EXPECT_EQ(m->Highlight.Condition, "Value < 0") << name;
    EXPECT_EQ(m->Highlight.Font.Style(), static_cast<uint32_t>(fsItalic)) << name;
  }
  EXPECT_TRUE(form->Modified());
}

// Sorted sources after "[未指定]"; a source resets the band's own count;
// OK writes, Cancel does not; a double click is OK.
TEST_F(BandDialogsTest, DataBandEditor) {
  master->SetRowCount(5);
  {
    TrvlDataBandEditorForm form(*master, report);
    form.show();
    QStringList shown;
    for (int i = 0; i < form.Sources()->count(); ++i) shown << form.Sources()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{"[未指定]", "Names", "Sales"}));
    EXPECT_EQ(form.Sources()->currentRow(), 0);
    EXPECT_EQ(form.RowCountBox()->value(), 5);
    ClickItem(form.Sources(), 2);
    EXPECT_EQ(form.RowCountBox()->value(), 0);
    ClickButton(&form, QDialogButtonBox::Cancel);
  }
  EXPECT_EQ(master->DataSet(), nullptr);
  EXPECT_EQ(master->RowCount(), 5);
  {
    TrvlDataBandEditorForm form(*master, report);
    form.show();
    QListWidget* list = form.Sources();
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(master->DataSet(), sales);
  EXPECT_EQ(master->RowCount(), 0);
  {
    TrvlDataBandEditorForm form(*master, report);
    form.show();
    EXPECT_EQ(form.Sources()->currentRow(), 2);
    ClickItem(form.Sources(), 0);
    form.RowCountBox()->setValue(3);
    ClickButton(&form, QDialogButtonBox::Ok);
  }
  EXPECT_EQ(master->DataSet(), nullptr);
  EXPECT_EQ(master->RowCount(), 3);
}

TEST_F(BandDialogsTest, GroupEditorModesFollowTheCondition) {
  struct Case {
    const char* condition;
    bool fieldMode;
    const char* source;
    const char* field;
  } cases[] = {
      {"", true, "", ""},
      {"Sales.\"Region\"", true, "Sales", "Region"},
      {"Unknown.\"Region\"", false, "", ""},     // a source the report does not know
      {"Sales.\"a\" + Sales.\"b\"", false, "", ""},  // an expression, not a field
      {"Copy(<Sales.\"Region\">, 1, 1)", false, "", ""},
  };
  for (const Case& c : cases) {
    group->Condition = c.condition;
    TrvlGroupEditorForm form(*group, report);
    form.show();
    EXPECT_EQ(form.FieldMode()->isChecked(), c.fieldMode) << c.condition;
    EXPECT_EQ(form.DataSetBox()->currentText().toStdString(), c.source) << c.condition;
    EXPECT_EQ(form.FieldBox()->currentText().toStdString(), c.field) << c.condition;
    if (!c.fieldMode) {
      EXPECT_EQ(form.ExpressionEdit()->text().toStdString(), c.condition);
    }
    form.reject();
  }
}

// OK writes the condition and the options; Show in outline copies the new
// condition, unchecking it clears the outline text; Cancel writes nothing.
TEST_F(BandDialogsTest, GroupEditorWritesOnOk) {
  group->Condition = "Sales.\"Region\"";
  group->OutlineText = "Sales.\"Region\"";
  {
    TrvlGroupEditorForm form(*group, report);
    form.show();
    form.FieldBox()->setCurrentIndex(1);
    Tick(form.NewPageBox());
    ClickButton(&form, QDialogButtonBox::Cancel);
  }
  EXPECT_EQ(group->Condition, "Sales.\"Region\"");
  EXPECT_FALSE(group->StartNewPage);
  {
    TrvlGroupEditorForm form(*group, report);
    form.show();
    form.DataSetBox()->setCurrentIndex(form.DataSetBox()->findText(QStringLiteral("Names")));
    EXPECT_EQ(form.FieldBox()->currentText(), QStringLiteral("Name"));
    Tick(form.NewPageBox());
    Tick(form.KeepTogetherBox());
    ClickButton(&form, QDialogButtonBox::Ok);
  }
  EXPECT_EQ(group->Condition, "Names.\"Name\"");
  EXPECT_EQ(group->OutlineText, "Names.\"Name\"");
  EXPECT_TRUE(group->StartNewPage);
  EXPECT_TRUE(group->KeepTogether);
  {
    TrvlGroupEditorForm form(*group, report);
    form.show();
    form.ExpressionMode()->setChecked(true);
    form.ExpressionEdit()->setText(QStringLiteral("Copy(<Names.\"Name\">, 1, 1)"));
    Tick(form.OutlineBox());
    ClickButton(&form, QDialogButtonBox::Ok);
  }
  EXPECT_EQ(group->Condition, "Copy(<Names.\"Name\">, 1, 1)");
  EXPECT_EQ(group->OutlineText, "");
}

// Double-clicking a data band, a group header and a system text in the
// workspace opens its dialog; OK marks the report modified.
TEST_F(BandDialogsTest, DoubleClickOpensTheBandAndSystemTextDialogs) {
  auto* sys = new TrvlSysMemoView(master);
  sys->SetName("SysMemo1");
  sys->SetBounds(200, 20, 120, 20);
  sys->SetText("[DATE]");
  Open();
  // Bands are picked by their caption, views anywhere on them.
  auto doubleClick = [&](TrvlComponent* c) {
    const QPointF at = dynamic_cast<TrvlBand*>(c) ? At(30, c->Top() - ws->BandCaptionHeight() / 2) : CentreOf(c);
    Click(ws, at);
    ASSERT_EQ(SelectedNames(), std::vector<std::string>{c->Name()});
    QTest::mouseDClick(ws, Qt::LeftButton, Qt::NoModifier, at.toPoint());
  };
  QString title;
  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    d->findChild<QComboBox*>(QStringLiteral("SystemCB"))->setCurrentIndex(2);
    ClickButton(d, QDialogButtonBox::Ok);
  });
  doubleClick(sys);
  EXPECT_EQ(title, QStringLiteral("系统备忘"));
  EXPECT_EQ(dynamic_cast<TrvlSysMemoView*>(Find("SysMemo1"))->Text(), "[PAGE#]");
  EXPECT_TRUE(form->Modified());

  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    auto* list = d->findChild<QListWidget*>(QStringLiteral("DataSetsLB"));
    ClickItem(list, 2);
    ClickButton(d, QDialogButtonBox::Ok);
  });
  doubleClick(master);
  EXPECT_EQ(title, QStringLiteral("选取数据库"));
  EXPECT_EQ(dynamic_cast<TrvlMasterData*>(Find("MasterData1"))->DataSet(), sales);

  OnNextDialog([&](QDialog* d) {
    title = d->windowTitle();
    ClickButton(d, QDialogButtonBox::Ok);
  });
  doubleClick(group);
  EXPECT_EQ(title, QStringLiteral("群组"));
}

}  // namespace

namespace {

// The expression editor's data tree: a double click puts the item's text at
// the caret; the tab shown is kept for the next editor.
TEST_F(BandDialogsTest, ExpressionEditorDataTree) {
  {
    TrvlExprEditorForm form(&report);
    form.show();
    QTreeWidget* tree = form.DataTree()->Tree(TrvlDataTreeForm::tabData);
    const QList<QTreeWidgetItem*> found = tree->findItems(QStringLiteral("Amount"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    QTreeWidgetItem* field = found.front();
    tree->scrollToItem(field);
    form.Edit()->setPlainText(QStringLiteral("1 + "));
    form.Edit()->moveCursor(QTextCursor::End);
    const QPoint at = tree->visualItemRect(field).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(form.Edit()->toPlainText().startsWith(QStringLiteral("1 + ")));
    EXPECT_TRUE(form.Edit()->toPlainText().contains(QStringLiteral("Sales.\"Amount\""))) << form.Edit()->toPlainText().toStdString();
    form.DataTree()->SetCurrentTab(TrvlDataTreeForm::tabFunctions);
    form.reject();
  }
  TrvlExprEditorForm again(&report);
  EXPECT_EQ(again.DataTree()->CurrentTab(), TrvlDataTreeForm::tabFunctions);
}

}  // namespace
