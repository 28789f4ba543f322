// The workspace's tools besides selecting: the hand scrolls the page, the
// zoom tool zooms to a clicked point or a drawn rectangle, the edit-text tool
// draws or picks a text object and edits it in place, and the copy-format
// tool gives the clicked text object the selected one's look.
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "rvlClassRegistry.h"
#include "rvlDesignerWorkspace.h"
#include "rvlDesignerWorkspaceHelpers.h"
#include "rvlPage.h"
#include "rvlViews.h"

using namespace rvlworkspace;

namespace {

// A drag shorter than this in either direction counts as a click.
constexpr int kMinRubber = 5;  // screen pixels; smaller is a click

}  // namespace

void TrvlDesignerWorkspace::SetTool(TrvlWorkspaceTool tool) {
  tool_ = tool;
  // Changing the tool drops any drag in progress.
  toolDrag_ = false;
  switch (tool) {
    case wtHand: setCursor(Qt::OpenHandCursor); break;
    case wtZoom: setCursor(Qt::CrossCursor); break;
    case wtEditText: setCursor(Qt::IBeamCursor); break;
    case wtCopyFormat: setCursor(Qt::PointingHandCursor); break;
    default: unsetCursor(); break;
  }
}

void TrvlDesignerWorkspace::ShowDraggedGuide(bool vertical, double pos) {
  draggedGuideVertical_ = vertical;
  // NaN hides the guide by setting the -1 that paintEvent treats as none.
  draggedGuide_ = std::isnan(pos) ? -1 : pos;
  update();
}

bool TrvlDesignerWorkspace::ToolPress(QMouseEvent* event) {
  // Returning false leaves the event to normal selection; tools act only on report pages.
  if (tool_ == wtSelect || !dynamic_cast<TrvlReportPage*>(page_)) return false;
  const bool left = event->button() == Qt::LeftButton;
  // Only the left button, or the right button with the zoom tool, starts a drag; other presses are
  // swallowed only under the zoom tool.
  if (!left && !(tool_ == wtZoom && event->button() == Qt::RightButton)) return tool_ == wtZoom;
  toolDrag_ = true;
  toolButton_ = event->button();
  // Global positions keep the hand's delta steady while the widget itself scrolls.
  toolLast_ = event->globalPosition();
  if (tool_ == wtZoom || tool_ == wtEditText) rubber_ = QRect(event->position().toPoint(), QSize(0, 0));
  return true;
}

bool TrvlDesignerWorkspace::ToolMove(QMouseEvent* event) {
  if (tool_ == wtSelect || !toolDrag_) return false;
  if (tool_ == wtHand) {
    const QPointF now = event->globalPosition();
    // The scroll amount is the previous point minus the current one, so dragging right by 10
    // scrolls by -10 and the page follows the hand.
    const QPoint want((toolLast_ - now).toPoint());
    if (OnScrollBy) OnScrollBy(want.x(), want.y());
    // Where the page could not scroll further, the next move starts here.
    toolLast_ = now;
  } else if (tool_ == wtZoom || tool_ == wtEditText) {
    rubber_.setBottomRight(event->position().toPoint());
    update();
  }
  return true;
}

bool TrvlDesignerWorkspace::ToolRelease(QMouseEvent* event) {
  // Only releasing the button that began the drag ends it.
  if (tool_ == wtSelect || !toolDrag_ || event->button() != toolButton_) return false;
  toolDrag_ = false;
  // The corners as pressed and released (a QRect would count both edges).
  const QRectF band = QRectF(QPointF(rubber_.topLeft()), QPointF(rubber_.bottomRight())).normalized();
  rubber_ = {};
  // The rectangle counts as drawn only if both sides reach kMinRubber.
  const bool drawn = band.width() >= kMinRubber && band.height() >= kMinRubber;
  const QPointF p = ToPage(event->position());
  switch (tool_) {
    case wtZoom: ZoomAt(band, drawn, event->position(), event->button() == Qt::RightButton); break;
    case wtEditText: EditTextAt(band, drawn, p); break;
    case wtCopyFormat: CopyFormatTo(p); break;
    default: break;
  }
  update();
  return true;
}

void TrvlDesignerWorkspace::ZoomAt(const QRectF& band, bool drawn, const QPointF& at, bool out) {
  if (!OnZoom) return;
  if (drawn) {
    const QSize view = VisibleSize ? VisibleSize() : size();
    // The scale factor fits the rectangle into the visible area less 16 pixels on the tighter
    // axis: view 800x600 and band 200x100 give min(3.92, 5.84) = 3.92.
    const double k = std::min((view.width() - 16.0) / band.width(), (view.height() - 16.0) / band.height());
    OnZoom(std::clamp(scale_ * k, 0.25, 20.0), ToPage(band.topLeft()), false);
    return;
  }
  double scale = scale_;
  // Clicks zoom in by 1 at scale 1 or more, else by 0.25; zooming out takes 1 at 2 or more, 0.25
  // above 0.4, else nothing: 1.5 goes in to 2.5 and out to 1.25.
  if (!out) scale += scale_ >= 1 ? 1 : 0.25;
  else if (scale_ >= 2) scale -= 1;
  else if (scale_ > 0.4) scale -= 0.25;
  OnZoom(std::clamp(scale, 0.25, 20.0), ToPage(at), true);
}

void TrvlDesignerWorkspace::EditTextAt(const QRectF& band, bool drawn, const QPointF& p) {
  TrvlCustomMemoView* memo = nullptr;
  if (drawn) {
    const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(
        page_->IsDotMatrixPage() ? "TrvlDMPMemoView" : "TrvlMemoView");
    if (!cls || !OnInsert) return;
    QPointF a = ToPage(band.topLeft()), b = ToPage(band.bottomRight());
    TrvlInsertion ins;
    ins.Class = cls;
    ins.Left = R8(SnapX(a.x()));
    ins.Top = R8(SnapY(a.y()));
    // Each side is at least one grid step, so a thin rectangle still makes a usable object.
    ins.Width = R8(std::max(SnapX(b.x()) - ins.Left, gridX_));
    ins.Height = R8(std::max(SnapY(b.y()) - ins.Top, gridY_));
    OnInsert(ins);
    // Editing starts only when the insertion leaves exactly one selected object that is a memo
    // view.
    if (locked_ || !selection_ || selection_->size() != 1) return;
    memo = dynamic_cast<TrvlCustomMemoView*>(selection_->front());
  } else {
    memo = dynamic_cast<TrvlCustomMemoView*>(ObjectAt(p.x(), p.y()));
    // A click edits the memo view under the point unless it may not be modified.
    if (!memo || (memo->Restrictions & rfDontModify)) return;
    SelectOnly(memo);
    if (OnSelectionChanged) OnSelectionChanged();
  }
  if (memo) StartInplaceEdit(memo);
}

void TrvlDesignerWorkspace::CopyFormatTo(const QPointF& p) {
  const std::vector<TrvlComponent*> sel = Selected();
  auto* from = sel.empty() ? nullptr : dynamic_cast<TrvlCustomMemoView*>(sel.front());
  if (!from || !objects_) return;
  TrvlCustomMemoView* to = nullptr;
  // Searching from the end finds the topmost object first, since paintEvent draws in list order.
  for (auto it = objects_->rbegin(); it != objects_->rend() && !to; ++it)
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(*it); memo && memo != from && Hits(memo, p.x(), p.y()))
      to = memo;
  if (!to || (to->Restrictions & rfDontModify)) return;
  // Only these appearance properties are copied; the text stays as it was.
  to->Color = from->Color;
  to->SetFont(from->Font());
  to->Frame = from->Frame;
  to->BrushStyle = from->BrushStyle;
  to->HAlign = from->HAlign;
  to->VAlign = from->VAlign;
  if (OnModify) OnModify();
}
