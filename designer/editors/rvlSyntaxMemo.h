#pragma once
// The code editor of the designer's code page: a fixed-pitch, line-oriented
// editor over TrvlSyntaxModel, highlighted by TrvlSyntaxHighlighter, with a
// gutter (bookmarks, breakpoints, executable-line marks), a message bar for
// script errors and a completion pop-up. The model holds every rule; this
// widget scrolls, paints and turns keys, clicks and drops into model calls.
#include <QAbstractScrollArea>
#include <QFont>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlSyntaxHighlight.h"
#include "rvlSyntaxModel.h"

class QListWidget;

class TrvlSyntaxMemo : public QAbstractScrollArea {
 public:
  static constexpr int kGutterWidth = 30;

  explicit TrvlSyntaxMemo(QWidget* parent = nullptr);
  ~TrvlSyntaxMemo() override;

  TrvlSyntaxModel& Model() { return model_; }
  const TrvlSyntaxModel& Model() const { return model_; }
  TrvlSyntaxHighlighter& Highlighter() { return highlighter_; }

  // The whole text (lines joined by CR LF when read). Setting it resets the
  // caret, view, selection, undo list and highlighting; marks stay.
  void SetText(const QString& text);
  QString Text() const;
  // A script language name or "SQL".
  void SetSyntax(const std::string& name);
  void SetEditorFont(const QString& family, int pointSize);
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }

  // Column and line from 1 (clamped); clears the message bar and scrolls the
  // caret into view.
  void SetCaretPos(int column, int line);
  TrvlTextPos CaretPos() const { return model_.Caret(); }
  QString SelectedText() const;
  void InsertText(const QString& text);
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();
  bool Undo();
  bool CanUndo() const { return model_.UndoCount() > 0; }
  bool FindText(const QString& text, bool matchCase, int& position);

  void ShowMessageBar(const QString& text);
  QString Message() const { return message_; }
  void SetActiveLine(int line);
  void SetShowGutter(bool show);
  int GutterWidth() const { return showGutter_ ? kGutterWidth : 0; }
  // First visible column and line offsets (from 0).
  int ViewColumn() const;
  int ViewLine() const;
  int VisibleLines() const;
  // The top left of a cell of the text in viewport coordinates.
  QPoint CellPoint(TrvlTextPos pos) const;

  std::function<void()> OnChangeText;
  std::function<void()> OnChangePos;
  // Fills the completion list for the expression before the caret.
  std::function<void(const QString& text, std::vector<TrvlCompletionItem>& items)> OnCompletion;
  // The completion pop-up while it is open (tests), else null.
  QWidget* CompletionPopup() const;
  // Opens completion at the caret (Ctrl+Space).
  void ShowCompletion();
  // What choosing `item` inserts, as the pop-up does.
  void ChooseCompletion(const TrvlCompletionItem& item);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool HandleKey(int key, Qt::KeyboardModifiers mods, const QString& text);
  bool HandleControlKey(int key, bool shift);
  void Move(TrvlTextPos to, bool extend);
  void AfterEdit();
  void CaretMoved();
  void EnsureCaretVisible();
  void UpdateScrollBars();
  TrvlTextPos PosAt(QPoint p) const;
  int LineAt(int y) const;
  void PaintLine(QPainter& p, int line, int y);
  void PaintGutterMarks(QPainter& p, int line, int y);
  void PaintMessageBar(QPainter& p);
  const QFont& StyleFont(unsigned char style) const;
  QColor StyleColor(unsigned char style) const;

  TrvlSyntaxModel model_;
  TrvlSyntaxHighlighter highlighter_;
  QFont font_, boldFont_, italicFont_;
  bool fixedPitch_ = true;
  int cellWidth_ = 8, cellHeight_ = 16, ascent_ = 12;
  bool showGutter_ = true;
  QString message_;
  int gutterPressLine_ = 0;
  unsigned reportedChanges_ = 0;
  bool selecting_ = false;
  class TCompletionPopup;
  TCompletionPopup* popup_ = nullptr;
};
