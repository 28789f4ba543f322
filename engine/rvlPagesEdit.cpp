// Blocks moved to another page or column while building, and the page
// editing of the preview: inserting, deleting and replacing pages and
// appending another report's pages.
#include <cmath>

#include "rvlBand.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvs_floattext.h"

namespace {
// True when the attribute appears in the element's text at all, whatever its value.
bool HasAttribute(const TrvlXMLItem& item, std::string_view name) {
  return FindXMLAttributeValue(item.Text, name) != std::string::npos;
}
}  // namespace

// ------------------------------------------------------------ blocks

int TrvlPreviewPages::ObjectMark() {
  // The number of elements on the page being written, or 0 without one; CutTail takes it back as
  // the place to cut from.
  TrvlXMLItem* page = CurrentPageItem();
  return page ? page->Count() : 0;
}

void TrvlPreviewPages::CutTail(int position) {
  TrvlXMLItem* page = CurrentPageItem();
  if (!page) return;
  TrvlXMLItem* held = Section("cutted");
  // A negative mark cuts the whole page. Each pass moves the element at that place into the held
  // section, until only the first `position` elements remain.
  position = std::max(position, 0);
  while (page->Count() > position) held->AddItem(page->Items(position));
}

// The held elements keep their places relative to the first one, which goes
// to (x, y). A position the element does not hold is its source's.
void TrvlPreviewPages::PasteTail(double y, double x) {
  TrvlXMLItem* root = doc_.Root();
  int at = root->Find("cutted");
  if (at < 0) return;
  TrvlXMLItem* held = root->Items(at);
  TrvlXMLItem* page = CurrentPageItem();
  if (page && held->Count() > 0) {
    auto position = [this](const TrvlXMLItem& item, bool left) {
      double v = 0;
      if (NumberAttribute(item, left ? "l" : "t", v)) return v;
      const TrvlComponent* source = dictionary_.GetObject(item.Name);
      return source ? (left ? source->Left() : source->Top()) : 0.0;
    };
    // The offset comes from the first held element: first at l=10, t=200 pasted at x=0, y=50 gives
    // dx=-10, dy=-150, so another at l=30, t=220 lands at 20, 70.
    const double dx = x - position(*held->Items(0), true), dy = y - position(*held->Items(0), false);
    while (held->Count() > 0) {
      TrvlXMLItem* item = held->Items(0);
      const TrvlComponent* source = dictionary_.GetObject(item->Name);
      double l = position(*item, true) + dx, t = position(*item, false) + dy;
      // A position is written only if the element already had one, has no source, or now differs
      // from its source, so an element landing on its source place stays compact.
      if (HasAttribute(*item, "l") || !source || l != source->Left()) item->SetAttribute("l", FloatToText(l));
      if (HasAttribute(*item, "t") || !source || t != source->Top()) item->SetAttribute("t", FloatToText(t));
      page->AddItem(item);
    }
  }
  // The held section goes even when nothing could be pasted (no current page), so its elements are
  // dropped.
  root->Delete(root->IndexOf(held));
}

// True when an element of the current page has this band as its source's twin; for page and column
// footers, any band of the same kind counts.
bool TrvlPreviewPages::BandOnCurPage(TrvlBand* band) {
  TrvlXMLItem* page = CurrentPageItem();
  if (!page || !band) return false;
  const int kind = band->BandNumber();
  const bool footer = kind == bkPageFooter || kind == bkColumnFooter;
  for (int i = 0; i < page->Count(); ++i) {
    const TrvlComponent* source = dictionary_.GetObject(page->Items(i)->Name);
    if (!source) continue;
    if (source->Twin.get() == band) return true;
    auto* sourceBand = dynamic_cast<const TrvlBand*>(source);
    if (footer && sourceBand && sourceBand->BandNumber() == kind) return true;
  }
  return false;
}

// The lowest band bottom on the current page, reading l, t, h from the element and falling back to
// the source's values; 0 on an empty page or none.
double TrvlPreviewPages::BottomOfBands(double x) {
  TrvlXMLItem* page = CurrentPageItem();
  double bottom = 0;
  if (!page) return bottom;
  for (int i = 0; i < page->Count(); ++i) {
    const TrvlXMLItem& item = *page->Items(i);
    auto* band = dynamic_cast<const TrvlBand*>(dictionary_.GetObject(item.Name));
    if (!band) continue;
    const int kind = band->BandNumber();
    if (kind == bkPageFooter || kind == bkOverlay) continue;
    double left = band->Left(), top = band->Top(), height = band->Height();
    NumberAttribute(item, "l", left);
    NumberAttribute(item, "t", top);
    NumberAttribute(item, "h", height);
    // x of 0 means every column; otherwise only bands starting at x count, except page headers and
    // report titles, which span all columns.
    if (x == 0 || std::fabs(left - x) < 0.001 || kind == bkPageHeader || kind == bkReportTitle)
      bottom = std::max(bottom, top + height);
  }
  return bottom;
}

// ------------------------------------------------------------ editing

void TrvlPreviewPages::InsertBlankPage(int index) {
  // Only before an existing page: an index equal to Count() is refused, so this never appends.
  if (index < 0 || index >= Count()) return;
  auto added = std::make_unique<TrvlXMLItem>();
  added->Name = PageName(index);
  pages_.insert(pages_.begin() + index, PageSlot(std::move(added)));
  ClearCache();
}

void TrvlPreviewPages::DeletePage(int index) {
  // The last remaining page is never deleted.
  if (Count() < 2 || index < 0 || index >= Count()) return;
  pages_.erase(pages_.begin() + index);
  ClearCache();
}

void TrvlPreviewPages::ReplacePage(int index, TrvlReportPage* page) {
  if (!page || index < 0 || index >= Count()) return;
  PageSlot& slot = pages_[static_cast<size_t>(index)];
  // A slot whose page is swapped out gets a fresh element, which then holds the whole written
  // page.
  if (!slot.Item()) slot.SetItem(std::make_unique<TrvlXMLItem>());
  TrvlXMLItem* item = slot.Item();
  item->Unloadable = false;
  item->Clear();
  item->Loaded = true;
  writer_.WriteComponent(page, true, false, item);
  ClearCache();
}

namespace {
struct OutlineEntry {
  std::string Text;
  int Page = 0, Top = 0;
  std::vector<OutlineEntry> Children;
};

// Depth first from the outline's current level; each EnterItem is paired with a LevelUp so the
// level is back where it was for the next entry.
void Snapshot(TrvlCustomOutline& outline, std::vector<OutlineEntry>& out) {
  const int n = outline.OutlineCount();
  for (int i = 0; i < n; ++i) {
    OutlineEntry e;
    outline.GetItem(i, e.Text, e.Page, e.Top);
    outline.EnterItem(i);
    Snapshot(outline, e.Children);
    outline.LevelUp();
    out.push_back(std::move(e));
  }
}
}  // namespace

// The other report's pages are stored whole (they have no source copies
// here), then its outline follows with page numbers moved past this report's
// pages. The outline is read first, so appending a report to itself works.
void TrvlPreviewPages::AppendReport(TrvlReport& other) {
  TrvlCustomPreviewPages& from = other.PreviewPages();
  const int before = Count();
  const int n = from.Count();
  std::vector<OutlineEntry> entries;
  from.Outline().LevelRoot();
  Snapshot(from.Outline(), entries);
  PagesItem();
  for (int i = 0; i < n; ++i) {
    TrvlReportPage* page = from.GetPage(i);
    auto item = std::make_unique<TrvlXMLItem>();
    if (page) writer_.WriteComponent(page, true, false, item.get());
    else item->Name = "TrvlReportPage";
    pages_.push_back(PageSlot(std::move(item)));
  }
  struct Writer {
    TrvlPreviewPages& pages;
    int before;
    void Write(const std::vector<OutlineEntry>& list) {
      for (const OutlineEntry& e : list) {
        // Each entry goes on its page moved past this report's: with 5 pages before, an entry on
        // page 2 lands on page 7.
        pages.WritePage = before + e.Page;
        pages.StoreOutline().AddItem(e.Text, e.Top);
        Write(e.Children);
        pages.StoreOutline().LevelUp();
      }
    }
  } writer{*this, before};
  outline_.LevelRoot();
  writer.Write(entries);
  // Further writing continues on the last page.
  WritePage = Count() - 1;
  ClearCache();
}
