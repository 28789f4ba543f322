/*
 * Holds the pages a report build produces as an XML document, writing each built object as
 * differences from a copy of its template object. RegisterSourcePage and RegisterSourceObject make
 * those copies and their aliases. AddPage and AddObject then append elements, CachePicture moves
 * images into the picture cache, and UnloadCheck swaps older page XML out to a file. GetPage
 * rebuilds a page object from its element, read from the swap file when out, and keeps recent
 * pages in a cache bounded by count and decoded picture size. A pass mark records where the
 * current pass began so DiscardPassOutput can cut back to it, together with its outline entries
 * and logical page numbers.
 */
#include "rvlPreviewPages.h"

#include <charconv>
#include <cmath>

#include "rvlBand.h"
#include "rvlDMPClass.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_unicode.h"

namespace {
// A new page keeps its first two pages in memory; later ones may move out.
constexpr int kFirstUnloadablePage = 2;
// Four bytes per pixel for the back picture and every picture view; GetPage weighs cached pages
// against CachedPictureBytes with this.
size_t DecodedPictureBytes(TrvlReportPage& page) {
  size_t bytes = page.BackPicture().Picture.Image().Pixels.size() * 4;
  for (TrvlComponent* c : page.AllObjects())
    if (auto* picture = dynamic_cast<TrvlPictureView*>(c)) bytes += picture->Picture.Picture.Image().Pixels.size() * 4;
  return bytes;
}
// What one element adds to the estimate of built XML besides its texts.
constexpr int64_t kElementOverhead = 64;

// The number of a "page<n>" element, or -1.
int SourceIndexFromName(std::string_view name) {
  // At least one character must follow the prefix, which compares case-insensitively. Example:
  // "page3" gives 3, but "page3x" gives -1 because from_chars stops before the end.
  if (name.size() <= 4 || !SameTextFolded(name.substr(0, 4), "page")) return -1;
  int n = -1;
  auto [ptr, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
  if (ec != std::errc() || ptr != name.data() + name.size()) return -1;
  return n;
}

bool IsPageElementName(std::string_view name) {
  // Any name beginning with "page" in any case counts, including names such as "pages" that
  // SourceIndexFromName rejects.
  return name.size() >= 4 && SameTextFolded(name.substr(0, 4), "page") && !SameTextFolded(name, "TrvlReportPage");
}

// A whole number or real attribute ("." or "," as separator, blanks ignored).

// Clears the twin links of a source copy's tree.
void Unlink(TrvlComponent& copy) {
  // Only the copy side is cleared; FinishBuild calls this so copies stop pointing at template
  // objects.
  copy.Twin = nullptr;
  for (TrvlComponent* c : copy.Objects()) Unlink(*c);
}
}  // namespace

bool NumberAttribute(const TrvlXMLItem& item, std::string_view name, double& value) {
  try {
    std::string text = item.GetAttribute(name);
    // Empty or unparsable text, a non-finite value and an Exception from GetAttribute all give
    // false.
    return !text.empty() && TryTextToFloat(text, value) && std::isfinite(value);
  } catch (const Exception&) {
    return false;
  }
}

TrvlPreviewPages::TrvlPreviewPages(TrvlReport& report) : TrvlCustomPreviewPages(report), outline_(*this) {
  // Section children that the document reads are passed to TakeFromFile.
  doc_.TakeSectionChild = [this](const TrvlXMLItem& section, std::unique_ptr<TrvlXMLItem>& child) {
    TakeFromFile(section, child);
  };
  // Clear names the root and sets the defaults, so a new object starts as an empty prepared
  // report.
  Clear();
}

TrvlPreviewPages::~TrvlPreviewPages() {
  // Cached pages and copies go before the document and the dictionary.
  cache_.clear();
  sourceCopies_.clear();
}

void TrvlPreviewPages::ClearCache() { cache_.clear(); }

void TrvlPreviewPages::NoteError(const std::string& line) { Report().Errors.Add(line); }

void TrvlPreviewPages::TakeErrors(TrvsErrorList& errors) {
  for (const std::string& line : errors.Lines()) Report().Errors.Add(line);
  // The list is emptied so a later call cannot copy the same lines twice.
  errors.Clear();
}

// ------------------------------------------------------------ the document

TrvlXMLItem* TrvlPreviewPages::Section(std::string_view name) { return doc_.Root()->FindItem(name); }

TrvlXMLItem* TrvlPreviewPages::FindSection(std::string_view name) const {
  int i = doc_.Root()->Find(name);
  // Gives null when the root has no item of that name.
  return i < 0 ? nullptr : doc_.Root()->Items(i);
}

TrvlXMLItem* TrvlPreviewPages::PagesItem() {
  // Looked up once and remembered; Clear and DiscardPassOutput reset the pointer when the pages
  // section may go.
  if (!pagesItem_) pagesItem_ = Section("previewpages");
  return pagesItem_;
}

void TrvlPreviewPages::EnsureLoaded(TrvlXMLItem* item) {
  // Only unloadable items that are currently out are read back.
  if (item && item->Unloadable && !item->Loaded) doc_.LoadItem(item);
}

TrvlXMLItem* TrvlPreviewPages::PageItem(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  PageSlot& slot = pages_[static_cast<size_t>(index)];
  // A slot holding only a packed swap entry gets a fresh item read from the swap file.
  if (!slot.Item()) slot.SetItem(ReadPageCopy(index));
  EnsureLoaded(slot.Item());
  return slot.Item();
}

std::string TrvlPreviewPages::PageName(int index) const {
  const PageSlot& slot = pages_[static_cast<size_t>(index)];
  if (slot.Item()) return slot.Item()->Name;
  // A packed entry is offset << kSourceBits | source, so the low-bit mask gives back the source
  // page number.
  return "page" + std::to_string(slot.Swapped() & ((uint64_t{1} << kSourceBits) - 1));
}

std::unique_ptr<TrvlXMLItem> TrvlPreviewPages::ReadPageCopy(int index) {
  const PageSlot& slot = pages_[static_cast<size_t>(index)];
  auto copy = std::make_unique<TrvlXMLItem>();
  copy->Name = PageName(index);
  // The offset comes from the packed entry, unless the slot still holds its item, whose own text
  // and offset are used below.
  copy->SwapOffset = static_cast<int64_t>(slot.Swapped() >> kSourceBits);
  if (const TrvlXMLItem* item = slot.Item()) {
    copy->Text = item->Text;
    copy->SwapOffset = item->SwapOffset;
  }
  copy->Unloadable = true;
  copy->Loaded = false;
  doc_.LoadItem(copy.get());
  return copy;
}

bool TrvlPreviewPages::PageOut(int index) const {
  const PageSlot& slot = pages_[static_cast<size_t>(index)];
  const TrvlXMLItem* item = slot.Item();
  // A slot without an item is out, and so is an unloadable item that is not loaded.
  return !item || (item->Unloadable && !item->Loaded);
}

bool TrvlPreviewPages::PageInMemory(int index) const { return index >= 0 && index < Count() && !PageOut(index); }

uint64_t TrvlPreviewPages::SwappedEntry(const TrvlXMLItem& item, int sourceBits) {
  // An unloaded page packs into one number only if nothing is lost: it must be in the swap and
  // have no text or value of its own. Zero means it cannot be packed.
  if (!item.Unloadable || item.Loaded || !item.InSwap || !item.Text.empty() || !item.Value.empty()) return 0;
  const int source = SourceIndexFromName(item.Name);
  // Comparing with the rebuilt name rejects forms such as "Page3" or "page03", which would not
  // come back the same through PageName.
  if (source < 0 || source >= (1 << sourceBits) || item.Name != "page" + std::to_string(source)) return 0;
  // The offset must fit in 63 - sourceBits bits, so the packed value stays below 2^63.
  if (item.SwapOffset < 0 || item.SwapOffset >= (int64_t{1} << (63 - sourceBits))) return 0;
  return (static_cast<uint64_t>(item.SwapOffset) << sourceBits) | static_cast<uint64_t>(source);
}

void TrvlPreviewPages::UnloadPage(int index) {
  PageSlot& slot = pages_[static_cast<size_t>(index)];
  if (!slot.Item()) return;
  doc_.UnloadItem(slot.Item());
  // A nonzero entry is recorded in the slot through SetSwapped; otherwise the unloaded item stays
  // in the slot.
  if (const uint64_t entry = SwappedEntry(*slot.Item(), kSourceBits)) {
    slot.SetSwapped(entry);
  }
}

void TrvlPreviewPages::Clear() {
  // Cached pages and source copies go before the document and the dictionary, the same order the
  // destructor keeps.
  cache_.clear();
  sourceCopies_.clear();
  pages_.clear();
  numbers_.clear();
  doc_.Clear();
  doc_.Indented = true;  // one element per line, as templates
  doc_.Root()->Name = "preparedreport";
  pagesItem_ = nullptr;
  outline_.Reset();
  dictionary_.Clear();
  pictures_.Clear();
  WritePage = -1;
  builtSize_ = 0;
  logicalCounter_ = 0;
  passMark_ = {};
  LazyPages = false;
}

// ------------------------------------------------------------ source pages

int TrvlPreviewPages::SourceIndexOf(const TrvlComponent* templatePage) const {
  // Linear search over the source copies by their twin; a null template never matches.
  for (size_t i = 0; i < sourceCopies_.size(); ++i)
    if (templatePage && sourceCopies_[i]->Twin.get() == templatePage) return static_cast<int>(i);
  return -1;
}

std::string TrvlPreviewPages::SourceTextOf(TrvlComponent& copy) {
  std::string text(copy.ClassName());
  // Objects with csWholeDiff keep only the class name as their base text.
  if (!(copy.ComponentStyle & csWholeDiff)) text += writer_.WriteProperties(copy);
  return text;
}

// A copy of one object made through the serializer's text of it, created in
// `parentCopy` (or free for a page). A picture's image stays behind: built
// pages keep images in the picture cache.
TrvlComponent* TrvlPreviewPages::CopyObject(TrvlXMLSerializer& s, TrvlComponent& from, TrvlComponent* parentCopy) {
  auto* picture = dynamic_cast<TrvlPictureView*>(&from);
  // PictureStored is cleared while the properties are written, so the image is left out of the
  // text; it is put back on both the normal and the exception path.
  const bool stored = picture && picture->PictureStored;
  if (picture) picture->PictureStored = false;
  std::string text(from.ClassName());
  try {
    text += writer_.WriteProperties(from);
  } catch (...) {
    if (picture) picture->PictureStored = stored;
    throw;
  }
  if (picture) picture->PictureStored = stored;
  TrvlComponent* copy = s.ReadObjectText(parentCopy, text);
  // The copy takes the template object's name exactly, without the usual name checks.
  if (copy) copy->SetNameUnchecked(from.Name());
  return copy;
}

void TrvlPreviewPages::LinkCopy(TrvlComponent& templateObject, TrvlComponent& copy, const std::string& base,
                                int pageIndex) {
  // The twin links run both ways; AddObjectTo follows the template object's Twin to its copy when
  // writing differences.
  copy.Twin = &templateObject;
  templateObject.Twin = &copy;
  std::string alias =
      dictionary_.AddUnique(base, "Page" + std::to_string(pageIndex) + "." + copy.Name(), &copy);
  copy.Alias = alias;
  templateObject.Alias = alias;
  // SourceText is the copy's full text, the base that RebuildChildren reads an element's
  // differences on top of.
  copy.SourceText = SourceTextOf(copy);
}

namespace {
// "b" for bands, else the first letter of the name stem, lower-cased.
std::string AliasBase(const TrvlComponent& object, bool bandsApart) {
  // Bands get "b" only in CopyChildren. Example: a stem "Memo" gives "m", and an empty stem gives
  // "o".
  if (bandsApart && dynamic_cast<const TrvlBand*>(&object)) return "b";
  std::string stem = object.NameStem();
  char c = stem.empty() ? 'o' : stem[0];
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::string(1, c);
}
}  // namespace

void TrvlPreviewPages::CopyChildren(TrvlXMLSerializer& s, TrvlComponent& from, TrvlComponent& parentCopy,
                                    int pageIndex) {
  for (TrvlComponent* child : from.Objects()) {
    // Objects hidden from the build get no copy, and neither do their children.
    if (!(child->ComponentStyle & csBuildVisible)) continue;
    TrvlComponent* copy = CopyObject(s, *child, &parentCopy);
    if (!copy) continue;
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(copy)) {
      // Memo copies lose their data binding, so the base text names no data set or field.
      memo->DataSet = nullptr;
      memo->DataSetName.clear();
      memo->DataField.clear();
    }
    LinkCopy(*child, *copy, AliasBase(*child, true), pageIndex);
    CopyChildren(s, *child, *copy, pageIndex);
  }
}

void TrvlPreviewPages::RegisterSourcePage(TrvlReportPage* templatePage) {
  if (!templatePage) return;
  TrvlXMLSerializer s;
  // A copy that is not a report page is freed by the unique_ptr, and only its errors are kept.
  std::unique_ptr<TrvlComponent> made(CopyObject(s, *templatePage, nullptr));
  auto* copy = dynamic_cast<TrvlReportPage*>(made.get());
  if (!copy) {
    TakeErrors(s.Errors);
    return;
  }
  // Ownership passes to sourceCopies_.
  made.release();
  sourceCopies_.emplace_back(copy);
  copy->Twin = templatePage;
  // Unlike LinkCopy, the page gets no alias and no reverse twin, and its text always includes its
  // properties.
  copy->SourceText = std::string(copy->ClassName()) + writer_.WriteProperties(*copy);
  s.Owner = copy;
  // The page's index in sourceCopies_ is the number used in its "page<n>" element names.
  CopyChildren(s, *templatePage, *copy, static_cast<int>(sourceCopies_.size()) - 1);
  TakeErrors(s.Errors);
}

void TrvlPreviewPages::RegisterSourceObject(TrvlComponent* object) {
  // Objects registered on the fly attach to the newest source page and are ignored before any page
  // exists.
  if (!object || sourceCopies_.empty()) return;
  TrvlReportPage& page = *sourceCopies_.back();
  TrvlXMLSerializer s;
  s.Owner = &page;
  TrvlComponent* copy = CopyObject(s, *object, &page);
  TakeErrors(s.Errors);
  if (!copy) return;
  // The copy gets a unique name before LinkCopy builds the alias from it.
  copy->CreateUniqueName();
  LinkCopy(*object, *copy, AliasBase(*object, false), static_cast<int>(sourceCopies_.size()) - 1);
}

void TrvlPreviewPages::SetSourcePageSize(TrvlReportPage* templatePage, double height, double width) {
  int i = SourceIndexOf(templatePage);
  if (i < 0) return;
  TrvlReportPage& copy = *sourceCopies_[static_cast<size_t>(i)];
  copy.SetSizeAndDimensions(256, width / rv01cm, height / rv01cm);
  // The text is rewritten so pages rebuilt from now on take the new size.
  copy.SourceText = std::string(copy.ClassName()) + writer_.WriteProperties(copy);
}

// ------------------------------------------------------------ building

void TrvlPreviewPages::Initialize() {
  TrvlReport& r = Report();
  // File mode is set before the build stores any picture, since the cache ignores it once a stream
  // exists.
  pictures_.SetFileMode(r.PreviewOptions.PictureCacheInFile, r.EngineOptions.TempDir);
  doc_.SwapFolder = r.EngineOptions.TempDir;
  r.ProgressStart(pkBuilding);
}

void TrvlPreviewPages::FinishBuild() {
  ClearCache();
  // Copies keep their base texts but no longer point at template objects.
  for (auto& copy : sourceCopies_) Unlink(*copy);
  Report().ProgressStop(pkBuilding);
}

// Page XML moves out to the temporary file once the pages added since the
// last time exceed MaxMemSize: the pages from the newest one that is out
// already (or the first) up to the one before the newest page. They are
// written in page order, so saving reads the file front to back.
void TrvlPreviewPages::UnloadCheck() {
  const TrvlEngineOptions& o = Report().EngineOptions;
  // MaxMemSize counts megabytes. Example: with 10, unloading starts once more than 10485760 bytes
  // of estimated XML have been added.
  if (!o.UseFileCache || builtSize_ <= static_cast<int64_t>(o.MaxMemSize) * 1048576) return;
  // The newest page stays in memory because it is still being written.
  const int last = Count() - 2;
  int first = last;
  while (first >= 0 && !PageOut(first)) --first;
  for (int i = first + 1; i <= last; ++i) UnloadPage(i);
  builtSize_ = 0;
}

void TrvlPreviewPages::AddPage(TrvlReportPage* templatePage) {
  // Called early so the pages section is looked up before the first page is added.
  PagesItem();
  UnloadCheck();
  ++WritePage;
  // On a later pass, moving onto a page already built reuses it unless npAppend was asked for.
  if (WritePage < Count() && NextPageMode != npAppend) return;
  auto item = std::make_unique<TrvlXMLItem>();
  item->Name = "page" + std::to_string(SourceIndexOf(templatePage));
  // The first kFirstUnloadablePage pages are never marked unloadable.
  if (Count() >= kFirstUnloadablePage) item->Unloadable = true;
  pages_.push_back(PageSlot(std::move(item)));
  Report().Progress(pkBuilding, WritePage + 1);
  // After each append NextPageMode returns to npReuse, and WritePage points at the new page.
  NextPageMode = npReuse;
  WritePage = Count() - 1;
  AddLogicalPage();
}

void TrvlPreviewPages::AddObjectTo(TrvlXMLItem& parent, TrvlComponent& object) {
  // Invisible objects and their children write nothing.
  if (!object.Visible() || !(object.ComponentStyle & csBuildVisible)) return;
  if (auto* picture = dynamic_cast<TrvlPictureView*>(&object); picture && picture->PictureChanged) {
    // A changed picture is cached before its properties are written, so the text carries the
    // ImageIndex that StorePicture set.
    CachePicture(picture);
  }
  TrvlXMLItem* item = parent.Add();
  TrvlComponent* source = object.Twin.get();
  // With a source copy, the element is named by the alias and holds only differences from that
  // copy; otherwise it holds the class name and all properties.
  if (source && !object.Alias.empty()) {
    item->Name = object.Alias;
    item->Text = Differences(object, *source);
  } else {
    item->Name = object.ClassName();
    item->Text = writer_.WriteProperties(object);
  }
  // The reader drops the blank before the attributes; so does the store.
  if (!item->Text.empty() && item->Text[0] == ' ') item->Text.erase(0, 1);
  // A rough size of the page XML; UnloadCheck compares it with MaxMemSize.
  builtSize_ += static_cast<int64_t>(item->Name.size() + item->Text.size()) + kElementOverhead;
  for (TrvlComponent* child : object.Objects()) AddObjectTo(*item, *child);
}

void TrvlPreviewPages::AddObject(TrvlComponent* band) {
  TrvlXMLItem* page = CurrentPageItem();
  if (!band || !page) return;
  AddObjectTo(*page, *band);
}

void TrvlPreviewPages::CachePicture(TrvlPictureView* view) {
  if (!view) return;
  pictures_.StorePicture(*view);
  view->PictureChanged = false;
}

// ------------------------------------------------------------ pages back

void TrvlPreviewPages::RebuildChildren(const TrvlXMLItem& item, TrvlComponent& parent, bool onPage) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  const TrvlClassInfo* viewClass = registry.Find("TrvlView");
  const TrvlClassInfo* bandClass = registry.Find("TrvlBand");
  std::string text;
  for (int i = 0; i < item.Count(); ++i) {
    const TrvlXMLItem& child = *item.Items(i);
    // An element name is either an alias, whose copy's SourceText supplies the class and base
    // properties, or a class name.
    const TrvlDictionary::Source* source = dictionary_.Find(child.Name);
    const TrvlComponent* copy = source ? source->Object : nullptr;
    text = copy ? copy->SourceText : child.Name;
    // The class name is the text up to the first blank, as in a SourceText of "TrvlMemoView"
    // followed by properties.
    std::string_view className = std::string_view(text).substr(0, text.find(' '));
    const TrvlClassInfo* cls = registry.Find(className);
    // Only bands (on the page) and views belong on a built page.
    const bool fits = cls && cls->CanCreate() &&
                      ((viewClass && cls->InheritsFrom(viewClass)) || (onPage && bandClass && cls->InheritsFrom(bandClass)));
    if (!fits) {
      NoteError("Built page: " + std::string(cls ? "misplaced " : "unknown object ") + child.Name);
      continue;
    }
    // The element's own text follows the base, so its differences are read after the copy's
    // properties.
    text += ' ';
    text += child.Text;
    TrvlComponent* object = reader_.ReadObjectText(&parent, text);
    if (!object) continue;
    if (copy) object->SetNameUnchecked(copy->Name());
    // Pictures written without their image get it back from the cache by ImageIndex.
    if (auto* picture = dynamic_cast<TrvlPictureView*>(object); picture && picture->Picture.Picture.Empty())
      pictures_.RestorePicture(*picture);
    // Children are rebuilt with onPage false, so bands are accepted only directly on the page.
    RebuildChildren(child, *object, false);
  }
}

std::unique_ptr<TrvlReportPage> TrvlPreviewPages::BuildPage(int index, TrvlXMLItem& item) {
  auto page = MakePageForName(item.Name);
  // OwnerReset clears reader_.Owner on every exit, including exceptions, so the shared reader does
  // not keep pointing at this page.
  struct OwnerReset {
    TrvlXMLSerializer& s;
    ~OwnerReset() { s.Owner = nullptr; }
  } reset{reader_};
  // Other elements hold a whole page written under its class name and are read as a root component
  // with their own serializer.
  if (!IsPageElementName(item.Name)) {
    if (SameTextFolded(item.Name, "TrvlReportPage") || SameTextFolded(item.Name, "TrvlDMPPage")) {
      TrvlXMLSerializer s;
      s.Owner = page.get();
      s.ReadRootComponent(page.get(), &item);
      TakeErrors(s.Errors);
    } else {
      NoteError("Page " + std::to_string(index + 1) + ": unknown page element " + item.Name);
    }
    return page;
  }
  int source = SourceIndexFromName(item.Name);
  // With an unknown source, the page from MakePageForName stays, and the children are still
  // rebuilt onto it.
  if (source < 0 || source >= static_cast<int>(sourceCopies_.size())) {
    NoteError("Page " + std::to_string(index + 1) + ": no source page " + item.Name);
  } else {
    const TrvlReportPage& copy = *sourceCopies_[static_cast<size_t>(source)];
    reader_.Owner = nullptr;
    // A fresh page read from the copy's text replaces the first one; text that does not give a
    // report page is freed.
    std::unique_ptr<TrvlComponent> made(reader_.ReadObjectText(nullptr, copy.SourceText));
    if (auto* p = dynamic_cast<TrvlReportPage*>(made.get())) {
      made.release();
      page.reset(p);
      page->SetNameUnchecked(copy.Name());
    }
  }
  reader_.Owner = page.get();
  RebuildChildren(item, *page, true);
  TakeErrors(reader_.Errors);
  return page;
}

TrvlReportPage* TrvlPreviewPages::GetPage(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  // While the engine runs the cached object may be out of date.
  if (!Engine().Busy) {
    for (size_t i = 0; i < cache_.size(); ++i) {
      if (cache_[i].Index != index) continue;
      // A hit is swapped to the front, and the entry that was there takes its old place.
      if (i > 0) std::swap(cache_[0], cache_[i]);
      return cache_[0].Page.get();
    }
  }
  std::unique_ptr<TrvlReportPage> page;
  try {
    // A page in the swap file is read from there for the page object alone:
    // its XML stays out of memory, so reading every page of a long file in
    // turn needs no more than reading one.
    std::unique_ptr<TrvlXMLItem> copy = PageOut(index) ? ReadPageCopy(index) : nullptr;
    page = BuildPage(index, copy ? *copy : *PageItem(index));
  } catch (const Exception& e) {
    NoteError("Page " + std::to_string(index + 1) + ": " + e.Message());
    // A page that fails to build becomes an empty page, so callers still get a page.
    page = std::make_unique<TrvlReportPage>();
  }
  page->AlignChildren();
  const size_t bytes = DecodedPictureBytes(*page);
  cache_.insert(cache_.begin(), CacheEntry{index, std::move(page), bytes});
  const int limit = Report().PreviewOptions.PagesInCache;
  size_t pictures = 0;
  for (const CacheEntry& e : cache_) pictures += e.PictureBytes;
  // Entries are dropped from the back while PagesInCache or CachedPictureBytes is exceeded, but
  // the new page always stays. Example: with a limit of 3 and four entries, the last one goes.
  while (cache_.size() > 1 && (static_cast<int>(cache_.size()) > limit || pictures > CachedPictureBytes)) {
    int dropped = cache_.back().Index;
    pictures -= cache_.back().PictureBytes;
    cache_.pop_back();
    // With the file cache, the dropped page's XML is unloaded too; a failure is only noted.
    if (Report().EngineOptions.UseFileCache && dropped < Count()) {
      try {
        UnloadPage(dropped);
      } catch (const Exception& e) {
        NoteError(e.Message());
      }
    }
  }
  return cache_.front().Page.get();
}

TrvlPageSize TrvlPreviewPages::GetPageSize(int index) {
  if (index < 0 || index >= Count()) return {};
  const std::string name = PageName(index);
  const TrvlReportPage* page = nullptr;
  // Pages built from a source take their size from the source copy without building the page;
  // other pages are built.
  if (IsPageElementName(name)) {
    int source = SourceIndexFromName(name);
    if (source >= 0 && source < static_cast<int>(sourceCopies_.size())) {
      page = sourceCopies_[static_cast<size_t>(source)].get();
    } else {
      // The empty page GetPage gives in its place.
      TrvlReportPage blank;
      return TrvlPageSize{static_cast<int>(std::lround(blank.Width())), static_cast<int>(std::lround(blank.Height()))};
    }
  } else {
    page = GetPage(index);
  }
  if (!page) return {};
  return TrvlPageSize{static_cast<int>(std::lround(page->Width())), static_cast<int>(std::lround(page->Height()))};
}

// ------------------------------------------------------------ passes

void TrvlPreviewPages::StartPass() {
  // Marks the last page as it is before the pass; with no pages the mark is -1.
  passMark_.Page = Count() - 1;
  passMark_.Count = 0;
  passMark_.Outline = 0;
  if (passMark_.Page >= 0) {
    // Records how many objects the last page holds, so DiscardPassOutput can cut back to them.
    passMark_.Count = PageItem(passMark_.Page)->Count();
    TrvlXMLItem* outline = FindSection("outline");
    passMark_.Outline = outline ? outline->Count() : 0;
  }
  CloseLogicalGroup();
}

void TrvlPreviewPages::DiscardPassOutput() {
  ClearCache();
  TrvlXMLItem* root = doc_.Root();
  // With no page before the pass, every section except anchors and logicalpagenumbers is deleted,
  // together with all pages.
  if (passMark_.Page < 0) {
    for (int i = root->Count() - 1; i >= 0; --i) {
      const std::string& name = root->Items(i)->Name;
      if (!SameTextFolded(name, "anchors") && !SameTextFolded(name, "logicalpagenumbers")) root->Delete(i);
    }
    pagesItem_ = nullptr;
    pages_.clear();
  } else {
    if (TrvlXMLItem* page = PageItem(passMark_.Page))
      while (page->Count() > passMark_.Count) page->Delete(page->Count() - 1);
    // Pages added during the pass are dropped from the slots.
    if (Count() > passMark_.Page + 1) pages_.resize(static_cast<size_t>(passMark_.Page) + 1);
    if (TrvlXMLItem* outline = FindSection("outline"))
      while (outline->Count() > passMark_.Outline) outline->Delete(outline->Count() - 1);
  }
  outline_.Reset();
  CloseLogicalGroup();
  // Writing resumes on the marked page, with the size estimate starting again from zero.
  WritePage = passMark_.Page;
  builtSize_ = 0;
}

// ------------------------------------------------------------ logical pages

// The first pass of a double-pass build recorded them already.
bool TrvlPreviewPages::LogicalNumbersFixed() { return Engine().DoublePass() && Engine().FinalPass; }

void TrvlPreviewPages::AddLogicalPage() {
  if (LogicalNumbersFixed()) return;
  ++logicalCounter_;
  Section("logicalpagenumbers");  // keeps the section's place in saved files
  // N is this page's number within the group, and T stays unset until CloseLogicalGroup.
  numbers_.push_back(LogicalNumber{logicalCounter_, kNoNumber});
}

void TrvlPreviewPages::CloseLogicalGroup() {
  if (LogicalNumbersFixed()) return;
  // Walks back from the page being written to the pass start, giving each page the group's total,
  // and stops at the page numbered 1. Example: pages numbered 1, 2, 3 all get T 3.
  for (int i = WritePage; i > passMark_.Page && i >= 0; --i) {
    if (i >= LogicalNumberCount()) continue;
    LogicalNumber& entry = numbers_[static_cast<size_t>(i)];
    entry.T = logicalCounter_;
    if (entry.N == 1) break;
  }
  logicalCounter_ = 0;
}

int TrvlPreviewPages::LogicalPageNo() {
  // Without a recorded number, the page's place in the current run is used. Example: WritePage 5
  // and RunFirstPage 3 give 3.
  if (WritePage >= 0 && WritePage < LogicalNumberCount() && numbers_[static_cast<size_t>(WritePage)].N != kNoNumber)
    return numbers_[static_cast<size_t>(WritePage)].N;
  return WritePage - RunFirstPage + 1;
}

int TrvlPreviewPages::LogicalTotalPages() {
  if (WritePage >= 0 && WritePage < LogicalNumberCount()) {
    const int32_t t = numbers_[static_cast<size_t>(WritePage)].T;
    return t == kNoNumber ? 0 : t;
  }
  // Without a recorded entry, the engine's total pages counted from the start of the run are used.
  return Engine().TotalPages - RunFirstPage;
}

// ------------------------------------------------------------ anchors

void TrvlPreviewPages::AddAnchor(const std::string& text) {
  TrvlXMLItem* item = Section("anchors")->Add();
  item->Name = "item";
  // The anchor records its text, the page being written and the rounded current vertical position.
  item->Text = OutlineItemText(text, WritePage, static_cast<int>(std::lround(Engine().CurY)));
}

TrvlXMLItem* TrvlPreviewPages::FindAnchor(const std::string& text) {
  TrvlXMLItem* anchors = FindSection("anchors");
  if (!anchors) return nullptr;
  // The search runs from the newest anchor, so a repeated text finds its latest anchor; items
  // whose text cannot be read are skipped.
  for (int i = anchors->Count() - 1; i >= 0; --i) {
    TrvlXMLItem* item = anchors->Items(i);
    try {
      if (SameTextFolded(item->GetAttribute("text"), text)) return item;
    } catch (const Exception&) {
    }
  }
  return nullptr;
}

int TrvlPreviewPages::GetAnchorPage(const std::string& text) {
  TrvlXMLItem* item = FindAnchor(text);
  double page = 0;
  // Pages are stored 0-based and returned 1-based; a missing anchor or a bad page gives 1, and the
  // bounds keep the cast to int in range.
  return item && NumberAttribute(*item, "page", page) && page > -1e9 && page < 1e9 ? static_cast<int>(page) + 1 : 1;
}

int TrvlPreviewPages::AnchorMark() {
  TrvlXMLItem* anchors = FindSection("anchors");
  // The index of the newest anchor, or -1 without any; ShiftAnchors takes it as its mark.
  return anchors ? anchors->Count() - 1 : -1;
}

// The anchors added after `mark` belong to the block that was just pasted: on
// the page being written, their tops moved by the same distance as the first.
void TrvlPreviewPages::ShiftAnchors(int mark, int newTop) {
  TrvlXMLItem* anchors = FindSection("anchors");
  if (!anchors || mark + 1 >= anchors->Count()) return;
  // max keeps a mark below -1 from indexing before the first anchor.
  int first = std::max(mark + 1, 0);
  double top0 = 0;
  NumberAttribute(*anchors->Items(first), "top", top0);
  // Example: if the first anchor's top is 120 and newTop is 300, every anchor after the mark moves
  // down by 180 and onto WritePage.
  const double delta = newTop - top0;
  for (int i = first; i < anchors->Count(); ++i) {
    TrvlXMLItem* item = anchors->Items(i);
    double top = 0;
    NumberAttribute(*item, "top", top);
    item->SetAttribute("page", std::to_string(WritePage));
    item->SetAttribute("top", std::to_string(std::lround(top + delta)));
  }
}
