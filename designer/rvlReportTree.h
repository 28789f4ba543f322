#pragma once
// The report tree: every object of the report in object order, as a
// selector. Picking a node selects its object in the designer; the tree
// follows the designer's selection without raising a notification.
#include <QDockWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class TrvlComponent;
class TrvlReport;

class TrvlReportTreeForm : public QDockWidget {
 public:
  explicit TrvlReportTreeForm(QWidget* parent = nullptr);

  void SetReport(TrvlReport* report) { report_ = report; }
  void Rebuild();
  // Selects the object's node and scrolls it to the top (no notification).
  void SelectObject(TrvlComponent* object);
  // The object of the selected node (null when none or gone).
  TrvlComponent* SelectedObject() const;
  QTreeWidget* Tree() const { return tree_; }
  // The node of `object`, null when it has none.
  QTreeWidgetItem* NodeOf(const TrvlComponent* object) const;

  std::function<void(TrvlComponent* object)> OnSelectionChanged;
  // The Delete key in the tree (the designer deletes its selection).
  std::function<void()> OnDeleteKey;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddNode(QTreeWidgetItem* parent, TrvlComponent* object);
  TrvlComponent* ObjectOf(const QTreeWidgetItem* item) const;

  TrvlReport* report_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  bool selecting_ = false;
  // Parallel lists: the objects (by handle, so a node never outlives its
  // object unseen) and their nodes.
  std::vector<uint32_t> objects_;
  std::vector<QTreeWidgetItem*> nodes_;
};
