// The code editor as a widget (keys, clicks, completion, drops, what it
// paints) and as the designer's code page.
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QStatusBar>
#include <QTabBar>

#include "designer_fixture.h"
#include "rvlDataTreeDrag.h"
#include "rvlSyntaxMemo.h"
#include "type_text.h"

namespace {

// toStdString encodes as UTF-8, so expectations can be written as narrow literals that hold
// Chinese text.
std::string Utf8(const QString& s) { return s.toStdString(); }

// Each test gets a fresh editor with PascalScript highlighting. It is shown and focused so that
// QTest key clicks reach it and grab() paints real pixels.
class CodeEditorTest : public ::testing::Test {
 protected:
  CodeEditorTest() {
    // The height is chosen to show more than three lines, which the page-key test asserts.
    memo.resize(600, 300);
    memo.SetSyntax("PascalScript");
    memo.show();
    memo.setFocus();
  }
  // SetCaretPos takes the column first and the line second, and both are 1-based. A later call to
  // Load replaces the whole text, so one test can run several scenarios in turn.
  void Load(const char* text, int column = 1, int line = 1) {
    memo.SetText(QString::fromUtf8(text));
    memo.SetCaretPos(column, line);
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&memo, static_cast<Qt::Key>(key), mods);
  }
  // CellPoint takes {line, column}, the reverse order of SetCaretPos. Adding half a cell aims at
  // the middle of the cell, so the click cannot fall on the boundary with the next column.
  QPoint CellCentre(int column, int line) {
    return memo.CellPoint({line, column}) + QPoint(memo.CellWidth() / 2, memo.CellHeight() / 2);
  }
  // Pixels in the text area of a line (the gutter left out) whose colour is
  // mostly `channel` (text is drawn smoothed: edges are mixed with white).
  int PixelsOnLine(const QImage& image, int line, char channel) {
    // A pixel counts only when its main channel beats both other channels by 50 or more. Navy
    // (0,0,128) gives 128 and counts; a greyish edge such as (180,180,200) gives 20 and does not;
    // black keyword text gives 0.
    int n = 0;
    // The scan starts at GutterWidth, so the red, green and blue gutter marks never count toward a
    // line's text colour.
    const int top = memo.CellPoint({line, 1}).y();
    for (int y = top; y < top + memo.CellHeight(); ++y)
      for (int x = memo.GutterWidth(); x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const int main = channel == 'b' ? c.blue() : c.green();
        const int others = channel == 'b' ? std::max(c.red(), c.green()) : std::max(c.red(), c.blue());
        if (main - others >= 50) ++n;
      }
    return n;
  }
  TrvlSyntaxMemo memo;
};

TEST_F(CodeEditorTest, KeysEditTheText) {
  // Column 12 on "    x := 1;" is just past its 11 characters. Enter there opens a new line that
  // copies the four-blank indent, which puts the caret at column 5.
  Load("begin\n    x := 1;\nend.", 12, 2);
  Key(Qt::Key_Return);
  EXPECT_EQ(memo.CaretPos().Column, 5) << "indented as the line before";
  QTest::keyClicks(&memo, "y");
  TypeText(&memo, QStringLiteral("张"));
  // Lines come back joined with CRLF even though Load was given bare LF.
  EXPECT_EQ(Utf8(memo.Text()), "begin\r\n    x := 1;\r\n    y张\r\nend.");
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Utf8(memo.Text()), "begin\r\n    x := 1;\r\nend.") << "Enter and what was typed after it: one step";

  Load("abc");
  Key(Qt::Key_Tab);
  EXPECT_EQ(Utf8(memo.Text()), "       abc") << "Tab stays in the editor";
  EXPECT_EQ(memo.CaretPos().Column, 8);
  Key(Qt::Key_Home);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(Utf8(memo.Text()), "         abc") << "Ctrl+I indents the selected line";
  Key(Qt::Key_U, Qt::ControlModifier);
  Key(Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(Utf8(memo.Text()), "     abc");

  // Ctrl+Y removes the caret's line "two". Ctrl+End lands after the 5 characters of "three", at
  // column 6. The first Backspace deletes the selected word and the second deletes the line break,
  // which joins what is left onto "one".
  Load("one\ntwo\nthree", 2, 2);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Utf8(memo.Text()), "one\r\nthree");
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(memo.CaretPos().Column, 6);
  Key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Utf8(memo.SelectedText()), "three");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(Utf8(memo.Text()), "one");
}

TEST_F(CodeEditorTest, PageKeysMoveTheViewAndTheCaret) {
  QString text;
  // Every line ends with "\n", so the text has 201 lines and the last one is empty.
  for (int i = 1; i <= 200; ++i) text += QStringLiteral("line %1\n").arg(i);
  memo.SetText(text);
  const int page = memo.VisibleLines() - 1;
  ASSERT_GT(page, 3);
  Key(Qt::Key_PageDown);
  EXPECT_EQ(memo.CaretPos().Line, 1 + page);
  EXPECT_EQ(memo.ViewLine(), page);
  Key(Qt::Key_PageUp);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(memo.CaretPos().Line, 1) << "at the top: line 1";
  EXPECT_EQ(memo.ViewLine(), 0);
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(memo.CaretPos().Line, 201);
  EXPECT_GE(memo.ViewLine() + memo.VisibleLines(), 201) << "the last line in view";
  // A delta of 120 is one wheel notch, and a positive value scrolls up.
  QWheelEvent wheel(QPointF(100, 50), memo.viewport()->mapToGlobal(QPointF(100, 50)), {}, {0, 120}, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  const int before = memo.ViewLine();
  QApplication::sendEvent(memo.viewport(), &wheel);
  EXPECT_EQ(memo.ViewLine(), before - 1) << "one line per wheel step";
  EXPECT_EQ(memo.CaretPos().Line, 201) << "scrolling moves the view only";
}

TEST_F(CodeEditorTest, CaretBeyondTheLineEnd) {
  // End on "ab" puts the caret at column 3, and three more Rights go past the line end to column
  // 6.
  Load("ab\nc");
  Key(Qt::Key_End);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right);
  EXPECT_EQ(memo.CaretPos().Column, 6);
  Key(Qt::Key_Down);
  EXPECT_EQ(memo.CaretPos().Column, 6) << "the column is kept";
  QTest::keyClicks(&memo, "x");
  // Typing beyond the end pads with blanks: "c" plus four blanks puts the x in column 6, the
  // column the caret kept.
  EXPECT_EQ(Utf8(memo.Text()), "ab\r\nc    x");
}

TEST_F(CodeEditorTest, TheViewFollowsTheCaretToTheEndOfALongLine) {
  // The first line is 3000 characters long, so End places the caret at column 3001, far beyond the
  // 600-pixel width.
  Load((std::string(3000, 'a') + "\nb").c_str());
  Key(Qt::Key_End);
  EXPECT_EQ(memo.CaretPos().Column, 3001);
  // After the horizontal scroll, the caret's cell must lie between the gutter and the right edge
  // of the viewport.
  const QPoint caret = memo.CellPoint(memo.CaretPos());
  EXPECT_GE(caret.x(), memo.GutterWidth());
  EXPECT_LT(caret.x(), memo.viewport()->width()) << "the caret is in view";
  QTest::keyClicks(&memo, "z");
  // Model lines are numbered from 1; "z" replaced nothing, so the long line grew to 3001
  // characters.
  EXPECT_EQ(memo.Model().Line(1).size(), 3001u);
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(memo.ViewColumn(), 0);
}

// Every character keeps to its cell whatever the font: ten narrow "i"
// and a "W" put the W's ink in the eleventh cell and nothing beyond it.
TEST_F(CodeEditorTest, TextKeepsToTheCharacterGrid) {
  // The check runs with one fixed-pitch font and one proportional font. In the proportional font,
  // "i" and "W" differ greatly in width, yet the grid must not.
  for (const char* family : {"Courier New", "Arial"}) {
    memo.SetEditorFont(QString::fromLatin1(family), 10);
    Load("iiiiiiiiiiW");
    const QImage image = memo.viewport()->grab().toImage();
    // left is the x of the eleventh cell, where the W starts.
    const int w = memo.CellWidth(), left = memo.GutterWidth() + 10 * w;
    int inWCell = 0, beyond = 0;
    for (int y = 0; y < memo.CellHeight(); ++y)
      for (int x = memo.GutterWidth(); x < left + 3 * w; ++x) {
        // Only pixels darker than mid-grey count as ink. The W's cell has one pixel of slack on
        // each side, and any ink further right, up to three cells on, is ink that spilled.
        if (qGray(image.pixel(x, y)) > 128) continue;
        if (x >= left - 1 && x <= left + w) ++inWCell;
        if (x > left + w) ++beyond;
      }
    EXPECT_GT(inWCell, 5) << family;
    EXPECT_EQ(beyond, 0) << family;
  }
}

TEST_F(CodeEditorTest, BookmarksAndBreakpoints) {
  Load("a\nb\nc\nd", 1, 3);
  Key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(memo.Model().Bookmark(1), 3);
  memo.SetCaretPos(1, 1);
  Key(Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier);  // the same key on a keyboard
  EXPECT_EQ(memo.Model().Bookmark(1), 1) << "bookmark 1 moves to the caret's line";
  memo.SetCaretPos(1, 4);
  // Ctrl+1 jumps back to bookmark 1's line and leaves the bookmark where it is.
  Key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(memo.CaretPos().Line, 1);

  const QPoint gutter(10, memo.CellPoint({2, 1}).y() + memo.CellHeight() / 2);
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, gutter);
  EXPECT_TRUE(memo.Model().HasBreakpoint(2));
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, gutter);
  EXPECT_FALSE(memo.Model().HasBreakpoint(2)) << "a second click removes it";
  EXPECT_EQ(memo.CaretPos().Line, 1) << "a gutter click does not move the caret";
}

TEST_F(CodeEditorTest, MouseSelectsAndDoubleClickTakesAWord) {
  Load("x := Report.Engine;");
  // Column 8 is the "p" of "Report", which starts at column 6.
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(8, 1));
  EXPECT_EQ(memo.CaretPos().Column, 8);
  QTest::mouseDClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(8, 1));
  EXPECT_EQ(Utf8(memo.SelectedText()), "Report");
  // The Shift-click extends the selection from the word's start (column 6) up to just before
  // column 19, the ";". That covers the 13 characters of "Report.Engine".
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(19, 1));
  EXPECT_EQ(Utf8(memo.SelectedText()), "Report.Engine");
  // Chinese characters take two cells: a click lands on the right column.
  Load("s := '张三丰';");
  // The x values count screen cells, while caret columns count characters. Cells 0 to 6 hold "s :=
  // '", 张 fills cells 7 and 8, and cell 8 is 张's right half. So a click there puts the caret after
  // 张, at character column 8, which is before 三. Cell 9, the left half of 三, gives column 9 by the
  // same rule.
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier,
                    memo.CellPoint({1, 1}) + QPoint(memo.CellWidth() * 8 + 2, 4));
  EXPECT_EQ(memo.CaretPos().Column, 8) << "the left half of 三: before it";
  QTest::mouseClick(memo.viewport(), Qt::LeftButton, Qt::NoModifier,
                    memo.CellPoint({1, 1}) + QPoint(memo.CellWidth() * 9 + 2, 4));
  EXPECT_EQ(memo.CaretPos().Column, 9) << "the right half of 三: after it";
}

TEST_F(CodeEditorTest, CompletionAsksForTheTextBeforeTheCaretAndInserts) {
  QString asked;
  // OnCompletion receives the text it should complete and fills items. The two items are added out
  // of sorted order on purpose.
  memo.OnCompletion = [&](const QString& text, std::vector<TrvlCompletionItem>& items) {
    asked = text;
    items.push_back({u"Name: String", ckProperty});
    items.push_back({u"FindObject(Name: String): TObject", ckFunction});
  };
  // Column 22 is just after the 21 characters of the line. The expected text starts right after
  // "=", so it leaves out the assignment target.
  Load("  x := Report.Engine.", 22, 1);
  Key(Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(asked, QStringLiteral(" Report.Engine."));
  EXPECT_EQ(Utf8(memo.Text()), "  x := Report.Engine.") << "Ctrl+Space types no blank";
  QWidget* popup = memo.CompletionPopup();
  ASSERT_NE(popup, nullptr);
  auto* list = popup->findChild<QListWidget*>(QStringLiteral("CompletionList"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("FindObject(Name: String): TObject")) << "sorted";
  // Choosing a function inserts its name with "()" and closes the pop-up. The caret lands at 21 +
  // 11 characters of "FindObject(" + 1 = column 33, between the parentheses.
  QTest::keyClick(list, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(memo.CompletionPopup(), nullptr);
  EXPECT_EQ(Utf8(memo.Text()), "  x := Report.Engine.FindObject()");
  EXPECT_EQ(memo.CaretPos().Column, 33) << "inside the parentheses";

  // What was typed of the name already is replaced, not repeated.
  Load("Report.Engine.Na", 17, 1);
  Key(Qt::Key_Space, Qt::ControlModifier);
  ASSERT_NE(memo.CompletionPopup(), nullptr);
  list = memo.CompletionPopup()->findChild<QListWidget*>(QStringLiteral("CompletionList"));
  list->setCurrentRow(1);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(Utf8(memo.Text()), "Report.Engine.Name");
  Key(Qt::Key_Space, Qt::ControlModifier);
  // Escape closes the pop-up and leaves the text as it was.
  QTest::keyClick(memo.CompletionPopup()->findChild<QListWidget*>(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(memo.CompletionPopup(), nullptr);
  EXPECT_EQ(Utf8(memo.Text()), "Report.Engine.Name");
}

// The pop-up is the editor's child and calls back while it goes: an editor
// closed with the pop-up open must not be called as it is destroyed.
TEST(CodeEditorLifetime, ClosingWithThePopupOpen) {
  auto memo = std::make_unique<TrvlSyntaxMemo>();
  memo->OnCompletion = [](const QString&, std::vector<TrvlCompletionItem>& items) {
    items.push_back({u"Name", ckProperty});
  };
  memo->show();
  // ShowCompletion opens the pop-up directly, without a key press.
  memo->ShowCompletion();
  ASSERT_NE(memo->CompletionPopup(), nullptr);
  // The editor is destroyed with its pop-up still open. The test passes if this does not crash.
  memo.reset();
}

// Only items of the data tree are taken; plain text from elsewhere is not.
TEST_F(CodeEditorTest, DroppedDataTreeItemsGoInAtTheCaret) {
  Load("x := ;", 6, 1);
  // The drop point is column 1, not the caret. The expected result shows that the text goes in at
  // the caret (column 6), not under the pointer.
  const QPoint elsewhere = CellCentre(1, 1);
  auto send = [&](QMimeData* data) {
    QDragEnterEvent enter(elsewhere, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Each event starts out unaccepted, so isAccepted afterwards reflects the editor's own
    // decision.
    enter.setAccepted(false);
    QApplication::sendEvent(memo.viewport(), &enter);
    QDropEvent drop(elsewhere, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(memo.viewport(), &drop);
    return enter.isAccepted();
  };
  QMimeData plain;
  plain.setText(QStringLiteral("<rvlDBDataset1.\"姓名\">"));
  // Plain text with exactly the same content is refused, and the script stays unchanged.
  EXPECT_FALSE(send(&plain));
  EXPECT_EQ(Utf8(memo.Text()), "x := ;");
  TrvlDataTreeDrop item;
  item.Text = QStringLiteral("<rvlDBDataset1.\"姓名\">");
  // EncodeDataTreeDrop packs the item into mime data that this test owns.
  std::unique_ptr<QMimeData> data(EncodeDataTreeDrop(item));
  EXPECT_TRUE(send(data.get()));
  EXPECT_EQ(Utf8(memo.Text()), "x := <rvlDBDataset1.\"姓名\">;");
}

TEST_F(CodeEditorTest, PaintsStylesMarksAndTheMessageBar) {
  // A fixed font keeps the pixel offsets below stable.
  memo.SetEditorFont(QStringLiteral("Courier New"), 10);
  Load("begin\n  // 中文注释\n  s := '张三';\n  x := 42;\nend.");
  memo.Model().AddBreakpoint(3);
  memo.Model().SetBookmark(1, 4);
  memo.Model().SetExecutableMark(1, true);
  const QImage image = memo.viewport()->grab().toImage();
  const QColor green(0, 128, 0);
  EXPECT_GT(PixelsOnLine(image, 2, 'b'), 20) << "the comment, Chinese included";
  EXPECT_GT(PixelsOnLine(image, 3, 'b'), 20) << "the string";
  EXPECT_GT(PixelsOnLine(image, 4, 'g'), 5) << "the number";
  EXPECT_EQ(PixelsOnLine(image, 1, 'b'), 0) << "a keyword is not navy";
  EXPECT_EQ(PixelsOnLine(image, 4, 'b'), 0) << "nor is a statement";
  EXPECT_EQ(image.pixelColor(7, memo.CellPoint({3, 1}).y() + 9), QColor(Qt::red)) << "the breakpoint";
  EXPECT_EQ(image.pixelColor(12, memo.CellPoint({4, 1}).y() + 14), green) << "the bookmark";
  EXPECT_EQ(image.pixelColor(6, memo.CellPoint({1, 1}).y() + 9), QColor(Qt::blue)) << "the executable mark";

  memo.SetActiveLine(5);
  const QColor highlight = memo.palette().color(QPalette::Highlight);
  const QImage active = memo.viewport()->grab().toImage();
  EXPECT_EQ(active.pixelColor(active.width() - 3, memo.CellPoint({5, 1}).y() + 2), highlight)
      << "the debugger's line runs across the view";
  EXPECT_NE(active.pixelColor(active.width() - 3, memo.CellPoint({4, 1}).y() + 2), highlight);
  // -1 clears the active line.
  memo.SetActiveLine(-1);

  memo.ShowMessageBar(QStringLiteral("';' expected"));
  QImage bar = memo.viewport()->grab().toImage();
  // The message bar sits along the bottom of the viewport in dark red.
  EXPECT_EQ(bar.pixelColor(3, bar.height() - 2), QColor(128, 0, 0));
  memo.SetCaretPos(1, 2);
  EXPECT_TRUE(memo.Message().isEmpty()) << "the next caret placement hides it";
}

// ------------------------------------------------------------ the code page

class CodePageTest : public DesignerTest {
 protected:
  // The script is set before Open, so the designer loads it. Tab 0 is the code page, where no
  // report page is current. The ASSERT returns from this helper only.
  void OpenCode(const char* script) {
    AddPage(report);
    report.ScriptLanguage = "PascalScript";
    report.ScriptText = script;
    Open();
    form->Tabs()->setCurrentIndex(0);
    ASSERT_EQ(form->Page(), nullptr);
    code = form->CodeEditor();
  }
  // Checks every label in the status bar for an exact match, since the caret position is shown in
  // one of them.
  bool StatusShows(const QString& text) {
    for (QLabel* l : form->statusBar()->findChildren<QLabel*>())
      if (l->text() == text) return true;
    return false;
  }
  TrvlSyntaxMemo* code = nullptr;
};

TEST_F(CodePageTest, EditsTheScriptThroughTheEditor) {
  OpenCode("begin\r\n  ShowMessage('x');\r\nend.");
  EXPECT_EQ(code->Highlighter().Syntax(), "PascalScript");
  EXPECT_EQ(Utf8(code->Text()), report.ScriptText);
  // Nothing is changed yet, so Save and Undo start disabled.
  EXPECT_FALSE(form->Action("SaveCmd")->isEnabled());
  EXPECT_FALSE(form->Action("UndoCmd")->isEnabled());
  code->SetCaretPos(3, 2);
  // The status text reads line first, then column.
  EXPECT_TRUE(StatusShows(QStringLiteral("2; 3"))) << "line; column";
  code->SetCaretPos(5, 3);
  QTest::keyClick(code, Qt::Key_Delete, Qt::ControlModifier);  // nothing to delete after "end."
  QTest::keyClick(code, Qt::Key_U, Qt::ControlModifier);       // no selection to un-indent
  code->SetCaretPos(1, 1);
  QTest::keyClick(code, Qt::Key_Backspace);
  EXPECT_FALSE(form->Modified()) << "keys that change nothing are no change";
  code->SetCaretPos(3, 2);
  QTest::keyClicks(code, "x;");
  EXPECT_TRUE(form->Modified());
  EXPECT_TRUE(form->Action("SaveCmd")->isEnabled());
  EXPECT_TRUE(form->Action("UndoCmd")->isEnabled());
  EXPECT_TRUE(StatusShows(QStringLiteral("2; 5")));
  EXPECT_EQ(form->GetCode(), "begin\r\n  x;ShowMessage('x');\r\nend.");
  form->Undo();
  EXPECT_EQ(form->GetCode(), "begin\r\n  ShowMessage('x');\r\nend.");
  // Copy and paste go through the editor on the code page.
  code->Model().Select({2, 3}, {2, 14});
  form->CopySelection();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ShowMessage"));
  code->SetCaretPos(1, 3);
  form->Paste();
  EXPECT_EQ(code->Model().Line(3), u"ShowMessageend.");
}

TEST_F(CodePageTest, FindAndReplaceInTheScript) {
  OpenCode("begin\r\n  姓名 := 'a';\r\n  x := 姓名;\r\nend.");
  EXPECT_TRUE(form->Action("FindCmd")->isEnabled()) << "on the code page too";
  bool replace = false;
  // The dialog hook fills the search text, the replacement and the case flag. r says whether it
  // was opened for replacing, and returning true goes ahead.
  form->FindDialog = [&](std::string& text, std::string& with, bool& matchCase, bool r) {
    text = "姓名";
    with = "名字";
    matchCase = true;
    replace = r;
    return true;
  };
  form->Find(false);
  EXPECT_EQ(Utf8(code->SelectedText()), "姓名");
  EXPECT_EQ(code->CaretPos().Line, 2);
  form->FindNext();
  EXPECT_EQ(code->CaretPos().Line, 3);
  form->FindNext();
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_NE(messages.asked[0].text.find("找不到"), std::string::npos) << messages.asked[0].text;

  // The mrAll answer replaces every hit after a single question.
  messages.answers = {mrAll};
  form->Find(true);
  EXPECT_TRUE(replace);
  EXPECT_EQ(form->GetCode(), "begin\r\n  名字 := 'a';\r\n  x := 名字;\r\nend.");
  EXPECT_TRUE(form->Modified());

  // A replacement holding the searched text still ends.
  form->FindDialog = [](std::string& text, std::string& with, bool& matchCase, bool) {
    text = "x";
    with = "xx";
    matchCase = false;
    return true;
  };
  messages.answers = {mrAll};
  form->Find(true);
  EXPECT_EQ(form->GetCode(), "begin\r\n  名字 := 'a';\r\n  xx := 名字;\r\nend.");
}

TEST_F(CodePageTest, LeavingAndReloadingKeepTheScript) {
  OpenCode("begin\r\nend.");
  code->SetCaretPos(1, 2);
  QTest::keyClick(code, Qt::Key_Return);
  QTest::keyClicks(code, "ShowMessage('Hi');");
  // Leaving the code page (tab 2) writes the editor's text back into ScriptText.
  form->Tabs()->setCurrentIndex(2);
  EXPECT_EQ(report.ScriptText, "begin\r\n\r\nShowMessage('Hi');end.");
  // One Undo restores both the report's script and the editor's text.
  form->Undo();  // the page's undo: the report before the script change
  EXPECT_EQ(report.ScriptText, "begin\r\nend.");
  EXPECT_EQ(Utf8(form->CodeEditor()->Text()), "begin\r\nend.");

  // Saved after a change: leaving the code page is no new change.
  form->Tabs()->setCurrentIndex(0);
  QTest::keyClicks(form->CodeEditor(), "x");
  // dialogAnswer supplies the file name that Save asks for.
  dialogAnswer = dir.filePath(QStringLiteral("saved.rvt")).toStdString();
  ASSERT_TRUE(form->Save());
  EXPECT_FALSE(form->Modified());
  form->Tabs()->setCurrentIndex(2);
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(report.ScriptText, "xbegin\r\nend.");
}

}  // namespace

namespace {
// A picture for people to look at (LUMENO_DESIGNER_SHOTS, as the other
// designer pictures): the certificate's code page with a procedure, a
// breakpoint, a bookmark and a Chinese string.
TEST_F(CodePageTest, ScreenshotForReview) {
  const QString folder = qEnvironmentVariable("LUMENO_DESIGNER_SHOTS");
  // Runs only when the environment variable names a folder, and is skipped otherwise.
  if (folder.isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  report.ScriptText =
      "procedure Memo2OnBeforePrint(Sender: TrvlComponent);\r\n"
      "var\r\n"
      "  n: Integer; { 计数 }\r\n"
      "begin\r\n"
      "  // 姓名为空时显示占位文字\r\n"
      "  if Trim(<rvlDBDataset1.\"姓名\">) = '' then\r\n"
      "    Memo2.Text := '（未填写姓名）'\r\n"
      "  else\r\n"
      "    n := Length(Memo2.Text) + $10;\r\n"
      "end;\r\n"
      "\r\n"
      "begin\r\n"
      "\r\n"
      "end.";
  Open();
  form->resize(1200, 700);
  form->Tabs()->setCurrentIndex(0);
  TrvlSyntaxMemo* code = form->CodeEditor();
  code->Model().AddBreakpoint(7);
  code->Model().SetBookmark(1, 5);
  code->Model().SetExecutableMark(6, true);
  code->SetCaretPos(20, 7);
  QApplication::processEvents();
  form->grab().save(QDir(folder).filePath(QStringLiteral("designer-code-page.png")));
  code->OnCompletion = [](const QString&, std::vector<TrvlCompletionItem>& items) {
    items = {{u"Text: String", ckProperty},
             {u"Create(AOwner: TrvlComponent): Constructor", ckFunction},
             {u"SetBounds(ALeft, ATop, AWidth, AHeight: Extended)", ckProcedure},
             {u"FindObject(Name: String): TrvlComponent", ckFunction},
             {u"Tag: Integer", ckVariable}};
  };
  code->SetCaretPos(11, 7);
  code->ShowCompletion();
  ASSERT_NE(code->CompletionPopup(), nullptr);
  QApplication::processEvents();
  code->CompletionPopup()->grab().save(QDir(folder).filePath(QStringLiteral("designer-code-completion.png")));
}
}  // namespace
