/*
 * Lets the user reorder the focus-taking controls of one container, keeping the container's child
 * order and the controls' TabOrder values in step. The constructor records the child list and each
 * listed control's TabOrder before anything moves. Move exchanges two children through the
 * tab-order rules, refills the list from the container and renumbers. done puts the recorded state
 * back on any result but OK. EditTabOrder picks the container from the designer's selection, runs
 * the dialog and reports whether the child list or any tab order ended up different.
 */
#include "rvlTabOrderEditor.h"

#include <QDialogButtonBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "rvlClass.h"
#include "rvlDesignerForm.h"
#include "rvlPage.h"
#include "rvlReportDialogs.h"
#include "rvlDialogControls.h"
#include "rvlDialogHelpers.h"
#include "rvlTabOrderRules.h"

using namespace rvldialogs;

namespace {
constexpr const char* kSection = "Form4.TrvlTabOrderEditorForm";
}  // namespace

TrvlTabOrderEditorForm::TrvlTabOrderEditorForm(TrvlComponent& container, const TrvlReport* report, QWidget* parent)
    : QDialog(parent), container_(container), report_(report), savedOrder_(container.Objects()) {
  setObjectName(QStringLiteral("TrvlTabOrderEditorForm"));
  setWindowTitle(QRes(5400));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QRes(5401), this));
  auto* row = new QHBoxLayout;
  list_ = Named(new QListWidget(this), "ControlsLB");
  row->addWidget(list_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddButton(this, QRes(5402), "UpB", [this] { Move(-1); }));
  buttons->addWidget(AddButton(this, QRes(5403), "DownB", [this] { Move(+1); }));
  buttons->addStretch();
  row->addLayout(buttons);
  layout->addLayout(row);
  layout->addWidget(OkCancelBox(this));
  // Tab orders are kept per control pointer rather than per row, so Cancel can restore each one
  // however often the rows have been exchanged.
  for (TrvlDialogControl* c : TabOrderControls(container_)) savedTabOrders_[c] = c->TabOrder;
  Fill();
  resize(320, 300);
}

bool TrvlTabOrderEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlTabOrderEditorForm::Fill() {
  // Read afresh from the container each time, so after an exchange the list follows the new child
  // order.
  controls_ = TabOrderControls(container_);
  const int current = list_->currentRow();
  list_->clear();
  for (TrvlDialogControl* c : controls_) list_->addItem(QString::fromStdString(TabOrderEntry(*c)));
  // Keeps the chosen row in range: with 3 controls, a current row of -1 (none chosen) becomes 0
  // and a row of 5 becomes 2.
  if (!controls_.empty()) list_->setCurrentRow(std::clamp(current, 0, static_cast<int>(controls_.size()) - 1));
}

void TrvlTabOrderEditorForm::Move(int delta) {
  const int from = list_->currentRow();
  const int to = from + delta;
  // Nothing happens with no row chosen (from is -1) or when the move would leave the list, such as
  // Up on the first row.
  if (from < 0 || to < 0 || to >= static_cast<int>(controls_.size())) return;
  ExchangeChildren(container_, controls_[from], controls_[to]);
  // Fill reads currentRow before clearing, so setting it here first is what carries the position
  // through the refill.
  list_->setCurrentRow(to);  // the moved entry stays chosen
  Fill();
  // Renumbered after Fill, so controls_ is already in the new child order; exchanging rows 0 and 1
  // gives those two controls the numbers 0 and 1 in their new places.
  RenumberTabOrders(controls_);
}

void TrvlTabOrderEditorForm::showEvent(QShowEvent* event) {
  RestoreDialogBounds(this, report_, kSection);
  list_->setFocus();
  QDialog::showEvent(event);
}

void TrvlTabOrderEditorForm::done(int result) {
  SaveDialogBounds(this, report_, kSection);
  // Every result but OK, including closing the window, restores the child order first and then
  // every saved tab order.
  if (result != QDialog::Accepted) {
    SetChildOrder(container_, savedOrder_);
    for (const auto& [control, order] : savedTabOrders_) control->TabOrder = order;
  }
  QDialog::done(result);
}

bool EditTabOrder(TrvlDesignerForm& form) {
  TrvlPage* page = form.Page();
  if (!page || !page->IsDialogPage()) return false;
  // The first selected object holds the controls; a selected control that
  // holds none stands for its parent, so choosing a control and asking for
  // the tab order shows its siblings.
  TrvlComponent* container = form.SelectedObjects.empty() ? page : form.SelectedObjects.front();
  // With nothing selected, or with the report itself selected, the page is used.
  if (!container || container->IsReport()) container = page;
  if (container != page && container->Objects().empty() && container->Parent()) container = container->Parent();
  // Snapshots taken before the dialog opens; they are compared afterward, so OK with no moves
  // returns false.
  const std::vector<TrvlComponent*> order = container->Objects();
  std::vector<int> tabOrders;
  for (TrvlDialogControl* c : TabOrderControls(*container)) tabOrders.push_back(c->TabOrder);
  TrvlTabOrderEditorForm dialog(*container, &form.Report(), &form);
  if (!dialog.Execute()) return false;
  std::vector<int> now;
  for (TrvlDialogControl* c : TabOrderControls(*container)) now.push_back(c->TabOrder);
  // Cancel has already restored both, so it returns false at the line above without comparing.
  return container->Objects() != order || now != tabOrders;
}
