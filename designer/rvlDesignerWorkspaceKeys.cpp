// The design workspace's keyboard: moving and sizing with the arrow keys,
// and stepping the selection to the nearest object.
#include "rvlDesignerWorkspace.h"
#include "rvlDesignerWorkspaceHelpers.h"

using namespace rvlworkspace;

// ----------------------------------------------------------------- keyboard

void TrvlDesignerWorkspace::SelectNearest(int key) {
  // Acts only with exactly one object selected. Bands, off-page objects and the selection itself
  // are never candidates. Every other object is tested against the arrow's direction.
  std::vector<TrvlComponent*> sel = Selected();
  if (sel.size() != 1 || !objects_) return;
  TrvlComponent* from = sel[0];
  const RectF a = AbsRect(from);
  TrvlComponent* best = nullptr;
  double bestValue = std::numeric_limits<double>::max();
  // far is the visible width plus height in page units, plus 1. It is used to weight distances to
  // objects outside the beam, so that objects in line with the selection are preferred.
  const double far = width() / scale_ + height() / scale_ + 1;
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c) || IsBand(c) || c == from) continue;
    const RectF o = AbsRect(c);
    double along = 0, across = 0;
    bool inBeam = false;
    switch (key) {
      case Qt::Key_Right:
        along = o.l - a.r();
        // The beam is the strip the selection covers across the direction of travel. across is the
        // gap to that strip, and 0 for objects inside it.
        inBeam = o.t < a.b() && o.b() > a.t;
        across = o.b() < a.t ? a.t - o.b() : o.t > a.b() ? o.t - a.b() : 0;
        // An object starting left of the selection's right edge is skipped, unless it lies in the
        // beam and starts right of the selection's left edge. Overlapping neighbours can still be
        // reached that way; e.g. with the selection at 10 to 30, an object at left 25 in the beam
        // gets along -5, which is clamped to 0.
        if (o.l < a.r() && !(o.l >= a.l + 1e-9 && inBeam)) continue;
        break;
      case Qt::Key_Left:
        along = a.l - o.r();
        inBeam = o.t < a.b() && o.b() > a.t;
        across = o.b() < a.t ? a.t - o.b() : o.t > a.b() ? o.t - a.b() : 0;
        if (o.r() > a.l && !(o.r() <= a.r() - 1e-9 && inBeam)) continue;
        break;
      case Qt::Key_Down:
        along = o.t - a.b();
        inBeam = o.l < a.r() && o.r() > a.l;
        across = o.r() < a.l ? a.l - o.r() : o.l > a.r() ? o.l - a.r() : 0;
        if (o.t < a.b() && !(o.t >= a.t + 1e-9 && inBeam)) continue;
        break;
      case Qt::Key_Up:
        along = a.t - o.b();
        inBeam = o.l < a.r() && o.r() > a.l;
        across = o.r() < a.l ? a.l - o.r() : o.l > a.r() ? o.l - a.r() : 0;
        if (o.b() > a.t && !(o.b() <= a.b() - 1e-9 && inBeam)) continue;
        break;
      default: return;
    }
    double value;
    if (inBeam) {
      value = std::max(0.0, along);
    } else {
      // Example: along 10 and across 20 is skipped, while along 20 and across 10 scores hypot(20,
      // 10) * far, about 22.4 * far.
      if (along < across) continue;  // more than 45 degrees off
      value = std::hypot(std::max(0.0, along), across) * far;
    }
    // On equal scores, the object met first in objects_ wins.
    if (value < bestValue) bestValue = value, best = c;
  }
  if (best) {
    SelectOnly(best);
    if (OnSelectionChanged) OnSelectionChanged();
  }
}

// Alt+arrow slides the single selection until it touches the nearest object in its beam in that
// direction. Objects that already overlap it in that direction are ignored, within a tolerance of
// 1e-9.
void TrvlDesignerWorkspace::MoveAgainstNearest(int key) {
  std::vector<TrvlComponent*> sel = Selected();
  if (sel.size() != 1 || !objects_) return;
  TrvlComponent* from = sel[0];
  const RectF a = AbsRect(from);
  TrvlComponent* best = nullptr;
  double bestGap = std::numeric_limits<double>::max();
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c) || IsBand(c) || c == from) continue;
    const RectF o = AbsRect(c);
    const bool hBeam = o.t < a.b() && o.b() > a.t, vBeam = o.l < a.r() && o.r() > a.l;
    double gap = -1;
    if (key == Qt::Key_Right && hBeam && o.l >= a.r() - 1e-9) gap = o.l - a.r();
    if (key == Qt::Key_Left && hBeam && o.r() <= a.l + 1e-9) gap = a.l - o.r();
    if (key == Qt::Key_Down && vBeam && o.t >= a.b() - 1e-9) gap = o.t - a.b();
    if (key == Qt::Key_Up && vBeam && o.b() <= a.t + 1e-9) gap = a.t - o.b();
    if (gap >= 0 && gap < bestGap) bestGap = gap, best = c;
  }
  if (!best) return;
  const RectF o = AbsRect(best);
  // pl and pt are the parent's absolute offset and turn the absolute target into the
  // parent-relative position; e.g. parent at 100, target edge at 150 and width 20 give Left = 30.
  const double pl = from->AbsLeft() - from->Left(), pt = from->AbsTop() - from->Top();
  if (key == Qt::Key_Right) from->SetLeft(o.l - a.w - pl);
  if (key == Qt::Key_Left) from->SetLeft(o.r() - pl);
  if (key == Qt::Key_Down) from->SetTop(o.t - a.h - pt);
  if (key == Qt::Key_Up) from->SetTop(o.b() - pt);
  // The change is reported later, by keyReleaseEvent.
  modified_ = true;
}

void TrvlDesignerWorkspace::keyPressEvent(QKeyEvent* event) {
  // Keys go to the default handler when the workspace is locked or has no selection or object list
  // to work on.
  if (locked_ || !selection_ || !objects_) {
    QWidget::keyPressEvent(event);
    return;
  }
  Guard([&] {
    const int key = event->key();
    if (placing_ && key == Qt::Key_Escape) {
      // Esc takes the pasted objects away again.
      placing_ = false;
      // Clearing modified_ keeps the next key release from reporting a change. OnPlacementEnd,
      // when set, is told that the placement was cancelled.
      modified_ = false;
      DeleteSelected(!OnPlacementEnd);
      if (OnPlacementEnd) OnPlacementEnd(false);
      return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    std::vector<TrvlComponent*> sel = Selected();
    switch (key) {
      // On a band, Tab goes to the band's first child. On another object it goes to the next
      // sibling in its parent's list, wrapping to the first. An only child keeps the selection.
      case Qt::Key_Tab: {
        if (sel.size() != 1) break;
        TrvlComponent* c = sel[0];
        TrvlComponent* next = nullptr;
        if (IsBand(c)) {
          if (!c->Objects().empty()) next = c->Objects().front();
        } else if (TrvlComponent* parent = c->Parent()) {
          const auto& kids = parent->Objects();
          auto it = std::find(kids.begin(), kids.end(), c);
          if (it != kids.end()) next = (it + 1 != kids.end()) ? *(it + 1) : kids.front();
        }
        if (next && next != c) {
          SelectOnly(next);
          if (OnSelectionChanged) OnSelectionChanged();
          update();
        }
        event->accept();
        return;
      }
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Edit();
        event->accept();
        return;
      case Qt::Key_Delete:
        DeleteSelection();
        event->accept();
        return;
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Up:
      case Qt::Key_Down: {
        event->accept();
        if (sel.empty()) return;
        const double sx = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const double sy = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        // Plain arrow: selects the nearest object. Ctrl: moves by 1, or by a grid cell in
        // character grid mode. Ctrl+Shift: moves by one grid cell. Shift: resizes by one grid
        // cell. Alt: slides to touch the nearest object.
        if (mods == Qt::NoModifier) {
          SelectNearest(key);
        } else if (mods == Qt::ControlModifier) {
          const double stepX = gridType_ == gtChars ? gridX_ : 1, stepY = gridType_ == gtChars ? gridY_ : 1;
          MoveSelection(sx * stepX, sy * stepY);
        } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
          MoveSelection(sx * gridX_, sy * gridY_);
        } else if (mods == Qt::ShiftModifier) {
          for (TrvlComponent* c : sel) {
            const double w = c->Width() + sx * gridX_, h = c->Height() + sy * gridY_;
            // An object whose size would go below zero is left alone; the others in the selection
            // still resize.
            if (w < 0 || h < 0) continue;
            c->SetWidth(w);
            c->SetHeight(h);
            if (auto* b = dynamic_cast<TrvlBand*>(c)) GrowBandToChildren(b);
            modified_ = true;
          }
        } else if (mods == Qt::AltModifier) {
          MoveAgainstNearest(key);
        }
        // Any arrow key, even with a modifier combination that does nothing, rearranges the bands,
        // repaints and reports the selection rectangle.
        AdjustBands(true);
        update();
        NotifySelectionRect();
        return;
      }
      default: break;
    }
    QWidget::keyPressEvent(event);
  });
}

void TrvlDesignerWorkspace::keyReleaseEvent(QKeyEvent* event) {
  if (locked_) return;
  // Changes made by keys are reported once, on release. While a mouse button is held, the pending
  // change is left for the mouse release to report.
  if (modified_ && !mouseDown_) {
    modified_ = false;
    Guard([&] {
      if (OnModify) OnModify();
    });
  }
  QWidget::keyReleaseEvent(event);
}
