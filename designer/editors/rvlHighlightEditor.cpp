/*
 * A panel and a dialog that edit a memo view's highlight: a condition expression, bold, italic and
 * underline, a font colour, and a background that is either transparent or a colour. Load copies
 * the memo's highlight into the controls and into fontColor_ and backColor_, the controls edit
 * those, and Store writes them back. The dialog loads in its constructor and stores only when
 * closed with OK, so Cancel leaves the memo untouched. ColorPicker and ExpressionDialog are public
 * functions that the constructor fills, so they can be replaced.
 */
#include "rvlHighlightEditor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "rvlDialogHelpers.h"
#include "rvlMemoEditor.h"
#include "rvlObjectInspector.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlView.h"

using rvldialogs::Named;
using rvldialogs::QRes;

namespace {

constexpr TColor kGray = 0x808080;  // 8421504

// A 14 x 15 picture for a colour button: a 14 x 14 square in the colour with
// a grey border, on the button's face colour.
QIcon ColorIcon(long long color, const QColor& face) {
  QPixmap pixmap(14, 15);
  pixmap.fill(face);
  QPainter p(&pixmap);
  p.setPen(ToQColor(kGray));
  // clNone draws the square in the face colour, so a transparent background shows as an empty box.
  p.setBrush(color == clNone ? QBrush(face) : QBrush(ToQColor(static_cast<TColor>(color))));
  // With the pen, drawRect covers one pixel more than the size it is given, so 13 draws the 14 x
  // 14 square.
  p.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

}  // namespace

TrvlHighlightEditorPanel::TrvlHighlightEditorPanel(TrvlCustomMemoView& memo, const TrvlReport* report,
                                                   QWidget* parent)
    : QWidget(parent), memo_(memo) {
  auto* layout = new QVBoxLayout(this);
  auto* conditionGroup = new QGroupBox(QRes(4603), this);
  condition_ = Named(new QLineEdit(conditionGroup), "ConditionE");
  // The row reads ExpressionDialog through its address at each click, so the assignment at the end
  // of the constructor takes effect.
  conditionGroup->setLayout(rvldialogs::ExpressionRow(conditionGroup, condition_, "ConditionB", &ExpressionDialog));
  layout->addWidget(conditionGroup);

  auto* row = new QHBoxLayout();
  auto* fontGroup = new QGroupBox(QRes(4604), this);
  auto* fontGrid = new QVBoxLayout(fontGroup);
  bold_ = Named(new QCheckBox(QRes(4606), fontGroup), "BoldCB");
  italic_ = Named(new QCheckBox(QRes(4607), fontGroup), "ItalicCB");
  underline_ = Named(new QCheckBox(QRes(4608), fontGroup), "UnderlineCB");
  for (QCheckBox* box : {bold_, italic_, underline_}) fontGrid->addWidget(box);
  fontColorB_ = Named(new QToolButton(fontGroup), "FontColorB");
  fontGrid->addWidget(fontColorB_);
  row->addWidget(fontGroup);

  auto* backGroup = new QGroupBox(QRes(4605), this);
  auto* backGrid = new QVBoxLayout(backGroup);
  transparent_ = Named(new QRadioButton(QRes(4609), backGroup), "TransparentRB");
  other_ = Named(new QRadioButton(QRes(4610), backGroup), "OtherRB");
  backGrid->addWidget(transparent_);
  backGrid->addWidget(other_);
  backColorB_ = Named(new QToolButton(backGroup), "BackColorB");
  backGrid->addWidget(backColorB_);
  backGrid->addStretch();
  row->addWidget(backGroup);
  layout->addLayout(row);
  layout->addStretch();
  fontColorB_->setText(QRes(4601));
  backColorB_->setText(QRes(4602));
  for (QToolButton* b : {fontColorB_, backColorB_}) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  connect(fontColorB_, &QToolButton::clicked, this, [this] { Pick(false); });
  connect(backColorB_, &QToolButton::clicked, this, [this] { Pick(true); });
  connect(transparent_, &QRadioButton::toggled, this, [this](bool on) {
    // Choosing Transparent forgets the colour; switching to Other afterwards keeps clNone until a
    // colour is picked.
    if (on) backColor_ = clNone;
    ShowColors();
  });
  connect(other_, &QRadioButton::toggled, this, [this] { ShowColors(); });
  ColorPicker = [this](long long& color) { return AskColor(this, color); };
  ExpressionDialog = [this, report](const std::string& text) { return InsertExpression(text, report, this); };
}

void TrvlHighlightEditorPanel::Load() {
  const TrvlHighlight& h = memo_.Highlight;
  condition_->setText(QString::fromStdString(h.Condition));
  const uint32_t style = h.Font.Style();
  bold_->setChecked(style & fsBold);
  italic_->setChecked(style & fsItalic);
  underline_->setChecked(style & fsUnderline);
  fontColor_ = h.Font.Color();
  backColor_ = h.Color;
  (backColor_ == clNone ? transparent_ : other_)->setChecked(true);
  ShowColors();
}

void TrvlHighlightEditorPanel::Store() {
  TrvlHighlight& h = memo_.Highlight;
  h.Condition = condition_->text().toStdString();
  // The font starts as a copy of the memo's own font, so only its style and colour differ from it.
  h.Font.Assign(memo_.Font());
  uint32_t style = 0;
  if (bold_->isChecked()) style |= fsBold;
  if (italic_->isChecked()) style |= fsItalic;
  if (underline_->isChecked()) style |= fsUnderline;
  h.Font.SetStyle(style);
  h.Font.SetColor(fontColor_);
  // backColor_ holds clNone when Transparent is chosen, so the stored background is then
  // transparent.
  h.Color = static_cast<TColor>(backColor_);
}

void TrvlHighlightEditorPanel::ShowColors() {
  const QColor face = palette().color(QPalette::Button);
  fontColorB_->setIcon(ColorIcon(fontColor_, face));
  backColorB_->setIcon(ColorIcon(backColor_, face));
  // A background colour can only be picked while Other is chosen.
  backColorB_->setEnabled(other_->isChecked());
}

void TrvlHighlightEditorPanel::Pick(bool background) {
  long long& held = background ? backColor_ : fontColor_;
  // A clNone colour opens the picker at white.
  long long color = held == clNone ? static_cast<long long>(clWhite) : held;
  if (!ColorPicker || !ColorPicker(color)) return;
  held = color;
  ShowColors();
}

// ------------------------------------------------------------------ the dialog

TrvlHighlightEditorForm::TrvlHighlightEditorForm(TrvlCustomMemoView& memo, const TrvlReport* report,
                                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlHighlightEditorForm"));
  setWindowTitle(QRes(4600));
  auto* layout = new QVBoxLayout(this);
  panel_ = new TrvlHighlightEditorPanel(memo, report, this);
  layout->addWidget(panel_);
  layout->addWidget(rvldialogs::OkCancelBox(this));
  panel_->Load();
}

bool TrvlHighlightEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlHighlightEditorForm::done(int result) {
  // Stores only on Accepted, and before the base class closes the dialog.
  if (result == QDialog::Accepted) panel_->Store();
  QDialog::done(result);
}
