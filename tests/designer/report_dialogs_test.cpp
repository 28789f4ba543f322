// The variables editor, the style editor and the report data dialog on real
// widgets: keys and toolbar commands on the tree and list, names that are
// taken, the expression box, the lines editor, files, and OK against Cancel.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "designer_fixture.h"
#include "rvlFrame.h"
#include "rvlFrameEditor.h"
#include "rvlReportDataForm.h"
#include "rvlRes.h"
#include "rvlStyleEditor.h"
#include "rvlVarEditor.h"

namespace {

// Names come in list order. The expectations show categories stored with a leading blank and
// variables without one.
std::vector<std::string> Names(const TrvlVariables& v) {
  std::vector<std::string> out;
  for (int i = 0; i < v.Count(); ++i) out.push_back(v.Items(i).Name);
  return out;
}

// Matches exact text anywhere in the tree and returns the first match or nullptr. A category's
// node text is matched without the blank its stored name has.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const char* text) {
  const QList<QTreeWidgetItem*> found =
      tree->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The name editor open in `view` (closed ones may linger until deleted).
QLineEdit* OpenEditor(QAbstractItemView* view) {
  // Editors already closed but queued for deletion are deleted here, so the first visible line
  // edit left is the live editor.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QLineEdit* e : view->findChildren<QLineEdit*>())
    if (e->isVisible()) return e;
  return nullptr;
}

// Needs an editor that is already open, from F2, EditName or an add action.
void Rename(QAbstractItemView* view, const QString& text) {
  QLineEdit* editor = OpenEditor(view);
  ASSERT_NE(editor, nullptr) << "the name is being edited";
  editor->setText(text);  // typed text outside ASCII cannot be sent as keys
  // Return commits the edit.
  QTest::keyClick(editor, Qt::Key_Return);
  // The commit, then the list rebuilt after it.
  QApplication::processEvents();
  QApplication::processEvents();
}

class VarEditorTest : public DesignerTest {};

// An empty list shows the vaNoVar placeholder. The new-variable command does nothing while there
// is no category. Insert on an empty tree makes a category, and a second Insert makes a variable
// in it. The flat list holds each category followed by its variables.
TEST_F(VarEditorTest, InsertOnAnEmptyListMakesACategoryThenVariablesJoinIt) {
  TrvlVarEditorForm dialog(report);
  dialog.show();
  QTreeWidget* tree = dialog.Tree();
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), TrvlResources::Instance().Get("vaNoVar"));
  dialog.Action("NewVariableB")->trigger();
  EXPECT_EQ(dialog.Variables.Count(), 0) << "no category to put a variable in";
  tree->setFocus();
  // The first Insert makes the category, the second makes New Variable1 under it.
  QTest::keyClick(tree, Qt::Key_Insert);
  QTest::keyClick(tree, Qt::Key_Insert);
  dialog.Action("NewCategoryB")->trigger();
  QTest::keyClick(tree, Qt::Key_Insert);
  EXPECT_EQ(Names(dialog.Variables),
            (std::vector<std::string>{" New Category1", "New Variable1", " New Category2", "New Variable2"}));
  // Once variables exist, the top node carries the vaVar heading instead.
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), TrvlResources::Instance().Get("vaVar"));
  QTreeWidgetItem* category = FindNode(tree, "New Category1");
  ASSERT_NE(category, nullptr);
  ASSERT_EQ(category->childCount(), 1);
  EXPECT_EQ(category->child(0)->text(0), QStringLiteral("New Variable1"));
  // A new variable while a variable is selected joins that variable's category.
  tree->setCurrentItem(category->child(0));
  // New Variable3 lands at index 2, after New Variable1 and before Category2.
  dialog.NewVariable();
  EXPECT_EQ(Names(dialog.Variables)[2], "New Variable3");
  // Delete takes a category with its variables.
  tree->setCurrentItem(FindNode(tree, "New Category1"));
  // Removes Category1, New Variable1 and New Variable3 together.
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" New Category2", "New Variable2"}));
  // The report still has no variables, since the edits stay in the dialog's Variables.
  EXPECT_TRUE(report.Variables.Count() == 0) << "nothing reaches the report before OK";
}

// A duplicate name raises the vaDupName message and all three names stay. A category can still be
// renamed, and it keeps its leading blank.
TEST_F(VarEditorTest, RenamingToATakenNameKeepsTheOldOne) {
  report.Variables.Add().Name = " 证书";
  // Set stores the expression text; the inner quotes make it a string expression.
  report.Variables.Set("颁发单位", Variant(std::string("'市教育局'")));
  report.Variables.Set("日期", Variant(std::string("Date")));
  TrvlVarEditorForm dialog(report);
  dialog.show();
  QTreeWidget* tree = dialog.Tree();
  tree->setCurrentItem(FindNode(tree, "日期"));
  tree->setFocus();
  // F2 opens the name editor on the current node.
  QTest::keyClick(tree, Qt::Key_F2);
  Rename(tree, QStringLiteral("颁发单位"));
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, TrvlResources::Instance().Get("vaDupName"));
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" 证书", "颁发单位", "日期"}));
  // A free name is taken; a category keeps its leading blank.
  tree->setCurrentItem(FindNode(tree, "证书"));
  // EditName opens the same editor as F2.
  dialog.EditName();
  Rename(tree, QStringLiteral("荣誉"));
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" 荣誉", "颁发单位", "日期"}));
}

// Two passes, Cancel first and then OK, each on a fresh dialog over the report. Text typed into
// the expression box is kept for its variable when the selection moves. Only OK writes it back, so
// the Cancel pass leaves both values as they were.
TEST_F(VarEditorTest, ExpressionIsKeptWhenLeavingAndReachesTheReportOnlyOnOk) {
  report.Variables.Add().Name = " 证书";
  report.Variables.Set("颁发单位", Variant(std::string("''")));
  report.Variables.Set("日期", Variant(std::string("Date")));
  for (bool ok : {false, true}) {
    TrvlVarEditorForm dialog(report);
    dialog.show();
    QTreeWidget* tree = dialog.Tree();
    tree->setCurrentItem(FindNode(tree, "颁发单位"));
    EXPECT_EQ(dialog.Expression()->toPlainText(), QStringLiteral("''"));
    dialog.Expression()->selectAll();
    dialog.Expression()->insertPlainText(QStringLiteral("'市教育局'"));
    tree->setCurrentItem(FindNode(tree, "日期"));
    EXPECT_EQ(dialog.Expression()->toPlainText(), QStringLiteral("Date"));
    // A system variable double-clicked goes in at the caret.
    QTreeWidgetItem* page = FindNode(dialog.DataTree(), "Page#");
    ASSERT_NE(page, nullptr);
    // With the caret at the end, Page# is appended to Date, giving DatePage#.
    dialog.Expression()->moveCursor(QTextCursor::End);
    // The tree's double-click signal is emitted directly, without a mouse event.
    emit dialog.DataTree()->itemDoubleClicked(page, 0);
    QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? "OkB" : "CancelB"), Qt::LeftButton);
    EXPECT_EQ(report.Variables.Get("颁发单位").AsString(), ok ? "'市教育局'" : "''");
    EXPECT_EQ(report.Variables.Get("日期").AsString(), ok ? "DatePage#" : "Date");
  }
  // Calc evaluates the stored expression, so the quoted literal yields the text without its
  // quotes.
  EXPECT_EQ(report.Calc("颁发单位").AsString(), "市教育局");
}

// The lines editor shows each category as a plain line and each variable after one leading blank.
// The returned lines rebuild the list: B becomes the category, the empty line is dropped, y is new
// with an empty value and x keeps its value 1. A is not returned, so it is gone.
TEST_F(VarEditorTest, ListRebuildsEntriesKeepingValues) {
  report.Variables.Add().Name = " A";
  report.Variables.Set("x", Variant(std::string("1")));
  TrvlVarEditorForm dialog(report);
  dialog.LinesDialog = [](QStringList& lines) {
    EXPECT_EQ(lines, (QStringList{QStringLiteral("A"), QStringLiteral(" x")}));
    lines = {QStringLiteral("B"), QString(), QStringLiteral(" y"), QStringLiteral(" x")};
    return true;
  };
  dialog.Action("ListB")->trigger();
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" B", "y", "x"}));
  EXPECT_EQ(dialog.Variables.Get("x").AsString(), "1");
  EXPECT_EQ(dialog.Variables.Get("y").AsString(), "");
}

// Save appends .rvd to the chosen name. Loading that file restores the category and the variable
// after the list has been emptied.
TEST_F(VarEditorTest, SaveAndLoadADictionary) {
  report.Variables.Add().Name = " A";
  report.Variables.Set("x", Variant(std::string("1")));
  const std::string file = dir.filePath(QStringLiteral("vars")).toStdString();
  TrvlVarEditorForm dialog(report);
  dialog.FileDialog = [&](bool) { return file; };
  dialog.Action("SaveB")->trigger();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file + ".rvd")));
  // Both calls empty the list before the load.
  dialog.DeleteSelected();
  dialog.Variables.Clear();
  dialog.FileDialog = [&](bool) { return file + ".rvd"; };
  dialog.Action("LoadB")->trigger();
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" A", "x"}));
  // A file that is no dictionary: a message, the list stays.
  dialog.FileDialog = [&](bool) { return dir.filePath(QStringLiteral("missing.rvd")).toStdString(); };
  dialog.Action("LoadB")->trigger();
  EXPECT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(Names(dialog.Variables), (std::vector<std::string>{" A", "x"}));
}

class StyleEditorTest : public DesignerTest {};

// The colour button is off while there are no styles. Each add opens the new style's name editor.
// A rename to 标题 is kept, and Escape keeps the default names, which come out as Style1 and Style2.
TEST_F(StyleEditorTest, AddRenameDeleteAndTheButtonsFollowTheSelection) {
  TrvlStyleEditorForm dialog(report);
  dialog.show();
  EXPECT_FALSE(dialog.ColorB->isEnabled());
  dialog.Action("AddB")->trigger();
  Rename(dialog.List(), QStringLiteral("标题"));
  dialog.Action("AddB")->trigger();
  // OpenEditor must find the new row's editor; Escape leaves its default name.
  QTest::keyClick(OpenEditor(dialog.List()), Qt::Key_Escape);
  dialog.Action("AddB")->trigger();
  QTest::keyClick(OpenEditor(dialog.List()), Qt::Key_Escape);
  QApplication::processEvents();
  ASSERT_EQ(dialog.Styles.Count(), 3);
  EXPECT_EQ(dialog.Styles.Items(0).Name(), "标题");
  EXPECT_EQ(dialog.Styles.Items(1).Name(), "Style1");
  EXPECT_TRUE(dialog.ColorB->isEnabled());
  // A taken name is refused with the collection's message.
  dialog.List()->setCurrentRow(2);
  dialog.EditName();
  Rename(dialog.List(), QStringLiteral("标题"));
  QApplication::processEvents();
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, "Duplicate name");
  EXPECT_EQ(dialog.Styles.Items(2).Name(), "Style2");
  EXPECT_EQ(dialog.List()->item(2)->text(), QStringLiteral("Style2"));
  // Deleting the last one selects the new last one; deleting all disables the buttons.
  dialog.Action("DeleteB")->trigger();
  EXPECT_EQ(dialog.List()->currentRow(), 1);
  dialog.Action("DeleteB")->trigger();
  // The third delete empties the list, and the font button then turns off.
  dialog.Action("DeleteB")->trigger();
  EXPECT_EQ(dialog.Styles.Count(), 0);
  EXPECT_FALSE(dialog.FontB->isEnabled());
}

// The dialog is opened through the designer's command and runs modally, so singleShot callbacks
// drive it from inside its event loop. Its pickers are replaced by hooks that give colour 0x00FFFF
// and a 26-point font, and a nested callback sets frame type 15 in the frame editor. Cancel, the
// first pass, leaves the style transparent and the designer unmodified. OK changes the style and
// the memo that uses it.
TEST_F(StyleEditorTest, ColourFontAndFrameReachTheReportOnOkAndItsTextObjects) {
  TrvlReportPage* page = AddPage(report);
  auto* band = AddBand<TrvlReportTitle>(page, "ReportTitle1", 0, 80);
  TrvlMemoView* title = AddMemo(band, "Title", 0, 0, 300, 40, "荣誉证书");
  report.Styles().Add().SetName("标题");
  title->Style = "标题";
  Open();
  for (bool ok : {false, true}) {
    // With form.get() as context object, Qt drops the call if the form is destroyed before the
    // timer fires.
    QTimer::singleShot(0, form.get(), [ok] {
      auto* dialog = dynamic_cast<TrvlStyleEditorForm*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->List()->setCurrentRow(0);
      dialog->ColorPicker = [](long long& c) {
        c = 0x00FFFF;
        return true;
      };
      dialog->FontPicker = [](TrvlFont& f) {
        f.SetName("黑体");
        f.SetSize(26);
        return true;
      };
      QTest::mouseClick(dialog->ColorB, Qt::LeftButton);
      QTest::mouseClick(dialog->FontB, Qt::LeftButton);
      // Queued before FrameB is clicked, so it runs once the frame editor's modal loop has
      // started.
      QTimer::singleShot(0, dialog, [] {
        auto* frame = dynamic_cast<TrvlFrameEditorForm*>(QApplication::activeModalWidget());
        ASSERT_NE(frame, nullptr);
        frame->Frame.SetTyp(15);
        frame->accept();
      });
      QTest::mouseClick(dialog->FrameB, Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>(ok ? "OkB" : "CancelB"), Qt::LeftButton);
    });
    // Blocks until the dialog closes, while the callbacks above do the clicks.
    form->Action("ReportStylesCmd")->trigger();
    TrvlStyleItem* style = report.Styles().Find("标题");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->Color, ok ? int64_t{0x00FFFF} : static_cast<int64_t>(clTransparent));
    EXPECT_EQ(style->Font.Name() == "黑体", ok);
    EXPECT_EQ(title->Font().Size() == 26, ok) << "the text object takes the style";
    EXPECT_EQ(title->Frame.Typ() == 15, ok);
    EXPECT_EQ(form->Modified(), ok);
  }
}

// Save with a bare name writes looks.rvy. After Add makes two styles, loading that file replaces
// them with the one saved, A.
TEST_F(StyleEditorTest, SaveAddsTheExtensionAndLoadReplacesTheList) {
  report.Styles().Add().SetName("A");
  TrvlStyleEditorForm dialog(report);
  const std::string file = dir.filePath(QStringLiteral("looks")).toStdString();
  dialog.FileDialog = [&](bool, const std::string&) { return file; };
  dialog.Action("SaveB")->trigger();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(file + ".rvy")));
  dialog.Action("AddB")->trigger();
  dialog.FileDialog = [&](bool, const std::string&) { return file + ".rvy"; };
  dialog.Action("LoadB")->trigger();
  ASSERT_EQ(dialog.Styles.Count(), 1);
  EXPECT_EQ(dialog.Styles.Items(0).Name(), "A");
}

}  // namespace

namespace {

class ReportDataTest : public DesignerTest {};

// Every source the report can reach, sorted, checked when used; another
// report's sources are not offered; OK keeps the checked ones in list order.
TEST_F(ReportDataTest, ListsReachableSourcesAndKeepsTheCheckedOnes) {
  TrvlReportPage* page = AddPage(report);
  (void)page;
  // Two sources sit under the report's first object. Only 名单 is in report.DataSets, so only it
  // starts checked.
  TrvlComponent* data = report.Objects().front();
  TrvlUserDataSet* names = AddUserSource(data, "名单");
  TrvlUserDataSet* classes = AddUserSource(data, "Classes");
  // A source of another report, which must not appear.
  TrvlReport other;
  AddPage(other);
  AddUserSource(other.Objects().front(), "OtherReportSource");
  // Built with a null owner and still listed, as Host. It lives to the end of the test, where
  // report.DataSets points at it.
  TrvlUserDataSet host(nullptr);  // a host's source, belonging to no report
  host.SetName("hostSet");
  host.SetUserName("Host");
  report.AddDataSet(names);
  // Cancel, then OK, each on a fresh dialog. The list is sorted by user name: Classes, Host, 名单.
  // The Cancel pass leaves report.DataSets with 名单 alone, so the OK pass starts the same way and
  // stores all three.
  for (bool ok : {false, true}) {
    TrvlReportDataForm dialog(report);
    dialog.show();
    QStringList shown;
    for (int i = 0; i < dialog.List()->count(); ++i) shown << dialog.List()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Classes"), QStringLiteral("Host"), QStringLiteral("名单")}));
    EXPECT_EQ(dialog.List()->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.List()->item(0)->checkState(), Qt::Unchecked);
    dialog.List()->item(0)->setCheckState(Qt::Checked);
    dialog.List()->item(1)->setCheckState(Qt::Checked);
    // This is the size the later dialog is expected to open with.
    dialog.resize(333, 222);
    QTest::mouseClick(dialog.findChild<QPushButton*>(ok ? "OkB" : "CancelB"), Qt::LeftButton);
  }
  // The sources are stored in list order, not in the order they were added.
  ASSERT_EQ(report.DataSets.size(), 3u);
  EXPECT_EQ(report.DataSets[0]->DataSet.get(), classes);
  EXPECT_EQ(report.DataSets[1]->DataSet.get(), &host);
  EXPECT_EQ(report.DataSets[2]->DataSet.get(), names);
  TrvlReportDataForm again(report);
  EXPECT_EQ(again.size(), QSize(333, 222)) << "the size is remembered";
}

}  // namespace
