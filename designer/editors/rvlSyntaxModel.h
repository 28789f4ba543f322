#pragma once
// The code editor's text without a window: lines, caret, selection, the
// snapshot undo list, bookmarks, breakpoints, executable marks, block
// indentation, word moves, search and the completion text. The widget
// (rvlSyntaxMemo.h) paints it and turns keys and clicks into these calls.
//
// Lines are UTF-16 (as memo lines everywhere); a column counts UTF-16 units.
// Positions are (line, column) pairs from 1, compared line first. The caret
// may stand past the end of its line (up to kMaxColumn, or just after the
// text of a longer line); editing there first pads the line with blanks.
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TrvlTextPos {
  int Line = 1;
  int Column = 1;
  auto operator<=>(const TrvlTextPos&) const = default;
};

struct TrvlBreakpoint {
  int Line = 0;  // from 1
  std::u16string Condition;  // "F4": a temporary breakpoint (run to cursor)
};

// What completion offers: a name with its declaration and kind.
enum TrvlCompletionKind { ckVariable = 0, ckProperty = 1, ckProcedure = 2, ckFunction = 3 };
struct TrvlCompletionItem {
  std::u16string Text;  // "Name(A: Integer): String" and the like
  TrvlCompletionKind Kind = ckVariable;
};

// Letters and digits of any script, and "_".
bool IsWordChar(char16_t c);

class TrvlSyntaxModel {
 public:
  static constexpr int kMaxColumn = 1024;
  static constexpr int kUndoDepth = 32;
  static constexpr int kBookmarkCount = 10;

  TrvlSyntaxModel();

  // --- text. Replacing it resets caret, selection and undo; marks stay.
  void SetText(std::u16string_view text);  // line breaks: CR LF, LF or CR
  void SetLines(std::vector<std::u16string> lines);
  std::u16string Text() const;  // lines joined by CR LF
  const std::vector<std::u16string>& Lines() const { return lines_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Line `line` from 1; an empty text for a line that does not exist.
  const std::u16string& Line(int line) const;
  // The column just after the last non-blank character (1 for a blank line).
  int TextEnd(int line) const;
  // The column of the first non-blank character; 0 for a blank line.
  int FirstNonBlank(int line) const;

  // --- screen cells: the editor is fixed-pitch, and an East Asian wide
  // character (Chinese) takes two cells. Cells count from 0; a column past
  // the line's end lies one cell per column after its text.
  static int CharCells(char16_t c);
  int CellOfColumn(int line, int column) const;
  // The column whose character covers `cell` (the next one from its right half).
  int ColumnOfCell(int line, int cell) const;

  // --- caret and selection
  TrvlTextPos Caret() const { return caret_; }
  // The caret where it may stand: lines 1 .. count, columns 1 .. the limit.
  TrvlTextPos Clamp(TrvlTextPos pos) const;
  int MaxColumn(int line) const;
  // Moves the caret; `extend` grows the selection from its anchor, else the
  // selection is cleared. A move ends a run of typing (the next change is a
  // new undo step).
  void MoveCaret(TrvlTextPos pos, bool extend = false);
  bool HasSelection() const { return hasSelection_ && anchor_ != caret_; }
  TrvlTextPos Anchor() const { return anchor_; }
  TrvlTextPos SelStart() const { return std::min(anchor_, caret_); }
  TrvlTextPos SelEnd() const { return std::max(anchor_, caret_); }
  void Select(TrvlTextPos anchor, TrvlTextPos caret);
  void ClearSelection() { hasSelection_ = false; }
  void SelectAll();
  // The selected text, lines joined by CR LF; ends past a line's end count
  // from its end.
  std::u16string SelectedText() const;
  // Whether column `column` of line `line` lies inside the selection.
  bool IsSelected(int line, int column) const;

  // --- editing (each notifies OnChange)
  // Replaces the selection (or inserts at the caret) with `text`, which may
  // hold line breaks; the caret ends after it. Its own undo step.
  void InsertText(std::u16string_view text);
  // A typed character: a run of them is one undo step.
  void TypeChar(char16_t c);
  void Enter();
  void Tab();
  void Backspace();
  void Delete();
  void DeleteWordRight();  // Ctrl+Delete
  void DeleteWordAtCaret();  // Ctrl+Backspace
  void DeleteLine();  // Ctrl+Y
  // Ctrl+I / Ctrl+U on the selected lines; false without a selection.
  bool IndentBlock();
  bool UnindentBlock();
  bool Undo();
  int UndoCount() const { return static_cast<int>(undo_.size()); }
  // The next change starts a new undo step.
  void EndTypingRun() { snapshotPending_ = true; }

  // --- words
  TrvlTextPos WordLeft(TrvlTextPos from) const;
  TrvlTextPos WordRight(TrvlTextPos from) const;
  // Selects the word at the caret (a double click); false when there is none.
  bool SelectWordAtCaret();

  // --- marks. Lines from 1. Marks follow the lines when text is inserted or
  // deleted through the model.
  int Bookmark(int slot) const;  // the line, 0 for none
  void SetBookmark(int slot, int line);
  void ClearBookmark(int slot) { SetBookmark(slot, 0); }
  int BookmarkAt(int line) const;  // the slot, -1 for none
  bool GotoBookmark(int slot);
  // Ctrl+Shift+digit: sets the slot on the caret's line when the line holds
  // none; clears it when the line holds exactly that slot.
  void ToggleBookmark(int slot);
  void AddBreakpoint(int line, std::u16string condition = {});
  void RemoveBreakpoint(int line);
  void ToggleBreakpoint(int line);
  bool HasBreakpoint(int line) const;
  std::u16string BreakpointCondition(int line) const;
  void RemoveTemporaryBreakpoints();
  const std::vector<TrvlBreakpoint>& Breakpoints() const { return breakpoints_; }
  void SetExecutableMark(int line, bool on);
  bool ExecutableMark(int line) const;
  void SetActiveLine(int line) { activeLine_ = line; }  // -1 for none
  int ActiveLine() const { return activeLine_; }

  // --- search and completion
  // Searches the text (lines joined by CR LF) from the 1-based character
  // `position` (0 counts as 1). When found, the occurrence is selected with
  // the caret at its start and `position` moves just after it. An empty
  // `text` finds nothing.
  bool FindText(std::u16string_view text, bool matchCase, int& position);
  // The expression before the caret that completion looks up: quoted parts
  // and bracketed groups left out, letters, digits, "_", "." and blanks kept.
  std::u16string CompletionText() const;

  // Raised after every change with the first changed line (from 1).
  std::function<void(int line)> OnChange;
  // Counts the changes (a key that changed nothing leaves it alone).
  unsigned Changes() const { return changes_; }

 private:
  void Replace(TrvlTextPos from, TrvlTextPos to, std::u16string_view text);
  void ReplaceSelectionOrCaret(std::u16string_view text);
  void Snapshot();
  void ShiftMarks(TrvlTextPos from, TrvlTextPos to, int delta, int firstDelta);
  void Changed(int line);
  void ReplaceLinesRange(int first, int last, const std::vector<std::u16string>& lines);

  struct TSnapshot {
    TrvlTextPos Caret;
    std::vector<std::u16string> Lines;
  };
  std::vector<std::u16string> lines_;
  TrvlTextPos caret_, anchor_;
  bool hasSelection_ = false;
  std::deque<TSnapshot> undo_;
  bool snapshotPending_ = true;
  std::array<int, kBookmarkCount> bookmarks_{};
  std::vector<TrvlBreakpoint> breakpoints_;
  std::vector<bool> executable_;
  int activeLine_ = -1;
  unsigned changes_ = 0;
};
