// The preview's page list, its scrolling and the workspace that paints the
// pages and passes mouse and keys to the preview control.
#include "rvlPreview.h"
#include "rvlPreviewHelpers.h"

using namespace rvlpreview;

// ------------------------------------------------------------------ page list

void TrvlPageList::AddPageItem(int width, int height, double zoom) {
  TrvlPageItem item;
  item.Width = static_cast<int>(std::lround(zoom * width));
  item.Height = static_cast<int>(std::lround(zoom * height));
  Items.push_back(item);
}

// Lays the pages out in rows, each row taking pages while they fit into `available`, with 10 pixel
// gaps. Each row is then centred, and rows are stacked 10 pixels apart from y = 10. FindPageAt,
// PageBounds and MaxBounds read the offsets set here, so this must run after the pages are added.
void TrvlPageList::CalcPageBounds(int available) {
  int y = 10;
  MaxWidth = 0;
  const int n = Count();
  int i = 0;
  while (i < n) {
    const int rowStart = i;
    int s = 0, rowHeight = 0;
    // `s == 0` lets the first page into a row even when it is wider than `available`, so a row is
    // never empty and the outer loop always advances.
    while (i < n && (s == 0 || s + Items[i].Width <= available)) {
      Items[i].OffsetX = s;
      Items[i].OffsetY = y;
      s += Items[i].Width + 10;
      rowHeight = std::max(rowHeight, Items[i].Height);
      ++i;
    }
    // `s` still holds the gap after the row's last page, so MaxWidth includes that trailing 10.
    MaxWidth = std::max(MaxWidth, s);
    // Centring offset, never below 10. Example: available 800 and one page 794 wide gives s = 804,
    // (800 - 804 + 10) / 2 = 3, so d = 13.
    const int d = std::max(0, (available - s + 10) / 2) + 10;
    for (int j = rowStart; j < i; ++j) Items[j].OffsetX += d;
    y += rowHeight + 10;
  }
}

// Binary search for the last page whose top is at or above `y`. It relies on OffsetY never
// decreasing with the index, which CalcPageBounds ensures. With x == 0 a page counts once its top
// is within a fifth of its height below `y`. Otherwise the pages up to 20 either side of the found
// one are hit-tested against (x, y), falling back to the found page. An empty list gives 0.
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

// A valid index gives the page's rectangle in content coordinates, mirrored inside `clientWidth`
// for right-to-left. Any other index, such as 0 - 1 before a page is current, gives a fixed 794 by
// 1123 rectangle scaled by `zoom`. It is centred, or at left 10 when the client is narrower.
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

// The height comes from the last page's bottom edge; with no pages it is 0.
QSize TrvlPageList::MaxBounds() const {
  if (Items.empty()) return QSize(MaxWidth, 0);
  return QSize(MaxWidth, Items.back().OffsetY + Items.back().Height);
}

// ------------------------------------------------------------------ scroll window

TrvlScrollWin::TrvlScrollWin(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // paintEvent fills every dirty pixel itself, so Qt need not clear the viewport first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

int TrvlScrollWin::HorzPage() const { return viewport()->width(); }
int TrvlScrollWin::VertPage() const { return viewport()->height(); }
int TrvlScrollWin::HorzPosition() const { return horizontalScrollBar()->value(); }
int TrvlScrollWin::VertPosition() const { return verticalScrollBar()->value(); }

// Each bar's maximum is the content range minus the visible size, never below 0. The horizontal
// page step is the viewport width, while the vertical one is LargeChange.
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

// Instead of scrolling pixels, the whole viewport is repainted from the new bar values, and then
// the matching hook runs.
void TrvlScrollWin::scrollContentsBy(int dx, int dy) {
  viewport()->update();
  if (dx != 0) HorzScrolled();
  if (dy != 0) VertScrolled();
}

void TrvlScrollWin::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The viewport size changed, so the bar maxima and the horizontal page step must be recomputed.
  UpdateBars();
}

// ------------------------------------------------------------------ workspace

TrvlPreviewWorkspace::TrvlPreviewWorkspace(TrvlPreview& preview, bool thumbnail, QWidget* parent)
    : TrvlScrollWin(parent), Thumbnail(thumbnail), preview_(preview) {
  LargeChange = 300;
  SmallChange = 8;
  // Thumbnails show pages at a tenth of their size.
  Zoom = thumbnail ? 0.1 : 1.0;
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  // Tracking delivers mouseMoveEvent without a pressed button, which is what sets the pointer
  // cursor over page content.
  viewport()->setMouseTracking(true);
}

int TrvlPreviewWorkspace::AvailableWidth() const { return width() - ScrollBarWidth(this) - 26; }

QRect TrvlPreviewWorkspace::PageBounds(int index) const {
  return PageList.PageBounds(index, viewport()->width(), Zoom, RightToLeft);
}

QRect TrvlPreviewWorkspace::ViewRect(int index) const {
  // Viewport coordinates: the scroll offsets are subtracted, except horizontally in right-to-left
  // mode.
  return PageBounds(index).translated(RightToLeft ? 0 : -OffsetX(), -OffsetY());
}

void TrvlPreviewWorkspace::SetScrollRanges() {
  QSize bounds = PageList.MaxBounds();
  // The extra 10 leaves a margin after the last row and the widest row.
  SetHorzRange(bounds.width() + 10);
  SetVertRange(bounds.height() + 10);
}

void TrvlPreviewWorkspace::ScrollToPage() {
  if (ScrollSyncOff) return;
  // The page was chosen: the position it scrolls to does not choose again
  // (at the end of the range it may show the page before as well).
  followingPage_ = true;
  // CurrentPage is 1-based while PageBounds takes a 0-based index; the minus 10 keeps the gap
  // above the page in view.
  SetVertPosition(PageBounds(CurrentPage - 1).top() - 10);
  followingPage_ = false;
}

// Scrolling picks the current page: the page at the view's top, counting the fifth-height margin
// of FindPageAt, is sent to the preview. ScrollSyncOff is set around GoToPage so ScrollToPage, if
// reached during it, returns without moving the view.
void TrvlPreviewWorkspace::VertScrolled() {
  if (Thumbnail || Locked || followingPage_ || PageList.Count() == 0) return;
  const int page = PageList.FindPageAt(OffsetY(), 0) + 1;
  if (page == preview_.CurrentPage()) return;
  ScrollSyncOff = true;
  preview_.GoToPage(page);
  ScrollSyncOff = false;
}

void TrvlPreviewWorkspace::HorzScrolled() {}

// Only pages within kPaintWindow of the one at the view's top are considered. The background is
// filled first, then the current page's frame, then each visible page.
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
  // The dirty area minus the page rectangles, so the fill does not paint over pages that are drawn
  // right after.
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
  // A 2 pixel line traced just outside the page's edges, ending one pixel above its start.
  const QPolygon frame{QPoint(cur.left() - 1, cur.top() - 1), QPoint(cur.right() + 2, cur.top() - 1),
                       QPoint(cur.right() + 2, cur.bottom() + 2), QPoint(cur.left() - 1, cur.bottom() + 2),
                       QPoint(cur.left() - 1, cur.top() - 2)};
  painter.drawPolyline(frame);

  for (const auto& [index, rect] : visible) DrawPage(painter, index, rect, dirty);
}

// Keeps the most recent (page, zoom) pairs, up to 2 * kCachedImages, newest first. A pair found
// here is removed and reported as seen. A new pair is recorded and reported as not seen, so a page
// is cached only on its second drawing at a given zoom.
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

// Draws a framed white sheet, then its content in one of three ways. A cached image is moved to
// the front of the list. A page that is small enough and seen before is rendered into a new cached
// image. Otherwise only the dirty part is drawn directly. Thumbnails then get a page-number label,
// and the main view a search highlight.
void TrvlPreviewWorkspace::DrawPage(QPainter& painter, int index, const QRect& rect, const QRect& dirty) {
  TrvlCustomPreviewPages* pages = preview_.Pages();
  painter.setPen(QPen(ToQColor(FrameColor), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  const qint64 pixels = static_cast<qint64>(rect.width()) * rect.height();
  // An empty rectangle gets only its frame.
  if (pixels <= 0) {
  } else if (auto it = std::find_if(images_.begin(), images_.end(),
                                    [&](const CachedImage& c) { return c.Index == index && c.Zoom == Zoom; });
             it != images_.end()) {
    // splice moves the hit to the front without copying the image; the back of the list is the one
    // evicted below.
    if (it != images_.begin()) images_.splice(images_.begin(), images_, it);
    painter.drawImage(rect.topLeft(), images_.front().Image);
  } else if (pixels <= kMaxCachedPixels && SeenBefore(index)) {
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      // The page is drawn at the image's origin, at 96 dpi scaled by the zoom.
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
    // Right and bottom are exclusive here, hence the +1 over QRect's inclusive edges.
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
  // The label reads " 3 " for index 2, white on the background colour at the page's top-left
  // corner.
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
  // FoundRect is in unzoomed page units. It is scaled by Zoom and widened by one pixel left and
  // right, and the XOR fill inverts the colours beneath it.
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

// Converts a viewport point to content coordinates, mirrored for right-to-left. `std::max(1, x)`
// keeps x nonzero, so FindPageAt takes its hit-test path.
int TrvlPreviewWorkspace::PageAt(const QPoint& p) const {
  int x = RightToLeft ? viewport()->width() - OffsetX() - p.x() : p.x() + OffsetX();
  return PageList.FindPageAt(p.y() + OffsetY(), std::max(1, x));
}

// A press only starts a drag; the click itself is handled on release.
void TrvlPreviewWorkspace::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || PageList.Count() == 0 || Locked) return;
  dragActive_ = true;
  lastPoint_ = event->pos();
}

void TrvlPreviewWorkspace::mouseMoveEvent(QMouseEvent* event) {
  if (PageList.Count() == 0 || Locked || Thumbnail) return;
  // Dragging pans the view opposite to the mouse's movement.
  if (dragActive_ && (event->buttons() & Qt::LeftButton)) {
    const QPoint delta = event->pos() - lastPoint_;
    SetHorzPosition(HorzPosition() - delta.x());
    SetVertPosition(VertPosition() - delta.y());
    lastPoint_ = event->pos();
    return;
  }
  // Without a drag, the pointer position relative to the page under it goes to the preview, and
  // the cursor it returns is shown.
  const int index = PageAt(event->pos());
  const QRect page = ViewRect(index);
  preview_.Guarded([&] {
    TrvlPointerResult r = preview_.PointerAction(index, event->pos().x() - page.left(),
                                                 event->pos().y() - page.top(), false, false, Qt::NoButton);
    viewport()->setCursor(r.Cursor);
  });
}

void TrvlPreviewWorkspace::mouseReleaseEvent(QMouseEvent* event) {
  // Fires on every release in the main view, even when it is locked or has no pages.
  if (!Thumbnail && preview_.OnClick) preview_.OnClick();
  if (PageList.Count() == 0 || Locked) return;
  dragActive_ = false;
  const int index = PageAt(event->pos());
  ScrollSyncOff = true;
  // Any button makes the clicked page current; ScrollSyncOff keeps this view from scrolling to it.
  preview_.GoToPage(index + 1);
  ScrollSyncOff = false;
  if (Thumbnail) {
    // The main workspace follows a page picked among the thumbnails.
    preview_.Workspace()->ScrollToPage();
    return;
  }
  if (event->button() == Qt::RightButton) return;
  // A release counts as a double click when it follows the previous left-button release within the
  // system interval. A double click resets the timer, so a third quick click starts a new pair.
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
  // Qt sends a double click in place of the second press, so the drag is restarted here.
  mousePressEvent(event);
  if (!Thumbnail && preview_.OnDblClick) preview_.OnDblClick();
}

void TrvlPreviewWorkspace::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // Horizontal only when the wheel moved purely sideways; the Ctrl state is passed along.
  const bool horizontal = delta.y() == 0 && delta.x() != 0;
  preview_.WheelAction(horizontal ? delta.x() : delta.y(), horizontal,
                       (event->modifiers() & Qt::ControlModifier) != 0);
  event->accept();
}

void TrvlPreviewWorkspace::keyPressEvent(QKeyEvent* event) {
  // Keys the preview does not handle fall back to the scroll area's own handling.
  if (!preview_.KeyAction(event)) TrvlScrollWin::keyPressEvent(event);
}
