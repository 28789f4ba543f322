#pragma once
// The preview control: shows the built pages of a report's store at a zoom
// in rows on a grey background, keeps a current page, shows the outline and
// page thumbnails, finds text, reacts to the pointer over built objects and
// carries the preview's commands. While a report is being built into it, it
// is the live progress display.
//
// TrvlPreview is an ordinary widget: the preview window hosts one, and a
// host form may place one itself and link it with SetReport.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "rvlPreviewIntf.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class TrvlCustomExportFilter;
class TrvlCustomPreviewPages;
class TrvlPreview;
class TrvlRecordingCanvas;
class TrvlReportPage;


// One laid-out page of a workspace: size and place at the workspace zoom.
struct TrvlPageItem {
  int Height = 0, Width = 0, OffsetX = 0, OffsetY = 0;
};

// The pages of a workspace laid out in rows.
class TrvlPageList {
 public:
  std::vector<TrvlPageItem> Items;
  int MaxWidth = 0;
  int Count() const { return static_cast<int>(Items.size()); }
  void Clear() {
    Items.clear();
    MaxWidth = 0;
  }
  // Appends a page of `width` x `height` (96-dpi pixels) at `zoom`.
  void AddPageItem(int width, int height, double zoom);
  // Places the pages in centred rows, 10 pixels apart, in `available` width.
  void CalcPageBounds(int available);
  // The page at vertical position `y` (and, when x is not 0, containing
  // (x, y)); 0 for an empty list.
  int FindPageAt(int y, int x) const;
  // The page's rectangle (content coordinates); a default A4 frame outside
  // the list. With `rightToLeft` the rows run from the right.
  QRect PageBounds(int index, int clientWidth, double zoom, bool rightToLeft) const;
  // Width of the widest row and bottom of the last page.
  QSize MaxBounds() const;
};

// A control with two scroll bars whose ranges and positions are pixels.
class TrvlScrollWin : public QAbstractScrollArea {
 public:
  explicit TrvlScrollWin(QWidget* parent = nullptr);
  int HorzRange() const { return horzRange_; }
  int VertRange() const { return vertRange_; }
  int HorzPage() const;
  int VertPage() const;
  int HorzPosition() const;
  int VertPosition() const;
  void SetHorzRange(int range);
  void SetVertRange(int range);
  // Clamped to 0 .. range - page.
  void SetHorzPosition(int position);
  void SetVertPosition(int position);
  int SmallChange = 1, LargeChange = 10;

 protected:
  virtual void HorzScrolled() {}
  virtual void VertScrolled() {}
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateBars();
  int horzRange_ = 0, vertRange_ = 0;
};

// A page workspace of the preview: the main one or the thumbnails.
class TrvlPreviewWorkspace : public TrvlScrollWin {
 public:
  TrvlPreviewWorkspace(TrvlPreview& preview, bool thumbnail, QWidget* parent);

  TColor ActiveFrameColor = 0x804020;
  TColor BackColor = 0x808080;
  TColor FrameColor = 0;
  bool Thumbnail = false;
  bool Locked = false;
  bool ScrollSyncOff = false;
  bool RightToLeft = false;
  int CurrentPage = 1;
  double Zoom = 1.0;
  TrvlPageList PageList;

  int OffsetX() const { return HorzPosition(); }
  int OffsetY() const { return VertPosition(); }
  // Width the rows may take: the workspace less a scroll bar and margins.
  int AvailableWidth() const;
  QRect PageBounds(int index) const;
  void CalcPageBounds() { PageList.CalcPageBounds(AvailableWidth()); }
  void SetScrollRanges();
  // Scrolls so that the page's top is 10 pixels below the view's top.
  void ScrollToPage();
  // Drops the cached page images (the pages or the zoom changed).
  void ClearImageCache() {
    images_.clear();
    seen_.clear();
  }
  // Pages drawn since creation (the benchmark's and tests' counter).
  int PagesDrawn = 0;
  std::function<void(int index)> OnPageDrawn;

  // The search match shown on FoundPage.
  int FoundPage = 0;
  QRectF FoundRect;  // page pixels at zoom 1
  bool FoundShown = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void VertScrolled() override;
  void HorzScrolled() override;

 private:
  void DrawPage(QPainter& painter, int index, const QRect& rect, const QRect& dirty);
  // True when the page was painted at this zoom before (and forgets it);
  // else remembers it.
  bool SeenBefore(int index);
  // The page under a viewport point (x mirrored in right-to-left mode).
  int PageAt(const QPoint& p) const;
  QRect ViewRect(int index) const;

  TrvlPreview& preview_;
  bool dragActive_ = false;
  bool followingPage_ = false;
  QPoint lastPoint_;
  QElapsedTimer lastClick_;
  struct CachedImage {
    int Index;
    double Zoom;
    QImage Image;
  };
  std::list<CachedImage> images_;  // most recently used first
  // Pages painted once at a zoom, most recent first: a page is kept as an
  // image from its second painting on (scrolling), while a page seen once
  // (a jump) is drawn straight onto the view, only its visible part.
  std::list<std::pair<int, double>> seen_;
};

// What a click or hover over a built page found (for tests and the window).
struct TrvlPointerResult {
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  std::string Link;  // the URL under the pointer
  std::string Hint;
};

class TrvlPreview : public QWidget, public TrvlCustomPreview {
 public:
  explicit TrvlPreview(QWidget* parent = nullptr);
  ~TrvlPreview() override;

  // Links the control to `report` (null unlinks): the report calls
  // InitPreview and builds into it from then on.
  void SetReport(TrvlReport* report);
  TrvlReport* Report() const { return report_; }
  TrvlCustomPreviewPages* Pages() const;

  // --- TrvlCustomPreview
  void InitPreview() override;
  void Freeze() override;
  void Thaw() override;
  void RefreshReport() override;
  void ProgressStart() override;
  void ProgressStep(int index) override;
  void ProgressStop() override;
  void ReportDestroyed() override;

  // --- state
  int CurrentPage() const { return currentPage_; }
  double Zoom() const { return zoom_; }
  TrvlZoomMode ZoomMode() const { return zoomMode_; }
  bool Building() const { return building_; }
  bool Frozen() const { return frozen_; }
  bool Refreshing() const { return refreshing_; }
  bool SearchReady() const { return searchReady_; }
  int PageCount() const;
  TrvlPreviewWorkspace* Workspace() const { return workspace_; }
  TrvlPreviewWorkspace* Thumbnails() const { return thumbnails_; }
  QTreeWidget* OutlineTree() const { return outline_; }
  QFrame* NoticePanel() const { return notice_; }
  QPushButton* NoticeCancel() const { return noticeCancel_; }
  bool UseReportHints = true;
  // Whether the control sits in the preview window (the window's hooks run).
  bool InPreviewForm = false;

  // --- navigation and zoom
  void GoToPage(int page);
  void FirstPage() { GoToPage(1); }
  void NextPage() { GoToPage(currentPage_ + 1); }
  void PriorPage() { GoToPage(currentPage_ - 1); }
  void LastPage() { GoToPage(PageCount()); }
  // `top` in pixels below the page's top margin; negative: the page's top.
  void ScrollToPosition(int page, int top = -1);
  void SetZoom(double value);
  void SetZoomMode(TrvlZoomMode mode);
  void WheelAction(int delta, bool horizontal, bool zoom);
  void LayoutPages();
  void BuildOutline();
  bool OutlineVisible() const;
  void SetOutlineVisible(bool visible);
  bool ThumbnailVisible() const;
  void SetThumbnailVisible(bool visible);
  int OutlineWidth() const { return outlineWidth_; }
  void SetOutlineWidth(int width);
  void SetColors(TColor back, TColor frame, TColor activeFrame);

  // --- commands
  // True when the pages went to the printer (or the filter); the outcome is
  // also said in the status text.
  bool PrintReport();
  void SaveWithDialog();
  void SaveReportFile(const std::string& fileName);
  void OpenWithDialog();
  void OpenReportFile(const std::string& fileName);
  bool ExportReport(TrvlCustomExportFilter& filter);
  void EditPageSetup();
  void EditPageInDesigner();
  void ShowTemplate();
  void ClearPages();
  void InsertPage();
  void RemovePage();
  void CancelBuild();
  void ShowNotice(const std::string& text);
  void HideNotice();

  // --- search
  void FindText();
  // The search the dialog starts: from the first page or the current one.
  void StartSearch(const std::string& text, bool caseSensitive, bool fromTop);
  void FindNextText();
  // Page (0-based), record number and bounds (page pixels at zoom 1) of the
  // last match; FoundIndex -1 before a match on FoundPage.
  int FoundPage() const { return foundPage_; }
  int FoundIndex() const { return foundIndex_; }
  QRectF FoundRect() const { return foundRect_; }

  // --- the pointer over built objects
  // Hover (click false) or click on page `index` at (x, y), pixels from the
  // page's top-left corner at the workspace zoom.
  TrvlPointerResult PointerAction(int index, int x, int y, bool click, bool doubleClick, Qt::MouseButton button);
  // Keys (also when they reach a workspace).
  bool KeyAction(QKeyEvent* event);

  // --- events and hooks
  std::function<void(int pageNo)> OnPageChanged;
  std::function<void()> OnClick, OnDblClick;
  // The preview window: buttons, zoom text, status texts, close button.
  std::function<void()> OnStateChanged;
  std::function<void()> OnZoomChanged;
  std::function<void(const std::string& text, bool hint)> OnStatusText;
  // How a print, an export or a cancelled build ended, for the status bar.
  std::function<void(const std::string& text)> OnOutcome;
  // Opens a web or mail address (the default hands it to the desktop).
  std::function<void(const std::string& url)> OnOpenUrl;
  // Asks for a file name (save: true for saving); empty: cancelled. The
  // default is the platform's file dialog.
  std::function<std::string(bool save, const std::string& filter)> OnChooseFile;
  // Shows the search dialog; false when cancelled. The default is
  // TrvlSearchDialog.
  std::function<bool(std::string& text, bool& caseSensitive, bool& fromTop)> OnSearchDialog;
  // Shows the page settings dialog on `page`; false when cancelled. The
  // default is TrvlPageSettingsForm.
  std::function<bool(TrvlReportPage& page, bool& applyToAll)> OnPageSettingsDialog;

  // Shows an error of a command as a message (commands never let one cross
  // the event loop).
  void Guarded(const std::function<void()>& command);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TrvlPreviewWorkspace;
  void PageChanged();
  void FillPageList(TrvlPreviewWorkspace& ws, int count);
  void AddOutlineItems(QTreeWidgetItem* parent);
  void SearchNext();
  void RepaintWorkspaces();
  void ForgetSearch();
  void ApplyVisibility();
  // Runs `operation` between Freeze and Thaw (thawed also when it throws).
  bool WhileFrozen(const std::function<bool()>& operation);
  // How a command ended, for the window's status bar (through OnOutcome).
  void Status(const std::string& text);

  TrvlReport* report_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTreeWidget* outline_ = nullptr;
  TrvlPreviewWorkspace* thumbnails_ = nullptr;
  TrvlPreviewWorkspace* workspace_ = nullptr;
  QFrame* notice_ = nullptr;
  QLabel* noticeLabel_ = nullptr;
  QPushButton* noticeCancel_ = nullptr;
  int currentPage_ = 1;
  double zoom_ = 1.0;
  TrvlZoomMode zoomMode_ = zmDefault;
  bool building_ = false, frozen_ = false, refreshing_ = false, searchReady_ = false;
  bool cancelled_ = false;  // the build running now was cancelled by the user
  bool outlineVisible_ = false, thumbnailVisible_ = false;
  int outlineWidth_ = 120;
  qint64 refreshStep_ = 0;
  QElapsedTimer buildClock_;
  // Search.
  int foundPage_ = 0, foundIndex_ = -1;
  QRectF foundRect_;
  std::unique_ptr<TrvlRecordingCanvas> searchImage_;
  int searchImagePage_ = -1;
};

// Search text and options shared by all previews of the process.
struct TrvlSearchState {
  std::string Text;
  bool CaseSensitive = false;
  bool Found = false;
};
TrvlSearchState& SearchState();

// Qt's cursor for a cursor code of a view (0: none; -21: the hand).
Qt::CursorShape CursorFromCode(int code);
