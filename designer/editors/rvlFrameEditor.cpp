/*
 * A dialog that edits `Frame`, its own copy of a frame: toggles for which sides are drawn, a line
 * list that picks the line the colour, style and width controls act on, and shadow controls. Every
 * handler changes `Frame` first and then calls Refresh, which copies the frame back into all
 * controls. Refresh sets refreshing_ so that the signals raised by its own setChecked and
 * setEditText calls do not write back into the frame. Refresh also runs on show, so the caller
 * fills `Frame` before Execute and reads it after an accepted close.
 */
#include "rvlFrameEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "rvlDialogHelpers.h"
#include "rvlFrameEditorRules.h"
#include "rvlMessageBox.h"
#include "rvlObjectInspector.h"
#include "rvlRes.h"
#include "rvs_floattext.h"

namespace {
QString Res(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
QString Res(int key) { return Res(std::to_string(key)); }

// Widths are shown with a decimal comma, matching list entries such as "0,5".
QString WidthText(double w) { return QString::fromStdString(FloatToText(w)).replace(QLatin1Char('.'), QLatin1Char(',')); }
}  // namespace

TrvlFrameEditorForm::TrvlFrameEditorForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlFrameEditorForm"));
  setWindowTitle(Res(5200));
  auto* layout = new QVBoxLayout(this);
  auto tool = [this](QWidget* parent, QLayout* into, const char* name, const QString& text, int hint, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(Res(hint));
    b->setCheckable(checkable);
    into->addWidget(b);
    return b;
  };

  auto* linesGroup = new QGroupBox(Res(5201), this);
  auto* linesRow = new QHBoxLayout(linesGroup);
  // Each side button sets or clears its own bit of the frame type; its caption and its hint are
  // the same resource text.
  static const struct { const char* name; int hint; uint32_t bit; } kSides[] = {
      {"TopB", 5204, ftTop}, {"BottomB", 5205, ftBottom}, {"LeftB", 5206, ftLeft}, {"RightB", 5207, ftRight}};
  for (const auto& s : kSides) {
    QToolButton* b = tool(linesGroup, linesRow, s.name, Res(s.hint), s.hint, true);
    const uint32_t bit = s.bit;
    connect(b, &QToolButton::toggled, this, [this, bit](bool on) {
      // Refresh's setChecked raises toggled too; without this guard that change would be written
      // back into the frame and start another Refresh.
      if (refreshing_) return;
      Frame.SetTyp(on ? Frame.Typ() | bit : Frame.Typ() & ~bit);
      Refresh();
    });
  }
  connect(tool(linesGroup, linesRow, "AllB", Res(5208), 5208, false), &QToolButton::clicked, this, [this] {
    Frame.SetTyp(15);
    Refresh();
  });
  connect(tool(linesGroup, linesRow, "NoneB", Res(5209), 5209, false), &QToolButton::clicked, this, [this] {
    Frame.SetTyp(0);
    Refresh();
  });
  layout->addWidget(linesGroup);

  auto* lineGroup = new QGroupBox(Res(5202), this);
  auto* lineRow = new QHBoxLayout(lineGroup);
  lines_ = new QComboBox(lineGroup);
  lines_->setObjectName(QStringLiteral("LineCB"));
  // The entries follow the order of TrvlFrameLineEntry and reuse the captions of the All, Left,
  // Right, Top and Bottom buttons, so each index equals its enum value. The list starts at the
  // left line.
  for (int key : {5208, 5206, 5207, 5204, 5205}) lines_->addItem(Res(key));
  lines_->setCurrentIndex(fleLeft);
  lineRow->addWidget(lines_);
  connect(tool(lineGroup, lineRow, "ColorB", Res(5210), 5210, false), &QToolButton::clicked, this,
          [this] { PickColor(false); });
  style_ = new QComboBox(lineGroup);
  style_->setObjectName(QStringLiteral("StyleCB"));
  style_->setToolTip(Res(5211));
  // The chosen index is cast straight to a style by SetFrameLineStyle and shown back from the
  // style by Refresh, so these entries must follow the order of TrvlFrameStyle.
  for (const char* s : {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble"})
    style_->addItem(QString::fromLatin1(s));
  lineRow->addWidget(style_);
  width_ = new QComboBox(lineGroup);
  width_->setObjectName(QStringLiteral("WidthCB"));
  width_->setToolTip(Res(5212));
  width_->setEditable(true);
  // NoInsert keeps typed widths out of the list; a typed value reaches the frame through
  // editingFinished and ApplyWidth.
  width_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* w : {"0,1", "0,5", "1", "1,5", "2", "3", "4", "5", "6", "7", "8", "9", "10"})
    width_->addItem(QString::fromLatin1(w));
  lineRow->addWidget(width_);
  layout->addWidget(lineGroup);
  // Switching the line only redisplays it, but switching to All makes Refresh copy the left line
  // to the whole frame at once.
  connect(lines_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(style_, &QComboBox::activated, this, [this](int i) {
    SetFrameLineStyle(Frame, lines_->currentIndex(), i);
    Refresh();
  });
  connect(width_, &QComboBox::activated, this, [this] { ApplyWidth(); });
  connect(width_->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyWidth(); });

  auto* shadowGroup = new QGroupBox(Res(5203), this);
  auto* shadowRow = new QHBoxLayout(shadowGroup);
  connect(tool(shadowGroup, shadowRow, "ShadowB", Res(5203), 5213, true), &QToolButton::toggled, this,
          [this](bool on) {
            if (refreshing_) return;
            Frame.SetDropShadow(on);
            Refresh();
          });
  connect(tool(shadowGroup, shadowRow, "ShadowColorB", Res(5214), 5214, false), &QToolButton::clicked, this,
          [this] { PickColor(true); });
  shadowWidth_ = new QComboBox(shadowGroup);
  shadowWidth_->setObjectName(QStringLiteral("ShadowWidthCB"));
  shadowWidth_->setToolTip(Res(5215));
  shadowWidth_->setEditable(true);
  shadowWidth_->setInsertPolicy(QComboBox::NoInsert);
  for (int i = 1; i <= 10; ++i) shadowWidth_->addItem(QString::number(i));
  shadowRow->addWidget(shadowWidth_);
  connect(shadowWidth_, &QComboBox::activated, this, [this] { ApplyShadowWidth(); });
  connect(shadowWidth_->lineEdit(), &QLineEdit::editingFinished, this, [this] { ApplyShadowWidth(); });
  layout->addWidget(shadowGroup);

  layout->addWidget(rvldialogs::OkCancelBox(this));
}

bool TrvlFrameEditorForm::Execute() { return exec() == QDialog::Accepted; }

QToolButton* TrvlFrameEditorForm::Button(const char* name) const {
  return findChild<QToolButton*>(QString::fromLatin1(name));
}

void TrvlFrameEditorForm::showEvent(QShowEvent* event) {
  Refresh();
  QDialog::showEvent(event);
}

void TrvlFrameEditorForm::Refresh() {
  refreshing_ = true;
  // "All lines" edits the left line and gives its look to the whole frame.
  if (lines_->currentIndex() == fleAll) {
    const TrvlFrameLine& l = Frame.LeftLine();
    const TColor color = l.Color();
    const TrvlFrameStyle style = l.Style();
    const double width = l.Width();
    Frame.SetColor(color);
    Frame.SetStyle(style);
    Frame.SetWidth(width);
  }
  Button("TopB")->setChecked(Frame.Has(ftTop));
  Button("BottomB")->setChecked(Frame.Has(ftBottom));
  Button("LeftB")->setChecked(Frame.Has(ftLeft));
  Button("RightB")->setChecked(Frame.Has(ftRight));
  Button("ShadowB")->setChecked(Frame.DropShadow());
  const TrvlFrameLine& line = FrameLineOf(Frame, lines_->currentIndex());
  // A style past the list's end shows as the last entry: with six entries, style 7 shows index 5.
  style_->setCurrentIndex(std::min(static_cast<int>(line.Style()), style_->count() - 1));
  width_->setEditText(WidthText(line.Width()));
  shadowWidth_->setEditText(WidthText(Frame.ShadowWidth()));
  refreshing_ = false;
}

void TrvlFrameEditorForm::ApplyWidth() {
  if (refreshing_) return;
  double w = 0;
  // A rejected text such as "0" or "2000" opens an error box, and Refresh puts the line's current
  // width back into the box.
  if (!ParseFrameWidth(width_->currentText().toStdString(), w)) {
    ShowMessageBox(TrvlMsgKind::mkError, Res(5200).toStdString(), TrvlResources::Instance().Get("feBadWidth"));
    Refresh();  // the line keeps its width
    return;
  }
  SetFrameLineWidth(Frame, lines_->currentIndex(), w);
  Refresh();
}

void TrvlFrameEditorForm::ApplyShadowWidth() {
  if (refreshing_) return;
  double w = 0;
  if (!ParseFrameWidth(shadowWidth_->currentText().toStdString(), w)) {
    ShowMessageBox(TrvlMsgKind::mkError, Res(5200).toStdString(), TrvlResources::Instance().Get("feBadWidth"));
    Refresh();
    return;
  }
  Frame.SetShadowWidth(w);
  Refresh();
}

void TrvlFrameEditorForm::PickColor(bool shadow) {
  // For All, the colour starts from the left line, because FrameLineOf falls back to it.
  long long color = shadow ? Frame.ShadowColor() : FrameLineOf(Frame, lines_->currentIndex()).Color();
  // ColorPicker, when set, takes the place of AskColor; a cancelled pick leaves the frame
  // untouched.
  if (!(ColorPicker ? ColorPicker(color) : AskColor(this, color))) return;
  if (shadow)
    Frame.SetShadowColor(static_cast<TColor>(color));
  else
    SetFrameLineColor(Frame, lines_->currentIndex(), color);
  Refresh();
}
