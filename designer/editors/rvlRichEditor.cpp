/*
 * Edits a rich-text view's text in a Qt text box. RichToQt turns the stored document into Qt
 * blocks and runs, and QtToRich turns the box back into paragraphs, styles and a font table. The
 * dialog pairs the box with a toolbar for fonts, styles, alignment, bullets, expressions and RTF
 * files, and with a ruler that shows and drags the current paragraph's indents. ShowSelection
 * copies the caret's format into the controls while the updating_ flag is set, so their change
 * signals do not write back into the text. The view's text is replaced only when the dialog is
 * accepted, in done.
 */
#include "rvlRichEditor.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "rvlDialogHelpers.h"
#include "rvlMemoEditor.h"
#include "rvlMemoEditorText.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_stream.h"

using rvldialogs::QRes;

namespace {

// 96 layout pixels make 72 points, so 0.75 points per pixel.
constexpr double kPointsPerPixel = 72.0 / 96.0;  // layout pixels are 1/96 inch
// One point is 4/3 ruler pixels, so 18 points take 24 pixels on the ruler.
constexpr double kRulerScale = 4.0 / 3.0;         // ruler pixels per point
// A bullet is this two-character prefix, the bullet sign and a tab. ToggleBullets and the Bullets
// button both test for it.
const QString kBullet = QStringLiteral("\u2022\t");

// Any value that is not right, centre or justify falls back to left.
Qt::Alignment ToQtAlign(uint8_t align) {
  switch (align) {
    case raRight: return Qt::AlignRight;
    case raCenter: return Qt::AlignHCenter;
    case raJustify: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

uint8_t FromQtAlign(Qt::Alignment a) {
  if (a & Qt::AlignRight) return raRight;
  if (a & Qt::AlignHCenter) return raCenter;
  if (a & Qt::AlignJustify) return raJustify;
  return raLeft;
}

// A font index outside the font table leaves the family unset, so the document default applies. A
// size of zero or less becomes 12 pt.
QTextCharFormat ToQtChar(const TrvlRichDocument& rich, const TrvlRichStyle& s) {
  QTextCharFormat f;
  if (s.Font >= 0 && static_cast<size_t>(s.Font) < rich.Fonts.size())
    f.setFontFamilies({QString::fromStdString(rich.Fonts[static_cast<size_t>(s.Font)].Name)});
  f.setFontPointSize(s.Size > 0 ? s.Size : 12);
  f.setFontWeight(s.Style & fsBoldBit ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.Style & fsItalicBit);
  f.setFontUnderline(s.Style & fsUnderlineBit);
  f.setFontStrikeOut(s.Style & fsStrikeOutBit);
  f.setForeground(ToQColor(s.Color));
  return f;
}

// Indents and spaces are copied as plain numbers, with no unit conversion.
QTextBlockFormat ToQtBlock(const TrvlRichPara& p) {
  QTextBlockFormat f;
  f.setAlignment(ToQtAlign(p.Align));
  f.setLeftMargin(p.LeftIndent);
  f.setRightMargin(p.RightIndent);
  f.setTextIndent(p.FirstIndent);
  f.setTopMargin(p.SpaceBefore);
  f.setBottomMargin(p.SpaceAfter);
  return f;
}

}  // namespace

void RichToQt(const TrvlRichDocument& rich, QTextDocument& doc) {
  doc.clear();
  QTextCursor cursor(&doc);
  const std::u16string& text = rich.Text();
  // After clear, the document already holds one block. The first paragraph formats that block
  // instead of inserting another.
  bool firstBlock = true;
  size_t i = 0;
  while (i <= text.size()) {
    // One paragraph: up to its '\r' (or the end).
    size_t end = text.find(u'\r', i);
    const bool closed = end != std::u16string::npos;
    if (!closed) end = text.size();
    if (!closed && i == end && !firstBlock) break;
    // At the end of the text, for example when the text is empty, there is no character to ask, so
    // the format for inserting there is used.
    const TrvlRichPara para = i < text.size() ? rich.ParaAt(i) : rich.InsertParaAt(i);
    if (firstBlock) cursor.setBlockFormat(ToQtBlock(para));
    else cursor.insertBlock(ToQtBlock(para));
    firstBlock = false;
    for (size_t r = i; r < end;) {
      size_t e = r + 1;
      while (e < end && rich.StyleAt(e) == rich.StyleAt(r)) ++e;
      cursor.insertText(QString::fromStdU16String(text.substr(r, e - r)), ToQtChar(rich, rich.StyleAt(r)));
      r = e;
    }
    if (!closed) break;
    // The paragraph mark itself is never inserted as text. It only separates blocks.
    i = end + 1;
    if (i == text.size()) {
      // The last paragraph mark: an empty block after it, as the edit box shows it.
      cursor.insertBlock(ToQtBlock(para));
      break;
    }
  }
  // A freshly loaded document counts as unmodified.
  doc.setModified(false);
}

TrvlRichDocument QtToRich(const QTextDocument& doc) {
  TrvlRichDocument rich;
  // Fonts are added in order of first use, so the first family seen gets index 0. A repeated
  // family reuses its index.
  auto fontIndex = [&rich](const QString& family) {
    const std::string name = family.toStdString();
    for (size_t k = 0; k < rich.Fonts.size(); ++k)
      if (rich.Fonts[k].Name == name) return static_cast<int>(k);
    rich.Fonts.push_back({name, 1});
    return static_cast<int>(rich.Fonts.size() - 1);
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat bf = block.blockFormat();
    TrvlRichPara para;
    para.Align = FromQtAlign(bf.alignment());
    para.LeftIndent = bf.leftMargin();
    para.RightIndent = bf.rightMargin();
    para.FirstIndent = bf.textIndent();
    para.SpaceBefore = bf.topMargin();
    para.SpaceAfter = bf.bottomMargin();
    // The style of the block's last fragment, which the paragraph mark gets. An empty block gives
    // the mark a default-constructed style.
    TrvlRichStyle last;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat cf = fragment.charFormat();
      TrvlRichStyle style;
      const QStringList families = cf.fontFamilies().toStringList();
      // A fragment with no family of its own takes the document's default font, so the font table
      // never gets an empty name.
      style.Font = fontIndex(families.isEmpty() ? doc.defaultFont().family() : families.front());
      style.Size = cf.fontPointSize() > 0 ? cf.fontPointSize() : doc.defaultFont().pointSizeF();
      style.Style = static_cast<uint8_t>((cf.fontWeight() >= QFont::Bold ? fsBoldBit : 0) |
                                         (cf.fontItalic() ? fsItalicBit : 0) |
                                         (cf.fontUnderline() ? fsUnderlineBit : 0) |
                                         (cf.fontStrikeOut() ? fsStrikeOutBit : 0));
      // No brush means no colour was set, and that is stored as black.
      style.Color = cf.foreground().style() == Qt::NoBrush ? clBlack : FromQColor(cf.foreground().color());
      rich.Append(fragment.text().toStdU16String(), style, para);
      last = style;
    }
    // A mark goes after every block except the last. The empty block that RichToQt adds after a
    // final mark reads back as that mark, so "a\r" round-trips as "a\r".
    if (block.next().isValid()) rich.Append(u"\r", last, para);
  }
  return rich;
}

TrvlRulerMarkers RulerMarkers(const TrvlRulerIndents& in, int rulerWidth) {
  // Example with width 400 and indents First 0, Left 18, Right 0: the markers are at 2, 26 and 400
  // - 8 - 6 = 386.
  return {2 + in.First * kRulerScale, 2 + (in.First + in.Left) * kRulerScale,
          rulerWidth - (in.Right + 6) * kRulerScale - 6};
}

// This is the inverse of RulerMarkers, measured from the marker's centre. With marker width 9, the
// markers 2, 26 and 386 give back First 0, Left 18 and Right 0.
TrvlRulerIndents RulerIndents(const TrvlRulerMarkers& m, int rulerWidth, int markerWidth) {
  const double half = markerWidth / 2.0;
  TrvlRulerIndents out;
  // Clamped at zero, so the first line never starts left of the edge.
  out.First = std::max(0, static_cast<int>(std::lround((m.First + half - 6) / kRulerScale)));
  // The other lines never start left of the page edge, and the right indent is never negative.
  out.Left = std::max(-out.First, static_cast<int>(std::lround((m.Left + half - 6) / kRulerScale)) - out.First);
  out.Right = std::max(0, static_cast<int>(std::lround((rulerWidth + half - m.Right - 2) / kRulerScale)) - 12);
  return out;
}

// ------------------------------------------------------------------ the ruler

class TrvlRichRuler : public QWidget {
 public:
  // Marker width in pixels. It is used both to draw a marker and to hit-test it.
  static constexpr int kMarker = 9;
  explicit TrvlRichRuler(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(18);
  }
  std::function<void(const TrvlRulerIndents&)> OnChange;
  void SetIndents(const TrvlRulerIndents& in) {
    // The markers are always derived from the indents, so on a resize the indents stay and the
    // right marker moves with the width.
    indents_ = in;
    markers_ = RulerMarkers(in, width());
    update();
  }
  const TrvlRulerMarkers& Markers() const { return markers_; }
  const TrvlRulerIndents& Indents() const { return indents_; }

 protected:
  void resizeEvent(QResizeEvent*) override { SetIndents(indents_); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().color(QPalette::Mid));
    // A tick every 8 px from x = 2, and a longer one every 64 px (at 2, 66, 130 and so on).
    for (int x = 2; x < width(); x += 8) p.drawLine(x, height() - (x % 64 == 2 ? 8 : 4), x, height());
    p.setBrush(palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Text));
    // The first-line marker fills the top half (rows 0 to 8), and the other two fill the bottom
    // half (rows 9 to 17).
    auto marker = [&](double x, bool up) {
      const int l = static_cast<int>(std::lround(x));
      QPolygon shape;
      if (up) shape << QPoint(l, 8) << QPoint(l + kMarker - 1, 8) << QPoint(l + kMarker / 2, 0);
      else shape << QPoint(l, 9) << QPoint(l + kMarker - 1, 9) << QPoint(l + kMarker / 2, 17);
      p.drawPolygon(shape);
    };
    marker(markers_.First, true);
    marker(markers_.Left, false);
    marker(markers_.Right, false);
  }
  void mousePressEvent(QMouseEvent* e) override {
    const double x = e->position().x();
    auto near = [&](double left) { return x >= left - 2 && x <= left + kMarker + 2; };
    const bool top = e->position().y() < height() / 2.0;
    // The first-line and left markers share an x position when the left indent is 0, so the half
    // that was pressed decides between them. Where the left and right markers overlap, left wins.
    // A press elsewhere starts no drag.
    drag_ = near(markers_.First) && top ? 1 : near(markers_.Left) ? 2 : near(markers_.Right) ? 3 : 0;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!drag_) return;
    const double left = e->position().x() - kMarker / 2.0;  // centred on the pointer
    (drag_ == 1 ? markers_.First : drag_ == 2 ? markers_.Left : markers_.Right) = left;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!drag_) return;
    mouseMoveEvent(e);
    drag_ = 0;
    // Converting to indents clamps them and snaps the markers back to whole points. Only then is
    // the change reported.
    SetIndents(RulerIndents(markers_, width(), kMarker));
    if (OnChange) OnChange(indents_);
  }

 private:
  TrvlRulerIndents indents_;
  TrvlRulerMarkers markers_;
  // 0 means no drag; 1, 2 and 3 stand for the first-line, left and right markers.
  int drag_ = 0;
};

// ------------------------------------------------------------------ the dialog

TrvlRichEditorForm::TrvlRichEditorForm(TrvlRichView& view, const TrvlReport* report, QWidget* parent)
    : QDialog(parent), view_(view) {
  setObjectName(QStringLiteral("TrvlRichEditorForm"));
  setWindowTitle(QRes(4200));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Every action gets an object name, so Action and ShowSelection can find it later. The command
  // is moved into the slot.
  auto add = [&](const char* name, int key, std::function<void()> command, bool checkable = false) {
    QAction* a = bar->addAction(QRes(key));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QRes(key));
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return a;
  };
  edit_ = new QTextEdit(this);
  edit_->setObjectName(QStringLiteral("RichEdit"));
  edit_->setAcceptRichText(false);  // pasted text comes in plain, in the style at the caret
  add("OpenB", 4201, [this] { OpenFile(); });
  add("SaveB", 4202, [this] { SaveFile(); });
  add("UndoB", 4203, [this] { edit_->undo(); });
  bar->addSeparator();
  add("FontB", 4204, [this] {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, edit_->currentFont(), this);
    if (!ok) return;
    QTextCharFormat f;
    f.setFont(font);
    edit_->mergeCurrentCharFormat(f);
  });
  add("ExprB", 4205, [this] { InsertExpressionCmd(); });
  bar->addSeparator();
  fontName_ = new QFontComboBox(bar);
  fontName_->setObjectName(QStringLiteral("FontNameCB"));
  fontName_->setToolTip(QRes(2322));
  bar->addWidget(fontName_);
  fontSize_ = new QComboBox(bar);
  fontSize_->setObjectName(QStringLiteral("FontSizeCB"));
  fontSize_->setToolTip(QRes(2323));
  fontSize_->setEditable(true);
  for (int s : {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    fontSize_->addItem(QString::number(s));
  bar->addWidget(fontSize_);
  connect(fontName_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
    // updating_ is set while ShowSelection fills these boxes, so the resulting signals do not
    // rewrite the text's format.
    if (updating_) return;
    QTextCharFormat f;
    f.setFontFamilies({font.family()});
    edit_->mergeCurrentCharFormat(f);
  });
  connect(fontSize_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (updating_) return;
    bool ok = false;
    const double size = text.toDouble(&ok);
    // Rejects non-numbers, zero, negatives, NaN and sizes over 1638 pt. A partly typed value is
    // ignored until it parses.
    if (!ok || !(size > 0) || size > 1638) return;
    QTextCharFormat f;
    f.setFontPointSize(size);
    edit_->mergeCurrentCharFormat(f);
  });
  bar->addSeparator();
  // All three buttons merge the state of all three, so clicking Bold also applies the italic and
  // underline buttons' current states.
  add("BoldB", 4206, [this] { ApplyStyleButtons(); }, true);
  add("ItalicB", 4207, [this] { ApplyStyleButtons(); }, true);
  add("UnderlineB", 4208, [this] { ApplyStyleButtons(); }, true);
  bar->addSeparator();
  // The group is exclusive by default, so only one alignment stays checked.
  auto* aligns = new QActionGroup(this);
  static const char* const kAlign[] = {"LeftAlignB", "CenterAlignB", "RightAlignB", "BlockAlignB"};
  // Tags 0 to 3 match SetAlignment's table: left, centre, right, justify.
  for (int tag = 0; tag < 4; ++tag) aligns->addAction(add(kAlign[tag], 4209 + tag, [this, tag] { SetAlignment(tag); }, true));
  add("BulletsB", 4213, [this] { ToggleBullets(); }, true);
  layout->addWidget(bar);

  ruler_ = new TrvlRichRuler(this);
  ruler_->OnChange = [this](const TrvlRulerIndents& in) { ApplyIndents(in); };
  layout->addWidget(ruler_);
  layout->addWidget(edit_, 1);
  layout->addWidget(rvldialogs::OkCancelBox(this));
  resize(560, 420);

  // The view's stored text is read into a copy. The view itself is untouched until done.
  TrvlRichDocument copy;
  copy.Read(view.RichText);
  RichToQt(copy, *edit_->document());
  // Clearing the undo history after loading keeps Undo from removing the loaded text.
  edit_->document()->clearUndoRedoStacks();
  edit_->moveCursor(QTextCursor::Start);
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { ShowSelection(); });
  connect(edit_, &QTextEdit::currentCharFormatChanged, this, [this] { ShowSelection(); });
  ShowSelection();

  ExpressionDialog = [this, report](const std::string& text) { return InsertExpression(text, report, this); };
  FileDialog = [this](bool save) {
    const QString rtf = QRes("ftRichFile") + QStringLiteral(" (*.rtf)");
    // Both choosers start in the application's folder.
    const QString folder = QCoreApplication::applicationDirPath();
    const QString path =
        save ? QFileDialog::getSaveFileName(this, QString(), folder, rtf + QStringLiteral(";;") + QRes("ftTextFile") +
                                                                         QStringLiteral(" (*.txt)"))
             : QFileDialog::getOpenFileName(this, QString(), folder, rtf);
    return path.toStdString();
  };
  edit_->setFocus();
}

TrvlRichEditorForm::~TrvlRichEditorForm() = default;

QAction* TrvlRichEditorForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

bool TrvlRichEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlRichEditorForm::done(int result) {
  // Only an accept writes back. The box is converted and serialised into the view's RichText.
  if (result == QDialog::Accepted) view_.RichText = QtToRich(*edit_->document()).Write();
  QDialog::done(result);
}

void TrvlRichEditorForm::ShowSelection() {
  updating_ = true;
  const QTextCharFormat f = edit_->currentCharFormat();
  const QStringList families = f.fontFamilies().toStringList();
  // A format without a family shows the document's default font.
  fontName_->setCurrentFont(QFont(families.isEmpty() ? edit_->document()->defaultFont().family() : families.front()));
  const double size = f.fontPointSize() > 0 ? f.fontPointSize() : edit_->document()->defaultFont().pointSizeF();
  fontSize_->setCurrentText(QString::number(size));
  Action("BoldB")->setChecked(f.fontWeight() >= QFont::Bold);
  Action("ItalicB")->setChecked(f.fontItalic());
  Action("UnderlineB")->setChecked(f.fontUnderline());
  const QTextBlockFormat b = edit_->textCursor().blockFormat();
  static const char* const kAlign[] = {"LeftAlignB", "CenterAlignB", "RightAlignB", "BlockAlignB"};
  // The tag follows the order of kAlign: centre 1, right 2, justify 3, otherwise left 0.
  const int tag = b.alignment() & Qt::AlignHCenter ? 1 : b.alignment() & Qt::AlignRight ? 2
                  : b.alignment() & Qt::AlignJustify ? 3 : 0;
  Action(kAlign[tag])->setChecked(true);
  Action("BulletsB")->setChecked(edit_->textCursor().block().text().startsWith(kBullet));
  TrvlRulerIndents in;
  // Block margins in pixels become ruler points. First is the left margin plus the text indent,
  // and Left is the negated text indent. A left margin of 24 px with an indent of -24 px gives
  // First 0 and Left 18.
  in.First = static_cast<int>(std::lround((b.leftMargin() + b.textIndent()) * kPointsPerPixel));
  in.Left = static_cast<int>(std::lround(-b.textIndent() * kPointsPerPixel));
  in.Right = static_cast<int>(std::lround(b.rightMargin() * kPointsPerPixel));
  // SetIndents does not call OnChange, so showing the indents never writes them back.
  ruler_->SetIndents(in);
  updating_ = false;
}

void TrvlRichEditorForm::ApplyStyleButtons() {
  QTextCharFormat f;
  f.setFontWeight(Action("BoldB")->isChecked() ? QFont::Bold : QFont::Normal);
  f.setFontItalic(Action("ItalicB")->isChecked());
  f.setFontUnderline(Action("UnderlineB")->isChecked());
  edit_->mergeCurrentCharFormat(f);
}

void TrvlRichEditorForm::SetAlignment(int tag) {
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  // Out-of-range tags are clamped, so a bad tag still selects left or justify.
  edit_->setAlignment(kAlign[std::clamp(tag, 0, 3)]);
}

void TrvlRichEditorForm::ToggleBullets() {
  // A bullet is a "•" and a tab at the start of each paragraph of the
  // selection: plain text, so it survives in every reader of the RTF.
  QTextCursor cursor = edit_->textCursor();
  QTextBlock first = edit_->document()->findBlock(cursor.selectionStart());
  const QTextBlock last = edit_->document()->findBlock(cursor.selectionEnd());
  // The first block decides. If it has a bullet, the bullet is removed from every selected block
  // that has one; otherwise one is added to every block that lacks it.
  const bool remove = first.text().startsWith(kBullet);
  // One edit block, so a single undo reverts the whole toggle.
  cursor.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    QTextCursor at(b);
    if (remove && b.text().startsWith(kBullet)) {
      at.setPosition(b.position() + static_cast<int>(kBullet.size()), QTextCursor::KeepAnchor);
      at.removeSelectedText();
    } else if (!remove && !b.text().startsWith(kBullet)) {
      at.insertText(kBullet);
    }
    // The loop stops after the block that holds the selection's end.
    if (b == last) break;
  }
  cursor.endEditBlock();
  ShowSelection();
}

void TrvlRichEditorForm::ApplyIndents(const TrvlRulerIndents& in) {
  QTextBlockFormat f;
  // This is the inverse of ShowSelection's conversion: First 0 and Left 18 give a left margin of
  // 24 px and a text indent of -24 px. The merge covers every selected block.
  f.setLeftMargin((in.First + in.Left) / kPointsPerPixel);
  f.setTextIndent(-in.Left / kPointsPerPixel);
  f.setRightMargin(in.Right / kPointsPerPixel);
  edit_->textCursor().mergeBlockFormat(f);
}

void TrvlRichEditorForm::InsertExpressionCmd() {
  if (!ExpressionDialog) return;
  const std::string text = ExpressionInsertText(ExpressionDialog(std::string()), view_.ExpressionDelimiters);
  // An empty result, for example from a cancelled dialog, inserts nothing.
  if (text.empty()) return;
  QTextCursor cursor = edit_->textCursor();
  const int start = cursor.selectionStart();
  cursor.insertText(QString::fromStdString(text));
  cursor.setPosition(start);
  // The length is taken after conversion to QString, because the selection is counted in UTF-16
  // units and not in bytes.
  cursor.setPosition(start + static_cast<int>(QString::fromStdString(text).size()), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);  // the inserted text stays selected
}

void TrvlRichEditorForm::OpenFile() {
  if (!FileDialog) return;
  const std::string path = FileDialog(false);
  if (path.empty()) return;
  std::ifstream in;
  // Only a regular file: a pipe or a device could keep the dialog waiting.
  if (QFileInfo(QString::fromStdString(path)).isFile()) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    rvldialogs::ShowErrorText(rvldialogs::ResFormat("rtCantOpen", path));
    return;
  }
  // The whole file is read in one go as bytes.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TrvlRichDocument doc;
  std::vector<std::string> errors;
  doc.Read(bytes, &errors);
  // Whatever the reader produced replaces the entire content of the box.
  RichToQt(doc, *edit_->document());
  ShowSelection();
}

void TrvlRichEditorForm::SaveFile() {
  if (!FileDialog) return;
  std::string path = FileDialog(true);
  if (path.empty()) return;
  // Always RTF, whatever the chosen name ends with.
  const size_t dot = path.find_last_of("./");
  // A dot after the last slash is an extension and gets replaced: "notes.txt" and "notes" both
  // become "notes.rtf", and "dir.v2/notes" becomes "dir.v2/notes.rtf".
  if (dot == std::string::npos || path[dot] != '.') path += ".rtf";
  else path = path.substr(0, dot) + ".rtf";
  const std::string rtf = QtToRich(*edit_->document()).Write();
  try {
    SaveFileSafely(path, [&](TStream& out) {
      // A short write throws, so it is reported like any other failure.
      if (out.Write(rtf.data(), static_cast<int64_t>(rtf.size())) != static_cast<int64_t>(rtf.size()))
        throw std::runtime_error("short write");
    });
  } catch (const std::exception&) {
    // Every failure is reported with the final .rtf name, not the name that was typed.
    rvldialogs::ShowErrorText(rvldialogs::ResFormat("rtCantSave", path));
  }
}
