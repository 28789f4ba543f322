// The data tree, the report tree, drops of data tree items onto pages and
// into the code, completion, and the code page's script files.
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "designer_fixture.h"
#include "rvlCodeCompletion.h"
#include "rvlDBSet.h"
#include "rvlDataTree.h"
#include "rvlDataTreeDrag.h"
#include "rvlReportTree.h"
#include "rvlScriptFile.h"
#include "rvlSyntaxMemo.h"
#include "rvs_exception.h"

namespace {

// Searches every level of the tree for an item whose text matches exactly and returns the first
// one found, or nullptr when none matches, so callers can assert on the result instead of
// crashing.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& text) {
  const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The shown text drops the leading "function" or "procedure" word. The inserted text keeps only
// the name, with one empty slot per parameter separated by commas. For example, Copy has the three
// parameters s, Index and Count, which gives two commas in "Copy(,,)". A routine with no parameter
// list inserts its bare name.
TEST(DataTreeRules, FunctionTexts) {
  const struct {
    const char* declaration;
    const char* shown;
    const char* inserted;
  } cases[] = {
      {"function IntToStr(i: Integer): String", "IntToStr(i: Integer): String", "IntToStr()"},
      {"function Name(a: Integer; b: String): String", "Name(a: Integer; b: String): String", "Name(,)"},
      {"function Copy(s: String; Index, Count: Integer): String", "Copy(s: String; Index, Count: Integer): String",
       "Copy(,,)"},
      {"function Date: TDateTime", "Date: TDateTime", "Date"},
      {"procedure Beep", "Beep", "Beep"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FunctionShownText(c.declaration), c.shown);
    // The declaration is streamed so that a failure names the case that broke.
    EXPECT_EQ(FunctionInsertText(c.declaration), c.inserted) << c.declaration;
  }
}

// A drop must round-trip through its mime data with every option intact, and InsertField stays
// false because it was never set. A QMimeData holding only plain text must not decode, so an
// ordinary text drag is never taken for a data tree item.
TEST(DataTreeRules, DropsCarryTheirOptionsAndOnlyThePrivateType) {
  TrvlDataTreeDrop drop;
  drop.Text = QStringLiteral("<名单.\"姓名\">");
  drop.DataTab = true;
  drop.InsertCaption = true;
  drop.DisplayWidth = 12;
  std::unique_ptr<QMimeData> data(EncodeDataTreeDrop(drop));
  TrvlDataTreeDrop back;
  ASSERT_TRUE(DecodeDataTreeDrop(data.get(), back));
  EXPECT_EQ(back.Text, drop.Text);
  EXPECT_TRUE(back.DataTab && back.InsertCaption && !back.InsertField);
  EXPECT_EQ(back.DisplayWidth, 12);
  QMimeData plain;
  plain.setText(drop.Text);
  EXPECT_FALSE(DecodeDataTreeDrop(&plain, back));
}

// The same script is stored three ways: as UTF-8, as UTF-8 after the three-byte UTF-8 byte-order
// mark, and in the encoding named by the third entry. Every file must read back as the same UTF-8
// string, so the reader has to detect both the mark and the other encoding.
TEST(ScriptFiles, ReadGuessesTheEncodingAndWriteIsUtf8) {
  QTemporaryDir dir;
  const std::string text = "begin\r\n  ShowMessage('张三');\r\nend.";
  const std::string gb = "begin\r\n  ShowMessage('\xD5\xC5\xC8\xFD');\r\nend.";
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"utf8", text}, {"bom", "\xEF\xBB\xBF" + text}, {"gb18030", gb}};
  for (const auto& f : files) {
    const std::string path = dir.filePath(QString::fromLatin1(f.name)).toStdString();
    QFile out(QString::fromStdString(path));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(f.bytes.data(), static_cast<qint64>(f.bytes.size()));
    out.close();
    // The file name is streamed so that a failure tells which encoding case went wrong.
    EXPECT_EQ(ReadScriptFile(path), text) << f.name;
  }
  const std::string saved = dir.filePath(QStringLiteral("saved.pas")).toStdString();
  // The saved file is read twice. ReadScriptFile must give the text back, and the raw bytes must
  // equal it exactly, so the "\r\n" endings are kept and no mark is prepended.
  WriteScriptFile(saved, text);
  EXPECT_EQ(ReadScriptFile(saved), text);
  QFile in(QString::fromStdString(saved));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll().toStdString(), text) << "UTF-8 without a byte-order mark";
  // A missing file throws Exception rather than yielding an empty script.
  EXPECT_THROW(ReadScriptFile(dir.filePath(QStringLiteral("missing")).toStdString()), Exception);
  // "|"-separated description and pattern pairs become Qt's ";;" form. A description that already
  // shows its pattern stays as it is, while "All files|*.*" gets its pattern appended as "All
  // files (*.*)".
  EXPECT_EQ(DialogFilter("Pascal files (*.pas)|*.pas|All files|*.*"), "Pascal files (*.pas);;All files (*.*)");
  EXPECT_EQ(ScriptFilterIndex("JScript"), 3);
  EXPECT_EQ(ScriptDefaultExt("BasicScript"), "vb");
  // SQL has no default extension and gives an empty string.
  EXPECT_EQ(ScriptDefaultExt("SQL"), "");
}

// Two user sources hang off the "Data" object, one with non-ASCII field names. The variables hold
// an entry " Firm", which the tests below expect to show as a category node, and a variable Title
// in that category whose value is the expression 'x'.
class DataTreeTest : public OneMemoPageTest {
 protected:
  void SetUp() override {
    OneMemoPageTest::SetUp();
    names = AddUserSource(report.FindObject("Data"), "Names", {"姓名", "部门"});
    report.AddDataSet(names);
    customers = AddUserSource(report.FindObject("Data"), "Customers", {"Name", "City"});
    report.AddDataSet(customers);
    report.Variables.Add().Name = " Firm";
    report.Variables.AddVariable("Firm", "Title", Variant(std::string("'x'")));
  }
  TrvlDataTreeForm* Tree() { return form->DataTree(); }
  // Returns what the tree would hand out for a node: the tab and the item are made current, then
  // SelectedText is read. A missing node gives "(no node)", so a wrong lookup shows up as an
  // unequal value instead of a crash.
  QString TextOf(int tab, const QString& node) {
    QTreeWidget* tree = Tree()->Tree(tab);
    QTreeWidgetItem* item = FindNode(tree, node);
    if (!item) return QStringLiteral("(no node)");
    Tree()->SetCurrentTab(tab);
    tree->setCurrentItem(item);
    return Tree()->SelectedText();
  }
  // Drops a data tree item on the workspace at a page point.
  bool DropOnPage(const TrvlDataTreeDrop& drop, QPointF at) {
    std::unique_ptr<QMimeData> data(EncodeDataTreeDrop(drop));
    QDragEnterEvent enter(At(at.x(), at.y()).toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // The accepted flag is cleared explicitly, so that isAccepted afterwards reflects only what
    // the workspace's drag-enter handling decided.
    enter.setAccepted(false);
    QApplication::sendEvent(ws, &enter);
    // A refused drag-enter means no drop is sent at all, which mirrors a real drag that the target
    // rejects.
    if (!enter.isAccepted()) return false;
    // The drop event takes the position as QPointF, while the enter event above needed it
    // converted to QPoint.
    QDropEvent dropEvent(At(at.x(), at.y()), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ws, &dropEvent);
    return true;
  }
  TrvlUserDataSet* names = nullptr;
  TrvlUserDataSet* customers = nullptr;
};

TEST_F(DataTreeTest, TabsListDataVariablesFunctionsAndClasses) {
  Open();
  TrvlDataTreeForm* tree = Tree();
  EXPECT_FALSE(tree->NoDataShown());
  // A field gives its source name, a dot and the quoted field name in angle brackets. "Name" is
  // unique here, since only Customers has it.
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabData, QStringLiteral("Name")), "<Customers.\"Name\">");
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabData, QStringLiteral("姓名")), "<Names.\"姓名\">");
  // Source and category nodes produce an empty string, so they insert nothing.
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabData, QStringLiteral("Names")), "") << "a source gives no text";
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabVariables, QStringLiteral("Title")), "<Title>");
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabVariables, QStringLiteral("Page#")), "<Page#>");
  EXPECT_EQ(TextOf(TrvlDataTreeForm::tabVariables, QStringLiteral("Firm")), "") << "a category";

  // Sorting orders sources and fields.
  QTreeWidgetItem* root = tree->Tree(0)->topLevelItem(0);
  // Unsorted, the sources keep the order they were added in, so Names comes first. Checking the
  // sort box puts Customers first and its fields in order, City before Name.
  EXPECT_EQ(root->child(0)->text(0), "Names");
  tree->SortBox()->setChecked(true);
  root = tree->Tree(0)->topLevelItem(0);
  EXPECT_EQ(root->child(0)->text(0), "Customers");
  EXPECT_EQ(root->child(0)->child(0)->text(0), "City");

  // Functions: built when first shown, a declaration and its description.
  tree->SetCurrentTab(TrvlDataTreeForm::tabFunctions);
  QTreeWidget* functions = tree->Tree(TrvlDataTreeForm::tabFunctions);
  // Function nodes carry the shown form of a declaration. Selecting one yields the insert form,
  // and the label shows the full declaration, matching FunctionTexts above.
  QTreeWidgetItem* intToStr = FindNode(functions, QStringLiteral("IntToStr(i: Integer): String"));
  ASSERT_NE(intToStr, nullptr);
  functions->setCurrentItem(intToStr);
  EXPECT_EQ(tree->SelectedText(), "IntToStr()");
  EXPECT_EQ(tree->DeclarationLabel()->text(), "function IntToStr(i: Integer): String");

  // Classes: members appear when a class is opened.
  tree->SetCurrentTab(TrvlDataTreeForm::tabClasses);
  QTreeWidget* classes = tree->Tree(TrvlDataTreeForm::tabClasses);
  QTreeWidgetItem* memoClass = nullptr;
  // Keeps the last item whose text starts with the class name followed by " = ".
  for (QTreeWidgetItem* item : classes->findItems(QStringLiteral("TrvlMemoView = "), Qt::MatchStartsWith | Qt::MatchRecursive))
    memoClass = item;
  ASSERT_NE(memoClass, nullptr);
  // An unopened class holds exactly one "more..." placeholder. Expanding it must add real members,
  // and at least one of them must be a property line.
  ASSERT_EQ(memoClass->childCount(), 1);
  EXPECT_EQ(memoClass->child(0)->text(0), "more...");
  memoClass->setExpanded(true);
  EXPECT_GT(memoClass->childCount(), 1);
  int properties = 0;
  for (int i = 0; i < memoClass->childCount(); ++i)
    if (memoClass->child(i)->text(0).startsWith(QStringLiteral("property "))) ++properties;
  EXPECT_GT(properties, 0);
}

TEST_F(DataTreeTest, WithoutDataTheTabShowsThePanel) {
  // Clearing the data sets before Open is what makes the data tab show its no-data panel.
  report.DataSets.clear();
  Open();
  EXPECT_TRUE(Tree()->NoDataShown());
}

// A source collapsed in one designer window is collapsed in the next.
TEST_F(DataTreeTest, CollapsedSourcesOutliveTheWindow) {
  Open();
  QTreeWidgetItem* node = FindNode(Tree()->Tree(0), QStringLiteral("Customers"));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->isExpanded());
  node->setExpanded(false);
  // Every collapsed source name is followed by a comma, so one collapsed source reads
  // "Customers,".
  EXPECT_EQ(Tree()->CollapsedList(), "Customers,");
  form.reset();
  Open();
  EXPECT_FALSE(FindNode(Tree()->Tree(0), QStringLiteral("Customers"))->isExpanded());
  EXPECT_TRUE(FindNode(Tree()->Tree(0), QStringLiteral("Names"))->isExpanded());
  // Re-expanded before the window goes, so the collapsed state kept past this window no longer
  // names Customers.
  FindNode(Tree()->Tree(0), QStringLiteral("Customers"))->setExpanded(true);
  form.reset();
}

// A field dropped on a data band: a text object bound to it, with a caption
// above it when asked; items that are no field give an expression.
TEST_F(DataTreeTest, DroppedItemsBecomeTextObjects) {
  Open();
  // The field drop with both options adds two objects to the band. The selection lists the bound
  // object first and the caption second. Dropped at x 208, the bound object must land at x 200.
  const size_t before = master->Objects().size();
  TrvlDataTreeDrop field;
  field.Text = QStringLiteral("<Names.\"姓名\">");
  field.DataTab = true;
  field.InsertField = true;
  field.InsertCaption = true;
  const double y = master->AbsTop();
  ASSERT_TRUE(DropOnPage(field, {208, y + 68}));
  ASSERT_EQ(master->Objects().size(), before + 2);
  auto* bound = dynamic_cast<TrvlMemoView*>(form->SelectedObjects.at(0));
  auto* caption = dynamic_cast<TrvlMemoView*>(form->SelectedObjects.at(1));
  ASSERT_TRUE(bound && caption);
  EXPECT_EQ(bound->Parent(), master);
  EXPECT_EQ(bound->DataField, "姓名");
  EXPECT_EQ(bound->DataSet.get(), names);
  EXPECT_EQ(caption->Text(), "姓名");
  EXPECT_EQ(caption->AbsTop() + caption->Height(), bound->AbsTop()) << "the caption sits on top";
  EXPECT_EQ(bound->AbsLeft(), 200);
  EXPECT_TRUE(form->Modified());

  TrvlDataTreeDrop variable;
  variable.Text = QStringLiteral("<Title>");
  // A variable is placed as a bracketed expression. The object's name comes from the item text, so
  // "<Title>" gives "Title".
  ASSERT_TRUE(DropOnPage(variable, {300, y + 50}));
  auto* title = dynamic_cast<TrvlMemoView*>(form->SelectedObjects.at(0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Text(), "[Title]");
  EXPECT_EQ(title->Name(), "Title") << "the item reduced to a name";
  // Too little of "<Page#>" makes a name: a numbered "Memo".
  variable.Text = QStringLiteral("<Page#>");
  ASSERT_TRUE(DropOnPage(variable, {300, y + 20}));
  EXPECT_EQ(form->SelectedObjects.at(0)->Name().rfind("Memo", 0), 0u);

  // The data tab with neither option makes nothing; plain text is refused.
  TrvlDataTreeDrop neither = field;
  neither.InsertField = neither.InsertCaption = false;
  const size_t now = master->Objects().size();
  // The result is ignored, since all that matters is that no object appears, whether the drag was
  // refused or the drop did nothing.
  DropOnPage(neither, {208, y + 68});
  EXPECT_EQ(master->Objects().size(), now);
  QMimeData plain;
  plain.setText(QStringLiteral("<Names.\"姓名\">"));
  // Plain text that looks like a data item is still refused at drag-enter, because it lacks the
  // private drop type.
  QDragEnterEvent enter(At(208, y + 68).toPoint(), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  enter.setAccepted(false);
  QApplication::sendEvent(ws, &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// A double click on an item on the code page inserts its text at the caret.
TEST_F(DataTreeTest, DoubleClickInsertsIntoTheCode) {
  report.ScriptText = "begin\r\n  x := ;\r\nend.";
  Open();
  form->SetPage(nullptr);
  form->CodeEditor()->SetCaretPos(8, 2);
  QTreeWidget* tree = Tree()->Tree(0);
  QTreeWidgetItem* item = FindNode(tree, QStringLiteral("Name"));
  ASSERT_NE(item, nullptr);
  tree->scrollToItem(item);
  int clicks = 0;
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [&] { ++clicks; });
  const QPoint at = tree->visualItemRect(item).center();
  // A press and release precede the double click, as in a real double click. The counter then
  // checks that itemDoubleClicked fired once.
  QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(form->CodeEditor()->Model().Line(2), u"  x := <Customers.\"Name\">;");
}

TEST_F(DataTreeTest, ReportTreeFollowsAndDrivesTheSelection) {
  // The second page gives the report tree objects outside the page currently shown.
  auto* second = AddPage(report, "Page2");
  auto* band2 = AddBand<TrvlMasterData>(second, "MasterData2", 20, 80);
  AddMemo(band2, "Memo9", 10, 10, 50, 20);
  Open();
  TrvlReportTreeForm* tree = form->ReportTree();
  QTreeWidget* view = tree->Tree();
  ASSERT_EQ(view->topLevelItemCount(), 1);
  EXPECT_EQ(view->topLevelItem(0)->text(0), "Report");
  ASSERT_NE(tree->NodeOf(names), nullptr) << "the data page lists its sources";
  EXPECT_EQ(tree->NodeOf(names)->parent()->text(0), "Data");

  // The workspace selection is mirrored in the tree.
  Click(ws, CentreOf(memo));
  EXPECT_EQ(tree->SelectedObject(), memo) << "the tree follows the workspace";

  // Picking an object of another page shows that page with the object selected.
  view->setCurrentItem(tree->NodeOf(Find("Memo9")));
  EXPECT_EQ(form->Page(), second);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Memo9"});

  // Delete in the tree deletes the selection.
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(Find("Memo9"), nullptr);
  // The band's node must lose its child, so the tree is updated after the deletion.
  EXPECT_EQ(tree->NodeOf(band2)->childCount(), 0);
}

TEST_F(DataTreeTest, CompletionLists) {
  Open();
  std::vector<TrvlCompletionItem> items;
  // An empty prefix lists the report's objects as variables in the form "Name : Class".
  BuildCompletionList(report, "", items);
  auto has = [&](const std::u16string& text, TrvlCompletionKind kind) {
    return std::any_of(items.begin(), items.end(),
                       [&](const TrvlCompletionItem& i) { return i.Text == text && i.Kind == kind; });
  };
  EXPECT_TRUE(has(u"Memo1 : TrvlMemoView", ckVariable));
  EXPECT_TRUE(has(u"MasterData1 : TrvlMasterData", ckVariable));

  // After "Report.", members are listed as properties or functions with their signatures, and the
  // list is sorted by Text.
  BuildCompletionList(report, "Report.", items);
  EXPECT_TRUE(has(u"Terminated: Boolean", ckProperty));
  EXPECT_TRUE(has(u"Calc(const Expr: String): Variant", ckFunction));
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                             [](const TrvlCompletionItem& a, const TrvlCompletionItem& b) { return a.Text < b.Text; }));

  // Spaces around the object name and the dot are tolerated.
  BuildCompletionList(report, " Memo1 . ", items);
  EXPECT_TRUE(has(u"Text: String", ckProperty));
  // The same vector is reused across calls, so these empty results also prove that each call
  // clears it. A partly typed member, an unknown object and an unknown nested member all give
  // nothing.
  for (const char* nothing : {"Report.Ter", "NoSuchObject.", "Report.NoSuchMember."}) {
    BuildCompletionList(report, nothing, items);
    EXPECT_TRUE(items.empty()) << nothing;
  }
  // Through the editor: Ctrl+Space on the code page opens the list.
  form->SetPage(nullptr);
  form->CodeEditor()->SetText(QStringLiteral("Report."));
  form->CodeEditor()->SetCaretPos(8, 1);
  form->CodeEditor()->ShowCompletion();
  EXPECT_NE(form->CodeEditor()->CompletionPopup(), nullptr);
}

// Open replaces the script and marks the report changed; Save writes it.
TEST_F(DataTreeTest, ScriptFilesFromTheCodePage) {
  Open();
  form->SetPage(nullptr);
  const std::string file = dir.filePath(QStringLiteral("script")).toStdString();
  // dialogAnswer is the path the file dialog will return. It is set before each trigger.
  dialogAnswer = file;
  form->CodeEditor()->SetText(QStringLiteral("begin\r\n  // 中文\r\nend."));
  form->Action("SaveScriptB")->trigger();
  EXPECT_TRUE(lastDialogWasSave);
  // The save was given "script" with no extension and wrote "script.pas", so the default extension
  // is appended. The non-ASCII comment survives the round trip.
  EXPECT_EQ(ReadScriptFile(file + ".pas"), "begin\r\n  // 中文\r\nend.");
  form->CodeEditor()->SetText(QString());
  dialogAnswer = file + ".pas";
  form->Action("OpenScriptB")->trigger();
  EXPECT_EQ(form->CodeEditor()->Text(), "begin\r\n  // 中文\r\nend.");
  // Opening a script changes the report, so the form must count as modified.
  EXPECT_TRUE(form->Modified());
}

}  // namespace
