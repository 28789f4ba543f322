#include "rvlBandEditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlDialogHelpers.h"
#include "rvlImages.h"
#include "rvlMemoEditor.h"
#include "rvlReport.h"
#include "rvlTextUtils.h"
#include "rvs_unicode.h"

using rvldialogs::Named;
using rvldialogs::QRes;

namespace {

// The report's data sources, sorted by user name.
std::vector<TrvlDataSet*> SortedSources(const TrvlReport& report) {
  std::vector<TrvlDataSet*> sources;
  for (const auto& entry : report.DataSets)
    if (TrvlDataSet* set = entry->DataSet.get();
        set && std::find(sources.begin(), sources.end(), set) == sources.end())
      sources.push_back(set);
  std::stable_sort(sources.begin(), sources.end(), [](TrvlDataSet* a, TrvlDataSet* b) {
    return FoldCase(a->UserName()) < FoldCase(b->UserName());
  });
  return sources;
}

}  // namespace

bool SplitFieldCondition(const TrvlReport& report, const std::string& condition, std::string& source,
                         std::string& field) {
  std::string name, fieldName;
  if (!SplitFieldReference(condition, name, fieldName)) return false;
  TrvlDataSet* set = report.GetDataset(name);
  if (!set) return false;
  source = set->UserName();
  field = fieldName;
  return true;
}

// ------------------------------------------------------------ data band editor

TrvlDataBandEditorForm::TrvlDataBandEditorForm(TrvlDataBand& band, TrvlReport& report, QWidget* parent)
    : QDialog(parent), band_(band) {
  setObjectName(QStringLiteral("TrvlDataBandEditorForm"));
  setWindowTitle(QRes(3100));
  auto* layout = new QVBoxLayout(this);
  list_ = Named(new QListWidget(this), "DataSetsLB");
  layout->addWidget(list_, 1);
  auto* countRow = new QHBoxLayout();
  countRow->addWidget(new QLabel(QRes(3101), this));
  rowCount_ = Named(new QSpinBox(this), "RowCountE");
  rowCount_->setRange(0, INT_MAX);
  countRow->addWidget(rowCount_);
  countRow->addStretch();
  layout->addLayout(countRow);
  layout->addWidget(rvldialogs::OkCancelBox(this));

  const QIcon icon(QPixmap::fromImage(
      TrvlImageLists::Instance().List(TrvlImageListKind::Designer).Image(ilDsgDataSource)));
  list_->addItem(QRes("dbNotAssigned"));
  sources_ = SortedSources(report);
  for (TrvlDataSet* set : sources_) list_->addItem(new QListWidgetItem(icon, QString::fromStdString(set->UserName())));
  const auto at = std::find(sources_.begin(), sources_.end(), band.DataSet());
  list_->setCurrentRow(at == sources_.end() ? 0 : static_cast<int>(at - sources_.begin()) + 1);
  rowCount_->setValue(band.RowCount());
  // A data source walks its own records: the band's own count goes back to 0.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row > 0) rowCount_->setValue(0);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  resize(300, 320);
}

bool TrvlDataBandEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlDataBandEditorForm::done(int result) {
  if (result == QDialog::Accepted) {
    const int row = list_->currentRow();
    band_.SetDataSet(row > 0 ? sources_[static_cast<size_t>(row - 1)] : nullptr);
    band_.SetRowCount(rowCount_->value());
  }
  QDialog::done(result);
}

// ---------------------------------------------------------------- group editor

TrvlGroupEditorForm::TrvlGroupEditorForm(TrvlGroupHeader& group, TrvlReport& report, QWidget* parent)
    : QDialog(parent), group_(group), report_(report) {
  setObjectName(QStringLiteral("TrvlGroupEditorForm"));
  setWindowTitle(QRes(3200));
  auto* layout = new QVBoxLayout(this);
  auto* breakOn = new QGroupBox(QRes(3201), this);
  auto* grid = new QGridLayout(breakOn);
  fieldRB_ = Named(new QRadioButton(QRes(3203), breakOn), "FieldRB");
  grid->addWidget(fieldRB_, 0, 0, 1, 2);
  dataSetCB_ = Named(new QComboBox(breakOn), "DataSetCB");
  fieldCB_ = Named(new QComboBox(breakOn), "FieldCB");
  fieldCB_->setEditable(true);
  grid->addWidget(dataSetCB_, 1, 0);
  grid->addWidget(fieldCB_, 1, 1);
  expressionRB_ = Named(new QRadioButton(QRes(3204), breakOn), "ExpressionRB");
  grid->addWidget(expressionRB_, 2, 0, 1, 2);
  expressionE_ = Named(new QLineEdit(breakOn), "ExpressionE");
  grid->addLayout(rvldialogs::ExpressionRow(breakOn, expressionE_, "ExpressionB", &ExpressionDialog,
                                            [this] { expressionRB_->setChecked(true); }),
                  3, 0, 1, 2);
  layout->addWidget(breakOn);

  auto* options = new QGroupBox(QRes(3202), this);
  auto* optionsLayout = new QVBoxLayout(options);
  keepTogether_ = Named(new QCheckBox(QRes(3205), options), "KeepTogetherCB");
  newPage_ = Named(new QCheckBox(QRes(3206), options), "StartNewPageCB");
  outline_ = Named(new QCheckBox(QRes(3207), options), "OutlineCB");
  drillDown_ = Named(new QCheckBox(QRes("grDrillDown"), options), "DrillDownCB");
  resetPages_ = Named(new QCheckBox(QRes("grResetPageNumbers"), options), "ResetPageNumbersCB");
  for (QCheckBox* box : {keepTogether_, newPage_, outline_, drillDown_, resetPages_}) optionsLayout->addWidget(box);
  layout->addWidget(options);
  layout->addWidget(rvldialogs::OkCancelBox(this));

  for (TrvlDataSet* set : SortedSources(report_)) dataSetCB_->addItem(QString::fromStdString(set->UserName()));
  dataSetCB_->setCurrentIndex(-1);
  std::string source, field;
  if (group.Condition.empty()) {
    fieldRB_->setChecked(true);
  } else if (SplitFieldCondition(report_, group.Condition, source, field)) {
    fieldRB_->setChecked(true);
    dataSetCB_->setCurrentIndex(dataSetCB_->findText(QString::fromStdString(source)));
  } else {
    expressionRB_->setChecked(true);
    expressionE_->setText(QString::fromStdString(group.Condition));
  }
  FillFields();
  if (!field.empty()) {
    const int at = fieldCB_->findText(QString::fromStdString(field));
    if (at >= 0) fieldCB_->setCurrentIndex(at);
    else fieldCB_->setEditText(QString::fromStdString(field));  // a source whose fields are not known here
  }
  keepTogether_->setChecked(group.KeepTogether);
  newPage_->setChecked(group.StartNewPage);
  outline_->setChecked(!group.OutlineText.empty());
  drillDown_->setChecked(group.DrillDown);
  resetPages_->setChecked(group.ResetPageNumbers);

  connect(dataSetCB_, &QComboBox::currentIndexChanged, this, [this] {
    FillFields();
    fieldRB_->setChecked(true);
  });
  connect(fieldCB_, &QComboBox::activated, this, [this] { fieldRB_->setChecked(true); });
  connect(expressionE_, &QLineEdit::textEdited, this, [this] { expressionRB_->setChecked(true); });
  ExpressionDialog = [this](const std::string& text) { return InsertExpression(text, &report_, this); };
}

void TrvlGroupEditorForm::FillFields() {
  const QSignalBlocker block(fieldCB_);
  const QString current = fieldCB_->currentText();
  fieldCB_->clear();
  TrvlDataSet* set = dataSetCB_->currentIndex() >= 0
                         ? report_.GetDataset(dataSetCB_->currentText().toStdString())
                         : nullptr;
  if (!set) return;
  std::vector<std::string> fields;
  set->GetFieldList(fields);
  for (const std::string& f : fields) fieldCB_->addItem(QString::fromStdString(f));
  const int at = fieldCB_->findText(current);
  fieldCB_->setCurrentIndex(at >= 0 ? at : (fieldCB_->count() ? 0 : -1));
}

std::string TrvlGroupEditorForm::Condition() const {
  if (expressionRB_->isChecked()) return expressionE_->text().toStdString();
  const std::string source = dataSetCB_->currentIndex() >= 0 ? dataSetCB_->currentText().toStdString() : "";
  const std::string field = fieldCB_->currentText().toStdString();
  // No source chosen: no condition, rather than a reference to nothing.
  if (source.empty() || field.empty()) return {};
  return source + ".\"" + field + "\"";
}

bool TrvlGroupEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlGroupEditorForm::done(int result) {
  if (result == QDialog::Accepted) {
    group_.Condition = Condition();
    group_.KeepTogether = keepTogether_->isChecked();
    group_.StartNewPage = newPage_->isChecked();
    group_.DrillDown = drillDown_->isChecked();
    group_.ResetPageNumbers = resetPages_->isChecked();
    group_.OutlineText = outline_->isChecked() ? group_.Condition : std::string();
  }
  QDialog::done(result);
}
