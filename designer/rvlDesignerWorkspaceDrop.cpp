// Drops on the workspace: items dragged from the data tree become text
// objects (the designer makes them, OnDataTreeDrop).
#include <QDragEnterEvent>
#include <QDropEvent>

#include "rvlDataTreeDrag.h"
#include "rvlDesignerWorkspace.h"
#include "rvlPage.h"

namespace {
bool Acceptable(const TrvlDesignerWorkspace& w, const QMimeData* data) {
  TrvlDataTreeDrop drop;
  return w.OnDataTreeDrop && dynamic_cast<TrvlReportPage*>(w.Page()) && DecodeDataTreeDrop(data, drop);
}
}  // namespace

void TrvlDesignerWorkspace::dragEnterEvent(QDragEnterEvent* event) {
  if (Acceptable(*this, event->mimeData())) event->acceptProposedAction();
}

void TrvlDesignerWorkspace::dragMoveEvent(QDragMoveEvent* event) {
  if (Acceptable(*this, event->mimeData())) event->acceptProposedAction();
}

void TrvlDesignerWorkspace::dropEvent(QDropEvent* event) {
  TrvlDataTreeDrop drop;
  if (!Acceptable(*this, event->mimeData()) || !DecodeDataTreeDrop(event->mimeData(), drop)) return;
  event->acceptProposedAction();
  OnDataTreeDrop(drop, ToPage(event->position()));
}
