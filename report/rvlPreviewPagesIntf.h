#pragma once
// The store of built pages as the report, the engine and the preview see it.
// The engine writes bands into it page by page; the preview and printing read
// pages back as page objects and draw them; saving it gives the prepared
// report file (.rvp), loading one gives pages without template or data.
//
// The implementation lives in the engine library (TrvlPreviewPages), which the
// report gets through the engine factory; a program without the engine gets a
// store that stays empty.
#include <cstdint>
#include <string>

class TStream;
class TrvlBand;
class TrvlCanvas;
class TrvlComponent;
class TrvlCustomEngine;
class TrvlCustomOutline;
class TrvlPictureView;
class TrvlReport;
class TrvlReportPage;
struct TrvlRectF;

// What AddPage does when pages follow the one being written.
enum TrvlNextPageMode : uint8_t {
  npReuse,   // step onto the next existing page (second pass, pages made ahead)
  npAppend,  // always append a new page at the end
};

// Size of a built page in pixels (96 per inch).
struct TrvlPageSize {
  int Width = 0, Height = 0;
  bool operator==(const TrvlPageSize&) const = default;
};

// Where DrawPage draws: the canvas interface cannot answer what device it is
// on or what part of it is visible, so the caller says so.
struct TrvlPageDrawTarget {
  // A printer: views that are not printable are left out, and the page's
  // clip is left to the printer.
  bool Printer = false;
  // The part of the canvas being repainted (device pixels), or null for all
  // of it. Views outside it are not drawn.
  const TrvlRectF* Visible = nullptr;
};

class TrvlCustomPreviewPages {
 public:
  explicit TrvlCustomPreviewPages(TrvlReport& report) : report_(report) {}
  virtual ~TrvlCustomPreviewPages() = default;
  TrvlCustomPreviewPages(const TrvlCustomPreviewPages&) = delete;
  TrvlCustomPreviewPages& operator=(const TrvlCustomPreviewPages&) = delete;

  TrvlReport& Report() const { return report_; }
  // The engine writing into the store (the report's).
  TrvlCustomEngine& Engine() const;
  virtual TrvlCustomOutline& Outline() = 0;

  TrvlNextPageMode NextPageMode = npReuse;
  int WritePage = -1;    // 0-based page being written; -1 while empty
  int ShownPage = 0;     // 1-based page the preview shows
  int RunFirstPage = 0;  // first page of the current run

  // --- pages
  virtual int Count() const = 0;
  // The page object of a built page, owned by the store's page cache: valid
  // until it leaves the cache (page editing, FinishBuild, Clear, or 50 other
  // pages asked for). Null for an empty store or an index outside the pages.
  virtual TrvlReportPage* GetPage(int index) = 0;
  // Paper of a built page in pixels; (0, 0) outside the pages.
  virtual TrvlPageSize GetPageSize(int index) = 0;
  virtual void Clear() = 0;

  // --- building
  virtual void Initialize() = 0;
  // Appends the band with its objects to the page being written.
  virtual void AddObject(TrvlComponent* band) = 0;
  // Starts a page made from a template page.
  virtual void AddPage(TrvlReportPage* templatePage) = 0;
  // Copies a template page (and its objects) as the source of built pages.
  virtual void RegisterSourcePage(TrvlReportPage* templatePage) = 0;
  // Copies one lone object onto the last source page.
  virtual void RegisterSourceObject(TrvlComponent* object) = 0;
  virtual void StartPass() = 0;
  virtual void DiscardPassOutput() = 0;
  virtual void FinishBuild() = 0;
  virtual void AddLogicalPage() = 0;
  virtual void CloseLogicalGroup() = 0;
  virtual int LogicalPageNo() = 0;
  virtual int LogicalTotalPages() = 0;
  // Endless pages: the source copy of the template page takes this size.
  virtual void SetSourcePageSize(TrvlReportPage* templatePage, double height, double width) = 0;
  // Stores the view's picture in the picture cache (sets its ImageIndex).
  virtual void CachePicture(TrvlPictureView* view) = 0;

  // --- moving a block to another page or column
  virtual int ObjectMark() = 0;
  virtual void CutTail(int position) = 0;
  virtual void PasteTail(double y, double x) = 0;
  virtual int AnchorMark() = 0;
  virtual void ShiftAnchors(int mark, int newTop) = 0;
  virtual bool BandOnCurPage(TrvlBand* band) = 0;
  virtual double BottomOfBands(double x) = 0;

  // --- anchors
  virtual void AddAnchor(const std::string& text) = 0;
  // 1-based page of the last anchor with this text (ignoring case); 1 when none.
  virtual int GetAnchorPage(const std::string& text) = 0;

  // --- editing (the preview)
  virtual void InsertBlankPage(int index) = 0;
  virtual void DeletePage(int index) = 0;
  virtual void ReplacePage(int index, TrvlReportPage* page) = 0;
  virtual void AppendReport(TrvlReport& other) = 0;

  // --- drawing: scale 1 is 96 dpi; the offsets are device pixels.
  virtual void DrawPage(int index, TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY,
                        const TrvlPageDrawTarget& target) = 0;
  void DrawPage(int index, TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
    DrawPage(index, canvas, scaleX, scaleY, offsetX, offsetY, TrvlPageDrawTarget{});
  }

  // --- files
  // With partial loading, pages marked in the file stay there and are read
  // when asked for; the stream must then stay open while the store is used.
  virtual void LoadFromStream(TStream& stream, bool allowPartialLoading = false) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // Loads when the file exists (or, with loadEvenIfMissing, raises its
  // reason); the result is whether it existed. With partial loading the store
  // keeps the file open.
  virtual bool LoadFromFile(const std::string& fileName, bool loadEvenIfMissing = false,
                            bool allowPartialLoading = false) = 0;
  // Through the safe save: a temporary file beside the target, renamed over it.
  virtual void SaveToFile(const std::string& fileName) = 0;

  // --- readers in forked processes (an export split over processes)
  // Called before fork(): hands what the store's files hold in buffers to
  // the system. False when a forked process could not read the pages on
  // its own (no store, or pages partially loaded from a stream the caller
  // lent), so the work must stay in this process.
  virtual bool PrepareForkedReaders() { return false; }
  // Called in each forked process, which from now on only reads and draws
  // pages while its parent and the other children may do the same: the
  // files are read through descriptors of its own (a forked process shares
  // the file position of the ones it inherits), nothing is written to them,
  // and they are left to the parent. Pages read back are dropped from memory
  // as usual.
  virtual void BecomeForkedReader() {}

 private:
  TrvlReport& report_;
};
