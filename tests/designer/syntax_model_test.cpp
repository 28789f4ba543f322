// The code editor's text model and highlighting, without a window: tables of
// texts, a caret, one operation, and the text, caret and marks after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvlSyntaxHighlight.h"
#include "rvlSyntaxModel.h"
#include "rvs_unicode.h"

namespace {

// U and S convert between the UTF-8 literals of the tests and the model's UTF-16, so the expected
// texts stay readable.
std::u16string U(const std::string& utf8) { return Utf8ToUtf16(utf8); }
std::string S(const std::u16string& text) { return Utf16ToUtf8(text); }

std::vector<std::string> LinesOf(const TrvlSyntaxModel& m) {
  std::vector<std::string> out;
  for (const std::u16string& l : m.Lines()) out.push_back(S(l));
  return out;
}

// A model holding `lines` with the caret at `caret`.
void Load(TrvlSyntaxModel& m, const std::vector<std::string>& lines, TrvlTextPos caret = {1, 1}) {
  std::vector<std::u16string> text;
  for (const std::string& l : lines) text.push_back(U(l));
  m.SetLines(std::move(text));
  m.MoveCaret(caret);
}

// Each UTF-16 unit of the text is passed to TypeChar separately.
void TypeText(TrvlSyntaxModel& m, const std::string& text) {
  for (char16_t c : U(text)) m.TypeChar(c);
}

// Positions are printed as line:column, both counting from 1.
std::string Pos(TrvlTextPos p) { return std::to_string(p.Line) + ":" + std::to_string(p.Column); }

TEST(SyntaxModel, EnterIndentsTheNewLine) {
  struct Case {
    std::vector<std::string> lines;
    TrvlTextPos caret;
    std::vector<std::string> expected;
    std::string caretAfter;
  } cases[] = {
      // At column 1 of a line indented by 4 (the line above too): the line's
      // text moves down with its 4 blanks, the caret stays at column 1.
      {{"    bar", "    foo"}, {2, 1}, {"    bar", "", "    foo"}, "3:1"},
      {{"  x := 1;"}, {1, 10}, {"  x := 1;", "  "}, "2:3"},
      {{"  ab cd"}, {1, 5}, {"  ab", "   cd"}, "2:3"},
      // On a blank line, as many blanks as the caret column - 1.
      {{"begin", ""}, {2, 5}, {"begin", "", "    "}, "3:5"},
      // Past the end of a line: the line is not padded.
      {{"  if x"}, {1, 12}, {"  if x", "  "}, "2:3"},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, c.lines, c.caret);
    m.Enter();
    EXPECT_EQ(LinesOf(m), c.expected) << c.lines.back();
    EXPECT_EQ(Pos(m.Caret()), c.caretAfter) << c.lines.back();
  }
}

// Tab stops fall on columns 8, 16, 24 and so on, and a caret already on a stop moves a full 8.
// Column 3 gets 5 blanks to reach 8; column 8 gets 8 to reach 16.
TEST(SyntaxModel, TabGoesToTheNextStopOfEight) {
  struct Case {
    int column;
    int blanks;
  } cases[] = {{1, 7}, {8, 8}, {3, 5}, {9, 7}, {16, 8}};
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    // The line is column - 1 characters long, so the caret starts exactly at its end.
    Load(m, {std::string(static_cast<size_t>(c.column - 1), 'x')}, {1, c.column});
    m.Tab();
    EXPECT_EQ(S(m.Line(1)), std::string(static_cast<size_t>(c.column - 1), 'x') + std::string(static_cast<size_t>(c.blanks), ' '))
        << c.column;
    EXPECT_EQ(m.Caret().Column, c.column + c.blanks);
  }
}

TEST(SyntaxModel, BlockIndentAndUnindent) {
  struct Case {
    std::vector<std::string> lines;
    TrvlTextPos from, to;
    bool indent;
    std::vector<std::string> expected;
  } cases[] = {
      // The smallest indentation among the lines, at most 2, comes off each.
      {{" a", "    b"}, {1, 1}, {2, 6}, false, {"a", "   b"}},
      {{"  a", "    b"}, {1, 1}, {2, 6}, false, {"a", "  b"}},
      {{"a", "  b"}, {1, 1}, {2, 4}, false, {"a", "  b"}},
      {{"   a", "", "     b"}, {1, 1}, {3, 2}, false, {" a", "", "   b"}},
      // A selection ending at column 1 leaves its last line alone.
      {{"a", "b", "c"}, {1, 1}, {3, 1}, true, {"  a", "  b", "c"}},
      {{"a", "b", "c"}, {1, 2}, {3, 2}, true, {"  a", "  b", "  c"}},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, c.lines);
    m.Select(c.from, c.to);
    // The result is expected to be true even where nothing changes, as in the case with an
    // unindented first line.
    EXPECT_TRUE(c.indent ? m.IndentBlock() : m.UnindentBlock());
    EXPECT_EQ(LinesOf(m), c.expected) << c.lines.front();
    // A single undo must restore every line of the block.
    m.Undo();
    EXPECT_EQ(LinesOf(m), c.lines) << "one undo step";
  }
  TrvlSyntaxModel m;
  Load(m, {"a"});
  // With no selection there is nothing to indent: false is returned and no undo step is recorded.
  EXPECT_FALSE(m.IndentBlock()) << "no selection";
  EXPECT_EQ(m.UndoCount(), 0);
}

// A run of typed characters is one undo step, Enter starts a new step, and so does any caret move.
TEST(SyntaxModel, TypingIsOneUndoStepAndEnterStartsAnother) {
  TrvlSyntaxModel m;
  TypeText(m, "abc");
  EXPECT_EQ(S(m.Line(1)), "abc");
  EXPECT_EQ(m.UndoCount(), 1);
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(S(m.Text()), "");
  EXPECT_FALSE(m.Undo()) << "an empty undo list does nothing";

  TypeText(m, "ab");
  m.Enter();
  TypeText(m, "c");
  EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"ab", "c"}));
  m.Undo();
  EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"ab"}));
  // The undo also puts the caret back where it stood before the undone step.
  EXPECT_EQ(Pos(m.Caret()), "1:3") << "the caret comes back with the text";
  m.Undo();
  EXPECT_EQ(LinesOf(m), (std::vector<std::string>{""}));

  // A caret move ends the run.
  TypeText(m, "ab");
  // The caret move ends the "ab" run, so undo removes only the x.
  m.MoveCaret({1, 2});
  TypeText(m, "x");
  m.Undo();
  EXPECT_EQ(S(m.Text()), "ab");
}

// Each of the 33 Enters is its own step, but only kUndoDepth steps are kept. Undoing them all
// leaves the two lines of the first Enter, because the one-line starting state was dropped.
TEST(SyntaxModel, UndoKeepsTheNewest32Steps) {
  TrvlSyntaxModel m;
  for (int i = 0; i < 33; ++i) m.Enter();
  EXPECT_EQ(m.LineCount(), 34);
  EXPECT_EQ(m.UndoCount(), TrvlSyntaxModel::kUndoDepth);
  while (m.Undo()) {
  }
  EXPECT_EQ(m.LineCount(), 2) << "the oldest snapshot (one line) was dropped";
}

TEST(SyntaxModel, BookmarkToggles) {
  TrvlSyntaxModel m;
  Load(m, {"a", "b", "c"});
  // SetBookmark takes a slot and a line. Bookmark(slot) gives the line, 0 when the slot is unset,
  // and BookmarkAt(line) gives the slot, -1 when there is none.
  m.SetBookmark(2, 1);
  m.SetBookmark(1, 2);
  m.MoveCaret({1, 1});
  m.ToggleBookmark(1);  // the line holds bookmark 2: nothing happens
  EXPECT_EQ(m.Bookmark(1), 2);
  EXPECT_EQ(m.Bookmark(2), 1);
  m.MoveCaret({2, 1});
  m.ToggleBookmark(1);  // the line holds exactly bookmark 1: cleared
  EXPECT_EQ(m.Bookmark(1), 0);
  m.MoveCaret({3, 1});
  m.ToggleBookmark(2);  // a free line: bookmark 2 moves here
  EXPECT_EQ(m.Bookmark(2), 3);
  EXPECT_EQ(m.BookmarkAt(1), -1);
  m.MoveCaret({1, 3});
  EXPECT_TRUE(m.GotoBookmark(2));
  // Jumping to a bookmark puts the caret at column 1 of its line.
  EXPECT_EQ(Pos(m.Caret()), "3:1");
  EXPECT_FALSE(m.GotoBookmark(5));
  m.SetBookmark(4, 99);  // outside the text: ignored
  EXPECT_EQ(m.Bookmark(4), 0);
}

TEST(SyntaxModel, MarksFollowTheirLines) {
  struct Case {
    const char* what;
    void (*edit)(TrvlSyntaxModel&);
    int breakpointAfter;  // where the breakpoint of line 5 is; 0: gone
  } cases[] = {
      {"a line above deleted", [](TrvlSyntaxModel& m) { m.MoveCaret({3, 2}); m.DeleteLine(); }, 4},
      {"a line inserted above", [](TrvlSyntaxModel& m) { m.MoveCaret({2, 1}); m.Enter(); }, 6},
      {"Enter at the line's start", [](TrvlSyntaxModel& m) { m.MoveCaret({5, 1}); m.Enter(); }, 6},
      {"Enter at the line's end", [](TrvlSyntaxModel& m) { m.MoveCaret({5, 3}); m.Enter(); }, 5},
      {"joined to the line above", [](TrvlSyntaxModel& m) { m.MoveCaret({5, 1}); m.Backspace(); }, 4},
      {"the line itself deleted", [](TrvlSyntaxModel& m) { m.MoveCaret({5, 1}); m.DeleteLine(); }, 0},
      {"lines pasted above", [](TrvlSyntaxModel& m) { m.MoveCaret({1, 1}); m.InsertText(u"x\r\ny\r\n"); }, 7},
      {"a block across it deleted", [](TrvlSyntaxModel& m) { m.Select({4, 2}, {6, 1}); m.Delete(); }, 0},
      {"typing on the line", [](TrvlSyntaxModel& m) { m.MoveCaret({5, 1}); m.TypeChar(u'x'); }, 5},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, {"l1", "l2", "l3", "l4", "l5", "l6", "l7"});
    m.AddBreakpoint(5);
    m.SetBookmark(0, 5);
    m.SetExecutableMark(5, true);
    c.edit(m);
    int executable = 0;
    for (int l = 1; l <= m.LineCount(); ++l)
      if (m.ExecutableMark(l)) executable = l;
    EXPECT_EQ(executable, c.breakpointAfter) << c.what << ": the executable mark";
    if (c.breakpointAfter) {
      EXPECT_TRUE(m.HasBreakpoint(c.breakpointAfter)) << c.what;
      EXPECT_EQ(S(m.Line(c.breakpointAfter)).find("l5") != std::string::npos || c.breakpointAfter == 5, true) << c.what;
    }
    EXPECT_EQ(m.Breakpoints().size(), c.breakpointAfter ? 1u : 0u) << c.what;
    EXPECT_EQ(m.Bookmark(0), c.breakpointAfter) << c.what;
  }
}

TEST(SyntaxModel, Breakpoints) {
  TrvlSyntaxModel m;
  Load(m, {"a", "b", "c"});
  m.ToggleBreakpoint(2);
  m.AddBreakpoint(3, u"F4");
  m.AddBreakpoint(9);  // outside: ignored
  EXPECT_EQ(m.Breakpoints().size(), 2u);
  m.RemoveTemporaryBreakpoints();
  EXPECT_FALSE(m.HasBreakpoint(3));
  // Adding a breakpoint on a line that already has one only sets its condition; a single toggle
  // then removes it and leaves the list empty.
  m.AddBreakpoint(2, u"i > 3");
  EXPECT_EQ(S(m.BreakpointCondition(2)), "i > 3");
  m.ToggleBreakpoint(2);
  EXPECT_TRUE(m.Breakpoints().empty());
  m.SetExecutableMark(2, true);
  // An executable mark on a line beyond the text is ignored.
  m.SetExecutableMark(7, true);
  EXPECT_TRUE(m.ExecutableMark(2));
  EXPECT_FALSE(m.ExecutableMark(7));
}

TEST(SyntaxModel, DeletingKeys) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    TrvlTextPos caret;
    void (*key)(TrvlSyntaxModel&);
    std::vector<std::string> expected;
    std::string caretAfter;
  } cases[] = {
      {"Backspace joins and drops trailing blanks", {"ab  ", "cd"}, {2, 1}, [](TrvlSyntaxModel& m) { m.Backspace(); },
       {"abcd"}, "1:3"},
      {"Backspace at the first non-blank un-indents", {"  if x then", "    y"}, {2, 5},
       [](TrvlSyntaxModel& m) { m.Backspace(); }, {"  if x then", "  y"}, "2:3"},
      {"Backspace on a blank line past its end", {"  if x then", ""}, {2, 9}, [](TrvlSyntaxModel& m) { m.Backspace(); },
       {"  if x then", ""}, "2:3"},
      {"Backspace with no line above to follow", {"    y"}, {1, 5}, [](TrvlSyntaxModel& m) { m.Backspace(); },
       {"   y"}, "1:4"},
      {"Backspace deletes one character", {"abc"}, {1, 3}, [](TrvlSyntaxModel& m) { m.Backspace(); }, {"ac"}, "1:2"},
      {"Delete past the text pads and joins", {"ab", "cd   "}, {1, 5}, [](TrvlSyntaxModel& m) { m.Delete(); },
       {"ab  cd"}, "1:5"},
      {"Delete at the end of the last line", {"ab"}, {1, 3}, [](TrvlSyntaxModel& m) { m.Delete(); }, {"ab"}, "1:3"},
      {"Ctrl+Delete to the end of the word", {"foo bar"}, {1, 2}, [](TrvlSyntaxModel& m) { m.DeleteWordRight(); },
       {"f bar"}, "1:2"},
      {"Ctrl+Backspace deletes the word", {"x := Report;"}, {1, 8},
       [](TrvlSyntaxModel& m) { m.DeleteWordAtCaret(); }, {"x := ;"}, "1:6"},
      {"Ctrl+Y deletes the line", {"a", "b", "c"}, {2, 2}, [](TrvlSyntaxModel& m) { m.DeleteLine(); }, {"a", "c"},
       "2:2"},
      {"Ctrl+Y empties the last line", {"a", "b"}, {2, 2}, [](TrvlSyntaxModel& m) { m.DeleteLine(); }, {"a", ""},
       "2:1"},
      {"typing past the end pads", {"ab"}, {1, 5}, [](TrvlSyntaxModel& m) { m.TypeChar(u'x'); }, {"ab  x"}, "1:6"},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, c.lines, c.caret);
    c.key(m);
    EXPECT_EQ(LinesOf(m), c.expected) << c.what;
    EXPECT_EQ(Pos(m.Caret()), c.caretAfter) << c.what;
  }
}

// Each key here finds nothing to change: the text, the Changes counter and the undo count must all
// stay as they were.
TEST(SyntaxModel, KeysThatChangeNothingLeaveNoUndoStep) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    TrvlTextPos caret;
    void (*key)(TrvlSyntaxModel&);
  } cases[] = {
      {"Delete at the end of the text", {"ab"}, {1, 3}, [](TrvlSyntaxModel& m) { m.Delete(); }},
      {"Ctrl+Delete at the end of the text", {"ab"}, {1, 7}, [](TrvlSyntaxModel& m) { m.DeleteWordRight(); }},
      {"Backspace at the start", {"ab"}, {1, 1}, [](TrvlSyntaxModel& m) { m.Backspace(); }},
      {"Ctrl+Y on an empty last line", {"ab", ""}, {2, 4}, [](TrvlSyntaxModel& m) { m.DeleteLine(); }},
      {"Ctrl+U with nothing indented", {"a", "b"}, {1, 1},
       [](TrvlSyntaxModel& m) { m.Select({1, 1}, {2, 2}); m.UnindentBlock(); }},
      {"pasting nothing", {"ab"}, {1, 2}, [](TrvlSyntaxModel& m) { m.InsertText(u""); }},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, c.lines, c.caret);
    const unsigned changes = m.Changes();
    c.key(m);
    EXPECT_EQ(LinesOf(m), c.lines) << c.what;
    EXPECT_EQ(m.Changes(), changes) << c.what;
    EXPECT_EQ(m.UndoCount(), 0) << c.what;
  }
}

// A caret far past the end is clamped to one past the end of a long line (2001). On a short line
// the limit is kMaxColumn instead.
TEST(SyntaxModel, LongLinesAreEditedWhole) {
  TrvlSyntaxModel m;
  const std::string longLine(2000, 'a');
  Load(m, {longLine, "b"});
  m.MoveCaret({1, 5000});
  EXPECT_EQ(Pos(m.Caret()), "1:2001") << "the caret reaches the end of a long line";
  m.TypeChar(u'z');
  EXPECT_EQ(S(m.Line(1)), longLine + "z");
  m.MoveCaret({2, 5000});
  EXPECT_EQ(m.Caret().Column, TrvlSyntaxModel::kMaxColumn) << "a short line: the usual limit";
  // Columns 1990 to 2001 are eleven a's plus the typed z, and the selection end at 2002 is
  // exclusive.
  m.Select({1, 1990}, {1, 2002});
  EXPECT_EQ(S(m.SelectedText()), std::string(11, 'a') + "z");
}

TEST(SyntaxModel, WordsOfAnyScript) {
  struct Case {
    std::string line;
    int column;
    int right, left;  // columns after Ctrl+Right / Ctrl+Left
  } cases[] = {
      {"foo.bar(1)", 1, 5, 1},
      {"foo.bar(1)", 5, 9, 1},
      {"  x := y;  ", 3, 8, 1},
      {"姓名 := '张三';", 1, 8, 1},
      {"姓名 := '张三';", 9, 12, 8},
      {"Café_1 x", 1, 8, 1},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    Load(m, {c.line});
    EXPECT_EQ(m.WordRight({1, c.column}).Column, c.right) << c.line << " @" << c.column;
    EXPECT_EQ(m.WordLeft({1, c.column}).Column, c.left) << c.line << " @" << c.column;
  }
  TrvlSyntaxModel m;
  Load(m, {"x := '张三丰';"}, {1, 8});
  // At column 8 the caret is inside the quoted word, which is selected whole without its quotes.
  ASSERT_TRUE(m.SelectWordAtCaret());
  EXPECT_EQ(S(m.SelectedText()), "张三丰");
  // Ctrl+Right at the end of a line's text goes on to the next line's first word.
  Load(m, {"a  ", "  b"});
  EXPECT_EQ(Pos(m.WordRight({1, 2})), "2:3");
}

TEST(SyntaxModel, FindText) {
  TrvlSyntaxModel m;
  Load(m, {"ShowMessage('a');"});
  int position = 0;
  // FindText takes a text, a match-case flag and a position that it advances. The first find
  // selects "Message", leaves the caret at its start (1:5) and sets position to 12; the next
  // search resumes from there.
  ASSERT_TRUE(m.FindText(u"message", false, position)) << "a one-line script is searched too";
  EXPECT_EQ(S(m.SelectedText()), "Message");
  EXPECT_EQ(Pos(m.Caret()), "1:5");
  EXPECT_EQ(position, 12);
  EXPECT_FALSE(m.FindText(u"message", false, position)) << "nothing after it";
  position = 0;
  // With match case on, "message" does not match "Message".
  EXPECT_FALSE(m.FindText(u"message", true, position)) << "match case";
  EXPECT_FALSE(m.FindText(u"", false, position)) << "an empty search text finds nothing";

  Load(m, {"begin", "  x := 姓名;", "  y := 姓名;", "end."});
  position = 0;
  ASSERT_TRUE(m.FindText(u"姓名", true, position));
  EXPECT_EQ(Pos(m.SelStart()), "2:8");
  ASSERT_TRUE(m.FindText(u"姓名", true, position));
  EXPECT_EQ(Pos(m.SelStart()), "3:8") << "the search goes on after the previous one";
  EXPECT_FALSE(m.FindText(u"姓名", true, position));
  position = 0;
  // A search text with CRLF matches across a line break; the selection ends after "  x", at 2:4.
  ASSERT_TRUE(m.FindText(u"begin\r\n  x", true, position)) << "across a line break";
  EXPECT_EQ(Pos(m.SelEnd()), "2:4");
}

// CompletionText scans back from the caret and builds a dotted expression, leaving out call
// arguments and index brackets. A blank before the expression is kept, and an open parenthesis or
// a string ends the scan.
TEST(SyntaxModel, CompletionText) {
  struct Case {
    std::string line;
    std::string expected;
  } cases[] = {
      {"Report.Engine.", "Report.Engine."},
      {"  x := Foo(1, 2).Bar", " Foo.Bar"},
      {"Report.Engine.   ", "Report.Engine."},
      {"s := 'a.b' + Obj.Na", " Obj.Na"},
      {"a[b(1)].c", "a.c"},
      {"x := f(1", "1"},  // an open parenthesis stops the scan
      {"数据.字段", "数据.字段"},
  };
  for (const Case& c : cases) {
    TrvlSyntaxModel m;
    // The caret goes one past the UTF-16 length, which is the end of the line.
    Load(m, {c.line}, {1, static_cast<int>(U(c.line).size()) + 1});
    EXPECT_EQ(S(m.CompletionText()), c.expected) << c.line;
  }
}

TEST(SyntaxModel, SelectionAndInsertText) {
  TrvlSyntaxModel m;
  Load(m, {"abc", "def", "ghi"});
  m.Select({1, 2}, {3, 2});
  EXPECT_EQ(S(m.SelectedText()), "bc\r\ndef\r\ng");
  m.InsertText(u"X\r\nY");
  EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"aX", "Yhi"}));
  EXPECT_EQ(Pos(m.Caret()), "2:2");
  m.SelectAll();
  EXPECT_EQ(S(m.SelectedText()), "aX\r\nYhi");
  // SetText accepts LF, CR and CRLF as line breaks, gives an empty last line after a trailing
  // break, and records no undo step.
  m.SetText(u"one\ntwo\rthree\r\n");
  EXPECT_EQ(LinesOf(m), (std::vector<std::string>{"one", "two", "three", ""}));
  EXPECT_EQ(m.UndoCount(), 0);
}

TEST(SyntaxModel, CellsOfWideCharacters) {
  TrvlSyntaxModel m;
  Load(m, {"a张三b"});
  // Cells count from 0 and CJK characters take two. In "a张三b", 'a' is cell 0, 张 cells 1 and 2, 三
  // cells 3 and 4, b cell 5 and the end cell 6. Past the end, each extra column is one more cell:
  // column 7 is cell 8.
  EXPECT_EQ(m.CellOfColumn(1, 2), 1);
  EXPECT_EQ(m.CellOfColumn(1, 3), 3);
  EXPECT_EQ(m.CellOfColumn(1, 5), 6);
  EXPECT_EQ(m.CellOfColumn(1, 7), 8) << "past the end: one cell per column";
  EXPECT_EQ(m.ColumnOfCell(1, 1), 2);
  // Cell 2, the right half of 张, maps to the next column, 3.
  EXPECT_EQ(m.ColumnOfCell(1, 2), 3) << "the right half of 张";
  EXPECT_EQ(m.ColumnOfCell(1, 9), 8);
}

// Declared ahead so the test can call it before its definition.
void RandomEdits(unsigned seed);

// Any sequence of edits keeps the model whole: at least one line, the caret
// where it may stand, marks on existing lines, and highlighting that covers
// every character (ASan finds any read outside a line).
TEST(SyntaxModel, RandomEditsKeepTheModelWhole) {
  // Fixed seeds make every run edit in the same way, and SCOPED_TRACE reports the seed of a
  // failing run.
  for (unsigned start : {12345u, 777u, 4242u, 99u, 31337u}) RandomEdits(start);
}

void RandomEdits(unsigned seed) {
  SCOPED_TRACE(seed);
  TrvlSyntaxModel m;
  TrvlSyntaxHighlighter h;
  h.SetSyntax("PascalScript");
  // OnChange invalidates the highlighter from each changed line, so its cache follows the edits.
  m.OnChange = [&](int line) { h.Invalidate(line); };
  Load(m, {"begin", "  { a", "  b } x := '张';", "end."});
  // A linear congruential generator with the classic rand constants. The higher bits (>> 16) are
  // used because its low bits repeat quickly.
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  // The typed characters include braces, quote, parentheses and asterisk, which open and close
  // comments and strings. The size - 1 below leaves out the terminating null.
  const char16_t typed[] = u"ab {}'(*)\u4e2d ";
  for (int step = 0; step < 4000; ++step) {
    // Lines range from 0 to LineCount + 1 and columns from -2 to 37, so many positions lie outside
    // the text and test the clamping.
    const TrvlTextPos somewhere{next(m.LineCount() + 2), next(40) - 2};
    switch (next(16)) {
      case 0: m.MoveCaret(somewhere, next(2) == 0); break;
      case 1: m.TypeChar(typed[next(static_cast<int>(std::size(typed)) - 1)]); break;
      case 2: m.Enter(); break;
      case 3: m.Tab(); break;
      case 4: m.Backspace(); break;
      case 5: m.Delete(); break;
      case 6: m.DeleteWordRight(); break;
      case 7: m.DeleteWordAtCaret(); break;
      case 8: m.DeleteLine(); break;
      case 9: m.Select(somewhere, {next(m.LineCount() + 2), next(40)}); break;
      case 10: next(2) ? m.IndentBlock() : m.UnindentBlock(); break;
      case 11: m.Undo(); break;
      case 12: m.InsertText(u"x\r\n  y"); break;
      case 13: m.ToggleBreakpoint(next(m.LineCount() + 1)); break;
      case 14: m.ToggleBookmark(next(10)); break;
      case 15: m.SetExecutableMark(next(m.LineCount() + 1), true); break;
    }
    ASSERT_GE(m.LineCount(), 1);
    // The caret must always equal its own clamped position, that is, a legal place to stand.
    ASSERT_EQ(m.Caret(), m.Clamp(m.Caret())) << "step " << step;
    for (const TrvlBreakpoint& bp : m.Breakpoints()) ASSERT_LE(bp.Line, m.LineCount());
    for (int slot = 0; slot < 10; ++slot) ASSERT_LE(m.Bookmark(slot), m.LineCount());
    const int line = 1 + next(m.LineCount());
    // The styles of a random line must cover exactly its characters, no more and no fewer.
    ASSERT_EQ(h.Styles(m.Lines(), line).size(), m.Line(line).size());
  }
}

// ------------------------------------------------------------ highlighting

std::string StylesOf(TrvlSyntaxHighlighter& h, const std::vector<std::u16string>& lines, int line) {
  // Each style number becomes one digit character, so a whole line's styles compare as a short
  // string.
  std::string out;
  for (unsigned char s : h.Styles(lines, line)) out += static_cast<char>('0' + s);
  return out;
}

TEST(SyntaxHighlight, StylesPerLanguage) {
  struct Case {
    const char* syntax;
    std::vector<std::string> lines;
    int line;
    std::string expected;  // 1 text, 3 comment/blank, 4 keyword, 5 string, 6 number
  } cases[] = {
      {"SQL", {"-- all rows"}, 1, "33333333333"},
      {"SQL", {"select x from t"}, 1, "444444313444431"},
      {"sql", {"where a = \"b\" /* c */"}, 1, "444443131355533333333"},
      {"PascalScript", {"begin x := 'ab'; end."}, 1, "444443131135555134441"},
      {"PascalScript", {"if x > $1F then // 注释"}, 1, "443131366634444333333"},
      {"PascalScript", {"s := '张三'; // 中文"}, 1, "1311355551333333"},
      {"PascalScript", {"{ open", "still", "} x := 1; (* a *)"}, 3, "33131136133333333"},
      {"PascalScript", {"(* one", "two *) begin"}, 2, "333333344444"},
      {"PascalScript", {"x := 1 {", "}"}, 2, "3"},
      {"C++Script", {"for (i = 0; i < 2; i++) // x"}, 1, "4443113136131313613111133333"},
      {"JScript", {"var s = \"a\"; /*", "*/ return 0x1F;"}, 2, "333444444366661"},
      {"BasicScript", {"Dim x ' note"}, 1, "444313333333"},
      {"NoSuchLanguage", {"begin 12"}, 1, "11111366"},
  };
  for (const Case& c : cases) {
    TrvlSyntaxHighlighter h;
    h.SetSyntax(c.syntax);
    std::vector<std::u16string> lines;
    for (const std::string& l : c.lines) lines.push_back(U(l));
    EXPECT_EQ(StylesOf(h, lines, c.line), c.expected) << c.syntax << ": " << c.lines.back();
  }
}

TEST(SyntaxHighlight, LazyAndInvalidatedFromTheLineBefore) {
  TrvlSyntaxHighlighter h;
  h.SetSyntax("PascalScript");
  std::vector<std::u16string> lines(2000, u"  x := x + 1; // step");
  h.Styles(lines, 40);
  EXPECT_EQ(h.TakeTokenizedCount(), 40) << "only up to the line asked for";
  h.Styles(lines, 10);
  EXPECT_EQ(h.TakeTokenizedCount(), 0) << "cached";
  h.Invalidate(30);
  EXPECT_EQ(h.CachedLines(), 28) << "dropped from the line before the change";
  h.Styles(lines, 40);
  EXPECT_EQ(h.TakeTokenizedCount(), 12);
  h.Invalidate(1);
  EXPECT_EQ(h.CachedLines(), 0);
  // A block comment opened on a line reaches the lines after it.
  lines[4] = u"{ begin";
  h.Invalidate(5);
  EXPECT_EQ(StylesOf(h, lines, 6), std::string(lines[5].size(), '3'));
  // A changed line (the model's length differs from the cache) is tokenized again.
  lines[5] = u"}x";
  EXPECT_EQ(StylesOf(h, lines, 6), "31");
}

}  // namespace
