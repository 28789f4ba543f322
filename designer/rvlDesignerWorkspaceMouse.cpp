// The design workspace's mouse: selecting, moving and sizing with snapping
// to guides, rubber bands, and placing new objects.
#include "rvlDesignerWorkspace.h"
#include "rvlDesignerWorkspaceHelpers.h"

using namespace rvlworkspace;

// -------------------------------------------------------------------- mouse

void TrvlDesignerWorkspace::Hover(double x, double y) {
  // Picks the gesture that a press would start and sets the cursor for it. The order is: a size
  // handle of a single selection, the scale corner of a multiple selection, a band edge, then a
  // page guide. Nothing changes while an insertion is armed.
  if (insertionState_ == 1) return;
  std::vector<TrvlComponent*> sel = Selected();
  mode_ = wmNone;
  handle_ = 0;
  if (sel.size() == 1) {
    handle_ = HandleAt(sel[0], x, y);
    if (handle_ > 0) mode_ = wmSize;
  } else if (sel.size() > 1) {
    if (TrvlComponent* g = GroupHandleObject()) {
      RectF r = AbsRect(g);
      // The scale zone runs from 2 pixels inside to 3 pixels outside the group's bottom-right
      // corner; e.g. at scale 2 that is 1 to 1.5 page units.
      const double before = 2 / scale_, after = 3 / scale_;
      if (x >= r.r() - before && x <= r.r() + after && y >= r.b() - before && y <= r.b() + after) mode_ = wmScale;
    }
  }
  // Indexed by handle number: 0 is none, and the pairs 1–2, 3–4, 5–6 and 7–8 match
  // ResizeSelection's corners and edges. Handles 9 and 10 show a cross.
  static const Qt::CursorShape cursors[] = {Qt::ArrowCursor,    Qt::SizeFDiagCursor, Qt::SizeFDiagCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                            Qt::SizeHorCursor,  Qt::SizeVerCursor,  Qt::SizeVerCursor,
                                            Qt::CrossCursor,    Qt::CrossCursor};
  if (mode_ == wmSize) {
    setCursor(cursors[handle_]);
    return;
  }
  if (mode_ == wmScale) {
    setCursor(Qt::SizeFDiagCursor);
    return;
  }
  unsetCursor();
  sizingBand_ = nullptr;
  if (objects_) {
    const double tolerance = 2 / scale_;
    // Bands are scanned from last to first, so where two band edges meet, the later band is the
    // one sized.
    for (auto it = objects_->rbegin(); it != objects_->rend(); ++it) {
      auto* b = dynamic_cast<TrvlBand*>(*it);
      if (!b || !IsOnPage(b)) continue;
      RectF r = AbsRect(b);
      // A horizontal band is sized at its bottom edge and a vertical band at its right edge,
      // within 2 pixels.
      if (!b->Vertical && std::abs(y - r.b()) <= tolerance && x >= r.l && x <= r.r()) {
        mode_ = wmSizeBand;
        sizingBand_ = b;
        setCursor(Qt::SplitVCursor);
        return;
      }
      if (b->Vertical && std::abs(x - r.r()) <= tolerance && y >= r.t && y <= r.b()) {
        mode_ = wmSizeBand;
        sizingBand_ = b;
        setCursor(Qt::SplitHCursor);
        return;
      }
    }
  }
  if (showGuides_ && dynamic_cast<TrvlReportPage*>(page_)) {
    auto* rp = static_cast<TrvlReportPage*>(page_);
    const double near = 5 / scale_;
    for (size_t i = 0; i < rp->HGuides.size(); ++i) {
      double g = 0;
      if (!ReadFloat(rp->HGuides[i], g)) continue;
      if (std::abs(y - g) <= near) {
        mode_ = wmMoveGuide, guideIndex_ = static_cast<int>(i), guideVertical_ = false;
        setCursor(Qt::SplitVCursor);
        return;
      }
    }
    for (size_t i = 0; i < rp->VGuides.size(); ++i) {
      double g = 0;
      if (!ReadFloat(rp->VGuides[i], g)) continue;
      if (std::abs(x - g) <= near) {
        mode_ = wmMoveGuide, guideIndex_ = static_cast<int>(i), guideVertical_ = true;
        setCursor(Qt::SplitHCursor);
        return;
      }
    }
  }
}

// Arms placing for a non-empty selection. The objects then follow the mouse until a click puts
// them down or Escape removes them.
void TrvlDesignerWorkspace::StartPlacement() {
  if (locked_ || Selected().empty()) return;
  placing_ = true;
  modified_ = false;
}

// The placed block's top-left corner (the views' absolute corner, bands by
// their tops) goes to the point on the grid.
void TrvlDesignerWorkspace::Place(double x, double y) {
  std::vector<TrvlComponent*> sel = Selected();
  double left = 1e9, top = 1e9;
  for (TrvlComponent* c : sel) {
    // Children of a selected parent ride along with it and are skipped. Bands count only toward
    // the top, since horizontal bands move only up and down.
    if (c->Parent() && IsSelected(c->Parent())) continue;
    if (!IsBand(c)) left = std::min(left, c->AbsLeft());
    top = std::min(top, c->AbsTop());
  }
  // top still at 1e9 means nothing was counted, so there is nothing to place.
  if (top == 1e9) return;
  // Example: a block whose top is 40, with the point snapping to 100, moves down by 60. With only
  // bands selected, nothing moves sideways.
  MoveSelection(left == 1e9 ? 0 : SnapX(x) - left, SnapY(y) - top);
  update();
}

void TrvlDesignerWorkspace::mousePressEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
  // An open in-place edit is committed before anything else the click does.
  EndInplaceEdit(true);
  if (ignoreNextPress_) {
    ignoreNextPress_ = false;
    return;
  }
  if (placing_) {
    // The click puts the pasted objects down where they are. Following the
    // mouse moved them, but that is the paste's own change, told once here
    // (not again on the next key release).
    placing_ = false;
    modified_ = false;
    Guard([&] {
      const QPointF p = ToPage(event->position());
      Place(p.x(), p.y());
      // Rounding to 8 decimals removes floating-point noise left by the many small moves; e.g.
      // 12.300000000000001 becomes 12.3.
      for (TrvlComponent* c : Selected()) c->SetBounds(R8(c->Left()), R8(c->Top()), R8(c->Width()), R8(c->Height()));
      AdjustBands(true);
      if (OnPlacementEnd) OnPlacementEnd(true);
      else if (OnModify) OnModify();
      if (OnSelectionChanged) OnSelectionChanged();
      update();
    });
    return;
  }
  Guard([&] {
    setFocus(Qt::MouseFocusReason);
    if (ToolPress(event)) return;
    const QPointF p = ToPage(event->position());
    lastX_ = pressX_ = p.x();
    lastY_ = pressY_ = p.y();
    // The selection at press is compared at release to decide whether OnSelectionChanged must
    // fire.
    selectionAtPress_ = *selection_;
    modified_ = false;
    if (event->button() == Qt::RightButton) {
      mode_ = insertionState_ == 1 ? mode_ : wmNone;
      // The context menu acts on what was clicked: an object outside the
      // selection becomes the selection first (a selected one keeps the
      // whole selection, so several objects share one menu).
      if (insertionState_ != 1)
        if (TrvlComponent* hit = ObjectAt(p.x(), p.y()); hit && !IsSelected(hit)) {
          SelectOnly(hit);
          ExpandGroups();
          if (OnSelectionChanged) OnSelectionChanged();
          update();
        }
      return;
    }
    if (event->button() != Qt::LeftButton) return;
    mouseDown_ = true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mode_ == wmNone) {
      // Ctrl always starts a rubber band, even over an object. Shift toggles whether the hit
      // object is selected. A plain click on an unselected object selects only that object, while
      // a click on a selected one keeps the whole selection so it can be dragged together.
      if (mods & Qt::ControlModifier) {
        SelectOnly(nullptr);
        mode_ = wmSelectRect;
      } else if (TrvlComponent* hit = ObjectAt(p.x(), p.y())) {
        if (mods & Qt::ShiftModifier) {
          auto it = std::find(selection_->begin(), selection_->end(), hit);
          if (it != selection_->end()) selection_->erase(it);
          else selection_->push_back(hit);
        } else if (!IsSelected(hit)) {
          SelectOnly(hit);
        }
        if (!Selected().empty()) {
          // The page itself never moves, so it is taken out of the selection before a move.
          selection_->erase(std::remove(selection_->begin(), selection_->end(), static_cast<TrvlComponent*>(page_)),
                            selection_->end());
          mode_ = wmMove;
        } else {
          SelectOnly(nullptr);
          mode_ = wmNone;
        }
      } else {
        SelectOnly(nullptr);
        mode_ = wmSelectRect;
      }
      // The rubber band is kept in widget pixels and turned into page units only at release.
      if (mode_ == wmSelectRect) rubber_ = QRect(event->position().toPoint(), QSize(0, 0));
      if (mode_ == wmMove && (mods & Qt::AltModifier) && Selected().size() == 1 && IsBand(Selected()[0]))
        AdjustBands(false);
    } else if (mode_ == wmScale) {
      std::vector<TrvlComponent*> sel = Selected();
      scaleOrigins_.clear();
      double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
      for (TrvlComponent* c : sel) {
        RectF a = AbsRect(c);
        scaleOrigins_.push_back(a);
        l = std::min(l, a.l), t = std::min(t, a.t), r = std::max(r, a.r()), b = std::max(b, a.b());
      }
      groupRect_ = groupOrigin_ = {l, t, r - l, b - t};
    } else if (mode_ == wmInsert && insertionState_ == 1) {
      // The new object starts at the snapped press point with zero size, and dragging then grows
      // it.
      insertion_.Left = SnapX(p.x());
      insertion_.Top = SnapY(p.y());
      insertion_.Width = insertion_.Height = 0;
      lastX_ = insertion_.Left, lastY_ = insertion_.Top;
    } else if (mode_ == wmInsertLine && insertionState_ == 1) {
      insertion_.Left = SnapX(p.x());
      insertion_.Top = SnapY(p.y());
      insertion_.Width = insertion_.Height = 0;
      lastX_ = insertion_.Left, lastY_ = insertion_.Top;
    }
    if (*selection_ != selectionAtPress_) {
      ExpandGroups();
      if (OnSelectionChanged) OnSelectionChanged();
    }
    update();
  });
}

// Horizontal bands move only vertically and vertical bands only horizontally, whether or not their
// parent is selected. Other objects with a selected parent are skipped because they ride along.
void TrvlDesignerWorkspace::MoveSelection(double dx, double dy) {
  std::vector<TrvlComponent*> sel = Selected();
  for (TrvlComponent* c : sel) {
    const bool parentSelected = c->Parent() && IsSelected(c->Parent());
    if (IsHBand(c)) {
      if (dy != 0) c->SetTop(c->Top() + dy);
      modified_ = true;
      continue;
    }
    if (IsVBand(c)) {
      if (dx != 0) c->SetLeft(c->Left() + dx);
      modified_ = true;
      continue;
    }
    if (parentSelected) continue;
    c->SetLeft(c->Left() + dx);
    double top = c->Top() + dy;
    auto* band = dynamic_cast<TrvlBand*>(c->Parent());
    // An inherited object in a band still moves sideways but keeps its top when the new top would
    // leave the band; e.g. in a band 50 high, a top of 45 moved by 10 would be 55, so it stays at
    // 45.
    const bool inheritedLeaves = c->FromAncestor && band && (top < -1e-4 || top > band->Height());
    if (!inheritedLeaves) c->SetTop(top);
    modified_ = true;
  }
}

// Works on a single selection. The handles are: 1 and 9 top-left, 2 and 10 bottom-right, 3
// top-right, 4 bottom-left, 5 right, 6 left, 7 top, 8 bottom.
void TrvlDesignerWorkspace::ResizeSelection(double dx, double dy) {
  std::vector<TrvlComponent*> sel = Selected();
  if (sel.size() != 1) return;
  TrvlComponent* c = sel[0];
  const double l0 = c->Left(), t0 = c->Top(), w0 = c->Width(), h0 = c->Height();
  double l = l0, t = t0, w = w0, h = h0;
  switch (handle_) {
    case 1:
    case 9: l += dx, w -= dx, t += dy, h -= dy; break;
    case 2:
    case 10: w += dx, h += dy; break;
    case 3: t += dy, w += dx, h -= dy; break;
    case 4: l += dx, w -= dx, h += dy; break;
    case 5: w += dx; break;
    case 6: l += dx, w -= dx; break;
    case 7: t += dy, h -= dy; break;
    case 8: h += dy; break;
    default: return;
  }
  if (IsLine(c) && !IsDiagonal(c)) {
    if (w < 0) {
      l += w, w = -w;
      handle_ = handle_ == 5 ? 6 : handle_ == 6 ? 5 : handle_;
    }
    if (h < 0) {
      t += h, h = -h;
      handle_ = handle_ == 7 ? 8 : handle_ == 8 ? 7 : handle_;
    }
  } else if (!IsDiagonal(c)) {
    // A box never turns inside out: it stops at zero.
    if (w < 0) {
      // Example: the left handle of a box at 10, 20 wide, dragged by 30 gives left 40 and width
      // -10, which becomes left 30 and width 0, so the right edge stays put.
      if (l != l0) l = l0 + w0;
      w = 0;
    }
    if (h < 0) {
      if (t != t0) t = t0 + h0;
      h = 0;
    }
  }
  if (l < 0 && !IsBand(c)) l = 0;
  auto* band = dynamic_cast<TrvlBand*>(c->Parent());
  // An inherited object that would leave its band vertically is not resized at all.
  if (c->FromAncestor && band && (t < -1e-4 || t + h > band->Height() + 1e-4)) return;
  c->SetBounds(l, t, w, h);
  modified_ = true;
  if (auto* b = dynamic_cast<TrvlBand*>(c)) {
    const double moved = b->Top() - t0;
    // When a top handle moves a band, its children are shifted back by the same amount so they
    // stay where they were on the page. ForceTop moves them even if they are restricted.
    if (moved != 0 && (handle_ == 1 || handle_ == 3 || handle_ == 7))
      for (TrvlComponent* child : b->Objects()) ForceTop(child, child->Top() - moved);
    GrowBandToChildren(b);
    AdjustBands(true);
  }
}

void TrvlDesignerWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
  Guard([&] {
    if (ToolMove(event)) return;
    const QPointF p = ToPage(event->position());
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (placing_) {
      Place(p.x(), p.y());
      NotifySelectionRect();
      return;
    }
    if (!mouseDown_) {
      if (insertionState_ == 1 && mode_ == wmInsert) {
        insertion_.Left = SnapX(p.x());
        insertion_.Top = SnapY(p.y());
        insertion_.Width = insertion_.DefaultWidth;
        insertion_.Height = insertion_.DefaultHeight;
        update();
      } else if (insertionState_ == 1 && mode_ == wmInsertLine) {
        insertion_.Left = SnapX(p.x());
        insertion_.Top = SnapY(p.y());
        update();
      } else {
        Hover(p.x(), p.y());
      }
      return;
    }
    if (mode_ == wmSelectRect) {
      rubber_.setBottomRight(event->position().toPoint());
      update();
      return;
    }
    double dx = p.x() - lastX_, dy = p.y() - lastY_;
    // Alt inverts the align-to-grid setting. When aligned, a move smaller than one cell on both
    // axes waits, and a larger move is truncated to whole cells. Only the applied amount advances
    // lastX_ and lastY_, so the rest carries over; e.g. with an 8 grid, dx 19 applies 16 and keeps
    // 3.
    const bool align = alignToGrid_ != static_cast<bool>(mods & Qt::AltModifier);
    if (align) {
      if (std::abs(dx) < gridX_ && std::abs(dy) < gridY_) return;
      dx = std::trunc(dx / gridX_) * gridX_;
      dy = std::trunc(dy / gridY_) * gridY_;
    } else if (dx == 0 && dy == 0) {
      return;
    }
    if (mode_ == wmMove && !(mods & Qt::ShiftModifier)) SnapToGuides(dx, dy);
    lastX_ += dx;
    lastY_ += dy;
    switch (mode_) {
      case wmMove:
        // Shift holds the selection still, but the drag position keeps advancing.
        if (!(mods & Qt::ShiftModifier)) MoveSelection(dx, dy);
        break;
      case wmSize: ResizeSelection(dx, dy); break;
      case wmSizeBand:
        if (sizingBand_) {
          if (sizingBand_->Vertical) sizingBand_->SetWidth(std::max(0.0, sizingBand_->Width() + dx));
          else sizingBand_->SetHeight(std::max(0.0, sizingBand_->Height() + dy));
          GrowBandToChildren(sizingBand_);
          AdjustBands(true);
          modified_ = true;
        }
        break;
      case wmScale: {
        std::vector<TrvlComponent*> sel = Selected();
        // The group box cannot shrink below zero. The factors compare it with the original box,
        // and a zero original dimension gives a factor of 1. Example: a box 100 wide stretched to
        // 150 gives kx 1.5, so an object 20 from the box's left edge and 10 wide ends up 30 from
        // it and 15 wide.
        if (groupRect_.w + dx >= 0) groupRect_.w += dx;
        if (groupRect_.h + dy >= 0) groupRect_.h += dy;
        const double kx = groupOrigin_.w > 0 ? groupRect_.w / groupOrigin_.w : 1;
        const double ky = groupOrigin_.h > 0 ? groupRect_.h / groupOrigin_.h : 1;
        // This pairs objects with their press-time rectangles by position, so it relies on
        // Selected() keeping the order it had at press.
        for (size_t i = 0; i < sel.size() && i < scaleOrigins_.size(); ++i) {
          const RectF& o = scaleOrigins_[i];
          TrvlComponent* c = sel[i];
          const double absL = (o.l - groupOrigin_.l) * kx + groupOrigin_.l;
          const double absT = (o.t - groupOrigin_.t) * ky + groupOrigin_.t;
          // Absolute positions are turned back into parent-relative ones, except when the parent
          // is the page.
          const double pl = c->Parent() && !c->Parent()->IsPage() ? c->Parent()->AbsLeft() : 0;
          const double pt = c->Parent() && !c->Parent()->IsPage() ? c->Parent()->AbsTop() : 0;
          c->SetBounds(absL - pl, absT - pt, o.w * kx, o.h * ky);
        }
        modified_ = true;
        break;
      }
      case wmInsert:
      case wmInsertLine:
        insertion_.Width += dx;
        insertion_.Height += dy;
        break;
      case wmMoveGuide:
        if (auto* rp = dynamic_cast<TrvlReportPage*>(page_)) {
          std::vector<std::string>& list = guideVertical_ ? rp->VGuides : rp->HGuides;
          if (guideIndex_ >= 0 && guideIndex_ < static_cast<int>(list.size())) {
            double g = 0;
            if (!ReadFloat(list[guideIndex_], g)) break;
            // An unreadable guide is left unchanged; a readable one is rewritten as rounded text
            // on each step.
            list[guideIndex_] = FloatToText(R8(g + (guideVertical_ ? dx : dy)));
            modified_ = true;
          }
        }
        break;
      default: break;
    }
    if (mode_ == wmMove || mode_ == wmSize) CollectVirtualGuides();
    if (mode_ == wmMove || mode_ == wmSize || mode_ == wmScale) NotifySelectionRect();
    else if ((mode_ == wmInsert || mode_ == wmInsertLine) && OnNotifyPosition)
      OnNotifyPosition(insertion_.Left, insertion_.Top, insertion_.Width, insertion_.Height);
    update();
  });
}

// With guides shown, every edge of a moved or resized object that lines up
// with the same kind of edge of an object left in place gets a line across
// both, until the next paint.
void TrvlDesignerWorkspace::CollectVirtualGuides() {
  // Only tops and bottoms are matched with tops and bottoms, and lefts and rights with lefts and
  // rights, within 0.001 page units. Each match adds its own line.
  virtualGuides_.clear();
  if (!showGuides_ || !objects_) return;
  const std::vector<TrvlComponent*> moved = Selected();
  for (TrvlComponent* m : moved) {
    if (IsBand(m)) continue;
    const RectF a = AbsRect(m);
    for (TrvlComponent* o : *objects_) {
      if (o == m || IsBand(o) || IsSelected(o) || !IsOnPage(o) || o->IsPage() || o->IsReport()) continue;
      const RectF b = AbsRect(o);
      for (double y : {a.t, a.b()})
        for (double other : {b.t, b.b()})
          if (std::abs(y - other) < 0.001)
            virtualGuides_.emplace_back(std::min(a.l, b.l), y, std::max(a.r(), b.r()), y);
      for (double x : {a.l, a.r()})
        for (double other : {b.l, b.r()})
          if (std::abs(x - other) < 0.001)
            virtualGuides_.emplace_back(x, std::min(a.t, b.t), x, std::max(a.b(), b.b()));
    }
  }
}

// With guides shown, a moving edge that comes within 6 pixels of a page
// guide lands on it (the first such edge and guide per direction).
void TrvlDesignerWorkspace::SnapToGuides(double& dx, double& dy) const {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  if (!showGuides_ || !rp) return;
  // The first edge and guide pair within 6 replaces the delta so that the edge lands on the guide;
  // e.g. an edge at 97 with dx 2 and a guide at 100 gives dx 3. The 6 is compared in page units.
  auto snap = [](const std::vector<std::string>& guides, const std::vector<double>& edges, double& delta) {
    for (double edge : edges)
      for (const std::string& text : guides) {
        double g = 0;
        if (!ReadFloat(text, g)) continue;
        if (std::abs(edge + delta - g) < 6) {
          delta = g - edge;
          return;
        }
      }
  };
  std::vector<double> xs, ys;
  for (TrvlComponent* c : Selected()) {
    // Bands give no edges to snap.
    if (IsBand(c)) continue;
    const RectF r = AbsRect(c);
    xs.push_back(r.l), xs.push_back(r.r());
    ys.push_back(r.t), ys.push_back(r.b());
  }
  snap(rp->VGuides, xs, dx);
  snap(rp->HGuides, ys, dy);
}

void TrvlDesignerWorkspace::SelectRubberBand() {
  // Any non-band object whose box overlaps the rubber band, touching included, is selected. When
  // no object is caught, the selection falls back to the page.
  QRect r = rubber_.normalized();
  const QPointF a = ToPage(r.topLeft()), b = ToPage(r.bottomRight());
  const double l = a.x(), t = a.y(), rr = b.x(), bb = b.y();
  std::vector<TrvlComponent*> found;
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c) || IsBand(c)) continue;
    RectF o = AbsRect(c);
    const double ol = std::min(o.l, o.r()), orr = std::max(o.l, o.r());
    const double ot = std::min(o.t, o.b()), ob = std::max(o.t, o.b());
    if (ol > rr || orr < l || ot > bb || ob < t) continue;
    if (IsDiagonal(c)) {
      // Taken only when the rubber band's corners lie on both sides of it.
      auto side = [&](double x, double y) { return (x - o.l) * o.h - (y - o.t) * o.w; };
      const double s[4] = {side(l, t), side(rr, t), side(l, bb), side(rr, bb)};
      const bool allPos = std::all_of(s, s + 4, [](double v) { return v > 0; });
      const bool allNeg = std::all_of(s, s + 4, [](double v) { return v < 0; });
      if (allPos || allNeg) continue;
    }
    found.push_back(c);
  }
  selection_->clear();
  if (found.empty()) selection_->push_back(page_);
  else *selection_ = found;
}

void TrvlDesignerWorkspace::EndInsertion() {
  TrvlInsertion ins = insertion_;
  if (mode_ == wmInsertLine) {
    // A line is made horizontal or vertical by its larger extent, with ties going vertical. A
    // diagonal line keeps both extents.
    if (std::abs(ins.Width) > std::abs(ins.Height)) ins.Height = 0;
    else ins.Width = 0;
    if (ins.Kind == TrvlCustomLineView::dkDiagonal) ins = insertion_;
    if (ins.Width < 0) ins.Left += ins.Width, ins.Width = -ins.Width;
    if (ins.Height < 0) ins.Top += ins.Height, ins.Height = -ins.Height;
    // A line with no length gets the default width, or stays 0 when the default is not positive.
    if (ins.Width == 0 && ins.Height == 0) ins.Width = ins.DefaultWidth > 0 ? ins.DefaultWidth : 0;
  } else {
    // A box under 4 units in either dimension, as from a click without a drag, gets the default
    // size.
    if (std::abs(ins.Width) < 4 || std::abs(ins.Height) < 4) {
      ins.Width = ins.DefaultWidth;
      ins.Height = ins.DefaultHeight;
    }
    // A drag up or left turns negative extents into a moved origin and positive sizes.
    if (ins.Width < 0) ins.Left += ins.Width, ins.Width = -ins.Width;
    if (ins.Height < 0) ins.Top += ins.Height, ins.Height = -ins.Height;
  }
  ins.Left = R8(ins.Left), ins.Top = R8(ins.Top), ins.Width = R8(ins.Width), ins.Height = R8(ins.Height);
  if (OnInsert) OnInsert(ins);
}

void TrvlDesignerWorkspace::FinishGesture(bool selectionChanged) {
  // Bands are arranged before anything is reported. modified_ is cleared before OnModify runs, so
  // each change is reported once.
  AdjustBands(true);
  if (selectionChanged) {
    ExpandGroups();
    if (OnSelectionChanged) OnSelectionChanged();
  }
  update();
  const bool modified = modified_;
  modified_ = false;
  if (modified && OnModify) OnModify();
  handle_ = 0;
  // An armed insertion re-arms its mode: line insertion for classes derived from
  // TrvlCustomLineView, box insertion for the rest.
  if (insertionState_ == 1) mode_ = insertion_.Class && insertion_.Class->InheritsFrom("TrvlCustomLineView") ? wmInsertLine : wmInsert;
  else mode_ = wmNone;
  NotifySelectionRect();
}

void TrvlDesignerWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
  bool tool = false;
  Guard([&] { tool = ToolRelease(event); });
  if (tool) return;
  // The rest only runs for a left-button release that follows a press begun in the workspace.
  if (event->button() != Qt::LeftButton || !mouseDown_) return;
  Guard([&] {
    mouseDown_ = false;
    if (insertionState_ == 1 && (mode_ == wmInsert || mode_ == wmInsertLine)) {
      EndInsertion();
      if (locked_) return;  // the designer reloaded its pages
    } else if (mode_ == wmSelectRect) {
      SelectRubberBand();
      rubber_ = {};
    } else if (mode_ == wmMove || mode_ == wmSize) {
      for (TrvlComponent* c : Selected()) c->SetBounds(R8(c->Left()), R8(c->Top()), R8(c->Width()), R8(c->Height()));
    } else if (mode_ == wmSizeBand && sizingBand_) {
      // Only the height is rounded, whichever kind of band was sized.
      sizingBand_->SetHeight(R8(sizingBand_->Height()));
    } else if (mode_ == wmMoveGuide) {
      if (auto* rp = dynamic_cast<TrvlReportPage*>(page_)) {
        std::vector<std::string>& list = guideVertical_ ? rp->VGuides : rp->HGuides;
        if (guideIndex_ >= 0 && guideIndex_ < static_cast<int>(list.size())) {
          double g = 0;
          if (!ReadFloat(list[guideIndex_], g)) g = -1;  // unreadable: dropped like one off the page
          const double limit = guideVertical_ ? rp->PrintableWidth() : rp->PrintableHeight();
          // A guide let go within 3 units of either printable edge is removed; e.g. with a
          // printable width of 190, a guide at 188 goes.
          if (g < 3 || g > limit - 3) {
            list.erase(list.begin() + guideIndex_);
            modified_ = true;
          }
        }
      }
      guideIndex_ = -1;
    }
    FinishGesture(*selection_ != selectionAtPress_);
  });
}

void TrvlDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent* event) {
  if (locked_) return;
  // Double-clicks are ignored while an insertion is armed or pasted objects are being placed.
  if (event->button() != Qt::LeftButton || insertionState_ != 0 || placing_) return;
  // A text object is edited where it stands; other objects (system texts
  // among them) open their editor.
  const QPointF p = ToPage(event->position());
  auto* memo = dynamic_cast<TrvlMemoView*>(ObjectAt(p.x(), p.y()));
  // In-place editing needs the memo to be the only selected object and not restricted by
  // rfDontModify.
  if (memo && Selected().size() == 1 && Selected().front() == memo && !(memo->Restrictions & rfDontModify)) {
    StartInplaceEdit(memo);
    return;
  }
  Edit();
}

void TrvlDesignerWorkspace::leaveEvent(QEvent* event) {
  if (insertionState_ == 1 && !mouseDown_ && mode_ == wmInsert) {
    // Moving the insertion preview 1000 grid cells into negative coordinates takes it off the page
    // when the mouse leaves the workspace.
    insertion_.Left = -1000 * gridX_;
    insertion_.Top = -1000 * gridY_;
    update();
  }
  QWidget::leaveEvent(event);
}
