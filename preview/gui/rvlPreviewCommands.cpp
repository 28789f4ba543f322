// The preview control's commands: print, export, save, open, page setup,
// the designer and the page editing of built reports.
#include "rvlPreview.h"
#include "rvlDMPClass.h"
#include "rvlPreviewHelpers.h"

using namespace rvlpreview;

// ------------------------------------------------------------------ commands

bool TrvlPreview::WhileFrozen(const std::function<bool()>& operation) {
  // Freeze runs before the guard exists, and the guard's destructor calls Thaw. So every way out
  // of `operation`, a throw included, thaws once; without it a failing print would leave the
  // preview frozen.
  Freeze();
  struct Thawed {
    TrvlPreview& p;
    ~Thawed() { p.Thaw(); }
  } thawed{*this};
  return operation();
}

bool TrvlPreview::PrintReport() {
  TrvlCustomPreviewPages* pages = Pages();
  // A print is refused while a build runs or when the store has no pages. ShownPage hands the
  // store the current page before printing.
  if (building_ || !pages || pages->Count() == 0) return false;
  pages->ShownPage = currentPage_;
  const bool ok = WhileFrozen([pages] { return PrintPages(*pages); });  // shows its own failures
  // Only a successful print reaches the status text, which names the printer now selected in
  // Printers().
  if (ok) Status(Format(Res("clPrintDone"), {Variant(Printers().Printer().Name())}));
  return ok;
}

bool TrvlPreview::ExportReport(TrvlCustomExportFilter& filter) {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return false;
  pages->ShownPage = currentPage_;
  TrvlCustomExportFilter* used = &filter;
  // A dot-matrix report swaps a text export for the registered dot-matrix filter. The loop keeps
  // overwriting `used`, so with several such filters the last one found wins.
  if (report_->DotMatrixReport && filter.ClassName() == "TrvlTextExport") {
    TrvlExportFilterCollection& filters = ExportFilters();
    for (int i = 0; i < filters.Count(); ++i)
      if (filters.Items(i).ClassName() == "TrvlDotMatrixExport") used = &filters.Items(i);
  }
  // The dialog first: it may ask for one file per record, which builds the
  // report again while watching where each record starts.
  if (used->ShowDialog) {
    // The dialog gets the report before it shows. A cancelled dialog ends the export with nothing
    // written and no status text.
    used->Report = report_;
    if (!used->ShowModal()) return false;
  }
  const bool dialog = used->ShowDialog;
  // ShowDialog is off while the export runs, so the filter does not show its dialog a second time.
  // It is set back to what it was afterwards.
  used->ShowDialog = false;
  std::vector<std::string> written;
  // PerRecord chooses between writing one file per record, with the names collected in `written`,
  // and exporting the built pages as they stand.
  const bool perRecord = used->PerRecord;
  const bool ok = WhileFrozen([&] {  // both show their own failures
    return perRecord ? ExportPerRecord(*report_, *used, used->RecordFileNames, &written) : ExportPages(*pages, used);
  });
  used->ShowDialog = dialog;
  if (perRecord) {
    // The pages were built anew (the same pages): the cached pictures go.
    workspace_->ClearImageCache();
    thumbnails_->ClearImageCache();
    RepaintWorkspaces();
  }
  if (!ok) return false;
  // The per-record status counts the files written; for example, three names in `written` give 3.
  // Otherwise the text names the filter's file when it has one, and is generic when FileName is
  // empty.
  if (perRecord) Status(Format(Res("clExportFilesDone"), {Variant(static_cast<int64_t>(written.size()))}));
  else Status(used->FileName.empty() ? Res("clExportDone") : Format(Res("clExportDoneTo"), {Variant(used->FileName)}));
  return true;
}

void TrvlPreview::SaveWithDialog() {
  if (building_ || !Pages()) return;
  // The dialog filter is the resource's description followed by the pattern, as in "<description>
  // (*.rvp)".
  const std::string filter = Res("clRVPfiles") + " (*.rvp)";
  std::string name;
  if (OnChooseFile) {
    name = OnChooseFile(true, filter);
  } else {
    name = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromStdString(filter)).toStdString();
  }
  if (name.empty()) return;
  // The view is repainted at once, so the area under the closed dialog is drawn before saving
  // starts.
  workspace_->viewport()->repaint();
  // Any typed extension becomes .rvp: "out.txt" is saved as "out.rvp", and "out" also as
  // "out.rvp".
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
  // The guard above thaws the preview even when SaveToFile throws.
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
  // The guard runs after LoadFromFile whether it succeeds or throws. Caches, search, current page
  // and outline are rebuilt for whatever the store now holds, and the window's controls are
  // updated.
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
  // currentPage_ counts from 1 and the store's index from 0, so page 1 is index 0.
  TrvlReportPage* page = pages->GetPage(currentPage_ - 1);
  if (!page) return;
  bool applyToAll = false;
  // A host hook, when set, replaces the built-in settings form. Both receive the built page
  // itself.
  bool ok = OnPageSettingsDialog ? OnPageSettingsDialog(*page, applyToAll)
                                 : TrvlPageSettingsForm::Edit(this, *report_, *page, applyToAll);
  if (!ok) return;
  if (applyToAll) {
    // Apply-to-all copies the edited paper, orientation and margins onto every other page of the
    // report, then refreshes the report so the pages are built again.
    for (TrvlComponent* c : report_->AllObjects()) {
      auto* p = dynamic_cast<TrvlReportPage*>(c);
      if (!p || p == page) continue;
      p->SetSizeAndDimensions(page->PaperSize(), page->PaperWidth(), page->PaperHeight());
      p->SetOrientation(page->Orientation());
      // The size is set again after the orientation, so the final width and height are the edited
      // page's, whatever SetOrientation did to them.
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
    // Only this page changes: the edited page goes back into the store, and the cached images drop
    // so it is drawn anew.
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
    // temp lives only for this call, so the flattened page belongs to a report that is gone when
    // the method returns.
    TrvlReport temp;
    temp.EngineOptions.NewSilentMode = report_->EngineOptions.NewSilentMode;
    temp.DotMatrixReport = built->IsDotMatrixPage();
    TrvlReportPage* page = NewPageLike(*built, &temp);
    page->AssignAll(*built);
    page->SetName("Page1");
    // Views move onto the page at their places; bands go.
    for (TrvlComponent* c : page->AllObjects()) {
      auto* view = dynamic_cast<TrvlView*>(c);
      if (!view) continue;
      // Data bindings and restrictions are cleared, so the flattened page holds fixed objects with
      // no data set to read.
      view->DataField.clear();
      view->DataSet = nullptr;
      view->DataSetName.clear();
      view->Restrictions = 0;
      // Bottom and client alignment would move a view within its new parent, so these become none.
      if (view->Align == baBottom || view->Align == baClient) view->Align = baNone;
      if (view->Parent() != page) {
        // The absolute place is read before SetParent and set afterwards, so the view keeps the
        // spot it had on the built page.
        const double left = view->AbsLeft(), top = view->AbsTop();
        view->SetParent(page);
        view->SetLeft(left);
        view->SetTop(top);
        view->SetParentFont(false);
      }
    }
    // The object list is copied first, because deleting a band may change page->Objects() while it
    // is walked.
    for (TrvlComponent* c : std::vector<TrvlComponent*>(page->Objects()))
      if (dynamic_cast<TrvlBand*>(c)) delete c;
    // When the designer returns false, the built page stays as it was.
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
  // Only a TrvlPreviewPages store keeps source copies. Any other store, no report or no designer
  // hook does nothing.
  auto* store = dynamic_cast<TrvlPreviewPages*>(Pages());
  if (!report_ || !store || !DesignerHooks().Open) return;
  try {
    TrvlReport temp;
    temp.EngineOptions.NewSilentMode = report_->EngineOptions.NewSilentMode;
    for (const auto& source : store->SourceCopies()) {
      TrvlReportPage* page = NewPageLike(*source, &temp);
      // The temporary report becomes dot-matrix as soon as any copied page is one.
      temp.DotMatrixReport = temp.DotMatrixReport || page->IsDotMatrixPage();
      page->AssignAll(*source);
    }
    // The designer opens modal, so temp is still alive for as long as it is shown.
    DesignerHooks().Open(temp, true, false);
  } catch (const Exception&) {
  }
}

void TrvlPreview::ClearPages() {
  if (TrvlCustomPreviewPages* pages = Pages()) {
    Freeze();
    pages->Clear();
    // frozen_ is dropped directly instead of calling Thaw, so the outline and GoToPage below see
    // the emptied store.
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
  // The ranges go to zero after GoToPage, so neither workspace has anything to scroll.
  workspace_->SetHorzRange(0);
  workspace_->SetVertRange(0);
  thumbnails_->SetHorzRange(0);
  thumbnails_->SetVertRange(0);
  RepaintWorkspaces();
}

void TrvlPreview::InsertPage() {
  TrvlCustomPreviewPages* pages = Pages();
  if (building_ || !pages || pages->Count() == 0) return;
  // The blank page goes in at the current page's 0-based index. LayoutPages then places it before
  // the view returns to the same page number.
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
  // Removing the last page steps the view back one. For example, deleting page 5 of 5 leaves 4
  // pages and shows page 4; otherwise the number stays, and PageChanged reports it.
  if (currentPage_ > pages->Count()) GoToPage(currentPage_ - 1);
  LayoutPages();
  PageChanged();
}

void TrvlPreview::ShowNotice(const std::string& text) {
  // The notice is a 260 x 75 box centred across and a third of the way down; in an 800 x 600
  // control it sits at (270, 175).
  notice_->setGeometry((width() - 260) / 2, (height() - 75) / 3, 260, 75);
  noticeLabel_->setText(QString::fromStdString(text));
  notice_->show();
  notice_->raise();
  // repaint draws at once rather than later, so the notice shows before the synchronous save or
  // load that follows.
  notice_->repaint();
}

void TrvlPreview::HideNotice() {
  notice_->hide();
  // The cancel button is hidden as well; ShowNotice does not show it again.
  noticeCancel_->hide();
}
