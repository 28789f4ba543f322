/*
 * Implements the design surface: setters store view options and repaint, re-laying out the bands
 * when captions or the unit change. ToScreen and ToPage convert between widget pixels and page
 * units, and AbsRect, Hits, HandleAt and ObjectAt build the hit testing on them. Selection helpers
 * read and write the designer's shared selection vector, which falls back to holding the page.
 * AdjustBands sorts, stacks and reparents the bands and views and keeps the objects list
 * bands-first. Delete, group and insertion operations change the shared lists and report back
 * through callbacks. Guard turns exceptions from input handling into a reset gesture and an
 * OnError call.
 */
#include "rvlDesignerWorkspace.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <unordered_map>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlRes.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

#include "rvlDesignerWorkspaceHelpers.h"

using namespace rvlworkspace;

TrvlDesignerWorkspace::TrvlDesignerWorkspace(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Workspace"));
  // Mouse tracking delivers moves with no button pressed, so hover cursors can follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Painting covers the whole widget, so Qt skips erasing the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TrvlDesignerWorkspace::~TrvlDesignerWorkspace() = default;

// ----------------------------------------------------------------- settings

void TrvlDesignerWorkspace::SetPage(TrvlPage* page) {
  // Any open in-place edit is dropped, not kept, before the page it belongs to is replaced.
  EndInplaceEdit(false);
  page_ = page;
  // A null page locks the workspace until a real page is set.
  locked_ = page == nullptr;
  mode_ = wmNone;
  insertionState_ = 0;
  insertion_ = {};
  sizingBand_ = nullptr;
  mouseDown_ = false;
  rubber_ = {};
  update();
}

void TrvlDesignerWorkspace::SetObjects(std::vector<TrvlComponent*>* objects, std::vector<TrvlComponent*>* selection) {
  objects_ = objects;
  selection_ = selection;
  update();
}

void TrvlDesignerWorkspace::SetScale(double scale) {
  // Zero, negative, NaN and infinite scales all become 1; the negated test catches NaN, which
  // fails every comparison.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  scale_ = scale;
  // Re-applying the stored dimensions resizes the widget for the new scale.
  SetPageDimensions(paperWidth_, paperHeight_, marginLeft_, marginTop_, marginRight_, marginBottom_);
}

void TrvlDesignerWorkspace::SetPageDimensions(int paperWidth, int paperHeight, int left, int top, int right,
                                              int bottom) {
  paperWidth_ = std::max(0, paperWidth);
  paperHeight_ = std::max(0, paperHeight);
  marginLeft_ = left, marginTop_ = top, marginRight_ = right, marginBottom_ = bottom;
  // Qt widgets stop at 16 million pixels; a hostile paper size must not.
  const double w = std::min(paperWidth_ * scale_ + 1, 1.0e6), h = std::min(paperHeight_ * scale_ + 1, 1.0e6);
  setFixedSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
  update();
}

void TrvlDesignerWorkspace::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void TrvlDesignerWorkspace::SetGridType(TrvlGridType type) {
  gridType_ = type;
  // Caption height and group gap depend on the grid type, so the bands are restacked when it
  // changes.
  if (!locked_) AdjustBands(true);
  update();
}

void TrvlDesignerWorkspace::SetGrid(double x, double y) {
  // A non-positive or non-finite step falls back to 4 on that axis only.
  gridX_ = x > 0 && std::isfinite(x) ? x : 4;
  gridY_ = y > 0 && std::isfinite(y) ? y : 4;
  update();
}

void TrvlDesignerWorkspace::SetShowGrid(bool v) {
  showGrid_ = v;
  update();
}

void TrvlDesignerWorkspace::SetShowBandCaptions(bool v) {
  showBandCaptions_ = v;
  if (!locked_) AdjustBands(true);
  update();
}

void TrvlDesignerWorkspace::SetShowGuides(bool v) {
  showGuides_ = v;
  update();
}

double TrvlDesignerWorkspace::BandCaptionHeight() const {
  if (!showBandCaptions_) return 0;
  // Each ruler unit has its own caption height; pixels, dialog and data pages take 16.
  switch (gridType_) {
    case gtCentimeters: return 5 * rv01cm;
    case gtInches: return 2 * rv01in;
    case gtChars: return rv1CharY;
    default: return 16;
  }
}

// The extra space AdjustBands puts where the top group of bands ends and where the bottom group
// begins; dialog and data pages get none.
double TrvlDesignerWorkspace::GroupGap() const {
  switch (gridType_) {
    case gtPixels: return 40;
    case gtCentimeters: return rv1cm;
    case gtInches: return 4 * rv01in;
    case gtChars: return rv1CharY;
    default: return 0;
  }
}

// -------------------------------------------------------------- coordinates

QPointF TrvlDesignerWorkspace::ToScreen(double x, double y) const {
  // With margin left 38, scale 2 and x = 10 the result is 76 + 20 = 96 widget pixels.
  return {marginLeft_ * scale_ + x * scale_, marginTop_ * scale_ + y * scale_};
}

QPointF TrvlDesignerWorkspace::ToPage(const QPointF& s) const {
  return {(s.x() - marginLeft_ * scale_) / scale_, (s.y() - marginTop_ * scale_) / scale_};
}

TrvlDesignerWorkspace::RectF TrvlDesignerWorkspace::AbsRect(const TrvlComponent* c) const {
  return {c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()};
}

bool TrvlDesignerWorkspace::IsOnPage(const TrvlComponent* c) const {
  // Only report components other than the page and the report count, and only while a page is set.
  return c && page_ && c != page_ && !c->IsReport() && !c->IsPage() && dynamic_cast<const TrvlReportComponent*>(c);
}

bool TrvlDesignerWorkspace::Hits(const TrvlComponent* c, double x, double y) const {
  RectF r = AbsRect(c);
  if (IsDiagonal(c)) {
    // A diagonal first needs the point inside its bounding box widened by 5 on each side.
    if (x < std::min(r.l, r.r()) - 5 || x > std::max(r.l, r.r()) + 5 || y < std::min(r.t, r.b()) - 5 ||
        y > std::max(r.t, r.b()) + 5)
      return false;
    const double len = std::hypot(r.w, r.h);
    // This is the perpendicular distance from the point to the line through (l,t) along (w,h). For
    // w = 3 and h = 4 (length 5), the point (3,0) gives |12 - 0| / 5 = 2.4, which is a hit.
    return std::abs((x - r.l) * r.h - (y - r.t) * r.w) / len <= 5;
  }
  // A zero-width or zero-height object gets an 8-unit span centred on it, so thin lines can still
  // be clicked.
  if (r.w == 0) r.l -= 4, r.w = 8;
  if (r.h == 0) r.t -= 4, r.h = 8;
  // A band's caption strip counts as part of the band: above it when horizontal, left of it when
  // vertical.
  if (IsHBand(c)) r.t -= BandCaptionHeight(), r.h += BandCaptionHeight();
  if (IsVBand(c)) r.l -= BandCaptionHeight(), r.w += BandCaptionHeight();
  return x >= r.l && x <= r.r() && y >= r.t && y <= r.b();
}

TrvlComponent* TrvlDesignerWorkspace::ObjectAt(double x, double y) const {
  if (!objects_) return nullptr;
  // The list is searched from the end, so the object drawn last, on top, wins.
  for (auto it = objects_->rbegin(); it != objects_->rend(); ++it)
    if (IsOnPage(*it) && Hits(*it, x, y)) return *it;
  return nullptr;
}

// Handles 1-8 at the corners and edge middles (see the cursor table in
// Hover); a point hits from 2 pixels before to 3 after a handle's position.
int TrvlDesignerWorkspace::HandleAt(const TrvlComponent* c, double x, double y) const {
  const RectF r = AbsRect(c);
  const double mx = r.l + r.w / 2, my = r.t + r.h / 2;
  // The index plus one gives the handle number: 1 top-left, 2 bottom-right, 3 top-right, 4
  // bottom-left, 5 right middle, 6 left middle, 7 top middle, 8 bottom middle.
  const double pts[8][2] = {{r.l, r.t}, {r.r(), r.b()}, {r.r(), r.t}, {r.l, r.b()},
                            {r.r(), my}, {r.l, my},     {mx, r.t},    {mx, r.b()}};
  // Handle distances count in screen pixels, so small scales still grab.
  const double before = 2 / scale_, after = 3 / scale_;
  for (int i = 0; i < 8; ++i) {
    if (x >= pts[i][0] - before && x <= pts[i][0] + after && y >= pts[i][1] - before && y <= pts[i][1] + after) {
      int h = i + 1;
      // A diagonal has only its two end grips, reported as 9 and 10.
      if (IsDiagonal(c)) return h == 1 ? 9 : h == 2 ? 10 : 0;
      if (IsLine(c)) {
        // For a vertical line both top corners map to 7 and both bottom corners to 8; for a
        // horizontal line the left corners map to 6 and the right corners to 5.
        if (c->Width() == 0) return (h == 1 || h == 3) ? 7 : (h == 2 || h == 4) ? 8 : 0;
        if (c->Height() == 0) return (h == 1 || h == 4) ? 6 : (h == 2 || h == 3) ? 5 : 0;
        // A line with both extents non-zero offers no handle.
        return 0;
      }
      return h;
    }
  }
  return 0;
}

// ------------------------------------------------------------------ selection

std::vector<TrvlComponent*> TrvlDesignerWorkspace::Selected() const {
  std::vector<TrvlComponent*> out;
  if (!selection_) return out;
  for (TrvlComponent* c : *selection_)
    if (IsOnPage(c)) out.push_back(c);
  return out;
}

bool TrvlDesignerWorkspace::IsSelected(const TrvlComponent* c) const {
  return selection_ && std::find(selection_->begin(), selection_->end(), c) != selection_->end();
}

void TrvlDesignerWorkspace::SelectOnly(TrvlComponent* c) {
  if (!selection_) return;
  selection_->clear();
  // An empty selection never stays empty; the page stands in for "nothing selected".
  selection_->push_back(c ? c : page_);
}

void TrvlDesignerWorkspace::ExpandGroups() {
  if (!selection_ || !objects_) return;
  std::vector<TrvlComponent*> add;
  for (TrvlComponent* c : Selected()) {
    // Group index 0 means ungrouped; every other on-page object sharing the index is added once,
    // after the existing selection.
    if (c->GroupIndex == 0) continue;
    for (TrvlComponent* o : *objects_)
      if (IsOnPage(o) && o->GroupIndex == c->GroupIndex && !IsSelected(o) &&
          std::find(add.begin(), add.end(), o) == add.end())
        add.push_back(o);
  }
  selection_->insert(selection_->end(), add.begin(), add.end());
}

TrvlComponent* TrvlDesignerWorkspace::GroupHandleObject() const {
  TrvlComponent* best = nullptr;
  for (TrvlComponent* c : Selected()) {
    if (!best) {
      best = c;
      continue;
    }
    RectF a = AbsRect(c), b = AbsRect(best);
    // The object with the largest right edge wins, with ties broken by the lower bottom edge; with
    // nothing selected the result is null.
    if (a.r() > b.r() || (a.r() == b.r() && a.b() > b.b())) best = c;
  }
  return best;
}

void TrvlDesignerWorkspace::NotifySelectionRect() {
  if (!OnNotifyPosition) return;
  std::vector<TrvlComponent*> sel = Selected();
  if (sel.empty()) {
    OnNotifyPosition(0, 0, 0, 0);
    return;
  }
  // The union of the selected rectangles: (0,0,10,10) and (20,5,5,20) give left 0, top 0, right
  // 25, bottom 25, reported as (0,0,25,25).
  double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
  for (TrvlComponent* c : sel) {
    RectF a = AbsRect(c);
    l = std::min(l, a.l), t = std::min(t, a.t), r = std::max(r, a.r()), b = std::max(b, a.b());
  }
  OnNotifyPosition(l, t, r - l, b - t);
}

void TrvlDesignerWorkspace::Refresh() {
  update();
  NotifySelectionRect();
}

void TrvlDesignerWorkspace::Guard(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    mouseDown_ = false;
    // An armed insertion keeps its mode so the user can try again; any other gesture falls back to
    // none. Only std::exception is caught here.
    mode_ = insertionState_ == 1 ? mode_ : wmNone;
    update();
    if (OnError) OnError(e.what());
  }
}

// ------------------------------------------------------------------- bands

void TrvlDesignerWorkspace::GrowBandToChildren(TrvlBand* band) {
  if (!band) return;
  // minTop starts at 0, so children are shifted only when one lies above the band.
  double minTop = 0, maxBottom = 0;
  bool any = false;
  for (TrvlComponent* c : band->Objects()) {
    auto* v = dynamic_cast<TrvlView*>(c);
    // Bottom- and client-aligned views are skipped when measuring, but they are still shifted with
    // the others.
    if (v && (v->Align == baBottom || v->Align == baClient)) continue;
    minTop = std::min(minTop, c->Top());
    maxBottom = std::max(maxBottom, c->Top() + c->Height());
    any = true;
  }
  if (!any) return;
  if (minTop < 0) {
    for (TrvlComponent* c : band->Objects()) ForceTop(c, R8(c->Top() - minTop));
  }
  // Tops -8 and 10 with the lower child 20 high give maxBottom 30 and needed 30 + 8 = 38; all
  // children move down 8 and the band grows to at least 38.
  const double needed = R8(maxBottom - minTop);
  // A vertical band may shift its children but never changes its height here.
  if (band->Vertical) return;
  if (band->Height() < needed) band->SetHeight(needed);
}

// Sorts the horizontal bands (page header, title and column header first;
// column footer, summary and page footer last; the rest by their top), puts
// each child band after its parent, stacks them unless bands are placed
// freely, and gives every view to the band it lies in.
void TrvlDesignerWorkspace::AdjustBands(bool reattach) {
  // Dialog pages keep their bands exactly where they are.
  if (locked_ || !page_ || gridType_ == gtDialog) return;
  auto* reportPage = dynamic_cast<TrvlReportPage*>(page_);
  std::vector<TrvlBand*> bands;
  for (TrvlComponent* c : page_->Objects())
    if (IsHBand(c)) bands.push_back(static_cast<TrvlBand*>(c));
  auto position = [&](TrvlBand* b) {
    // A band's index in the objects list; a band not in the list gets the list's size, and with no
    // list every band gets 0.
    if (!objects_) return 0L;
    auto it = std::find(objects_->begin(), objects_->end(), b);
    return static_cast<long>(it - objects_->begin());
  };
  const bool titleFirst = reportPage && reportPage->TitleBeforeHeader;
  // Fixed keys pin the page header, title and column header to the top and the column footer,
  // summary and page footer to the bottom; any other band sorts by the absolute value of its top.
  // TitleBeforeHeader swaps the first two.
  auto key = [&](TrvlBand* b) -> double {
    switch (b->BandNumber()) {
      case bkPageHeader: return titleFirst ? 0.01 : 0;
      case bkReportTitle: return titleFirst ? 0 : 0.01;
      case bkColumnHeader: return 0.02;
      case bkColumnFooter: return 99999;
      case bkReportSummary: return 100000;
      case bkPageFooter: return 100001;
      default: return std::abs(b->Top());
    }
  };
  std::stable_sort(bands.begin(), bands.end(), [&](TrvlBand* a, TrvlBand* b) {
    // Keys compare at two decimals; of equal keys the later object comes first.
    const long long ka = std::llround(key(a) * 100), kb = std::llround(key(b) * 100);
    if (ka != kb) return ka < kb;
    return position(a) > position(b);
  });
  // Child bands follow their parents (chains included).
  std::vector<TrvlBand*> ordered;
  std::vector<TrvlBand*> children;
  // Horizontal children are collected first so that they never start a chain of their own.
  for (TrvlBand* b : bands)
    if (auto* child = b->Child(); child && !child->Vertical) children.push_back(child);
  for (TrvlBand* b : bands) {
    if (std::find(children.begin(), children.end(), b) != children.end()) continue;
    // Each chain is followed until a band already placed, which stops cycles; a chain only
    // continues to children that sit directly on the page.
    for (TrvlBand* at = b; at && std::find(ordered.begin(), ordered.end(), at) == ordered.end();) {
      ordered.push_back(at);
      TrvlBand* next = at->Child();
      at = next && !next->Vertical && next->Parent() == page_ ? next : nullptr;
    }
  }
  for (TrvlBand* b : bands)  // children whose parent band is elsewhere
    if (std::find(ordered.begin(), ordered.end(), b) == ordered.end()) ordered.push_back(b);

  // Stacking. A child band stacks with its parent's class.
  std::vector<BandPlace> places;
  for (size_t i = 0; i < ordered.size(); ++i) {
    BandPlace place = PlaceOf(ordered[i]);
    // A child takes the stacking class of whichever earlier band names it as its child.
    for (size_t j = 0; j < i; ++j)
      if (ordered[j]->Child() == ordered[i]) place = places[j];
    places.push_back(place);
  }
  const double caption = BandCaptionHeight();
  const double width = reportPage ? reportPage->PrintableWidth() : page_->Width();
  for (size_t i = 0; i < ordered.size(); ++i) {
    TrvlBand* b = ordered[i];
    // Horizontal bands span the printable width (a column's on pages with columns).
    b->SetLeft(0);
    double w = width;
    // On pages with more than one column, data bands, headers, footers, group bands and column
    // bands span one column, taken from ColumnWidth in rv01cm units.
    if (reportPage && reportPage->Columns() > 1 && reportPage->ColumnWidth > 0 &&
        (dynamic_cast<TrvlDataBand*>(b) || b->BandNumber() == bkHeader || b->BandNumber() == bkFooter ||
         b->BandNumber() == bkGroupHeader || b->BandNumber() == bkGroupFooter ||
         b->BandNumber() == bkColumnHeader || b->BandNumber() == bkColumnFooter))
      w = reportPage->ColumnWidth * rv01cm;
    if (w > 0) b->SetWidth(w);
    // With free placement bands keep their tops; only their left edge and width are set.
    if (freeBands_) continue;
    if (i == 0) {
      b->SetTop(caption);
      continue;
    }
    TrvlBand* prev = ordered[i - 1];
    double extra = 0;
    // A group gap is added when the top group ends or the bottom group begins.
    if ((places[i - 1] == bpTop && places[i] != bpTop) || (places[i] == bpBottom && places[i - 1] != bpBottom))
      extra = GroupGap();
    const double gy = gridY_ > 0 ? gridY_ : 1;
    // Previous top 20, height 50, caption 16, gap 4 and grid 4 give 90 / 4 = 22.5, which rounds to
    // 23, so the top is 92 plus any group gap.
    b->SetTop(R8(std::round((prev->Top() + prev->Height() + caption + bandsGap_) / gy) * gy + extra));
  }

  // Hand every view to the page, then to the band it lies in, keeping the
  // drawing order. The workspace draws the objects list in order and a
  // printed band draws its children in order, so both follow the list: a
  // view keeps its place among the views it already shared a band with,
  // and a new one (added last to the list) lands last, on top. Views the
  // list does not hold follow, in their tree order.
  std::unordered_map<const TrvlComponent*, size_t> rank;
  if (objects_)
    for (TrvlComponent* c : *objects_) rank.emplace(c, rank.size());
  for (TrvlComponent* c : page_->AllObjects()) rank.emplace(c, rank.size());
  for (TrvlBand* b : ordered) {
    // The children are copied first because SetParent changes band->Objects() while the loop runs.
    std::vector<TrvlComponent*> kids = b->Objects();
    for (TrvlComponent* c : kids) {
      // The absolute position is taken before reparenting, so each view keeps its place on the
      // page.
      const double top = c->Top() + b->Top(), left = c->Left() + b->Left();
      c->SetParent(page_);
      ForceTop(c, R8(top));
      const bool design = c->DesignMode;
      // SetLeft runs with DesignMode off, and the object's own flag is restored afterwards.
      c->DesignMode = false;
      c->SetLeft(R8(left));
      c->DesignMode = design;
    }
  }
  std::vector<TrvlComponent*> views;
  for (TrvlComponent* c : page_->Objects())
    if (!IsBand(c) && dynamic_cast<TrvlView*>(c)) views.push_back(c);
  std::stable_sort(views.begin(), views.end(),
                   [&](const TrvlComponent* a, const TrvlComponent* b) { return rank[a] < rank[b]; });
  for (TrvlComponent* c : views) {
    TrvlBand* target = nullptr;
    if (reattach)
      for (TrvlBand* b : ordered)
        if (c->Top() >= b->Top() - 1e-4 && c->Top() <= b->Top() + b->Height() + 1e-4) {
          target = b;
          break;
        }
    if (target) {
      const double top = c->Top() - target->Top();
      c->SetParent(target);
      ForceTop(c, R8(top));
    } else {
      // Views that stay on the page line up in the same order after the bands.
      c->SetParent(nullptr);
      c->SetParent(page_);
    }
  }
  // The objects list: bands first, each part in its previous order.
  if (objects_) {
    // stable_partition puts the bands first while keeping the relative order inside each part.
    std::stable_partition(objects_->begin(), objects_->end(), [](TrvlComponent* c) { return IsBand(c); });
  }
}

// --------------------------------------------------------------- operations

void TrvlDesignerWorkspace::Clear() {
  EndInplaceEdit(false);
  // Locking also makes later DeleteSelected and AdjustBands calls do nothing until SetPage.
  locked_ = true;
  placing_ = false;
  page_ = nullptr;
  mode_ = wmNone;
  insertionState_ = 0;
  insertion_ = {};
  sizingBand_ = nullptr;
  mouseDown_ = false;
  rubber_ = {};
  selectionAtPress_.clear();
  update();
}

void TrvlDesignerWorkspace::DeleteSelection() { DeleteSelected(true); }

void TrvlDesignerWorkspace::DeleteSelected(bool report) {
  if (locked_ || !selection_ || !objects_) return;
  std::vector<TrvlComponent*> sel = Selected();
  bool changed = false;
  // The destructor runs both on normal exit and when an exception leaves the loop, so objects
  // already deleted are still followed by band layout and notifications.
  struct Finish {
    TrvlDesignerWorkspace* w;
    bool& changed;
    bool report;
    ~Finish() {
      if (!changed) return;
      // When nothing is left selected, the selection falls back to the page.
      if (w->Selected().empty()) w->SelectOnly(nullptr);
      w->AdjustBands(true);
      if (report && w->OnModify) w->OnModify();
      if (w->OnSelectionChanged) w->OnSelectionChanged();
      w->update();
    }
  } finish{this, changed, report};
  for (TrvlComponent* c : sel) {
    // An object may have gone with a band deleted before it.
    if (std::find(objects_->begin(), objects_->end(), c) == objects_->end()) continue;
    // Objects flagged rfDontDelete stay, silently, and remain selected.
    if (c->Restrictions & rfDontDelete) continue;
    if (c->FromAncestor)
      throw Exception("Could not delete " + c->Name() + ", it was introduced in the ancestor report");
    // The object and everything it holds are removed from both shared lists before the delete, so
    // neither list keeps pointers to freed objects.
    std::vector<TrvlComponent*> gone = c->AllObjects();
    gone.push_back(c);
    auto drop = [&](std::vector<TrvlComponent*>& list) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](TrvlComponent* o) { return std::find(gone.begin(), gone.end(), o) != gone.end(); }),
                 list.end());
    };
    drop(*objects_);
    drop(*selection_);
    delete c;
    changed = true;
  }
}

void TrvlDesignerWorkspace::Edit() {
  // Editing needs exactly one selected object besides the page.
  if (Selected().size() == 1 && OnEdit) OnEdit();
}

void TrvlDesignerWorkspace::Group() {
  if (!page_) return;
  std::vector<TrvlComponent*> sel = Selected();
  // Clearing the selection's indexes first frees an index that only these objects used.
  for (TrvlComponent* c : sel) c->GroupIndex = 0;
  std::vector<int> used;
  for (TrvlComponent* c : page_->AllObjects()) used.push_back(c->GroupIndex);
  int index = 1;
  while (std::find(used.begin(), used.end(), index) != used.end()) ++index;
  for (TrvlComponent* c : sel) c->GroupIndex = index;
}

void TrvlDesignerWorkspace::Ungroup() {
  for (TrvlComponent* c : Selected()) c->GroupIndex = 0;
}

void TrvlDesignerWorkspace::StartInsertion(const TrvlClassInfo* cls, int kind, double width, double height) {
  // A null class disarms the insertion and leaves insert mode without touching any other mode.
  if (!cls) {
    insertionState_ = 0;
    insertion_ = {};
    if (mode_ == wmInsert || mode_ == wmInsertLine) mode_ = wmNone;
    unsetCursor();
    update();
    return;
  }
  insertion_ = {};
  insertion_.Class = cls;
  insertion_.Kind = kind;
  insertion_.DefaultWidth = width;
  insertion_.DefaultHeight = height;
  insertionState_ = 1;
  // A line starts one grid step above and left of the origin, half a step on character grids;
  // other classes start a thousand grid steps away, with their default size.
  if (cls->InheritsFrom("TrvlCustomLineView")) {
    mode_ = wmInsertLine;
    setCursor(Qt::CrossCursor);
    const double off = gridType_ == gtChars ? gridX_ / 2 : gridX_;
    insertion_.Left = -off;
    insertion_.Top = -off;
  } else {
    mode_ = wmInsert;
    setCursor(Qt::CrossCursor);
    insertion_.Left = -1000 * gridX_;
    insertion_.Top = -1000 * gridY_;
    insertion_.Width = width;
    insertion_.Height = height;
  }
  update();
}

double TrvlDesignerWorkspace::SnapX(double x) const {
  // With a grid of 4, x = 10.3 gives round(2.575) = 3, so 12; a non-positive step leaves the value
  // as it is.
  return alignToGrid_ && gridX_ > 0 ? std::round(x / gridX_) * gridX_ : x;
}
double TrvlDesignerWorkspace::SnapY(double y) const {
  return alignToGrid_ && gridY_ > 0 ? std::round(y / gridY_) * gridY_ : y;
}
