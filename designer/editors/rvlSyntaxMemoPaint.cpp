// The code editor's painting (text in runs of one style, the gutter marks,
// the message bar) and its completion pop-up.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "rvlSyntaxMemo.h"

namespace {
// Passes the length explicitly, so the text needn't be null-terminated.
QString FromU16(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The colours for comments and strings, numbers and bookmarks, and the message bar.
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);
}  // namespace

// Hands out references to the member fonts, so painting a run never builds a font; comments are
// italic, keywords bold, every other style plain.
const QFont& TrvlSyntaxMemo::StyleFont(unsigned char style) const {
  if (style == tsComment) return italicFont_;
  if (style == tsKeyword) return boldFont_;
  return font_;
}

// Comments and strings share one colour; any style not listed follows the palette's text colour,
// so it tracks the widget's theme.
QColor TrvlSyntaxMemo::StyleColor(unsigned char style) const {
  if (style == tsComment || style == tsString) return kNavy;
  if (style == tsNumber) return kGreen;
  return palette().color(QPalette::Text);
}

// Painting order matters: the text lines and caret are drawn clipped to the area right of the
// gutter, then the gutter is painted over the left edge, and the message bar goes last so it
// covers the bottom lines.
void TrvlSyntaxMemo::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  // ViewLine counts from 0 and model lines from 1. For example, ViewLine 10, VisibleLines 20 and
  // 25 lines give first 11 and last min(25, 31) = 25.
  const int first = ViewLine() + 1;
  const int last = std::min(model_.LineCount(), first + VisibleLines());
  p.save();
  // Without this clip, runs scrolled left of the view column and the line highlight would spill
  // into the gutter.
  p.setClipRect(QRect(GutterWidth(), 0, viewport()->width() - GutterWidth(), viewport()->height()));
  for (int line = first; line <= last; ++line) PaintLine(p, line, (line - first) * cellHeight_);
  // The caret: two pixels wide, one cell high.
  const TrvlTextPos caret = model_.Caret();
  const QPoint at = CellPoint(caret);
  // The caret shows only with focus, on a visible line, and not when horizontal scrolling has put
  // its cell under the gutter.
  if (hasFocus() && at.x() >= GutterWidth() && caret.Line >= first && caret.Line <= last)
    p.fillRect(QRect(at.x(), at.y(), 2, cellHeight_), palette().color(QPalette::Text));
  // Dropping the clip lets the gutter paint from x = 0.
  p.restore();
  if (showGutter_) {
    // The fill stops 2 pixels short of the gutter width, and the separator line sits at
    // kGutterWidth - 4.
    p.fillRect(QRect(0, 0, kGutterWidth - 2, viewport()->height()), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(kGutterWidth - 4, 0, kGutterWidth - 4, viewport()->height());
    for (int line = first; line <= last; ++line) PaintGutterMarks(p, line, (line - first) * cellHeight_);
  }
  // Drawn last, so it overlays whatever text lies under the bottom of the viewport.
  if (!message_.isEmpty()) PaintMessageBar(p);
}

// One line from the view's first cell: runs of equal style (selected and
// active-line characters in the highlight colours); a wide character in its
// own two cells. Styles are computed here, so only drawn lines are tokenized.
void TrvlSyntaxMemo::PaintLine(QPainter& p, int line, int y) {
  // Styles is indexed by character; when the vector is shorter than the line, the remaining
  // characters count as tsText.
  const std::u16string& text = model_.Line(line);
  const std::vector<unsigned char>& styles = highlighter_.Styles(model_.Lines(), line);
  const bool active = line == model_.ActiveLine();
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor highlightText = palette().color(QPalette::HighlightedText);
  // The extra column draws the cell that is cut off at the right edge. For example, a width of 330
  // with a 30-pixel gutter and 8-pixel cells gives 300 / 8 + 1 = 38.
  const int columns = (viewport()->width() - GutterWidth()) / cellWidth_ + 1;
  const int viewColumn = ViewColumn();
  auto cellX = [&](int cell) { return GutterWidth() + (cell - viewColumn) * cellWidth_; };
  int cell = 0;
  size_t i = 0;
  // Runs left of the view column are still walked, because that is how the cell count reaches the
  // view; the loop ends once the cells pass the right edge.
  while (i < text.size() && cell < viewColumn + columns) {
    const unsigned char style = i < styles.size() ? styles[i] : static_cast<unsigned char>(tsText);
    // The active line is drawn entirely in the selection colours.
    const bool selected = active || model_.IsSelected(line, static_cast<int>(i) + 1);
    // The run: same style and selection, one-cell characters (or one wide one).
    size_t end = i + 1;
    // Only one-cell characters are merged, and only in a fixed-pitch font; anything else is drawn
    // alone at its own cell, so a proportional font cannot drift off the grid.
    int cells = TrvlSyntaxModel::CharCells(text[i]);
    if (cells == 1 && fixedPitch_) {
      while (end < text.size() && TrvlSyntaxModel::CharCells(text[end]) == 1 &&
             (end < styles.size() ? styles[end] : static_cast<unsigned char>(tsText)) == style &&
             (active || model_.IsSelected(line, static_cast<int>(end) + 1)) == selected) {
        ++end;
        ++cells;
      }
    }
    // Runs wholly left of the view are skipped. A run straddling the left edge starts at a
    // negative offset from the text area and is cut by the clip.
    if (cell + cells > viewColumn) {
      const QRect box(cellX(cell), y, cells * cellWidth_, cellHeight_);
      if (selected) p.fillRect(box, highlight);
      p.setFont(StyleFont(style));
      p.setPen(selected ? highlightText : StyleColor(style));
      // A run of blanks gets only its background; no text is drawn.
      const bool blank = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i),
                                     text.begin() + static_cast<std::ptrdiff_t>(end),
                                     [](char16_t c) { return c == u' ' || c == u'\t'; });
      if (!blank)
        p.drawText(QPoint(box.x(), y + ascent_), QString::fromUtf16(text.data() + i, static_cast<qsizetype>(end - i)));
    }
    cell += cells;
    i = end;
  }
  // The line break selected, or the active line: the highlight runs on.
  const int textCells = model_.CellOfColumn(line, static_cast<int>(text.size()) + 1);
  if (active || model_.IsSelected(line, static_cast<int>(text.size()) + 1)) {
    // The fill reaches a few cells past the right edge so the highlight touches the viewport's
    // border. Starting at the larger of the text end and the view column keeps it off the text and
    // off cells scrolled out on the left.
    const int to = viewColumn + columns + 3;
    const int from = std::max(textCells, viewColumn);
    if (to > from) p.fillRect(QRect(cellX(from), y, (to - from) * cellWidth_, cellHeight_), highlight);
  }
}

void TrvlSyntaxMemo::PaintGutterMarks(QPainter& p, int line, int y) {
  // Antialiasing is off so the rectangles and single pixels land exactly; only the breakpoint
  // circle turns it back on.
  p.setRenderHint(QPainter::Antialiasing, false);
  if (const int slot = model_.BookmarkAt(line); slot >= 0) {
    // The black rectangle, one pixel down and right of the green one, shows as a shadow behind the
    // slot number.
    p.fillRect(QRect(QPoint(13, y + 3), QPoint(23, y + 14)), Qt::black);
    p.fillRect(QRect(QPoint(12, y + 4), QPoint(22, y + 15)), kGreen);
    QFont digit(QStringLiteral("Tahoma"), 7);
    digit.setBold(true);
    p.setFont(digit);
    p.setPen(Qt::white);
    p.drawText(QRect(12, y + 4, 11, 12), Qt::AlignCenter, QString::number(slot));
  }
  // A blue dot with two cyan pixels on its upper left.
  if (model_.ExecutableMark(line)) {
    p.setPen(Qt::blue);
    p.setBrush(Qt::blue);
    p.drawEllipse(QRect(QPoint(4, y + 7), QPoint(8, y + 11)));
    p.setPen(Qt::cyan);
    p.drawPoint(5, y + 7);
    p.drawPoint(4, y + 8);
  }
  // The breakpoint is drawn last, so it covers the other marks on the same line.
  if (model_.HasBreakpoint(line)) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::red);
    p.setBrush(Qt::red);
    p.drawEllipse(QRect(QPoint(2, y + 4), QPoint(13, y + 15)));
  }
  // Resetting the brush keeps later drawing from being filled.
  p.setBrush(Qt::NoBrush);
}

void TrvlSyntaxMemo::PaintMessageBar(QPainter& p) {
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setBold(true);
  // The bar is the font's height plus 6 pixels, along the bottom of the viewport; its text is
  // inset 6 pixels and centred vertically.
  const int height = QFontMetrics(font).height() + 6;
  const QRect bar(0, viewport()->height() - height, viewport()->width(), height);
  p.fillRect(bar, kMaroon);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(bar.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, message_);
}

// ------------------------------------------------------------ completion

namespace {
// "Name(A: Integer): String" -> "Name"; the rest is drawn after it.
QString LeadingName(const QString& text) {
  // Counts word characters from the start, so text that begins with another character gives an
  // empty name.
  qsizetype n = 0;
  while (n < text.size() && IsWordChar(text[n].unicode())) ++n;
  return text.left(n);
}

// Only the routine kinds look at the text, where "Constructor" turns either one into
// "constructor". An unknown kind gives an empty word.
const char* KindWord(const TrvlCompletionItem& item, const QString& text) {
  switch (item.Kind) {
    case ckVariable: return "var";
    case ckProperty: return "property";
    case ckProcedure: return text.contains(QStringLiteral("Constructor")) ? "constructor" : "procedure";
    case ckFunction: return text.contains(QStringLiteral("Constructor")) ? "constructor" : "function";
  }
  return "";
}

// Kept apart from Qt::UserRole, which holds the row's index into the pop-up's sorted items.
constexpr int kKindRole = Qt::UserRole + 1;

class TCompletionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Three parts on one line: the kind word, in a column as wide as "constructor" plus 6 pixels so
  // that all names line up; then the name in bold; then the rest of the text in plain.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QString text = index.data(Qt::DisplayRole).toString();
    const auto kind = static_cast<TrvlCompletionKind>(index.data(kKindRole).toInt());
    const QString word = QString::fromLatin1(KindWord({{}, kind}, text));
    // The suffix is cut only after KindWord has seen it. For example, "Create(AOwner: TComponent):
    // Constructor" shows "constructor", a bold "Create" and "(AOwner: TComponent)".
    if (text.endsWith(QStringLiteral(": Constructor"))) text.chop(13);
    const QString name = LeadingName(text);
    QFont plain = option.font, bold = option.font;
    bold.setBold(true);
    const int top = option.rect.top() + 2 + QFontMetrics(plain).ascent();
    int x = option.rect.left() + 2;
    p->setFont(plain);
    const bool blue = kind == ckVariable || kind == ckProperty;
    p->setPen(selected ? QColor(Qt::white) : blue ? QColor(Qt::blue) : QColor(Qt::magenta));
    p->drawText(x, top, word);
    x += QFontMetrics(plain).horizontalAdvance(QStringLiteral("constructor")) + 6;
    p->setFont(bold);
    p->setPen(selected ? Qt::white : Qt::black);
    p->drawText(x, top, name);
    x += QFontMetrics(bold).horizontalAdvance(name);
    p->setFont(plain);
    p->drawText(x, top, text.mid(name.size()));
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The height matches the 2-pixel top offset used in paint.
    size.setHeight(QFontMetrics(option.font).height() + 2);
    return size;
  }
};
}  // namespace

// A Qt::Popup window owned by the editor that deletes itself on close. Its items are sorted
// case-insensitively, and each row remembers its index into items_. Return, Enter or a double
// click chooses the current row; Escape only closes.
class TrvlSyntaxMemo::TCompletionPopup : public QWidget {
 public:
  TCompletionPopup(TrvlSyntaxMemo* memo, std::vector<TrvlCompletionItem> items)
      : QWidget(memo, Qt::Popup), memo_(memo), items_(std::move(items)) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Sorting comes before the rows are built, so the row order and items_ agree.
    std::sort(items_.begin(), items_.end(), [](const TrvlCompletionItem& a, const TrvlCompletionItem& b) {
      return FromU16(a.Text).compare(FromU16(b.Text), Qt::CaseInsensitive) < 0;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("CompletionList"));
    list_->setItemDelegate(new TCompletionDelegate(list_));
    for (size_t i = 0; i < items_.size(); ++i) {
      auto* row = new QListWidgetItem(FromU16(items_[i].Text), list_);
      row->setData(kKindRole, static_cast<int>(items_[i].Kind));
      row->setData(Qt::UserRole, static_cast<int>(i));
    }
    // The first row is current, so Enter chooses at once.
    list_->setCurrentRow(0);
    layout->addWidget(list_);
    resize(300, 100);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    // The filter sees keys before the list, so the list still handles navigation keys while
    // Return, Enter and Escape are taken here.
    list_->installEventFilter(this);
  }
  QListWidget* List() const { return list_; }
  void Choose() {
    QListWidgetItem* row = list_->currentItem();
    // With no current row the pop-up just closes and inserts nothing.
    if (!row) return close(), void();
    // The item and the editor pointer are copied out before close(), so nothing of the pop-up is
    // read once it has closed.
    const TrvlCompletionItem item = items_[static_cast<size_t>(row->data(Qt::UserRole).toInt())];
    TrvlSyntaxMemo* memo = memo_;
    close();
    memo->ChooseCompletion(item);
  }

 protected:
  void hideEvent(QHideEvent*) override {
    // Comparing against this keeps a newer pop-up's pointer intact when an older one hides late.
    if (memo_->popup_ == this) memo_->popup_ = nullptr;
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Choose();
      return true;
    }
    if (key == Qt::Key_Escape) {
      close();
      return true;
    }
    return false;
  }

 private:
  TrvlSyntaxMemo* memo_;
  std::vector<TrvlCompletionItem> items_;
  QListWidget* list_ = nullptr;
};

// An open pop-up goes first: it calls back into the editor while it closes.
TrvlSyntaxMemo::~TrvlSyntaxMemo() {
  delete popup_;
  // The model is destroyed after this body runs; clearing its callback stops it from calling out
  // in the meantime.
  model_.OnChange = nullptr;
}

QWidget* TrvlSyntaxMemo::CompletionPopup() const { return popup_; }

void TrvlSyntaxMemo::ShowCompletion() {
  // Nothing opens without a handler or when it returns no items; an open pop-up is replaced.
  if (!OnCompletion) return;
  std::vector<TrvlCompletionItem> items;
  OnCompletion(FromU16(model_.CompletionText()), items);
  if (items.empty()) return;
  if (popup_) popup_->close();
  popup_ = new TCompletionPopup(this, std::move(items));
  // Deletion, including through WA_DeleteOnClose, clears popup_.
  connect(popup_, &QObject::destroyed, this, [this] { popup_ = nullptr; });
  // The pop-up goes just below the caret's cell. It is pushed left to fit the screen's right edge,
  // and flipped above the caret line when it would pass the bottom.
  const QPoint cell = CellPoint(model_.Caret()) + QPoint(0, cellHeight_);
  QPoint at = viewport()->mapToGlobal(cell);
  if (QScreen* screen = QApplication::screenAt(at)) {
    const QRect room = screen->availableGeometry();
    at.setX(std::min(at.x(), room.right() - popup_->width()));
    if (at.y() + popup_->height() > room.bottom()) at.setY(at.y() - cellHeight_ - popup_->height());
  }
  popup_->move(at);
  popup_->show();
  // Focus goes to the list, so keys reach it and its filter rather than the editor.
  popup_->List()->setFocus();
}

// The name goes in at the caret, replacing the part of it typed already;
// a routine with parameters gets "()" with the caret inside.
void TrvlSyntaxMemo::ChooseCompletion(const TrvlCompletionItem& item) {
  QString text = FromU16(item.Text);
  const QString name = LeadingName(text);
  // Text that does not start with a word character inserts nothing.
  if (name.isEmpty()) return;
  const std::u16string& line = model_.Line(model_.Caret().Line);
  // The caret may stand past the line's end; start is its offset clamped to the text.
  int start = std::min(model_.Caret().Column - 1, static_cast<int>(line.size()));
  int typed = start;
  while (typed > 0 && IsWordChar(line[static_cast<size_t>(typed - 1)])) --typed;
  const QString partial = FromU16(line.substr(static_cast<size_t>(typed), static_cast<size_t>(start - typed)));
  // The typed part is replaced only when it is a case-insensitive prefix of the name. For example,
  // "  Form.Sh" with the caret at column 10 gives typed 7 and partial "Sh"; choosing "Show"
  // selects columns 8 to 10 and replaces them.
  if (!partial.isEmpty() && name.startsWith(partial, Qt::CaseInsensitive))
    model_.Select({model_.Caret().Line, typed + 1}, {model_.Caret().Line, start + 1});
  // A routine counts as taking parameters when the text right after its name starts with "(".
  const bool call = text.mid(name.size()).startsWith(QLatin1Char('('));
  model_.InsertText(reinterpret_cast<const char16_t*>((call ? name + QStringLiteral("()") : name).utf16()));
  // The caret steps back one column, to between the brackets.
  if (call) model_.MoveCaret({model_.Caret().Line, model_.Caret().Column - 1});
  setFocus();
  AfterEdit();
}
