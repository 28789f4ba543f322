// The band tree of a page and the data loop over it: data bands with their
// headers, footers, groups and details.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlView.h"
#include "rvs_exception.h"
#include "rvs_script.h"

namespace {

// Sets a flag for the lifetime of the guard and puts the previous value back in the destructor, so
// the old value returns even when the guarded call throws; OutputVSlices uses it to suppress
// reprints while it starts a page.
struct FlagGuard {
  bool& flag;
  bool old;
  FlagGuard(bool& f, bool value) : flag(f), old(f) { flag = value; }
  ~FlagGuard() { flag = old; }
};

// Depends on the data band kinds being consecutive in the enum, from bkMasterData up to
// bkDataBand6 inclusive.
bool IsDataKind(int kind) { return kind >= bkMasterData && kind <= bkDataBand6; }
// Nesting depth of a data band: bkMasterData gives 1 and each following data kind one more, so the
// kind right after it gives 2.
int Level(const TrvlBand* band) { return band->BandNumber() - bkMasterData + 1; }

}  // namespace

// A band keeps its details in its own list; any other owner (the page) gets a list in
// pageDetails_, which operator[] creates empty on first use.
std::vector<TrvlBand*>& TrvlEngine::DetailsOf(TrvlComponent* owner) {
  if (auto* band = dynamic_cast<TrvlBand*>(owner)) return band->Details;
  return pageDetails_[owner];
}

// Null for a band that was never registered in bands_ and for one registered without a row source;
// callers skip such bands.
TrvlDataSet* TrvlEngine::DataOf(TrvlBand* band) {
  auto it = bands_.find(band);
  return it == bands_.end() ? nullptr : it->second.Data;
}

// The chain is stored on the outermost group header only, so the lookup goes through GroupBand; an
// empty chain is reported as null, like no group.
const std::vector<TrvlBand*>* TrvlEngine::ChainOf(TrvlBand* dataBand) {
  if (!dataBand->GroupBand) return nullptr;
  auto it = bands_.find(dataBand->GroupBand.get());
  return it == bands_.end() || it->second.Chain.empty() ? nullptr : &it->second.Chain;
}

void TrvlEngine::PrepareBandTree(TrvlReportPage* page, bool vertical) {
  TrvlReport& report = Report();
  page->AlignChildren();
  // Horizontal and vertical passes fill separate detail lists for the page; clearing makes a
  // repeated build start from nothing.
  std::vector<TrvlBand*>& details = vertical ? pageVDetails_[page] : pageDetails_[page];
  details.clear();
  std::vector<TrvlBand*> verticals;
  if (vertical) {
    // Leftmost Left of all vertical bands, -1 while none is found, clamped to 0 when the page has
    // none.
    double left = -1;
    for (TrvlComponent* c : page->Objects())
      if (auto* b = dynamic_cast<TrvlBand*>(c); b && b->Vertical && (left < 0 || b->Left() < left)) left = b->Left();
    vFirstLeft_[page] = std::max(0.0, left);
  }
  // Only the horizontal pass collects vertical bands, so in the vertical pass `verticals` stays
  // empty and no views are moved.
  if (!vertical)
    for (TrvlComponent* c : page->Objects())
      if (auto* band = dynamic_cast<TrvlBand*>(c); band && band->Vertical) verticals.push_back(band);
  std::vector<TrvlBand*> list;
  for (TrvlComponent* c : std::vector<TrvlComponent*>(page->Objects())) {
    auto* band = dynamic_cast<TrvlBand*>(c);
    if (!band || band->Vertical != vertical) continue;
    band->Details.clear();
    band->HeaderBand = nullptr;
    band->FooterBand = nullptr;
    band->GroupBand = nullptr;
    band->HostsVBands = false;
    // Every build starts the band's state from defaults, dropping the chain, row source and
    // condition value of an earlier build.
    BandState& state = bands_[band];
    state = BandState{};
    if (auto* data = dynamic_cast<TrvlDataBand*>(band)) {
      state.Data = data->DataSet();
      // A data band with no data set but a positive RowCount reads from its own row source,
      // limited to RowCount records.
      if (!state.Data && data->RowCount() > 0) {
        state.Data = &data->RowSource();
        data->RowSource().RangeEndCount = data->RowCount();
      }
    }
    const int kind = band->BandNumber();
    // Views of a horizontal band that lie within a vertical band print
    // with that vertical band, once per column it makes.
    if (!vertical && kind != bkOverlay && !verticals.empty()) {
      // Iterates over a copy because SetParent takes the view out of this band's object list.
      for (TrvlComponent* view : std::vector<TrvlComponent*>(band->Objects())) {
        for (TrvlBand* v : verticals) {
          // The view must lie fully inside the vertical band horizontally, with a tolerance of
          // 0.0001 on each edge; only the first band that contains it takes it.
          if (view->Left() < v->Left() - 0.0001 || view->Left() + view->Width() > v->Left() + v->Width() + 0.0001)
            continue;
          // The view's Left becomes relative to the vertical band, and homeBand_ remembers its
          // horizontal band so ShowVBand copies it only while that band is the host.
          const double left = view->Left() - v->Left();
          view->SetParent(v);
          view->SetLeft(left);
          homeBand_[view] = band;
          band->HostsVBands = true;
          break;
        }
      }
    }
    // Only kinds from bkHeader to bkGroupFooter take part in the structure; the rest of the code
    // relies on that enum range.
    if (kind >= bkHeader && kind <= bkGroupFooter) list.push_back(band);
  }
  // By top, as the designer shows them; bands at the same place keep the
  // order of the page.
  auto key = [vertical](const TrvlBand* b) {
    char text[32];
    // Positions are rounded to two decimals, so tops of 10.004 and 10.001 both give 10.00, count
    // as the same place and keep page order under the stable sort.
    std::snprintf(text, sizeof text, "%9.2f", vertical ? b->Left() : b->Top());
    return std::stod(text);
  };
  std::stable_sort(list.begin(), list.end(), [&](const TrvlBand* a, const TrvlBand* b) { return key(a) < key(b); });
  for (size_t i = 1; i < list.size(); ++i)
    if (key(list[i]) == key(list[i - 1]))
      Warnings.push_back("Bands " + list[i - 1]->Name() + " and " + list[i]->Name() +
                         " are at the same place; they are printed in page order");
  // Records an error with the resource text and the band name; the build goes on.
  auto error = [&](const char* key, const TrvlBand* band) { report.Errors.Add(TrvlResources::Instance().Get(key) + " " + band->Name()); };
  auto remove = [&](TrvlBand* band) { list.erase(std::find(list.begin(), list.end(), band)); };

  // Groups: chains of headers and the data band they belong to.
  for (size_t i = 0; i < list.size(); ++i) {
    // A chain starts only at a group header that does not follow another one, so consecutive
    // headers form one chain; e.g. GH1, GH2, Header, MasterData gives the chain {GH1, GH2} and
    // makes GH1 the GroupBand of MasterData.
    if (list[i]->BandNumber() != bkGroupHeader || (i > 0 && list[i - 1]->BandNumber() == bkGroupHeader)) continue;
    std::vector<TrvlBand*> chain;
    size_t j = i;
    while (j < list.size() && list[j]->BandNumber() == bkGroupHeader) chain.push_back(list[j++]);
    while (j < list.size() && !IsDataKind(list[j]->BandNumber())) ++j;
    if (j < list.size()) {
      list[j]->GroupBand = chain.front();
      bands_[chain.front()].Chain = chain;
    } else {
      // Headers with no data band anywhere after them are reported on the first header of the
      // chain.
      error("enUnconnGroup", chain.front());
    }
  }
  // Each group footer pairs with the nearest group header before it, and both leave the list; for
  // GH1 GH2 Data GF_a GF_b, GF_a pairs with GH2, leaving GH1 Data GF_b, and then GF_b pairs with
  // GH1. The chains stored above keep the removed headers.
  for (size_t i = 0; i < list.size();) {
    TrvlBand* footer = list[i];
    if (footer->BandNumber() != bkGroupFooter) {
      ++i;
      continue;
    }
    size_t h = i;
    while (h > 0 && list[h - 1]->BandNumber() != bkGroupHeader) --h;
    // No group header before this footer: it stays and is reported below.
    if (h == 0) {
      ++i;
      continue;
    }
    TrvlBand* header = list[h - 1];
    header->FooterBand = footer;
    remove(footer);
    remove(header);
    i = h - 1;
  }
  for (TrvlBand* band : std::vector<TrvlBand*>(list)) {
    // Headers without a footer leave the list without an error; they still belong to their chain.
    if (band->BandNumber() == bkGroupHeader) remove(band);
    else if (band->BandNumber() == bkGroupFooter) {
      error("enUnconnGFooter", band);
      remove(band);
    }
  }
  // Headers and footers of data bands.
  for (size_t i = 0; i < list.size(); ++i) {
    TrvlBand* band = list[i];
    if (!IsDataKind(band->BandNumber())) continue;
    if (i + 1 < list.size() && list[i + 1]->BandNumber() == bkFooter) {
      band->FooterBand = list[i + 1];
      list.erase(list.begin() + static_cast<long>(i) + 1);
    }
    if (i > 0 && list[i - 1]->BandNumber() == bkHeader) {
      band->HeaderBand = list[i - 1];
      list.erase(list.begin() + static_cast<long>(i) - 1);
      --i;
    }
  }
  for (TrvlBand* band : std::vector<TrvlBand*>(list)) {
    if (band->BandNumber() == bkHeader || band->BandNumber() == bkFooter) {
      error("enUnconnHeader", band);
      remove(band);
    }
  }
  // Nesting: each master with the details that follow it.
  std::function<void(TrvlBand*, size_t)> attach = [&](TrvlBand* parent, size_t at) {
    const int level = Level(parent);
    // Six levels is the deepest nesting; a band at level 6 takes no details.
    if (level >= 6) return;
    while (at < list.size()) {
      TrvlBand* band = list[at];
      const int l = Level(band);
      if (l == level + 1) {
        list.erase(list.begin() + static_cast<long>(at));
        if (DataOf(band)) parent->Details.push_back(band);
        attach(band, at);
      } else if (l <= level) {
        return;
      } else {
        ++at;
      }
    }
  };
  // Each master data band becomes a top-level detail of the page; non-master bands left at this
  // level stay in the list.
  for (size_t i = 0; i < list.size();) {
    TrvlBand* band = list[i];
    if (band->BandNumber() != bkMasterData) {
      ++i;
      continue;
    }
    list.erase(list.begin() + static_cast<long>(i));
    if (DataOf(band)) details.push_back(band);
    attach(band, i);
  }
  // Whatever no master or parent took is out of place.
  for (TrvlBand* band : list) error("enBandPos", band);
}

// Walks the detail data sets (First/Next) and fires OnMasterDetail, so their positions change;
// ShowBands calls First again before printing. A data band without details counts as having data,
// any other owner without details does not.
bool TrvlEngine::HasData(TrvlComponent* owner, bool printIfEmpty) {
  if (printIfEmpty) return true;
  std::vector<TrvlBand*>& details = DetailsOf(owner);
  bool result = dynamic_cast<TrvlDataBand*>(owner) && details.empty();
  for (TrvlBand* detail : details) {
    TrvlDataSet* data = DataOf(detail);
    if (!data) continue;
    DoEvent(static_cast<TrvlDataBand*>(detail)->OnMasterDetail, detail);
    data->First();
    while (!data->Eof()) {
      if (HasData(detail, static_cast<TrvlDataBand*>(detail)->PrintIfDetailEmpty)) {
        result = true;
        break;
      }
      data->Next();
    }
    if (result) break;
  }
  return result;
}

void TrvlEngine::ResetRepeatedValues(TrvlBand* band) {
  for (TrvlComponent* c : band->Objects())
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) memo->ResetRepeated();
}

// The recursive data loop: for each detail band of the owner it prints header, group headers, rows
// with their own details, group footers and footer. `y` keeps CurY at the start of the row so
// multi-column bands can go back to it.
void TrvlEngine::ShowBands(TrvlComponent* owner) {
  TrvlReport& report = Report();
  report.ProcessMessages();
  if (report.Terminated()) return;
  double y = CurY;
  int columnMark = 0, footerMark = 0;
  // A copy, so changes to the owner's detail list during printing do not disturb this loop.
  const std::vector<TrvlBand*> details = DetailsOf(owner);
  for (TrvlBand* detail : details) {
    auto* band = static_cast<TrvlDataBand*>(detail);
    TrvlDataSet* data = DataOf(band);
    if (!data) continue;
    const std::vector<TrvlBand*>* chainPtr = ChainOf(band);
    const std::vector<TrvlBand*> chain = chainPtr ? *chainPtr : std::vector<TrvlBand*>{};
    const bool groups = !chain.empty();
    TrvlBand* header = band->HeaderBand.get();
    TrvlBand* footer = band->FooterBand.get();
    data->First();
    band->RowNo = 1;
    band->RowNoTotal = 1;
    band->SetCurrentColumn(1);
    ResetRepeatedValues(band);
    bool first = true, printed = false;
    while (!data->Eof()) {
      if (HasData(band, band->PrintIfDetailEmpty)) {
        if (first) {
          // With KeepHeader, the hold starts before the header and ends after the first row
          // (below), so header and first row move to a new page together; on the very first band
          // there is nothing above to split from.
          if (band->KeepHeader && header && !atFirstBand_) {
            holdHeader_ = true;
            StartHold(band);
          }
          AddReprint(header);
          ShowBand(header);
          if (band->KeepTogether) StartHold(band);
        } else if (!groups && band->KeepTogether) {
          StartHold(band);
        }
        if (groups) {
          if (first) ShowGroupHeaders(band, chain, true, 0);
          else CheckGroups(band, chain, y, columnMark);
        }
        if (band->KeepFooter) footerMark = report.PreviewPages().ObjectMark();
        if (band->Columns > 1 && band->ColumnIndex() == 1) columnMark = report.PreviewPages().ObjectMark();
        y = CurY;
        curRowNo_ = band->RowNo;
        curRowNoTotal_ = band->RowNoTotal;
        ShowBand(band);
        for (auto& listener : RowListeners) listener(*band);
        if (first && band->KeepHeader && header) EndHold(band);
        // Path of enclosing rows by band name and total row number, used by ApplyDrillDown to
        // build keys while nested bands print; popped when they are done.
        rowPath_.emplace_back(band->Name(), band->RowNoTotal);
        ++band->RowNo;
        ++band->RowNoTotal;
        NextDataColumn(band, columnMark, y);
        AddBandOutline(band);
        ShowBands(band);
        rowPath_.pop_back();
        BandOutlineUp(band);
        first = false;
        printed = true;
      }
      atFirstBand_ = false;
      if (band->FooterAfterEach) ShowBand(footer);
      if (!groups && band->KeepTogether) EndHold(band);
      data->Next();
      // With RowCount 3 the third row leaves RowNo at 4, which ends the loop.
      if ((band->RowCount() > 0 && band->RowCount() < band->RowNo) || report.Terminated()) break;
    }
    // Moving to the last column lets NextDataColumn place CurY below the lowest column before the
    // footer.
    band->SetCurrentColumn(band->Columns);
    NextDataColumn(band, columnMark, y);
    if (printed) {
      if (groups) ShowGroupFooters(chain, 0, band);
      if (!band->FooterAfterEach) {
        if (band->KeepFooter) StartHold(band, footerMark);
        holdFooter_ = true;
        // holdFooter_ must not stay set if printing the footer throws, so it is cleared before
        // rethrowing.
        try {
          ShowBand(footer);
        } catch (...) {
          holdFooter_ = false;
          throw;
        }
        if (band->KeepFooter) EndHold(band);
        holdFooter_ = false;
      }
      RemoveReprint(header);
      if (groups && band->KeepTogether) EndHold(band);
    }
    if (report.Terminated()) return;
    atFirstBand_ = false;
  }
}

// Headers before `from` are untouched. When not initial, the header at `from` counts up and each
// inner header is set to 0 and then counted to 1, so for two levels from 0 the outer RowNo goes
// from 2 to 3 and the inner restarts at 1; RowNoTotal never restarts.
void TrvlEngine::ShowGroupHeaders(TrvlDataBand* band, const std::vector<TrvlBand*>& chain, bool initial,
                                  size_t from) {
  TrvlReport& report = Report();
  for (size_t i = from; i < chain.size(); ++i) {
    TrvlBand* g = chain[i];
    if (initial) {
      g->RowNo = 1;
      g->RowNoTotal = 1;
      ResetRepeatedValues(g);
    } else {
      ++g->RowNo;
      if (i + 1 < chain.size()) chain[i + 1]->RowNo = 0;
      ++g->RowNoTotal;
    }
  }
  // Visibility has to be decided before the headers print.
  ApplyDrillDown(band, chain);
  for (size_t i = from; i < chain.size(); ++i) {
    auto* g = static_cast<TrvlGroupHeader*>(chain[i]);
    curRowNo_ = g->RowNo;
    curRowNoTotal_ = g->RowNoTotal;
    report.CurrentObject = g->Name();
    // Stored so CheckGroups can see when the condition changes.
    bands_[g].ConditionValue = report.Calc(g->Condition);
    if (g->KeepTogether) StartHold(g);
    ShowBand(g);
    AddBandOutline(g);
    AddReprint(g);
  }
}

// Handles only the outermost header whose condition changed; inner levels restart through
// ShowGroupHeaders from that index. Values compare as strings and two nulls are equal, so 1 and
// "1" count as the same group.
void TrvlEngine::CheckGroups(TrvlDataBand* band, const std::vector<TrvlBand*>& chain, double rowStartY,
                             int columnMark) {
  TrvlReport& report = Report();
  ApplyDrillDown(band, chain);
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* g = static_cast<TrvlGroupHeader*>(chain[i]);
    report.CurrentObject = g->Name();
    Variant value = report.Calc(g->Condition);
    const Variant& old = bands_[g].ConditionValue;
    const bool same = (value.IsNull() && old.IsNull()) ||
                      (!value.IsNull() && !old.IsNull() && value.AsString() == old.AsString());
    if (same) continue;
    band->SetCurrentColumn(band->Columns);
    NextDataColumn(band, columnMark, rowStartY);
    TrvlDataSet* data = DataOf(band);
    bool movedBack = false;
    try {
      // Stepping back one record lets the footers evaluate on the last record of the group that
      // ended; the source is moved forward again afterwards.
      data->Prior();
      movedBack = true;
    } catch (const Exception&) {
      // A source that cannot go back stays where it is.
    }
    ShowGroupFooters(chain, i, band);
    if (movedBack) data->Next();
    ShowGroupHeaders(band, chain, false, i);
    band->RowNo = 1;
    ResetRepeatedValues(band);
    break;
  }
}

void TrvlEngine::ShowGroupFooters(const std::vector<TrvlBand*>& chain, size_t from, TrvlDataBand* band) {
  // Footers close innermost first, down to index `from`.
  for (size_t i = chain.size(); i-- > from;) {
    auto* g = static_cast<TrvlGroupHeader*>(chain[i]);
    if (TrvlBand* footer = g->FooterBand.get()) {
      auto* groupFooter = dynamic_cast<TrvlGroupFooter*>(footer);
      // RowNo is one past the rows printed since the group started, so below 3 means at most one
      // row: the footer is not printed and its totals are only reset.
      if (groupFooter && groupFooter->HideIfSingleDataRecord && band->RowNo < 3) totals_.ResetBand(footer);
      else ShowBand(footer);
    }
    BandOutlineUp(g);
    RemoveReprint(g);
    if (g->KeepTogether) EndHold(g);
  }
}

// The key joins the enclosing rows and this header, e.g. path {("A", 3)} and header G at
// RowNoTotal 2 give "A.3.G.2". A key in DrillState means expanded, and ExpandDrillDown inverts
// this. A collapsed header hides the inner headers and their footers, the data band, and its own
// child and footer unless told to show them; later headers are not examined.
void TrvlEngine::ApplyDrillDown(TrvlDataBand* band, const std::vector<TrvlBand*>& chain) {
  const std::set<std::string>& state = Report().DrillState;
  for (size_t i = 0; i < chain.size(); ++i) {
    auto* g = static_cast<TrvlGroupHeader*>(chain[i]);
    if (!g->DrillDown) continue;
    std::string key;
    for (const auto& [name, row] : rowPath_) key += name + "." + std::to_string(row) + ".";
    key += g->Name() + "." + std::to_string(g->RowNoTotal);
    g->DrillName = key;
    bool expanded = state.count(key) != 0;
    if (g->ExpandDrillDown) expanded = !expanded;
    if (TrvlBand* child = g->Child(); child && !g->ShowChildIfDrillDown) child->SetVisible(expanded);
    for (size_t j = i + 1; j < chain.size(); ++j) {
      chain[j]->SetVisible(expanded);
      if (chain[j]->FooterBand) chain[j]->FooterBand->SetVisible(expanded);
    }
    band->SetVisible(expanded);
    if (!g->ShowFooterIfDrillDown && g->FooterBand) g->FooterBand->SetVisible(expanded);
    if (!expanded) break;
  }
}

// A column that is not the last returns CurY to the row start. After the last one, CurY goes below
// the lowest column if that still fits above the page footer or the page height is endless;
// otherwise a new column starts, and when nothing is held the objects printed since columnMark are
// cut and pasted there, with CurY moved down by the height of that row set.
void TrvlEngine::NextDataColumn(TrvlDataBand* band, int columnMark, double rowStartY) {
  if (band->Columns < 2) return;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  band->ColumnBottom = std::max(band->ColumnBottom, CurY);
  if (band->ColumnIndex() < band->Columns) {
    CurY = rowStartY;
  } else if (band->ColumnBottom <= PageHeight - FooterHeight() || (templatePage_ && templatePage_->EndlessHeight)) {
    CurY = band->ColumnBottom;
  } else if (holding_) {
    NewColumn();
  } else {
    pages.CutTail(columnMark);
    NewColumn();
    pages.PasteTail(CurY, CurX);
    CurY += band->ColumnBottom - rowStartY;
  }
  if (band->Visible()) band->SetCurrentColumn(band->ColumnIndex() + 1);
}

// ------------------------------------------------------------------ vertical bands

// The vertical bands of the page, filled for the current row of `host`: each
// column adds copies of the host's views that lie within it.
void TrvlEngine::RunVerticalHost(TrvlBand* host) {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  // OwnObjectCount records the host's own views before any copies are added. vSlices_ collects
  // object counts of the host at each page break, starting with 0 and ending with the final count,
  // so each pair of neighbours bounds the copies of one page.
  vHost_ = host;
  host->OwnObjectCount = static_cast<int>(host->Objects().size());
  host->AllowSplit = false;
  const int page = pages.WritePage;
  vReprints_.clear();
  vSlices_ = {0};
  CurVColumn = 0;
  // The first column goes where the leftmost vertical band was designed
  // (the host's own views to its left stay visible beside the columns).
  CurX = vFirstLeft_[templatePage_];
  ShowVBands(pageVDetails_[templatePage_]);
  vSlices_.push_back(host->Objects().size());
  // The host is output from the page where its columns started.
  pages.WritePage = page;
}

// Like ShowBands without emptiness checks, holds or columns; CheckGroups gets 0 for row start and
// column mark.
void TrvlEngine::ShowVBands(const std::vector<TrvlBand*>& list) {
  TrvlReport& report = Report();
  for (TrvlBand* b : std::vector<TrvlBand*>(list)) {
    auto* band = static_cast<TrvlDataBand*>(b);
    TrvlDataSet* data = DataOf(band);
    if (!data) continue;
    const std::vector<TrvlBand*>* chainPtr = ChainOf(band);
    const std::vector<TrvlBand*> chain = chainPtr ? *chainPtr : std::vector<TrvlBand*>{};
    TrvlBand* header = band->HeaderBand.get();
    TrvlBand* footer = band->FooterBand.get();
    data->First();
    band->RowNo = 1;
    band->RowNoTotal = 1;
    band->SetCurrentColumn(1);
    curRowNo_ = band->RowNo;
    curRowNoTotal_ = band->RowNoTotal;
    ResetRepeatedValues(band);
    bool first = true, printed = false;
    while (!data->Eof()) {
      if (first) {
        ShowBand(header);
        // Headers marked ReprintOnNewPage are repeated by ShowVBand at each page the columns
        // reach, until their band is finished.
        if (header && header->ReprintOnNewPage) vReprints_.push_back(header);
      }
      if (!chain.empty()) {
        if (first) ShowGroupHeaders(band, chain, true, 0);
        else CheckGroups(band, chain, 0, 0);
      }
      curRowNo_ = band->RowNo;
      curRowNoTotal_ = band->RowNoTotal;
      ShowBand(band);
      for (auto& listener : RowListeners) listener(*band);
      ++band->RowNo;
      ++band->RowNoTotal;
      ShowVBands(band->Details);
      if (band->FooterAfterEach) ShowBand(footer);
      first = false;
      printed = true;
      data->Next();
      if ((band->RowCount() > 0 && band->RowCount() < band->RowNo) || report.Terminated()) break;
    }
    if (!chain.empty()) ShowGroupFooters(chain, 0, band);
    if (printed) {
      vReprints_.erase(std::remove(vReprints_.begin(), vReprints_.end(), header), vReprints_.end());
      if (!band->FooterAfterEach) ShowBand(footer);
    }
  }
}

// One column of the vertical layout: the views of the host within this band
// are evaluated and copied into the host, CurX to the right.
void TrvlEngine::ShowVBand(TrvlBand* band) {
  TrvlReport& report = Report();
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  if (!vHost_) return;
  const int kind = band->BandNumber();
  // Counts data columns only; the count is the column index given to the totals.
  if (IsDataKind(kind)) ++CurVColumn;
  activeBand_ = kind == bkFooter || kind == bkGroupFooter ? band : vHost_;
  UpdateCounters();
  report.CurrentObject = band->Name();
  band->BeforePrint();
  BeforePrintNotify(band);
  if (band->Visible()) {
    // Past the page width the page grows when its width is endless; otherwise the columns continue
    // on the next page at CurX 0, a slice boundary is recorded and the reprint headers come first.
    if (PageWidth < band->Width() + CurX) {
      if (templatePage_->EndlessWidth) {
        PageWidth += band->Width();
      } else {
        if (pages.WritePage + 1 < pages.Count()) ++pages.WritePage;
        else pages.AddPage(templatePage_);
        CheckPageLimit();
        CurX = 0;
        vSlices_.push_back(vHost_->Objects().size());
        for (TrvlBand* r : std::vector<TrvlBand*>(vReprints_)) ShowBand(r);
      }
    }
    for (TrvlComponent* c : std::vector<TrvlComponent*>(band->Objects())) {
      auto home = homeBand_.find(c);
      auto* rc = dynamic_cast<TrvlReportComponent*>(c);
      // Only views moved from the current host are copied; the copy goes into the host, shifted by
      // CurX.
      if (!rc || home == homeBand_.end() || home->second != vHost_) continue;
      report.CurrentObject = c->Name();
      rc->BeforePrint();
      BeforePrintNotify(c);
      if (c->Visible()) {
        rc->FetchData();
        if (auto* view = dynamic_cast<TrvlView*>(c)) DoEvent(view->OnAfterData, c);
      }
      if (TrvlComponent* copy = CopyComponent(*c, vHost_)) copy->SetLeft(c->Left() + CurX);
      rc->AfterPrint();
    }
    CurX += band->Width();
  }
  AfterPrintNotify(band);
  band->AfterPrint();
  // A data column feeds the host's totals for that column; a footer resets its totals once it was
  // output.
  if (IsDataKind(kind)) totals_.AddRow(vHost_, CurVColumn);
  else if (kind == bkFooter || kind == bkGroupFooter) totals_.ResetBand(band);
}

// The host goes out once per page its columns reached, each time with the
// copies made for that page.
void TrvlEngine::OutputVSlices(TrvlBand* host) {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  // With slices {0, 5, 9} the host goes out twice: first with objects 0 to 4, then, after a new
  // page with reprints suppressed, with objects 5 to 8, followed by EndPage. The host's own views
  // are only in the first slice. A single slice needs no page calls.
  const std::vector<size_t> slices = vSlices_;
  pages.NextPageMode = npReuse;
  const int page = pages.WritePage;
  const double y = CurY;
  const std::vector<TrvlComponent*> all = host->Objects();
  std::vector<bool> visible;
  for (TrvlComponent* c : all) visible.push_back(c->Visible());
  // Restores every object's visibility when the function leaves, also when output throws.
  struct Restore {
    const std::vector<TrvlComponent*>& all;
    const std::vector<bool>& visible;
    ~Restore() {
      for (size_t i = 0; i < all.size(); ++i) all[i]->SetVisible(visible[i]);
    }
  } restore{all, visible};
  for (size_t j = 0; j + 1 < slices.size(); ++j) {
    for (size_t i = 0; i < all.size(); ++i) all[i]->SetVisible(visible[i] && i >= slices[j] && i < slices[j + 1]);
    host->SetTop(y);
    pages.AddObject(host);
    if (j + 2 < slices.size()) {
      FlagGuard suppress(suppressReprints_, true);
      NewPage();
    } else if (slices.size() > 2) {
      EndPage();  // the last page the columns reached gets its footers
    }
  }
  // Writing returns to the page and position where the host started, and later output appends
  // pages again.
  pages.WritePage = page;
  CurY = y;
  pages.NextPageMode = npAppend;
}
