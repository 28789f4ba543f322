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

namespace {

constexpr double kPixelsPerMm = 3.77953;
// Pages around the first visible one that painting looks at.
constexpr int kPaintWindow = 40;
// Pages added to the layout at once while a build starts.
constexpr int kLivePages = 50;
// Page images kept per workspace, and the largest one kept (pixels); a
// larger page is drawn straight onto the screen, its visible part only.
constexpr size_t kCachedImages = 8;
constexpr qint64 kMaxCachedPixels = 12'000'000;

std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }
QString QRes(const char* key) { return QString::fromStdString(Res(key)); }

int ScrollBarWidth(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Whether a link may leave the program: only web and mail addresses. Any
// other text (a file, a program, another scheme) from a built page's data is
// never handed to the desktop.
bool IsWebAddress(const std::string& url) {
  return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:") || StartsWithNoCase(url, "mailto:");
}

}  // namespace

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

TrvlSearchState& SearchState() {
  static TrvlSearchState state;
  return state;
}

// ------------------------------------------------------------------ page list

void TrvlPageList::AddPageItem(int width, int height, double zoom) {
  TrvlPageItem item;
  item.Width = static_cast<int>(std::lround(zoom * width));
  item.Height = static_cast<int>(std::lround(zoom * height));
  Items.push_back(item);
}

void TrvlPageList::CalcPageBounds(int available) {
  int y = 10;
  MaxWidth = 0;
  const int n = Count();
  int i = 0;
  while (i < n) {
    const int rowStart = i;
    int s = 0, rowHeight = 0;
    while (i < n && (s == 0 || s + Items[i].Width <= available)) {
      Items[i].OffsetX = s;
      Items[i].OffsetY = y;
      s += Items[i].Width + 10;
      rowHeight = std::max(rowHeight, Items[i].Height);
      ++i;
    }
    MaxWidth = std::max(MaxWidth, s);
    const int d = std::max(0, (available - s + 10) / 2) + 10;
    for (int j = rowStart; j < i; ++j) Items[j].OffsetX += d;
    y += rowHeight + 10;
  }
}

int TrvlPageList::FindPageAt(int y, int x) const {
  const int n = Count();
  if (n == 0) return 0;
  int lo = 0, hi = n - 1, found = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int margin = x == 0 ? static_cast<int>(std::lround(Items[mid].Height / 5.0)) : 0;
    if (Items[mid].OffsetY <= y + margin) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (x != 0) {
    for (int i = std::max(0, found - 20); i <= std::min(n - 1, found + 20); ++i) {
      const TrvlPageItem& it = Items[i];
      if (x >= it.OffsetX && x < it.OffsetX + it.Width && y >= it.OffsetY && y < it.OffsetY + it.Height) return i;
    }
  }
  return found;
}

QRect TrvlPageList::PageBounds(int index, int clientWidth, double zoom, bool rightToLeft) const {
  if (index >= 0 && index < Count()) {
    const TrvlPageItem& it = Items[index];
    int left = rightToLeft ? clientWidth - it.Width - it.OffsetX : it.OffsetX;
    return QRect(QPoint(left, it.OffsetY), QPoint(left + it.Width, it.OffsetY + it.Height));
  }
  const double w = zoom * 794;
  const int left = clientWidth >= w ? static_cast<int>(std::lround((clientWidth - w) / 2)) : 10;
  const int top = static_cast<int>(std::lround(zoom * 10));
  return QRect(QPoint(left, top), QPoint(left + static_cast<int>(std::lround(w)),
                                          top + static_cast<int>(std::lround(zoom * 1123))));
}

QSize TrvlPageList::MaxBounds() const {
  if (Items.empty()) return QSize(MaxWidth, 0);
  return QSize(MaxWidth, Items.back().OffsetY + Items.back().Height);
}

// ------------------------------------------------------------------ scroll window

TrvlScrollWin::TrvlScrollWin(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

int TrvlScrollWin::HorzPage() const { return viewport()->width(); }
int TrvlScrollWin::VertPage() const { return viewport()->height(); }
int TrvlScrollWin::HorzPosition() const { return horizontalScrollBar()->value(); }
int TrvlScrollWin::VertPosition() const { return verticalScrollBar()->value(); }

void TrvlScrollWin::UpdateBars() {
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, horzRange_ - HorzPage()));
  h->setPageStep(std::max(1, HorzPage()));
  h->setSingleStep(SmallChange);
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, std::max(0, vertRange_ - VertPage()));
  v->setPageStep(std::max(1, LargeChange));
  v->setSingleStep(SmallChange);
}

void TrvlScrollWin::SetHorzRange(int range) {
  horzRange_ = std::max(0, range);
  UpdateBars();
}
void TrvlScrollWin::SetVertRange(int range) {
  vertRange_ = std::max(0, range);
  UpdateBars();
}
void TrvlScrollWin::SetHorzPosition(int position) { horizontalScrollBar()->setValue(position); }
void TrvlScrollWin::SetVertPosition(int position) { verticalScrollBar()->setValue(position); }

void TrvlScrollWin::scrollContentsBy(int dx, int dy) {
  viewport()->update();
  if (dx != 0) HorzScrolled();
  if (dy != 0) VertScrolled();
}

void TrvlScrollWin::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

// ------------------------------------------------------------------ workspace

TrvlPreviewWorkspace::TrvlPreviewWorkspace(TrvlPreview& preview, bool thumbnail, QWidget* parent)
    : TrvlScrollWin(parent), Thumbnail(thumbnail), preview_(preview) {
  LargeChange = 300;
  SmallChange = 8;
  Zoom = thumbnail ? 0.1 : 1.0;
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
}

int TrvlPreviewWorkspace::AvailableWidth() const { return width() - ScrollBarWidth(this) - 26; }

QRect TrvlPreviewWorkspace::PageBounds(int index) const {
  return PageList.PageBounds(index, viewport()->width(), Zoom, RightToLeft);
}

QRect TrvlPreviewWorkspace::ViewRect(int index) const {
  return PageBounds(index).translated(RightToLeft ? 0 : -OffsetX(), -OffsetY());
}

void TrvlPreviewWorkspace::SetScrollRanges() {
  QSize bounds = PageList.MaxBounds();
  SetHorzRange(bounds.width() + 10);
  SetVertRange(bounds.height() + 10);
}

void TrvlPreviewWorkspace::ScrollToPage() {
  if (ScrollSyncOff) return;
  // The page was chosen: the position it scrolls to does not choose again
  // (at the end of the range it may show the page before as well).
  followingPage_ = true;
  SetVertPosition(PageBounds(CurrentPage - 1).top() - 10);
  followingPage_ = false;
}

void TrvlPreviewWorkspace::VertScrolled() {
  if (Thumbnail || Locked || followingPage_ || PageList.Count() == 0) return;
  const int page = PageList.FindPageAt(OffsetY(), 0) + 1;
  if (page == preview_.CurrentPage()) return;
  ScrollSyncOff = true;
  preview_.GoToPage(page);
  ScrollSyncOff = false;
}

void TrvlPreviewWorkspace::HorzScrolled() {}

void TrvlPreviewWorkspace::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect client = viewport()->rect();
  const QColor back = ToQColor(BackColor);
  TrvlCustomPreviewPages* pages = preview_.Pages();
  if (!pages || PageList.Count() == 0) {
    painter.fillRect(client, back);
    return;
  }
  const QRect dirty = event->rect();
  const int r = PageList.FindPageAt(OffsetY(), 0);
  const int first = std::max(0, r - kPaintWindow), last = std::min(PageList.Count() - 1, r + kPaintWindow);
  QRegion background(dirty);
  std::vector<std::pair<int, QRect>> visible;
  for (int i = first; i <= last; ++i) {
    QRect rect = ViewRect(i);
    if (rect.top() > client.bottom() || rect.bottom() < client.top() || !rect.intersects(dirty)) continue;
    visible.emplace_back(i, rect);
    background -= rect;
  }
  painter.setClipRegion(background);
  painter.fillRect(dirty, back);
  painter.setClipping(false);

  // The current page's frame.
  const QRect cur = ViewRect(CurrentPage - 1);
  painter.setPen(QPen(ToQColor(ActiveFrameColor), 2));
  painter.setBrush(Qt::NoBrush);
  const QPolygon frame{QPoint(cur.left() - 1, cur.top() - 1), QPoint(cur.right() + 2, cur.top() - 1),
                       QPoint(cur.right() + 2, cur.bottom() + 2), QPoint(cur.left() - 1, cur.bottom() + 2),
                       QPoint(cur.left() - 1, cur.top() - 2)};
  painter.drawPolyline(frame);

  for (const auto& [index, rect] : visible) DrawPage(painter, index, rect, dirty);
}

bool TrvlPreviewWorkspace::SeenBefore(int index) {
  const std::pair<int, double> key{index, Zoom};
  if (auto it = std::find(seen_.begin(), seen_.end(), key); it != seen_.end()) {
    seen_.erase(it);
    return true;
  }
  seen_.push_front(key);
  if (seen_.size() > 2 * kCachedImages) seen_.pop_back();
  return false;
}

void TrvlPreviewWorkspace::DrawPage(QPainter& painter, int index, const QRect& rect, const QRect& dirty) {
  TrvlCustomPreviewPages* pages = preview_.Pages();
  painter.setPen(QPen(ToQColor(FrameColor), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  const qint64 pixels = static_cast<qint64>(rect.width()) * rect.height();
  if (pixels <= 0) {
  } else if (auto it = std::find_if(images_.begin(), images_.end(),
                                    [&](const CachedImage& c) { return c.Index == index && c.Zoom == Zoom; });
             it != images_.end()) {
    if (it != images_.begin()) images_.splice(images_.begin(), images_, it);
    painter.drawImage(rect.topLeft(), images_.front().Image);
  } else if (pixels <= kMaxCachedPixels && SeenBefore(index)) {
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      TrvlQtCanvas canvas(p, 96 * Zoom);
      pages->DrawPage(index, &canvas, Zoom, Zoom, 0, 0);
    }
    images_.push_front(CachedImage{index, Zoom, std::move(image)});
    if (images_.size() > kCachedImages) images_.pop_back();
    painter.drawImage(rect.topLeft(), images_.front().Image);
  } else {
    // Seen for the first time, or too large to keep: only the part being
    // repainted is drawn, straight onto the view.
    const QRect part = rect.intersected(dirty);
    const TrvlRectF visible{static_cast<double>(part.left()), static_cast<double>(part.top()),
                            static_cast<double>(part.right() + 1), static_cast<double>(part.bottom() + 1)};
    painter.save();
    painter.setClipRect(part);
    // White paper up to the edge, as a cached image covers it.
    painter.fillRect(part, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    TrvlQtCanvas canvas(painter, 96 * Zoom);
    pages->DrawPage(index, &canvas, Zoom, Zoom, rect.left(), rect.top(), TrvlPageDrawTarget{false, &visible});
    painter.restore();
  }
  if (Thumbnail) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    painter.setFont(font);
    const QString text = QStringLiteral(" %1 ").arg(index + 1);
    QRect box = painter.fontMetrics().boundingRect(text).translated(rect.left() + 1, rect.top() + 1);
    box.moveTopLeft(QPoint(rect.left() + 1, rect.top() + 1));
    painter.fillRect(box, ToQColor(BackColor));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
  if (!Thumbnail && FoundShown && FoundPage == index) {
    const QRectF& f = FoundRect;
    QRect match(QPoint(rect.left() + static_cast<int>(std::lround(f.left() * Zoom)) - 1,
                       rect.top() + static_cast<int>(std::lround(f.top() * Zoom))),
                QPoint(rect.left() + static_cast<int>(std::lround(f.right() * Zoom)) + 1,
                       rect.top() + static_cast<int>(std::lround(f.bottom() * Zoom))));
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(match, Qt::white);
    painter.restore();
  }
  ++PagesDrawn;
  if (OnPageDrawn) OnPageDrawn(index);
}

int TrvlPreviewWorkspace::PageAt(const QPoint& p) const {
  int x = RightToLeft ? viewport()->width() - OffsetX() - p.x() : p.x() + OffsetX();
  return PageList.FindPageAt(p.y() + OffsetY(), std::max(1, x));
}

void TrvlPreviewWorkspace::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || PageList.Count() == 0 || Locked) return;
  dragActive_ = true;
  lastPoint_ = event->pos();
}

void TrvlPreviewWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (PageList.Count() == 0 || Locked || Thumbnail) return;
  if (dragActive_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint delta = event->pos() - lastPoint_;
    SetHorzPosition(HorzPosition() - delta.x());
    SetVertPosition(VertPosition() - delta.y());
    lastPoint_ = event->pos();
    return;
  }
  const int index = PageAt(event->pos());
  const QRect page = ViewRect(index);
  preview_.Guarded([&] {
    TrvlPointerResult r = preview_.PointerAction(index, event->pos().x() - page.left(),
                                                 event->pos().y() - page.top(), false, false, Qt::NoButton);
    viewport()->setCursor(r.Cursor);
  });
}

void TrvlPreviewWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  if (!Thumbnail && preview_.OnClick) preview_.OnClick();
  if (PageList.Count() == 0 || Locked) return;
  dragActive_ = false;
  const int index = PageAt(event->pos());
  ScrollSyncOff = true;
  preview_.GoToPage(index + 1);
  ScrollSyncOff = false;
  if (Thumbnail) {
    // The main workspace follows a page picked among the thumbnails.
    preview_.Workspace()->ScrollToPage();
    return;
  }
  if (event->button() == Qt::RightButton) return;
  bool doubleClick = lastClick_.isValid() && lastClick_.elapsed() < QApplication::doubleClickInterval();
  if (doubleClick) lastClick_.invalidate();
  else lastClick_.start();
  const QRect page = ViewRect(index);
  preview_.Guarded([&] {
    TrvlPointerResult r = preview_.PointerAction(index, event->pos().x() - page.left(),
                                                 event->pos().y() - page.top(), true, doubleClick, event->button());
    viewport()->setCursor(r.Cursor);
  });
}

void TrvlPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
  if (!Thumbnail && preview_.OnDblClick) preview_.OnDblClick();
}

void TrvlPreviewWorkspace::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool horizontal = delta.y() == 0 && delta.x() != 0;
  preview_.WheelAction(horizontal ? delta.x() : delta.y(), horizontal,
                       (event->modifiers() & Qt::ControlModifier) != 0);
  event->accept();
}

void TrvlPreviewWorkspace::keyPressEvent(QKeyEvent* event) {
  if (!preview_.KeyAction(event)) TrvlScrollWin::keyPressEvent(event);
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

  outline_ = new QTreeWidget(splitter_);
  outline_->setObjectName(QStringLiteral("OutlineTree"));
  outline_->setHeaderHidden(true);
  outline_->setContextMenuPolicy(Qt::CustomContextMenu);
  outline_->hide();
  connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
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
      if (outline_->topLevelItemCount() > 0) outline_->scrollToItem(outline_->topLevelItem(0));
    }
    workspace_->setFocus();
  });

  thumbnails_ = new TrvlPreviewWorkspace(*this, true, splitter_);
  thumbnails_->setObjectName(QStringLiteral("ThumbnailWorkspace"));
  thumbnails_->hide();
  workspace_ = new TrvlPreviewWorkspace(*this, false, splitter_);
  workspace_->setObjectName(QStringLiteral("MainWorkspace"));
  splitter_->setStretchFactor(2, 1);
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
  connect(noticeCancel_, &QPushButton::clicked, this, [this] { CancelBuild(); });
  notice_->hide();
  setFocusProxy(workspace_);
}

TrvlPreview::~TrvlPreview() {
  if (report_ && report_->PreviewControl() == this) report_->SetPreviewControl(nullptr);
}

void TrvlPreview::SetReport(TrvlReport* report) {
  if (report_ == report) {
    if (report_) InitPreview();
    return;
  }
  if (report_ && report_->PreviewControl() == this) report_->SetPreviewControl(nullptr);
  report_ = report;
  if (report_) report_->SetPreviewControl(this);  // calls InitPreview
  else ClearPages();
}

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

TrvlCustomPreviewPages* TrvlPreview::Pages() const { return report_ ? &report_->PreviewPages() : nullptr; }

int TrvlPreview::PageCount() const {
  TrvlCustomPreviewPages* pages = Pages();
  return pages ? pages->Count() : 0;
}

void TrvlPreview::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), e.what());
  } catch (...) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), "Unknown error");
  }
}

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
    zoom_ = o.Zoom >= 0.25 ? o.Zoom : 0.25;
  }
  LayoutPages();
  BuildOutline();
  FirstPage();
}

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
  if (frozen_ || !pages || pages->Count() == 0) return;
  searchReady_ = false;
  searchImage_.reset();
  searchImagePage_ = -1;
  const int count = pages->Count();
  currentPage_ = std::clamp(currentPage_, 1, count);
  TrvlPageSize size = pages->GetPageSize(currentPage_ - 1);
  if (size.Height == 0 || size.Width == 0) return;
  const double w = size.Width, h = size.Height;
  const int clientW = workspace_->viewport()->width(), clientH = workspace_->viewport()->height();
  const int usableW = workspace_->width() - ScrollBarWidth(workspace_) - 26;
  const int usableH = workspace_->height() - 26;
  // A window too small to show anything keeps the zoom it had.
  if (zoomMode_ == zmWholePage && clientW > 0 && clientH > 0) {
    double z = h / clientH >= w / clientW ? usableH / h : usableW / w;
    if (z > 0) zoom_ = z;
  } else if (zoomMode_ == zmPageWidth) {
    double z = usableW / w;
    if (z > 0) zoom_ = z;
  }
  if (workspace_->Zoom != zoom_) workspace_->ClearImageCache();
  workspace_->Zoom = zoom_;
  thumbnails_->Zoom = 0.1;
  FillPageList(*workspace_, count);
  workspace_->CalcPageBounds();
  workspace_->SetScrollRanges();
  if (!building_) {
    FillPageList(*thumbnails_, count);
    thumbnails_->CalcPageBounds();
    thumbnails_->SetScrollRanges();
  }
  workspace_->SetHorzPosition(workspace_->HorzPosition());
  workspace_->SetVertPosition(workspace_->VertPosition());
  if (zoomMode_ == zmWholePage) ScrollToPosition(currentPage_);
  if (!refreshing_) RepaintWorkspaces();
  if (OnZoomChanged) OnZoomChanged();
}

void TrvlPreview::SetZoom(double value) {
  zoom_ = value < 0.25 ? 0.25 : value;
  zoomMode_ = zmDefault;
  LayoutPages();
  ScrollToPosition(currentPage_);
}

void TrvlPreview::SetZoomMode(TrvlZoomMode mode) {
  zoomMode_ = mode;
  LayoutPages();
}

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
  page = std::max(1, std::min(page, count));
  const QRect bounds = workspace_->PageBounds(page - 1);
  int y = bounds.top() - 10;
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
  TrvlCustomOutline& outline = report_->PreviewPages().Outline();
  const int n = outline.OutlineCount();
  for (int i = 0; i < n; ++i) {
    std::string text;
    int page = 0, top = 0;
    outline.GetItem(i, text, page, top);
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline_);
    node->setText(0, QString::fromStdString(text));
    node->setData(0, Qt::UserRole, page + 1);
    node->setData(0, Qt::UserRole + 1, top);
    outline.EnterItem(i);
    AddOutlineItems(node);
    outline.LevelUp();
  }
}

void TrvlPreview::BuildOutline() {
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
  QList<int> sizes{outlineVisible_ ? outlineWidth_ : 0, thumbnailVisible_ ? outlineWidth_ : 0,
                   std::max(1, width() - outlineWidth_)};
  splitter_->setSizes(sizes);
}

void TrvlPreview::SetOutlineVisible(bool visible) {
  const bool changed = visible != outlineVisible_;
  outlineVisible_ = visible;
  if (visible) thumbnailVisible_ = false;
  ApplyVisibility();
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
      thumbnails_->SetScrollRanges();
      thumbnails_->ScrollToPage();
    }
    if (OnStateChanged) OnStateChanged();
  }
}

void TrvlPreview::SetOutlineWidth(int width) {
  outlineWidth_ = std::max(0, width);
  outline_->resize(outlineWidth_, outline_->height());
  thumbnails_->resize(outlineWidth_, thumbnails_->height());
  ApplyVisibility();
}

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
    refreshStep_ = buildClock_.elapsed();
    buildClock_.start();
  } else if (index == 1) {
    const qint64 t = buildClock_.elapsed();
    refreshStep_ = t < 5 ? 50 : t < 10 ? 20 : 5;
    GoToPage(1);
    if (finalPass) LayoutPages();
  } else if (refreshStep_ > 0 && index % refreshStep_ == 0) {
    PageChanged();
    if (finalPass) workspace_->SetScrollRanges();
  }
  QCoreApplication::processEvents();
}

void TrvlPreview::ProgressStop() {
  if (refreshing_) return;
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
  thumbnails_->Locked = false;
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  const int count = PageCount();
  currentPage_ = page <= count ? page : 1;
  LayoutPages();
  BuildOutline();
  refreshing_ = false;
  workspace_->SetHorzPosition(offsetX);
  workspace_->SetVertPosition(offsetY);
  workspace_->Locked = false;
  RepaintWorkspaces();
  if (count < page) GoToPage(1);
  if (OnStateChanged) OnStateChanged();
}

// ------------------------------------------------------------------ commands

bool TrvlPreview::WhileFrozen(const std::function<bool()>& operation) {
  Freeze();
  struct Thawed {
    TrvlPreview& p;
    ~Thawed() { p.Thaw(); }
  } thawed{*this};
  return operation();
}

bool TrvlPreview::PrintReport() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return false;
  pages->ShownPage = currentPage_;
  const bool ok = WhileFrozen([pages] { return PrintPages(*pages); });  // shows its own failures
  if (ok) Status(Format(Res("clPrintDone"), {Variant(Printers().Printer().Name())}));
  return ok;
}

bool TrvlPreview::ExportReport(TrvlCustomExportFilter& filter) {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return false;
  pages->ShownPage = currentPage_;
  TrvlCustomExportFilter* used = &filter;
  if (report_->DotMatrixReport && filter.ClassName() == "TrvlTextExport") {
    TrvlExportFilterCollection& filters = ExportFilters();
    for (int i = 0; i < filters.Count(); ++i)
      if (filters.Items(i).ClassName() == "TrvlDotMatrixExport") used = &filters.Items(i);
  }
  const bool ok = WhileFrozen([pages, used] { return ExportPages(*pages, used); });  // shows its own failures
  if (ok)
    Status(used->FileName.empty() ? Res("clExportDone") : Format(Res("clExportDoneTo"), {Variant(used->FileName)}));
  return ok;
}

void TrvlPreview::SaveWithDialog() {
  if (building_ || !Pages()) return;
  const std::string filter = Res("clRVPfiles") + " (*.rvp)";
  std::string name;
  if (OnChooseFile) {
    name = OnChooseFile(true, filter);
  } else {
    name = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromStdString(filter)).toStdString();
  }
  if (name.empty()) return;
  workspace_->viewport()->repaint();
  SaveReportFile(std::filesystem::path(name).replace_extension(".rvp").string());
}

void TrvlPreview::SaveReportFile(const std::string& fileName) {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages) return;
  Freeze();
  ShowNotice(Res("clSaving"));
  struct Thawed {
    TrvlPreview& p;
    ~Thawed() { p.Thaw(); }
  } thawed{*this};
  pages->SaveToFile(fileName);
}

void TrvlPreview::OpenWithDialog() {
  if (building_ || !Pages()) return;
  const std::string filter = Res("clRVPfiles") + " (*.rvp)";
  std::string name;
  if (OnChooseFile) {
    name = OnChooseFile(false, filter);
  } else {
    name = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromStdString(filter)).toStdString();
  }
  if (name.empty()) return;
  workspace_->viewport()->repaint();
  OpenReportFile(name);
}

void TrvlPreview::OpenReportFile(const std::string& fileName) {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages) return;
  Freeze();
  ShowNotice(Res("clLoading"));
  struct After {
    TrvlPreview& p;
    ~After() {
      p.workspace_->ClearImageCache();
      p.thumbnails_->ClearImageCache();
      p.ForgetSearch();
      p.frozen_ = false;  // GoToPage and the outline see the new pages
      p.currentPage_ = 1;
      p.Thaw();
      p.GoToPage(1);
      p.BuildOutline();
      if (p.OnStateChanged) p.OnStateChanged();
    }
  } after{*this};
  pages->LoadFromFile(fileName, true);
}

void TrvlPreview::EditPageSetup() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return;
  TrvlReportPage* page = pages->GetPage(currentPage_ - 1);
  if (!page) return;
  bool applyToAll = false;
  bool ok = OnPageSettingsDialog ? OnPageSettingsDialog(*page, applyToAll)
                                 : TrvlPageSettingsForm::Edit(this, *report_, *page, applyToAll);
  if (!ok) return;
  if (applyToAll) {
    for (TrvlComponent* c : report_->AllObjects()) {
      auto* p = dynamic_cast<TrvlReportPage*>(c);
      if (!p || p == page) continue;
      p->SetSizeAndDimensions(page->PaperSize(), page->PaperWidth(), page->PaperHeight());
      p->SetOrientation(page->Orientation());
      p->SetSizeAndDimensions(page->PaperSize(), page->PaperWidth(), page->PaperHeight());
      p->LeftMargin = page->LeftMargin;
      p->RightMargin = page->RightMargin;
      p->TopMargin = page->TopMargin;
      p->BottomMargin = page->BottomMargin;
    }
    RefreshReport();
  } else {
    Freeze();
    struct Thawed {
      TrvlPreview& p;
      ~Thawed() { p.Thaw(); }
    } thawed{*this};
    pages->ReplacePage(currentPage_ - 1, page);
    workspace_->ClearImageCache();
    thumbnails_->ClearImageCache();
  }
}

// The current built page, flattened onto a page of its own in a report of
// its own, edited in the one-page designer; a changed page replaces it.
void TrvlPreview::EditPageInDesigner() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !report_ || !pages || !DesignerHooks().EditPage) return;
  const int index = currentPage_ - 1;
  TrvlReportPage* built = pages->GetPage(index);
  if (!built) return;
  try {
    TrvlReport temp;
    temp.EngineOptions.NewSilentMode = report_->EngineOptions.NewSilentMode;
    auto* page = new TrvlReportPage(&temp);
    page->AssignAll(*built);
    page->SetName("Page1");
    // Views move onto the page at their places; bands go.
    for (TrvlComponent* c : page->AllObjects()) {
      auto* view = dynamic_cast<TrvlView*>(c);
      if (!view) continue;
      view->DataField.clear();
      view->DataSet = nullptr;
      view->DataSetName.clear();
      view->Restrictions = 0;
      if (view->Align == baBottom || view->Align == baClient) view->Align = baNone;
      if (view->Parent() != page) {
        const double left = view->AbsLeft(), top = view->AbsTop();
        view->SetParent(page);
        view->SetLeft(left);
        view->SetTop(top);
        view->SetParentFont(false);
      }
    }
    for (TrvlComponent* c : std::vector<TrvlComponent*>(page->Objects()))
      if (dynamic_cast<TrvlBand*>(c)) delete c;
    if (!DesignerHooks().EditPage(temp)) return;
    Freeze();
    struct Thawed {
      TrvlPreview& p;
      ~Thawed() { p.Thaw(); }
    } thawed{*this};
    pages->ReplacePage(index, page);
  } catch (const Exception&) {
    // The page stays as it was.
  }
}

// The store's source pages, copied into a report of their own, in the
// designer (nothing there changes the built pages).
void TrvlPreview::ShowTemplate() {
  auto* store = dynamic_cast<TrvlPreviewPages*>(Pages());
  if (!report_ || !store || !DesignerHooks().Open) return;
  try {
    TrvlReport temp;
    temp.EngineOptions.NewSilentMode = report_->EngineOptions.NewSilentMode;
    for (const auto& source : store->SourceCopies()) {
      auto* page = new TrvlReportPage(&temp);
      page->AssignAll(*source);
    }
    DesignerHooks().Open(temp, true, false);
  } catch (const Exception&) {
  }
}

void TrvlPreview::ClearPages() {
  if (TrvlCustomPreviewPages* pages = Pages()) {
    Freeze();
    pages->Clear();
    frozen_ = false;
    workspace_->Locked = thumbnails_->Locked = false;
    HideNotice();
  }
  workspace_->PageList.Clear();
  thumbnails_->PageList.Clear();
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  BuildOutline();
  GoToPage(1);
  workspace_->SetHorzRange(0);
  workspace_->SetVertRange(0);
  thumbnails_->SetHorzRange(0);
  thumbnails_->SetVertRange(0);
  RepaintWorkspaces();
}

void TrvlPreview::InsertPage() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return;
  pages->InsertBlankPage(currentPage_ - 1);
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  LayoutPages();
  GoToPage(currentPage_);
}

void TrvlPreview::RemovePage() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return;
  pages->DeletePage(currentPage_ - 1);
  workspace_->ClearImageCache();
  thumbnails_->ClearImageCache();
  if (currentPage_ > pages->Count()) GoToPage(currentPage_ - 1);
  LayoutPages();
  PageChanged();
}

void TrvlPreview::ShowNotice(const std::string& text) {
  notice_->setGeometry((width() - 260) / 2, (height() - 75) / 3, 260, 75);
  noticeLabel_->setText(QString::fromStdString(text));
  notice_->show();
  notice_->raise();
  notice_->repaint();
}

void TrvlPreview::HideNotice() {
  notice_->hide();
  noticeCancel_->hide();
}

// ------------------------------------------------------------------ search

void TrvlPreview::FindText() {
  if (!Pages() || PageCount() == 0) return;
  TrvlSearchState& state = SearchState();
  std::string text = state.Text;
  bool caseSensitive = state.CaseSensitive, fromTop = false;
  bool ok = OnSearchDialog ? OnSearchDialog(text, caseSensitive, fromTop)
                           : TrvlSearchDialog::Ask(this, text, caseSensitive, fromTop);
  if (ok) StartSearch(text, caseSensitive, fromTop);
  searchReady_ = true;
}

void TrvlPreview::StartSearch(const std::string& text, bool caseSensitive, bool fromTop) {
  TrvlSearchState& state = SearchState();
  state.Text = text;
  state.CaseSensitive = caseSensitive;
  foundPage_ = fromTop ? 0 : currentPage_ - 1;
  foundIndex_ = -1;
  SearchNext();
  searchReady_ = true;
}

void TrvlPreview::FindNextText() {
  if (searchReady_) SearchNext();
}

void TrvlPreview::SearchNext() {
  TrvlCustomPreviewPages* pages = Pages();
  TrvlSearchState& state = SearchState();
  state.Found = false;
  if (!pages || state.Text.empty()) return;
  const QString wanted = QString::fromStdString(state.Text);
  const Qt::CaseSensitivity cs = state.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int count = pages->Count();
  while (foundPage_ < count) {
    if (!searchImage_ || searchImagePage_ != foundPage_) {
      searchImage_ = std::make_unique<TrvlRecordingCanvas>();
      pages->DrawPage(foundPage_, searchImage_.get(), 1, 1, 0, 0);
      searchImagePage_ = foundPage_;
    }
    const std::vector<TrvlCanvasOp>& ops = searchImage_->Ops();
    for (int i = foundIndex_ + 1; i < static_cast<int>(ops.size()); ++i) {
      const TrvlCanvasOp& op = ops[static_cast<size_t>(i)];
      if (op.Op != TrvlCanvasOp::opText || op.Points.empty()) continue;
      const QString text = QString::fromUtf16(op.Text.data(), static_cast<qsizetype>(op.Text.size()));
      if (!text.contains(wanted, cs)) continue;
      state.Found = true;
      foundIndex_ = i;
      double width = 0;
      for (double a : op.Advances) width += a;
      const double px = op.Font.Size * 96 / 72;
      const TrvlPointF o = op.Points.front();
      foundRect_ = QRectF(QPointF(o.X, o.Y - px), QPointF(o.X + width, o.Y + px * 0.3));
      break;
    }
    if (state.Found) {
      GoToPage(foundPage_ + 1);
      const QRect page = workspace_->PageBounds(foundPage_);
      const int top = page.top() + static_cast<int>(std::lround(foundRect_.top() * zoom_));
      const int bottom = page.top() + static_cast<int>(std::lround(foundRect_.bottom() * zoom_));
      const int left = page.left() + static_cast<int>(std::lround(foundRect_.left() * zoom_));
      const int right = page.left() + static_cast<int>(std::lround(foundRect_.right() * zoom_));
      const int viewH = workspace_->VertPage(), viewW = workspace_->HorzPage();
      if (top < workspace_->OffsetY() || bottom > workspace_->OffsetY() + viewH)
        workspace_->SetVertPosition(bottom - viewH + 20);
      if (left < workspace_->OffsetX() || right > workspace_->OffsetX() + viewW)
        workspace_->SetHorzPosition(right - viewW + 20);
      workspace_->FoundPage = foundPage_;
      workspace_->FoundRect = foundRect_;
      workspace_->FoundShown = true;
      RepaintWorkspaces();
      return;
    }
    foundIndex_ = -1;
    ++foundPage_;
  }
  workspace_->FoundShown = false;
  RepaintWorkspaces();
  ShowMessageBox(TrvlMsgKind::mkInformation, Res("100"), Res("clStrNotFound"));
}

// ------------------------------------------------------------------ pointer

TrvlPointerResult TrvlPreview::PointerAction(int index, int x, int y, bool click, bool doubleClick,
                                             Qt::MouseButton button) {
  TrvlPointerResult result;
  TrvlCustomPreviewPages* pages = Pages();
  if (!pages || building_ || report_->Engine().Busy || index < 0 || index >= pages->Count()) return result;
  TrvlReportPage* page = pages->GetPage(index);
  if (!page) return result;
  const double zoom = workspace_->Zoom;
  const double marginLeft = (page->MirrorMargins && index % 2 == 1) ? page->RightMargin : page->LeftMargin;
  const int originX = static_cast<int>(std::lround(marginLeft * kPixelsPerMm * zoom));
  const int originY = static_cast<int>(std::lround(page->TopMargin * kPixelsPerMm * zoom));
  if (OnStatusText) {
    OnStatusText("", false);
    OnStatusText("", true);
  }
  auto under = [&](const TrvlComponent& c) {
    const int l = static_cast<int>(std::lround(c.AbsLeft() * zoom)) + originX;
    const int t = static_cast<int>(std::lround(c.AbsTop() * zoom)) + originY;
    const int r = static_cast<int>(std::lround((c.AbsLeft() + c.Width()) * zoom)) + originX;
    const int b = static_cast<int>(std::lround((c.AbsTop() + c.Height()) * zoom)) + originY;
    return x >= l && x < r && y >= t && y < b;
  };
  TrvlGroupHeader* drill = nullptr;
  const std::vector<TrvlComponent*> objects = page->AllObjects();
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TrvlComponent* c = *it;
    if (auto* g = dynamic_cast<TrvlGroupHeader*>(c); g && g->DrillDown && under(*g)) drill = g;
    auto* view = dynamic_cast<TrvlView*>(c);
    if (!view) continue;
    if (!under(*view)) {
      if (view->ShowHint && UseReportHints) setToolTip(QString());
      continue;
    }
    if (auto* g = dynamic_cast<TrvlGroupHeader*>(view->Parent()); g && g->DrillDown) drill = g;
    if (view->Cursor != 0) result.Cursor = CursorFromCode(view->Cursor);
    if (!view->URL.empty()) {
      result.Link = view->URL;
      if (OnStatusText) OnStatusText(view->URL, false);
      if (view->Cursor == 0) result.Cursor = Qt::PointingHandCursor;
    }
    if (!view->Hint.empty() && view->ShowHint && UseReportHints) {
      const std::string& hint = view->Hint;
      const size_t bar = hint.find('|');
      result.Hint = bar == std::string::npos ? hint : hint.substr(bar + 1);
      if (OnStatusText) OnStatusText(result.Hint, true);
      setToolTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(0, bar)));
    }
    if (!click || drill) {
      if (report_->OnMouseOverObject) report_->OnMouseOverObject(*view);
    } else {
      const std::string url = view->URL;
      bool modified = false;
      if (report_->OnClickObject) report_->OnClickObject(*view, static_cast<int>(button), doubleClick, modified);
      if (modified) {
        pages->ReplacePage(index, page);
        workspace_->ClearImageCache();
        thumbnails_->ClearImageCache();
        RepaintWorkspaces();
      }
      // The page object may be gone now: only the URL's copy is used.
      if (!url.empty() && url[0] == '@') {
        int target = 0;
        try {
          target = std::stoi(url.substr(1));
        } catch (const std::exception&) {
          target = 0;  // not a number: no jump
        }
        if (target != 0) GoToPage(target);
      } else if (!url.empty() && url[0] == '#') {
        if (auto* store = dynamic_cast<TrvlPreviewPages*>(pages))
          if (TrvlXMLItem* anchor = store->FindAnchor(url.substr(1))) {
            double p = 0, top = 0;
            NumberAttribute(*anchor, "page", p);
            NumberAttribute(*anchor, "top", top);
            ScrollToPosition(static_cast<int>(p) + 1, static_cast<int>(top));
          }
      } else if (!url.empty() && IsWebAddress(url)) {
        if (OnOpenUrl) OnOpenUrl(url);
        else QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
      }
    }
    break;
  }
  if (drill) {
    result.Cursor = Qt::PointingHandCursor;
    if (click && button == Qt::LeftButton) {
      const std::string key = drill->DrillName;
      auto& state = report_->DrillState;
      if (!state.erase(key)) state.insert(key);
      RefreshReport();
    }
  }
  return result;
}

// ------------------------------------------------------------------ keys

bool TrvlPreview::KeyAction(QKeyEvent* event) {
  const uint32_t buttons = report_ ? report_->PreviewOptions.Buttons : kDefaultPreviewButtons;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  bool handled = true;
  Guarded([&] {
    switch (event->key()) {
      case Qt::Key_Up: workspace_->SetVertPosition(workspace_->VertPosition() - 8); break;
      case Qt::Key_Down: workspace_->SetVertPosition(workspace_->VertPosition() + 8); break;
      case Qt::Key_Left: workspace_->SetHorzPosition(workspace_->HorzPosition() - 8); break;
      case Qt::Key_Right: workspace_->SetHorzPosition(workspace_->HorzPosition() + 8); break;
      case Qt::Key_PageUp:
        if (ctrl) GoToPage(currentPage_ - 1);
        else workspace_->SetVertPosition(workspace_->VertPosition() - 300);
        break;
      case Qt::Key_PageDown:
        if (ctrl) GoToPage(currentPage_ + 1);
        else workspace_->SetVertPosition(workspace_->VertPosition() + 300);
        break;
      case Qt::Key_Home: GoToPage(1); break;
      case Qt::Key_End: GoToPage(PageCount()); break;
      case Qt::Key_F3:
        if (buttons & pbFind) FindNextText();
        break;
      case Qt::Key_P:
        if (ctrl && (buttons & pbPrint)) PrintReport();
        else handled = false;
        break;
      case Qt::Key_S:
        if (ctrl && (buttons & pbSave)) SaveWithDialog();
        else handled = false;
        break;
      case Qt::Key_F:
        if (ctrl && (buttons & pbFind)) FindText();
        else handled = false;
        break;
      case Qt::Key_O:
        if (ctrl && (buttons & pbLoad)) OpenWithDialog();
        else handled = false;
        break;
      default: handled = false;
    }
  });
  return handled;
}

void TrvlPreview::keyPressEvent(QKeyEvent* event) {
  if (!KeyAction(event)) QWidget::keyPressEvent(event);
}
