// The text editor of text objects, its display-format and expression
// editors, and editing a text in place in the workspace: the plain rules from
// tables, the dialogs as real widgets driven by keys and clicks.
#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "type_text.h"
#include "designer_fixture.h"
#include "rvlMemoEditor.h"
#include "rvlMemoEditorText.h"
#include "rvlObjectInspector.h"
#include "rvlRes.h"
#include "rvs_formatsettings.h"

namespace {

// Used where the typed text holds CJK characters or characters outside the Basic Multilingual
// Plane; plain ASCII input goes through QTest::keyClicks.
void Type(QWidget* w, const QString& text) { TypeText(w, text); }

// The delimiter text is split at its comma into an opening and a closing part, and the result is
// wrapped in them. In "<Names.\"Name\">" with "[,]", the single outer "<…>" is dropped before
// wrapping, giving "[Names.\"Name\"]". With no comma, only the opening part is added. An empty
// result gives an empty text.
TEST(MemoEditorText, ExpressionInsertText) {
  struct Case {
    const char* result;
    const char* delimiters;
    const char* expected;
  } cases[] = {
      {"<Names.\"Name\">", "[,]", "[Names.\"Name\"]"},  // a data field loses its angle brackets
      {"<a> + <b>", "[,]", "[<a> + <b>]"},            // two "<": unchanged
      {"<a", "[,]", "[<a]"},                          // no closing ">"
      {"Date", "<%,%>", "<%Date%>"},
      {"Date", "{", "{Date"},                         // no closing delimiter
      {"", "[,]", ""},                                // cancelled: nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpressionInsertText(c.result, c.delimiters), c.expected) << c.result << " " << c.delimiters;
}

// The suffix is " #", a kind letter (n, d or b) and the format. For numbers, a "." in the format
// becomes the entered separator, or the platform's when none is entered, so "%2.2f" with "," gives
// " #n%2,2f". The text kind gives no suffix.
TEST(MemoEditorText, FormatSuffixAndWhereItGoes) {
  struct Case {
    TrvlFormatKind kind;
    const char* format;
    const char* separator;
    const char* platform;
    const char* expected;
  } cases[] = {
      {fkNumeric, "%2.2f", ",", ".", " #n%2,2f"},
      {fkNumeric, "%2.2f", "", ",", " #n%2,2f"},  // no separator entered: the platform's
      {fkNumeric, "%-8.2n", "", ".", " #n%.8.2n"},  // "-" and "," become the separator too
      {fkNumeric, "%g", "·", ".", " #n%g"},
      {fkNumeric, "%2.2f", "·", ".", " #n%2·2f"},  // a non-ASCII separator stays whole
      {fkDateTime, "dd.mm.yyyy", ",", ".", " #ddd.mm.yyyy"},
      {fkBoolean, "No,Yes", ",", ".", " #bNo,Yes"},
      {fkText, "x", "", ".", ""},
  };
  for (const Case& c : cases) {
    TrvlFormatData f;
    f.Kind = c.kind;
    f.FormatStr = c.format;
    f.DecimalSeparator = c.separator;
    EXPECT_EQ(FormatSuffix(f, c.platform), c.expected) << c.format << " " << c.separator;
  }
  // When the caret sits just after a closing "]", the position moves back one so the suffix goes
  // inside: "[Sum]" with caret 5 gives 4. A caret anywhere else is returned unchanged, including 0
  // in "]" and 0 in an empty text.
  EXPECT_EQ(FormatInsertPosition(u"[Sum]", 5), 4);
  EXPECT_EQ(FormatInsertPosition(u"[Sum] x", 7), 7);
  EXPECT_EQ(FormatInsertPosition(u"]", 0), 0);
  EXPECT_EQ(FormatInsertPosition(u"", 0), 0);
}

TEST(MemoEditorText, FormatEntriesSkipKeysWhoseTextNamesAKey) {
  // Each entry pairs the text shown in the list with its format string.
  const auto numbers = FormatEntries(fkNumeric);
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers[1], (std::pair<std::string, std::string>{"1234.50", "%2.2f"}));
  EXPECT_EQ(FormatEntries(fkDateTime).size(), 7u);
  EXPECT_EQ(FormatEntries(fkDateTime)[6].second, "hh:mm am/pm, mmmm dd, yyyy");
  EXPECT_EQ(FormatEntries(fkBoolean)[1].second, "No,Yes");
  EXPECT_TRUE(FormatEntries(fkText).empty());
  // A translation may leave a key's own name in place: such entries are skipped.
  TrvlResources::Instance().Set("fkNumber2", "fkNumber2");
  // fkNumber6's text is split at ";" into the shown text "7" and the format "%d".
  TrvlResources::Instance().Set("fkNumber6", "7;%d");
  const auto changed = FormatEntries(fkNumeric);
  // Resetting before the ASSERT keeps a failing size check from leaving the changed table behind
  // for later tests.
  TrvlResources::Reset();
  // The list still holds four entries, but its second one now differs: the key whose text is its
  // own name is skipped without leaving a gap.
  ASSERT_EQ(changed.size(), 4u);
  EXPECT_EQ(changed[1].first, "1,234.50");
  EXPECT_EQ(changed[3], (std::pair<std::string, std::string>{"7", "%d"}));
}

class MemoEditorTest : public DesignerTest {
 protected:
  // The memo's text ends in "]", which the format-insertion test relies on.
  void SetUp() override {
    page = AddPage(report);
    master = AddBand<TrvlMasterData>(page, "MasterData1", 100, 100);
    memo = AddMemo(master, "Memo1", 20, 20, 120, 20, "[Sum]");
  }
  std::string EditorText(QDialog* d) {
    return d->findChild<QPlainTextEdit*>(QStringLiteral("M1"))->toPlainText().toStdString();
  }
  TrvlReportPage* page = nullptr;
  TrvlMasterData* master = nullptr;
  TrvlMemoView* memo = nullptr;
};

// Characters outside the font's code page (a GB2312 font here) survive: the
// box holds the object's text as it is and OK writes it back unchanged.
TEST_F(MemoEditorTest, EditCommandEditsUnicodeTextOkIsOneUndoStepCancelChangesNothing) {
  const std::string name = "张三𠀀䶮 ü";
  memo->SetText(name);
  // DataSetName and DataField are set so that the checks can show whether the binding survives
  // Cancel and is dropped on OK.
  memo->Font().SetCharset(134);
  memo->DataSetName = "Names";
  memo->DataField = "Name";
  Open();
  Click(ws, CentreOf(memo));
  ASSERT_TRUE(form->Action("EditCmd")->isEnabled());
  const int snapshots = form->UndoBuffer().UndoCount();

  std::string shown;
  // Cancel path: "x" is typed and then Escape pressed. The text, binding, undo count and modified
  // flag must all stay as they were.
  OnNextDialog([&](QDialog* d) {
    shown = EditorText(d);
    QTest::keyClicks(d->focusWidget(), QStringLiteral("x"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
  });
  form->Action("EditCmd")->trigger();
  EXPECT_EQ(shown, name);
  EXPECT_EQ(memo->Text(), name);
  EXPECT_EQ(memo->DataField, "Name");
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);
  EXPECT_FALSE(form->Modified());

  OnNextDialog([&](QDialog* d) {
    // Ctrl+End puts the caret after the text, Return starts a second line, and Ctrl+Return accepts
    // the dialog.
    QTest::keyClick(d->focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    Type(d->focusWidget(), QStringLiteral("李四𠀁"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  });
  form->Action("EditCmd")->trigger();
  // The stored lines are joined with "\r\n", which makes two memo lines.
  EXPECT_EQ(memo->Text(), name + "\r\n李四𠀁");
  EXPECT_EQ(memo->Memo.Count(), 2);
  EXPECT_EQ(memo->DataField, "");  // typed text replaces the binding
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
  EXPECT_TRUE(form->Modified());
  // After Undo, the memo is looked up again by name instead of through the old pointer.
  form->Undo();
  EXPECT_EQ(dynamic_cast<TrvlMemoView*>(Find("Memo1"))->Text(), name);
}

TEST_F(MemoEditorTest, CaptionsComeFromTheStringTableAndBoundsAndWordWrapAreKept) {
  Open();
  // The first opening switches word wrap on, resizes the dialog to 500×400 and leaves with Escape.
  OnNextDialog([&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("备忘"));
    auto* tabs = d->findChild<QTabWidget*>();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("文本"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("格式"));
    EXPECT_EQ(d->findChild<QAction*>(QStringLiteral("ExprB"))->toolTip(), QStringLiteral("插入运算式"));
    EXPECT_EQ(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    auto* edit = d->findChild<QPlainTextEdit*>(QStringLiteral("M1"));
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    d->findChild<QAction*>(QStringLiteral("WordWrapB"))->trigger();
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("[Sum]"));  // the text survives the switch
    d->setGeometry(50, 60, 500, 400);
    QTest::keyClick(edit, Qt::Key_Escape);
  });
  Click(ws, CentreOf(memo));
  form->EditSelected();
  // The second opening still shows wrap on and the 500×400 size, so both are kept even though the
  // first opening was cancelled.
  OnNextDialog([&](QDialog* d) {
    EXPECT_TRUE(d->findChild<QAction*>(QStringLiteral("WordWrapB"))->isChecked());
    EXPECT_EQ(d->findChild<QPlainTextEdit*>(QStringLiteral("M1"))->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(d->size(), QSize(500, 400));
    d->reject();
  });
  form->EditSelected();
}

// Insert Expression through the real expression editor: a data field from
// the data tree loses its angle brackets and gets the object's delimiters;
// Cancel inserts nothing.
TEST_F(MemoEditorTest, InsertExpressionUsesTheDelimiters) {
  memo->SetText("Name: ");
  memo->ExpressionDelimiters = "<%,%>";
  // The editor is built directly on the memo and shown, without going through the designer. The
  // caret is moved to the end so the insertion lands after "Name: ".
  TrvlMemoEditorForm editor(*memo, &report);
  editor.show();
  editor.Edit()->moveCursor(QTextCursor::End);
  // Ctrl+Return accepts the expression editor. The "<%,%>" delimiters wrap the field once its
  // outer angle brackets are dropped.
  OnNextDialog([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("运算式编辑器"));
    QTest::keyClicks(d->focusWidget(), QStringLiteral("<Names.\"Name\">"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Return, Qt::ControlModifier);
  });
  editor.InsertExpressionCmd();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("Name: <%Names.\"Name\"%>"));
  // Escape cancels, which gives an empty result, so the text is unchanged.
  OnNextDialog([](QDialog* d) {
    QTest::keyClicks(d->focusWidget(), QStringLiteral("Date"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
  });
  editor.InsertExpressionCmd();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("Name: <%Names.\"Name\"%>"));
  // A selection is replaced.
  editor.Edit()->selectAll();
  // A replaced dialog returns "<a> + <b>". It has two "<" and is therefore wrapped whole, and it
  // replaces the selected text.
  editor.ExpressionDialog = [](const std::string&) { return std::string("<a> + <b>"); };
  editor.InsertExpressionCmd();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("<%<a> + <b>%>"));
  editor.reject();
}

// Insert Format through the real display-format editor, with the caret just
// after "]": the suffix lands inside the brackets.
TEST_F(MemoEditorTest, InsertFormatAfterClosingBracket) {
  // With the caret at the end of "[Sum]", the caret sits just after "]", so the suffix is placed
  // before that bracket.
  TrvlMemoEditorForm editor(*memo, &report);
  editor.show();
  editor.Edit()->moveCursor(QTextCursor::End);
  OnNextDialog([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("显示格式"));
    auto* categories = d->findChild<QListWidget*>(QStringLiteral("CategoryLB"));
    auto* formats = d->findChild<QListWidget*>(QStringLiteral("FormatLB"));
    auto* separator = d->findChild<QLineEdit*>(QStringLiteral("SeparatorE"));
    EXPECT_FALSE(separator->isEnabled());  // text category
    // Category row 0 is text, where the separator box is disabled. Row 1 enables it and lists four
    // formats, the second being "1234.50" with "%2.2f".
    ClickItem(categories, 1);
    EXPECT_TRUE(separator->isEnabled());
    ASSERT_EQ(formats->count(), 4);
    EXPECT_EQ(formats->item(1)->text(), QStringLiteral("1234.50"));
    ClickItem(formats, 1);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("FormatE"))->text(), QStringLiteral("%2.2f"));
    // Entering "," turns "%2.2f" into " #n%2,2f" inside the brackets.
    QTest::keyClicks(separator, QStringLiteral(","));
    ClickButton(d, QDialogButtonBox::Ok);
  });
  editor.InsertFormatCmd();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("[Sum #n%2,2f]"));
  // Cancel inserts nothing.
  OnNextDialog([](QDialog* d) {
    // Choosing category 2 and then cancelling inserts nothing.
    ClickItem(d->findChild<QListWidget*>(QStringLiteral("CategoryLB")), 2);
    ClickButton(d, QDialogButtonBox::Cancel);
  });
  editor.InsertFormatCmd();
  EXPECT_EQ(editor.Edit()->toPlainText(), QStringLiteral("[Sum #n%2,2f]"));
  editor.reject();
}

// The Format tab shows the object's format and writes it only on OK; an
// empty separator box keeps the separator; a format string in no entry
// selects none but is shown.
TEST_F(MemoEditorTest, FormatTabWritesOnlyOnOk) {
  memo->DisplayFormat.Data = {",", "", "%3.1f", fkNumeric};
  // Cancel runs first, with a fresh editor for each pass, so the OK pass starts from the data as
  // set above.
  for (bool ok : {false, true}) {
    TrvlMemoEditorForm editor(*memo, &report);
    editor.show();
    TrvlFormatEditorPanel* panel = editor.FormatPanel();
    // Category row 1 is current. "%3.1f" matches no entry, so no format row is selected, but the
    // string is still shown.
    EXPECT_EQ(panel->Categories()->currentRow(), 1);
    EXPECT_EQ(panel->Formats()->currentRow(), -1);
    EXPECT_EQ(panel->FormatString()->text(), QStringLiteral("%3.1f"));
    editor.Tabs()->setCurrentIndex(1);
    // Category 2, entry 0 is "mm.dd.yyyy". The separator box is then emptied, and the expected
    // data after OK still keeps ",".
    ClickItem(panel->Categories(), 2);
    ClickItem(panel->Formats(), 0);
    panel->Separator()->clear();
    if (ok)
      ClickButton(&editor, QDialogButtonBox::Ok);
    else
      ClickButton(&editor, QDialogButtonBox::Cancel);
    const TrvlFormatData expected = ok ? TrvlFormatData{",", "", "mm.dd.yyyy", fkDateTime}
                                       : TrvlFormatData{",", "", "%3.1f", fkNumeric};
    EXPECT_EQ(memo->DisplayFormat.Data, expected) << ok;
  }
}

TEST_F(MemoEditorTest, InspectorMemoRowOpensTheTextEditor) {
  Open();
  Click(ws, CentreOf(memo));
  TrvlObjectInspector* insp = form->Inspector();
  insp->SelectRow("Memo");
  ASSERT_NE(insp->DialogButton(), nullptr);
  const int snapshots = form->UndoBuffer().UndoCount();
  // End, "!" and then Enter with the Ctrl and keypad modifiers accept the editor, which adds one
  // snapshot.
  OnNextDialog([](QDialog* d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("TrvlMemoEditorForm"));
    QTest::keyClick(d->focusWidget(), Qt::Key_End);
    QTest::keyClicks(d->focusWidget(), QStringLiteral("!"));
    QTest::keyClick(d->focusWidget(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
  });
  QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
  EXPECT_EQ(memo->Text(), "[Sum]!");
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
}

// ------------------------------------------------------------ in place

class InplaceTest : public MemoEditorTest {
 protected:
  // The first click selects the object. Then a double-click event and a release are sent at the
  // same point, completing the double click.
  void DoubleClick(TrvlComponent* c) {
    Click(ws, CentreOf(c));
    SendMouse(ws, QEvent::MouseButtonDblClick, CentreOf(c), Qt::LeftButton, Qt::LeftButton);
    SendMouse(ws, QEvent::MouseButtonRelease, CentreOf(c), Qt::LeftButton, Qt::NoButton);
  }
};

TEST_F(InplaceTest, DoubleClickEditsInPlaceCtrlEnterKeepsEscDrops) {
  memo->SetText("王小明");
  Open();
  const int snapshots = form->UndoBuffer().UndoCount();
  DoubleClick(memo);
  QPlainTextEdit* box = ws->InplaceEditor();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->toPlainText(), QStringLiteral("王小明"));
  // The whole text is selected when the box opens, so typing replaces it.
  EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("王小明"));  // all selected
  Type(box, QStringLiteral("赵"));
  // Escape drops the box and leaves the text and undo count alone.
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(ws->InplaceEditor(), nullptr);
  EXPECT_EQ(memo->Text(), "王小明");
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots);

  DoubleClick(memo);
  box = ws->InplaceEditor();
  ASSERT_NE(box, nullptr);
  Type(box, QStringLiteral("赵𠀀"));
  // Ctrl+Return keeps the typed text as one snapshot. Undo brings back the old text, read again
  // through Find.
  QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(ws->InplaceEditor(), nullptr);
  EXPECT_EQ(memo->Text(), "赵𠀀");
  EXPECT_EQ(memo->Width(), 120);  // the text fits: the object keeps its size
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
  EXPECT_TRUE(form->Modified());
  form->Undo();
  EXPECT_EQ(dynamic_cast<TrvlMemoView*>(Find("Memo1"))->Text(), "王小明");
}

TEST_F(InplaceTest, ClickOutsideKeepsTheTextAndAGrownBoxGrowsTheObject) {
  Open();
  DoubleClick(memo);
  QPlainTextEdit* box = ws->InplaceEditor();
  ASSERT_NE(box, nullptr);
  const int snapshots = form->UndoBuffer().UndoCount();
  QTest::keyClicks(box, QStringLiteral("a much longer line than the box can hold"));
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, QStringLiteral("second"));
  // The box has grown past the memo's 120×20 to fit the long line and the second line.
  const QSize grown = box->size();
  EXPECT_GT(grown.width(), 121);
  EXPECT_GT(grown.height(), 21);
  // A click well outside the memo keeps the text, as one snapshot.
  Click(ws, At(300, 600));
  EXPECT_EQ(ws->InplaceEditor(), nullptr);
  EXPECT_EQ(memo->Text(), "a much longer line than the box can hold\r\nsecond");
  // The memo takes the grown box's size plus 5 in each direction.
  EXPECT_DOUBLE_EQ(memo->Width(), grown.width() + 5);
  EXPECT_DOUBLE_EQ(memo->Height(), grown.height() + 5);
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
  // An unchanged text is no change at all.
  DoubleClick(memo);
  // Opening and closing the box with the text unchanged adds no snapshot.
  ASSERT_NE(ws->InplaceEditor(), nullptr);
  Click(ws, At(300, 600));
  EXPECT_EQ(form->UndoBuffer().UndoCount(), snapshots + 1);
}

TEST_F(InplaceTest, ProtectedTextsAndOtherObjectsAreNotEditedInPlace) {
  // rfDontModify blocks both in-place editing and EditCmd.
  memo->Restrictions = rfDontModify;
  auto* line = new TrvlLineView(master);
  line->SetName("Line1");
  line->SetBounds(20, 60, 100, 0);
  Open();
  DoubleClick(memo);
  EXPECT_EQ(ws->InplaceEditor(), nullptr);
  EXPECT_FALSE(form->Action("EditCmd")->isEnabled());
  // A page change while editing drops the box without touching the object.
  memo->Restrictions = 0;
  // With the restriction cleared, the box opens. Reloading the pages while "lost" is pending drops
  // the box, and the memo keeps "[Sum]".
  DoubleClick(memo);
  ASSERT_NE(ws->InplaceEditor(), nullptr);
  QTest::keyClicks(ws->InplaceEditor(), QStringLiteral("lost"));
  form->ReloadPages(-2);
  EXPECT_EQ(ws->InplaceEditor(), nullptr);
  EXPECT_EQ(dynamic_cast<TrvlMemoView*>(Find("Memo1"))->Text(), "[Sum]");
}

}  // namespace
