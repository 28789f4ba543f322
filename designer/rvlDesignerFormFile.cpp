// The designer window's report commands: reload, new, open, save, closing,
// pages added and deleted, preview, undo and redo.
#include "rvlDesignerForm.h"
#include "rvlDesignerFormHelpers.h"
#include "rvlDMPClass.h"
#include "rvlScriptDebugger.h"
#include "rvlWizards.h"

#include <QEventLoop>
#include <QPointer>

using namespace rvldesignerform;

// ---------------------------------------------------------------- report

void TrvlDesignerForm::LoadCode() {
  // The flag is raised while the editor takes the report's language and text, so loading is not an
  // edit; the old value is put back rather than cleared, so a call made during a tab reload leaves
  // the flag raised for that reload.
  const bool was = reloadingTabs_;
  reloadingTabs_ = true;
  codeEditor_->SetSyntax(report_.ScriptLanguage);
  codeEditor_->SetText(QString::fromStdString(report_.ScriptText));
  reloadingTabs_ = was;
  ShowScriptLanguage();
}

void TrvlDesignerForm::ShowScriptLanguage() {
  if (!langBox_) return;
  // The blocker keeps the box from signalling while its index is set, so showing the report's
  // language is not read as the user picking a new one.
  const QSignalBlocker block(langBox_);
  const QString language = QString::fromStdString(report_.ScriptLanguage);
  // MatchFixedString compares without case, so a stored "pascalscript" selects a "PascalScript"
  // entry instead of adding a second one.
  int index = langBox_->findText(language, Qt::MatchFixedString);
  if (index < 0) {
    // A language this program does not know stays visible as it is stored.
    langBox_->addItem(language);
    index = langBox_->count() - 1;
  }
  langBox_->setCurrentIndex(index);
}

void TrvlDesignerForm::ChangeScriptLanguage(const std::string& language) {
  // An empty name, or the language the report already has, needs no question and changes nothing.
  if (language.empty() || language == report_.ScriptLanguage) return;
  // Any answer but Yes puts the box back on the report's language, because the box already shows
  // the rejected choice.
  if (ShowMessageBox(TrvlMsgKind::mkConfirmation, Res("mbConfirm"), Res("dsClearScript"), mbYes | mbNo) != mrYes) {
    ShowScriptLanguage();
    return;
  }
  report_.ScriptLanguage = language;
  // The old script is dropped, not converted: the code page gets the new language's empty program.
  report_.ScriptText = EmptyScriptTemplate(language);
  LoadCode();
  // LoadCode does not mark the report modified, so the language switch is made one change here.
  SetModified(true);
  // The focus moves only when the code page is showing, since a null page_ means the code page.
  if (!page_) codeEditor_->setFocus();
}

void TrvlDesignerForm::ReloadReport() {
  // The workspace and object lists are dropped before anything is created or reloaded.
  Lock();
  // A report with no pages at all gets a data page and one report page. Each takes the name "Data"
  // or "Page1" unless an object already has it, and a unique name otherwise.
  if (PagesOf(report_).empty()) {
    auto* data = new TrvlDataPage(&report_);
    data->SetName(report_.FindObject("Data") ? "" : "Data");
    if (data->Name().empty()) data->CreateUniqueName();
    data->SetBounds(0, 0, 1000, 1000);
    TrvlReportPage* page = NewReportPage(&report_, report_.DotMatrixReport);
    page->SetDefaults();
    page->SetName(report_.FindObject("Page1") ? "" : "Page1");
    if (page->Name().empty()) page->CreateUniqueName();
  }
  // Only the full designer adds a missing data page; the preview designer edits one built page.
  if (!previewDesigner_) report_.EnsureDataPage();
  MarkDesignMode();
  LoadCode();
  codeEdited_ = false;
  // -2 opens the first page that is not the data page.
  ReloadPages(-2);
  if (!report_.FileName().empty()) AddRecentFile(report_.FileName());
  UpdateCaption();
  // A freshly read report starts with an empty undo history and no unsaved changes.
  undo_.ClearUndo();
  SetModified(false);
}

void TrvlDesignerForm::LoadFile(const std::string& fileName) {
  // Load problems are shown as message boxes for this load only. The Restore guard puts the old
  // silent mode back on every way out, an exception included.
  const TrvlSilentMode silent = report_.EngineOptions.NewSilentMode;
  report_.EngineOptions.NewSilentMode = simMessageBoxes;
  struct Restore {
    TrvlReport& r;
    TrvlSilentMode mode;
    ~Restore() { r.EngineOptions.NewSilentMode = mode; }
  } restore{report_, silent};
  bool read = false;
  try {
    // A false result reports the file name. A thrown error shows its own message instead.
    read = report_.LoadFromFile(fileName);
    if (!read) ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), Res("dsCantLoad") + " " + fileName, mbOK);
  } catch (const std::exception& e) {
    read = false;
    ShowError(e.what());
  }
  // A file whose structure could not be read gives no page to design (the
  // load adds only a data page): that is a failed open as well. Its errors
  // were shown by the load; a file that held no report at all is said here.
  if (read) {
    const std::vector<TrvlPage*> pages = PagesOf(report_);
    // A file counts as read only when it gave at least one page that is not a data page.
    read = std::any_of(pages.begin(), pages.end(), [](TrvlPage* p) { return !dynamic_cast<TrvlDataPage*>(p); });
    // The generic message appears only when the load logged no errors, so one failure is not
    // reported twice.
    if (!read && report_.Errors.Empty())
      ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), Res("dsCantLoad") + " " + fileName, mbOK);
  }
  // Nothing was read: the empty report has no name, so Save asks where to
  // write and never overwrites the file that failed.
  if (!read) MakeEmptyReport(report_);
}

void TrvlDesignerForm::Open(const std::string& fileName) {
  // When CheckOp refuses loading, nothing happens, not even a dialog.
  if (!CheckOp(drDontLoadReport)) return;
  TrvlDesigner* options = TrvlDesigner::Active();
  std::string name = fileName;
  // The dialog appears only when no name was given and no OnLoadReport handler is set; that
  // handler picks the report itself.
  if (name.empty() && !(options && options->OnLoadReport)) {
    // When the lookup gives back its own key, the filter comes from dsRepFilter instead.
    std::string filter = Res("2471");
    if (filter == "2471") filter = Res("dsRepFilter");
    // The toolkit dialog gets the filter text before the first '|' plus ";;*". A filter "Reports
    // (*.x)|*.x" thus offers "Reports (*.x)" and all files.
    name = FileDialog ? FileDialog(false, filter, options ? options->OpenDir : std::string())
                      : QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(options ? options->OpenDir : ""),
                                                     QString::fromStdString(filter).section(QLatin1Char('|'), 0, 0) +
                                                         QStringLiteral(";;*"))
                            .toStdString();
    // An empty name means the dialog was cancelled, and nothing has been asked or changed yet.
    if (name.empty()) return;
  }
  // The save question comes only after a file was chosen, so cancelling the dialog never prompts.
  if (!MaySaveFirst()) return;
  Lock();
  // Once Lock has dropped the workspace, the pages must be shown again even when a handler
  // declines: ReloadPages(-2) shows the unchanged report again.
  if (!fileName.empty() && options && options->OnLoadRecentReport) {
    if (options->OnLoadRecentReport(report_, fileName)) ReloadReport();
    else ReloadPages(-2);
    return;
  }
  if (fileName.empty() && options && options->OnLoadReport) {
    if (options->OnLoadReport(report_)) ReloadReport();
    else ReloadPages(-2);
    return;
  }
  // LoadFile leaves an empty, unnamed report when reading fails, so ReloadReport always has
  // something to show.
  LoadFile(name);
  ReloadReport();
}

bool TrvlDesignerForm::Save(bool saveAs) {
  // An inspector edit in progress is written into its object before anything is saved.
  inspector_->CommitEdit();
  if (!CheckOp(drDontSaveReport)) return false;
  report_.ScriptText = GetCode();
  // LastChange is a day count: milliseconds since the Unix epoch divided by one day's 86400000 ms,
  // plus 25569. The epoch itself gives 25569.0, and noon on the next day gives 25570.5.
  report_.ReportOptions.LastChange = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
  TrvlDesigner* options = TrvlDesigner::Active();
  // An OnSaveReport handler writes the report instead of this method. Its false result leaves the
  // report marked modified.
  if (options && options->OnSaveReport) {
    if (!options->OnSaveReport(report_, saveAs)) return false;
    if (!report_.FileName().empty()) AddRecentFile(report_.FileName());
    UpdateCaption();
    SetModified(false);
    return true;
  }
  std::string name = report_.FileName();
  if (saveAs || name.empty()) {
    const std::string filter = Res("dsRepFilter");
    std::string chosen =
        FileDialog ? FileDialog(true, filter, options ? options->SaveDir : std::string())
                   : QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(options ? options->SaveDir : ""),
                                                  QString::fromStdString(filter).section(QLatin1Char('|'), 0, 0))
                         .toStdString();
    if (chosen.empty()) return false;
    // A name with no extension gets the templates' extension: "sales" becomes "sales." plus
    // TemplatesExt().
    if (fs::path(chosen).extension().empty()) chosen += "." + TemplatesExt();
    name = chosen;
  }
  try {
    report_.SaveToFile(name);
  } catch (const std::exception& e) {
    // The safe save leaves the old file as it was.
    ShowError(e.what());
    return false;
  }
  // The name is stored only after a successful write, so a failed Save As keeps the old file name.
  report_.SetFileName(name);
  AddRecentFile(name);
  UpdateCaption();
  SetModified(false);
  return true;
}

bool TrvlDesignerForm::MaySaveFirst() {
  if (!modified_) return true;
  const int answer = AskSave();
  if (answer == mrCancel) return false;
  // No drops the changes and lets the caller go on. Yes goes on only if the save succeeds, so a
  // cancelled or failed save stops the caller as Cancel does.
  return answer != mrYes || Save(false);
}

int TrvlDesignerForm::AskSave() {
  std::string text;
  if (previewDesigner_) {
    text = Res("dsSavePreviewChanges");
  } else {
    // An unnamed report is called "Untitled." with the templates' extension; a named one by its
    // base name.
    const std::string name =
        report_.FileName().empty() ? "Untitled." + TemplatesExt() : BaseName(report_.FileName());
    text = Res("dsSaveChangesTo") + " " + name + "?";
  }
  return ShowMessageBox(TrvlMsgKind::mkConfirmation, Res("mbConfirm"), text, mbYes | mbNo | mbCancel);
}

bool TrvlDesignerForm::CanClose() {
  // The editor's script goes into the report before any early return, so the report holds it even
  // when no question is asked.
  report_.ScriptText = GetCode();
  TrvlDesigner* options = TrvlDesigner::Active();
  // Closing needs no question when the options turn CloseQuery off, nothing is modified, or saving
  // is forbidden.
  if ((options && !options->CloseQuery) || !modified_ || !CheckOp(drDontSaveReport)) return true;
  const int answer = AskSave();
  if (answer == mrCancel) return false;
  if (previewDesigner_) {
    // The preview designer never writes a file. No clears modified_, and Yes keeps it, which
    // closeEvent hands to report_.Modified for the preview to act on.
    if (answer == mrNo) modified_ = false;
    return true;
  }
  if (answer == mrYes) return Save(false);
  modified_ = false;
  return true;
}

bool TrvlDesignerForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && fontNameBox_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter in the edit fields of the font name, font size or frame width box applies ApplyFormat
    // tag 0, 1 or 29. The key is consumed so the box does not act on it as well.
    const int tag = watched == fontNameBox_->lineEdit() ? 0 : watched == fontSizeBox_->lineEdit() ? 1
                    : watched == frameWidthBox_->lineEdit() ? 29 : -1;
    if (enter && tag >= 0) {
      Guard([&] { ApplyFormat(tag); });
      return true;
    }
  }
  // Rulers are realigned when the viewport is resized or shown; the event still goes on.
  if (watched == scrollBox_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    UpdateRulers();
  if (event->type() == QEvent::Wheel && (watched == workspace_ || watched == scrollBox_->viewport())) {
    // Ctrl+wheel zooms by 5 % a notch, never below 30 %.
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Only a plain Ctrl modifier on a report page zooms, and the event is consumed even for a zero
    // delta. From 1.00 a notch up gives 1.05. From 0.30 a notch down gives max(0.3, 0.25) = 0.3.
    if (wheel->modifiers() == Qt::ControlModifier && dynamic_cast<TrvlReportPage*>(page_)) {
      const int delta = wheel->angleDelta().y();
      if (delta != 0) Guard([&] { SetScale(std::max(0.3, scale_ + (delta > 0 ? 0.05 : -0.05))); });
      return true;
    }
  }
  if (watched == unitLabel_ && event->type() == QEvent::MouseButtonDblClick) {
    // cm -> inches -> pixels -> cm; not on dialog pages or the character grid.
    if (dynamic_cast<TrvlReportPage*>(page_) && !page_->IsDotMatrixPage())
      ChooseUnits(units_ == ruCM ? ruInches : units_ == ruInches ? ruPixels : ruCM);
    return true;
  }
  if (watched == scaleBox_->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Guard([&] { ApplyScaleText(scaleBox_->lineEdit()->text()); });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TrvlDesignerForm::closeEvent(QCloseEvent* event) {
  // A run in progress stops first; the window closes once it has ended.
  if (debugger_->Running()) {
    closeAfterRun_ = true;
    debugger_->Stop();
    event->ignore();
    return;
  }
  bool ok = false;
  // ok starts false, so the window stays open unless CanClose returns true.
  Guard([&] { ok = CanClose(); });
  if (!ok) {
    event->ignore();
    return;
  }
  Guard([&] { SaveSettings(); });
  // Whether unsaved changes remain is handed to the report, then the workspace is dropped before
  // the window goes.
  report_.Modified = modified_;
  Lock();
  event->accept();
}

void TrvlDesignerForm::NewReport() {
  if (!CheckOp(drDontCreateReport)) return;
  if (!MaySaveFirst()) return;
  // Bands are stacked with room for a caption and an empty band height between them. With g 20 and
  // h 30, the title sits at 20, the master data at 100 and the footer at 180.
  const double h = DefaultBandHeight();
  const double g = workspace_->BandCaptionHeight();
  Lock();
  TrvlReportPage* page = MakeEmptyReport(report_);
  // When no new-report defaults are applied, the script language falls back to PascalScript.
  if (!ApplyNewReportDefaults(report_, *page)) report_.ScriptLanguage = "PascalScript";
  auto* title = new TrvlReportTitle(page);
  title->SetName("ReportTitle1");
  title->SetBounds(0, g, page->PrintableWidth(), h);
  auto* master = new TrvlMasterData(page);
  master->SetName("MasterData1");
  master->SetBounds(0, 2 * g + 2 * h, page->PrintableWidth(), h);
  auto* footer = new TrvlPageFooter(page);
  footer->SetName("PageFooter1");
  footer->SetBounds(0, 3 * g + 4 * h, page->PrintableWidth(), h);
  auto* memo = new TrvlMemoView(footer);
  memo->SetName("Memo1");
  memo->SetBounds((page->PaperWidth() - page->LeftMargin - page->RightMargin - 20) * rv01cm, 0, 2 * rv1cm,
                  0.5 * rv1cm);
  memo->HAlign = haRight;
  // The footer's text object prints the page number, aligned right.
  memo->SetText("[Page#]");
  ShowNewReport();
}

// A report just made in place of the old one: its empty script, and the
// designer showing it unmodified.
void TrvlDesignerForm::ShowNewReport() {
  // The script is always reset to the empty program of the report's language.
  report_.ScriptText = EmptyScriptTemplate(report_.ScriptLanguage);
  MarkDesignMode();
  LoadCode();
  ReloadPages(-2);
  UpdateCaption();
  SetModified(false);
}

void TrvlDesignerForm::NewDotMatrixReport() {
  if (!CheckOp(drDontCreateReport)) return;
  if (!MaySaveFirst()) return;
  Lock();
  MakeEmptyReport(report_, true);
  const TrvlDesigner* options = TrvlDesigner::Active();
  // Without an active options component, the language is PascalScript.
  report_.ScriptLanguage = options ? options->DefaultScriptLanguage : "PascalScript";
  ShowNewReport();
}

void TrvlDesignerForm::NewPage() {
  if (!CheckOp(drDontCreatePage)) return;
  Lock();
  // The new page follows the report's dot-matrix setting. Its index is found by searching the page
  // list, so its tab gets selected.
  TrvlReportPage* page = NewReportPage(&report_, report_.DotMatrixReport);
  page->CreateUniqueName();
  page->SetDefaults();
  page->DesignMode = true;
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  ReloadPages(static_cast<int>(std::find(pages.begin(), pages.end(), page) - pages.begin()));
  SetModified(true);
}

void TrvlDesignerForm::NewDialog() {
  if (!CheckOp(drDontCreatePage)) return;
  Lock();
  auto* page = new TrvlDialogPage(&report_);
  page->CreateUniqueName();
  page->SetBounds(265, 150, 300, 200);
  if (TrvlDesigner* options = TrvlDesigner::Active()) page->SetFont(options->DefaultFont);
  page->DesignMode = true;
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  ReloadPages(static_cast<int>(std::find(pages.begin(), pages.end(), page) - pages.begin()));
  SetModified(true);
}

bool TrvlDesignerForm::CanDeletePage() const {
  // A report keeps its data page and one page to design.
  return CheckOp(drDontDeletePage) && page_ && !dynamic_cast<TrvlDataPage*>(page_) && !page_->FromAncestor &&
         PagesOf(report_).size() >= 3;
}

void TrvlDesignerForm::DeletePage() {
  if (!CanDeletePage()) return;
  // The page and its subreport are taken before Lock drops the lists, then the page is deleted
  // before the subreport.
  TrvlPage* page = page_;
  TrvlComponent* subreport = nullptr;
  if (auto* rp = dynamic_cast<TrvlReportPage*>(page)) subreport = rp->Subreport.get();
  Lock();
  delete page;
  delete subreport;
  ReloadPages(-2);
  SetModified(true);
}

void TrvlDesignerForm::Preview() {
  // While the debugger stands at a line, Preview goes on with the run.
  if (debugger_->Paused()) {
    debugger_->Run();
    return;
  }
  // A run that is going but not paused ignores Preview.
  if (debugger_->Running()) return;
  RunPreview(false);
}

void TrvlDesignerForm::RunPreview(bool fromCodePage) {
  inspector_->CommitEdit();
  if (!CheckOp(drDontPreviewReport)) return;
  SaveTabPosition();
  report_.ScriptText = GetCode();
  // A script that fails to prepare shows the code page with the caret at the error, an error bar,
  // a status message and an error box. Nothing is run.
  if (!report_.PrepareScript()) {
    TrvsScript& script = report_.Script();
    const std::string message = script.ErrorMessage;
    const std::string position = script.ErrorPosition;
    report_.Errors.Clear();
    MarkDesignMode();
    SetPage(nullptr);
    // "line:column" of the error.
    const size_t colon = position.find(':');
    int line = 0, column = 0;
    try {
      line = std::stoi(position.substr(0, colon));
      if (colon != std::string::npos) column = std::stoi(position.substr(colon + 1));
    } catch (...) {
    }
    // SetCaretPos takes the column first.
    codeEditor_->SetCaretPos(std::max(1, column), std::max(1, line));
    codeEditor_->ShowMessageBar(QString::fromStdString(message));
    statusBar()->showMessage(QString::fromStdString(message));
    ShowError(message);
    return;
  }
  const std::vector<TrvlPage*> before = PagesOf(report_);
  // -1 stands for the code page, so after the run ReloadPages(-1) returns to it; otherwise the
  // same page index is reopened.
  const int pageIndex =
      page_ ? static_cast<int>(std::find(before.begin(), before.end(), page_) - before.begin()) : -1;
  // The template as it is now: whatever the run changes is put back.
  TMemoryStream snapshot;
  report_.SaveToStream(snapshot);
  // The preview options and the variables are kept along with the snapshot and put back after the
  // run.
  const bool modal = report_.PreviewOptions.Modal, mdi = report_.PreviewOptions.MDIChild;
  TrvlVariables variables;
  variables.Assign(report_.Variables);
  // A run from the code page shows its preview without blocking the window
  // (the debugger stops in it) and waits here until the preview is closed.
  report_.PreviewOptions.Modal = !fromCodePage;
  report_.PreviewOptions.MDIChild = false;
  // The workspace is dropped before the run, which may change the report's objects.
  Lock();
  try {
    report_.ShowReport();
    if (fromCodePage)
      if (QPointer<QWidget> preview = debugger_->PreviewWindow()) {
        QEventLoop wait;
        connect(preview, &QObject::destroyed, &wait, &QEventLoop::quit);
        // The pointer is checked again after connecting, so a window already destroyed never
        // leaves the loop waiting.
        if (preview) wait.exec();
      }
  } catch (...) {
    // A failed run changes nothing: the template comes back below.
  }
  // The file name and modified flag are kept across the reload from the snapshot, then put back.
  const std::string fileName = report_.FileName();
  const bool reportModified = report_.Modified;
  snapshot.SetPosition(0);
  report_.LoadFromStream(snapshot);
  report_.SetFileName(fileName);
  report_.Modified = reportModified;
  report_.Errors.Clear();
  report_.PreviewOptions.Modal = modal;
  report_.PreviewOptions.MDIChild = mdi;
  report_.Variables.Assign(variables);
  MarkDesignMode();
  ReloadPages(pageIndex < 0 ? -1 : pageIndex);
}

void TrvlDesignerForm::Undo() {
  if (!page_) {
    codeEditor_->Undo();
    return;
  }
  // The newest undo entry is the present state, so fewer than two entries leave nothing earlier to
  // return to.
  if (undo_.UndoCount() < 2) return;
  // The editor's script goes into the report first, so the redo entry made from the present state
  // includes code edits.
  report_.ScriptText = GetCode();
  RestoreSnapshot([this] {
    undo_.AddRedo(report_);
    undo_.GetUndo(report_);
    undone_ = true;
  });
}

void TrvlDesignerForm::Redo() {
  // Unlike Undo, Redo does nothing on the code page.
  if (!page_ || undo_.RedoCount() == 0) return;
  RestoreSnapshot([this] {
    undo_.GetRedo(report_);
    undo_.AddUndo(report_);
  });
}

// Replaces the report by a snapshot (`take` moves it between the undo and
// redo lists) and shows it again on the same page, code and scroll position.
void TrvlDesignerForm::RestoreSnapshot(const std::function<void()>& take) {
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  // The page index and scroll positions are read before Lock and put back after the reload, so the
  // view stays where it was.
  const int index = static_cast<int>(std::find(pages.begin(), pages.end(), page_) - pages.begin());
  const int h = scrollBox_->horizontalScrollBar()->value(), v = scrollBox_->verticalScrollBar()->value();
  Lock();
  take();
  MarkDesignMode();
  LoadCode();
  ReloadPages(index);
  scrollBox_->horizontalScrollBar()->setValue(h);
  scrollBox_->verticalScrollBar()->setValue(v);
  // Actions are refreshed so Undo and Redo follow the new list counts.
  UpdateActions();
}
