/*
 * A dialog that produces a memo's text in one of three modes: a system variable picked from an
 * editable list, an aggregate call built from function, band, data set, field or expression and
 * two flags, or free text. The constructor builds the widgets, lists the page's data bands and the
 * report's data sets, and wires handlers that keep the field list and a live aggregate sample in
 * step. On first show, the incoming Text picks the mode and fills the controls. On acceptance,
 * done writes the chosen result back into Text.
 */
#include "rvlSysMemoEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlDialogHelpers.h"
#include "rvlMemoEditor.h"
#include "rvlPage.h"
#include "rvlReport.h"

using rvldialogs::Named;
using rvldialogs::QRes;

// The two flags pack into n: invisible gives 1, running gives 2, both give 3. COUNT takes only the
// band, so COUNT with band MasterData1 and running checked gives "COUNT(MasterData1,2)". With no
// band it gives "COUNT()", or "COUNT(,2)" when a flag is set. Other functions use the expression,
// or <DataSet."Field"> when it is empty; SUM over set Orders, field Total and no band gives
// "SUM(<Orders."Total">)". The flags are written only when a band is given.
std::string AggregateText(const TrvlAggregateParts& parts) {
  const int n = (parts.CountInvisible ? 1 : 0) + (parts.RunningTotal ? 2 : 0);
  std::string text = parts.Function + "(";
  if (parts.Function == "COUNT") {
    text += parts.Band;
    if (n != 0) text += "," + std::to_string(n);
    return text + ")";
  }
  text += !parts.Expression.empty() ? parts.Expression
                                    : "<" + parts.DataSet + ".\"" + parts.Field + "\">";
  if (!parts.Band.empty()) {
    text += "," + parts.Band;
    if (n != 0) text += "," + std::to_string(n);
  }
  return text + ")";
}

// At most one "\n" and then one "\r" are dropped: "A\r\n" becomes "A", and "A\n\n" becomes "A\n".
std::string WithoutTrailingBreak(const std::string& text) {
  std::string out = text;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

TrvlSysMemoEditorForm::TrvlSysMemoEditorForm(const TrvlReport* report, TrvlPage* page, QWidget* parent)
    : QDialog(parent), report_(report), page_(page) {
  setObjectName(QStringLiteral("TrvlSysMemoEditorForm"));
  setWindowTitle(QRes(3300));
  auto* layout = new QVBoxLayout(this);

  systemRB_ = Named(new QRadioButton(QRes(3307), this), "SystemRB");
  layout->addWidget(systemRB_);
  systemGroup_ = new QGroupBox(this);
  systemCB_ = Named(new QComboBox(systemGroup_), "SystemCB");
  systemCB_->setEditable(true);
  for (int i = 1; i <= 6; ++i) systemCB_->addItem(QRes(("vt" + std::to_string(i)).c_str()));
  (new QVBoxLayout(systemGroup_))->addWidget(systemCB_);
  layout->addWidget(systemGroup_);

  aggregateRB_ = Named(new QRadioButton(QRes(3306), this), "AggregateRB");
  layout->addWidget(aggregateRB_);
  aggregateGroup_ = new QGroupBox(this);
  auto* grid = new QGridLayout(aggregateGroup_);
  auto row = [&](int r, int key, QWidget* w) {
    grid->addWidget(new QLabel(QRes(key), aggregateGroup_), r, 0);
    grid->addWidget(w, r, 1);
  };
  functionCB_ = Named(new QComboBox(aggregateGroup_), "FunctionCB");
  for (const char* f : {"SUM", "MIN", "MAX", "AVG", "COUNT"}) functionCB_->addItem(QString::fromLatin1(f));
  row(0, 3304, functionCB_);
  bandCB_ = Named(new QComboBox(aggregateGroup_), "BandCB");
  row(1, 3301, bandCB_);
  dataSetCB_ = Named(new QComboBox(aggregateGroup_), "DataSetCB");
  row(2, 3302, dataSetCB_);
  fieldCB_ = Named(new QComboBox(aggregateGroup_), "FieldCB");
  row(3, 3303, fieldCB_);
  expressionE_ = Named(new QLineEdit(aggregateGroup_), "ExpressionE");
  grid->addWidget(new QLabel(QRes(3305), aggregateGroup_), 4, 0);
  grid->addLayout(rvldialogs::ExpressionRow(aggregateGroup_, expressionE_, "ExpressionB", &ExpressionDialog), 4, 1);
  invisibleCB_ = Named(new QCheckBox(QRes(3308), aggregateGroup_), "InvisibleCB");
  grid->addWidget(invisibleCB_, 5, 0, 1, 2);
  runningCB_ = Named(new QCheckBox(QRes(3310), aggregateGroup_), "RunningCB");
  grid->addWidget(runningCB_, 6, 0, 1, 2);
  sample_ = Named(new QLabel(aggregateGroup_), "SampleL");
  sample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(sample_, 7, 0, 1, 2);
  layout->addWidget(aggregateGroup_);

  textRB_ = Named(new QRadioButton(QRes(3309), this), "TextRB");
  layout->addWidget(textRB_);
  textGroup_ = new QGroupBox(this);
  textE_ = Named(new QLineEdit(textGroup_), "TextE");
  (new QVBoxLayout(textGroup_))->addWidget(textE_);
  layout->addWidget(textGroup_);
  layout->addWidget(rvldialogs::OkCancelBox(this));

  // The data bands of the page, after an empty entry (no band).
  bandCB_->addItem(QString());
  // bandSources_ runs parallel to bandCB_, index for index, so the leading empty entry needs an
  // empty source too.
  bandSources_.emplace_back();
  if (page_)
    for (TrvlComponent* c : page_->AllObjects())
      if (auto* band = dynamic_cast<TrvlDataBand*>(c)) {
        bandCB_->addItem(QString::fromStdString(band->Name()));
        TrvlDataSet* set = band->DataSet();
        // Bands without a data set, or with a user data set, record an empty source, so choosing
        // them leaves the data set choice alone.
        bandSources_.push_back(set && !dynamic_cast<TrvlUserDataSet*>(set) ? set->UserName() : std::string());
      }
  if (report_)
    for (const auto& entry : report_->DataSets)
      if (entry->DataSet) dataSetCB_->addItem(QString::fromStdString(entry->DataSet->UserName()));
  FillFields();

  // Selecting the band's data set fires the dataSetCB_ handler, which refills the fields and
  // clears the expression.
  connect(bandCB_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || static_cast<size_t>(index) >= bandSources_.size()) return;
    const std::string& source = bandSources_[static_cast<size_t>(index)];
    if (!source.empty()) {
      const int at = dataSetCB_->findText(QString::fromStdString(source));
      if (at >= 0) dataSetCB_->setCurrentIndex(at);
    }
    UpdateSample();
  });
  // The expression is cleared because AggregateText prefers a non-empty expression over the field,
  // so a stale one would hide the new choice.
  connect(dataSetCB_, &QComboBox::currentIndexChanged, this, [this] {
    FillFields();
    expressionE_->clear();
    UpdateSample();
  });
  connect(fieldCB_, &QComboBox::currentIndexChanged, this, [this] {
    expressionE_->clear();
    UpdateSample();
  });
  connect(functionCB_, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
  connect(expressionE_, &QLineEdit::textChanged, this, [this] { UpdateSample(); });
  for (QCheckBox* box : {invisibleCB_, runningCB_})
    connect(box, &QCheckBox::toggled, this, [this] { UpdateSample(); });
  connect(aggregateRB_, &QRadioButton::toggled, this, [this] { UpdateSample(); });
  ExpressionDialog = [this](const std::string& text) { return InsertExpression(text, report_, this); };
}

void TrvlSysMemoEditorForm::FillFields() {
  // The blocker keeps clear and addItem from firing the fieldCB_ handler, which would clear the
  // expression while the list is refilled.
  const QSignalBlocker block(fieldCB_);
  fieldCB_->clear();
  if (!report_) return;
  TrvlDataSet* set = report_->GetDataset(dataSetCB_->currentText().toStdString());
  if (!set) return;
  std::vector<std::string> fields;
  set->GetFieldList(fields);
  for (const std::string& f : fields) fieldCB_->addItem(QString::fromStdString(f));
}

std::string TrvlSysMemoEditorForm::Aggregate() const {
  TrvlAggregateParts parts;
  parts.Function = functionCB_->currentText().toStdString();
  parts.DataSet = dataSetCB_->currentText().toStdString();
  parts.Field = fieldCB_->currentText().toStdString();
  parts.Expression = expressionE_->text().toStdString();
  parts.Band = bandCB_->currentText().toStdString();
  parts.CountInvisible = invisibleCB_->isChecked();
  parts.RunningTotal = runningCB_->isChecked();
  return AggregateText(parts);
}

// Outside the aggregate mode the sample stays empty.
void TrvlSysMemoEditorForm::UpdateSample() {
  sample_->setText(aggregateRB_->isChecked() ? QString::fromStdString(Aggregate()) : QString());
}

bool TrvlSysMemoEditorForm::Execute() { return exec() == QDialog::Accepted; }

// shown_ limits this set-up to the first show, so a later show does not overwrite the user's
// choices. Text that is non-empty and not an item of the system list opens in the free text mode.
// Empty or listed text opens in the system mode, on the matching entry or as edit text.
// AggregateOnly hides the other two modes and their groups, then shrinks the dialog to fit.
void TrvlSysMemoEditorForm::showEvent(QShowEvent* event) {
  if (!shown_) {
    shown_ = true;
    const QString text = QString::fromStdString(WithoutTrailingBreak(Text));
    if (AggregateOnly) {
      setWindowTitle(QRes("agAggregate"));
      aggregateRB_->setChecked(true);
      for (QWidget* w : std::initializer_list<QWidget*>{systemRB_, aggregateRB_, textRB_, systemGroup_, textGroup_})
        w->hide();
      adjustSize();
    } else if (!text.isEmpty() && systemCB_->findText(text) < 0) {
      textRB_->setChecked(true);
      textE_->setText(text);
    } else {
      systemRB_->setChecked(true);
      const int at = systemCB_->findText(text);
      if (at >= 0) systemCB_->setCurrentIndex(at);
      else systemCB_->setEditText(text);
    }
    UpdateSample();
  }
  QDialog::showEvent(event);
}

// An accepted aggregate is wrapped in brackets, for example "[SUM(<Orders."Total">)]". A rejected
// dialog leaves Text unchanged.
void TrvlSysMemoEditorForm::done(int result) {
  if (result == QDialog::Accepted) {
    if (aggregateRB_->isChecked()) Text = "[" + Aggregate() + "]";
    else if (textRB_->isChecked()) Text = textE_->text().toStdString();
    else Text = systemCB_->currentText().toStdString();
  }
  QDialog::done(result);
}
