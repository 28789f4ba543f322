/*
 * Holds the editor's text as a list of UTF-16 lines with a caret and an anchor counted from 1; a
 * column may lie past a line's end, and blanks are padded in only when text is inserted there.
 * Every text change funnels through Replace, which takes the pending undo snapshot, splices lines
 * with ReplaceLinesRange, moves bookmarks, breakpoints and executable marks with ShiftMarks, and
 * reports through Changed. Commands and caret moves set snapshotPending_, while TypeChar does not,
 * so characters typed in a row form one undo step of the caret and all lines. Word motion, search,
 * the completion expression and the mapping between columns and screen cells for wide characters
 * read the same lines.
 */
#include "rvlSyntaxModel.h"

#include <QChar>
#include <algorithm>

#include "rvs_unicode.h"

namespace {
// Line returns this by reference for an out-of-range line, so it never needs a copy.
const std::u16string kEmpty;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Splits at CR LF, LF or CR; always at least one piece.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  // Starting with one empty piece makes empty text one empty line, and a trailing break a trailing
  // empty line. For example, "a\r\nb\n" becomes "a", "b" and "".
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF counts as a single break.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

int Len(const std::u16string& s) { return static_cast<int>(s.size()); }
}  // namespace

bool IsWordChar(char16_t c) { return c == u'_' || QChar(c).isLetterOrNumber(); }

// One empty line from the start, so LineCount is never below 1.
TrvlSyntaxModel::TrvlSyntaxModel() : lines_(1) {}

// ------------------------------------------------------------------ text

void TrvlSyntaxModel::SetText(std::u16string_view text) { SetLines(SplitLines(text)); }

void TrvlSyntaxModel::SetLines(std::vector<std::u16string> lines) {
  lines_ = std::move(lines);
  // Keeps at least one line even when handed none.
  if (lines_.empty()) lines_.emplace_back();
  caret_ = anchor_ = {};
  hasSelection_ = false;
  undo_.clear();
  // Pending, so the first edit can be undone back to exactly this text.
  snapshotPending_ = true;
  Changed(1);
}

std::u16string TrvlSyntaxModel::Text() const {
  std::u16string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // CR LF goes between lines, none after the last, so SplitLines reads the result back into the
    // same lines.
    if (i) out += u"\r\n";
    out += lines_[i];
  }
  return out;
}

const std::u16string& TrvlSyntaxModel::Line(int line) const {
  return line >= 1 && line <= LineCount() ? lines_[static_cast<size_t>(line - 1)] : kEmpty;
}

// The column just after the last non-blank character; 1 on a blank line. For example, "ab  " gives
// 3.
int TrvlSyntaxModel::TextEnd(int line) const {
  const std::u16string& t = Line(line);
  int n = Len(t);
  while (n > 0 && IsBlank(t[static_cast<size_t>(n - 1)])) --n;
  return n + 1;
}

// Counts from 1, or 0 when the line is empty or all blanks.
int TrvlSyntaxModel::FirstNonBlank(int line) const {
  const std::u16string& t = Line(line);
  for (size_t i = 0; i < t.size(); ++i)
    if (!IsBlank(t[i])) return static_cast<int>(i) + 1;
  return 0;
}

// ------------------------------------------------------- caret, selection

int TrvlSyntaxModel::MaxColumn(int line) const { return std::max(kMaxColumn, Len(Line(line)) + 1); }

// The column may go up to the greater of kMaxColumn and the line's length plus one, so the caret
// can stand in the blank area past the text.
TrvlTextPos TrvlSyntaxModel::Clamp(TrvlTextPos pos) const {
  pos.Line = std::clamp(pos.Line, 1, LineCount());
  pos.Column = std::clamp(pos.Column, 1, MaxColumn(pos.Line));
  return pos;
}

void TrvlSyntaxModel::MoveCaret(TrvlTextPos pos, bool extend) {
  // The first extending move anchors at the old caret; later ones keep that anchor; a plain move
  // drops the selection.
  if (extend && !hasSelection_) {
    anchor_ = caret_;
    hasSelection_ = true;
  } else if (!extend) {
    hasSelection_ = false;
  }
  caret_ = Clamp(pos);
  // Pending, so typing after a move starts a new undo step.
  snapshotPending_ = true;
}

void TrvlSyntaxModel::Select(TrvlTextPos anchor, TrvlTextPos caret) {
  anchor_ = Clamp(anchor);
  caret_ = Clamp(caret);
  hasSelection_ = true;
  snapshotPending_ = true;
}

// The end column lies just past the last line's final character.
void TrvlSyntaxModel::SelectAll() { Select({1, 1}, {LineCount(), Len(lines_.back()) + 1}); }

std::u16string TrvlSyntaxModel::SelectedText() const {
  if (!HasSelection()) return {};
  TrvlTextPos a = SelStart(), b = SelEnd();
  // Columns past the line ends are cut back to length + 1, so selecting only the blank area past
  // the text yields nothing.
  a.Column = std::min(a.Column, Len(Line(a.Line)) + 1);
  b.Column = std::min(b.Column, Len(Line(b.Line)) + 1);
  if (a.Line == b.Line) return Line(a.Line).substr(static_cast<size_t>(a.Column - 1), static_cast<size_t>(b.Column - a.Column));
  std::u16string out = Line(a.Line).substr(static_cast<size_t>(a.Column - 1));
  for (int l = a.Line + 1; l < b.Line; ++l) out += u"\r\n" + Line(l);
  out += u"\r\n" + Line(b.Line).substr(0, static_cast<size_t>(b.Column - 1));
  return out;
}

bool TrvlSyntaxModel::IsSelected(int line, int column) const {
  if (!HasSelection()) return false;
  const TrvlTextPos p{line, column};
  // Half-open: the start is included, the end is not. Column length + 1 stands for the line break.
  return SelStart() <= p && p < SelEnd();
}

// ------------------------------------------------------------ primitives

void TrvlSyntaxModel::Snapshot() {
  // At most one snapshot per pending flag; the oldest one goes once the list passes kUndoDepth.
  if (!snapshotPending_) return;
  undo_.push_back({caret_, lines_});
  if (static_cast<int>(undo_.size()) > kUndoDepth) undo_.pop_front();
  snapshotPending_ = false;
}

void TrvlSyntaxModel::Changed(int line) {
  ++changes_;
  if (OnChange) OnChange(line);
}

void TrvlSyntaxModel::ReplaceLinesRange(int first, int last, const std::vector<std::u16string>& lines) {
  auto begin = lines_.begin() + (first - 1);
  const size_t common = std::min(static_cast<size_t>(last - first + 1), lines.size());
  // Lines replaced one for one are assigned; only the difference moves the rest.
  for (size_t i = 0; i < common; ++i) begin[static_cast<std::ptrdiff_t>(i)] = lines[i];
  if (lines.size() > common) {
    lines_.insert(begin + static_cast<std::ptrdiff_t>(common), lines.begin() + static_cast<std::ptrdiff_t>(common),
                  lines.end());
  } else {
    lines_.erase(begin + static_cast<std::ptrdiff_t>(common), lines_.begin() + last);
  }
}

// The one way text changes: the range from..to (to brought back to its
// line's end, from padded with blanks up to its column) becomes `text`.
// The undo snapshot, when one is due, is taken here, so a key that changes
// nothing leaves no undo step.
void TrvlSyntaxModel::Replace(TrvlTextPos from, TrvlTextPos to, std::u16string_view text) {
  from = Clamp(from);
  to = Clamp(to);
  // Callers may pass the ends in either order.
  if (to < from) std::swap(from, to);
  if (text.empty()) {
    // Deleting an empty range (columns past a line's end count from its end) changes nothing.
    const TrvlTextPos start{from.Line, std::min(from.Column, Len(Line(from.Line)) + 1)};
    if (TrvlTextPos{to.Line, std::min(to.Column, Len(Line(to.Line)) + 1)} <= start) return;
  }
  Snapshot();
  std::u16string& first = lines_[static_cast<size_t>(from.Line - 1)];
  // Measured before padding changes the line; firstMoves below needs the old indentation.
  const int firstNonBlank = FirstNonBlank(from.Line);
  // Only an insertion pads out to a column past the end; a deletion there does not.
  if (Len(first) < from.Column - 1 && !text.empty()) first.resize(static_cast<size_t>(from.Column - 1), u' ');
  from.Column = std::min(from.Column, Len(first) + 1);
  to.Column = std::min(to.Column, Len(Line(to.Line)) + 1);
  // Clamping both ends to the text can reverse them.
  if (to < from) to = from;
  std::vector<std::u16string> pieces = SplitLines(text);
  const int breaks = static_cast<int>(pieces.size()) - 1;
  const int lastPieceLen = Len(pieces.back());
  // The first piece takes the head of from's line and the last piece the tail of to's line. For
  // example, "abcdef" with columns 3 to 5 replaced by "X\r\nY" becomes "abX" and "Yef", with the
  // caret at line + 1, column 2.
  pieces.front().insert(0, first, 0, static_cast<size_t>(from.Column - 1));
  pieces.back() += Line(to.Line).substr(static_cast<size_t>(to.Column - 1));
  const int delta = breaks - (to.Line - from.Line);
  // Marks on `from`'s line move down with its text when the text was
  // pushed below (a break inserted before its first non-blank character).
  const bool firstMoves = breaks > 0 && from.Line == to.Line && (firstNonBlank == 0 || from.Column <= firstNonBlank);
  ReplaceLinesRange(from.Line, to.Line, pieces);
  ShiftMarks(from, to, delta, firstMoves ? delta : 0);
  // The caret ends just after the inserted text.
  caret_ = {from.Line + breaks, (breaks ? 1 : from.Column) + lastPieceLen};
  anchor_ = caret_;
  hasSelection_ = false;
  Changed(from.Line);
}

// Moves bookmarks, breakpoints and executable marks after from..to was replaced by text with
// `delta` more lines (`firstDelta`: where marks on from's own line go when
// the range lay within it). A mark whose line's text is gone is dropped.
void TrvlSyntaxModel::ShiftMarks(TrvlTextPos from, TrvlTextPos to, int delta, int firstDelta) {
  auto moved = [&](int m) {
    // Lines above the range keep their marks, and lines below move by delta.
    if (m < from.Line) return m;
    if (m > to.Line) return m + delta;
    if (m == from.Line && m == to.Line) return m + firstDelta;
    // On a range's first line, a mark stays only when text before from's column survives there.
    if (m == from.Line) return from.Column > 1 ? m : 0;
    if (m == to.Line) return from.Line;  // its rest joins from's line
    // Lines strictly inside a multi-line range lose their marks.
    return 0;
  };
  for (int& b : bookmarks_)
    if (b) b = moved(b);
  std::vector<TrvlBreakpoint> kept;
  for (TrvlBreakpoint bp : breakpoints_) {
    bp.Line = moved(bp.Line);
    // When two breakpoints land on one line, only the earlier one in the list is kept.
    const bool taken = std::any_of(kept.begin(), kept.end(), [&](const TrvlBreakpoint& k) { return k.Line == bp.Line; });
    if (bp.Line > 0 && !taken) kept.push_back(std::move(bp));
  }
  breakpoints_ = std::move(kept);
  // An empty vector means no line was ever marked, so there is nothing to rebuild.
  if (executable_.empty()) return;
  // The marks are rebuilt at the new line count; anything that would fall past the end is dropped.
  std::vector<bool> marks(lines_.size(), false);
  for (size_t i = 0; i < executable_.size(); ++i) {
    const int line = executable_[i] ? moved(static_cast<int>(i) + 1) : 0;
    if (line > 0 && line <= LineCount()) marks[static_cast<size_t>(line - 1)] = true;
  }
  executable_ = std::move(marks);
}

void TrvlSyntaxModel::ReplaceSelectionOrCaret(std::u16string_view text) {
  if (HasSelection()) Replace(SelStart(), SelEnd(), text);
  else Replace(caret_, caret_, text);
}

// --------------------------------------------------------------- editing

void TrvlSyntaxModel::InsertText(std::u16string_view text) {
  // Pending both before and after, so an inserted block is one undo step of its own, and typing
  // after it starts another.
  snapshotPending_ = true;
  ReplaceSelectionOrCaret(text);
  snapshotPending_ = true;
}

void TrvlSyntaxModel::TypeChar(char16_t c) {
  // Does not set snapshotPending_, so consecutive keystrokes join the current undo step.
  ReplaceSelectionOrCaret(std::u16string_view(&c, 1));
}

// The new line starts as indented as the text before the caret (or with
// caret column - 1 blanks when that text is blank).
void TrvlSyntaxModel::Enter() {
  snapshotPending_ = true;
  // The selection is deleted first and shares the undo step, because that Replace has already used
  // up the pending snapshot.
  if (HasSelection()) Replace(SelStart(), SelEnd(), {});
  const std::u16string& text = Line(caret_.Line);
  const int before = std::min(caret_.Column - 1, Len(text));
  // The indent is the offset of the first non-blank before the caret, or caret column - 1 when
  // there is none. For example, "    foo" with the caret at column 8 gives 4; at column 3 it gives
  // 2.
  int indent = caret_.Column - 1;
  for (int i = 0; i < before; ++i)
    if (!IsBlank(text[static_cast<size_t>(i)])) {
      indent = i;
      break;
    }
  // The break goes in at the text end at most, so no trailing padding is made.
  const TrvlTextPos at{caret_.Line, before + 1};
  Replace(at, at, u"\r\n" + std::u16string(static_cast<size_t>(indent), u' '));
}

void TrvlSyntaxModel::Tab() {
  snapshotPending_ = true;
  // Pads to the next column that is a multiple of 8. For example, column 1 gets 7 blanks and
  // column 8 gets 8.
  ReplaceSelectionOrCaret(std::u16string(static_cast<size_t>(8 - caret_.Column % 8), u' '));
}

void TrvlSyntaxModel::Backspace() {
  snapshotPending_ = true;
  if (HasSelection()) {
    Replace(SelStart(), SelEnd(), {});
    return;
  }
  const int line = caret_.Line, column = caret_.Column;
  const int length = Len(Line(line));
  if (column == 1) {
    if (line == 1) return;
    const TrvlTextPos join{line - 1, TextEnd(line - 1)};
    Replace(join, {line, 1}, {});
    return;
  }
  const int firstNonBlank = FirstNonBlank(line);
  // With the caret on a blank line or at its first non-blank, the deletion goes back to the
  // indentation of an earlier line.
  if (firstNonBlank == 0 || column == firstNonBlank) {
    // Back to the indentation of the nearest line above that starts left of the caret.
    for (int above = line - 1; above >= 1; --above) {
      const int target = FirstNonBlank(above);
      if (target == 0 || target >= column) continue;
      // With only blank area past the text between the two points, just the caret moves and the
      // text is unchanged.
      if (target > length) {
        caret_.Column = target;  // only blanks past the end lie between
        snapshotPending_ = true;
        return;
      }
      Replace({line, target}, {line, column}, {});
      return;
    }
  }
  // In the blank area past the text, the caret just steps left.
  if (column - 1 > length) {
    caret_.Column = column - 1;
    return;
  }
  Replace({line, column - 1}, {line, column}, {});
}

void TrvlSyntaxModel::Delete() {
  snapshotPending_ = true;
  if (HasSelection()) {
    Replace(SelStart(), SelEnd(), {});
    return;
  }
  const int line = caret_.Line, column = caret_.Column;
  std::u16string& text = lines_[static_cast<size_t>(line - 1)];
  // At or past the text end on any line but the last, the next line is joined here.
  if (column >= TextEnd(line) && line < LineCount()) {
    // The next line joins this one at the caret, without its trailing blanks.
    Snapshot();  // before the padding, which is part of the change
    if (Len(text) < column - 1) text.resize(static_cast<size_t>(column - 1), u' ');
    std::u16string& next = lines_[static_cast<size_t>(line)];
    // The next line's trailing blanks are trimmed before it joins.
    next.resize(static_cast<size_t>(TextEnd(line + 1) - 1));
    Replace(caret_, {line + 1, 1}, {});
  } else if (column <= Len(text)) {
    Replace(caret_, {line, column + 1}, {});
  }
  // The caret keeps its column after the deletion.
  caret_.Column = column;
}

void TrvlSyntaxModel::DeleteWordRight() {
  snapshotPending_ = true;
  const std::u16string& text = Line(caret_.Line);
  // Word characters right of the caret go first. When the caret is not on one, the deletion runs
  // to WordRight, which may be the next line's first word.
  int end = caret_.Column;
  while (end <= Len(text) && IsWordChar(text[static_cast<size_t>(end - 1)])) ++end;
  const TrvlTextPos to = end > caret_.Column ? TrvlTextPos{caret_.Line, end} : WordRight(caret_);
  const TrvlTextPos at = caret_;
  Replace(at, to, {});
  caret_ = at;
}

void TrvlSyntaxModel::DeleteWordAtCaret() {
  // Select sets the pending flag, so this deletion is an undo step of its own.
  if (!SelectWordAtCaret()) return;
  Replace(SelStart(), SelEnd(), {});
}

void TrvlSyntaxModel::DeleteLine() {
  snapshotPending_ = true;
  const int line = caret_.Line, column = caret_.Column;
  // A line that is not the last goes with its break and the caret keeps its column; the last line
  // is only emptied.
  if (line < LineCount()) {
    Replace({line, 1}, {line + 1, 1}, {});
    caret_.Column = column;
  } else {
    Replace({line, 1}, {line, Len(Line(line)) + 1}, {});
    caret_.Column = 1;
  }
}

// The lines the selection covers; its last line is left out when the
// selection ends at that line's column 1.
static void BlockLines(TrvlTextPos start, TrvlTextPos end, int& first, int& last) {
  first = start.Line;
  last = end.Line;
  if (last > first && end.Column == 1) --last;
}

bool TrvlSyntaxModel::IndentBlock() {
  if (!HasSelection()) return false;
  snapshotPending_ = true;
  // The lines change in place, not through Replace, so the snapshot is taken here. The line count
  // does not change, so the marks stay valid.
  Snapshot();
  int first = 0, last = 0;
  BlockLines(SelStart(), SelEnd(), first, last);
  for (int l = first; l <= last; ++l) lines_[static_cast<size_t>(l - 1)].insert(0, u"  ");
  for (TrvlTextPos* p : {&anchor_, &caret_})
    if (p->Line >= first && p->Line <= last && p->Column > 1) p->Column += 2;
  Changed(first);
  return true;
}

bool TrvlSyntaxModel::UnindentBlock() {
  if (!HasSelection()) return false;
  snapshotPending_ = true;
  int first = 0, last = 0;
  BlockLines(SelStart(), SelEnd(), first, last);
  // The block moves left by the smallest indentation among its non-blank lines, capped at 2; blank
  // lines are not touched. With any non-blank line at column 1 nothing changes, yet true is still
  // returned.
  int by = 2;
  for (int l = first; l <= last; ++l)
    if (const int f = FirstNonBlank(l)) by = std::min(by, f - 1);
  if (by > 0) {
    Snapshot();
    for (int l = first; l <= last; ++l)
      if (FirstNonBlank(l)) lines_[static_cast<size_t>(l - 1)].erase(0, static_cast<size_t>(by));
    for (TrvlTextPos* p : {&anchor_, &caret_})
      if (p->Line >= first && p->Line <= last) p->Column = std::max(1, p->Column - by);
    Changed(first);
  }
  return true;
}

bool TrvlSyntaxModel::Undo() {
  if (undo_.empty()) return false;
  // Restores the lines and caret saved by the latest snapshot.
  TSnapshot s = std::move(undo_.back());
  undo_.pop_back();
  lines_ = std::move(s.Lines);
  // Marks stay where they are; those past the restored text's end go.
  for (int& b : bookmarks_)
    if (b > LineCount()) b = 0;
  std::erase_if(breakpoints_, [this](const TrvlBreakpoint& bp) { return bp.Line > LineCount(); });
  if (executable_.size() > lines_.size()) executable_.resize(lines_.size());
  caret_ = anchor_ = Clamp(s.Caret);
  hasSelection_ = false;
  // Pending, so the next edit snapshots again and can itself be undone.
  snapshotPending_ = true;
  Changed(1);
  return true;
}

// ----------------------------------------------------------------- words

TrvlTextPos TrvlSyntaxModel::WordLeft(TrvlTextPos from) const {
  from = Clamp(from);
  const std::u16string& text = Line(from.Line);
  int i = std::min(from.Column - 1, Len(text));
  // At a line's start the motion goes to the previous line's TextEnd. Otherwise it skips non-word
  // characters, then word characters, to the start of a word.
  if (i == 0 && from.Line > 1) return {from.Line - 1, TextEnd(from.Line - 1)};
  while (i > 0 && !IsWordChar(text[static_cast<size_t>(i - 1)])) --i;
  while (i > 0 && IsWordChar(text[static_cast<size_t>(i - 1)])) --i;
  return {from.Line, i + 1};
}

TrvlTextPos TrvlSyntaxModel::WordRight(TrvlTextPos from) const {
  from = Clamp(from);
  const int end = TextEnd(from.Line);
  // At or past TextEnd the motion goes to the next line's first word character, or to its TextEnd
  // when it has none. On the last line it stays put.
  if (from.Column >= end) {
    if (from.Line == LineCount()) return from;
    const std::u16string& next = Line(from.Line + 1);
    int i = 0;
    while (i < Len(next) && !IsWordChar(next[static_cast<size_t>(i)])) ++i;
    return {from.Line + 1, std::min(i + 1, TextEnd(from.Line + 1))};
  }
  const std::u16string& text = Line(from.Line);
  int i = from.Column - 1;
  while (i < Len(text) && IsWordChar(text[static_cast<size_t>(i)])) ++i;
  while (i < Len(text) && !IsWordChar(text[static_cast<size_t>(i)])) ++i;
  // Skips the rest of the word and the gap after it, capped at TextEnd so the trailing blanks are
  // never entered.
  return {from.Line, std::min(i + 1, end)};
}

bool TrvlSyntaxModel::SelectWordAtCaret() {
  const std::u16string& text = Line(caret_.Line);
  // The word may lie on either side of the caret; false when neither neighbour is a word
  // character.
  int start = std::min(caret_.Column - 1, Len(text));
  int end = start;
  while (end < Len(text) && IsWordChar(text[static_cast<size_t>(end)])) ++end;
  while (start > 0 && IsWordChar(text[static_cast<size_t>(start - 1)])) --start;
  if (start == end) return false;
  Select({caret_.Line, start + 1}, {caret_.Line, end + 1});
  return true;
}

// ----------------------------------------------------------------- marks

int TrvlSyntaxModel::Bookmark(int slot) const {
  // 0 means an unset slot or a slot outside the range.
  return slot >= 0 && slot < kBookmarkCount ? bookmarks_[static_cast<size_t>(slot)] : 0;
}

void TrvlSyntaxModel::SetBookmark(int slot, int line) {
  if (slot < 0 || slot >= kBookmarkCount || line < 0 || line > LineCount()) return;
  bookmarks_[static_cast<size_t>(slot)] = line;
}

int TrvlSyntaxModel::BookmarkAt(int line) const {
  for (int slot = 0; slot < kBookmarkCount; ++slot)
    if (line > 0 && bookmarks_[static_cast<size_t>(slot)] == line) return slot;
  return -1;
}

bool TrvlSyntaxModel::GotoBookmark(int slot) {
  const int line = Bookmark(slot);
  if (line <= 0 || line > LineCount()) return false;
  MoveCaret({line, 1});
  return true;
}

void TrvlSyntaxModel::ToggleBookmark(int slot) {
  // A line with no bookmark takes the slot, moving it there if it was set elsewhere; the same slot
  // here is cleared; a different slot here leaves everything unchanged.
  const int held = BookmarkAt(caret_.Line);
  if (held < 0) SetBookmark(slot, caret_.Line);
  else if (held == slot) ClearBookmark(slot);
}

void TrvlSyntaxModel::AddBreakpoint(int line, std::u16string condition) {
  if (line < 1 || line > LineCount()) return;
  // One breakpoint per line; adding again replaces its condition.
  for (TrvlBreakpoint& bp : breakpoints_)
    if (bp.Line == line) {
      bp.Condition = std::move(condition);
      return;
    }
  breakpoints_.push_back({line, std::move(condition)});
}

void TrvlSyntaxModel::RemoveBreakpoint(int line) {
  std::erase_if(breakpoints_, [line](const TrvlBreakpoint& bp) { return bp.Line == line; });
}

void TrvlSyntaxModel::ToggleBreakpoint(int line) {
  if (HasBreakpoint(line)) RemoveBreakpoint(line);
  else AddBreakpoint(line);
}

bool TrvlSyntaxModel::HasBreakpoint(int line) const {
  return std::any_of(breakpoints_.begin(), breakpoints_.end(), [line](const TrvlBreakpoint& bp) { return bp.Line == line; });
}

std::u16string TrvlSyntaxModel::BreakpointCondition(int line) const {
  for (const TrvlBreakpoint& bp : breakpoints_)
    if (bp.Line == line) return bp.Condition;
  return {};
}

void TrvlSyntaxModel::RemoveTemporaryBreakpoints() {
  // Only breakpoints whose condition is exactly this text are removed.
  std::erase_if(breakpoints_, [](const TrvlBreakpoint& bp) { return bp.Condition == u"F4"; });
}

void TrvlSyntaxModel::SetExecutableMark(int line, bool on) {
  if (line < 1 || line > LineCount()) return;
  // The marks vector grows to the line count on the first mark.
  if (executable_.size() != lines_.size()) executable_.resize(lines_.size(), false);
  executable_[static_cast<size_t>(line - 1)] = on;
}

bool TrvlSyntaxModel::ExecutableMark(int line) const {
  // Lines beyond the vector count as unmarked.
  return line >= 1 && static_cast<size_t>(line) <= executable_.size() && executable_[static_cast<size_t>(line - 1)];
}

// ---------------------------------------------------- search, completion

bool TrvlSyntaxModel::FindText(std::u16string_view text, bool matchCase, int& position) {
  if (text.empty()) return false;
  std::u16string all = Text();
  std::u16string what(text);
  if (!matchCase) {
    for (char16_t& c : all) c = static_cast<char16_t>(UpperChar(c));
    for (char16_t& c : what) c = static_cast<char16_t>(UpperChar(c));
  }
  // Searches the joined text, with its CR LF breaks, from the offset given by position (from 1).
  // Both sides are upper-cased when case is ignored.
  const size_t from = static_cast<size_t>(std::max(position, 1) - 1);
  const size_t at = from <= all.size() ? all.find(what, from) : std::u16string::npos;
  if (at == std::u16string::npos) return false;
  // Character offset -> (line, column): each line and its CR LF.
  auto toPos = [&](size_t offset) {
    TrvlTextPos p;
    for (const std::u16string& l : lines_) {
      // An offset equal to a line's length is that line's end, not the next line's start. Each
      // earlier line takes its length plus 2 for the CR LF. For example, in "ab\r\ncd", offset 4
      // passes "ab" and lands on the next line at column 1.
      if (offset <= l.size()) break;
      offset -= l.size() + 2;
      ++p.Line;
    }
    p.Column = static_cast<int>(offset) + 1;
    return p;
  };
  // The anchor goes at the match's end and the caret at its start.
  Select(toPos(at + what.size()), toPos(at));
  // Set one past the match, so the next call finds the following occurrence.
  position = static_cast<int>(at + what.size()) + 1;
  return true;
}

std::u16string TrvlSyntaxModel::CompletionText() const {
  const std::u16string& line = Line(caret_.Line);
  // Walks back from the caret, keeping word characters, dots and blanks, skipping quoted strings
  // and bracketed groups without copying them, and stopping at anything else. For example, "x :=
  // Form1.Items[i].Cap" gives " Form1.Items.Cap".
  std::u16string s = line.substr(0, static_cast<size_t>(std::min(caret_.Column - 1, Len(line))));
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  size_t i = s.size();
  std::u16string out;
  while (i > 0) {
    const char16_t c = s[i - 1];
    if (c == u'\'' || c == u'"') {
      // A quote with no earlier quote of the same kind ends the walk.
      const size_t open = i >= 2 ? s.rfind(c, i - 2) : std::u16string::npos;
      if (open == std::u16string::npos) break;
      i = open;
    } else if (c == u')' || c == u']') {
      // Back to the matching bracket, nested groups included.
      int depth = 0;
      size_t j = i;
      while (j > 0) {
        const char16_t d = s[--j];
        if (d == u')' || d == u']') ++depth;
        else if ((d == u'(' || d == u'[') && --depth == 0) break;
      }
      // An unmatched closing bracket ends the walk.
      if (depth != 0) break;
      i = j;
    } else if (IsWordChar(c) || c == u'.' || c == u' ') {
      out.insert(out.begin(), c);
      --i;
    } else {
      break;
    }
  }
  return out;
}

// ----------------------------------------------------------------- cells

int TrvlSyntaxModel::CharCells(char16_t c) {
  if (c < 0x1100) return 1;
  // A pair counts as 2 cells on its first half and 0 on its second, so the pair takes 2.
  if (c >= 0xDC00 && c <= 0xDFFF) return 0;  // the second half of a pair
  if (c >= 0xD800 && c <= 0xDBFF) return 2;  // mostly CJK beyond the basic plane
  const bool wide = (c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3) ||
                    (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

int TrvlSyntaxModel::CellOfColumn(int line, int column) const {
  const std::u16string& text = Line(line);
  // The cells of the characters before the column, plus one cell for each column past the end. For
  // example, "a" followed by a wide character gives 3 at column 3.
  const int inText = std::min(column - 1, Len(text));
  int cells = 0;
  for (int i = 0; i < inText; ++i) cells += CharCells(text[static_cast<size_t>(i)]);
  return cells + std::max(0, column - 1 - Len(text));
}

int TrvlSyntaxModel::ColumnOfCell(int line, int cell) const {
  const std::u16string& text = Line(line);
  int at = 0;
  for (int i = 0; i < Len(text); ++i) {
    const int w = CharCells(text[static_cast<size_t>(i)]);
    // A cell in the first half of a wide character maps to that character's column, and one in the
    // second half to the next column. For example, with "a", a wide character and "b", cell 1
    // gives column 2 and cell 2 gives column 3.
    if (cell < at + w) return cell - at < (w + 1) / 2 ? i + 1 : i + 2;
    at += w;
  }
  // Past the text, each further cell is one more column.
  return Len(text) + 1 + std::max(0, cell - at);
}
