/*
 * Shows a dock with a toolbar of add, delete and edit commands over a list: each row shows one
 * watch expression with its value and a check box for whether it is enabled. Every change goes
 * into watches_, and Refresh then rebuilds all rows from it, so the list widget keeps nothing of
 * its own beyond the current row. Refresh sets filling_ while it fills the list, so ItemChanged
 * ignores the check states it writes itself. Add and edit get their text through Ask, which uses
 * the AskExpression hook when one is set.
 */
#include "rvlWatchForm.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <sstream>

#include "rvlDialogHelpers.h"
#include "rvlEvaluateForm.h"
#include "rvlReport.h"

using namespace rvldialogs;

TrvlWatchForm::TrvlWatchForm(QWidget* parent) : QDockWidget(QRes(5900), parent) {
  setObjectName(QStringLiteral("rvlWatchForm"));
  // DockWidgetClosable is left out of the features, so the title bar offers no close button.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(body);
  bar->setObjectName(QStringLiteral("WatchTB"));
  rvldialogs::AddCommand(bar, "AddWatchB", 5901, [this] { AddCommand(); });
  rvldialogs::AddCommand(bar, "DeleteWatchB", 5902, [this] { DeleteCommand(); });
  rvldialogs::AddCommand(bar, "EditWatchB", 5903, [this] { EditCommand(); });
  layout->addWidget(bar);
  list_ = new QListWidget(body);
  list_->setObjectName(QStringLiteral("WatchLB"));
  layout->addWidget(list_, 1);
  setWidget(body);
  // Also fires for the rows Refresh creates and checks; filling_ screens those out.
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ItemChanged(item); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { EditCommand(); });
}

std::string TrvlWatchForm::WatchText() const {
  std::string text;
  // Each expression, enabled or not, ends with CR LF, so watches "a" and "b" give "a\r\nb\r\n";
  // the enabled flags are not written.
  for (const TrvlWatch& w : watches_) text += w.Expression + "\r\n";
  return text;
}

void TrvlWatchForm::SetWatchText(const std::string& text) {
  watches_.clear();
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline splits on LF only, so the CR that WatchText writes is removed here; blank lines add
    // no watch.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) watches_.push_back({line, false});
  }
  Refresh();
}

void TrvlWatchForm::AddWatch(const std::string& expression, bool enabled) {
  watches_.push_back({expression, enabled});
  Refresh();
}

QString TrvlWatchForm::RowText(int index) const {
  const TrvlWatch& w = watches_.at(static_cast<size_t>(index));
  // A disabled watch is never evaluated.
  if (!w.Enabled) return QString::fromStdString(w.Expression + ": disabled");
  std::string value = "not accessible";
  if (report_ && running_) value = EvaluateInScript(report_->Script(), w.Expression);
  return QString::fromStdString(w.Expression + ": " + value);
}

void TrvlWatchForm::Refresh() {
  filling_ = true;
  const int row = list_->currentRow();
  std::vector<std::string> errors;
  // The error lines are copied before any row is evaluated, so lines that evaluation appends can
  // be taken out again below.
  if (report_) errors = report_->Errors.Lines();
  list_->clear();
  for (int i = 0; i < static_cast<int>(watches_.size()); ++i) {
    auto* item = new QListWidgetItem(RowText(i), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(watches_[static_cast<size_t>(i)].Enabled ? Qt::Checked : Qt::Unchecked);
  }
  // A change in count is the only trigger: the list is then cleared and refilled with the copied
  // lines.
  if (report_ && report_->Errors.Count() != static_cast<int>(errors.size())) {
    report_->Errors.Clear();
    for (const std::string& line : errors) report_->Errors.Add(line);
  }
  // Clearing the list loses the current row; it is restored only while that index still exists.
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
  filling_ = false;
}

void TrvlWatchForm::ItemChanged(QListWidgetItem* item) {
  if (filling_) return;
  const int row = list_->row(item);
  if (row < 0 || row >= static_cast<int>(watches_.size())) return;
  const bool checked = item->checkState() == Qt::Checked;
  // Writing the same state again would only cost a needless Refresh.
  if (watches_[static_cast<size_t>(row)].Enabled == checked) return;
  watches_[static_cast<size_t>(row)].Enabled = checked;
  Refresh();
}

bool TrvlWatchForm::Ask(std::string& expression) {
  // Cancel, from either path, returns false and leaves `expression` as it was.
  if (AskExpression) return AskExpression(expression);
  TrvlEvaluateForm dialog(nullptr, true, this);
  dialog.SetExpression(QString::fromStdString(expression));
  if (dialog.exec() != QDialog::Accepted) return false;
  expression = dialog.Expression().toStdString();
  return true;
}

void TrvlWatchForm::AddCommand() {
  std::string expression;
  // A cancelled dialog or an empty expression adds nothing.
  if (!Ask(expression) || expression.empty()) return;
  watches_.push_back({expression, true});
  Refresh();
  list_->setCurrentRow(list_->count() - 1);
}

void TrvlWatchForm::EditCommand() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(watches_.size())) return;
  std::string expression = watches_[static_cast<size_t>(row)].Expression;
  // An empty result keeps the old expression rather than deleting the watch.
  if (!Ask(expression) || expression.empty()) return;
  watches_[static_cast<size_t>(row)].Expression = expression;
  Refresh();
}

void TrvlWatchForm::DeleteCommand() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(watches_.size())) return;
  // Refresh puts the current row back on the same index, which is now the next watch; after
  // deleting the last watch no row stays current.
  watches_.erase(watches_.begin() + row);
  Refresh();
}

// The user hides the list from the View menu; closing it is refused.
void TrvlWatchForm::closeEvent(QCloseEvent* event) { event->ignore(); }
