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

namespace {

double R8(double v) { return std::round(v * 1e8) / 1e8; }

// Guides and column positions are float texts; one that does not read is
// left alone (never a crash, whatever the template holds).
bool ReadFloat(const std::string& text, double& value) {
  return TryTextToFloat(text, value) && std::isfinite(value);
}

bool IsBand(const TrvlComponent* c) { return dynamic_cast<const TrvlBand*>(c) != nullptr; }
bool IsHBand(const TrvlComponent* c) {
  auto* b = dynamic_cast<const TrvlBand*>(c);
  return b && !b->Vertical;
}
bool IsVBand(const TrvlComponent* c) {
  auto* b = dynamic_cast<const TrvlBand*>(c);
  return b && b->Vertical;
}
bool IsLine(const TrvlComponent* c) { return dynamic_cast<const TrvlCustomLineView*>(c) != nullptr; }
bool IsDiagonal(const TrvlComponent* c) {
  auto* l = dynamic_cast<const TrvlCustomLineView*>(c);
  return l && l->Diagonal && c->Width() != 0 && c->Height() != 0;
}

// Band kinds by where they stack: page header, title and column header at
// the top; column footer, summary and page footer at the bottom.
enum BandPlace { bpTop, bpMiddle, bpBottom };
BandPlace PlaceOf(const TrvlBand* b) {
  switch (b->BandNumber()) {
    case bkPageHeader:
    case bkReportTitle:
    case bkColumnHeader: return bpTop;
    case bkPageFooter:
    case bkReportSummary:
    case bkColumnFooter: return bpBottom;
    default: return bpMiddle;
  }
}

// Moves a component while ignoring its move restriction (the band
// arrangement must be able to carry restricted views along).
void ForceTop(TrvlComponent* c, double top) {
  const bool design = c->DesignMode;
  c->DesignMode = false;
  c->SetTop(top);
  c->DesignMode = design;
}

}  // namespace

TrvlDesignerWorkspace::TrvlDesignerWorkspace(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Workspace"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TrvlDesignerWorkspace::~TrvlDesignerWorkspace() = default;

// ----------------------------------------------------------------- settings

void TrvlDesignerWorkspace::SetPage(TrvlPage* page) {
  page_ = page;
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
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  scale_ = scale;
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
  if (!locked_) AdjustBands(true);
  update();
}

void TrvlDesignerWorkspace::SetGrid(double x, double y) {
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
  switch (gridType_) {
    case gtCentimeters: return 5 * rv01cm;
    case gtInches: return 2 * rv01in;
    case gtChars: return rv1CharY;
    default: return 16;
  }
}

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
  return {marginLeft_ * scale_ + x * scale_, marginTop_ * scale_ + y * scale_};
}

QPointF TrvlDesignerWorkspace::ToPage(const QPointF& s) const {
  return {(s.x() - marginLeft_ * scale_) / scale_, (s.y() - marginTop_ * scale_) / scale_};
}

TrvlDesignerWorkspace::RectF TrvlDesignerWorkspace::AbsRect(const TrvlComponent* c) const {
  return {c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()};
}

bool TrvlDesignerWorkspace::IsOnPage(const TrvlComponent* c) const {
  return c && page_ && c != page_ && !c->IsReport() && !c->IsPage() && dynamic_cast<const TrvlReportComponent*>(c);
}

bool TrvlDesignerWorkspace::Hits(const TrvlComponent* c, double x, double y) const {
  RectF r = AbsRect(c);
  if (IsDiagonal(c)) {
    if (x < std::min(r.l, r.r()) - 5 || x > std::max(r.l, r.r()) + 5 || y < std::min(r.t, r.b()) - 5 ||
        y > std::max(r.t, r.b()) + 5)
      return false;
    const double len = std::hypot(r.w, r.h);
    return std::abs((x - r.l) * r.h - (y - r.t) * r.w) / len <= 5;
  }
  if (r.w == 0) r.l -= 4, r.w = 8;
  if (r.h == 0) r.t -= 4, r.h = 8;
  if (IsHBand(c)) r.t -= BandCaptionHeight(), r.h += BandCaptionHeight();
  if (IsVBand(c)) r.l -= BandCaptionHeight(), r.w += BandCaptionHeight();
  return x >= r.l && x <= r.r() && y >= r.t && y <= r.b();
}

TrvlComponent* TrvlDesignerWorkspace::ObjectAt(double x, double y) const {
  if (!objects_) return nullptr;
  for (auto it = objects_->rbegin(); it != objects_->rend(); ++it)
    if (IsOnPage(*it) && Hits(*it, x, y)) return *it;
  return nullptr;
}

// Handles 1-8 at the corners and edge middles (see the cursor table in
// Hover); a point hits from 2 pixels before to 3 after a handle's position.
int TrvlDesignerWorkspace::HandleAt(const TrvlComponent* c, double x, double y) const {
  const RectF r = AbsRect(c);
  const double mx = r.l + r.w / 2, my = r.t + r.h / 2;
  const double pts[8][2] = {{r.l, r.t}, {r.r(), r.b()}, {r.r(), r.t}, {r.l, r.b()},
                            {r.r(), my}, {r.l, my},     {mx, r.t},    {mx, r.b()}};
  // Handle distances count in screen pixels, so small scales still grab.
  const double before = 2 / scale_, after = 3 / scale_;
  for (int i = 0; i < 8; ++i) {
    if (x >= pts[i][0] - before && x <= pts[i][0] + after && y >= pts[i][1] - before && y <= pts[i][1] + after) {
      int h = i + 1;
      if (IsDiagonal(c)) return h == 1 ? 9 : h == 2 ? 10 : 0;
      if (IsLine(c)) {
        if (c->Width() == 0) return (h == 1 || h == 3) ? 7 : (h == 2 || h == 4) ? 8 : 0;
        if (c->Height() == 0) return (h == 1 || h == 4) ? 6 : (h == 2 || h == 3) ? 5 : 0;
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
  selection_->push_back(c ? c : page_);
}

void TrvlDesignerWorkspace::ExpandGroups() {
  if (!selection_ || !objects_) return;
  std::vector<TrvlComponent*> add;
  for (TrvlComponent* c : Selected()) {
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
    mode_ = insertionState_ == 1 ? mode_ : wmNone;
    update();
    if (OnError) OnError(e.what());
  }
}

// ------------------------------------------------------------------- bands

void TrvlDesignerWorkspace::GrowBandToChildren(TrvlBand* band) {
  if (!band) return;
  double minTop = 0, maxBottom = 0;
  bool any = false;
  for (TrvlComponent* c : band->Objects()) {
    auto* v = dynamic_cast<TrvlView*>(c);
    if (v && (v->Align == baBottom || v->Align == baClient)) continue;
    minTop = std::min(minTop, c->Top());
    maxBottom = std::max(maxBottom, c->Top() + c->Height());
    any = true;
  }
  if (!any) return;
  if (minTop < 0) {
    for (TrvlComponent* c : band->Objects()) ForceTop(c, R8(c->Top() - minTop));
  }
  const double needed = R8(maxBottom - minTop);
  if (band->Vertical) return;
  if (band->Height() < needed) band->SetHeight(needed);
}

// Sorts the horizontal bands (page header, title and column header first;
// column footer, summary and page footer last; the rest by their top), puts
// each child band after its parent, stacks them unless bands are placed
// freely, and gives every view to the band it lies in.
void TrvlDesignerWorkspace::AdjustBands(bool reattach) {
  if (locked_ || !page_ || gridType_ == gtDialog) return;
  auto* reportPage = dynamic_cast<TrvlReportPage*>(page_);
  std::vector<TrvlBand*> bands;
  for (TrvlComponent* c : page_->Objects())
    if (IsHBand(c)) bands.push_back(static_cast<TrvlBand*>(c));
  auto position = [&](TrvlBand* b) {
    if (!objects_) return 0L;
    auto it = std::find(objects_->begin(), objects_->end(), b);
    return static_cast<long>(it - objects_->begin());
  };
  const bool titleFirst = reportPage && reportPage->TitleBeforeHeader;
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
  for (TrvlBand* b : bands)
    if (auto* child = b->Child(); child && !child->Vertical) children.push_back(child);
  for (TrvlBand* b : bands) {
    if (std::find(children.begin(), children.end(), b) != children.end()) continue;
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
    if (reportPage && reportPage->Columns() > 1 && reportPage->ColumnWidth > 0 &&
        (dynamic_cast<TrvlDataBand*>(b) || b->BandNumber() == bkHeader || b->BandNumber() == bkFooter ||
         b->BandNumber() == bkGroupHeader || b->BandNumber() == bkGroupFooter ||
         b->BandNumber() == bkColumnHeader || b->BandNumber() == bkColumnFooter))
      w = reportPage->ColumnWidth * rv01cm;
    if (w > 0) b->SetWidth(w);
    if (freeBands_) continue;
    if (i == 0) {
      b->SetTop(caption);
      continue;
    }
    TrvlBand* prev = ordered[i - 1];
    double extra = 0;
    if ((places[i - 1] == bpTop && places[i] != bpTop) || (places[i] == bpBottom && places[i - 1] != bpBottom))
      extra = GroupGap();
    const double gy = gridY_ > 0 ? gridY_ : 1;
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
    std::vector<TrvlComponent*> kids = b->Objects();
    for (TrvlComponent* c : kids) {
      const double top = c->Top() + b->Top(), left = c->Left() + b->Left();
      c->SetParent(page_);
      ForceTop(c, R8(top));
      const bool design = c->DesignMode;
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
    std::stable_partition(objects_->begin(), objects_->end(), [](TrvlComponent* c) { return IsBand(c); });
  }
}

// --------------------------------------------------------------- operations

void TrvlDesignerWorkspace::Clear() {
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
  struct Finish {
    TrvlDesignerWorkspace* w;
    bool& changed;
    bool report;
    ~Finish() {
      if (!changed) return;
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
    if (c->Restrictions & rfDontDelete) continue;
    if (c->FromAncestor)
      throw Exception("Could not delete " + c->Name() + ", it was introduced in the ancestor report");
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
  if (Selected().size() == 1 && OnEdit) OnEdit();
}

void TrvlDesignerWorkspace::Group() {
  if (!page_) return;
  std::vector<TrvlComponent*> sel = Selected();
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
  return alignToGrid_ && gridX_ > 0 ? std::round(x / gridX_) * gridX_ : x;
}
double TrvlDesignerWorkspace::SnapY(double y) const {
  return alignToGrid_ && gridY_ > 0 ? std::round(y / gridY_) * gridY_ : y;
}

// -------------------------------------------------------------------- mouse

void TrvlDesignerWorkspace::Hover(double x, double y) {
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
      const double before = 2 / scale_, after = 3 / scale_;
      if (x >= r.r() - before && x <= r.r() + after && y >= r.b() - before && y <= r.b() + after) mode_ = wmScale;
    }
  }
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
    for (auto it = objects_->rbegin(); it != objects_->rend(); ++it) {
      auto* b = dynamic_cast<TrvlBand*>(*it);
      if (!b || !IsOnPage(b)) continue;
      RectF r = AbsRect(b);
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
    if (c->Parent() && IsSelected(c->Parent())) continue;
    if (!IsBand(c)) left = std::min(left, c->AbsLeft());
    top = std::min(top, c->AbsTop());
  }
  if (top == 1e9) return;
  MoveSelection(left == 1e9 ? 0 : SnapX(x) - left, SnapY(y) - top);
  update();
}

void TrvlDesignerWorkspace::mousePressEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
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
    const QPointF p = ToPage(event->position());
    lastX_ = pressX_ = p.x();
    lastY_ = pressY_ = p.y();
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
    const bool inheritedLeaves = c->FromAncestor && band && (top < -1e-4 || top > band->Height());
    if (!inheritedLeaves) c->SetTop(top);
    modified_ = true;
  }
}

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
  if (c->FromAncestor && band && (t < -1e-4 || t + h > band->Height() + 1e-4)) return;
  c->SetBounds(l, t, w, h);
  modified_ = true;
  if (auto* b = dynamic_cast<TrvlBand*>(c)) {
    const double moved = b->Top() - t0;
    if (moved != 0 && (handle_ == 1 || handle_ == 3 || handle_ == 7))
      for (TrvlComponent* child : b->Objects()) ForceTop(child, child->Top() - moved);
    GrowBandToChildren(b);
    AdjustBands(true);
  }
}

void TrvlDesignerWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
  Guard([&] {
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
        if (groupRect_.w + dx >= 0) groupRect_.w += dx;
        if (groupRect_.h + dy >= 0) groupRect_.h += dy;
        const double kx = groupOrigin_.w > 0 ? groupRect_.w / groupOrigin_.w : 1;
        const double ky = groupOrigin_.h > 0 ? groupRect_.h / groupOrigin_.h : 1;
        for (size_t i = 0; i < sel.size() && i < scaleOrigins_.size(); ++i) {
          const RectF& o = scaleOrigins_[i];
          TrvlComponent* c = sel[i];
          const double absL = (o.l - groupOrigin_.l) * kx + groupOrigin_.l;
          const double absT = (o.t - groupOrigin_.t) * ky + groupOrigin_.t;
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
            list[guideIndex_] = FloatToText(R8(g + (guideVertical_ ? dx : dy)));
            modified_ = true;
          }
        }
        break;
      default: break;
    }
    if (mode_ == wmMove || mode_ == wmSize || mode_ == wmScale) NotifySelectionRect();
    else if ((mode_ == wmInsert || mode_ == wmInsertLine) && OnNotifyPosition)
      OnNotifyPosition(insertion_.Left, insertion_.Top, insertion_.Width, insertion_.Height);
    update();
  });
}

// With guides shown, a moving edge that comes within 6 pixels of a page
// guide lands on it (the first such edge and guide per direction).
void TrvlDesignerWorkspace::SnapToGuides(double& dx, double& dy) const {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  if (!showGuides_ || !rp) return;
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
    if (IsBand(c)) continue;
    const RectF r = AbsRect(c);
    xs.push_back(r.l), xs.push_back(r.r());
    ys.push_back(r.t), ys.push_back(r.b());
  }
  snap(rp->VGuides, xs, dx);
  snap(rp->HGuides, ys, dy);
}

void TrvlDesignerWorkspace::SelectRubberBand() {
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
    if (std::abs(ins.Width) > std::abs(ins.Height)) ins.Height = 0;
    else ins.Width = 0;
    if (ins.Kind == TrvlCustomLineView::dkDiagonal) ins = insertion_;
    if (ins.Width < 0) ins.Left += ins.Width, ins.Width = -ins.Width;
    if (ins.Height < 0) ins.Top += ins.Height, ins.Height = -ins.Height;
    if (ins.Width == 0 && ins.Height == 0) ins.Width = ins.DefaultWidth > 0 ? ins.DefaultWidth : 0;
  } else {
    if (std::abs(ins.Width) < 4 || std::abs(ins.Height) < 4) {
      ins.Width = ins.DefaultWidth;
      ins.Height = ins.DefaultHeight;
    }
    if (ins.Width < 0) ins.Left += ins.Width, ins.Width = -ins.Width;
    if (ins.Height < 0) ins.Top += ins.Height, ins.Height = -ins.Height;
  }
  ins.Left = R8(ins.Left), ins.Top = R8(ins.Top), ins.Width = R8(ins.Width), ins.Height = R8(ins.Height);
  if (OnInsert) OnInsert(ins);
}

void TrvlDesignerWorkspace::FinishGesture(bool selectionChanged) {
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
  if (insertionState_ == 1) mode_ = insertion_.Class && insertion_.Class->InheritsFrom("TrvlCustomLineView") ? wmInsertLine : wmInsert;
  else mode_ = wmNone;
  NotifySelectionRect();
}

void TrvlDesignerWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  if (locked_ || !selection_ || !objects_) return;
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
      sizingBand_->SetHeight(R8(sizingBand_->Height()));
    } else if (mode_ == wmMoveGuide) {
      if (auto* rp = dynamic_cast<TrvlReportPage*>(page_)) {
        std::vector<std::string>& list = guideVertical_ ? rp->VGuides : rp->HGuides;
        if (guideIndex_ >= 0 && guideIndex_ < static_cast<int>(list.size())) {
          double g = 0;
          if (!ReadFloat(list[guideIndex_], g)) g = -1;  // unreadable: dropped like one off the page
          const double limit = guideVertical_ ? rp->PrintableWidth() : rp->PrintableHeight();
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
  if (event->button() == Qt::LeftButton && insertionState_ == 0) Edit();
}

void TrvlDesignerWorkspace::leaveEvent(QEvent* event) {
  if (insertionState_ == 1 && !mouseDown_ && mode_ == wmInsert) {
    insertion_.Left = -1000 * gridX_;
    insertion_.Top = -1000 * gridY_;
    update();
  }
  QWidget::leaveEvent(event);
}

// ----------------------------------------------------------------- keyboard

void TrvlDesignerWorkspace::SelectNearest(int key) {
  std::vector<TrvlComponent*> sel = Selected();
  if (sel.size() != 1 || !objects_) return;
  TrvlComponent* from = sel[0];
  const RectF a = AbsRect(from);
  TrvlComponent* best = nullptr;
  double bestValue = std::numeric_limits<double>::max();
  const double far = width() / scale_ + height() / scale_ + 1;
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c) || IsBand(c) || c == from) continue;
    const RectF o = AbsRect(c);
    double along = 0, across = 0;
    bool inBeam = false;
    switch (key) {
      case Qt::Key_Right:
        along = o.l - a.r();
        inBeam = o.t < a.b() && o.b() > a.t;
        across = o.b() < a.t ? a.t - o.b() : o.t > a.b() ? o.t - a.b() : 0;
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
      if (along < across) continue;  // more than 45 degrees off
      value = std::hypot(std::max(0.0, along), across) * far;
    }
    if (value < bestValue) bestValue = value, best = c;
  }
  if (best) {
    SelectOnly(best);
    if (OnSelectionChanged) OnSelectionChanged();
  }
}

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
  const double pl = from->AbsLeft() - from->Left(), pt = from->AbsTop() - from->Top();
  if (key == Qt::Key_Right) from->SetLeft(o.l - a.w - pl);
  if (key == Qt::Key_Left) from->SetLeft(o.r() - pl);
  if (key == Qt::Key_Down) from->SetTop(o.t - a.h - pt);
  if (key == Qt::Key_Up) from->SetTop(o.b() - pt);
  modified_ = true;
}

void TrvlDesignerWorkspace::keyPressEvent(QKeyEvent* event) {
  if (locked_ || !selection_ || !objects_) {
    QWidget::keyPressEvent(event);
    return;
  }
  Guard([&] {
    const int key = event->key();
    if (placing_ && key == Qt::Key_Escape) {
      // Esc takes the pasted objects away again.
      placing_ = false;
      modified_ = false;
      DeleteSelected(!OnPlacementEnd);
      if (OnPlacementEnd) OnPlacementEnd(false);
      return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    std::vector<TrvlComponent*> sel = Selected();
    switch (key) {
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
            if (w < 0 || h < 0) continue;
            c->SetWidth(w);
            c->SetHeight(h);
            if (auto* b = dynamic_cast<TrvlBand*>(c)) GrowBandToChildren(b);
            modified_ = true;
          }
        } else if (mods == Qt::AltModifier) {
          MoveAgainstNearest(key);
        }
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
  if (modified_ && !mouseDown_) {
    modified_ = false;
    Guard([&] {
      if (OnModify) OnModify();
    });
  }
  QWidget::keyReleaseEvent(event);
}

// ----------------------------------------------------------------- painting

void TrvlDesignerWorkspace::DrawGrid(QPainter& p, const QRect& clip) {
  if (!showGrid_ || gridType_ == gtDataPage) return;
  if (gridType_ == gtCentimeters || gridType_ == gtInches) {
    const double step = (gridType_ == gtCentimeters ? rv01cm : rv01in) * scale_;
    if (step < 2) return;
    const QColor dark(0xE8, 0xE8, 0xE8), light(0xF8, 0xF8, 0xF8);
    const double ox = marginLeft_ * scale_, oy = marginTop_ * scale_;
    auto lines = [&](bool vertical) {
      const double origin = vertical ? ox : oy;
      const int extent = vertical ? width() : height();
      const long first = static_cast<long>(std::floor(-origin / step));
      for (long i = first;; ++i) {
        const double at = origin + i * step;
        if (at > extent) break;
        if (at < 0) continue;
        const bool tenth = i % 10 == 0;
        if (gridType_ == gtCentimeters && !tenth && i % 5 != 0) continue;
        p.setPen(tenth ? dark : light);
        if (vertical) p.drawLine(QPointF(at, clip.top()), QPointF(at, clip.bottom()));
        else p.drawLine(QPointF(clip.left(), at), QPointF(clip.right(), at));
      }
    };
    lines(true);
    lines(false);
    return;
  }
  const double sx = gridX_ * scale_, sy = gridY_ * scale_;
  if (sx <= 2 || sy <= 2) return;
  p.setPen(gridType_ == gtDialog ? Qt::black : QColor(0x80, 0x80, 0x80));
  const double ox = marginLeft_ * scale_, oy = marginTop_ * scale_;
  const double x0 = ox + std::ceil((clip.left() - ox) / sx) * sx;
  const double y0 = oy + std::ceil((clip.top() - oy) / sy) * sy;
  QVector<QPointF> row;
  for (double x = x0; x <= clip.right(); x += sx) row.push_back(QPointF(x, 0));
  for (double y = y0; y <= clip.bottom(); y += sy) {
    p.save();
    p.translate(0, y);
    p.drawPoints(row.data(), static_cast<int>(row.size()));
    p.restore();
  }
}

void TrvlDesignerWorkspace::DrawBand(QPainter& p, TrvlBand* band) {
  const double cap = BandCaptionHeight() * scale_;
  const QPointF at = ToScreen(band->AbsLeft(), band->AbsTop());
  const double w = band->Width() * scale_, h = band->Height() * scale_;
  const bool data = dynamic_cast<TrvlDataBand*>(band) != nullptr;
  QRectF strip, whole;
  if (!band->Vertical) {
    strip = QRectF(at.x(), at.y() - cap, w, cap);
    whole = QRectF(at.x(), at.y() - cap, w, h + cap);
  } else {
    strip = QRectF(at.x() - cap, at.y(), cap, h);
    whole = QRectF(at.x() - cap, at.y(), w + cap, h);
  }
  if (cap > 0) {
    const QColor fill = data ? (band->Vertical ? QColor(0x00, 0xBB, 0xEE) : QColor(0xE0, 0xA7, 0x30))
                             : palette().color(QPalette::Button);
    p.fillRect(strip, fill);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(8 * 96.0 / 72.0 * scale_))));
    QFont bold = font;
    bold.setBold(true);
    p.save();
    if (band->Vertical) {
      p.translate(strip.left(), strip.bottom());
      p.rotate(-90);
      strip = QRectF(0, 0, strip.height(), strip.width());
    }
    p.setClipRect(strip);
    const QRectF text = strip.adjusted(4 * scale_, 0, -4 * scale_, 0);
    const QString kind = QString::fromStdString(band->BandName());
    p.setPen(Qt::black);
    p.setFont(bold);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, kind);
    const double kindWidth = QFontMetricsF(bold).horizontalAdvance(kind);
    p.setFont(font);
    p.drawText(text.adjusted(kindWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral(": ") + QString::fromStdString(band->Name()));
    QString right;
    if (auto* db = dynamic_cast<TrvlDataBand*>(band)) {
      if (auto* ds = db->DataSet()) right = QString::fromStdString(ds->UserName());
      else if (!db->DataSetName().empty()) right = QString::fromStdString(db->DataSetName());
      else if (db->RowCount() > 0) right = QString::number(db->RowCount());
    } else if (auto* gh = dynamic_cast<TrvlGroupHeader*>(band)) {
      right = QString::fromStdString(gh->Condition);
    }
    if (!right.isEmpty()) p.drawText(text, Qt::AlignVCenter | Qt::AlignRight, right);
    p.restore();
  }
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.setBrush(Qt::NoBrush);
  p.drawRect(whole);
  // Script events: a red corner marker.
  if (!band->OnBeforePrint.empty() || !band->OnAfterPrint.empty() || !band->OnAfterCalcHeight.empty()) {
    p.setPen(Qt::red);
    const QPointF c = band->Vertical ? strip.topLeft() : whole.topLeft();
    for (int i = 0; i < 4; ++i) p.drawLine(c + QPointF(1, 1 + i), c + QPointF(1 + 7 - 2 * i, 1 + i));
  }
}

void TrvlDesignerWorkspace::DrawSelection(QPainter& p) {
  if (mouseDown_) return;
  std::vector<TrvlComponent*> sel = Selected();
  const int size = scale_ < 0.7 ? 3 : scale_ <= 1.7 ? 5 : 7;
  TrvlComponent* groupHandle = sel.size() > 1 ? GroupHandleObject() : nullptr;
  p.save();
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto mark = [&](double x, double y, const QColor& color) {
    const QPointF s = ToScreen(x, y);
    p.fillRect(QRectF(std::round(s.x()) - size / 2, std::round(s.y()) - size / 2, size, size), color);
  };
  for (TrvlComponent* c : sel) {
    const RectF r = AbsRect(c);
    mark(r.l, r.t, Qt::white);
    mark(r.r(), r.b(), c == groupHandle ? QColor(0x00, 0x80, 0x80) : QColor(Qt::white));
    if (!IsLine(c)) {
      mark(r.r(), r.t, Qt::white);
      mark(r.l, r.b(), Qt::white);
    }
    if (sel.size() == 1 && !IsLine(c)) {
      mark(r.l + r.w / 2, r.t, Qt::white);
      mark(r.l + r.w / 2, r.b(), Qt::white);
      mark(r.l, r.t + r.h / 2, Qt::white);
      mark(r.r(), r.t + r.h / 2, Qt::white);
    }
  }
  p.restore();
}

void TrvlDesignerWorkspace::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect clip = event->rect();
  p.fillRect(clip, color_);
  if (locked_ || !page_) return;
  DrawGrid(p, clip);
  const double s = scale_;
  const double ox = marginLeft_ * s, oy = marginTop_ * s;
  auto* reportPage = dynamic_cast<TrvlReportPage*>(page_);
  if (reportPage) {
    TrvlQtCanvas canvas(p, 96 * s);
    reportPage->DrawBackground(&canvas, s, s, ox - reportPage->LeftMargin * rv01cm * s,
                               oy - reportPage->TopMargin * rv01cm * s);
    // The printable area.
    p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(ox, oy, (paperWidth_ - marginLeft_ - marginRight_) * s,
                      (paperHeight_ - marginTop_ - marginBottom_) * s));
    if (reportPage->Columns() > 1) {
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      for (const std::string& pos : reportPage->ColumnPositions) {
        double x = 0;
        if (!ReadFloat(pos, x)) continue;
        if (x == 0) continue;
        const double sx = ox + x * rv01cm * s;
        p.drawLine(QPointF(sx, 0), QPointF(sx, height()));
      }
    }
  }
  if (!objects_) return;
  for (TrvlComponent* c : *objects_) {
    if (!IsOnPage(c)) continue;
    if (auto* band = dynamic_cast<TrvlBand*>(c)) {
      DrawBand(p, band);
      continue;
    }
    const QPointF at = ToScreen(c->AbsLeft(), c->AbsTop());
    if (auto* view = dynamic_cast<TrvlView*>(c)) {
      p.save();
      TrvlQtCanvas canvas(p, 96 * s);
      // Views draw at their absolute place: the offset is the page origin.
      view->Draw(&canvas, s, s, ox, oy);
      p.restore();
      if (!IsLine(view) && view->Frame.Typ() != 15) {
        p.setPen(Qt::black);
        const QRectF r(at.x(), at.y(), view->Width() * s, view->Height() * s);
        const double m = 3;
        p.drawLine(r.topLeft(), r.topLeft() + QPointF(m, 0));
        p.drawLine(r.topLeft(), r.topLeft() + QPointF(0, m));
        p.drawLine(r.topRight(), r.topRight() + QPointF(-m, 0));
        p.drawLine(r.topRight(), r.topRight() + QPointF(0, m));
        p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(m, 0));
        p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(0, -m));
        p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(-m, 0));
        p.drawLine(r.bottomRight(), r.bottomRight() + QPointF(0, -m));
      }
      if (!view->OnBeforePrint.empty() || !view->OnAfterPrint.empty() || !view->OnAfterData.empty() ||
          !view->OnPreviewClick.empty()) {
        p.setPen(Qt::red);
        for (int i = 0; i < 4; ++i) p.drawLine(at + QPointF(1, 1 + i), at + QPointF(1 + 7 - 2 * i, 1 + i));
      }
    } else {
      // Non-visual components (data sources on the data page): a labelled box.
      const QRectF r(at.x(), at.y(), std::max(28.0, c->Width()) * s, std::max(28.0, c->Height()) * s);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.setBrush(palette().color(QPalette::Button));
      p.drawRect(r);
      p.setPen(Qt::black);
      p.drawText(r.translated(0, r.height()).adjusted(-40, 0, 40, 16), Qt::AlignHCenter | Qt::AlignTop,
                 QString::fromStdString(c->Name()));
    }
    if (c->FromAncestor) {
      p.setPen(QColor(0x00, 0x80, 0x00));
      p.drawRect(QRectF(at.x(), at.y(), 6, 6));
    }
  }
  if (showGuides_ && reportPage) {
    p.setPen(ToQColor(0xFFCC00));
    double g = 0;
    for (const std::string& text : reportPage->HGuides)
      if (ReadFloat(text, g)) p.drawLine(QPointF(0, oy + g * s), QPointF(width(), oy + g * s));
    for (const std::string& text : reportPage->VGuides)
      if (ReadFloat(text, g)) p.drawLine(QPointF(ox + g * s, 0), QPointF(ox + g * s, height()));
  }
  DrawSelection(p);
  if (mode_ == wmSelectRect && !rubber_.isNull()) {
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rubber_.normalized());
  }
  if (insertionState_ == 1 && mode_ == wmInsert) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    const QPointF a = ToScreen(insertion_.Left, insertion_.Top);
    p.drawRect(QRectF(a, QSizeF(insertion_.Width * s, insertion_.Height * s)).normalized());
  } else if (insertionState_ == 1 && mode_ == wmInsertLine) {
    const QPointF a = ToScreen(insertion_.Left, insertion_.Top);
    p.setPen(QPen(Qt::black, 1));
    if (mouseDown_) {
      double w = insertion_.Width, h = insertion_.Height;
      if (insertion_.Kind != TrvlCustomLineView::dkDiagonal) {
        if (std::abs(w) > std::abs(h)) h = 0;
        else w = 0;
      }
      p.drawLine(a, a + QPointF(w * s, h * s));
    } else {
      p.drawLine(a + QPointF(-4, 0), a + QPointF(4, 0));
      p.drawLine(a + QPointF(0, -4), a + QPointF(0, 4));
    }
  }
}
