#pragma once
// The tab-order editor: the focus-taking controls of one container (the
// first selected object, or the page) in a list; Move up and Move down
// change both the list and the container's child order and renumber the
// controls' tab orders at once. Cancel puts back the child order and every
// tab order as they were when the dialog opened.
#include <QDialog>
#include <map>
#include <vector>

class QListWidget;
class QPushButton;
class TrvlComponent;
class TrvlDialogControl;
class TrvlReport;

class TrvlTabOrderEditorForm : public QDialog {
 public:
  TrvlTabOrderEditorForm(TrvlComponent& container, const TrvlReport* report = nullptr, QWidget* parent = nullptr);
  bool Execute();
  // Exchanges the chosen entry with the one above (-1) or below (+1).
  void Move(int delta);
  QListWidget* List() const { return list_; }
  const std::vector<TrvlDialogControl*>& Controls() const { return controls_; }

 protected:
  void done(int result) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  TrvlComponent& container_;
  const TrvlReport* report_;
  std::vector<TrvlComponent*> savedOrder_;
  std::map<TrvlDialogControl*, int> savedTabOrders_;
  std::vector<TrvlDialogControl*> controls_;
  QListWidget* list_ = nullptr;
};
