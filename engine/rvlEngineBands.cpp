// The engine's band output: showing a band, preparing and placing it,
// shifting its objects, recalculating suppressed values and splitting a band
// across pages.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "rvlBand.h"
#include "rvlDMPClass.h"
#include "rvlEngine.h"
#include "rvlEngineHelpers.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvs_exception.h"

using namespace rvl_engine;

namespace {
// True only when the two ranges share more than kEps; ranges that merely touch do not count, so
// [0,10] and [10,20] give 0 < 9.9999 but 10 < 9.9999 fails, and the result is false.
bool Overlap(double a0, double a1, double b0, double b1) { return a0 < b1 - kEps && b0 < a1 - kEps; }

// Only a dot-matrix memo view whose frame includes the bottom line answers true; every other
// component answers false.
bool HasDMPBottomLine(const TrvlComponent& c) {
  const auto* memo = dynamic_cast<const TrvlDMPMemoView*>(&c);
  return memo && memo->Frame.Has(ftBottom);
}
}  // namespace

// The hold opened here spans the band and its whole child chain, since each child is shown
// recursively before EndHold. A data band adds its row to the totals only after that chain is out.
void TrvlEngine::ShowBand(TrvlBand* band) {
  if (!band) return;
  if (band->KeepChild) StartHold(band);
  OutputBand(band);
  // A child follows only a visible band, unless the band asks for its child even when it is itself
  // invisible.
  if (TrvlBand* child = band->Child(); child && (band->Visible() || band->PrintChildIfInvisible)) ShowBand(child);
  if (band->KeepChild) EndHold(band);
  if (IsDataKind(band->BandNumber())) totals_.AddRow(band, 0);
}

void TrvlEngine::OutputBand(TrvlBand* band) {
  TrvlReport& report = Report();
  if (band->Vertical) {
    ShowVBand(band);
    return;
  }
  const int kind = band->BandNumber();
  auto* dataBand = dynamic_cast<TrvlDataBand*>(band);
  const bool multiColumn = dataBand && dataBand->Columns > 1;
  // The first row of a data or group header band never forces a new page, and neither does header
  // reprinting or capturing.
  if (!reprintingHeaders_ && band->Visible() && band->StartNewPage && !capture_ &&
      (!(IsDataKind(kind) || kind == bkGroupHeader) || band->RowNo != 1)) {
    breakCause_ = band;
    // A group header that resets page numbers closes the logical page group before the new page
    // starts.
    if (auto* group = dynamic_cast<TrvlGroupHeader*>(band); group && group->ResetPageNumbers)
      report.PreviewPages().CloseLogicalGroup();
    NewPage();
    breakCause_ = nullptr;
  }
  // A band hosting vertical bands fills them first; its placement puts out
  // the copies they made.
  TrvlBand* savedHost = vHost_;
  // These are put back by HostState when this band hosts vertical bands, even when an error
  // escapes.
  std::vector<size_t> savedSlices = vSlices_;
  bool host = false;
  if (band->HostsVBands && band->Visible()) {
    const double x = CurX;
    report.CurrentObject = band->Name();
    band->BeforePrint();
    BeforePrintNotify(band);
    RunVerticalHost(band);
    // RunVerticalHost may move CurX; the band itself is placed from the column it started in.
    CurX = x;
    curRowNo_ = band->RowNo;
    curRowNoTotal_ = band->RowNoTotal;
    report.PreviewPages().NextPageMode = npAppend;
    host = true;
  }
  struct HostState {
    TrvlEngine& e;
    bool host;
    TrvlBand* saved;
    std::vector<size_t>& slices;
    ~HostState() {
      if (!host) return;
      e.vHost_ = saved;
      e.vSlices_ = slices;
      e.refillingHost_ = false;
    }
  } hostState{*this, host, savedHost, savedSlices};
  // The slices RunVerticalHost filled are the ones put out for the host, whatever PrepareBand
  // leaves in vSlices_.
  const std::vector<size_t> hostSlices = vSlices_;
  // This tells PrepareBand that the host's BeforePrint already ran above, so it is not run twice;
  // PrepareBand clears the flag.
  refillingHost_ = host;
  try {
    PrepareBand(band);
    band->LastHeight = band->Height();
    const double height = band->Height();
    bool placed = false;
    if (band->Visible() && !multiColumn && kind != bkOverlay && kind != bkNone && !capture_ && FreeSpace() < height) {
      // A band splits when it may and no hold is open, or when it is taller than any page can
      // hold, so it could never fit whole.
      if ((band->AllowSplit && !holding_) || (height > PageHeight - FooterHeight() && !band->HostsVBands)) {
        // An unsplittable oversized band that is not the first row starts on a fresh column, so
        // its parts begin at the top.
        if (!band->AllowSplit && band->RowNoTotal > 1 && !band->StartNewPage) {
          activeBand_ = band;
          NewColumn();
        }
        if (holding_) EndHold(band);
        SplitBand(band);
        placed = true;
      } else {
        // The band moves whole to the next column. Its suppressed repeated values are recalculated
        // first, so they show again there.
        if (!holding_) RecalcSuppressed(band);
        if (!(kind == bkChild && inPageHeader_)) NewColumn();
      }
    }
    if (!placed && band->Visible()) {
      // A host puts out its slices at the band's top, left 0, then advances CurY by its height.
      if (host) {
        vSlices_ = hostSlices;
        band->SetLeft(0);
        band->SetTop(CurY);
        OutputVSlices(band);
        CurY += band->Height();
      } else {
        PlaceBand(band);
      }
    }
  } catch (...) {
    FinishBand(band);
    throw;
  }
  FinishBand(band);
  totals_.ResetBand(band);
  if (band->Visible()) RunSubreports(band);
}

void TrvlEngine::PlaceBand(TrvlBand* band) {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  const int kind = band->BandNumber();
  auto* dataBand = dynamic_cast<TrvlDataBand*>(band);
  if (kind != bkNone) {
    // A multi-column data band keeps its own Left as an offset inside the current column.
    band->SetLeft(dataBand && dataBand->Columns > 1 ? band->Left() + CurX : CurX);
    band->SetTop(CurY);
  }
  if (capture_) CaptureBand(band);
  else if (!reprintingHeaders_ || !pages.BandOnCurPage(band)) pages.AddObject(band);
  CurY += band->Height();
}

// The steps run in this order: counters, shift tree, band BeforePrint, then each component's
// BeforePrint, data and growth. Views only grow here, and shifting and the band height follow once
// all views are measured.
void TrvlEngine::PrepareBand(TrvlBand* band) {
  TrvlReport& report = Report();
  activeBand_ = band;
  UpdateCounters();
  BuildShiftTree(band);
  const bool refill = refillingHost_ && band == vHost_;
  refillingHost_ = false;
  if (!refill) {
    report.CurrentObject = band->Name();
    band->BeforePrint();
    BeforePrintNotify(band);
  }
  bool grew = false, parentSubreports = false;
  const std::vector<TrvlComponent*> objects = band->Objects();
  for (size_t i = 0; i < objects.size(); ++i) {
    TrvlComponent* c = objects[i];
    auto* rc = dynamic_cast<TrvlReportComponent*>(c);
    if (!rc) continue;
    // On a host refill, objects past OwnObjectCount are copies made by vertical bands and are not
    // prepared again.
    if (refill && band->OwnObjectCount >= 0 && i >= static_cast<size_t>(band->OwnObjectCount)) continue;
    if (auto* sub = dynamic_cast<TrvlSubreport*>(c); sub && sub->PrintOnParent) parentSubreports = true;
    report.CurrentObject = c->Name();
    rc->BeforePrint();
    rc->Growth = 0;
    if (band->Visible()) BeforePrintNotify(c);
    if (c->Visible()) {
      rc->FetchData();
      if (auto* view = dynamic_cast<TrvlView*>(c)) DoEvent(view->OnAfterData, c);
    }
    auto* stretch = dynamic_cast<TrvlStretcheable*>(c);
    if (band->Visible() && c->Visible() && stretch && stretch->StretchMode != smDontStretch) {
      const double h = stretch->CalcHeight();
      // For example, a view of height 20 whose text needs 35 gets Growth 15 and height 35.
      if (h > c->Height()) {
        rc->Growth = h - c->Height();
        c->SetHeight(h);
        grew = true;
      }
    }
  }
  // An invisible band still fetches its data but gets no shifting or height.
  if (!band->Visible()) return;
  if (grew) ShiftObjects(band);
  if (parentSubreports) RunParentSubreports(band);
  double bottom = 0;
  const TrvlComponent* lowest = nullptr;
  for (TrvlComponent* c : band->Objects())
    if (dynamic_cast<TrvlReportComponent*>(c) && (!lowest || c->Top() + c->Height() > bottom)) {
      bottom = std::max(bottom, c->Top() + c->Height());
      lowest = c;
    }
  // Dot-matrix text draws its bottom frame line half a line below itself:
  // that line is printed on the next character line, which the band keeps.
  if (lowest && HasDMPBottomLine(*lowest)) bottom += rv1CharY;
  // A stretched band takes the lowest bottom as its height, which can also make it shorter than
  // designed.
  if (band->Stretched) band->SetHeight(bottom);
  report.CurrentObject = band->Name();
  DoEvent(band->OnAfterCalcHeight, band);
  // MaxHeight views reach down to that bottom. A dot-matrix bottom line keeps one character line
  // free, since it is drawn below the view.
  for (TrvlComponent* c : band->Objects())
    if (auto* stretch = dynamic_cast<TrvlStretcheable*>(c); stretch && stretch->StretchMode == smMaxHeight)
      c->SetHeight(std::max(0.0, bottom - c->Top() - (HasDMPBottomLine(*c) ? rv1CharY : 0)));
}

void TrvlEngine::FinishBand(TrvlBand* band) {
  TrvlReport& report = Report();
  const std::vector<TrvlComponent*> objects = band->Objects();
  if (band->Visible())
    for (TrvlComponent* c : objects) AfterPrintNotify(c);
  // For a host, AfterPrint is called only for its own objects and not for the copies.
  const size_t own = band->OwnObjectCount >= 0 && band->HostsVBands ? static_cast<size_t>(band->OwnObjectCount)
                                                                   : objects.size();
  for (size_t i = 0; i < objects.size() && i < own; ++i)
    if (auto* rc = dynamic_cast<TrvlReportComponent*>(objects[i])) rc->AfterPrint();
  report.CurrentObject = band->Name();
  AfterPrintNotify(band);
  band->AfterPrint();
  if (band->OwnObjectCount != -1) {
    while (static_cast<int>(band->Objects().size()) > band->OwnObjectCount) delete band->Objects().back();
    band->OwnObjectCount = -1;
  }
}

// The views of a band, each linked to the views directly below it that move
// when it grows (the band itself links to the topmost ones).
void TrvlEngine::BuildShiftTree(TrvlBand* band) {
  // The tree is built once per band, from the tops the views have at that first call.
  if (!shiftBuilt_.insert(band).second) return;
  std::vector<TrvlReportComponent*> objs;
  for (TrvlComponent* c : band->Objects())
    if (auto* rc = dynamic_cast<TrvlReportComponent*>(c)) objs.push_back(rc);
  std::stable_sort(objs.begin(), objs.end(),
                   [](const TrvlReportComponent* a, const TrvlReportComponent* b) { return a->Top() < b->Top(); });
  for (TrvlReportComponent* o : objs) o->ShiftedObjects.clear();
  band->ShiftedObjects.clear();
  // minTop starts at 0, so the band's span sits above every view even when a view has a negative
  // top.
  double minTop = 0;
  for (TrvlReportComponent* o : objs) minTop = std::min(minTop, o->Top());
  struct Span {
    double l, t, r, b;
  };
  auto span = [](const TrvlReportComponent* o) {
    return Span{o->Left(), o->Top(), o->Left() + o->Width(), o->Top() + o->Height()};
  };
  std::vector<Span> spans;
  spans.push_back({0, minTop - 2, band->Width(), minTop - 1});  // above every view
  for (TrvlReportComponent* o : objs) spans.push_back(span(o));
  auto followers = [&](size_t a) -> std::vector<TrvlComponent*>& {
    return a == 0 ? band->ShiftedObjects : objs[a - 1]->ShiftedObjects;
  };
  for (size_t a = 0; a < spans.size(); ++a) {
    const Span& A = spans[a];
    for (size_t b = a + 1; b < spans.size(); ++b) {
      const Span& B = spans[b];
      // B can follow A only when it lies wholly below A, starts lower and shares some width with
      // A.
      if (Overlap(A.t, A.b, B.t, B.b) || !(A.t < B.t) || !Overlap(A.l, A.r, B.l, B.r)) continue;
      const double il = std::max(A.l, B.l), ir = std::min(A.r, B.r);
      bool direct = true;
      // B is not a direct follower when a view C between them in top order lies clear of both and
      // covers part of their shared width; B then follows C instead. For example, with A at 0–10,
      // C at 20–30 and B at 40–50, all starting at x 0, B links to C.
      for (size_t c = a + 1; c < b && direct; ++c) {
        const Span& C = spans[c];
        if (!Overlap(C.t, C.b, A.t, A.b) && !Overlap(C.t, C.b, B.t, B.b) && Overlap(C.l, C.r, il, ir)) direct = false;
      }
      if (direct) followers(a).push_back(objs[b - 1]);
    }
  }
}

// Moves the views below grown ones. A view below several grown views moves
// by the most any of them asks (each would otherwise push it again).
void TrvlEngine::ShiftObjects(TrvlBand* band) {
  std::vector<TrvlReportComponent*> order;
  std::unordered_map<TrvlComponent*, std::pair<double, double>> want;  // delta, passed amount
  std::vector<std::pair<TrvlReportComponent*, TrvlComponent*>> edges;  // parent (null: band), follower
  // Views in the order the tree was built from (by top): parents first.
  std::vector<TrvlReportComponent*> objs;
  for (TrvlComponent* c : band->Objects())
    if (auto* rc = dynamic_cast<TrvlReportComponent*>(c)) objs.push_back(rc);
  std::stable_sort(objs.begin(), objs.end(),
                   [](const TrvlReportComponent* a, const TrvlReportComponent* b) { return a->Top() < b->Top(); });
  std::unordered_map<TrvlComponent*, double> passed;  // amount each view passes on
  std::unordered_map<TrvlComponent*, std::vector<TrvlComponent*>> parents;
  // A null parent stands for the band, which passes on no amount.
  for (TrvlComponent* f : band->ShiftedObjects) parents[f].push_back(nullptr);
  for (TrvlReportComponent* o : objs)
    for (TrvlComponent* f : o->ShiftedObjects) parents[f].push_back(o);
  for (TrvlReportComponent* f : objs) {
    auto it = parents.find(f);
    if (it == parents.end()) continue;
    // Components that are not TrvlView shift as smAlways.
    const int mode = dynamic_cast<TrvlView*>(f) ? static_cast<TrvlView*>(f)->ShiftMode : smAlways;
    double delta = 0, pass = -std::numeric_limits<double>::infinity();
    for (TrvlComponent* p : it->second) {
      const double amount = p ? passed[p] : 0;
      double d = 0, a = 0;
      // smAlways moves by the parent's passed amount and passes that plus its own growth.
      // smDontShift stays put but still passes. The remaining mode moves only when the parent's
      // new bottom reaches into the view: with a parent bottom of 40 and a view top of 25, the
      // view moves 15 and passes 15 plus its own growth.
      if (mode == smAlways) {
        d = amount;
        a = amount + f->Growth;
      } else if (mode == smDontShift) {
        a = amount + f->Growth;
      } else if (!p) {
        a = f->Growth;
      } else {
        const double parentBottom = p->Top() + p->Height();
        if (f->Top() >= parentBottom) {
          a = f->Growth;
        } else {
          d = parentBottom - f->Top();
          a = d + f->Growth;
        }
      }
      // With several parents the largest move and the largest pass win, so the view is never
      // pushed twice.
      delta = std::max(delta, d);
      pass = std::max(pass, a);
    }
    if (delta != 0) f->SetTop(f->Top() + delta);
    passed[f] = pass;
  }
  // Growth is cleared so a later shift does not apply it again.
  for (TrvlReportComponent* o : objs) o->Growth = 0;
}

void TrvlEngine::RecalcSuppressed(TrvlBand* band) {
  bool any = false;
  for (TrvlComponent* c : band->Objects())
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c); memo && memo->SuppressRepeated) {
      memo->ResetRepeated();
      any = true;
    }
  // A host band is not prepared a second time.
  if (!any || band->HostsVBands) return;
  FinishBand(band);
  curRowNo_ = band->RowNo;
  curRowNoTotal_ = band->RowNoTotal;
  // SecondScriptCall is true only while the band is prepared again and goes back to its old value
  // afterwards, also on error.
  FlagGuard second(SecondScriptCall, true);
  PrepareBand(band);
}

// A band taller than the space left goes out in parts, one per page or
// column. Views that fit in a part are placed there; text views are cut
// where the part ends and continue in the next one.
void TrvlEngine::SplitBand(TrvlBand* band) {
  TrvlReport& report = Report();
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  std::vector<TrvlComponent*> all = band->Objects();
  std::vector<bool> wasVisible;
  for (TrvlComponent* c : all) wasVisible.push_back(c->Visible());
  std::vector<TrvlComponent*> pending;
  std::unordered_map<TrvlComponent*, double> rest;
  for (TrvlComponent* c : all) {
    // Subreports and invisible or non-report components are never split out.
    if (!c->Visible() || dynamic_cast<TrvlSubreport*>(c) || !dynamic_cast<TrvlReportComponent*>(c)) continue;
    pending.push_back(c);
    if (auto* s = dynamic_cast<TrvlStretcheable*>(c)) {
      s->StartSplit();
      // rest holds the height still to be printed for each text view.
      rest[c] = c->Height();
    }
  }
  const double bandHeight = band->Height();
  // On every exit, visibility, the band height and Overflow go back to how they were.
  struct Restore {
    std::vector<TrvlComponent*>& all;
    std::vector<bool>& visible;
    TrvlBand* band;
    double height;
    ~Restore() {
      for (size_t i = 0; i < all.size(); ++i) all[i]->SetVisible(visible[i]);
      band->SetHeight(height);
      band->Overflow = false;
    }
  } restore{all, wasVisible, band, bandHeight};
  const double tallest = PageHeight - FooterHeight();
  double space = FreeSpace();
  bool lastPartEmpty = false;
  while (!pending.empty() && !report.Terminated()) {
    std::vector<TrvlComponent*> part, still;
    std::unordered_set<TrvlComponent*> moved;
    // This pushes the views lying below o and sharing its width down by d, moving each one at most
    // once per part.
    auto moveBelow = [&](TrvlComponent* o, double d, size_t from) {
      const double bottom = o->Top() + o->Height();
      for (size_t k = from; k < pending.size(); ++k) {
        TrvlComponent* other = pending[k];
        if (other == o || moved.count(other) || other->Top() < bottom) continue;
        if (!Overlap(o->Left(), o->Left() + o->Width(), other->Left(), other->Left() + other->Width())) continue;
        other->SetTop(other->Top() + d);
        moved.insert(other);
      }
    };
    for (size_t k = 0; k < pending.size(); ++k) {
      TrvlComponent* o = pending[k];
      auto* s = dynamic_cast<TrvlStretcheable*>(o);
      // A view that fits wholly goes out whole; SplitAt gives a text view the rest of its text.
      if (space >= o->Top() + o->Height()) {
        if (s) s->SplitAt(o->Height());
        part.push_back(o);
      } else if (s) {
        // A text view crossing the end of the part is cut at the part end. SplitAt returns the
        // height the cut text leaves unfilled, and the views below move by that amount.
        if (o->Top() < space) {
          o->SetHeight(space - o->Top());
          const double unused = s->SplitAt(o->Height());
          moveBelow(o, unused, 0);
          // When nothing of the text fit, the view starts the next part with its full remaining
          // height.
          if (std::fabs(unused - o->Height()) < kEps) {
            o->SetTop(space);
            o->SetHeight(rest[o]);
          } else {
            part.push_back(o);
            // For example, with rest 100 and a cut at 40 leaving 5 unfilled, 35 goes out and rest
            // becomes 65.
            rest[o] = rest[o] - o->Height() + unused;
          }
        }
        still.push_back(o);
      } else if (o->Height() > tallest) {
        part.push_back(o);  // never fits: out whole, clipped by the page
      } else {
        // A fixed view crossing the end moves to the next part, and the views below move by the
        // same amount.
        if (o->Top() < space) {
          moveBelow(o, space - o->Top(), 0);
          o->SetTop(space);
        }
        still.push_back(o);
      }
    }
    // A fresh page that takes nothing would take nothing forever: the first
    // view goes out whole.
    if (part.empty() && lastPartEmpty && !still.empty()) {
      TrvlComponent* o = still.front();
      if (auto* s = dynamic_cast<TrvlStretcheable*>(o)) {
        o->SetHeight(rest[o]);
        // At least 1e6 lets the whole remaining text go out in this part.
        s->SplitAt(std::max(rest[o], 1e6));
      }
      o->SetTop(std::max(0.0, std::min(o->Top(), space)));
      part.push_back(o);
      still.erase(still.begin());
    }
    lastPartEmpty = part.empty();
    // Parts of text views that continue are in `part` and in `still`.
    std::vector<TrvlComponent*> done;
    for (TrvlComponent* o : part)
      if (std::find(still.begin(), still.end(), o) == still.end()) done.push_back(o);
    double partHeight = 0;
    for (TrvlComponent* o : part) partHeight = std::max(partHeight, o->Top() + o->Height());
    // Only the last part aligns bottom-aligned views to its bottom and fills MaxHeight views down
    // to it.
    if (still.empty()) {
      for (TrvlComponent* o : part) {
        auto* v = dynamic_cast<TrvlView*>(o);
        if (v && v->Align == baBottom) o->SetTop(partHeight - o->Height());
        if (auto* s = dynamic_cast<TrvlStretcheable*>(o); s && s->StretchMode == smMaxHeight)
          o->SetHeight(std::max(0.0, partHeight - o->Top()));
      }
    }
    // Only the part's views are visible while the band is added to the pages; the pending views
    // are made visible again afterwards.
    for (TrvlComponent* c : all) c->SetVisible(false);
    for (TrvlComponent* o : part) o->SetVisible(true);
    band->SetHeight(partHeight);
    band->SetLeft(CurX);
    band->SetTop(CurY);
    // An empty part adds nothing, but the column still changes.
    if (!part.empty()) {
      pages.AddObject(band);
      band->Overflow = true;
    }
    for (TrvlComponent* o : pending) o->SetVisible(true);
    CurY += partHeight;
    activeBand_ = band;
    pending = still;
    if (!pending.empty()) {
      report.ProcessMessages();
      NewColumn();
      for (TrvlComponent* o : pending) {
        // Tops become relative to the new part; for example, a top of 150 with 120 of space
        // becomes 30.
        o->SetTop(std::max(0.0, o->Top() - space));
        if (dynamic_cast<TrvlStretcheable*>(o)) o->SetHeight(rest[o]);
      }
    }
    space = FreeSpace();
  }
}
