// The designer window's code page: the code toolbar (script files, run,
// step, stop, run to cursor, breakpoints, evaluate), the debugger's wiring,
// the watch list, the data and report trees, completion and drops of data
// tree items onto pages.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <set>

#include "rvlCodeCompletion.h"
#include "rvlDBSet.h"
#include "rvlDataTree.h"
#include "rvlDataTreeDrag.h"
#include "rvlDesignerForm.h"
#include "rvlDesignerFormHelpers.h"
#include "rvlEvaluateForm.h"
#include "rvlImages.h"
#include "rvlReportTree.h"
#include "rvlScriptDebugger.h"
#include "rvlScriptFile.h"
#include "rvlSyntaxMemo.h"
#include "rvlTextUtils.h"
#include "rvlWatchForm.h"

using namespace rvldesignerform;

namespace {
// What stays usable while a run is in progress: the code page's own
// commands and the window's. Everything else would touch the report the
// run is building.
const std::set<QString>& RunCommands() {
  // UpdateCodeActions matches these names against QAction object names; a named action missing
  // here is disabled while a run lasts and re-enabled when it ends.
  static const std::set<QString> names = {
      "RunScriptB", "StepScriptB", "StopScriptB", "EvaluateB", "BreakPointB", "RunToCursorB", "PreviewCmd",
      "FindCmd",    "FindNextCmd", "ReplaceCmd",  "CopyCmd",   "CutCmd",      "PasteCmd",     "SelectAllCmd",
      "UndoCmd",    "ExitCmd",     "AboutCmd",    "InspectorTBCmd", "AddWatchB",  "DeleteWatchB", "EditWatchB"};
  return names;
}
}  // namespace

void TrvlDesignerForm::CreateCodePage() {
  // These host callbacks let the debugger reach back into the window: preview a run, show the code
  // editor and report changes of the run state.
  TrvlScriptDebugger::THost host;
  host.RunPreview = [this] { RunPreview(true); };
  host.ShowCodePage = [this] {
    // Switches to the code page unless the editor is already shown on the first tab with no page
    // selected.
    if (page_ || stack_->currentWidget() != codeEditor_ || Tabs()->currentIndex() != 0) SetPage(nullptr);
  };
  host.StateChanged = [this] { DebugStateChanged(); };
  debugger_ = std::make_unique<TrvlScriptDebugger>(report_, *codeEditor_, *this, std::move(host));

  addToolBarBreak();
  codeBar_ = addToolBar(QRes("dsCodeTB"));
  codeBar_->setObjectName(QStringLiteral("CodeTB"));
  // Each command takes a resource number for its caption and tooltip, an image index and its
  // shortcut keys.
  auto command = [&](const char* name, int key, int image, QList<QKeySequence> keys, std::function<void()> handler) {
    QAction* a = MakeAction(name, QRes(key), image, {}, std::move(handler));
    a->setToolTip(QRes(key));
    a->setShortcuts(keys);
    codeBar_->addAction(a);
    addAction(a);  // the keys work while the toolbar is hidden
    return a;
  };
  command("OpenScriptB", 2300, ilDsgOpen, {}, [this] { OpenScript(); });
  command("SaveScriptB", 2301, ilDsgSave, {}, [this] { SaveScript(); });
  codeBar_->addSeparator();
  command("RunScriptB", 2302, ilDsgRunScript, {QKeySequence(Qt::Key_F9)}, [this] { debugger_->Run(); });
  command("RunToCursorB", 2477, -1, {QKeySequence(Qt::Key_F4)}, [this] { debugger_->RunToCursor(); });
  command("StepScriptB", 2303, -1, {QKeySequence(Qt::Key_F7), QKeySequence(Qt::Key_F8)}, [this] { debugger_->Step(); });
  command("StopScriptB", 2304, -1, {QKeySequence(Qt::CTRL | Qt::Key_F2)}, [this] { debugger_->Stop(); });
  codeBar_->addSeparator();
  command("EvaluateB", 2305, ilDsgExpression, {QKeySequence(Qt::CTRL | Qt::Key_F7)}, [this] { EvaluateExpression(); });
  command("BreakPointB", 2476, -1, {QKeySequence(Qt::Key_F5)}, [this] { debugger_->ToggleBreakpoint(); });

  watchForm_ = new TrvlWatchForm(this);
  watchForm_->SetReport(&report_);
  addDockWidget(Qt::BottomDockWidgetArea, watchForm_);
  dataTree_ = new TrvlDataTreeForm(this);
  dataTree_->KeepCollapsedList = true;
  dataTree_->SetReport(&report_);
  // A double click hands the item text to InsertDataTreeText, which inserts it into the code only
  // while no page is shown.
  dataTree_->OnDoubleClick = [this](const QString& text) { Guard([&] { InsertDataTreeText(text); }); };
  addDockWidget(Qt::RightDockWidgetArea, dataTree_);
  reportTree_ = new TrvlReportTreeForm(this);
  reportTree_->SetReport(&report_);
  addDockWidget(Qt::LeftDockWidgetArea, reportTree_);
  reportTree_->OnSelectionChanged = [this](TrvlComponent* c) {
    Guard([&] {
      if (debugger_->Running() || !c) return;
      TrvlPage* page = nullptr;
      // Walks up the parents to the page that holds the chosen object; an object outside any page
      // leaves the selection as it is.
      for (TrvlComponent* p = c; p && !page; p = p->Parent()) page = dynamic_cast<TrvlPage*>(p);
      if (!page) return;
      if (page != page_) SetPage(page);
      Select(c == page || c->IsReport() ? std::vector<TrvlComponent*>{} : std::vector<TrvlComponent*>{c});
    });
  };
  reportTree_->OnDeleteKey = [this] {
    Guard([this] {
      // Deletion goes through the workspace only while a page is shown and no run is in progress.
      if (page_ && !debugger_->Running()) workspace_->DeleteSelection();
    });
  };
  if (QMenu* view = menuBar()->findChild<QMenu*>(QStringLiteral("ViewMenu"))) {
    view->addSeparator();
    for (QDockWidget* dock : std::initializer_list<QDockWidget*>{dataTree_, reportTree_, watchForm_})
      view->addAction(dock->toggleViewAction());
    if (auto* bars = view->findChild<QMenu*>()) bars->addAction(codeBar_->toggleViewAction());
  }
  codeEditor_->OnCompletion = [this](const QString& text, std::vector<TrvlCompletionItem>& items) {
    Guard([&] { FillCompletion(text, items); });
  };
  workspace_->setAcceptDrops(true);
  workspace_->OnDataTreeDrop = [this](const TrvlDataTreeDrop& drop, QPointF at) {
    Guard([&] { DropDataTreeItem(drop, at); });
  };
}

// The run state decides what the window offers.
void TrvlDesignerForm::UpdateCodeActions() {
  if (!debugger_ || !codeBar_) return;
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  const bool running = debugger_->Running(), paused = debugger_->Paused();
  // Run, step and run to cursor stay enabled during a paused run so that it can be continued. They
  // are off in a preview designer and when CheckOp refuses drDontPreviewReport.
  const bool canRun = !previewDesigner_ && CheckOp(drDontPreviewReport) && (!running || paused);
  enable("RunScriptB", canRun);
  enable("StepScriptB", canRun);
  enable("RunToCursorB", canRun);
  enable("StopScriptB", running);
  enable("OpenScriptB", !running && CheckOp(drDontEditReportScript));
  enable("SaveScriptB", !running);
  codeBar_->setVisible(!page_ && !previewDesigner_);
  if (!running) {
    Tabs()->setEnabled(true);
    if (runDisabled_.empty()) return;
    // Only the actions this function switched off are switched back on, and QPointer skips any
    // deleted meanwhile; UpdateActions then applies the normal rules.
    std::vector<QPointer<QAction>> again;
    again.swap(runDisabled_);
    for (const QPointer<QAction>& a : again)
      if (a) a->setEnabled(true);
    UpdateActions();  // the state decides again
    return;
  }
  // While running, each named action that is not a run command and is still enabled is disabled
  // and remembered. A later call skips actions already off, so none is recorded twice, and actions
  // that were off before the run stay off.
  for (QAction* a : findChildren<QAction*>())
    if (!a->objectName().isEmpty() && !RunCommands().count(a->objectName()) && a->isEnabled()) {
      a->setEnabled(false);
      runDisabled_.emplace_back(a);
    }
  if (langBox_) langBox_->setEnabled(false);
  Tabs()->setEnabled(false);
}

void TrvlDesignerForm::DebugStateChanged() {
  UpdateActions();
  watchForm_->SetRunning(debugger_->Paused());
  watchForm_->Refresh();
  // When closeAfterRun_ is set, the window closes once the run has ended; the zero-delay timer
  // defers close() until this handler has returned.
  if (!debugger_->Running() && closeAfterRun_) {
    closeAfterRun_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

// ------------------------------------------------------------ script files

void TrvlDesignerForm::OpenScript() {
  if (debugger_->Running() || !CheckOp(drDontEditReportScript)) return;
  const std::string filter = Res("2472");
  std::string name;
  if (FileDialog) {
    name = FileDialog(false, filter, std::string());
  } else {
    const QStringList filters = QString::fromStdString(DialogFilter(filter)).split(QStringLiteral(";;"));
    // The filter of the report's script language is preselected; ScriptFilterIndex counts from 1,
    // while the list counts from 0.
    QString selected = filters.value(ScriptFilterIndex(report_.ScriptLanguage) - 1);
    name = QFileDialog::getOpenFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected)
               .toStdString();
  }
  if (name.empty()) return;
  const std::string text = ReadScriptFile(name);
  codeEditor_->SetText(QString::fromStdString(text));
  // Loading replaces the whole code text and marks the template modified.
  SetModified(true);
}

void TrvlDesignerForm::SaveScript() {
  const std::string filter = Res("2473");
  std::string name;
  if (FileDialog) {
    name = FileDialog(true, filter, std::string());
  } else {
    const QStringList filters = QString::fromStdString(DialogFilter(filter)).split(QStringLiteral(";;"));
    QString selected = filters.value(ScriptFilterIndex(report_.ScriptLanguage) - 1);
    name = QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected)
               .toStdString();
  }
  if (name.empty()) return;
  const std::string ext = ScriptDefaultExt(report_.ScriptLanguage);
  const size_t slash = name.find_last_of('/');
  // The default extension is added only when no dot follows the last slash: "dir/calc" becomes
  // "dir/calc.pas" for the extension "pas", while "dir/calc.txt" is kept.
  if (!ext.empty() && name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += "." + ext;
  WriteScriptFile(name, GetCode());
}

// ------------------------------------------------------------ evaluate, completion

void TrvlDesignerForm::EvaluateExpression() {
  TrvlEvaluateForm dialog(&report_.Script(), false, this);
  if (codeEditor_->Model().HasSelection()) dialog.SetExpression(codeEditor_->SelectedText());
  dialog.exec();
}

void TrvlDesignerForm::FillCompletion(const QString& text, std::vector<TrvlCompletionItem>& items) {
  BuildCompletionList(report_, text.toStdString(), items);
}

void TrvlDesignerForm::InsertDataTreeText(const QString& text) {
  // Text goes into the code only while the code page is shown, that is, while no page is selected.
  if (page_ || text.isEmpty()) return;
  codeEditor_->InsertText(text);
  codeEditor_->setFocus();
}

// ------------------------------------------------------------ data tree drops

namespace {

// The item text as an object name: letters, digits and "_" (not leading
// with a digit); "Memo" when less than two thirds of it survives.
std::string NameFromItem(const QString& text) {
  // Example: <Orders."Amount"> has 17 characters and keeps "OrdersAmount", which is 12 of them; 36
  // is not below 34, so the name is kept. A digit is kept only after the first kept character.
  std::string name;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    const bool digit = u >= '0' && u <= '9';
    if (letter || (digit && !name.empty())) name += static_cast<char>(u);
  }
  if (name.size() * 3 < static_cast<size_t>(text.size()) * 2) return "Memo";
  return name;
}

// `Source."Field"` -> the two names; false for anything else.
bool SplitFieldItem(const std::string& inner, std::string& source, std::string& field) {
  return SplitFieldReference(inner, source, field) && !source.empty() && !field.empty();
}

double Round8(double v) { return std::round(v * 1e8) / 1e8; }

}  // namespace

void TrvlDesignerForm::DropDataTreeItem(const TrvlDataTreeDrop& drop, QPointF at) {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  // Drops are taken only on report pages, outside a run, where inserting objects is allowed, and
  // for texts of at least two characters, since the bracket test reads the first and the last.
  if (!rp || debugger_->Running() || !CheckOp(drDontInsertObject) || drop.Text.size() < 2) return;
  // A data-tab item with both options off inserts nothing.
  if (drop.DataTab && !drop.InsertField && !drop.InsertCaption) return;
  const TrvlClassInfo* cls =
      TrvlClassRegistry::Instance().Find(rp->IsDotMatrixPage() ? "TrvlDMPMemoView" : "TrvlMemoView");
  if (!cls) cls = TrvlClassRegistry::Instance().Find("TrvlMemoView");
  if (!cls) return;
  const double gx = workspace_->GridX();
  // Width is 8 units per character, capped at 100 characters, then snapped to the grid but never
  // below one grid step: width 10 with grid 12 gives 80, which rounds to 84.
  double width = std::min(drop.DisplayWidth > 0 ? drop.DisplayWidth : 10, 100) * 8.0;
  if (gx > 0) width = std::max(gx, std::round(width / gx) * gx);
  const double height = DefaultObjectHeight();
  // The object's corner lies 8 units up and left of the drop point, never below zero.
  double left = std::max(0.0, at.x() - 8), top = std::max(0.0, at.y() - 8);

  const std::string text = drop.Text.toStdString();
  const bool bracketed = text.front() == '<' && text.back() == '>';
  const std::string inner = text.substr(1, text.size() - 2);
  std::string source, field;
  // Only a bracketed Source."Field" item is bound to a dataset; any other text becomes an
  // expression.
  const bool isField = bracketed && SplitFieldItem(inner, source, field);

  auto make = [&](const std::string& name) {
    auto* memo = dynamic_cast<TrvlCustomMemoView*>(CreateForDesign(*cls, page_));
    if (!memo) throw Exception("Class not found: " + cls->Name());
    // The "Memo" fallback of NameFromItem gets a generated name; a taken name gets the first free
    // numeric suffix, such as Amount1 or Amount2.
    if (name == "Memo") {
      memo->CreateUniqueName();
    } else if (!report_.FindObject(name)) {
      memo->SetName(name);
    } else {
      for (int n = 1;; ++n)
        if (!report_.FindObject(name + std::to_string(n))) {
          memo->SetName(name + std::to_string(n));
          break;
        }
    }
    memo->SetBounds(Round8(left), Round8(top), Round8(width), Round8(height));
    ApplySampleFormat(*memo);
    Objects.insert(Objects.end() - 2, memo);
    return memo;
  };

  std::vector<TrvlComponent*> made;
  // Outside the data tab the item always becomes a memo; on the data tab it does so only with
  // "insert field" on.
  if (!drop.DataTab || drop.InsertField) {
    TrvlCustomMemoView* memo = make(NameFromItem(drop.Text));
    if (isField) {
      TrvlDataSet* ds = report_.GetDataset(source);
      // The memo points to the dataset object only when the report finds that very object under
      // its name; otherwise it keeps only the source name.
      if (ds && report_.FindObject(ds->Name()) == ds) memo->DataSet = ds;
      else memo->DataSetName = source;
      memo->DataField = field;
    } else {
      // Other items become an expression: "<Price>" gives "[Price]", and unbracketed text such as
      // "IntToStr()" gives "[IntToStr()]".
      memo->SetText("[" + (bracketed ? inner : text) + "]");
    }
    made.push_back(memo);
  }
  // The caption goes one object height above the field memo, at the same left and width.
  top -= height;
  // A caption is made only for field items, and its text is the field name.
  if (drop.DataTab && drop.InsertCaption && isField) {
    TrvlCustomMemoView* caption = make("Memo");
    caption->SetText(field);
    made.push_back(caption);
  }
  if (made.empty()) return;
  SelectedObjects = made;
  // Once the new memos are selected, AdjustBands runs, and the active designer's OnInsertObject
  // gets the last memo made, which is the caption when there is one.
  workspace_->AdjustBands(true);
  if (TrvlDesigner* options = TrvlDesigner::Active())
    if (options->OnInsertObject) options->OnInsertObject(made.back());
  SetModified(true);
  SelectionChanged(nullptr);
}
