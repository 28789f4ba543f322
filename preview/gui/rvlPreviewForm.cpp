/*
 * Builds the preview window: a toolbar of commands, a zoom box and a page box above a TrvlPreview,
 * with a three-panel status bar below. InitForm links a report and shows only the buttons its
 * PreviewOptions allow. The preview then reports back through hooks (page, state, zoom, status
 * text, outcome) that enable buttons and fill the panels, and the destructor clears those hooks.
 * Each command runs through Guarded, so an error becomes a message. The classes at the end supply
 * the old-style progress display, Qt message boxes and the window factory, which
 * InstallPreviewWindows puts in place while keeping the previous ones for UninstallPreviewWindows.
 */
#include "rvlPreviewForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "rvlDialogPageWindow.h"
#include "rvlPage.h"
#include "rvlBand.h"
#include "rvlDesignerHooks.h"
#include "rvlEngineIntf.h"
#include "rvlExportFilter.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlProgress.h"
#include "rvlRes.h"
#include "rvs_floattext.h"
#include "rvs_format.h"

namespace {
std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }
QString QRes(const char* key) { return QString::fromStdString(Res(key)); }

QIcon PreviewIcon(int index) {
  const TrvlImageList& list = TrvlImageLists::Instance().List(TrvlImageListKind::Preview);
  // An index outside the preview image list gives an empty icon rather than failing.
  if (index < 0 || index >= list.Count()) return QIcon();
  return QIcon(QPixmap::fromImage(list.Image(index)));
}
}  // namespace

TrvlPreviewForm::TrvlPreviewForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlPreviewForm"));
  setWindowTitle(QRes("100"));
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  resize(803, 584);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setIconSize(QSize(16, 16));
  layout->addWidget(ToolBar);

  PrintB = AddButton("PrintB", "101", "102", ilPreviewPrint);
  OpenB = AddButton("OpenB", "103", "104", ilPreviewOpen);
  SaveB = AddButton("SaveB", "105", "106", ilPreviewSave);
  ExportB = AddButton("ExportB", "107", "108", ilPreviewExport);
  ExportPopup = new QMenu(this);
  ExportPopup->setObjectName(QStringLiteral("ExportPopup"));
  ExportB->setMenu(ExportPopup);
  ExportB->setPopupMode(QToolButton::InstantPopup);
  // The PDF and e-mail buttons get no caption key, only a hint.
  PdfB = AddButton("PdfB", nullptr, "151", ilPreviewPdf);
  EmailB = AddButton("EmailB", nullptr, "152", ilPreviewEmail);
  FindB = AddButton("FindB", "109", "110", ilPreviewFind);
  Sep1 = ToolBar->addSeparator();
  ZoomPlusB = AddButton("ZoomPlusB", "124", "125", ilPreviewZoomIn);
  ZoomCB = new QComboBox(this);
  ZoomCB->setObjectName(QStringLiteral("ZoomCB"));
  ZoomCB->setEditable(true);
  ZoomCB->setInsertPolicy(QComboBox::NoInsert);
  ZoomCB->setCompleter(nullptr);
  ZoomCB->setToolTip(QRes("119"));
  ZoomCB->setMinimumWidth(70);
  // The six percentages come first, so page width and whole page sit at indices 6 and 7.
  // ZoomBoxChanged tests them by those numbers.
  for (const char* item : {"25%", "50%", "75%", "100%", "150%", "200%"}) ZoomCB->addItem(QString::fromLatin1(item));
  ZoomCB->addItem(QRes("zmPageWidth"));
  ZoomCB->addItem(QRes("zmWholePage"));
  ZoomCB->setEditText(QStringLiteral("100%"));
  // actions_ maps each toolbar widget to its QAction, because a widget in a toolbar is shown or
  // hidden through its action (SetShown, ButtonShown).
  actions_[ZoomCB] = ToolBar->addWidget(ZoomCB);
  ZoomMinusB = AddButton("ZoomMinusB", "126", "127", ilPreviewZoomOut);
  FullScreenBtn = AddButton("FullScreenBtn", nullptr, "150", ilPreviewFullScreen);
  Sep2 = ToolBar->addSeparator();
  OutlineB = AddButton("OutlineB", "128", "129", ilPreviewOutline);
  OutlineB->setCheckable(true);
  ThumbB = AddButton("ThumbB", "130", "131", ilPreviewThumbnails);
  ThumbB->setCheckable(true);
  PageSettingsB = AddButton("PageSettingsB", "120", "121", ilPreviewPageSetup);
  DesignerB = AddButton("DesignerB", "132", "133", ilPreviewEdit);
  Sep5 = ToolBar->addSeparator();
  FirstB = AddButton("FirstB", "134", "135", ilPreviewFirst);
  PriorB = AddButton("PriorB", "136", "137", ilPreviewPrior);
  PageE = new QLineEdit(QStringLiteral("1"), this);
  PageE->setObjectName(QStringLiteral("PageE"));
  // Only digits can be typed. What a number beyond the page count does is decided by GoToPage.
  PageE->setValidator(new QIntValidator(0, 999999999, PageE));
  PageE->setToolTip(QRes("142"));
  PageE->setFixedWidth(50);
  actions_[PageE] = ToolBar->addWidget(PageE);
  NextB = AddButton("NextB", "138", "139", ilPreviewNext);
  LastB = AddButton("LastB", "140", "141", ilPreviewLast);
  auto* spacer = new QWidget(this);
  spacer->setFixedWidth(35);
  ToolBar->addWidget(spacer);
  CancelB = new QToolButton(this);
  CancelB->setObjectName(QStringLiteral("CancelB"));
  // UpdateControls switches this text between close and cancel while a build runs.
  CancelB->setText(QRes("clClose"));
  CancelB->setToolButtonStyle(Qt::ToolButtonTextOnly);
  CancelB->setMinimumWidth(68);
  actions_[CancelB] = ToolBar->addWidget(CancelB);

  Preview = new TrvlPreview(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->InPreviewForm = true;
  layout->addWidget(Preview, 1);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  // Panel 0 holds the page text at a fixed width. Panel 1 holds a link or the last outcome, and
  // panel 2 the hint; resizeEvent splits the rest of the width between these two.
  for (int i = 0; i < 3; ++i) {
    Panels[i] = new QLabel(StatusBar);
    Panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
    Panels[i]->setFrameShape(QFrame::Panel);
    Panels[i]->setFrameShadow(QFrame::Sunken);
    StatusBar->addWidget(Panels[i], i == 0 ? 0 : 1);
  }
  Panels[0]->setFixedWidth(200);
  layout->addWidget(StatusBar);

  HiddenMenu = new QMenu(this);
  Showtemplate1 = HiddenMenu->addAction(QStringLiteral("Show template"));
  RightMenu = new QMenu(this);
  RightMenu->setObjectName(QStringLiteral("RightMenu"));

  // Commands.
  auto on = [this](QToolButton* b, std::function<void()> f) {
    // Each button's work is copied into its slot and run through Guarded.
    connect(b, &QToolButton::clicked, this, [this, f] { Guarded(f); });
  };
  on(PrintB, [this] { Preview->PrintReport(); });
  on(OpenB, [this] {
    Preview->OpenWithDialog();
    TrvlReport* r = Preview->Report();
    // After opening a file, the title follows the report's name, falling back to the default title
    // when the name is empty.
    setWindowTitle(r && !r->ReportOptions.Name.empty() ? QString::fromStdString(r->ReportOptions.Name) : QRes("100"));
  });
  on(SaveB, [this] { Preview->SaveWithDialog(); });
  on(PdfB, [this] {
    if (pdfFilter_) Preview->ExportReport(*pdfFilter_);
  });
  on(EmailB, [this] {
    if (mailFilter_) Preview->ExportReport(*mailFilter_);
  });
  on(FindB, [this] { Preview->FindText(); });
  // The zoom steps by 25 points: 100% becomes 125% or 75%. SetZoom decides any limits.
  on(ZoomPlusB, [this] { Preview->SetZoom(Preview->Zoom() + 0.25); });
  on(ZoomMinusB, [this] { Preview->SetZoom(Preview->Zoom() - 0.25); });
  on(FullScreenBtn, [this] { ToggleFullScreen(); });
  on(OutlineB, [this] { Preview->SetOutlineVisible(OutlineB->isChecked()); });
  on(ThumbB, [this] { Preview->SetThumbnailVisible(ThumbB->isChecked()); });
  on(PageSettingsB, [this] { Preview->EditPageSetup(); });
  on(DesignerB, [this] { Preview->EditPageInDesigner(); });
  on(FirstB, [this] { Preview->FirstPage(); });
  on(PriorB, [this] { Preview->PriorPage(); });
  on(NextB, [this] { Preview->NextPage(); });
  on(LastB, [this] { Preview->LastPage(); });
  on(CancelB, [this] {
    // The same button cancels a running build and otherwise closes the window.
    if (Preview->Building()) Preview->CancelBuild();
    else close();
  });
  connect(Showtemplate1, &QAction::triggered, this, [this] { Guarded([this] { Preview->ShowTemplate(); }); });
  // Enter in the box may also activate the item of that text: one change.
  connect(ZoomCB, &QComboBox::activated, this, [this] {
    if (!zoomEntered_) Guarded([this] { ZoomBoxChanged(); });
  });
  connect(ZoomCB->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (zoomEntered_) return;
    // The flag blocks the activated signal that the same Enter may raise. It clears on the next
    // event-loop turn, so the next Enter counts again.
    zoomEntered_ = true;
    QTimer::singleShot(0, this, [this] { zoomEntered_ = false; });
    Guarded([this] { ZoomBoxChanged(); });
  });
  connect(PageE, &QLineEdit::returnPressed, this, [this] {
    Guarded([this] {
      bool ok = false;
      // Text that is not a number is ignored. Either way focus returns to the preview, so keys
      // move through the pages again.
      const int n = PageE->text().toInt(&ok);
      if (ok) Preview->GoToPage(n);
      Preview->setFocus();
    });
  });

  Preview->OnPageChanged = [this](int pageNo) { PageChanged(pageNo); };
  Preview->OnDblClick = [this] {
    // A double click on the pages leaves full screen, the only way back while the toolbar is
    // hidden, apart from F11.
    if (fullScreen_) ToggleFullScreen();
  };
  Preview->OnStateChanged = [this] { UpdateControls(); };
  Preview->OnZoomChanged = [this] { UpdateZoomText(); };
  Preview->OnStatusText = [this](const std::string& text, bool hint) { SetStatusText(text, hint); };
  Preview->OnOutcome = [this](const std::string& text) {
    // The outcome is kept, so panel 1 can fall back to it when a link or status text clears.
    outcome_ = QString::fromStdString(text);
    Panels[1]->setText(outcome_);
  };
  Preview->setFocus();
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

TrvlPreviewForm::~TrvlPreviewForm() {
  // The hooks point into this window: the preview outlives none of them.
  Preview->OnPageChanged = nullptr;
  Preview->OnStateChanged = nullptr;
  Preview->OnZoomChanged = nullptr;
  Preview->OnStatusText = nullptr;
  Preview->OnOutcome = nullptr;
  Preview->OnDblClick = nullptr;
  // Unlinking comes last, so the report stops building into this preview before the window goes.
  Preview->SetReport(nullptr);
}

QToolButton* TrvlPreviewForm::AddButton(const char* name, const char* caption, const char* hint, int image) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::fromLatin1(name));
  // A null caption or hint leaves that text unset. FillRightMenu later skips buttons with no hint.
  if (caption) b->setText(QRes(caption));
  if (hint) b->setToolTip(QRes(hint));
  b->setIcon(PreviewIcon(image));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  actions_[b] = ToolBar->addWidget(b);
  return b;
}

void TrvlPreviewForm::SetShown(QWidget* control, bool shown) {
  auto it = actions_.find(control);
  // A widget that is not in the toolbar is ignored.
  if (it != actions_.end()) it->second->setVisible(shown);
}

bool TrvlPreviewForm::ButtonShown(const QWidget* control) const {
  auto it = actions_.find(control);
  return it != actions_.end() && it->second->isVisible();
}

void TrvlPreviewForm::Guarded(const std::function<void()>& command) { Preview->Guarded(command); }

void TrvlPreviewForm::InitForm(TrvlReport& report) {
  Preview->SetReport(&report);
  const TrvlPreviewOptions& o = report.PreviewOptions;
  if (o.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  Preview->SetZoom(o.Zoom);
  // The zoom mode is set after the fixed zoom, so a page-width or whole-page mode in the options
  // has the last word.
  Preview->SetZoomMode(o.ZoomMode);
  Preview->Workspace()->RightToLeft = false;
  const uint32_t b = o.Buttons;
  SetShown(PrintB, b & pbPrint);
  SetShown(OpenB, b & pbLoad);
  SetShown(SaveB, b & pbSave);
  SetShown(FindB, b & pbFind);
  const bool zoom = b & pbZoom;
  SetShown(ZoomPlusB, zoom);
  SetShown(ZoomCB, zoom);
  SetShown(ZoomMinusB, zoom);
  // Full screen needs the zoom group and is dropped by pbNoFullScreen; Buttons with pbZoom and
  // pbNoFullScreen show the zoom box but not this button.
  SetShown(FullScreenBtn, zoom && !(b & pbNoFullScreen));
  Sep1->setVisible(zoom);
  SetShown(OutlineB, b & pbOutline);
  // The thumbnail button follows the outline flag.
  SetShown(ThumbB, b & pbOutline);
  SetShown(PageSettingsB, b & pbPageSetup);
  SetShown(DesignerB, b & pbEdit);
  Sep2->setVisible((b & pbPageSetup) || (b & pbEdit));
  const bool nav = b & pbNavigator;
  for (QWidget* w : {static_cast<QWidget*>(FirstB), static_cast<QWidget*>(PriorB), static_cast<QWidget*>(PageE),
                     static_cast<QWidget*>(NextB), static_cast<QWidget*>(LastB)})
    SetShown(w, nav);
  Sep5->setVisible(nav);
  SetShown(CancelB, !(b & pbNoClose));
  const Qt::ToolButtonStyle style = o.ShowCaptions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
  // Captions beside icons apply to every tool button except Cancel, which stays text only.
  for (auto& [w, a] : actions_)
    if (auto* tb = qobject_cast<QToolButton*>(const_cast<QWidget*>(w)); tb && tb != CancelB) tb->setToolButtonStyle(style);

  // Export filters: the menu lists every one but the dot-matrix filter.
  ExportPopup->clear();
  // Filters are listed anew on each call, and the quick-button targets are reset. The first PDF
  // and the first mail filter found become them.
  pdfFilter_ = mailFilter_ = nullptr;
  int listed = 0;
  TrvlExportFilterCollection& filters = ExportFilters();
  for (int i = 0; i < filters.Count(); ++i) {
    TrvlCustomExportFilter* f = &filters.Items(i);
    if (f->ClassName() == "TrvlDotMatrixExport") continue;
    QAction* item = ExportPopup->addAction(QString::fromStdString(f->Description() + "..."));
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, f] {
      Guarded([this, f] { Preview->ExportReport(*f); });
      setEnabled(true);
    });
    ++listed;
    if (f->ClassName() == "TrvlPDFExport" && !pdfFilter_) pdfFilter_ = f;
    if (f->ClassName() == "TrvlMailExport" && !mailFilter_) mailFilter_ = f;
  }
  // The export button shows only when its flag is set and at least one filter made it into the
  // menu.
  SetShown(ExportB, (b & pbExport) && listed > 0);
  SetShown(PdfB, (b & pbExportQuick) && pdfFilter_);
  SetShown(EmailB, (b & pbExportQuick) && !(b & pbNoEmail) && mailFilter_);

  if (!report.ReportOptions.Name.empty()) setWindowTitle(QString::fromStdString(report.ReportOptions.Name));
  // FillRightMenu runs before UpdateControls, so the menu items exist when they are enabled with
  // their buttons.
  FillRightMenu();
  UpdateControls();
  PageChanged(Preview->CurrentPage());
}

void TrvlPreviewForm::FillRightMenu() {
  RightMenu->clear();
  menuItems_.clear();
  CollapseMI = RightMenu->addAction(PreviewIcon(ilPreviewCollapseAll), QRes("601"));
  CollapseMI->setObjectName(QStringLiteral("CollapseMI"));
  ExpandMI = RightMenu->addAction(PreviewIcon(ilPreviewExpandAll), QRes("600"));
  ExpandMI->setObjectName(QStringLiteral("ExpandMI"));
  N1 = RightMenu->addSeparator();
  connect(CollapseMI, &QAction::triggered, this, [this] { Guarded([this] { DrillAll(false); }); });
  connect(ExpandMI, &QAction::triggered, this, [this] { Guarded([this] { DrillAll(true); }); });
  // The toolbar's commands up to the second separator, as far as shown.
  int separators = 0;
  for (QAction* a : ToolBar->actions()) {
    if (a->isSeparator()) {
      // Walking stops at the second separator, so the menu holds print through find, a separator,
      // then zoom in, zoom out and full screen.
      if (++separators == 2) break;
      RightMenu->addSeparator();
      continue;
    }
    auto* b = qobject_cast<QToolButton*>(ToolBar->widgetForAction(a));
    // Skipped here: widgets that are not tool buttons (the zoom box), checkable buttons, hidden
    // actions and buttons without a hint, since the hint becomes the item's text.
    if (!b || b->isCheckable() || !a->isVisible() || b->toolTip().isEmpty()) continue;
    QAction* item = RightMenu->addAction(b->icon(), b->toolTip());
    menuItems_[b] = item;
    // A button with a menu gets a submenu of copies. Each copy keeps its data and triggers the
    // original action, so the export slots stay in one place.
    if (b->menu()) {
      auto* sub = new QMenu(RightMenu);
      for (QAction* from : b->menu()->actions()) {
        QAction* copy = sub->addAction(from->text());
        copy->setData(from->data());
        connect(copy, &QAction::triggered, from, &QAction::trigger);
      }
      item->setMenu(sub);
    } else {
      connect(item, &QAction::triggered, b, &QToolButton::click);
    }
  }
}

// Every group header with drill-down gets the same expand flag, and the report's recorded drill
// state is cleared before the report is refreshed.
void TrvlPreviewForm::DrillAll(bool expand) {
  TrvlReport* report = Preview->Report();
  if (!report) return;
  Preview->Freeze();
  for (TrvlComponent* c : report->AllObjects())
    if (auto* g = dynamic_cast<TrvlGroupHeader*>(c); g && g->DrillDown) g->ExpandDrillDown = expand;
  report->DrillState.clear();
  Preview->RefreshReport();
  // Only collapsing calls ScrollToPosition(0); an expanded report keeps its scroll position.
  if (!expand) Preview->ScrollToPosition(0);
}

void TrvlPreviewForm::UpdateControls() {
  TrvlReport* report = Preview->Report();
  const bool building = Preview->Building();
  // e1 means no build and at least one page, which the page commands need. e2 adds the report's
  // AllowEdit, for the designer. e3 is true when some group header has drill-down, and shows the
  // collapse and expand items.
  const bool e1 = !building && Preview->PageCount() > 0;
  const bool e2 = !building && report && report->PreviewOptions.AllowEdit;
  bool e3 = false;
  if (!building && report)
    for (TrvlComponent* c : report->AllObjects())
      if (auto* g = dynamic_cast<TrvlGroupHeader*>(c); g && g->DrillDown) {
        e3 = true;
        break;
      }
  for (QToolButton* b : {PrintB, OpenB, SaveB, ExportB, PdfB, EmailB, FindB, PageSettingsB}) {
    b->setEnabled(e1);
    if (auto it = menuItems_.find(b); it != menuItems_.end()) it->second->setEnabled(e1);
  }
  // Open replaces the pages, so it needs a report rather than pages.
  OpenB->setEnabled(!building && report);
  if (auto it = menuItems_.find(OpenB); it != menuItems_.end()) it->second->setEnabled(OpenB->isEnabled());
  DesignerB->setEnabled(e2);
  // This check covers calls made before FillRightMenu has created the items.
  if (CollapseMI) {
    CollapseMI->setVisible(e3);
    ExpandMI->setVisible(e3);
    N1->setVisible(e3);
  }
  OutlineB->setChecked(Preview->OutlineVisible());
  ThumbB->setChecked(Preview->ThumbnailVisible());
  CancelB->setText(QRes(building ? "clCancel" : "clClose"));
  // The middle panel shows a link under the pointer, else how the last
  // command ended; a new build forgets that.
  if (building) outcome_.clear();
  else Panels[1]->setText(outcome_);
  // A close asked for during a build waits for the build's end. When building turns false, the
  // window closes on the next event-loop turn, outside the preview's callback; building_ holds the
  // previous state.
  if (!building && building_ && closePending_) {
    building_ = false;
    QTimer::singleShot(0, this, [this] { close(); });
  }
  building_ = building;
}

void TrvlPreviewForm::PageChanged(int pageNo) {
  TrvlReport* report = Preview->Report();
  const int count = Preview->PageCount();
  // During the first pass of a build the count is not final, so the panel shows the pages built so
  // far instead of page-of-count.
  if (Preview->Building() && report && !report->Engine().FinalPass) {
    Panels[0]->setText(QString::fromStdString(Res("clFirstPass") + " " + std::to_string(count)));
  } else {
    Panels[0]->setText(
        QString::fromStdString(Format(Res("clPageOf"), {Variant(static_cast<int64_t>(pageNo)), Variant(static_cast<int64_t>(count))})));
  }
  PageE->setText(QString::number(pageNo));
}

void TrvlPreviewForm::UpdateZoomText() {
  if (applyingZoom_) return;  // rewritten once the typed value is applied
  // The text is the zoom rounded to whole percent, so 0.333 shows as "33%".
  ZoomCB->setEditText(QString::number(std::lround(Preview->Zoom() * 100)) + QLatin1Char('%'));
}

void TrvlPreviewForm::ZoomBoxChanged() {
  // applyingZoom_ keeps the zoom hook raised by SetZoom from rewriting the box while its text is
  // being read. The guard clears the flag on every exit, the throw included.
  applyingZoom_ = true;
  struct Applying {
    bool& flag;
    ~Applying() { flag = false; }
  } applying{applyingZoom_};
  Preview->setFocus();
  // findText matches the typed text against the items, so typing an item's exact text selects that
  // mode too.
  const int index = ZoomCB->findText(ZoomCB->currentText());
  if (index == 6) {
    Preview->SetZoomMode(zmPageWidth);
  } else if (index == 7) {
    Preview->SetZoomMode(zmWholePage);
  } else {
    // The percent sign and spaces go and a comma becomes the decimal point: " 12,5 %" turns into
    // "12.5" and sets zoom 0.125.
    QString text = ZoomCB->currentText();
    const int percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0) text[percent] = QLatin1Char(' ');
    text.remove(QLatin1Char(' '));
    // Empty text changes nothing; the box is still rewritten below.
    if (!text.isEmpty()) {
      text.replace(QLatin1Char(','), QLatin1Char('.'));
      double v = 0;
      // Unparsed, infinite, zero or negative values are refused. The thrown message reaches the
      // user through Guarded.
      if (!TryTextToFloat(text.toStdString(), v) || !std::isfinite(v) || v <= 0) {
        // Not a zoom: the box shows the zoom in force again.
        QTimer::singleShot(0, this, [this] { UpdateZoomText(); });
        std::string message = Res("clBadNumber");
        // The first %s in the message takes the typed text.
        if (size_t at = message.find("%s"); at != std::string::npos)
          message.replace(at, 2, ZoomCB->currentText().toStdString());
        throw Exception(message);
      }
      Preview->SetZoom(v / 100);
    }
  }
  // The box is rewritten on the next turn, after applyingZoom_ is cleared, so it shows the zoom
  // actually set.
  QTimer::singleShot(0, this, [this] { UpdateZoomText(); });
}

void TrvlPreviewForm::SetStatusText(const std::string& text, bool hint) {
  QLabel* panel = Panels[hint ? 2 : 1];
  // An empty hint over an empty panel does nothing. An empty status text in panel 1 restores the
  // last outcome.
  if (hint && text.empty() && panel->text().isEmpty()) return;
  panel->setText(!hint && text.empty() ? outcome_ : QString::fromStdString(text));
}

// Full screen is a window state, never a change of window flags: changing the
// flags re-creates the native window, which hides the dialog and so ends its
// modal run while the caller still waits on it.
void TrvlPreviewForm::ToggleFullScreen() {
  if (!fullScreen_) {
    // The saved state leaves out the full-screen bit, so restoring it leaves full screen.
    // Minimized is dropped when entering, so the window shows.
    savedState_ = windowState() & ~Qt::WindowFullScreen;
    StatusBar->hide();
    ToolBar->hide();
    setWindowState((savedState_ & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    fullScreen_ = true;
  } else {
    setWindowState(savedState_);
    StatusBar->show();
    ToolBar->show();
    fullScreen_ = false;
  }
}

void TrvlPreviewForm::BuildNow() {
  TrvlReport* report = Preview->Report();
  if (!report) return;
  // An error in the build becomes a message, and the controls are updated whether or not the build
  // succeeded.
  Guarded([report] { report->BuildReport(false); });
  UpdateControls();
}

void TrvlPreviewForm::closeEvent(QCloseEvent* event) {
  if (Preview->Building()) {
    // The build stops first; the window closes when it has.
    closePending_ = true;
    Preview->CancelBuild();
    event->ignore();
    return;
  }
  // The report's close hook runs only for a close that goes ahead, which happens only once no
  // build runs.
  if (TrvlReport* report = Preview->Report(); report && report->OnClosePreview) report->OnClosePreview(*report);
  QDialog::closeEvent(event);
}

void TrvlPreviewForm::reject() {
  // Escape through reject also only cancels a running build, and the window stays open.
  if (Preview->Building()) {
    Preview->CancelBuild();
    return;
  }
  QDialog::reject();
}

void TrvlPreviewForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      if (Preview->Building()) Preview->CancelBuild();
      else close();
      return;
    case Qt::Key_F11: ToggleFullScreen(); return;
    default: break;
  }
  // Other keys go to the preview first, and only those it does not handle reach the dialog.
  if (!Preview->KeyAction(event)) QDialog::keyPressEvent(event);
}

void TrvlPreviewForm::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is rebuilt each time, so it matches the buttons now shown and enabled.
  FillRightMenu();
  UpdateControls();
  RightMenu->popup(event->globalPos());
}

void TrvlPreviewForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Panels 1 and 2 share the width left beside panel 0, less 8 pixels each. In an 803-pixel window
  // with panel 0 at 200, round(301.5) = 302, and 302 - 8 gives 294.
  const int w = std::max(0, static_cast<int>(std::lround((width() - Panels[0]->width()) / 2.0)) - 8);
  Panels[1]->setFixedWidth(w);
  Panels[2]->setFixedWidth(w);
}

// ------------------------------------------------------------------ the report's windows

namespace {

// The progress window as the report's progress display while an old-style
// build runs (the pages are shown once built).
class TrvlProgressLink : public TrvlCustomPreview {
 public:
  explicit TrvlProgressLink(TrvlReport& report) : report_(report) {}
  // Only the progress calls do anything here, since the pages are shown in a window opened after
  // the build.
  void InitPreview() override {}
  void Freeze() override {}
  void Thaw() override {}
  void RefreshReport() override {}
  void ProgressStart() override { window_.Execute(0, "", false, true); }
  void ProgressStep(int index) override {
    const bool finalPass = report_.Engine().FinalPass;
    // Steps count from 0, so the message shows index + 1. Events are processed so the progress
    // window can take a cancel, which marks the report terminated.
    window_.SetMessage(Format(Res(finalPass ? "prRunning" : "prRunningFirst"), {Variant(static_cast<int64_t>(index + 1))}));
    QCoreApplication::processEvents();
    if (window_.Terminated) report_.SetTerminated(true);
  }
  void ProgressStop() override { window_.hide(); }
  void ReportDestroyed() override {}
  TrvlProgress& Window() { return window_; }

 private:
  TrvlReport& report_;
  TrvlProgress window_;
};

class TrvlQtMessageBoxes : public TrvlMessageBoxHook {
 public:
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    bool ok = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), QString::fromStdString(caption),
                                         QString::fromStdString(prompt), QLineEdit::Normal,
                                         QString::fromStdString(value), &ok);
    // The value changes only when the dialog is accepted.
    if (ok) value = text.toStdString();
    return ok;
  }
  int Show(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons) override {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    box.setIcon(kind == TrvlMsgKind::mkError         ? QMessageBox::Critical
                : kind == TrvlMsgKind::mkWarning     ? QMessageBox::Warning
                : kind == TrvlMsgKind::mkConfirmation ? QMessageBox::Question
                                                      : QMessageBox::Information);
    QMessageBox::StandardButtons set;
    if (buttons & mbOK) set |= QMessageBox::Ok;
    if (buttons & mbCancel) set |= QMessageBox::Cancel;
    if (buttons & mbYes) set |= QMessageBox::Yes;
    if (buttons & mbNo) set |= QMessageBox::No;
    if (buttons & mbAll) set |= QMessageBox::YesToAll;
    // When no known flag is set, the box shows a lone OK button.
    box.setStandardButtons(set ? set : QMessageBox::Ok);
    switch (box.exec()) {
      case QMessageBox::Ok: return mrOk;
      case QMessageBox::Cancel: return mrCancel;
      case QMessageBox::Yes: return mrYes;
      case QMessageBox::No: return mrNo;
      case QMessageBox::YesToAll: return mrAll;
      // Any other result of the box counts as cancel.
      default: return mrCancel;
    }
  }
};

class TrvlPreviewWindows : public TrvlReportWindows {
 public:
  void ShowPreview(TrvlReport& report) override { Open(report, false); }
  void BuildAndShowPreview(TrvlReport& report) override {
    // With old-style progress, the report builds with a progress window as its preview link, and
    // the preview opens only after a successful build. Otherwise the window opens at once and
    // builds itself.
    if (report.OldStyleProgress) {
      bool built = false;
      {
        TrvlProgressLink link(report);
        report.SetPreviewControl(&link);
        struct Unlink {
          TrvlReport& r;
          TrvlProgressLink& l;
          ~Unlink() {
            // The link is removed only while it is still the report's control, so a control set in
            // the meantime stays.
            if (r.PreviewControl() == &l) r.SetPreviewControl(nullptr);
          }
        } unlink{report, link};
        built = report.BuildReport(false);
      }
      if (built) Open(report, false);
      return;
    }
    Open(report, true);
  }
  bool OpenDesigner(TrvlReport& report, bool modal, bool mdiChild) override {
    // With no designer hook, nothing opens and false is returned; DesignerOpen below does the same
    // for its own hook.
    return DesignerHooks().Open ? DesignerHooks().Open(report, modal, mdiChild) : false;
  }
  bool DesignerOpen(const TrvlReport& report) const override {
    return DesignerHooks().IsOpen ? DesignerHooks().IsOpen(report) : false;
  }
  std::unique_ptr<TrvlDialogWindow> CreateDialogWindow(TrvlDialogPage& page) override {
    return CreateDialogPageWindow(page);
  }

 private:
  void Open(TrvlReport& report, bool build) {
    auto* form = new TrvlPreviewForm(QApplication::activeWindow());
    form->InitForm(report);
    QPointer<TrvlPreviewForm> guard(form);
    // The build starts 50 ms later on the event loop, so the window can show first. The timer is
    // tied to the form, so it never fires after the form is gone.
    if (build) QTimer::singleShot(50, form, [form] { form->BuildNow(); });
    if (report.PreviewOptions.Modal) {
      form->exec();
      // guard is null if the window was deleted meanwhile, and deleting null does nothing.
      delete guard.data();
    } else {
      // A modeless window deletes itself when closed.
      form->FreeOnClose = true;
      form->setAttribute(Qt::WA_DeleteOnClose);
      form->show();
    }
  }
};

// The providers are static objects, so the pointers handed to the report library stay valid for
// the whole run.
TrvlPreviewWindows gWindows;
TrvlQtMessageBoxes gMessages;
TrvlReportWindows* gPreviousWindows = nullptr;
TrvlMessageBoxHook* gPreviousMessages = nullptr;
bool gInstalled = false;

}  // namespace

void InstallPreviewWindows() {
  // Repeated calls do nothing. The window provider is replaced and the old one kept. An existing
  // message box hook stays in place, and the Qt boxes are installed only when none was set.
  if (gInstalled) return;
  gInstalled = true;
  gPreviousWindows = SetReportWindows(&gWindows);
  gPreviousMessages = SetMessageBoxHook(nullptr);
  SetMessageBoxHook(gPreviousMessages ? gPreviousMessages : &gMessages);
}

void UninstallPreviewWindows() {
  if (!gInstalled) return;
  gInstalled = false;
  // Each hook is restored only while this file's own is still in place; a hook installed later
  // stays.
  if (ReportWindows() == &gWindows) SetReportWindows(gPreviousWindows);
  TrvlMessageBoxHook* current = SetMessageBoxHook(nullptr);
  SetMessageBoxHook(current == &gMessages ? gPreviousMessages : current);
}
