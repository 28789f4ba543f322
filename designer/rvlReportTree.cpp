/*
 * Shows the report's objects as a tree in a dock and maps each tree node back to its object.
 * Rebuild clears the tree and refills it: the report's root node comes first, then AddNode walks
 * each object's children recursively. Two parallel vectors pair each object handle with its node
 * at the same index, and both lookup directions search them linearly. The selecting_ flag is
 * raised while the code itself changes the current item, so only the user's own picks reach
 * OnSelectionChanged. Delete key presses in the tree go to OnDeleteKey.
 */
#include "rvlReportTree.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>
#include <exception>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlDialogControls.h"
#include "rvlDialogHelpers.h"
#include "rvlImages.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_object.h"

using namespace rvldialogs;

namespace {

QIcon DesignerImage(int index) {
  return QIcon(QPixmap::fromImage(TrvlImageLists::Instance().List(TrvlImageListKind::Designer).Image(index)));
}

QIcon ObjectImage(const TrvlComponent* c) {
  // Objects that match none of the casts get the memo icon. The casts are tried in order and the
  // first match wins, so the order decides the icon of a component that matches several types.
  int index = ilObjMemo;
  if (dynamic_cast<const TrvlPictureView*>(c)) index = ilObjPicture;
  else if (dynamic_cast<const TrvlCustomLineView*>(c)) index = ilObjLine;
  else if (dynamic_cast<const TrvlShapeView*>(c)) index = ilObjRect;
  else if (dynamic_cast<const TrvlDataSet*>(c)) index = ilObjDataSource;
  else if (dynamic_cast<const TrvlDialogComponent*>(c)) index = ilObjDatabase;
  else if (dynamic_cast<const TrvlDialogControl*>(c)) index = ilObjDialogControl;
  return QIcon(QPixmap::fromImage(TrvlImageLists::Instance().List(TrvlImageListKind::Objects).Image(index)));
}

}  // namespace

TrvlReportTreeForm::TrvlReportTreeForm(QWidget* parent) : QDockWidget(QRes(2200), parent) {
  setObjectName(QStringLiteral("rvlReportTreeForm"));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("ReportTree"));
  tree_->setHeaderHidden(true);
  tree_->installEventFilter(this);
  setWidget(tree_);
  // This runs on every change of the current item, including the ones made by clear() and
  // setCurrentItem(). The selecting_ check keeps those programmatic changes from being reported as
  // user picks.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (selecting_ || !item) return;
    if (TrvlComponent* c = ObjectOf(item); c && OnSelectionChanged) OnSelectionChanged(c);
  });
}

void TrvlReportTreeForm::Rebuild() {
  // tree_->clear() can move the current item and fire the handler above, while objects_ and nodes_
  // are still stale; the flag silences it.
  selecting_ = true;
  tree_->clear();
  objects_.clear();
  nodes_.clear();
  if (report_) {
    auto* root = new QTreeWidgetItem(tree_);
    root->setText(0, QStringLiteral("Report"));
    root->setIcon(0, DesignerImage(ilDsgReport));
    // The report always takes index 0 in both vectors, paired with its root node.
    objects_.push_back(report_->Handle());
    nodes_.push_back(root);
    for (TrvlComponent* c : report_->Objects()) AddNode(root, c);
  }
  tree_->expandAll();
  selecting_ = false;
}

void TrvlReportTreeForm::AddNode(QTreeWidgetItem* parent, TrvlComponent* object) {
  // ObjectOf is a linear search over nodes_, so each node added costs one scan. When the data page
  // skips a child, that child's whole subtree is left out and nothing is recorded for it.
  const bool dataPage = dynamic_cast<TrvlDataPage*>(parent ? ObjectOf(parent) : nullptr) != nullptr;
  // The data page lists its data sources and databases only.
  if (dataPage && !dynamic_cast<TrvlDialogComponent*>(object)) return;
  auto* node = new QTreeWidgetItem(parent);
  node->setText(0, QString::fromStdString(object->Name()));
  if (dynamic_cast<TrvlDataPage*>(object)) node->setIcon(0, DesignerImage(ilDsgDataPage));
  else if (dynamic_cast<TrvlDialogPage*>(object)) node->setIcon(0, DesignerImage(ilDsgDialogPage));
  else if (dynamic_cast<TrvlPage*>(object)) node->setIcon(0, DesignerImage(ilDsgReportPage));
  else if (dynamic_cast<TrvlBand*>(object)) node->setIcon(0, DesignerImage(ilDsgBand));
  else node->setIcon(0, ObjectImage(object));
  // Pushing to both vectors together keeps the handle and the node at the same index, which
  // ObjectOf and NodeOf depend on.
  objects_.push_back(object->Handle());
  nodes_.push_back(node);
  for (TrvlComponent* c : object->Objects()) AddNode(node, c);
}

TrvlComponent* TrvlReportTreeForm::ObjectOf(const QTreeWidgetItem* item) const {
  const auto it = std::find(nodes_.begin(), nodes_.end(), item);
  if (it == nodes_.end()) return nullptr;
  try {
    // The node's index is used to pick its handle. A lookup that throws, or a result that is not a
    // TrvlComponent, gives null.
    return dynamic_cast<TrvlComponent*>(LookupObject(objects_[static_cast<size_t>(it - nodes_.begin())]));
  } catch (const std::exception&) {
    return nullptr;  // the object is gone
  }
}

QTreeWidgetItem* TrvlReportTreeForm::NodeOf(const TrvlComponent* object) const {
  if (!object) return nullptr;
  // The object is found by its handle, not its address. Handle() is called through a const_cast on
  // the const pointer.
  const auto it = std::find(objects_.begin(), objects_.end(), const_cast<TrvlComponent*>(object)->Handle());
  return it == objects_.end() ? nullptr : nodes_[static_cast<size_t>(it - objects_.begin())];
}

TrvlComponent* TrvlReportTreeForm::SelectedObject() const { return ObjectOf(tree_->currentItem()); }

void TrvlReportTreeForm::SelectObject(TrvlComponent* object) {
  QTreeWidgetItem* node = NodeOf(object);
  // An object with no node, such as one the data page filtered out, leaves the selection as it is.
  if (!node) return;
  selecting_ = true;
  tree_->setCurrentItem(node);
  tree_->scrollToItem(node, QAbstractItemView::PositionAtTop);
  selecting_ = false;
}

bool TrvlReportTreeForm::eventFilter(QObject* watched, QEvent* event) {
  // The key is consumed only when a handler is set; otherwise the tree handles Delete as usual.
  if (watched == tree_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && OnDeleteKey) {
    OnDeleteKey();
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}
