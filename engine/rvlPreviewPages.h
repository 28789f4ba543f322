#pragma once
// The store of built pages. It is one XML document ("preparedreport"):
//
//   previewpages        one element per built page, named "page<source index>"
//                       (or a class name for a page stored whole); its
//                       children are the output bands, theirs the objects
//   logicalpagenumbers  one "page" per built page: n (number), t (total)
//   outline, anchors    "item" elements: text, page, top
//   cutted              elements held by CutTail until PasteTail
//   report              the report's four preview attributes
//   sourcepages         the source pages, written whole (on save only)
//   dictionary          one element per alias: name="Page0.Memo1" (on save only)
//   picturecache        one "item" per picture: stream="<hex>" (on save only)
//
// A band or object is stored as its differences from its source copy (a copy
// of the template object made when the build starts) under the copy's short
// alias. Page objects are rebuilt from the XML when asked for and kept in a
// small cache. With EngineOptions.UseFileCache the document moves page XML
// out to a temporary file when it grows past MaxMemSize; pages from the third
// on are marked for that ("ld" in files).
//
// The pages and their logical numbers are not children in the tree: the
// store keeps them in a page table of its own, 8 bytes for a page that is in
// the swap file (where it starts there and its source page) and 8 bytes for
// its numbers, so a million built pages take about 16 MB. The
// two sections stay in the tree, empty, and are filled in while saving
// (TrvlXMLOuterChildren) and taken out again while loading.
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rvlDictionary.h"
#include "rvlEngineIntf.h"
#include "rvlOutline.h"
#include "rvlPictureCache.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlXML.h"
#include "rvlXMLSerializer.h"

class TrvlBand;
class TrvlReportPage;
struct TrvlPropInfo;

class TrvlPreviewPages : public TrvlCustomPreviewPages, private TrvlXMLOuterChildren {
 public:
  explicit TrvlPreviewPages(TrvlReport& report);
  ~TrvlPreviewPages() override;

  TrvlCustomOutline& Outline() override { return outline_; }
  TrvlOutline& StoreOutline() { return outline_; }
  TrvlDictionary& Dictionary() { return dictionary_; }
  TrvlPictureCache& PictureCache() { return pictures_; }
  TrvlXMLDocument& Document() { return doc_; }
  const std::vector<std::unique_ptr<TrvlReportPage>>& SourceCopies() const { return sourceCopies_; }

  bool LazyPages = false;  // loaded with pages left in the file
  // Decoded pictures the cached pages may hold together: pages that each show
  // a large picture do not fill memory with PagesInCache decoded copies.
  size_t CachedPictureBytes = size_t{256} << 20;
  int CopyNo = 0;          // copy being printed; 0 when not printing
  double DrawScale = 0;    // set by printing for text views on a printer
  // Estimate of the page XML added since the last unload (bytes).
  int64_t BuiltSize() const { return builtSize_; }

  // --- pages
  int Count() const override { return static_cast<int>(pages_.size()); }
  TrvlReportPage* GetPage(int index) override;
  TrvlPageSize GetPageSize(int index) override;
  void Clear() override;
  // The element of a built page (null outside the pages), read back from the
  // temporary file first when it was moved out.
  TrvlXMLItem* PageItem(int index);
  int CachedPages() const { return static_cast<int>(cache_.size()); }
  // False while the page's content is in the swap file only.
  bool PageInMemory(int index) const;
  // Entries of logical page numbers (one for each page numbered).
  int LogicalNumberCount() const { return static_cast<int>(numbers_.size()); }

  // --- building
  void Initialize() override;
  void AddObject(TrvlComponent* band) override;
  void AddPage(TrvlReportPage* templatePage) override;
  void RegisterSourcePage(TrvlReportPage* templatePage) override;
  void RegisterSourceObject(TrvlComponent* object) override;
  void StartPass() override;
  void DiscardPassOutput() override;
  void FinishBuild() override;
  void AddLogicalPage() override;
  void CloseLogicalGroup() override;
  int LogicalPageNo() override;
  int LogicalTotalPages() override;
  void SetSourcePageSize(TrvlReportPage* templatePage, double height, double width) override;
  void CachePicture(TrvlPictureView* view) override;

  // --- blocks
  int ObjectMark() override;
  void CutTail(int position) override;
  void PasteTail(double y, double x) override;
  int AnchorMark() override;
  void ShiftAnchors(int mark, int newTop) override;
  bool BandOnCurPage(TrvlBand* band) override;
  double BottomOfBands(double x) override;

  // --- anchors
  void AddAnchor(const std::string& text) override;
  // The "item" of the last anchor with the text (ignoring case), or null.
  TrvlXMLItem* FindAnchor(const std::string& text);
  int GetAnchorPage(const std::string& text) override;

  // --- editing
  void InsertBlankPage(int index) override;
  void DeletePage(int index) override;
  void ReplacePage(int index, TrvlReportPage* page) override;
  void AppendReport(TrvlReport& other) override;

  // --- drawing
  using TrvlCustomPreviewPages::DrawPage;
  void DrawPage(int index, TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY,
                const TrvlPageDrawTarget& target) override;

  // --- files
  void LoadFromStream(TStream& stream, bool allowPartialLoading = false) override;
  // Partial loading from a stream the store keeps.
  void LoadFromStream(std::unique_ptr<TStream> stream, bool allowPartialLoading);
  void SaveToStream(TStream& stream) override;
  bool LoadFromFile(const std::string& fileName, bool loadEvenIfMissing = false,
                    bool allowPartialLoading = false) override;
  void SaveToFile(const std::string& fileName) override;
  bool PrepareForkedReaders() override;
  void BecomeForkedReader() override;

  // The document's top-level element of that name, created on first use.
  TrvlXMLItem* Section(std::string_view name);
  // The same without creating it (null when absent).
  TrvlXMLItem* FindSection(std::string_view name) const;

 private:
  // A built page in 8 bytes: the element it owns, or, while the element is
  // only in the swap file, where it starts there and the number of its
  // source page (offset << kSourceBits | source), tagged by the low bit.
  class PageSlot {
   public:
    PageSlot() = default;
    explicit PageSlot(std::unique_ptr<TrvlXMLItem> item) { SetItem(std::move(item)); }
    PageSlot(PageSlot&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
    PageSlot& operator=(PageSlot&& o) noexcept {
      if (this != &o) {
        Reset();
        bits_ = std::exchange(o.bits_, 0);
      }
      return *this;
    }
    ~PageSlot() { Reset(); }
    TrvlXMLItem* Item() const { return (bits_ & 1) ? nullptr : reinterpret_cast<TrvlXMLItem*>(bits_); }
    uint64_t Swapped() const { return (bits_ & 1) ? bits_ >> 1 : 0; }
    void SetItem(std::unique_ptr<TrvlXMLItem> item) {
      Reset();
      bits_ = reinterpret_cast<uintptr_t>(item.release());
    }
    void SetSwapped(uint64_t entry) {
      Reset();
      bits_ = (entry << 1) | 1;
    }

   private:
    void Reset() {
      delete Item();
      bits_ = 0;
    }
    uint64_t bits_ = 0;
  };
  static constexpr int kSourceBits = 16;
  // A page's logical number and the total of its group; kNoNumber for one
  // not given.
  struct LogicalNumber {
    int32_t N, T;
  };
  static constexpr int32_t kNoNumber = INT32_MIN;

  struct CacheEntry {
    int Index;
    std::unique_ptr<TrvlReportPage> Page;
    size_t PictureBytes;  // decoded pictures the page holds
  };
  // One attribute the difference writer compares: a published property,
  // reached through the owned objects of a dotted name.
  struct DiffProp {
    std::string Name;
    std::vector<const TrvlPropInfo*> Path;
  };
  // The groups of one class, in the order they are written; a text view's
  // text goes between Class and After.
  struct DiffPlan {
    std::vector<DiffProp> View, Class, After;
  };

  TrvlXMLItem* PagesItem();
  void UnloadCheck();
  // Moves the page out to the swap file (when it may go) and keeps only its
  // place there.
  void UnloadPage(int index);
  bool PageOut(int index) const;
  // The element of a page that is out, read from the swap file; the page
  // stays out.
  std::unique_ptr<TrvlXMLItem> ReadPageCopy(int index);
  // The table entry of a page element that is in the swap file as it stands,
  // or 0 when the element has to stay (its attributes or name are not the
  // store's own, or the numbers do not fit).
  static uint64_t SwappedEntry(const TrvlXMLItem& item, int sourceBits);
  std::string PageName(int index) const;
  // A page element or a logical number read from a file goes into the table.
  void TakeFromFile(const TrvlXMLItem& section, std::unique_ptr<TrvlXMLItem>& child);
  bool HasOuterChildren(const TrvlXMLItem& item) override;
  void WriteOuterChildren(const TrvlXMLItem& item, TrvlXMLWriter& writer, int level) override;
  void AddObjectTo(TrvlXMLItem& parent, TrvlComponent& object);
  std::string Differences(TrvlComponent& object, TrvlComponent& source);
  const DiffPlan& PlanFor(const TrvlComponent& object);
  void ComponentDifferences(std::string& out, const TrvlComponent& object, const TrvlComponent& source);
  void PropertyDifferences(std::string& out, const std::vector<DiffProp>& props, const TrvlComponent& object,
                           const TrvlComponent& source);
  std::string SourceTextOf(TrvlComponent& copy);
  TrvlComponent* CopyObject(TrvlXMLSerializer& s, TrvlComponent& from, TrvlComponent* parentCopy);
  void CopyChildren(TrvlXMLSerializer& s, TrvlComponent& from, TrvlComponent& parentCopy, int pageIndex);
  void LinkCopy(TrvlComponent& templateObject, TrvlComponent& copy, const std::string& base, int pageIndex);
  int SourceIndexOf(const TrvlComponent* templatePage) const;
  std::unique_ptr<TrvlReportPage> BuildPage(int index, TrvlXMLItem& item);
  void RebuildChildren(const TrvlXMLItem& item, TrvlComponent& parent, bool onPage);
  void ClearCache();
  void NoteError(const std::string& line);
  void TakeErrors(TrvsErrorList& errors);
  bool LogicalNumbersFixed();
  TrvlXMLItem* CurrentPageItem() { return PageItem(WritePage); }
  void EnsureLoaded(TrvlXMLItem* item);
  void AfterLoad();
  void LoadSourcePages(TrvlXMLItem& item);
  void LoadDictionary(TrvlXMLItem& item);
  void WriteSections();

  TrvlXMLDocument doc_;
  TrvlXMLItem* pagesItem_ = nullptr;  // "previewpages", empty: the pages are in pages_
  std::deque<PageSlot> pages_;
  std::deque<LogicalNumber> numbers_;  // "logicalpagenumbers"
  TrvlOutline outline_;
  TrvlDictionary dictionary_;
  TrvlPictureCache pictures_;
  std::vector<std::unique_ptr<TrvlReportPage>> sourceCopies_;
  std::vector<CacheEntry> cache_;  // most recently used first
  struct {
    int Page = -1, Count = 0, Outline = 0;
  } passMark_;
  int logicalCounter_ = 0;
  int64_t builtSize_ = 0;
  TrvlXMLSerializer reader_;  // rebuilds page objects (its plans serve many pages)
  TrvlXMLSerializer writer_;  // attribute texts of objects
  std::unordered_map<const TrvlClassInfo*, DiffPlan> plans_;
  uint64_t plansGeneration_ = 0;
};

// A finite number attribute of a store element (page numbers, positions);
// false when it is missing or not a number, so damaged files keep defaults.
bool NumberAttribute(const TrvlXMLItem& item, std::string_view name, double& value);
