/*
 * The preview widget of a report's built pages. A splitter holds an outline tree, a thumbnail
 * workspace and the main workspace, and a notice panel with a Cancel button floats above them.
 * Page sizes come from the report's preview pages, and LayoutPages turns them and the zoom mode
 * into page lists and scroll ranges for both workspaces. During a build, ProgressStart,
 * ProgressStep and ProgressStop add pages as they appear. Freeze and Thaw lock the workspaces
 * around changes, and RefreshReport rebuilds in place while frozen. Handlers run commands through
 * Guarded, so an exception becomes an error message box.
 */
#include "rvlPreview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "rvlBand.h"
#include "rvlDesignerHooks.h"
#include "rvlEngineIntf.h"
#include "rvlExportFilter.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlPreviewPageSettings.h"
#include "rvlQtCanvas.h"
#include "rvlRecordingCanvas.h"
#include "rvlRes.h"
#include "rvlSearchDialog.h"
#include "rvlView.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_unicode.h"

#include "rvlPreviewHelpers.h"

using namespace rvlpreview;

// Maps a numeric cursor code to a Qt cursor shape; any code not listed here falls back to the
// arrow.
Qt::CursorShape CursorFromCode(int code) {
  switch (code) {
    case -2: return Qt::ArrowCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -13: return Qt::ForbiddenCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

// One search state for the whole process, made on first call: every preview shares it, so
// ForgetSearch in one preview clears Found for all of them.
TrvlSearchState& SearchState() {
  static TrvlSearchState state;
  return state;
}

// ------------------------------------------------------------------ preview

TrvlPreview::TrvlPreview(QWidget* parent) : QWidget(parent) {
  resize(100, 100);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setHandleWidth(4);
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);

  // Each outline item holds a 1-based page in UserRole and a top offset in UserRole + 1, which the
  // click handler passes on to ScrollToPosition.
  outline_ = new QTreeWidget(splitter_);
  outline_->setObjectName(QStringLiteral("OutlineTree"));
  outline_->setHeaderHidden(true);
  outline_->setContextMenuPolicy(Qt::CustomContextMenu);
  outline_->hide();
  connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // Guarded turns any exception from scrolling into an error box instead of letting it leave the
    // Qt slot.
    Guarded([&] {
      ScrollToPosition(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt());
      workspace_->setFocus();
    });
  });
  connect(outline_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    const TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Preview);
    QAction* collapse = menu.addAction(QIcon(QPixmap::fromImage(images.Image(ilPreviewCollapseAll))), QRes("601"));
    QAction* expand = menu.addAction(QIcon(QPixmap::fromImage(images.Image(ilPreviewExpandAll))), QRes("600"));
    QAction* chosen = menu.exec(outline_->viewport()->mapToGlobal(at));
    if (chosen == collapse) outline_->collapseAll();
    if (chosen == expand) {
      outline_->expandAll();
      // After expanding, scroll back to the first top-level item so the tree shows its start.
      if (outline_->topLevelItemCount() > 0) outline_->scrollToItem(outline_->topLevelItem(0));
    }
    workspace_->setFocus();
  });

  // The splitter's children are, in order, outline (0), thumbnails (1) and main workspace (2);
  // setStretchFactor(2, 1) and the sizes list in ApplyVisibility rely on this order.
  thumbnails_ = new TrvlPreviewWorkspace(*this, true, splitter_);
  thumbnails_->setObjectName(QStringLiteral("ThumbnailWorkspace"));
  thumbnails_->hide();
  workspace_ = new TrvlPreviewWorkspace(*this, false, splitter_);
  workspace_->setObjectName(QStringLiteral("MainWorkspace"));
  splitter_->setStretchFactor(2, 1);
  // Moving the splitter changes the workspace width, so the whole-page and page-width zooms are
  // worked out again.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] { LayoutPages(); });

  notice_ = new QFrame(this);
  notice_->setObjectName(QStringLiteral("NoticePanel"));
  notice_->setFrameShape(QFrame::Panel);
  notice_->setFrameShadow(QFrame::Raised);
  notice_->setAutoFillBackground(true);
  noticeLabel_ = new QLabel(notice_);
  noticeLabel_->setAlignment(Qt::AlignCenter);
  noticeLabel_->setGeometry(4, 20, 255, 20);
  noticeCancel_ = new QPushButton(QRes("clCancel"), notice_);
  noticeCancel_->setGeometry(92, 44, 75, 25);
  noticeCancel_->hide();
  // Cancel only asks the report to stop; the build ends at its own pace and ProgressStop reports
  // it.
  connect(noticeCancel_, &QPushButton::clicked, this, [this] { CancelBuild(); });
  notice_->hide();
  setFocusProxy(workspace_);
}

TrvlPreview::~TrvlPreview() {
  // Detaches only when the report still points at this preview, so a report handed to another
  // preview keeps it.
  if (report_ && report_->PreviewControl() == this) report_->SetPreviewControl(nullptr);
}

void TrvlPreview::SetReport(TrvlReport* report) {
  // Setting the same report again re-reads its options and goes back to the first page.
  if (report_ == report) {
    if (report_) InitPreview();
    return;
  }
  if (report_ && report_->PreviewControl() == this) report_->SetPreviewControl(nullptr);
  report_ = report;
  if (report_) report_->SetPreviewControl(this);  // calls InitPreview
  else ClearPages();
}

// Called when the report goes away: every page list, image cache, outline and search mark is
// dropped, and the workspaces are unlocked in case a build or freeze was under way.
void TrvlPreview::ReportDestroyed() {
  report_ = nullptr;
  building_ = false;
  frozen_ = false;
  workspace_->Locked = thumbnails_->Locked = false;
  workspace_->PageList.Clear();
  thumbnails_->PageList.Clear();
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  outline_->clear();
  ForgetSearch();
  workspace_->SetScrollRanges();
  thumbnails_->SetScrollRanges();
  RepaintWorkspaces();
  if (OnStateChanged) OnStateChanged();
}

// Without a report there are no pages, and PageCount gives 0.
TrvlCustomPreviewPages* TrvlPreview::Pages() const { return report_ ? &report_->PreviewPages() : nullptr; }

int TrvlPreview::PageCount() const {
  TrvlCustomPreviewPages* pages = Pages();
  return pages ? pages->Count() : 0;
}

// Nothing is rethrown; an exception that is not a std::exception gets a generic text.
void TrvlPreview::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), e.what());
  } catch (...) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), "Unknown error");
  }
}

// foundIndex_ of -1 means no match; searchReady_ false makes the next search prepare again.
void TrvlPreview::ForgetSearch() {
  SearchState().Found = false;
  foundPage_ = 0;
  foundIndex_ = -1;
  searchReady_ = false;
  workspace_->FoundShown = false;
}

void TrvlPreview::InitPreview() {
  ForgetSearch();
  if (report_) {
    const TrvlPreviewOptions& o = report_->PreviewOptions;
    SetOutlineWidth(o.OutlineWidth);
    SetOutlineVisible(o.OutlineVisible);
    SetThumbnailVisible(o.ThumbnailVisible);
    zoomMode_ = o.ZoomMode;
    // A stored zoom below 0.25 is raised to it, e.g. 0.1 becomes 0.25.
    zoom_ = o.Zoom >= 0.25 ? o.Zoom : 0.25;
  }
  LayoutPages();
  BuildOutline();
  FirstPage();
}

// While frozen, LayoutPages returns at once; Thaw must follow to lay the pages out again.
void TrvlPreview::Freeze() {
  frozen_ = true;
  workspace_->Locked = thumbnails_->Locked = true;
}

void TrvlPreview::Thaw() {
  frozen_ = false;
  HideNotice();
  workspace_->Locked = thumbnails_->Locked = false;
  LayoutPages();
  RepaintWorkspaces();
}

void TrvlPreview::RepaintWorkspaces() {
  workspace_->viewport()->update();
  thumbnails_->viewport()->update();
}

// Needs Pages() to be non-null; LayoutPages checks this before calling. Each page item is sized at
// the workspace's own zoom.
void TrvlPreview::FillPageList(TrvlPreviewWorkspace& ws, int count) {
  TrvlCustomPreviewPages* pages = Pages();
  ws.PageList.Clear();
  ws.PageList.Items.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TrvlPageSize size = pages->GetPageSize(i);
    ws.PageList.AddPageItem(size.Width, size.Height, ws.Zoom);
  }
}

void TrvlPreview::LayoutPages() {
  TrvlCustomPreviewPages* pages = Pages();
  // With no pages or while frozen the layout is left as it is.
  if (frozen_ || !pages || pages->Count() == 0) return;
  // Page positions may change, so the search image and page are dropped and the next search builds
  // them again.
  searchReady_ = false;
  searchImage_.reset();
  searchImagePage_ = -1;
  const int count = pages->Count();
  // The current page is clamped to 1..count; its size decides the fit in whole-page and page-width
  // modes.
  currentPage_ = std::clamp(currentPage_, 1, count);
  TrvlPageSize size = pages->GetPageSize(currentPage_ - 1);
  // A page with zero width or height would divide by zero, so the layout stops here.
  if (size.Height == 0 || size.Width == 0) return;
  const double w = size.Width, h = size.Height;
  const int clientW = workspace_->viewport()->width(), clientH = workspace_->viewport()->height();
  // The usable width leaves out the vertical scroll bar and a 26-pixel border.
  const int usableW = workspace_->width() - ScrollBarWidth(workspace_) - 26;
  const int usableH = workspace_->height() - 26;
  // A window too small to show anything keeps the zoom it had.
  if (zoomMode_ == zmWholePage && clientW > 0 && clientH > 0) {
    // Fits the side that fills its share of the viewport more: a 210 x 297 page in an 800 x 600
    // viewport gives 297/600 = 0.495 against 210/800 = 0.26, so the height decides; with usableH
    // 574, z = 574/297, about 1.93.
    double z = h / clientH >= w / clientW ? usableH / h : usableW / w;
    if (z > 0) zoom_ = z;
  } else if (zoomMode_ == zmPageWidth) {
    double z = usableW / w;
    if (z > 0) zoom_ = z;
  }
  // Cached page images were drawn at the old zoom and would show at the wrong size.
  if (workspace_->Zoom != zoom_) workspace_->ClearImageCache();
  workspace_->Zoom = zoom_;
  thumbnails_->Zoom = 0.1;
  FillPageList(*workspace_, count);
  workspace_->CalcPageBounds();
  workspace_->SetScrollRanges();
  // Thumbnails are not refilled during a build; ProgressStop fills them when it ends.
  if (!building_) {
    FillPageList(*thumbnails_, count);
    thumbnails_->CalcPageBounds();
    thumbnails_->SetScrollRanges();
  }
  // Re-applies the current scroll offsets now that the ranges have changed.
  workspace_->SetHorzPosition(workspace_->HorzPosition());
  workspace_->SetVertPosition(workspace_->VertPosition());
  if (zoomMode_ == zmWholePage) ScrollToPosition(currentPage_);
  // During RefreshReport the repaint waits until the scroll positions are restored.
  if (!refreshing_) RepaintWorkspaces();
  if (OnZoomChanged) OnZoomChanged();
}

void TrvlPreview::SetZoom(double value) {
  // An explicit zoom switches to the default mode, so LayoutPages keeps this value instead of
  // fitting the page.
  zoom_ = value < 0.25 ? 0.25 : value;
  zoomMode_ = zmDefault;
  LayoutPages();
  ScrollToPosition(currentPage_);
}

void TrvlPreview::SetZoomMode(TrvlZoomMode mode) {
  zoomMode_ = mode;
  LayoutPages();
}

// Only the sign of delta counts: zoom steps by 0.1 with a floor of 0.3, so 0.35 zoomed out gives
// 0.3; scrolling moves 20 pixels against the wheel direction.
void TrvlPreview::WheelAction(int delta, bool horizontal, bool zoom) {
  if (delta == 0) return;
  const int sign = delta > 0 ? 1 : -1;
  if (zoom) {
    SetZoom(std::max(0.3, zoom_ + sign / 10.0));
  } else if (horizontal) {
    workspace_->SetHorzPosition(workspace_->HorzPosition() - sign * 20);
  } else {
    workspace_->SetVertPosition(workspace_->VertPosition() - sign * 20);
  }
}

// With no pages the count is 0 and the page ends as 1. Repaints only on a change, but always
// scrolls and fires OnPageChanged.
void TrvlPreview::GoToPage(int page) {
  const int count = PageCount();
  if (page > count) page = count;
  if (page < 1) page = 1;
  const bool changed = page != currentPage_;
  currentPage_ = page;
  workspace_->CurrentPage = thumbnails_->CurrentPage = page;
  if (changed) RepaintWorkspaces();
  workspace_->ScrollToPage();
  thumbnails_->ScrollToPage();
  PageChanged();
}

void TrvlPreview::PageChanged() {
  if (OnPageChanged) OnPageChanged(currentPage_);
}

void TrvlPreview::ScrollToPosition(int page, int top) {
  const int count = PageCount();
  // With no pages min gives 0 and max lifts it to 1.
  page = std::max(1, std::min(page, count));
  const QRect bounds = workspace_->PageBounds(page - 1);
  int y = bounds.top() - 10;
  // A negative top means the page's top edge; otherwise top is added below the page's top margin
  // (mm turned to pixels), all scaled by the zoom, and the view stops 10 pixels above. E.g. zoom
  // 2, top 50: y = bounds.top + lround((margin * kPixelsPerMm + 50) * 2) - 10.
  if (top >= 0) {
    TrvlCustomPreviewPages* pages = Pages();
    TrvlReportPage* p = pages ? pages->GetPage(page - 1) : nullptr;
    const double margin = p ? p->TopMargin : 0;
    y = bounds.top() + static_cast<int>(std::lround((margin * kPixelsPerMm + top) * zoom_)) - 10;
  }
  workspace_->SetVertPosition(y);
}

// ------------------------------------------------------------------ outline and thumbnails

void TrvlPreview::AddOutlineItems(QTreeWidgetItem* parent) {
  // Walks the outline cursor recursively: EnterItem goes into item i and LevelUp comes back, so
  // the cursor is at the same level for the next i.
  TrvlCustomOutline& outline = report_->PreviewPages().Outline();
  const int n = outline.OutlineCount();
  for (int i = 0; i < n; ++i) {
    std::string text;
    int page = 0, top = 0;
    outline.GetItem(i, text, page, top);
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline_);
    node->setText(0, QString::fromStdString(text));
    // Outline pages are 0-based; the tree stores 1-based pages, as ScrollToPosition takes.
    node->setData(0, Qt::UserRole, page + 1);
    node->setData(0, Qt::UserRole + 1, top);
    outline.EnterItem(i);
    AddOutlineItems(node);
    outline.LevelUp();
  }
}

void TrvlPreview::BuildOutline() {
  // Updates stay off while the tree is refilled; LevelRoot before and after the walk leaves the
  // outline cursor at its root.
  outline_->setUpdatesEnabled(false);
  outline_->clear();
  if (report_) {
    TrvlCustomOutline& outline = report_->PreviewPages().Outline();
    outline.LevelRoot();
    AddOutlineItems(nullptr);
    outline.LevelRoot();
    if (report_->PreviewOptions.OutlineExpand) outline_->expandAll();
    if (outline_->topLevelItemCount() > 0) outline_->scrollToItem(outline_->topLevelItem(0));
  }
  outline_->setUpdatesEnabled(true);
}

bool TrvlPreview::OutlineVisible() const { return outlineVisible_; }
bool TrvlPreview::ThumbnailVisible() const { return thumbnailVisible_; }

void TrvlPreview::ApplyVisibility() {
  outline_->setVisible(outlineVisible_);
  thumbnails_->setVisible(thumbnailVisible_);
  // The hidden pane gets width 0 and the main workspace the rest, at least 1 pixel.
  QList<int> sizes{outlineVisible_ ? outlineWidth_ : 0, thumbnailVisible_ ? outlineWidth_ : 0,
                   std::max(1, width() - outlineWidth_)};
  splitter_->setSizes(sizes);
}

void TrvlPreview::SetOutlineVisible(bool visible) {
  const bool changed = visible != outlineVisible_;
  outlineVisible_ = visible;
  // Outline and thumbnails share one pane slot: showing one hides the other.
  if (visible) thumbnailVisible_ = false;
  ApplyVisibility();
  // Layout and the state callback run only on a real change.
  if (changed) {
    LayoutPages();
    if (OnStateChanged) OnStateChanged();
  }
}

void TrvlPreview::SetThumbnailVisible(bool visible) {
  const bool changed = visible != thumbnailVisible_;
  thumbnailVisible_ = visible;
  if (visible) outlineVisible_ = false;
  ApplyVisibility();
  if (changed) {
    LayoutPages();
    if (visible) {
      // Shown thumbnails get fresh ranges and scroll to the current page.
      thumbnails_->SetScrollRanges();
      thumbnails_->ScrollToPage();
    }
    if (OnStateChanged) OnStateChanged();
  }
}

void TrvlPreview::SetOutlineWidth(int width) {
  // A negative width becomes 0.
  outlineWidth_ = std::max(0, width);
  outline_->resize(outlineWidth_, outline_->height());
  thumbnails_->resize(outlineWidth_, thumbnails_->height());
  ApplyVisibility();
}

// Only the main workspace takes these colours; the thumbnails keep theirs.
void TrvlPreview::SetColors(TColor back, TColor frame, TColor activeFrame) {
  workspace_->BackColor = back;
  workspace_->FrameColor = frame;
  workspace_->ActiveFrameColor = activeFrame;
  workspace_->viewport()->update();
}

void TrvlPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPages();
}

// ------------------------------------------------------------------ building into the preview

void TrvlPreview::ProgressStart() {
  // During RefreshReport the shown pages stay; otherwise everything is cleared and the clock that
  // picks the refresh step starts.
  if (refreshing_) return;
  workspace_->PageList.Clear();
  thumbnails_->PageList.Clear();
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  outline_->clear();
  currentPage_ = 1;
  workspace_->CurrentPage = thumbnails_->CurrentPage = 1;
  ForgetSearch();
  if (report_) report_->DrillState.clear();
  building_ = true;
  cancelled_ = false;
  buildClock_.start();
  if (OnStateChanged) OnStateChanged();
}

void TrvlPreview::ProgressStep(int index) {
  if (refreshing_) {
    PageChanged();
    return;
  }
  TrvlCustomPreviewPages* pages = Pages();
  if (!pages) return;
  const bool finalPass = report_->Engine().FinalPass;
  if (finalPass) {
    // Pages not yet laid out join the layout: one by one for the first
    // pages, in steps later on (the list grows at its end only).
    const int count = pages->Count();
    // Pages join the layout on each of the first kLivePages steps, then on each multiple of
    // refreshStep_.
    const bool refresh = index < kLivePages || (refreshStep_ > 0 && index % refreshStep_ == 0);
    if (refresh && workspace_->PageList.Count() < count && !frozen_) {
      for (int i = workspace_->PageList.Count(); i < count; ++i) {
        TrvlPageSize size = pages->GetPageSize(i);
        workspace_->PageList.AddPageItem(size.Width, size.Height, workspace_->Zoom);
      }
      workspace_->CalcPageBounds();
      workspace_->SetScrollRanges();
    }
  }
  if (index == 0) {
    GoToPage(1);
    if (finalPass) LayoutPages();
    if (OnStateChanged) OnStateChanged();
    // After step 0, refreshStep_ briefly holds the milliseconds since ProgressStart, and the clock
    // restarts for step 1.
    refreshStep_ = buildClock_.elapsed();
    buildClock_.start();
  } else if (index == 1) {
    const qint64 t = buildClock_.elapsed();
    // The time of step 1 picks the step: under 5 ms every 50th, under 10 ms every 20th, else every
    // 5th; e.g. 7 ms gives 20.
    refreshStep_ = t < 5 ? 50 : t < 10 ? 20 : 5;
    GoToPage(1);
    if (finalPass) LayoutPages();
  } else if (refreshStep_ > 0 && index % refreshStep_ == 0) {
    PageChanged();
    if (finalPass) workspace_->SetScrollRanges();
  }
  // Lets Qt handle events during the build, so Cancel can be clicked and the pages repaint.
  QCoreApplication::processEvents();
}

void TrvlPreview::ProgressStop() {
  if (refreshing_) return;
  // Thumbnails, skipped during the build, are laid out now and the outline is built from the
  // finished pages.
  building_ = false;
  workspace_->ClearImageCache();
  PageChanged();
  LayoutPages();
  workspace_->SetScrollRanges();
  thumbnails_->SetScrollRanges();
  BuildOutline();
  if (OnStateChanged) OnStateChanged();
  // A build the user stopped leaves the pages made so far; say so, or they
  // pass for the whole report.
  if (cancelled_) {
    // Reset so a later complete build does not report a cancel.
    cancelled_ = false;
    Status(Format(Res("clBuildCancelled"), {Variant(static_cast<int64_t>(PageCount()))}));
  }
}

void TrvlPreview::CancelBuild() {
  if (building_ && report_) {
    report_->SetTerminated(true);
    cancelled_ = true;
  }
}

void TrvlPreview::Status(const std::string& text) {
  if (OnOutcome) OnOutcome(text);
}

// Rebuilds the report in place while frozen, keeping the page and the scroll offsets; Done clears
// refreshing_ on every exit, exceptions included.
void TrvlPreview::RefreshReport() {
  if (!report_ || building_) return;
  const int offsetX = workspace_->HorzPosition(), offsetY = workspace_->VertPosition();
  const int page = currentPage_;
  Freeze();
  refreshing_ = true;
  struct Done {
    TrvlPreview& p;
    ~Done() { p.refreshing_ = false; }
  } done{*this};
  building_ = true;
  try {
    report_->BuildReport(true);
  } catch (...) {
    building_ = false;
    frozen_ = false;
    workspace_->Locked = thumbnails_->Locked = false;
    throw;
  }
  building_ = false;
  frozen_ = false;
  // The main workspace stays locked until its old offsets are restored below.
  thumbnails_->Locked = false;
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  const int count = PageCount();
  // A page that no longer exists falls back to 1: page 8 after a rebuild to 5 pages becomes 1.
  currentPage_ = page <= count ? page : 1;
  LayoutPages();
  BuildOutline();
  // Cleared before the offsets are restored, so the repaint below is not skipped.
  refreshing_ = false;
  workspace_->SetHorzPosition(offsetX);
  workspace_->SetVertPosition(offsetY);
  workspace_->Locked = false;
  RepaintWorkspaces();
  if (count < page) GoToPage(1);
  if (OnStateChanged) OnStateChanged();
}
