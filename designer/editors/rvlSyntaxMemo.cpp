// The code editor's scrolling, keys, mouse and drops; painting and the
// completion pop-up are in rvlSyntaxMemoPaint.cpp.
#include "rvlSyntaxMemo.h"

#include "rvlDataTreeDrag.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
// The UTF-16 units are copied as they are, both ways; no encoding is converted.
std::u16string ToU16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }
QString FromU16(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Ctrl+Shift+digit arrives as the shifted character on most layouts.
int DigitOfKey(int key) {
  // Any other key answers -1, which callers take as not a bookmark key.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  switch (key) {
    case Qt::Key_ParenRight: return 0;
    case Qt::Key_Exclam: return 1;
    case Qt::Key_At: return 2;
    case Qt::Key_NumberSign: return 3;
    case Qt::Key_Dollar: return 4;
    case Qt::Key_Percent: return 5;
    case Qt::Key_AsciiCircum: return 6;
    case Qt::Key_Ampersand: return 7;
    case Qt::Key_Asterisk: return 8;
    case Qt::Key_ParenLeft: return 9;
    default: return -1;
  }
}
}  // namespace

TrvlSyntaxMemo::TrvlSyntaxMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // Tracking makes mouseMoveEvent arrive with no button held, so the pointer can change over the
  // gutter.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Every model change drops the cached highlighting from the changed line on (see Invalidate).
  model_.OnChange = [this](int line) { highlighter_.Invalidate(line); };
  SetEditorFont(QStringLiteral("Courier New"), 10);
}

void TrvlSyntaxMemo::SetEditorFont(const QString& family, int pointSize) {
  font_ = QFont(family, pointSize);
  font_.setStyleHint(QFont::TypeWriter);
  boldFont_ = font_;
  boldFont_.setBold(true);
  italicFont_ = font_;
  italicFont_.setItalic(true);
  const QFontMetrics bold(boldFont_);
  // Cells are measured on the bold face. The width is the advance of 'W' rounded up (8.4 px gives
  // 9), the height is the line height plus one pixel. Both are at least 1, so the divisions by
  // them in VisibleLines, UpdateScrollBars and PosAt never divide by zero.
  cellWidth_ = std::max(1, static_cast<int>(std::ceil(QFontMetricsF(boldFont_).horizontalAdvance(QLatin1Char('W')))));
  cellHeight_ = std::max(1, bold.height() + 1);
  ascent_ = bold.ascent();
  // A fixed-pitch font advances a fraction of a pixel less than the whole
  // cell: the spacing makes up the rest, so a run drawn as one text keeps to
  // the cells. Runs are drawn whole only where every character then
  // advances exactly one cell.
  fixedPitch_ = QFontInfo(font_).fixedPitch();
  for (QFont* f : {&font_, &boldFont_, &italicFont_}) {
    // With an advance of 8.4 and a cell of 9, the spacing is 0.6. fixedPitch_ stays true only when
    // 'W', 'i' and '.' each advance within 0.01 of the cell in all three faces.
    f->setLetterSpacing(QFont::AbsoluteSpacing, cellWidth_ - QFontMetricsF(*f).horizontalAdvance(QLatin1Char('W')));
    const QFontMetricsF m(*f);
    for (QChar c : {QLatin1Char('W'), QLatin1Char('i'), QLatin1Char('.')})
      fixedPitch_ = fixedPitch_ && std::abs(m.horizontalAdvance(c) - cellWidth_) < 0.01;
  }
  UpdateScrollBars();
  viewport()->update();
}

// ------------------------------------------------------------- the text

void TrvlSyntaxMemo::SetText(const QString& text) {
  model_.SetText(ToU16(text));
  // The change counter is taken as already reported, so AfterEdit stays quiet until the new text
  // is really edited.
  reportedChanges_ = model_.Changes();  // a new text is no change
  // The cached highlighting belongs to the old lines.
  highlighter_.Clear();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

QString TrvlSyntaxMemo::Text() const { return FromU16(model_.Text()); }

void TrvlSyntaxMemo::SetSyntax(const std::string& name) {
  highlighter_.SetSyntax(name);
  viewport()->update();
}

QString TrvlSyntaxMemo::SelectedText() const { return FromU16(model_.SelectedText()); }

void TrvlSyntaxMemo::InsertText(const QString& text) {
  model_.InsertText(ToU16(text));
  AfterEdit();
}

void TrvlSyntaxMemo::Copy() {
  // Does nothing without a selection, so the clipboard keeps what it had.
  if (model_.HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void TrvlSyntaxMemo::Cut() {
  if (!model_.HasSelection()) return;
  Copy();
  // Inserting empty text goes through AfterEdit, so the owner hears of the cut.
  InsertText(QString());
}

void TrvlSyntaxMemo::Paste() {
  const QString text = QApplication::clipboard()->text();
  // An empty clipboard inserts nothing and reports no change.
  if (!text.isEmpty()) InsertText(text);
}

void TrvlSyntaxMemo::SelectAll() {
  model_.SelectAll();
  CaretMoved();
}

bool TrvlSyntaxMemo::Undo() {
  // With nothing to undo, the view is left untouched and false is returned.
  if (!model_.Undo()) return false;
  AfterEdit();
  return true;
}

bool TrvlSyntaxMemo::FindText(const QString& text, bool matchCase, int& position) {
  if (!model_.FindText(ToU16(text), matchCase, position)) return false;
  CaretMoved();
  return true;
}

void TrvlSyntaxMemo::ShowMessageBar(const QString& text) {
  message_ = text;
  viewport()->update();
}

void TrvlSyntaxMemo::SetActiveLine(int line) {
  model_.SetActiveLine(line);
  viewport()->update();
}

void TrvlSyntaxMemo::SetShowGutter(bool show) {
  showGutter_ = show;
  UpdateScrollBars();
  viewport()->update();
}

// ----------------------------------------------------------- the view

int TrvlSyntaxMemo::ViewColumn() const { return horizontalScrollBar()->value(); }
int TrvlSyntaxMemo::ViewLine() const { return verticalScrollBar()->value(); }
int TrvlSyntaxMemo::VisibleLines() const { return std::max(1, viewport()->height() / cellHeight_); }

QPoint TrvlSyntaxMemo::CellPoint(TrvlTextPos pos) const {
  // The top-left pixel of a text position, in view coordinates. With a 40-pixel gutter, 9-pixel
  // cells, view column 2 and the position in cell 12, x is 40 + 10 * 9 = 130; y is 0 for the top
  // visible line.
  return {GutterWidth() + (model_.CellOfColumn(pos.Line, pos.Column) - ViewColumn()) * cellWidth_,
          (pos.Line - 1 - ViewLine()) * cellHeight_};
}

void TrvlSyntaxMemo::UpdateScrollBars() {
  const int columns = std::max(1, (viewport()->width() - GutterWidth()) / cellWidth_);
  QScrollBar* h = horizontalScrollBar();
  // The view goes as far right as the caret may: 1,024 columns, or the end of a longer line.
  const TrvlTextPos caret = model_.Caret();
  h->setRange(0, std::max(TrvlSyntaxModel::kMaxColumn, model_.CellOfColumn(caret.Line, caret.Column)));
  h->setPageStep(columns);
  QScrollBar* v = verticalScrollBar();
  // Ranges are in lines from 0, so the last line can be scrolled up to the top.
  v->setRange(0, std::max(0, model_.LineCount() - 1));
  v->setPageStep(VisibleLines());
}

void TrvlSyntaxMemo::EnsureCaretVisible() {
  const TrvlTextPos caret = model_.Caret();
  const int columns = std::max(1, (viewport()->width() - GutterWidth()) / cellWidth_);
  const int cell = model_.CellOfColumn(caret.Line, caret.Column);
  QScrollBar* h = horizontalScrollBar();
  // A caret beyond the range widens it first, so the setValue below is not cut off.
  if (cell > h->maximum()) h->setMaximum(cell);
  if (cell < h->value()) h->setValue(cell);
  else if (cell >= h->value() + columns) h->setValue(cell - columns + 1);
  QScrollBar* v = verticalScrollBar();
  const int line = caret.Line - 1;
  if (line < v->value()) v->setValue(line);
  else if (line >= v->value() + VisibleLines()) v->setValue(line - VisibleLines() + 1);
}

void TrvlSyntaxMemo::CaretMoved() {
  // Any caret move clears the message bar.
  message_.clear();
  EnsureCaretVisible();
  viewport()->update();
  if (OnChangePos) OnChangePos();
}

// After a key or command that may have changed the text: the owner hears
// of it only when it did.
void TrvlSyntaxMemo::AfterEdit() {
  UpdateScrollBars();
  CaretMoved();
  // Model changes are counted, so a key that changed nothing (Backspace at the very start, say)
  // does not call OnChangeText.
  if (model_.Changes() == reportedChanges_) return;
  reportedChanges_ = model_.Changes();
  if (OnChangeText) OnChangeText();
}

void TrvlSyntaxMemo::SetCaretPos(int column, int line) {
  // The arguments come as column then line, while TrvlTextPos is line then column.
  model_.MoveCaret({line, column});
  CaretMoved();
}

void TrvlSyntaxMemo::Move(TrvlTextPos to, bool extend) {
  model_.MoveCaret(to, extend);
  CaretMoved();
}

void TrvlSyntaxMemo::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  UpdateScrollBars();
}

void TrvlSyntaxMemo::scrollContentsBy(int, int) {
  // Painting reads the scroll bar values itself, so the deltas are not needed: the whole view is
  // repainted.
  viewport()->update();
  if (OnChangePos) OnChangePos();
}

void TrvlSyntaxMemo::wheelEvent(QWheelEvent* e) {
  // One line per step of the wheel.
  const int steps = e->angleDelta().y() / 120;
  // One wheel notch is 120; a delta of 240 scrolls two lines up. Smaller deltas, as some touchpads
  // send, give 0 and go to the base class.
  if (steps == 0) return QAbstractScrollArea::wheelEvent(e);
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps);
  e->accept();
}

// ------------------------------------------------------------------ keys

bool TrvlSyntaxMemo::focusNextPrevChild(bool) { return false; }  // Tab is a key of the editor

bool TrvlSyntaxMemo::event(QEvent* e) {
  // The editor's own keys win over the window's shortcuts while it has the focus.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
      const int key = k->key();
      // These are the Ctrl keys HandleControlKey uses. Qt's codes for A to Z are the upper-case
      // letters, so QChar(key) is the letter itself. Accepting the override makes Qt deliver a key
      // press instead of firing a window shortcut.
      const bool ours = DigitOfKey(key) >= 0 || key == Qt::Key_Space || key == Qt::Key_Left || key == Qt::Key_Right ||
                        key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Backspace || key == Qt::Key_Delete ||
                        key == Qt::Key_Insert ||
                        (key >= Qt::Key_A && key <= Qt::Key_Z && QStringLiteral("XCVAZYIU").contains(QChar(key)));
      if (ours) {
        e->accept();
        return true;
      }
    }
  }
  return QAbstractScrollArea::event(e);
}

void TrvlSyntaxMemo::keyPressEvent(QKeyEvent* e) {
  if (HandleKey(e->key(), e->modifiers(), e->text())) e->accept();
  else QAbstractScrollArea::keyPressEvent(e);
}

void TrvlSyntaxMemo::inputMethodEvent(QInputMethodEvent* e) {
  // Only committed text is typed, one unit at a time, with a single AfterEdit; composing text is
  // not shown.
  if (!e->commitString().isEmpty()) {
    for (QChar c : e->commitString()) model_.TypeChar(c.unicode());
    AfterEdit();
  }
  e->accept();
}

QVariant TrvlSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The input method places its window at a 2-pixel caret.
  if (query == Qt::ImCursorRectangle) return QRect(CellPoint(model_.Caret()), QSize(2, cellHeight_));
  if (query == Qt::ImEnabled) return true;
  return QAbstractScrollArea::inputMethodQuery(query);
}

// The keys with Ctrl (and Shift) held; true when handled.
bool TrvlSyntaxMemo::HandleControlKey(int key, bool shift) {
  const TrvlTextPos caret = model_.Caret();
  if (const int digit = DigitOfKey(key); digit >= 0) {
    // Ctrl+Shift+3 toggles bookmark 3 and Ctrl+3 jumps to it. Either way the key is taken, so a
    // digit is never typed under Ctrl.
    if (shift) {
      model_.ToggleBookmark(digit);
      viewport()->update();
    } else if (model_.GotoBookmark(digit)) {
      CaretMoved();
    }
    return true;
  }
  switch (key) {
    case Qt::Key_Left: Move(model_.WordLeft(caret), shift); return true;
    case Qt::Key_Right: Move(model_.WordRight(caret), shift); return true;
    case Qt::Key_Home: Move({1, 1}, shift); return true;
    case Qt::Key_End: Move({model_.LineCount(), model_.TextEnd(model_.LineCount())}, shift); return true;
    default: break;
  }
  // The commands below are not used with Shift. Ctrl+Shift+Delete, for one, returns false and
  // reaches HandleKey's Delete case, where Shift makes it Cut.
  if (shift) return false;
  switch (key) {
    case Qt::Key_Backspace: model_.DeleteWordAtCaret(); AfterEdit(); return true;
    case Qt::Key_Delete: model_.DeleteWordRight(); AfterEdit(); return true;
    case Qt::Key_Insert: case Qt::Key_C: Copy(); return true;
    case Qt::Key_X: Cut(); return true;
    case Qt::Key_V: Paste(); return true;
    case Qt::Key_A: SelectAll(); return true;
    case Qt::Key_Z: Undo(); return true;
    case Qt::Key_Y: model_.DeleteLine(); AfterEdit(); return true;
    // Indent and unindent report back only when the block changed.
    case Qt::Key_I: if (model_.IndentBlock()) AfterEdit(); return true;
    case Qt::Key_U: if (model_.UnindentBlock()) AfterEdit(); return true;
    case Qt::Key_Space: ShowCompletion(); return true;
    default: return false;
  }
}

bool TrvlSyntaxMemo::HandleKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
  if (ctrl && !alt && HandleControlKey(key, shift)) return true;
  const TrvlTextPos caret = model_.Caret();
  // A page is one line less than the view, so one line stays visible across the jump.
  const int page = std::max(1, VisibleLines() - 1);
  switch (key) {
    // At column 1 this asks for column 0; the model's MoveCaret decides where that lands.
    case Qt::Key_Left: Move({caret.Line, caret.Column - 1}, shift); return true;
    case Qt::Key_Right: Move({caret.Line, caret.Column + 1}, shift); return true;
    case Qt::Key_Up: Move({caret.Line - 1, caret.Column}, shift); return true;
    case Qt::Key_Down: Move({caret.Line + 1, caret.Column}, shift); return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int by = key == Qt::Key_PageUp ? -page : page;
      // The view and the caret move by the same number of lines.
      verticalScrollBar()->setValue(verticalScrollBar()->value() + by);
      Move({caret.Line + by, caret.Column}, shift);
      return true;
    }
    case Qt::Key_Home: Move({caret.Line, 1}, shift); return true;
    case Qt::Key_End: Move({caret.Line, model_.TextEnd(caret.Line)}, shift); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter with a modifier is left to the parent.
      if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
      model_.Enter();
      AfterEdit();
      return true;
    case Qt::Key_Tab: model_.Tab(); AfterEdit(); return true;
    case Qt::Key_Backspace: model_.Backspace(); AfterEdit(); return true;
    case Qt::Key_Delete:
      if (shift) {
        Cut();
      } else {
        model_.Delete();
        AfterEdit();
      }
      return true;
    case Qt::Key_Insert:
      if (shift) Paste();
      else model_.EndTypingRun();
      return true;
    default: break;
  }
  // Ctrl without AltGr inserts nothing (no control characters, no Ctrl+Space blank).
  if (text.isEmpty() || (ctrl && !alt)) return false;
  bool typed = false;
  for (QChar c : text) {
    // Control characters and DEL are never inserted. When nothing was typed, false lets the key go
    // on to the parent.
    if (c.unicode() < 32 || c.unicode() == 127) continue;
    model_.TypeChar(c.unicode());
    typed = true;
  }
  if (typed) AfterEdit();
  return typed;
}

// ----------------------------------------------------------------- mouse

int TrvlSyntaxMemo::LineAt(int y) const { return y / cellHeight_ + ViewLine() + 1; }

TrvlTextPos TrvlSyntaxMemo::PosAt(QPoint p) const {
  // The line is clamped to the text, so a click below the last line lands on the last line.
  const int line = std::clamp(LineAt(std::max(0, p.y())), 1, model_.LineCount());
  // max(0) turns a point left of the text area into the first visible cell.
  const int cell = std::max(0, (p.x() - GutterWidth()) / cellWidth_ + ViewColumn());
  return {line, model_.ColumnOfCell(line, cell)};
}

void TrvlSyntaxMemo::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  // Any button takes the focus, but only the left button places the caret or presses the gutter.
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  gutterPressLine_ = 0;
  if (at.x() < GutterWidth()) {
    // A gutter press only remembers the line; the breakpoint is toggled on release.
    gutterPressLine_ = LineAt(at.y());
    return;
  }
  selecting_ = true;
  Move(PosAt(at), e->modifiers() & Qt::ShiftModifier);
}

void TrvlSyntaxMemo::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  viewport()->setCursor(at.x() < GutterWidth() ? Qt::ArrowCursor : Qt::IBeamCursor);
  // The selection grows only while the drag that began in the text keeps the left button down.
  if (selecting_ && (e->buttons() & Qt::LeftButton)) Move(PosAt(at), true);
}

void TrvlSyntaxMemo::mouseReleaseEvent(QMouseEvent* e) {
  selecting_ = false;
  const QPoint at = e->position().toPoint();
  if (gutterPressLine_ && at.x() < GutterWidth() && LineAt(at.y()) == gutterPressLine_ &&
      gutterPressLine_ <= model_.LineCount()) {
    model_.ToggleBreakpoint(gutterPressLine_);
    viewport()->update();
  }
  gutterPressLine_ = 0;
}

void TrvlSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || e->position().x() < GutterWidth()) return;
  // The press before the double click has already put the caret on the word.
  if (model_.SelectWordAtCaret()) CaretMoved();
}

// ----------------------------------------------------------------- drops

void TrvlSyntaxMemo::dragEnterEvent(QDragEnterEvent* e) {
  TrvlDataTreeDrop drop;
  // Decoding here only tests the format; both the enter and the move must accept, or the drop is
  // refused.
  if (DecodeDataTreeDrop(e->mimeData(), drop)) e->acceptProposedAction();
}

void TrvlSyntaxMemo::dragMoveEvent(QDragMoveEvent* e) {
  TrvlDataTreeDrop drop;
  if (DecodeDataTreeDrop(e->mimeData(), drop)) e->acceptProposedAction();
}

// Only items of the data tree are taken (a field, a variable, a function
// call); they go in at the caret.
void TrvlSyntaxMemo::dropEvent(QDropEvent* e) {
  TrvlDataTreeDrop drop;
  if (!DecodeDataTreeDrop(e->mimeData(), drop)) return;
  e->acceptProposedAction();
  // Focus is taken so the caret shows where the text went. InsertText reports the change through
  // AfterEdit.
  setFocus(Qt::OtherFocusReason);
  InsertText(drop.Text);
}
