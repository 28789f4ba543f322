// Searching the built pages, and what the pointer and the keys do on them
// (links, hints, drill-down, scrolling and zoom keys).
#include "rvlPreview.h"
#include "rvlPreviewHelpers.h"

using namespace rvlpreview;

// ------------------------------------------------------------------ search

void TrvlPreview::FindText() {
  // With no pages there is nothing to search, so no dialog opens.
  if (!Pages() || PageCount() == 0) return;
  TrvlSearchState& state = SearchState();
  std::string text = state.Text;
  bool caseSensitive = state.CaseSensitive, fromTop = false;
  // The OnSearchDialog hook takes the place of the built-in dialog. Both start from the last
  // search's text and case flag, with fromTop false.
  bool ok = OnSearchDialog ? OnSearchDialog(text, caseSensitive, fromTop)
                           : TrvlSearchDialog::Ask(this, text, caseSensitive, fromTop);
  if (ok) StartSearch(text, caseSensitive, fromTop);
  // Set even when the dialog is cancelled, so F3 still repeats whatever text is stored.
  searchReady_ = true;
}

void TrvlPreview::StartSearch(const std::string& text, bool caseSensitive, bool fromTop) {
  TrvlSearchState& state = SearchState();
  state.Text = text;
  state.CaseSensitive = caseSensitive;
  // foundPage_ is zero-based and currentPage_ one-based, so a search not from the top starts on
  // the current page: current page 3 gives foundPage_ 2.
  foundPage_ = fromTop ? 0 : currentPage_ - 1;
  // -1 makes the scan begin at the page's first recorded operation.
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
  // Cleared first, so an empty text or a fruitless search leaves Found false.
  state.Found = false;
  if (!pages || state.Text.empty()) return;
  const QString wanted = QString::fromStdString(state.Text);
  const Qt::CaseSensitivity cs = state.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int count = pages->Count();
  while (foundPage_ < count) {
    // The recording of one page is kept, so repeated F3 presses on the same page do not redraw it.
    if (!searchImage_ || searchImagePage_ != foundPage_) {
      searchImage_ = std::make_unique<TrvlRecordingCanvas>();
      // Drawn at scale 1 with no offset, so the recorded coordinates are unzoomed page
      // coordinates, which are scaled by zoom_ below.
      pages->DrawPage(foundPage_, searchImage_.get(), 1, 1, 0, 0);
      searchImagePage_ = foundPage_;
    }
    const std::vector<TrvlCanvasOp>& ops = searchImage_->Ops();
    // Resumes after the last match's operation. A text operation that contains the word twice
    // therefore counts as one hit.
    for (int i = foundIndex_ + 1; i < static_cast<int>(ops.size()); ++i) {
      const TrvlCanvasOp& op = ops[static_cast<size_t>(i)];
      if (op.Op != TrvlCanvasOp::opText || op.Points.empty()) continue;
      const QString text = QString::fromUtf16(op.Text.data(), static_cast<qsizetype>(op.Text.size()));
      if (!text.contains(wanted, cs)) continue;
      state.Found = true;
      foundIndex_ = i;
      double width = 0;
      for (double a : op.Advances) width += a;
      // Converts points to pixels: 12 pt gives 16 px. The box runs from 16 px above the baseline
      // to 4.8 px below it, and its width is the sum of the glyph advances.
      const double px = op.Font.Size * 96 / 72;
      const TrvlPointF o = op.Points.front();
      foundRect_ = QRectF(QPointF(o.X, o.Y - px), QPointF(o.X + width, o.Y + px * 0.3));
      break;
    }
    if (state.Found) {
      GoToPage(foundPage_ + 1);
      const QRect page = workspace_->PageBounds(foundPage_);
      // Page bounds plus the zoomed rectangle give workspace coordinates for the match.
      const int top = page.top() + static_cast<int>(std::lround(foundRect_.top() * zoom_));
      const int bottom = page.top() + static_cast<int>(std::lround(foundRect_.bottom() * zoom_));
      const int left = page.left() + static_cast<int>(std::lround(foundRect_.left() * zoom_));
      const int right = page.left() + static_cast<int>(std::lround(foundRect_.right() * zoom_));
      const int viewH = workspace_->VertPage(), viewW = workspace_->HorzPage();
      // Scrolls only when the match is not fully visible, and then puts its bottom 20 px above the
      // view's lower edge: bottom 1500 with a 600 px view gives position 920.
      if (top < workspace_->OffsetY() || bottom > workspace_->OffsetY() + viewH)
        workspace_->SetVertPosition(bottom - viewH + 20);
      if (left < workspace_->OffsetX() || right > workspace_->OffsetX() + viewW)
        workspace_->SetHorzPosition(right - viewW + 20);
      // The workspace draws this page's rectangle as the highlighted find.
      workspace_->FoundPage = foundPage_;
      workspace_->FoundRect = foundRect_;
      workspace_->FoundShown = true;
      RepaintWorkspaces();
      return;
    }
    // Every later page is scanned from its first operation.
    foundIndex_ = -1;
    ++foundPage_;
  }
  // After the last page foundPage_ stays at the count, so each further F3 reports not found again
  // until StartSearch resets it.
  workspace_->FoundShown = false;
  RepaintWorkspaces();
  ShowMessageBox(TrvlMsgKind::mkInformation, Res("100"), Res("clStrNotFound"));
}

// ------------------------------------------------------------------ pointer

TrvlPointerResult TrvlPreview::PointerAction(int index, int x, int y, bool click, bool doubleClick,
                                             Qt::MouseButton button) {
  TrvlPointerResult result;
  TrvlCustomPreviewPages* pages = Pages();
  // While a build or the engine is running, or when the index is out of range, the default result
  // is returned and nothing reacts.
  if (!pages || building_ || report_->Engine().Busy || index < 0 || index >= pages->Count()) return result;
  TrvlReportPage* page = pages->GetPage(index);
  if (!page) return result;
  const double zoom = workspace_->Zoom;
  // With mirrored margins, odd zero-based indexes (the even page numbers) use the right margin on
  // the left.
  const double marginLeft = (page->MirrorMargins && index % 2 == 1) ? page->RightMargin : page->LeftMargin;
  // Converts millimetres to pixels at the workspace zoom: a 10 mm margin at zoom 1 gives 38 px.
  const int originX = static_cast<int>(std::lround(marginLeft * kPixelsPerMm * zoom));
  const int originY = static_cast<int>(std::lround(page->TopMargin * kPixelsPerMm * zoom));
  // Both status panels are cleared on every call, so moving off a link blanks them.
  if (OnStatusText) {
    OnStatusText("", false);
    OnStatusText("", true);
  }
  // Half-open bounds, so a pixel on an edge shared by two objects hits only one of them.
  auto under = [&](const TrvlComponent& c) {
    const int l = static_cast<int>(std::lround(c.AbsLeft() * zoom)) + originX;
    const int t = static_cast<int>(std::lround(c.AbsTop() * zoom)) + originY;
    const int r = static_cast<int>(std::lround((c.AbsLeft() + c.Width()) * zoom)) + originX;
    const int b = static_cast<int>(std::lround((c.AbsTop() + c.Height()) * zoom)) + originY;
    return x >= l && x < r && y >= t && y < b;
  };
  TrvlGroupHeader* drill = nullptr;
  const std::vector<TrvlComponent*> objects = page->AllObjects();
  // Walks in reverse, so the object drawn last (the topmost) is checked first. The loop stops at
  // the first view under the pointer.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TrvlComponent* c = *it;
    if (auto* g = dynamic_cast<TrvlGroupHeader*>(c); g && g->DrillDown && under(*g)) drill = g;
    auto* view = dynamic_cast<TrvlView*>(c);
    if (!view) continue;
    if (!under(*view)) {
      // Runs for each hinted view passed before the one hit, so the tooltip is cleared unless that
      // view sets one.
      if (view->ShowHint && UseReportHints) setToolTip(QString());
      continue;
    }
    // A view inside a drill-down header makes the click drill, just as a click on the header's own
    // area does.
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
      // The hint is split at its first '|': "Save|Saves the file" puts "Save" in the tooltip and
      // "Saves the file" in the status bar. Without a bar, both get the whole text.
      result.Hint = bar == std::string::npos ? hint : hint.substr(bar + 1);
      if (OnStatusText) OnStatusText(result.Hint, true);
      setToolTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(0, bar)));
    }
    // Inside a drill-down header a click is treated as a hover here, and the drill is handled
    // after the loop.
    if (!click || drill) {
      if (report_->OnMouseOverObject) report_->OnMouseOverObject(*view);
    } else {
      // Copied before the handler runs, because the handler may change the page.
      const std::string url = view->URL;
      bool modified = false;
      if (report_->OnClickObject) report_->OnClickObject(*view, static_cast<int>(button), doubleClick, modified);
      if (modified) {
        // A modified page is stored again, and both image caches are dropped so the main view and
        // the thumbnails redraw it.
        pages->ReplacePage(index, page);
        workspace_->ClearImageCache();
        thumbnails_->ClearImageCache();
        RepaintWorkspaces();
      }
      // The page object may be gone now: only the URL's copy is used.
      if (!url.empty() && url[0] == '@') {
        int target = 0;
        try {
          // "@12" goes to page 12. "@abc" throws and "@0" gives 0, and neither jumps anywhere.
          target = std::stoi(url.substr(1));
        } catch (const std::exception&) {
          target = 0;  // not a number: no jump
        }
        if (target != 0) GoToPage(target);
      } else if (!url.empty() && url[0] == '#') {
        // "#name" is looked up as an anchor, only when the pages are a TrvlPreviewPages store. Its
        // page attribute is zero-based here, hence the +1.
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
  // A left click toggles the header's DrillName in the report's drill set (removed if present,
  // added if not), then rebuilds. Other buttons only change the cursor.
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
  // Without a report, the default button set decides which shortcuts work.
  const uint32_t buttons = report_ ? report_->PreviewOptions.Buttons : kDefaultPreviewButtons;
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  bool handled = true;
  Guarded([&] {
    switch (event->key()) {
      // Arrow keys scroll 8 px. Page Up and Page Down scroll 300 px, or change page with Ctrl.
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
        // F3 is counted as handled even when the find button is off, so the key is consumed either
        // way.
        if (buttons & pbFind) FindNextText();
        break;
      case Qt::Key_P:
        // A letter without Ctrl, or whose button is hidden, is passed on as unhandled.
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
  // Keys the preview does not use go to the default QWidget handling.
  if (!KeyAction(event)) QWidget::keyPressEvent(event);
}
