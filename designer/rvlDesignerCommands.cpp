// The designer window's edit commands: the clipboard, select all, and the
// order of objects within their parents.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>

#include "rvlSyntaxMemo.h"
#include "rvlBand.h"
#include "rvlBarCodeEditor.h"
#include "rvlBarCodeView.h"
#include "rvlCodeUtils.h"
#include "rvlComponentEditors.h"
#include "rvlDesignerClipboard.h"
#include "rvlDesignerForm.h"
#include "rvlDesignerOptionsDialog.h"
#include "rvlNewItemDialog.h"
#include "rvlMemoEditor.h"
#include "rvlMessageBox.h"
#include "rvlHelpWindow.h"
#include "rvlImages.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlObjectInspector.h"
#include "rvlViews.h"
#include "rvlDBSet.h"
#include "rvlRes.h"
#include "rvlReportDialogs.h"
#include "rvs_exception.h"

namespace {
// Wires the designer window's Edit, View, Report and Help commands to the selection, clipboard and
// script logic. QRes turns a resource key into a QString for captions. Every action made through
// MakeAction runs its handler inside Guard. Most commands act on SelectedObjects while a design
// page is shown, and fall back to the code editor when page_ is null. Objects and SelectedObjects
// are shared with the workspace; RebuildObjects restores their layout (page objects, then the
// report, then the page, with a selection that is never empty) after a structural change. A paste
// records the undo count so that EndPlacement can fold the later placement into the same undo step
// or withdraw it, and EditEventHandler finds or generates a script procedure and then shows it on
// the code page.
QString QRes(int key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
}  // namespace

void TrvlDesignerForm::CreateEditActions(QMenu* edit, QToolBar* standard) {
  // Each command goes through MakeAction, which names the action (UpdateActions and Action() find
  // it by that name) and wraps the handler in Guard, so an exception raised by the command becomes
  // an error box instead of escaping the Qt slot.
  QAction* cut = MakeAction("CutCmd", QRes(2407), ilDsgCut, QKeySequence(Qt::CTRL | Qt::Key_X), [this] { CutSelection(); });
  QAction* copy =
      MakeAction("CopyCmd", QRes(2408), ilDsgCopy, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopySelection(); });
  QAction* paste = MakeAction("PasteCmd", QRes(2409), ilDsgPaste, QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Paste(); });
  QAction* selectAll =
      MakeAction("SelectAllCmd", QRes(2414), ilDsgSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A), [this] { SelectAll(); });
  // Front and back get an empty key sequence, which MakeAction skips, so they have no shortcut and
  // are reached only from the menu and the context menu.
  QAction* front = MakeAction("BringToFrontCmd", QRes(2416), ilDsgBringToFront, {}, [this] { ChangeOrder(true); });
  QAction* back = MakeAction("SendToBackCmd", QRes(2417), ilDsgSendToBack, {}, [this] { ChangeOrder(false); });
  // Window-wide: an edit box that has the focus takes these keys for
  // itself (it overrides the standard shortcuts).
  QList<QAction*> first = edit->actions();
  // In the Edit menu built by CreateActions the third entry is the separator after Redo, so the
  // new separator and Cut, Copy, Paste land between Redo and Delete; with two entries or fewer,
  // before is null and Qt appends them instead.
  QAction* before = first.size() > 2 ? first[2] : nullptr;  // after Undo and Redo
  edit->insertAction(before, edit->insertSeparator(before));
  edit->insertActions(before, {cut, copy, paste});
  edit->addAction(selectAll);
  edit->addSeparator();
  edit->addAction(front);
  edit->addAction(back);
  edit->addSeparator();
  edit->addAction(MakeAction("FindCmd", QRes(2380), ilDsgFind, QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find(false); }));
  edit->addAction(MakeAction("ReplaceCmd", QRes(2382), -1, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Find(true); }));
  edit->addAction(MakeAction("FindNextCmd", QRes(2381), -1, QKeySequence(Qt::Key_F3), [this] { FindNext(); }));
  standard->addAction(cut);
  standard->addAction(copy);
  standard->addAction(paste);
  standard->addSeparator();
  // The clipboard is shared with other programs: its state is asked again now and then.
  auto* timer = new QTimer(this);
  timer->setInterval(500);
  connect(timer, &QTimer::timeout, this, [this] { UpdateActions(); });
  timer->start();
}

// Reduces the selection to the objects that may be copied, moved or deleted, keeping their order:
// null entries, the current page, the report and any page are dropped. An empty result means only
// the page or report is selected, which disables Cut, Copy, Delete and the ordering commands in
// UpdateActions.
std::vector<TrvlComponent*> TrvlDesignerForm::SelectedViews() const {
  std::vector<TrvlComponent*> out;
  for (TrvlComponent* c : SelectedObjects)
    if (c && c != page_ && !c->IsReport() && !c->IsPage()) out.push_back(c);
  return out;
}

// Recomputes Objects after the page's tree changed, in the same layout SetPage builds, then drops
// selected objects that are gone. Example: with A and B selected and B deleted the selection
// becomes {A}; if A is gone too the page itself is selected, so SelectedObjects is never empty
// while a page is shown. On the code page Objects stays empty and the selection is untouched.
void TrvlDesignerForm::RebuildObjects() {
  Objects.clear();
  if (!page_) return;
  Objects = page_->AllObjects();
  Objects.push_back(&report_);
  Objects.push_back(page_);
  std::vector<TrvlComponent*> kept;
  for (TrvlComponent* c : SelectedObjects)
    if (std::find(Objects.begin(), Objects.end(), c) != Objects.end()) kept.push_back(c);
  SelectedObjects = kept;
  if (SelectedObjects.empty()) SelectedObjects.push_back(page_);
}

// Replaces the selection and refreshes the inspector, status text and actions through
// SelectionChanged; the null sender makes it repaint the workspace too. An empty list selects the
// page. On the code page nothing happens.
void TrvlDesignerForm::Select(const std::vector<TrvlComponent*>& objects) {
  if (!page_) return;
  SelectedObjects = objects;
  if (SelectedObjects.empty()) SelectedObjects.push_back(page_);
  SelectionChanged(nullptr);
  UpdateActions();
}

// On the code page the editor's own copy runs. On a design page the filtered views are serialised
// against the page; an empty filter returns early, so copying with only the page selected leaves
// the clipboard as it was.
void TrvlDesignerForm::CopySelection() {
  if (!page_) {
    codeEditor_->Copy();
    return;
  }
  if (SelectedViews().empty()) return;
  TrvlDesignerClipboard::Copy(*page_, SelectedViews());
  UpdateActions();
}

void TrvlDesignerForm::CutSelection() {
  if (!page_) {
    codeEditor_->Cut();
    return;
  }
  if (SelectedViews().empty()) return;
  TrvlDesignerClipboard::Copy(*page_, SelectedViews());
  // The workspace deletes and reports the change (one undo snapshot).
  workspace_->DeleteSelection();
  UpdateActions();
}

void TrvlDesignerForm::Paste() {
  if (!page_) {
    codeEditor_->Paste();
    return;
  }
  // CheckOp returns false when the designer restricts insertion, and the paste then ends with
  // nothing done.
  if (!CheckOp(drDontInsertObject)) return;
  // A view pasted on its own goes into the selected band (or the band of the
  // selected object).
  TrvlBand* target = nullptr;
  if (!SelectedObjects.empty()) {
    // Example: with a memo inside a data band selected first, that band is the target; with the
    // page selected first, or an object whose parent is not a band, target stays null and
    // PasteText decides where views go.
    TrvlComponent* primary = SelectedObjects.front();
    target = dynamic_cast<TrvlBand*>(primary);
    if (!target && primary && primary != page_) target = dynamic_cast<TrvlBand*>(primary->Parent());
  }
  const std::vector<TrvlComponent*> pasted =
      TrvlDesignerClipboard::PasteText(report_, *page_, TrvlDesignerClipboard::Text(), target);
  // Only top-level pasted objects are selected: a pasted memo whose pasted band is also in the
  // list is left out, so moving the selection moves the band together with its contents.
  std::vector<TrvlComponent*> top;
  for (TrvlComponent* c : pasted)
    if (std::find(pasted.begin(), pasted.end(), c->Parent()) == pasted.end()) top.push_back(c);
  SelectedObjects = top;
  RebuildObjects();
  workspace_->AdjustBands(true);
  stack_->setCurrentWidget(designPanel_);
  // Both modified flags are saved before SetModified changes them, so EndPlacement can put them
  // back if the paste is withdrawn.
  modifiedBeforePaste_ = modified_;
  reportModifiedBeforePaste_ = report_.Modified;
  if (!pasted.empty()) SetModified(true);
  SelectionChanged(nullptr);
  // Dialog components stay where they are; anything else follows the mouse
  // until a click puts it down.
  const bool components = std::all_of(top.begin(), top.end(), [](TrvlComponent* c) {
    return dynamic_cast<TrvlDialogComponent*>(c) != nullptr;
  });
  // -1 means no placement is running; otherwise it holds the undo count right after the paste's
  // snapshot, which EndPlacement compares with the count at its end.
  pasteSnapshots_ = -1;
  if (!top.empty() && !components) {
    pasteSnapshots_ = undo_.UndoCount();
    workspace_->StartPlacement();
  }
}

// The paste recorded its snapshot; putting the objects down completes that
// change and Esc withdraws it, so a paste is one undo step either way.
void TrvlDesignerForm::EndPlacement(bool placed) {
  // ours holds only when this paste started a placement and no snapshot was added since. Example:
  // the paste leaves UndoCount at 5; if it is still 5 when the objects are put down, the snapshot
  // is the paste's own.
  const bool ours = pasteSnapshots_ >= 0 && pasteSnapshots_ == undo_.UndoCount();
  pasteSnapshots_ = -1;
  if (placed) {
    // Placing drops the paste's snapshot and SetModified takes a new one with the final positions,
    // so the undo stack grows by one for the whole paste.
    if (ours) undo_.DropNewestUndo();
    SetModified(true);
    return;
  }
  // If other snapshots arrived meanwhile, the paste's snapshot stays and the end state is recorded
  // as one more change.
  if (!ours) {
    SetModified(true);
    return;
  }
  // Back to the state before the paste, which the snapshot before it holds.
  undo_.DropNewestUndo();
  // Restores the flags Paste saved, so a paste withdrawn from an unmodified report leaves Save
  // disabled unless undone_ is set (UpdateActions enables Save only on modified_ or undone_).
  modified_ = modifiedBeforePaste_;
  report_.Modified = reportModifiedBeforePaste_;
  UpdateActions();
}

void TrvlDesignerForm::SelectAll() {
  if (!page_) {
    codeEditor_->SelectAll();
    return;
  }
  // Picks the container whose children get selected: one selected band gives its own objects, one
  // object whose parent is a band gives that band's objects, anything else the page's objects.
  // Example: one memo in a master data band selected gives every object of that band.
  const std::vector<TrvlComponent*> views = SelectedViews();
  TrvlComponent* owner = page_;
  if (views.size() == 1) {
    if (dynamic_cast<TrvlBand*>(views[0])) owner = views[0];
    else if (dynamic_cast<TrvlBand*>(views[0]->Parent())) owner = views[0]->Parent();
  }
  Select(owner->Objects());
}

// Stacking order is changed by reparenting, which appends a child last in its parent's list;
// ChangeOrder(true) uses that for the front. Objects without a parent or restricted from moving
// are skipped, and if none changed no rebuild or snapshot is made.
void TrvlDesignerForm::ChangeOrder(bool toFront) {
  if (!page_) return;
  bool changed = false;
  for (TrvlComponent* c : SelectedViews()) {
    TrvlComponent* parent = c->Parent();
    if (!parent || (c->Restrictions & rfDontMove)) continue;
    // Taking the object out and putting it back appends it.
    std::vector<TrvlComponent*> siblings = parent->Objects();
    c->SetParent(nullptr);
    c->SetParent(parent);
    if (!toFront) {
      for (TrvlComponent* s : siblings)
        if (s != c) {
          s->SetParent(nullptr);
          s->SetParent(parent);
        }
    }
    changed = true;
  }
  if (!changed) return;
  RebuildObjects();
  workspace_->AdjustBands(true);
  SetModified(true);
}

// Builds the View, Report and Help menus and adds to menus made elsewhere: the File items are
// inserted relative to actions from CreateActions and CreateEditActions, so this must run after
// CreateActions, as the constructor does.
void TrvlDesignerForm::CreateViewMenu() {
  QMenu* view = menuBar()->addMenu(QString::fromStdString(TrvlResources::Instance().Get("dsViewMenu")));
  view->setObjectName(QStringLiteral("ViewMenu"));
  QMenu* bars = view->addMenu(QRes(2388));
  for (const char* name : {"StandardTB", "TextTB", "FrameTB", "AlignTB"})
    if (auto* bar = findChild<QToolBar*>(QString::fromLatin1(name))) bars->addAction(bar->toggleViewAction());
  QAction* rulers = MakeAction("ShowRulersCmd", QRes(2397), -1, {}, [this] {
    showRulers_ = !showRulers_;
    UpdateRulers();
  });
  rulers->setCheckable(true);
  rulers->setChecked(showRulers_);
  view->addAction(rulers);
  // The inspector dock's own toggle action is reused, so its check mark follows the dock's
  // visibility; it gets F11 and a name for the toolbars submenu.
  QAction* inspector = inspector_->toggleViewAction();
  inspector->setObjectName(QStringLiteral("InspectorTBCmd"));
  inspector->setShortcut(QKeySequence(Qt::Key_F11));
  bars->addAction(inspector);
  QAction* guides = MakeAction("ShowGuidesCmd", QRes(2398), -1, {}, [this] {
    showGuides_ = !showGuides_;
    workspace_->SetShowGuides(showGuides_);
  });
  guides->setCheckable(true);
  guides->setChecked(showGuides_);
  view->addAction(guides);
  view->addAction(MakeAction("DeleteGuidesCmd", QRes(2399), -1, {}, [this] { DeleteGuides(); }));
  view->addSeparator();
  view->addAction(MakeAction("OptionsCmd", QRes(2400), -1, {}, [this] { ShowOptions(); }));

  // Each insertion anchors on an existing action, so order matters: New dialog must exist before
  // New dot-matrix report is put in front of it, giving New item, New report, New page,
  // dot-matrix, New dialog, Open.
  fileMenu_->insertAction(Action("NewReportCmd"),
                          MakeAction("NewItemCmd", QRes(2418), -1, {}, [this] { ShowNewItemDialog(*this); }));
  fileMenu_->insertAction(Action("OpenCmd"), MakeAction("NewDialogCmd", QRes(2421), -1, {}, [this] { NewDialog(); }));
  fileMenu_->insertAction(Action("NewDialogCmd"),
                          MakeAction("NewDMPReportCmd", QString::fromStdString(TrvlResources::Instance().Get("wzDMPEmpty")), -1, {}, [this] { NewDotMatrixReport(); }));
  // Page settings go in front of recentSeparator_, after Preview at the end of the file commands.
  fileMenu_->insertAction(recentSeparator_,
                          MakeAction("PageSettingsCmd", QRes(2426), -1, {}, [this] { EditPageSettings(*this); }));
  if (auto* edit = findChild<QMenu*>(QStringLiteral("EditMenu"))) {
    edit->addAction(MakeAction("EditCmd", QRes(2415), -1, {}, [this] { EditSelected(); }));
    // Shown on dialog pages only (UpdateActions).
    edit->addAction(MakeAction("TabOrderCmd", QRes(2404), -1, {}, [this] {
      // EditTabOrder returning false means nothing changed, so no snapshot is taken.
      if (!EditTabOrder(*this)) return;
      RebuildObjects();
      SetModified(true);
    }));
  }
  QMenu* report = menuBar()->addMenu(QString::fromStdString(TrvlResources::Instance().Get("dsReportMenu")));
  report->setObjectName(QStringLiteral("ReportMenu"));
  report->addAction(MakeAction("ReportDataCmd", QRes(2384), -1, {}, [this] { EditReportData(*this); }));
  report->addAction(MakeAction("VariablesCmd", QRes(2425), -1, {}, [this] { EditVariables(*this); }));
  report->addAction(MakeAction("ReportStylesCmd", QRes(2386), -1, {}, [this] { EditStyles(*this); }));
  report->addAction(MakeAction("ReportOptionsCmd", QRes(2385), -1, {}, [this] { EditReportOptions(*this); }));

  QMenu* help = menuBar()->addMenu(QString::fromStdString(TrvlResources::Instance().Get("dsHelpMenu")));
  help->setObjectName(QStringLiteral("HelpMenu"));
  QAction* contents = MakeAction("HelpContentsCmd", QRes(2402), -1, {}, [this] { ShowDesignerHelp(this); });
  contents->setShortcut(QKeySequence(Qt::Key_F1));
  help->addAction(contents);
  help->addAction(MakeAction("AboutCmd", QRes(2403), -1, {}, [this] { ShowAbout(); }));
}

void TrvlDesignerForm::DeleteGuides() {
  auto* page = dynamic_cast<TrvlReportPage*>(page_);
  // Only report pages carry guides; with none present nothing is recorded, so an empty delete adds
  // no undo step.
  if (!page || (page->HGuides.empty() && page->VGuides.empty())) return;
  page->HGuides.clear();
  page->VGuides.clear();
  workspace_->update();
  SetModified(true);
}

void TrvlDesignerForm::ShowAbout() {
  const TrvlResources& res = TrvlResources::Instance();
  ShowMessageBox(TrvlMsgKind::mkInformation, res.Get(2403), res.Get("dsAboutText"), mbOK);
}

// View > Options: a changed unit becomes the chosen one, the grid, band and
// insertion settings apply to the page shown at once.
void TrvlDesignerForm::ShowOptions() {
  // The dialog works on a copy of the settings; a cancelled dialog returns before any field is
  // written.
  TrvlDesignerOptionValues values;
  values.Units = storedUnits_;
  std::copy(std::begin(grid_), std::end(grid_), values.Grid);
  values.ShowGrid = showGrid_;
  values.AlignToGrid = gridAlign_;
  values.ShowBandCaptions = showBandCaptions_;
  values.FreeBands = freeBands_;
  values.BandsGap = bandsGap_;
  values.EditAfterInsert = editAfterInsert_;
  TrvlDesignerOptionsDialog dialog(values, this);
  if (dialog.exec() != QDialog::Accepted) return;
  values = dialog.Values();
  std::copy(std::begin(values.Grid), std::end(values.Grid), grid_);
  showGrid_ = values.ShowGrid;
  gridAlign_ = values.AlignToGrid;
  showBandCaptions_ = values.ShowBandCaptions;
  freeBands_ = values.FreeBands;
  bandsGap_ = values.BandsGap;
  editAfterInsert_ = values.EditAfterInsert;
  // Only the stored unit changes here; on a report page SetUnits below applies it, while
  // dot-matrix pages keep characters.
  storedUnits_ = static_cast<TrvlRulerUnits>(values.Units);
  // Guides are not part of the dialog's values; the menu's check mark is only set again from
  // showGuides_.
  if (QAction* a = Action("ShowGuidesCmd")) a->setChecked(showGuides_);
  // The page shown takes the new settings (its objects and selection stay).
  if (page_) {
    workspace_->SetShowGrid(showGrid_);
    workspace_->SetAlignToGrid(gridAlign_);
    workspace_->SetFreeBandPlacement(freeBands_);
    workspace_->SetBandsGap(bandsGap_);
    workspace_->SetShowBandCaptions(showBandCaptions_);
    if (dynamic_cast<TrvlReportPage*>(page_)) SetUnits(page_->IsDotMatrixPage() ? ruChars : storedUnits_);
    else workspace_->SetGrid(grid_[3], grid_[3]);
    workspace_->AdjustBands(true);
    workspace_->Refresh();
    UpdateRulers();
  }
}

QMenu* TrvlDesignerForm::BuildContextMenu() {
  // A new menu is built for each right click and freed on close; the window's shared actions are
  // added, so their enabled state is what UpdateActions last set.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PagePopup"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // A band (not a column footer or overlay) can get a child band.
  auto* band = SelectedViews().size() == 1 ? dynamic_cast<TrvlBand*>(SelectedViews()[0]) : nullptr;
  if (band && band->BandNumber() != bkColumnFooter && band->BandNumber() != bkOverlay) {
    QAction* child = menu->addAction(QRes(2478));
    child->setObjectName(QStringLiteral("AddChildBandCmd"));
    // The band is captured as a pointer; AddChildBand checks that it is still in Objects before
    // use, so a band removed while the menu was open is ignored.
    connect(child, &QAction::triggered, this, [this, band] { Guard([&] { AddChildBand(band); }); });
    menu->addSeparator();
  }
  for (const char* name : {"CutCmd", "CopyCmd", "PasteCmd", "DeleteCmd", "SelectAllCmd", "BringToFrontCmd", "SendToBackCmd"})
    if (QAction* a = Action(name)) menu->addAction(a);
  if (QAction* tabOrder = Action("TabOrderCmd"); tabOrder && page_ && page_->IsDialogPage()) menu->addAction(tabOrder);
  AddObjectMenuItems(menu);
  // Edit... heads the menu (enabled when the primary object has an editor).
  if (QAction* edit = Action("EditCmd")) {
    // actions().value(0) is null on an empty menu, and insertAction then appends, so Edit heads
    // the menu either way.
    menu->insertAction(menu->actions().value(0), edit);
    menu->setDefaultAction(edit);
    menu->setToolTipsVisible(true);
  }
  return menu;
}

void TrvlDesignerForm::AddChildBand(TrvlBand* band) {
  // A band no longer in Objects, or the code page, returns without changes.
  if (!page_ || std::find(Objects.begin(), Objects.end(), band) == Objects.end()) return;
  TrvlChild* former = band->Child();
  // insertingChild_ is true only while InsertBand runs; the local guard resets it on every exit,
  // an exception included.
  insertingChild_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{insertingChild_};
  auto* child = dynamic_cast<TrvlChild*>(InsertBand("TrvlChild"));
  if (!child) return;
  // Between the band and the child it had.
  child->SetChild(former);
  band->SetChild(child);
  workspace_->AdjustBands(true);
  SetModified(true);
}

// The status bar's selection text: the name, then what the object shows.
QString TrvlDesignerForm::SelectionText() const {
  // Empty unless exactly one view is selected. Example: a data-bound memo Memo1 whose dataset
  // shows as Customers, field Name, gives Memo1: Customers."Name".
  const std::vector<TrvlComponent*> views = SelectedViews();
  if (views.size() != 1) return {};
  TrvlComponent* c = views[0];
  std::string text = c->Name();
  if (auto* view = dynamic_cast<TrvlView*>(c); view && view->IsDataBound()) {
    auto* set = dynamic_cast<TrvlDataSet*>(view->DataSet.get());
    const std::string source = set ? set->UserName() : view->DataSetName;
    text += ": " + source + ".\"" + view->DataField + "\"";
  } else if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) {
    std::string body = memo->Text();
    for (char& ch : body)
      if (ch == '\r' || ch == '\n') ch = ' ';
    // Line breaks become spaces and the text is cut to 128 QString characters, after decoding as
    // UTF-8, so a multibyte character is not split.
    QString cut = QString::fromStdString(body).left(128);
    text += ": " + cut.toStdString();
  } else if (auto* data = dynamic_cast<TrvlDataBand*>(c); data && data->DataSet()) {
    text += ": " + data->DataSet()->UserName();
  } else if (auto* group = dynamic_cast<TrvlGroupHeader*>(c)) {
    text += ": " + group->Condition;
  }
  return QString::fromStdString(text);
}

// ------------------------------------------------------------ object editors

TrvlComponent* TrvlDesignerForm::PrimaryObject() const {
  // The first selected object, which may be the page itself; null on the code page or with an
  // empty selection.
  return page_ && !SelectedObjects.empty() ? SelectedObjects.front() : nullptr;
}

bool TrvlDesignerForm::CanEditSelected() const {
  TrvlComponent* primary = PrimaryObject();
  // Objects restricted from modification never offer Edit. The const_cast passes the form to
  // FindComponentEditor, which takes a non-const pointer.
  if (!primary || (primary->Restrictions & rfDontModify)) return false;
  std::unique_ptr<TrvlComponentEditor> editor =
      FindComponentEditor(primary, const_cast<TrvlDesignerForm*>(this), nullptr);
  return editor && editor->HasEditor();
}

bool TrvlDesignerForm::EditMemo(TrvlCustomMemoView& memo, std::string& text) {
  // The memo font settings go to the editor form; text is written only when the form is confirmed,
  // so on cancel the caller's string stays as it was.
  TrvlMemoEditorForm form(memo, &report_, {useObjectFont_, memoFontName_, memoFontSize_}, this);
  if (!form.Execute()) return false;
  text = form.Text;
  return true;
}

// The primary object's component editor; what its Edit changed is one change.
void TrvlDesignerForm::EditSelected() {
  if (!CanEditSelected()) return;
  // CanEditSelected created and discarded one editor; a second one is made here to run Edit.
  std::unique_ptr<TrvlComponentEditor> editor = FindComponentEditor(PrimaryObject(), this, nullptr);
  if (!editor) return;
  if (editor->Edit()) SetModified(true);
}

// The primary object's check items; a chosen item applies its new state.
void TrvlDesignerForm::AddObjectMenuItems(QMenu* menu) {
  // items is shared with every action's lambda, as is the editor filled with a pointer to it, so
  // both stay alive as long as the menu's actions do.
  auto items = std::make_shared<TrvlMenuItems>();
  std::shared_ptr<TrvlComponentEditor> editor = FindComponentEditor(PrimaryObject(), this, items.get());
  if (!editor) return;
  editor->AddMenuItems();
  if (items->empty()) return;
  menu->addSeparator();
  for (const TrvlMenuItem& item : *items) {
    // A caption of "-" stands for a separator.
    if (item.Caption == "-") {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(QString::fromStdString(item.Caption));
    // Entries without a key are named after their tag, so tag 3 gives ObjectItem3.
    a->setObjectName(QString::fromStdString(item.Key.empty() ? "ObjectItem" + std::to_string(item.Tag) : item.Key));
    a->setCheckable(item.Checkable);
    a->setChecked(item.Checkable && item.Checked);
    const int tag = item.Tag;
    // The checked state is captured when the menu is built and the click passes its inverse, so a
    // checked item asks the editor to turn that state off.
    const bool checked = item.Checked;
    connect(a, &QAction::triggered, this, [this, editor, items, tag, checked] {
      Guard([&] {
        if (editor->ExecuteMenuItem(tag, !checked)) SetModified(true);
      });
    });
  }
}

// The code page with the caret at (line, column), counted from 1.
void TrvlDesignerForm::ShowCodeAt(int line, int column) {
  // SetPage(nullptr) switches to the code page; SetCaretPos takes the column first.
  SetPage(nullptr);
  codeEditor_->setFocus();
  codeEditor_->SetCaretPos(column, line);
}

std::vector<std::string> TrvlDesignerForm::ScriptLines() const { return rvlcode::SplitLines(GetCode()); }

bool TrvlDesignerForm::EditEventHandler(const std::vector<TrvlComponent*>& objects, const std::string& property,
                                        const std::string& eventType) {
  // Returns true only when a new handler name was assigned; an event that already names a handler
  // just jumps to it and returns false. Preview designers, a restricted script, an empty list and
  // a property that cannot be both read and written return false with nothing changed.
  if (objects.empty() || !objects.front() || !CheckOp(drDontEditReportScript) || previewDesigner_) return false;
  const TrvlPropInfo* prop = objects.front()->ClassInfo() ? objects.front()->ClassInfo()->FindProperty(property) : nullptr;
  if (!prop || !prop->get || !prop->set) return false;
  const std::string language = report_.ScriptLanguage;
  std::vector<std::string> lines = ScriptLines();
  const std::string value = prop->get(*objects.front()).AsString();
  if (!value.empty()) {
    // A named handler: to the first line inside it.
    const int index = rvlcode::FindProcedure(lines, language, value);
    ShowCodeAt(index >= 0 ? index + 3 : 1, 1);
    return false;
  }
  // The handler name is the first object's name plus the property, e.g. Memo1 and OnBeforePrint
  // give Memo1OnBeforePrint, and it is set on every listed object that has that property.
  const std::string name = objects.front()->Name() + property;
  auto setAll = [&](const std::string& text) {
    for (TrvlComponent* c : objects)
      if (const TrvlPropInfo* p = c->ClassInfo() ? c->ClassInfo()->FindProperty(property) : nullptr; p && p->set)
        p->set(*c, Variant(text));
  };
  setAll(name);
  int line = rvlcode::FindProcedure(lines, language, name);
  if (line >= 0) {
    line += 3;
  } else {
    line = rvlcode::AddProcedure(lines, language, rvlcode::ScriptEventType(eventType), name);
    // When the procedure cannot be added, the name is cleared on all objects before throwing; the
    // inspector's callback runs this inside Guard, which shows the message.
    if (line < 0) {
      setAll({});
      throw Exception(TrvlResources::Instance().Get("dsCantFindProc"));
    }
    // Only a new procedure rewrites the editor; SetModified then copies that text into ScriptText,
    // so the event values and the procedure share one snapshot.
    codeEditor_->SetText(QString::fromStdString(rvlcode::JoinLines(lines)));
  }
  // One change: the event's value and the new procedure.
  SetModified(true);
  ShowCodeAt(line, 3);
  return true;
}
