/*
 * Builds and runs the report designer's main window. The constructor lays out the page tabs, a
 * stack holding the design panel (rulers around a scrolled workspace) and the code editor, the
 * object inspector and the status bar, and then wires the widgets' callbacks back into the form.
 * Edits funnel into SetModified, which copies the script into the report, pushes an undo snapshot
 * of the whole report and refreshes the trees, workspace and inspector. SetPage is the switch
 * between pages: it rebuilds Objects and SelectedObjects, which the workspace reads through
 * pointers, while reloadingTabs_ keeps the tab and selection callbacks quiet whenever tabs are
 * rebuilt or set by code. Most handlers reached from UI signals run inside Guard, so an exception
 * becomes an error box.
 */
#include "rvlDesignerForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlDesignerClipboard.h"
#include "rvlDialogControls.h"
#include "rvlCodeUtils.h"
#include "rvlComponentEditors.h"
#include "rvlDsgnIntf.h"
#include "rvlObjectInspector.h"
#include "rvlPropertyEditors.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlRuler.h"
#include "rvlDataTree.h"
#include "rvlReportTree.h"
#include "rvlScriptDebugger.h"
#include "rvlWatchForm.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_itools.h"
#include "rvs_floattext.h"
#include "rvs_script.h"
#include "rvs_stream.h"

#include "rvlDesignerFormHelpers.h"
#include "rvlDialogControls.h"

using namespace rvldesignerform;

// The page tabs. The code tab (0) and the data tab (1) stay where they are;
// any other tab can be dragged onto another tab of index 2 or more.
class TrvlPageTabBar : public QTabBar {
 public:
  // Qt's own tab moving stays off; drags are detected by hand so the form decides through OnDrop
  // whether a move is allowed.
  explicit TrvlPageTabBar(QWidget* parent) : QTabBar(parent) { setMovable(false); }
  std::function<void(int from, int to)> OnDrop;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // Only a left press on a tab can start a drag; -1 means none.
    dragFrom_ = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    dragging_ = false;
    QTabBar::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Any move with the left button held after such a press counts as a drag, with no distance
    // threshold.
    if (dragFrom_ >= 0 && (e->buttons() & Qt::LeftButton)) dragging_ = true;
    QTabBar::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The drag state is read and reset before anything else, so the next press starts clean
    // whatever OnDrop does.
    const int from = dragFrom_;
    const bool dragged = dragging_;
    dragFrom_ = -1;
    dragging_ = false;
    QTabBar::mouseReleaseEvent(e);
    if (!dragged || e->button() != Qt::LeftButton) return;
    const int to = tabAt(e->position().toPoint());
    // Releasing outside any tab (tabAt gives -1) or on the starting tab does nothing.
    if (to >= 0 && to != from && OnDrop) OnDrop(from, to);
  }

 private:
  int dragFrom_ = -1;
  bool dragging_ = false;
};

// ---------------------------------------------------------------- creation

TrvlDesignerForm::TrvlDesignerForm(TrvlReport& report, bool previewDesigner, QWidget* parent)
    : QMainWindow(parent), report_(report), previewDesigner_(previewDesigner) {
  setObjectName(QStringLiteral("TrvlDesignerForm"));
  // Closing hides the window without Qt deleting it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  workspaceColor_ = QApplication::palette().color(QPalette::Base);
  // One saved scroll position per tab index, written by SaveTabPosition and read by SetPage.
  tabPositions_.resize(kTabSlots);

  if (previewDesigner_) {
    // A private options component: the host's restrictions plus those that
    // make no sense for one built page.
    hostOptions_ = TrvlDesigner::Active();
    previewOptions_ = std::make_unique<TrvlDesigner>();
    if (hostOptions_) {
      previewOptions_->Restrictions = hostOptions_->Restrictions;
      previewOptions_->CloseQuery = hostOptions_->CloseQuery;
    }
    for (TrvlDesignerRestriction r : {drDontDeletePage, drDontCreatePage, drDontCreateReport, drDontLoadReport,
                                      drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions})
      previewOptions_->Restrict(r);
    TrvlDesigner::SetActive(previewOptions_.get());
  }
  sample_ = std::make_unique<TrvlMemoView>();
  if (TrvlDesigner* options = TrvlDesigner::Active()) {
    sample_->SetFont(options->DefaultFont);
    sample_->RTLReading = options->RTLLanguage;
    sample_->SetParentFont(options->MemoParentFont);
  }

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new TrvlPageTabBar(central);
  tabs_->setObjectName(QStringLiteral("PageTabs"));
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  layout->addWidget(tabs_);
  stack_ = new QStackedWidget(central);
  layout->addWidget(stack_, 1);
  setCentralWidget(central);

  scrollBox_ = new QScrollArea(stack_);
  scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
  // The panel's size is set by SetPageDimensions, not by the scroll area.
  scrollBox_->setWidgetResizable(false);
  scrollBox_->setBackgroundRole(QPalette::Dark);
  pagePanel_ = new QWidget;
  pagePanel_->setObjectName(QStringLiteral("PagePanel"));
  workspace_ = new TrvlDesignerWorkspace(pagePanel_);
  // The 10-pixel offset is the margin around a report page; SetPageDimensions sets it again per
  // page and uses 0,0 for other pages.
  workspace_->move(10, 10);
  scrollBox_->setWidget(pagePanel_);
  designPanel_ = new QWidget(stack_);
  designPanel_->setObjectName(QStringLiteral("DesignPanel"));
  auto* grid = new QGridLayout(designPanel_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  topRuler_ = new TrvlRuler(Qt::Horizontal, designPanel_);
  leftRuler_ = new TrvlRuler(Qt::Vertical, designPanel_);
  grid->addWidget(topRuler_, 0, 1);
  grid->addWidget(leftRuler_, 1, 0);
  grid->addWidget(scrollBox_, 1, 1);
  stack_->addWidget(designPanel_);
  for (QScrollBar* bar : {scrollBox_->horizontalScrollBar(), scrollBox_->verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] { UpdateRulers(); });
  codeEditor_ = new TrvlSyntaxMemo(stack_);
  codeEditor_->setObjectName(QStringLiteral("CodeEditor"));
  codeEditor_->SetEditorFont(QString::fromStdString(scriptFontName_), scriptFontSize_);
  stack_->addWidget(codeEditor_);
  // A change of the script marks the report modified at once; its undo
  // snapshot of the whole report is taken when the code page is left.
  codeEditor_->OnChangeText = [this] {
    // Text loaded while the tabs are rebuilt is not an edit.
    if (reloadingTabs_) return;
    codeEdited_ = true;
    // The flags are set directly rather than through SetModified, so typing adds no snapshot per
    // keystroke; SetModified clears codeEdited_ once it has recorded the script.
    modified_ = true;
    report_.Modified = true;
    UpdateActions();
  };
  codeEditor_->OnChangePos = [this] {
    // The caret position uses the same label as object positions, so it is shown only on the code
    // page.
    if (page_ || !positionLabel_) return;
    const TrvlTextPos caret = codeEditor_->CaretPos();
    positionLabel_->setText(QStringLiteral("%1; %2").arg(caret.Line).arg(caret.Column));
  };

  inspector_ = new TrvlObjectInspector(this);
  inspector_->EventsAllowed = !previewDesigner_;
  addDockWidget(Qt::RightDockWidgetArea, inspector_);
  inspector_->OnModify = [this] {
    Guard([this] {
      // A page's paper or margins may have changed, or a band's place.
      SetPageDimensions();
      workspace_->AdjustBands(true);
      SetModified(true);
    });
  };
  inspector_->OnSelectionChanged = [this](TrvlComponent* c) { Guard([&] { Select({c}); }); };
  inspector_->OnError = [this](const std::string& text) { ShowError(text); };
  inspector_->OnEditEvent = [this](const std::vector<TrvlComponent*>& objects, const std::string& property,
                                   const std::string& eventType) {
    Guard([&] { EditEventHandler(objects, property, eventType); });
  };

  // The design-time registrations and the script languages' descriptors
  // (the event rows and the code page read them).
  RegisterDesignItems();
  RegisterDesignerPropertyEditors();
  rvlcode::AddScriptDescriptors();
  // CreateViewMenu inserts items next to actions from CreateActions and adds to its Edit menu, so
  // these calls keep this order.
  CreateActions();
  CreateObjectToolbar();
  CreateFormatToolbars();
  CreateViewMenu();
  CreateCodePage();
  // The workspace, the scroll area's viewport and the unit label send their events to this
  // window's eventFilter.
  workspace_->installEventFilter(this);
  scrollBox_->viewport()->installEventFilter(this);
  workspace_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(workspace_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            if (workspace_->Tool() == wtZoom) return;  // the zoom tool's right click zooms out
            BuildContextMenu()->popup(workspace_->mapToGlobal(at));
          });
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTipsVisible(true);  // a greyed item says why
    for (const char* name : {"NewPageCmd", "NewDialogCmd", "DeletePageCmd", "PageSettingsCmd"})
      if (QAction* a = Action(name)) menu->addAction(a);
    menu->popup(tabs_->mapToGlobal(at));
  });

  unitLabel_ = new QLabel(this);
  unitLabel_->setMinimumWidth(75);
  positionLabel_ = new QLabel(this);
  positionLabel_->setMinimumWidth(230);
  descriptionLabel_ = new QLabel(this);
  unitLabel_->setObjectName(QStringLiteral("UnitPanel"));
  unitLabel_->installEventFilter(this);
  statusBar()->addWidget(unitLabel_);
  statusBar()->addWidget(positionLabel_);
  statusBar()->addWidget(descriptionLabel_, 1);

  // Workspace callbacks run inside Guard where they change state, so a failing change shows an
  // error instead of leaving the slot.
  workspace_->OnModify = [this] { Guard([this] { SetModified(true); }); };
  workspace_->OnSelectionChanged = [this] { Guard([this] { SelectionChanged(workspace_); }); };
  workspace_->OnInsert = [this](const TrvlInsertion& ins) { InsertObject(ins); };
  workspace_->OnPlacementEnd = [this](bool placed) { Guard([&] { EndPlacement(placed); }); };
  workspace_->OnNotifyPosition = [this](double l, double t, double w, double h) { UpdateStatus(l, t, w, h); };
  workspace_->OnError = [this](const std::string& text) { ShowError(text); };
  workspace_->OnEdit = [this] { Guard([this] { EditSelected(); }); };
  workspace_->OnScrollBy = [this](int dx, int dy) {
    scrollBox_->horizontalScrollBar()->setValue(scrollBox_->horizontalScrollBar()->value() + dx);
    scrollBox_->verticalScrollBar()->setValue(scrollBox_->verticalScrollBar()->value() + dy);
  };
  workspace_->VisibleSize = [this] { return scrollBox_->viewport()->size(); };
  // A guide dragged out of the top ruler is horizontal, out of the left one vertical.
  auto guideFromRuler = [this](bool vertical) {
    return [this, vertical](QPoint global, bool done) {
      Guard([&] {
        auto* rp = dynamic_cast<TrvlReportPage*>(page_);
        if (!rp || !workspace_->ShowGuides()) return;
        const QPoint local = workspace_->mapFromGlobal(global);
        const QPointF at = workspace_->ToPage(QPointF(local));
        double pos = vertical ? at.x() : at.y();
        if (workspace_->AlignToGrid()) {
          const double step = vertical ? workspace_->GridX() : workspace_->GridY();
          // Snapping truncates rather than rounds. Example: step 4 and position 10.7 give 8.
          pos = std::trunc(pos / step) * step;
        }
        const bool onPage = workspace_->rect().contains(local) && pos >= 0;
        if (!done) {
          // NaN hides the preview line.
          workspace_->ShowDraggedGuide(vertical, onPage ? pos : std::nan(""));
          return;
        }
        workspace_->ShowDraggedGuide(vertical, std::nan(""));
        if (!onPage) return;
        (vertical ? rp->VGuides : rp->HGuides).push_back(FloatToText(std::round(pos * 1e8) / 1e8));
        SetModified(true);
      });
    };
  };
  topRuler_->OnGuideDrag = guideFromRuler(false);
  leftRuler_->OnGuideDrag = guideFromRuler(true);
  workspace_->OnZoom = [this](double scale, QPointF at, bool centre) {
    Guard([&] {
      SetScale(scale);
      // After rescaling, the page point is mapped into panel coordinates and scrolled to the
      // viewport centre or 8 pixels from its top-left. Example: a point at (900, 400) in a 600x400
      // viewport, centred, gives scroll values 600 and 200.
      const QPoint w = workspace_->mapTo(pagePanel_, workspace_->ScreenPoint(at.x(), at.y()));
      const QSize view = scrollBox_->viewport()->size();
      scrollBox_->horizontalScrollBar()->setValue(w.x() - (centre ? view.width() / 2 : 8));
      scrollBox_->verticalScrollBar()->setValue(w.y() - (centre ? view.height() / 2 : 8));
    });
  };
  inspector_->MemoDialog = [this](TrvlComponent* c, std::string& text) {
    // Only full memo views open the memo editor; other objects return false.
    auto* memo = dynamic_cast<TrvlMemoView*>(c);
    return memo && EditMemo(*memo, text);
  };

  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { TabSelected(index); });
  tabs_->OnDrop = [this](int from, int to) { Guard([&] { MoveTab(from, to); }); };

  // Settings load before the report is shown, since showing a page reads the grid, unit and scale
  // fields.
  LoadSettings();
  ReloadReport();
  if (TrvlDesigner* options = TrvlDesigner::Active())
    if (options->OnShow) options->OnShow();
  resize(1000, 700);
  // The watch list needs a few lines; the page gets the rest of the height.
  if (watchForm_) resizeDocks({watchForm_}, {110}, Qt::Vertical);
  // Once the window runs: the host's startup screen.
  QTimer::singleShot(0, this, [this] {
    TrvlDesigner* options = TrvlDesigner::Active();
    if (showStartup_ && options && options->OnShowStartupScreen) Guard(options->OnShowStartupScreen);
  });
}

TrvlDesignerForm::~TrvlDesignerForm() {
  // Focus leaving the boxes and the inspector while the children go must
  // not call back into this window any more.
  for (QComboBox* box : {fontNameBox_, fontSizeBox_, frameWidthBox_, styleBox_, scaleBox_, langBox_})
    if (box) box->disconnect(this);
  // The inspector's callbacks are cleared before it is emptied, so clearing it cannot call back
  // into the form.
  inspector_->OnModify = nullptr;
  inspector_->OnSelectionChanged = nullptr;
  inspector_->OnError = nullptr;
  inspector_->Clear();
  // Restores the host's options only if the private component is still the active one, so a
  // component activated meanwhile is not replaced.
  if (previewDesigner_ && TrvlDesigner::Active() == previewOptions_.get()) TrvlDesigner::SetActive(hostOptions_);
  // The workspace must not paint objects the report may free after us.
  workspace_->Clear();
}

QTabBar* TrvlDesignerForm::Tabs() const { return tabs_; }

QAction* TrvlDesignerForm::Action(const char* name) const {
  // Finds an action by object name among all the window's descendants; null if none has that name.
  return findChild<QAction*>(QString::fromLatin1(name));
}

QAction* TrvlDesignerForm::MakeAction(const char* name, const QString& caption, int image, const QKeySequence& key,
                                      std::function<void()> handler) {
  // Creates a named action owned by the window; a negative image leaves it without an icon and an
  // empty key without a shortcut. Triggering runs the handler inside Guard.
  const TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Designer);
  auto* a = new QAction(caption, this);
  a->setObjectName(QString::fromLatin1(name));
  if (image >= 0) a->setIcon(QIcon(QPixmap::fromImage(images.Image(image))));
  if (!key.isEmpty()) a->setShortcut(key);
  connect(a, &QAction::triggered, this, [this, handler] { Guard(handler); });
  return a;
}

void TrvlDesignerForm::CreateActions() {
  auto make = [&](const char* name, const QString& caption, int image, const QKeySequence& key,
                  std::function<void()> handler) { return MakeAction(name, caption, image, key, std::move(handler)); };
  QAction* newReport = make("NewReportCmd", QRes(2419), ilDsgNewReport, {}, [this] { NewReport(); });
  QAction* newPage = make("NewPageCmd", QRes(2420), ilDsgNewPage, {}, [this] { NewPage(); });
  QAction* open = make("OpenCmd", QRes(2422), ilDsgOpen, QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Open(); });
  QAction* save = make("SaveCmd", QRes(2423), ilDsgSave, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(false); });
  QAction* saveAs = make("SaveAsCmd", QRes(2424), -1, {}, [this] { Save(true); });
  QAction* preview =
      make("PreviewCmd", QRes(2427), ilDsgPreview, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Preview(); });
  QAction* exit = make("ExitCmd", QRes(2428), -1, QKeySequence(Qt::ALT | Qt::Key_X), [this] { close(); });
  QAction* deletePage = make("DeletePageCmd", QRes(2413), ilDsgDeletePage, {}, [this] { DeletePage(); });
  QAction* undo = make("UndoCmd", QRes(2405), ilDsgUndo, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { Undo(); });
  QAction* redo = make("RedoCmd", QRes(2406), ilDsgRedo, QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { Redo(); });
  QAction* del = make("DeleteCmd", QRes(2412), ilDsgDelete, {}, [this] {
    // Delete acts only on a design page; on the code page it does nothing.
    if (page_) workspace_->DeleteSelection();
  });
  QAction* group = make("GroupCmd", QRes(2410), -1, {}, [this] {
    workspace_->Group();
    workspace_->update();
  });
  QAction* ungroup = make("UngroupCmd", QRes(2411), -1, {}, [this] {
    workspace_->Ungroup();
    workspace_->update();
  });

  fileMenu_ = menuBar()->addMenu(QRes("dsFileMenu"));
  fileMenu_->setObjectName(QStringLiteral("FileMenu"));
  fileMenu_->addAction(newReport);
  fileMenu_->addAction(newPage);
  fileMenu_->addAction(open);
  fileMenu_->addAction(save);
  fileMenu_->addAction(saveAs);
  fileMenu_->addAction(preview);
  // recentSeparator_ and exitSeparator_ mark a slot before Exit; CreateViewMenu puts Page settings
  // in front of the first.
  recentSeparator_ = fileMenu_->addSeparator();
  exitSeparator_ = fileMenu_->addSeparator();
  fileMenu_->addAction(exit);
  QMenu* edit = menuBar()->addMenu(QRes("dsEditMenu"));
  edit->setObjectName(QStringLiteral("EditMenu"));
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  edit->addAction(del);
  edit->addAction(deletePage);
  edit->addSeparator();
  edit->addAction(group);
  edit->addAction(ungroup);

  QToolBar* standard = addToolBar(QRes(2389));
  standard->setObjectName(QStringLiteral("StandardTB"));
  standard->addAction(newReport);
  standard->addAction(open);
  standard->addAction(save);
  standard->addAction(preview);
  standard->addSeparator();
  standard->addAction(undo);
  standard->addAction(redo);
  standard->addSeparator();
  standard->addAction(newPage);
  standard->addAction(deletePage);
  standard->addSeparator();
  // CreateEditActions puts the clipboard commands into this Edit menu after Redo and onto this
  // toolbar, so it runs once both are filled.
  CreateEditActions(edit, standard);
  scaleBox_ = new QComboBox(standard);
  scaleBox_->setObjectName(QStringLiteral("ScaleBox"));
  scaleBox_->setEditable(true);
  scaleBox_->setInsertPolicy(QComboBox::NoInsert);
  for (const char* s : {"25%", "50%", "75%", "100%", "150%", "200%"}) scaleBox_->addItem(QString::fromLatin1(s));
  scaleBox_->addItem(QRes("zmPageWidth"));
  scaleBox_->addItem(QRes("zmWholePage"));
  // Wide enough for "2000%" and the longest item.
  scaleBox_->setMinimumContentsLength(6);
  scaleBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  standard->addWidget(scaleBox_);
  // activated fires even when the current item is chosen again, so choosing the same scale
  // reapplies it.
  connect(scaleBox_, &QComboBox::activated, this,
          [this](int index) { Guard([&] { ApplyScaleText(scaleBox_->itemText(index)); }); });
  // Enter applies the typed text; the box itself never sees the key, so it
  // does not pick a list item that matches the text shown afterwards.
  scaleBox_->lineEdit()->installEventFilter(this);

  standard->addSeparator();
  auto* langLabel = new QLabel(QRes(2306), standard);
  langLabel->setObjectName(QStringLiteral("LangLabel"));
  standard->addWidget(langLabel);
  langBox_ = new QComboBox(standard);
  langBox_->setObjectName(QStringLiteral("LangCB"));
  for (const std::string& name : LanguageNames()) langBox_->addItem(QString::fromStdString(name));
  langBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  langLabel->setBuddy(langBox_);
  standard->addWidget(langBox_);
  // Choosing a language goes through ChangeScriptLanguage inside Guard.
  connect(langBox_, &QComboBox::activated, this,
          [this](int index) { Guard([&] { ChangeScriptLanguage(langBox_->itemText(index).toStdString()); }); });
}

void TrvlDesignerForm::CreateObjectToolbar() {
  const TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Designer);
  QToolBar* objects = new QToolBar(QRes("dsObjectsTB"), this);
  objects->setObjectName(QStringLiteral("ObjectsTB"));
  addToolBar(Qt::LeftToolBarArea, objects);
  // The tools share one exclusive action group, so checking one unchecks the others.
  auto* tools = new QActionGroup(this);
  auto tool = [&](const char* name, int image, const QString& hint, std::function<void()> choose) {
    // A tool without a picture (-1) shows its hint as text.
    const bool pictured = image >= 0 && image < images.Count();
    auto* a = new QAction(pictured ? QIcon(QPixmap::fromImage(images.Image(image))) : QIcon(), hint, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    tools->addAction(a);
    objects->addAction(a);
    connect(a, &QAction::triggered, this, [this, choose] { Guard(choose); });
    return a;
  };
  tool("SelectTool", ilDsgSelect, QRes(2372), [this] {
    workspace_->StartInsertion(nullptr);
    workspace_->SetTool(wtSelect);
  })->setChecked(true);
  // What may be inserted comes from the object registry: an entry of its
  // own gets a button, the entries of a category a menu under its button.
  // ShowObjectTools shows those made for the current page's kind.
  const TrvlObjectCollection& registry = ObjectItems();
  // The hint comes from a resource key, else from a temporary instance's class description, else
  // the bare class name.
  auto hintOf = [](const TrvlObjectItem& item) {
    if (!item.HintKey.empty()) return QRes(item.HintKey);
    const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(item.ClassName);
    std::unique_ptr<TrvlComponent> sample(cls && cls->CanCreate() ? cls->Create(nullptr) : nullptr);
    return sample ? QString::fromStdString(sample->ClassDescription()) : QString::fromStdString(item.ClassName);
  };
  auto insertTool = [&](const TrvlObjectItem& item) {
    const std::string cls = item.ClassName;
    const int kind = item.Kind;
    QAction* a = tool(item.ActionName().c_str(), item.ImageIndex, hintOf(item), [this, cls, kind] {
      ChooseInsertTool(cls, kind);
    });
    // The page-kind bit mask is kept in the action's data; ShowObjectTools tests it against the
    // current page's kind.
    a->setData(static_cast<int>(item.PageKinds));
    return a;
  };
  for (const TrvlObjectItem& item : registry.All()) {
    // Entries that belong to a category are skipped here and go into their category's menu below.
    if (!item.Category.empty() && !item.IsCategory()) continue;
    if (!item.IsCategory()) {
      insertTool(item);
      continue;
    }
    // A category without entries gets no button.
    std::vector<const TrvlObjectItem*> members;
    for (const TrvlObjectItem& m : registry.All())
      if (!m.IsCategory() && m.Category == item.Category) members.push_back(&m);
    if (members.empty()) continue;
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromStdString("Menu" + item.Category));
    int pages = 0;
    for (const TrvlObjectItem* m : members) {
      QAction* a = insertTool(*m);
      // insertTool put the action on the toolbar; it moves into the category menu but stays in the
      // exclusive group.
      objects->removeAction(a);
      menu->addAction(a);
      // The holder is visible for every page kind any entry supports. Example: one entry for
      // report pages and one for dialog pages make the button show on both.
      pages |= m->PageKinds;
    }
    auto* button = new QToolButton(objects);
    button->setObjectName(QString::fromStdString(item.ActionName()));
    if (item.ImageIndex >= 0 && item.ImageIndex < images.Count())
      button->setIcon(QIcon(QPixmap::fromImage(images.Image(item.ImageIndex))));
    button->setToolTip(hintOf(item));
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    QAction* holder = objects->addWidget(button);
    // The holder's name is ActionName() plus Tool, which ShowObjectTools looks up for categories.
    holder->setObjectName(QString::fromStdString(item.ActionName() + "Tool"));
    holder->setData(pages);
    // The button shows the category's tool while one of its entries is chosen.
    connect(menu, &QMenu::triggered, button, [button](QAction* chosen) { button->setIcon(chosen->icon()); });
  }

  bandsMenu_ = new QMenu(this);
  bandsMenu_->setObjectName(QStringLiteral("BandsPopup"));
  static const char* const kBands[] = {"TrvlReportTitle", "TrvlReportSummary", "TrvlPageHeader",   "TrvlPageFooter",
                                       "TrvlHeader",      "TrvlFooter",        "TrvlMasterData",   "TrvlDetailData",
                                       "TrvlSubdetailData", "TrvlDataBand4",   "TrvlDataBand5",    "TrvlDataBand6",
                                       "TrvlGroupHeader", "TrvlGroupFooter",   "TrvlChild",        "TrvlColumnHeader",
                                       "TrvlColumnFooter", "TrvlOverlay"};
  // Eighteen band classes, each captioned from resource 2429 plus its index in kBands.
  for (int tag = 0; tag < 18; ++tag) {
    QAction* a = bandsMenu_->addAction(QRes(2429 + tag));
    a->setObjectName(QString::fromLatin1(kBands[tag]));
    const std::string cls = kBands[tag];
    connect(a, &QAction::triggered, this, [this, cls] { Guard([&] { InsertBand(cls); }); });
  }
  // Vertical bands: the kinds that make sense across the page (tags 104-108, 112-114).
  QMenu* vertical = bandsMenu_->addMenu(QRes(2447));
  vertical->setObjectName(QStringLiteral("VerticalBandsPopup"));
  // Indices into kBands: header, footer, master, detail and subdetail data, group header and
  // footer, child; their captions use consecutive keys from 2448.
  static const int kVerticalTags[] = {4, 5, 6, 7, 8, 12, 13, 14};
  int key = 2448;
  for (int tag : kVerticalTags) {
    QAction* a = vertical->addAction(QRes(key++));
    a->setObjectName(QStringLiteral("Vertical") + QString::fromLatin1(kBands[tag]));
    const std::string cls = kBands[tag];
    connect(a, &QAction::triggered, this, [this, cls] { Guard([&] { InsertBand(cls, true); }); });
  }
  // Re-evaluated each time the menu opens; a single-instance band is disabled when one of the
  // page's objects already has that class name.
  connect(bandsMenu_, &QMenu::aboutToShow, this, [this] {
    // One title, summary, page header or footer and column header or footer per page.
    for (QAction* a : bandsMenu_->actions()) {
      const std::string cls = a->objectName().toStdString();
      bool single = cls == "TrvlReportTitle" || cls == "TrvlReportSummary" || cls == "TrvlPageHeader" ||
                    cls == "TrvlPageFooter" || cls == "TrvlColumnHeader" || cls == "TrvlColumnFooter";
      bool exists = false;
      if (single && page_)
        for (TrvlComponent* c : page_->Objects())
          if (c->ClassName() == cls) exists = true;
      a->setEnabled(!exists);
    }
  });
  bandButton_ = new QToolButton(objects);
  bandButton_->setObjectName(QStringLiteral("BandButton"));
  bandButton_->setIcon(QIcon(QPixmap::fromImage(images.Image(ilDsgInsertBand))));
  bandButton_->setToolTip(QRes(2377));
  bandButton_->setMenu(bandsMenu_);
  bandButton_->setPopupMode(QToolButton::InstantPopup);
  QAction* bandAction = objects->addWidget(bandButton_);
  bandAction->setObjectName(QStringLiteral("BandTool"));
  // The band button is hidden in a preview designer.
  bandAction->setVisible(!previewDesigner_);
  // The tools below the band button act on report pages.
  const struct {
    const char* name;
    int image, hint;
    TrvlWorkspaceTool tool;
  } kTools[] = {{"CopyFormatTool", ilDsgCopyFormat, 2376, wtCopyFormat},
                {"EditTextTool", ilDsgEditTextTool, 2375, wtEditText},
                {"ZoomTool", ilDsgZoomTool, 2374, wtZoom},
                {"HandTool", ilDsgHand, 2373, wtHand}};
  for (const auto& t : kTools) {
    const TrvlWorkspaceTool which = t.tool;
    tool(t.name, t.image, QRes(t.hint), [this, which] {
      // Each of these tools cancels any pending insertion before taking over.
      workspace_->StartInsertion(nullptr);
      workspace_->SetTool(which);
    });
  }
}

// ---------------------------------------------------------------- helpers

void TrvlDesignerForm::Guard(const std::function<void()>& action) {
  // Runs action and turns any exception into an error box, with a generic text for non-standard
  // ones, so nothing reaches Qt's event loop.
  try {
    action();
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    ShowError("Unknown error");
  }
}

void TrvlDesignerForm::ShowError(const std::string& text) {
  ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), text, mbOK);
}

std::string TrvlDesignerForm::TemplatesExt() const {
  // Leading dots are stripped and an empty result falls back to rvt. Example: "..rvx" gives "rvx",
  // "." gives "rvt".
  std::string ext = TrvlDesigner::Active() ? TrvlDesigner::Active()->TemplatesExt : "rvt";
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  return ext.empty() ? "rvt" : ext;
}

void TrvlDesignerForm::UpdateCaption() {
  const std::string name = report_.FileName().empty() ? "Untitled." + TemplatesExt() : BaseName(report_.FileName());
  setWindowTitle(QString::fromStdString("Ravelle - " + name));
}

void TrvlDesignerForm::UpdateActions() {
  // Recomputes the enabled state of every command from the restrictions, the page kind, the
  // selection and the undo counts; it runs after selection and modification changes and every 500
  // ms from the clipboard timer.
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  enable("NewReportCmd", CheckOp(drDontCreateReport));
  enable("NewItemCmd", CheckOp(drDontCreateReport));
  enable("NewPageCmd", CheckOp(drDontCreatePage));
  enable("NewDialogCmd", CheckOp(drDontCreatePage));
  enable("OpenCmd", CheckOp(drDontLoadReport));
  enable("SaveCmd", CheckOp(drDontSaveReport) && (modified_ || undone_));
  // A page's undo needs two snapshots: the newest holds the current state, so undo restores the
  // one before it. On the code page the editor's own undo decides.
  enable("UndoCmd", page_ ? undo_.UndoCount() >= 2 : codeEditor_->CanUndo());
  enable("RedoCmd", page_ && undo_.RedoCount() > 0);
  enable("SaveAsCmd", CheckOp(drDontSaveReport));
  enable("PreviewCmd", CheckOp(drDontPreviewReport));
  enable("PageSettingsCmd", CheckOp(drDontChangePageOptions) && dynamic_cast<TrvlReportPage*>(page_) != nullptr);
  enable("ReportDataCmd", CheckOp(drDontEditReportData));
  enable("VariablesCmd", CheckOp(drDontEditVariables));
  enable("ReportOptionsCmd", CheckOp(drDontChangeReportOptions));
  enable("DeletePageCmd", CanDeletePage());
  enable("EditCmd", CanEditSelected());
  if (QAction* tabOrder = Action("TabOrderCmd")) tabOrder->setVisible(page_ && page_->IsDialogPage());
  const bool views = !SelectedViews().empty();
  // On the code page the clipboard commands act on the editor and stay enabled.
  enable("CutCmd", !page_ || views);
  enable("CopyCmd", !page_ || views);
  enable("PasteCmd", !page_ || (CheckOp(drDontInsertObject) && TrvlDesignerClipboard::HasReportObjects()));
  // More than two entries means at least one object beside the report and page that SetPage
  // appends.
  enable("SelectAllCmd", !page_ || Objects.size() > 2);
  enable("BringToFrontCmd", views);
  enable("SendToBackCmd", views);
  // The page and the report are never deleted or grouped from here.
  const bool reportSelected =
      std::any_of(SelectedObjects.begin(), SelectedObjects.end(), [](TrvlComponent* c) { return c && c->IsReport(); });
  enable("DeleteCmd", views);
  enable("GroupCmd", views && !reportSelected);
  enable("UngroupCmd", views && !reportSelected);
  enable("DeleteGuidesCmd", dynamic_cast<TrvlReportPage*>(page_) != nullptr);
  enable("FindCmd", true);
  enable("ReplaceCmd", true);
  enable("FindNextCmd", searched_);
  // Insertion tools are disabled on the code page and when insertion is restricted.
  for (const TrvlObjectItem& item : ObjectItems().All())
    if (!item.IsCategory()) enable(item.ActionName().c_str(), CheckOp(drDontInsertObject) && page_ != nullptr);
  // The language box rewrites the script: not where the script is out of reach.
  if (langBox_) langBox_->setEnabled(!previewDesigner_ && CheckOp(drDontEditReportScript));
  if (bandButton_) bandButton_->setEnabled(CheckOp(drDontInsertObject) && dynamic_cast<TrvlReportPage*>(page_));
  UpdateCodeActions();
}

void TrvlDesignerForm::MarkDesignMode() {
  report_.DesignMode = true;
  for (TrvlComponent* c : report_.AllObjects()) c->DesignMode = true;
}

QString TrvlDesignerForm::UnitName() const {
  // Indexed by units_, so the keys follow the order of the unit values.
  static const char* const keys[] = {"dsCm", "dsInch", "dsPix", "dsChars"};
  return QRes(keys[units_]);
}

void TrvlDesignerForm::UpdateStatus(double left, double top, double width, double height) {
  // Converts workspace pixels into the shown unit. Example: a left edge of two rv1cm pixels shows
  // as 2.00 in centimetres; character units are rounded to whole numbers.
  double kx = 1, ky = 1;
  switch (units_) {
    case ruCM: kx = ky = 1 / rv1cm; break;
    case ruInches: kx = ky = 1 / rv1in; break;
    case ruPixels: break;
    case ruChars: kx = 1 / rv1CharX, ky = 1 / rv1CharY; break;
  }
  auto text = [&](double x, double y) {
    if (units_ == ruChars) return QStringLiteral("%1; %2").arg(std::round(x * kx)).arg(std::round(y * ky));
    return QStringLiteral("%1; %2").arg(x * kx, 0, 'f', 2).arg(y * ky, 0, 'f', 2);
  };
  // With only the page selected the position text is cleared and the rulers' markers are hidden
  // with NaN.
  const bool pageOnly = SelectedObjects.size() == 1 && SelectedObjects[0] == page_;
  positionLabel_->setText(pageOnly ? QString() : text(left, top) + QStringLiteral("   ") + text(width, height));
  topRuler_->SetPosition(pageOnly ? std::nan("") : left);
  leftRuler_->SetPosition(pageOnly ? std::nan("") : top);
}

// -------------------------------------------------------------- modified

void TrvlDesignerForm::SetModified(bool value) {
  // SetModified(false) leaves report_.Modified as it is and clears undone_.
  modified_ = value;
  if (value) report_.Modified = true;
  else undone_ = false;
  // The editor's text is copied into the report first so the snapshot includes the script.
  report_.ScriptText = GetCode();
  codeEdited_ = false;  // the snapshot below holds the script as it is
  // Every change is a snapshot; a new change ends what could be redone.
  undo_.AddUndo(report_);
  undo_.ClearRedo();
  UpdateActions();
  if (dataTree_) dataTree_->UpdateItems();
  if (reportTree_) {
    reportTree_->Rebuild();
    if (!SelectedObjects.empty()) reportTree_->SelectObject(SelectedObjects.front());
  }
  if (page_) {
    workspace_->Refresh();
    // Values may have changed anywhere: the rows are read again.
    inspector_->ScriptText = report_.ScriptText;
    inspector_->ScriptLanguage = report_.ScriptLanguage;
    inspector_->Units = units_;
    inspector_->SetSelection(SelectedObjects);
    UpdateControls();
    const QString text = SelectionText();
    // SelectionText replaces the description only when one view is selected.
    if (!text.isEmpty()) descriptionLabel_->setText(text);
  }
}

void TrvlDesignerForm::SelectionChanged(QObject* sender) {
  if (reloadingTabs_) return;
  // The workspace repaints itself for changes it started; any other sender needs a refresh.
  if (sender != workspace_) workspace_->Refresh();
  // One object (or the page) is described; several are not one of them.
  TrvlComponent* primary = SelectedObjects.size() == 1 ? SelectedObjects.front() : nullptr;
  if (primary) {
    descriptionLabel_->setText(QString::fromStdString(primary->Name() + ": " + primary->ClassDescription()));
  } else {
    descriptionLabel_->clear();
  }
  inspector_->ScriptText = GetCode();
  inspector_->ScriptLanguage = report_.ScriptLanguage;
  inspector_->Units = units_;
  inspector_->SetObjects(Objects);
  inspector_->SetSelection(SelectedObjects);
  const QString text = SelectionText();
  if (!text.isEmpty()) descriptionLabel_->setText(text);
  UpdateActions();
  UpdateControls();
  if (reportTree_ && !SelectedObjects.empty()) reportTree_->SelectObject(SelectedObjects.front());
}

// ------------------------------------------------------------------ pages

void TrvlDesignerForm::Lock() {
  // Detaches the inspector, lists and workspace from the current page so none holds pointers while
  // the report's tree is restructured; MoveTab calls it before reparenting pages.
  inspector_->Clear();
  Objects.clear();
  SelectedObjects.clear();
  workspace_->Clear();
  page_ = nullptr;
}

std::string TrvlDesignerForm::GetCode() const { return codeEditor_->Text().toStdString(); }

void TrvlDesignerForm::ReloadPages(int index) {
  // index: -1 the code page, -2 the first non-data page (or the code page if there is none), 0 and
  // up a page index, anything else the first page.
  reloadingTabs_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reloadingTabs_};
  if (reportTree_) reportTree_->Rebuild();
  if (dataTree_) dataTree_->UpdateItems();
  while (tabs_->count() > 0) tabs_->removeTab(0);
  // Tab 0 is always the code page and tab n+1 is page n; TabSelected, MoveTab and SetPage rely on
  // that offset.
  tabs_->addTab(QRes("dsCode"));
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  int number = 0;
  for (TrvlPage* p : pages) {
    ++number;
    p->DesignMode = true;
    QString title;
    auto* rp = dynamic_cast<TrvlReportPage*>(p);
    // A subreport's page takes the subreport's name, the data page a fixed title, others their
    // name or a number.
    if (rp && rp->Subreport) title = QString::fromStdString(rp->Subreport->Name());
    else if (dynamic_cast<TrvlDataPage*>(p)) title = QRes("dsData");
    else if (!p->Name().empty()) title = QString::fromStdString(p->Name());
    else title = QRes("dsPage") + QString::number(number);
    tabs_->addTab(title);
  }
  TrvlPage* target = nullptr;
  if (index == -1) {
    target = nullptr;
  } else if (index == -2) {
    for (TrvlPage* p : pages)
      if (!dynamic_cast<TrvlDataPage*>(p)) {
        target = p;
        break;
      }
    if (!target) {
      // Nothing to show but the code page.
      reloadingTabs_ = false;
      SetPage(nullptr);
      return;
    }
  } else if (index >= 0 && index < static_cast<int>(pages.size())) {
    target = pages[static_cast<size_t>(index)];
  } else if (!pages.empty()) {
    target = pages.front();
  }
  reloadingTabs_ = false;
  SetPage(target);
}

void TrvlDesignerForm::SetPageDimensions() {
  if (auto* rp = dynamic_cast<TrvlReportPage*>(page_)) {
    // Paper sizes are converted from millimetres at 96 dpi, about 3.78 px per mm, so a 210 mm
    // width gives 794 pixels; a large design height multiplies the height by 5.
    const double k = 96 / 25.4;
    const double height = rp->PaperHeight() * k * (rp->LargeDesignHeight ? 5 : 1);
    workspace_->SetPageDimensions(static_cast<int>(std::lround(rp->PaperWidth() * k)),
                                  static_cast<int>(std::lround(height)),
                                  static_cast<int>(std::lround(rp->LeftMargin * k)),
                                  static_cast<int>(std::lround(rp->TopMargin * k)),
                                  static_cast<int>(std::lround(rp->RightMargin * k)),
                                  static_cast<int>(std::lround(rp->BottomMargin * k)));
    workspace_->move(10, 10);
  } else if (page_) {
    // Other pages are sized in pixels, clamped to 0..100000 to keep the int conversion in range.
    workspace_->SetPageDimensions(static_cast<int>(std::lround(std::clamp(page_->Width(), 0.0, 1.0e5))),
                                  static_cast<int>(std::lround(std::clamp(page_->Height(), 0.0, 1.0e5))), 0, 0, 0, 0);
    workspace_->move(0, 0);
  }
  // The panel extends 10 pixels beyond the workspace on the right and bottom.
  pagePanel_->resize(workspace_->width() + workspace_->x() + 10, workspace_->height() + workspace_->y() + 10);
  UpdateRulers();
}

// The rulers follow the page's printable origin through scrolling and zoom.
void TrvlDesignerForm::UpdateRulers() {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  const bool show = showRulers_ && rp != nullptr;
  topRuler_->setVisible(show);
  leftRuler_->setVisible(show);
  if (!show) return;
  // ScreenPoint(0, 0) is the page's origin in workspace pixels; mapped into the design panel and
  // less each ruler's own position, it gives that ruler's offset.
  const QPoint origin = workspace_->mapTo(designPanel_, workspace_->ScreenPoint(0, 0));
  const double k = 96 / 25.4 * workspace_->Scale();
  for (TrvlRuler* r : {topRuler_, leftRuler_}) {
    r->SetScale(workspace_->Scale());
    r->SetUnits(units_);
  }
  topRuler_->SetOrigin(origin.x() - topRuler_->x());
  leftRuler_->SetOrigin(origin.y() - leftRuler_->y());
  // Each ruler spans the paper minus margins at the current scale.
  topRuler_->SetSize(static_cast<int>(std::lround((rp->PaperWidth() - rp->LeftMargin - rp->RightMargin) * k)));
  leftRuler_->SetSize(static_cast<int>(std::lround((rp->PaperHeight() - rp->TopMargin - rp->BottomMargin) * k)));
}

void TrvlDesignerForm::SaveTabPosition() {
  // Stores scroll values as "x:y"; the code tab (0) and the last slot are never stored.
  if (currentTab_ >= 1 && currentTab_ < kTabSlots - 1)
    tabPositions_[static_cast<size_t>(currentTab_)] = QStringLiteral("%1:%2")
                                                          .arg(scrollBox_->horizontalScrollBar()->value())
                                                          .arg(scrollBox_->verticalScrollBar()->value());
}

void TrvlDesignerForm::SetPage(TrvlPage* page) {
  inspector_->Clear();
  page_ = page;
  Objects.clear();
  SelectedObjects.clear();
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  int tab = 0;
  if (page) {
    auto it = std::find(pages.begin(), pages.end(), page);
    // A page not in the report throws after the inspector and lists were already cleared.
    if (it == pages.end()) throw Exception("Page object is not page");
    tab = static_cast<int>(it - pages.begin()) + 1;
  }
  {
    // Setting the index fires currentChanged; the flag keeps TabSelected from reacting and
    // re-entering SetPage.
    const bool was = reloadingTabs_;
    reloadingTabs_ = true;
    tabs_->setCurrentIndex(tab);
    reloadingTabs_ = was;
  }
  currentTab_ = tab;
  workspace_->StartInsertion(nullptr);
  if (QAction* select = Action("SelectTool")) select->setChecked(true);
  if (!page) {
    workspace_->Clear();
    stack_->setCurrentWidget(codeEditor_);
    codeEditor_->setFocus();
    if (codeEditor_->OnChangePos) codeEditor_->OnChangePos();
    UpdateActions();
    return;
  }
  stack_->setCurrentWidget(designPanel_);
  ShowObjectTools(page->IsDialogPage());
  workspace_->SetPage(page);
  if (dynamic_cast<TrvlReportPage*>(page)) {
    workspace_->SetColor(workspaceColor_);
    // Dot-matrix pages always show character units; other report pages use the stored unit.
    SetUnits(page->IsDotMatrixPage() ? ruChars : storedUnits_);
    workspace_->SetShowGrid(showGrid_);
    workspace_->SetAlignToGrid(gridAlign_);
    workspace_->SetShowBandCaptions(showBandCaptions_);
    workspace_->SetFreeBandPlacement(freeBands_);
    workspace_->SetBandsGap(bandsGap_);
    workspace_->SetShowGuides(showGuides_);
    workspace_->SetScale(scale_);
  } else {
    // The data page (and dialog pages, drawn in place) at scale 1 in pixels.
    workspace_->SetColor(dynamic_cast<TrvlDialogPage*>(page)
                             ? ToQColor(static_cast<TColor>(static_cast<TrvlDialogPage*>(page)->Color))
                             : workspaceColor_);
    units_ = ruPixels;
    unitLabel_->setText(UnitName());
    workspace_->SetGridType(dynamic_cast<TrvlDialogPage*>(page) ? gtDialog : gtDataPage);
    workspace_->SetGrid(grid_[3], grid_[3]);
    workspace_->SetAlignToGrid(gridAlign_);
    workspace_->SetScale(1);
  }
  ShowScale(workspace_->Scale());
  SetPageDimensions();
  // Scrolling is reset here; any saved position for this tab is applied at the end, once the
  // dimensions are set.
  scrollBox_->horizontalScrollBar()->setValue(0);
  scrollBox_->verticalScrollBar()->setValue(0);
  Objects = page->AllObjects();
  Objects.push_back(&report_);
  Objects.push_back(page);
  SelectedObjects.push_back(page);
  // The workspace reads these two members through pointers, so later assignments to them are seen
  // by it.
  workspace_->SetObjects(&Objects, &SelectedObjects);
  workspace_->AdjustBands(true);
  workspace_->Refresh();
  SelectionChanged(nullptr);
  UpdateActions();
  if (tab >= 1 && tab < kTabSlots - 1 && !tabPositions_[static_cast<size_t>(tab)].isEmpty()) {
    const QStringList parts = tabPositions_[static_cast<size_t>(tab)].split(QLatin1Char(':'));
    if (parts.size() == 2) {
      scrollBox_->horizontalScrollBar()->setValue(parts[0].toInt());
      scrollBox_->verticalScrollBar()->setValue(parts[1].toInt());
    }
  }
  scrollBox_->setFocus();
}

void TrvlDesignerForm::TabSelected(int index) {
  if (reloadingTabs_ || index < 0) return;
  Guard([&] {
    const std::vector<TrvlPage*> pages = PagesOf(report_);
    if (previewDesigner_) {
      // One page is being edited: the tabs stay where they are.
      const bool was = reloadingTabs_;
      reloadingTabs_ = true;
      tabs_->setCurrentIndex(currentTab_);
      reloadingTabs_ = was;
      return;
    }
    // While the debugger runs, any tab change is reverted.
    if (debugger_->Running()) {
      // A run owns the report: the code page stays.
      const bool was = reloadingTabs_;
      reloadingTabs_ = true;
      tabs_->setCurrentIndex(currentTab_);
      reloadingTabs_ = was;
      return;
    }
    // Leaving the code page with unrecorded edits takes their snapshot now.
    if (currentTab_ == 0 && codeEdited_) {
      codeEdited_ = false;
      SetModified(true);
    }
    SaveTabPosition();
    // Restricted tabs are skipped forward: a barred code page goes to tab 1, and a barred tab 1
    // goes to tab 2. Example: clicking the code tab with both restricted ends on tab 2.
    if (index == 0 && !CheckOp(drDontEditReportScript)) index = 1;
    if (index == 1 && !CheckOp(drDontEditInternalDatasets)) index = 2;
    if (index == 0) {
      SetPage(nullptr);
    } else if (index - 1 < static_cast<int>(pages.size())) {
      SetPage(pages[static_cast<size_t>(index - 1)]);
    } else {
      // A tab past the pages is refused by restoring the current one.
      const bool was = reloadingTabs_;
      reloadingTabs_ = true;
      tabs_->setCurrentIndex(currentTab_);
      reloadingTabs_ = was;
    }
  });
}

int TrvlDesignerForm::CurrentTab() const { return tabs_->currentIndex(); }

bool TrvlDesignerForm::MoveTab(int from, int to) {
  // Tabs 0 and 1 stay fixed and a tab's page index is one less. Example: dragging tab 4 onto tab 2
  // moves page 3 to index 1, so pages 1 and 2 shift up by one.
  if (previewDesigner_ || from < 2 || to < 2 || from == to) return false;
  std::vector<TrvlPage*> pages = PagesOf(report_);
  if (from - 1 >= static_cast<int>(pages.size()) || to - 1 >= static_cast<int>(pages.size())) return false;
  TrvlPage* moved = pages[static_cast<size_t>(from - 1)];
  pages.erase(pages.begin() + (from - 1));
  pages.insert(pages.begin() + (to - 1), moved);
  // The report's children in the new page order (others keep their place after them).
  std::vector<TrvlComponent*> others;
  for (TrvlComponent* c : report_.Objects())
    if (!dynamic_cast<TrvlPage*>(c)) others.push_back(c);
  TrvlPage* current = page_;
  // Each reattach appends, so reattaching the pages and then the other children in order rebuilds
  // the report's child list in the new order.
  Lock();
  for (TrvlPage* p : pages) {
    p->SetParent(nullptr);
    p->SetParent(&report_);
  }
  for (TrvlComponent* c : others) {
    c->SetParent(nullptr);
    c->SetParent(&report_);
  }
  const std::vector<TrvlPage*> now = PagesOf(report_);
  const auto it = std::find(now.begin(), now.end(), current);
  // The page shown before the move stays shown; if it is not found the first non-data page is
  // shown.
  ReloadPages(it == now.end() ? -2 : static_cast<int>(it - now.begin()));
  SetModified(true);
  return true;
}

void TrvlDesignerForm::UpdatePage() { workspace_->update(); }

void TrvlDesignerForm::ShowObjectTools(bool dialogPage) {
  workspace_->SetTool(wtSelect);
  const bool reportPage = dynamic_cast<TrvlReportPage*>(page_) != nullptr;
  for (const char* name : {"CopyFormatTool", "EditTextTool", "ZoomTool", "HandTool"})
    if (QAction* a = Action(name)) a->setEnabled(reportPage);
  // The registry's tools carry the page kinds they are for.
  const int kind = dialogPage                             ? pkDialog
                   : dynamic_cast<TrvlDataPage*>(page_)   ? pkData
                   : page_ && page_->IsDotMatrixPage()    ? pkDotMatrix
                                                          : pkReport;
  for (const TrvlObjectItem& item : ObjectItems().All()) {
    // Category buttons are found through their holder's name, which ends in Tool.
    const std::string name = item.ActionName() + (item.IsCategory() ? "Tool" : "");
    if (QAction* a = Action(name.c_str())) a->setVisible((a->data().toInt() & kind) != 0);
  }
  if (QAction* bands = Action("BandTool")) bands->setVisible(!dialogPage && !previewDesigner_);
}
