// The workspace's in-place text editor.
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

#include "rvlDesignerWorkspace.h"
#include "rvlFonts.h"
#include "rvlQtCanvas.h"
#include "rvlView.h"

// Builds a Qt font from a report font. The family list is the font service's chain for the name
// and its bold and italic bits, so Qt can fall back to later families for glyphs the first one
// lacks. A size of zero or below becomes 1 point.
QFont ResolvedQFont(const TrvlFont& font) {
  const int bits = (font.Style() & fsBold ? fsBoldBit : 0) | (font.Style() & fsItalic ? fsItalicBit : 0);
  QStringList families;
  for (const std::string& f : TrvlFontService::Instance().Chain(font.Name(), bits)) families << QString::fromStdString(f);
  QFont q;
  q.setFamilies(families);
  q.setPointSize(std::max(1, font.Size()));
  q.setBold(font.Style() & fsBold);
  q.setItalic(font.Style() & fsItalic);
  return q;
}

// Any editor that is already open is committed first. Nothing opens when the memo is null, the
// workspace is locked or the memo is not on the current page. Otherwise a frameless, non-wrapping
// box is laid over the memo's screen rectangle, with its whole text selected.
void TrvlDesignerWorkspace::StartInplaceEdit(TrvlCustomMemoView* memo) {
  EndInplaceEdit(true);
  if (!memo || locked_ || !IsOnPage(memo)) return;
  const RectF r = AbsRect(memo);
  const QPointF topLeft = ToScreen(r.l, r.t);
  auto* box = new QPlainTextEdit(this);
  box->setObjectName(QStringLiteral("InplaceMemo"));
  box->setFrameShape(QFrame::NoFrame);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  box->document()->setDocumentMargin(1);
  QFont font = ResolvedQFont(memo->Font());
  // Points at 96 pixels per inch, at the workspace's scale.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(memo->Font().Size() * 96.0 / 72.0 * scale_))));
  box->setFont(font);
  QPalette palette = box->palette();
  // A transparent memo is edited on white so the text stays readable.
  palette.setColor(QPalette::Base, memo->Color == clTransparent ? QColor(Qt::white) : ToQColor(memo->Color));
  palette.setColor(QPalette::Text, ToQColor(memo->Font().Color()));
  box->setPalette(palette);
  QString text = QString::fromStdString(memo->Text());
  // Memo text keeps CRLF line breaks while the editor works with plain line feeds; EndInplaceEdit
  // turns them back before comparing.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box->setPlainText(text);
  box->selectAll();
  // The box starts at the memo's scaled size plus one pixel and is never smaller than 8 by 8; e.g.
  // a 50 by 10 memo at scale 2 gives 101 by 21. This size is kept in inplaceStart_ so that
  // EndInplaceEdit can tell whether the box grew.
  const QSize size(std::max(8, static_cast<int>(r.w * scale_) + 1), std::max(8, static_cast<int>(r.h * scale_) + 1));
  box->setGeometry(QRect(topLeft.toPoint(), size));
  inplace_ = box;
  inplaceMemo_ = memo;
  inplaceStart_ = size;
  // Growing once now makes text longer than the memo visible from the start.
  GrowInplaceEditor();
  // The filter sends Escape, Ctrl+Enter and focus loss to eventFilter.
  box->installEventFilter(this);
  connect(box, &QPlainTextEdit::textChanged, this, [this] { GrowInplaceEditor(); });
  box->show();
  box->setFocus(Qt::MouseFocusReason);
}

// The box grows to hold its lines: each line's height plus 3, and the widest line plus 6.
void TrvlDesignerWorkspace::GrowInplaceEditor() {
  if (!inplace_) return;
  const QFontMetrics fm(inplace_->font());
  int widest = 0;
  for (QTextBlock b = inplace_->document()->begin(); b.isValid(); b = b.next())
    widest = std::max(widest, fm.horizontalAdvance(b.text()));
  const int lines = inplace_->document()->blockCount();
  // Height and width only ever grow, so deleting text leaves the box at its largest size; e.g.
  // three lines at font height 15 need 3 * 18 + 4 = 58 pixels.
  const int height = std::max(inplace_->height(), lines * (3 + fm.height()) + 4);
  const int width = std::max(inplace_->width(), widest + 6);
  if (width != inplace_->width() || height != inplace_->height()) inplace_->resize(width, height);
}

void TrvlDesignerWorkspace::EndInplaceEdit(bool keep) {
  if (!inplace_) return;
  // Closing can run again from the focus change it causes: forget the box first.
  QPlainTextEdit* box = inplace_;
  TrvlCustomMemoView* memo = inplaceMemo_;
  inplace_ = nullptr;
  inplaceMemo_ = nullptr;
  box->removeEventFilter(this);
  box->hide();
  // deleteLater keeps the box alive until control returns to the event loop. That matters because
  // this can run from the box's own key or focus event, and because the text and size are still
  // read from it below.
  box->deleteLater();
  setFocus(Qt::OtherFocusReason);
  // With keep false, or when no memo was recorded, the typed text is thrown away.
  if (!keep || !memo) return;
  QString text = box->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  const std::string utf8 = text.toStdString();
  // Text that is unchanged leaves the memo alone and does not call OnModify.
  if (utf8 == memo->Text()) return;
  Guard([&] {
    memo->SetText(utf8);
    // The memo only grows. A dimension the box outgrew becomes the box size plus 5 pixels, turned
    // back into page units; e.g. a box 121 wide at scale 2 gives 63. A dimension the box did not
    // outgrow keeps the memo's value.
    const bool wider = box->width() > inplaceStart_.width(), taller = box->height() > inplaceStart_.height();
    if (wider || taller)
      memo->SetBounds(memo->Left(), memo->Top(), wider ? (box->width() + 5) / scale_ : memo->Width(),
                      taller ? (box->height() + 5) / scale_ : memo->Height());
    update();
    if (OnModify) OnModify();
  });
}

bool TrvlDesignerWorkspace::eventFilter(QObject* watched, QEvent* event) {
  if (inplace_ && watched == inplace_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // The keypad modifier is masked out so that Enter on the keypad counts as Ctrl+Enter too.
      // Plain Enter falls through and inserts a new line.
      const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
      if (key->key() == Qt::Key_Escape) {
        EndInplaceEdit(false);
        // Returning true keeps the Escape key from also reaching the box.
        return true;
      }
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
        EndInplaceEdit(true);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // A menu of the box or another window being activated leaves it open.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) EndInplaceEdit(true);
    }
  }
  // Every other event, including those for other watched objects, takes the normal path.
  return QWidget::eventFilter(watched, event);
}
