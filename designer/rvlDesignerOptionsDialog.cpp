/*
 * Builds the designer options form from a copy of the given values, each control showing one field
 * of that copy. OK goes through the overridden accept: the four grid-step texts are parsed first,
 * and the first bad one shows an error and leaves the dialog open with that field selected. Only
 * when all four parse are the control states copied back into the held values and the dialog
 * closed. Callers read the outcome through Values() after exec returns.
 */
#include "rvlDesignerOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "rvlMessageBox.h"
#include "rvlPropertyRows.h"
#include "rvlRes.h"
#include "rvs_floattext.h"

namespace {

// Looks a resource string up by key and turns the returned std::string into a QString for the
// widgets.
QString QRes(const char* key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

// A grid step: a number above zero and at most 1000 of its unit (a step
// larger than any page would only stop snapping).
bool ReadStep(const QString& text, double& step) {
  // NaN fails the `step > 0` test, so only finite steps in (0, 1000] pass. For example "0" and
  // "1500" fail, while "0.25" passes.
  return ReadLocalFloat(text.toStdString(), step) && step > 0 && step <= 1000;
}

}  // namespace

TrvlDesignerOptionsDialog::TrvlDesignerOptionsDialog(const TrvlDesignerOptionValues& values, QWidget* parent)
    : QDialog(parent), values_(values) {
  setObjectName(QStringLiteral("DesignerOptionsDialog"));
  setWindowTitle(QRes("dsOptionsTitle"));
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGroupBox(QRes("dsOptionsGrid"), this);
  auto* gridForm = new QFormLayout(grid);
  UnitsBox = new QComboBox(grid);
  UnitsBox->setObjectName(QStringLiteral("UnitsCB"));
  for (const char* key : {"dsCm", "dsInch", "dsPix", "dsChars"}) UnitsBox->addItem(QRes(key));
  // A stored unit outside 0..3 shows as the first entry, so 7 or -1 shows index 0.
  UnitsBox->setCurrentIndex(values_.Units >= 0 && values_.Units < 4 ? values_.Units : 0);
  gridForm->addRow(QRes("dsOptionsUnits"), UnitsBox);
  // The labels follow the order of Grid[]: centimetres, inches, pixels, then pixels on dialog
  // pages.
  static const char* const kStepKeys[] = {"dsOptionsGridCm", "dsOptionsGridInch", "dsOptionsGridPix",
                                          "dsOptionsGridDialog"};
  for (int i = 0; i < 4; ++i) {
    GridEdit[i] = new QLineEdit(QString::fromStdString(FloatToText(values_.Grid[i])), grid);
    // The edits are named GridE1 to GridE4, one-based, while the array is zero-based.
    GridEdit[i]->setObjectName(QStringLiteral("GridE%1").arg(i + 1));
    gridForm->addRow(QRes(kStepKeys[i]), GridEdit[i]);
  }
  ShowGridCB = new QCheckBox(QRes("dsOptionsShowGrid"), grid);
  ShowGridCB->setChecked(values_.ShowGrid);
  gridForm->addRow(ShowGridCB);
  AlignToGridCB = new QCheckBox(QRes("dsOptionsAlignToGrid"), grid);
  AlignToGridCB->setChecked(values_.AlignToGrid);
  gridForm->addRow(AlignToGridCB);
  layout->addWidget(grid);

  auto* bands = new QGroupBox(QRes("dsOptionsBands"), this);
  auto* bandsForm = new QFormLayout(bands);
  BandCaptionsCB = new QCheckBox(QRes("dsOptionsBandCaptions"), bands);
  BandCaptionsCB->setChecked(values_.ShowBandCaptions);
  bandsForm->addRow(BandCaptionsCB);
  FreeBandsCB = new QCheckBox(QRes("dsOptionsFreeBands"), bands);
  FreeBandsCB->setChecked(values_.FreeBands);
  bandsForm->addRow(FreeBandsCB);
  BandsGapSE = new QSpinBox(bands);
  // QSpinBox::setValue clamps to this range, so a stored gap of -5 shows as 0 and 5000 shows as
  // 1000.
  BandsGapSE->setRange(0, 1000);
  BandsGapSE->setValue(values_.BandsGap);
  bandsForm->addRow(QRes("dsOptionsBandsGap"), BandsGapSE);
  layout->addWidget(bands);

  EditAfterInsertCB = new QCheckBox(QRes("dsOptionsEditAfterInsert"), this);
  EditAfterInsertCB->setChecked(values_.EditAfterInsert);
  layout->addWidget(EditAfterInsertCB);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TrvlDesignerOptionsDialog::accept() {
  // Parsing writes into the copy `v`, so a rejected step leaves values_ as it was.
  TrvlDesignerOptionValues v = values_;
  for (int i = 0; i < 4; ++i) {
    // The steps are checked in order and the first failure returns at once; later edits stay
    // unchecked until the next OK.
    if (ReadStep(GridEdit[i]->text(), v.Grid[i])) continue;
    QString message = QRes("dsOptionsBadStep");
    // The "%s" in the resource text is replaced by the rejected text as typed.
    message.replace(QStringLiteral("%s"), GridEdit[i]->text());
    ShowMessageBox(TrvlMsgKind::mkError, TrvlResources::Instance().Get("mbError"), message.toStdString(), mbOK);
    // Focusing and selecting the bad edit lets the user retype it right away; the early return
    // keeps the dialog open.
    GridEdit[i]->setFocus();
    GridEdit[i]->selectAll();
    return;
  }
  v.Units = UnitsBox->currentIndex();
  v.ShowGrid = ShowGridCB->isChecked();
  v.AlignToGrid = AlignToGridCB->isChecked();
  v.ShowBandCaptions = BandCaptionsCB->isChecked();
  v.FreeBands = FreeBandsCB->isChecked();
  v.BandsGap = BandsGapSE->value();
  v.EditAfterInsert = EditAfterInsertCB->isChecked();
  // values_ changes only once every step has parsed; QDialog::accept then closes the dialog with
  // the Accepted result.
  values_ = v;
  QDialog::accept();
}
