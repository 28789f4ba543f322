/*
 * Lists the data sets the report can reach, sorted by case-folded user name, and on OK rebuilds
 * report.DataSets from the checked rows. Row i of the list is always sources_[i], because the
 * items are added in sources_ order.
 */
#include "rvlReportDataForm.h"

#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "rvlDialogHelpers.h"
#include "rvlReport.h"
#include "rvs_unicode.h"

using namespace rvldialogs;

namespace {
// Remembered while the program runs.
QSize gLastSize;
}  // namespace

TrvlReportDataForm::TrvlReportDataForm(TrvlReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("TrvlReportDataForm"));
  setWindowTitle(QRes(2800));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  list_ = Named(new QListWidget(this), "DataSetsLB");
  layout->addWidget(list_, 1);
  AddOkCancel(this, layout, [this] {
    // DataSets is emptied and refilled in list order, so the report's previous order is not kept.
    report_.DataSets.clear();
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->checkState() == Qt::Checked) report_.AddDataSet(sources_[static_cast<size_t>(i)]);
    return true;
  });
  // Sources of another report are not this report's to use.
  for (const std::string& name : TrvlGlobalDataSetList::Instance().EnabledUserNames())
    if (TrvlDataSet* set = TrvlGlobalDataSetList::Instance().Find(name, &report))
      if (std::find(sources_.begin(), sources_.end(), set) == sources_.end()) sources_.push_back(set);
  // The sort is stable, so names that fold to the same text keep their enumeration order.
  // Duplicates were dropped above, so two names that reach one data set give one row.
  std::stable_sort(sources_.begin(), sources_.end(), [](TrvlDataSet* a, TrvlDataSet* b) {
    return FoldCase(a->UserName()) < FoldCase(b->UserName());
  });
  for (TrvlDataSet* set : sources_) {
    auto* item = new QListWidgetItem(QString::fromStdString(set->UserName()), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A row is checked when an entry of the report's DataSets points at this very data set.
    const bool used = std::any_of(report.DataSets.begin(), report.DataSets.end(),
                                  [set](const auto& entry) { return entry->DataSet.get() == set; });
    item->setCheckState(used ? Qt::Checked : Qt::Unchecked);
  }
  // Every instance of the dialog shares the size from the last closing; the first opening uses 320
  // x 360.
  resize(gLastSize.isValid() ? gLastSize : QSize(320, 360));
}

TrvlReportDataForm::~TrvlReportDataForm() = default;

void TrvlReportDataForm::done(int result) {
  gLastSize = size();
  QDialog::done(result);
}

bool TrvlReportDataForm::Execute() { return exec() == QDialog::Accepted; }
