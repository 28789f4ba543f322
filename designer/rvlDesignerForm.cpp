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
#include "rvlObjectInspector.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlRuler.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Form4.TrvlDesignerForm";
constexpr size_t kMaxRecent = 8;
constexpr int kTabSlots = 256;

std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }
QString QRes(const std::string& key) { return QString::fromStdString(Res(key)); }
QString QRes(int key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }


// Script text is kept with CR LF line ends; the editor shows plain lines.
QString ScriptToEditor(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}
std::string EditorToScript(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return s.toStdString();
}

// Comma text with double quotes around items holding commas, quotes or blanks.
std::string CommaText(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out += ',';
    if (item.find_first_of(",\" ") == std::string::npos && !item.empty()) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}
std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < text.size() && text[i] != ',') ++i;
    } else {
      while (i < text.size() && text[i] != ',') item += text[i++];
    }
    if (!item.empty()) out.push_back(item);
    if (i < text.size() && text[i] == ',') ++i;
  }
  return out;
}

}  // namespace

namespace {
std::vector<TrvlPage*> PagesOf(const TrvlReport& report) {
  std::vector<TrvlPage*> out;
  for (TrvlComponent* c : report.Objects())
    if (auto* p = dynamic_cast<TrvlPage*>(c)) out.push_back(p);
  return out;
}
}  // namespace

// The page tabs. The code tab (0) and the data tab (1) stay where they are;
// any other tab can be dragged onto another tab of index 2 or more.
class TrvlPageTabBar : public QTabBar {
 public:
  explicit TrvlPageTabBar(QWidget* parent) : QTabBar(parent) { setMovable(false); }
  std::function<void(int from, int to)> OnDrop;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    dragFrom_ = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    dragging_ = false;
    QTabBar::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragFrom_ >= 0 && (e->buttons() & Qt::LeftButton)) dragging_ = true;
    QTabBar::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const int from = dragFrom_;
    const bool dragged = dragging_;
    dragFrom_ = -1;
    dragging_ = false;
    QTabBar::mouseReleaseEvent(e);
    if (!dragged || e->button() != Qt::LeftButton) return;
    const int to = tabAt(e->position().toPoint());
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
  setAttribute(Qt::WA_DeleteOnClose, false);
  workspaceColor_ = QApplication::palette().color(QPalette::Base);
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
  scrollBox_->setWidgetResizable(false);
  scrollBox_->setBackgroundRole(QPalette::Dark);
  pagePanel_ = new QWidget;
  pagePanel_->setObjectName(QStringLiteral("PagePanel"));
  workspace_ = new TrvlDesignerWorkspace(pagePanel_);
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
  codeEditor_ = new QPlainTextEdit(stack_);
  codeEditor_->setObjectName(QStringLiteral("CodeEditor"));
  codeEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono(QString::fromStdString(scriptFontName_));
  mono.setStyleHint(QFont::TypeWriter);
  mono.setPointSize(scriptFontSize_);
  codeEditor_->setFont(mono);
  stack_->addWidget(codeEditor_);
  connect(codeEditor_, &QPlainTextEdit::textChanged, this, [this] {
    if (!reloadingTabs_) codeEdited_ = true;
  });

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

  CreateActions();
  CreateObjectToolbar();
  CreateFormatToolbars();
  CreateViewMenu();
  workspace_->installEventFilter(this);
  scrollBox_->viewport()->installEventFilter(this);
  workspace_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(workspace_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { BuildContextMenu()->popup(workspace_->mapToGlobal(at)); });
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

  workspace_->OnModify = [this] { Guard([this] { SetModified(true); }); };
  workspace_->OnSelectionChanged = [this] { Guard([this] { SelectionChanged(workspace_); }); };
  workspace_->OnInsert = [this](const TrvlInsertion& ins) { InsertObject(ins); };
  workspace_->OnPlacementEnd = [this](bool placed) { Guard([&] { EndPlacement(placed); }); };
  workspace_->OnNotifyPosition = [this](double l, double t, double w, double h) { UpdateStatus(l, t, w, h); };
  workspace_->OnError = [this](const std::string& text) { ShowError(text); };
  workspace_->OnEdit = [] {};  // no object editors are registered yet

  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { TabSelected(index); });
  tabs_->OnDrop = [this](int from, int to) { Guard([&] { MoveTab(from, to); }); };

  LoadSettings();
  ReloadReport();
  if (TrvlDesigner* options = TrvlDesigner::Active())
    if (options->OnShow) options->OnShow();
  resize(1000, 700);
  // Once the window runs: the host's startup screen.
  QTimer::singleShot(0, this, [this] {
    TrvlDesigner* options = TrvlDesigner::Active();
    if (showStartup_ && options && options->OnShowStartupScreen) Guard(options->OnShowStartupScreen);
  });
}

TrvlDesignerForm::~TrvlDesignerForm() {
  // Focus leaving the boxes and the inspector while the children go must
  // not call back into this window any more.
  for (QComboBox* box : {fontNameBox_, fontSizeBox_, frameWidthBox_, styleBox_, scaleBox_})
    if (box) box->disconnect(this);
  inspector_->OnModify = nullptr;
  inspector_->OnSelectionChanged = nullptr;
  inspector_->OnError = nullptr;
  inspector_->Clear();
  if (previewDesigner_ && TrvlDesigner::Active() == previewOptions_.get()) TrvlDesigner::SetActive(hostOptions_);
  // The workspace must not paint objects the report may free after us.
  workspace_->Clear();
}

QTabBar* TrvlDesignerForm::Tabs() const { return tabs_; }

QAction* TrvlDesignerForm::Action(const char* name) const {
  return findChild<QAction*>(QString::fromLatin1(name));
}

QAction* TrvlDesignerForm::MakeAction(const char* name, const QString& caption, int image, const QKeySequence& key,
                                      std::function<void()> handler) {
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
  connect(scaleBox_, &QComboBox::activated, this,
          [this](int index) { Guard([&] { ApplyScaleText(scaleBox_->itemText(index)); }); });
  // Enter applies the typed text; the box itself never sees the key, so it
  // does not pick a list item that matches the text shown afterwards.
  scaleBox_->lineEdit()->installEventFilter(this);
}

void TrvlDesignerForm::CreateObjectToolbar() {
  const TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Designer);
  QToolBar* objects = new QToolBar(QRes("dsObjectsTB"), this);
  objects->setObjectName(QStringLiteral("ObjectsTB"));
  addToolBar(Qt::LeftToolBarArea, objects);
  auto* tools = new QActionGroup(this);
  auto tool = [&](const char* name, int image, const QString& hint, std::function<void()> choose) {
    auto* a = new QAction(QIcon(QPixmap::fromImage(images.Image(image))), hint, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    tools->addAction(a);
    objects->addAction(a);
    connect(a, &QAction::triggered, this, [this, choose] { Guard(choose); });
    return a;
  };
  tool("SelectTool", ilDsgSelect, QRes(2372), [this] { workspace_->StartInsertion(nullptr); })->setChecked(true);
  tool("InsertMemo", ilDsgMemo, QRes("obText"), [this] { ChooseInsertTool("TrvlMemoView"); });
  tool("InsertPicture", ilDsgPicture, QRes("obPicture"), [this] { ChooseInsertTool("TrvlPictureView"); });
  tool("InsertLine", ilDsgLine, QRes("obLine"), [this] { ChooseInsertTool("TrvlLineView"); });
  tool("InsertShape", ilDsgRect, QRes("obShape"), [this] { ChooseInsertTool("TrvlShapeView"); });
  tool("InsertBarCode", ilDsgBarCode, QRes("obBarCode"), [this] { ChooseInsertTool("TrvlBarCodeView"); });

  bandsMenu_ = new QMenu(this);
  bandsMenu_->setObjectName(QStringLiteral("BandsPopup"));
  static const char* const kBands[] = {"TrvlReportTitle", "TrvlReportSummary", "TrvlPageHeader",   "TrvlPageFooter",
                                       "TrvlHeader",      "TrvlFooter",        "TrvlMasterData",   "TrvlDetailData",
                                       "TrvlSubdetailData", "TrvlDataBand4",   "TrvlDataBand5",    "TrvlDataBand6",
                                       "TrvlGroupHeader", "TrvlGroupFooter",   "TrvlChild",        "TrvlColumnHeader",
                                       "TrvlColumnFooter", "TrvlOverlay"};
  for (int tag = 0; tag < 18; ++tag) {
    QAction* a = bandsMenu_->addAction(QRes(2429 + tag));
    a->setObjectName(QString::fromLatin1(kBands[tag]));
    const std::string cls = kBands[tag];
    connect(a, &QAction::triggered, this, [this, cls] { Guard([&] { InsertBand(cls); }); });
  }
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
  bandAction->setVisible(!previewDesigner_);
}

// ---------------------------------------------------------------- helpers

void TrvlDesignerForm::Guard(const std::function<void()>& action) {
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
  std::string ext = TrvlDesigner::Active() ? TrvlDesigner::Active()->TemplatesExt : "rvt";
  while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
  return ext.empty() ? "rvt" : ext;
}

void TrvlDesignerForm::UpdateCaption() {
  const std::string name = report_.FileName().empty() ? "Untitled." + TemplatesExt() : BaseName(report_.FileName());
  setWindowTitle(QString::fromStdString("Ravelle - " + name));
}

void TrvlDesignerForm::UpdateActions() {
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  enable("NewReportCmd", CheckOp(drDontCreateReport));
  enable("NewPageCmd", CheckOp(drDontCreatePage));
  enable("OpenCmd", CheckOp(drDontLoadReport));
  enable("SaveCmd", CheckOp(drDontSaveReport) && (modified_ || undone_));
  enable("UndoCmd", page_ ? undo_.UndoCount() >= 2 : true);
  enable("RedoCmd", page_ && undo_.RedoCount() > 0);
  enable("SaveAsCmd", CheckOp(drDontSaveReport));
  enable("PreviewCmd", CheckOp(drDontPreviewReport));
  enable("DeletePageCmd", CanDeletePage());
  const bool views = !SelectedViews().empty();
  enable("CutCmd", !page_ || views);
  enable("CopyCmd", !page_ || views);
  enable("PasteCmd", !page_ || (CheckOp(drDontInsertObject) && TrvlDesignerClipboard::HasReportObjects()));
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
  enable("FindCmd", page_ != nullptr);
  enable("ReplaceCmd", page_ != nullptr);
  enable("FindNextCmd", page_ != nullptr && searched_);
  for (const char* tool : {"InsertMemo", "InsertPicture", "InsertLine", "InsertShape"})
    enable(tool, CheckOp(drDontInsertObject) && dynamic_cast<TrvlReportPage*>(page_) != nullptr);
  if (bandButton_) bandButton_->setEnabled(CheckOp(drDontInsertObject) && dynamic_cast<TrvlReportPage*>(page_));
}

void TrvlDesignerForm::MarkDesignMode() {
  report_.DesignMode = true;
  for (TrvlComponent* c : report_.AllObjects()) c->DesignMode = true;
}

QString TrvlDesignerForm::UnitName() const {
  static const char* const keys[] = {"dsCm", "dsInch", "dsPix", "dsChars"};
  return QRes(keys[units_]);
}

void TrvlDesignerForm::UpdateStatus(double left, double top, double width, double height) {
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
  const bool pageOnly = SelectedObjects.size() == 1 && SelectedObjects[0] == page_;
  positionLabel_->setText(pageOnly ? QString() : text(left, top) + QStringLiteral("   ") + text(width, height));
}

// -------------------------------------------------------------- modified

void TrvlDesignerForm::SetModified(bool value) {
  modified_ = value;
  if (value) report_.Modified = true;
  else undone_ = false;
  report_.ScriptText = EditorToScript(codeEditor_->toPlainText());
  // Every change is a snapshot; a new change ends what could be redone.
  undo_.AddUndo(report_);
  undo_.ClearRedo();
  UpdateActions();
  if (page_) {
    workspace_->Refresh();
    // Values may have changed anywhere: the rows are read again.
    inspector_->ScriptText = report_.ScriptText;
    inspector_->SetSelection(SelectedObjects);
    UpdateControls();
    const QString text = SelectionText();
    if (!text.isEmpty()) descriptionLabel_->setText(text);
  }
}

void TrvlDesignerForm::SelectionChanged(QObject* sender) {
  if (reloadingTabs_) return;
  if (sender != workspace_) workspace_->Refresh();
  // One object (or the page) is described; several are not one of them.
  TrvlComponent* primary = SelectedObjects.size() == 1 ? SelectedObjects.front() : nullptr;
  if (primary) {
    descriptionLabel_->setText(QString::fromStdString(primary->Name() + ": " + primary->ClassDescription()));
  } else {
    descriptionLabel_->clear();
  }
  inspector_->ScriptText = GetCode();
  inspector_->SetObjects(Objects);
  inspector_->SetSelection(SelectedObjects);
  const QString text = SelectionText();
  if (!text.isEmpty()) descriptionLabel_->setText(text);
  UpdateActions();
  UpdateControls();
}

// ------------------------------------------------------------------ pages

void TrvlDesignerForm::Lock() {
  inspector_->Clear();
  Objects.clear();
  SelectedObjects.clear();
  workspace_->Clear();
  page_ = nullptr;
}

std::string TrvlDesignerForm::GetCode() const { return EditorToScript(codeEditor_->toPlainText()); }

void TrvlDesignerForm::ReloadPages(int index) {
  reloadingTabs_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{reloadingTabs_};
  while (tabs_->count() > 0) tabs_->removeTab(0);
  tabs_->addTab(QRes("dsCode"));
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  int number = 0;
  for (TrvlPage* p : pages) {
    ++number;
    p->DesignMode = true;
    QString title;
    auto* rp = dynamic_cast<TrvlReportPage*>(p);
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
    workspace_->SetPageDimensions(static_cast<int>(std::lround(std::clamp(page_->Width(), 0.0, 1.0e5))),
                                  static_cast<int>(std::lround(std::clamp(page_->Height(), 0.0, 1.0e5))), 0, 0, 0, 0);
    workspace_->move(0, 0);
  }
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
  const QPoint origin = workspace_->mapTo(designPanel_, workspace_->ScreenPoint(0, 0));
  const double k = 96 / 25.4 * workspace_->Scale();
  for (TrvlRuler* r : {topRuler_, leftRuler_}) {
    r->SetScale(workspace_->Scale());
    r->SetUnits(units_);
  }
  topRuler_->SetOrigin(origin.x() - topRuler_->x());
  leftRuler_->SetOrigin(origin.y() - leftRuler_->y());
  topRuler_->SetSize(static_cast<int>(std::lround((rp->PaperWidth() - rp->LeftMargin - rp->RightMargin) * k)));
  leftRuler_->SetSize(static_cast<int>(std::lround((rp->PaperHeight() - rp->TopMargin - rp->BottomMargin) * k)));
}

void TrvlDesignerForm::SaveTabPosition() {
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
    if (it == pages.end()) throw Exception("Page object is not page");
    tab = static_cast<int>(it - pages.begin()) + 1;
  }
  {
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
    UpdateActions();
    return;
  }
  stack_->setCurrentWidget(designPanel_);
  workspace_->SetPage(page);
  if (dynamic_cast<TrvlReportPage*>(page)) {
    workspace_->SetColor(workspaceColor_);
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
                             ? ToQColor(static_cast<TrvlDialogPage*>(page)->Color & 0xFFFFFF)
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
  scrollBox_->horizontalScrollBar()->setValue(0);
  scrollBox_->verticalScrollBar()->setValue(0);
  Objects = page->AllObjects();
  Objects.push_back(&report_);
  Objects.push_back(page);
  SelectedObjects.push_back(page);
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
    if (currentTab_ == 0 && codeEdited_) {
      codeEdited_ = false;
      SetModified(true);
    }
    SaveTabPosition();
    if (index == 0 && !CheckOp(drDontEditReportScript)) index = 1;
    if (index == 1 && !CheckOp(drDontEditInternalDatasets)) index = 2;
    if (index == 0) {
      SetPage(nullptr);
    } else if (index - 1 < static_cast<int>(pages.size())) {
      SetPage(pages[static_cast<size_t>(index - 1)]);
    } else {
      const bool was = reloadingTabs_;
      reloadingTabs_ = true;
      tabs_->setCurrentIndex(currentTab_);
      reloadingTabs_ = was;
    }
  });
}

int TrvlDesignerForm::CurrentTab() const { return tabs_->currentIndex(); }

bool TrvlDesignerForm::MoveTab(int from, int to) {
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
  ReloadPages(it == now.end() ? -2 : static_cast<int>(it - now.begin()));
  SetModified(true);
  return true;
}

void TrvlDesignerForm::UpdatePage() { workspace_->update(); }

// ---------------------------------------------------------------- report

void TrvlDesignerForm::ReloadReport() {
  Lock();
  if (PagesOf(report_).empty()) {
    auto* data = new TrvlDataPage(&report_);
    data->SetName(report_.FindObject("Data") ? "" : "Data");
    if (data->Name().empty()) data->CreateUniqueName();
    data->SetBounds(0, 0, 1000, 1000);
    auto* page = new TrvlReportPage(&report_);
    page->SetDefaults();
    page->SetName(report_.FindObject("Page1") ? "" : "Page1");
    if (page->Name().empty()) page->CreateUniqueName();
  }
  if (!previewDesigner_) report_.EnsureDataPage();
  MarkDesignMode();
  {
    const bool was = reloadingTabs_;
    reloadingTabs_ = true;
    codeEditor_->setPlainText(ScriptToEditor(report_.ScriptText));
    reloadingTabs_ = was;
  }
  codeEdited_ = false;
  ReloadPages(-2);
  if (!report_.FileName().empty()) AddRecentFile(report_.FileName());
  UpdateCaption();
  undo_.ClearUndo();
  SetModified(false);
}

void TrvlDesignerForm::EmptyReport() {
  report_.Clear();
  // Nothing was read: without a name, Save asks where to write and never
  // overwrites the file that failed.
  report_.SetFileName("");
  auto* data = new TrvlDataPage(&report_);
  data->SetName("Data");
  data->SetBounds(0, 0, 1000, 1000);
  auto* page = new TrvlReportPage(&report_);
  page->SetName("Page1");
  page->SetDefaults();
}

void TrvlDesignerForm::LoadFile(const std::string& fileName) {
  const TrvlSilentMode silent = report_.EngineOptions.NewSilentMode;
  report_.EngineOptions.NewSilentMode = simMessageBoxes;
  struct Restore {
    TrvlReport& r;
    TrvlSilentMode mode;
    ~Restore() { r.EngineOptions.NewSilentMode = mode; }
  } restore{report_, silent};
  bool read = false;
  try {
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
    read = std::any_of(pages.begin(), pages.end(), [](TrvlPage* p) { return !dynamic_cast<TrvlDataPage*>(p); });
    if (!read && report_.Errors.Empty())
      ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), Res("dsCantLoad") + " " + fileName, mbOK);
  }
  if (!read) EmptyReport();
}

void TrvlDesignerForm::Open(const std::string& fileName) {
  if (!CheckOp(drDontLoadReport)) return;
  TrvlDesigner* options = TrvlDesigner::Active();
  std::string name = fileName;
  if (name.empty() && !(options && options->OnLoadReport)) {
    std::string filter = Res("2471");
    if (filter == "2471") filter = Res("dsRepFilter");
    name = FileDialog ? FileDialog(false, filter, options ? options->OpenDir : std::string())
                      : QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(options ? options->OpenDir : ""),
                                                     QString::fromStdString(filter).section(QLatin1Char('|'), 0, 0) +
                                                         QStringLiteral(";;*"))
                            .toStdString();
    if (name.empty()) return;
  }
  if (modified_) {
    const int answer = AskSave();
    if (answer == mrCancel) return;
    if (answer == mrYes && !Save(false)) return;
  }
  Lock();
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
  LoadFile(name);
  ReloadReport();
}

bool TrvlDesignerForm::Save(bool saveAs) {
  inspector_->CommitEdit();
  if (!CheckOp(drDontSaveReport)) return false;
  report_.ScriptText = GetCode();
  report_.ReportOptions.LastChange = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 86400000.0 + 25569.0;
  TrvlDesigner* options = TrvlDesigner::Active();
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
  report_.SetFileName(name);
  AddRecentFile(name);
  UpdateCaption();
  SetModified(false);
  return true;
}

int TrvlDesignerForm::AskSave() {
  std::string text;
  if (previewDesigner_) {
    text = Res("dsSavePreviewChanges");
  } else {
    const std::string name =
        report_.FileName().empty() ? "Untitled." + TemplatesExt() : BaseName(report_.FileName());
    text = Res("dsSaveChangesTo") + " " + name + "?";
  }
  return ShowMessageBox(TrvlMsgKind::mkConfirmation, Res("mbConfirm"), text, mbYes | mbNo | mbCancel);
}

bool TrvlDesignerForm::CanClose() {
  report_.ScriptText = GetCode();
  TrvlDesigner* options = TrvlDesigner::Active();
  if ((options && !options->CloseQuery) || !modified_ || !CheckOp(drDontSaveReport)) return true;
  const int answer = AskSave();
  if (answer == mrCancel) return false;
  if (previewDesigner_) {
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
    const int tag = watched == fontNameBox_->lineEdit() ? 0 : watched == fontSizeBox_->lineEdit() ? 1
                    : watched == frameWidthBox_->lineEdit() ? 29 : -1;
    if (enter && tag >= 0) {
      Guard([&] { ApplyFormat(tag); });
      return true;
    }
  }
  if (watched == scrollBox_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    UpdateRulers();
  if (event->type() == QEvent::Wheel && (watched == workspace_ || watched == scrollBox_->viewport())) {
    // Ctrl+wheel zooms by 5 % a notch, never below 30 %.
    auto* wheel = static_cast<QWheelEvent*>(event);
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
  bool ok = false;
  Guard([&] { ok = CanClose(); });
  if (!ok) {
    event->ignore();
    return;
  }
  Guard([&] { SaveSettings(); });
  report_.Modified = modified_;
  Lock();
  event->accept();
}

void TrvlDesignerForm::NewReport() {
  if (!CheckOp(drDontCreateReport)) return;
  if (modified_) {
    const int answer = AskSave();
    if (answer == mrCancel) return;
    if (answer == mrYes && !Save(false)) return;
  }
  const double h = DefaultBandHeight();
  const double g = workspace_->BandCaptionHeight();
  Lock();
  report_.Clear();
  report_.SetFileName("");
  auto* data = new TrvlDataPage(&report_);
  data->SetName("Data");
  data->SetBounds(0, 0, 1000, 1000);
  auto* page = new TrvlReportPage(&report_);
  page->SetName("Page1");
  page->SetDefaults();
  if (TrvlDesigner* options = TrvlDesigner::Active()) {
    report_.ScriptLanguage = options->DefaultScriptLanguage;
    page->SetPaperSize(options->DefaultPaperSize);
    page->SetOrientation(options->DefaultOrientation);
    page->LeftMargin = options->DefaultLeftMargin;
    page->RightMargin = options->DefaultRightMargin;
    page->TopMargin = options->DefaultTopMargin;
    page->BottomMargin = options->DefaultBottomMargin;
  } else {
    report_.ScriptLanguage = "PascalScript";
  }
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
  memo->SetText("[Page#]");
  report_.ScriptText = report_.ScriptLanguage == "PascalScript" ? "begin\r\n\r\nend." : "";
  MarkDesignMode();
  {
    const bool was = reloadingTabs_;
    reloadingTabs_ = true;
    codeEditor_->setPlainText(ScriptToEditor(report_.ScriptText));
    reloadingTabs_ = was;
  }
  ReloadPages(-2);
  UpdateCaption();
  SetModified(false);
}

void TrvlDesignerForm::NewPage() {
  if (!CheckOp(drDontCreatePage)) return;
  Lock();
  auto* page = new TrvlReportPage(&report_);
  page->CreateUniqueName();
  page->SetDefaults();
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
  inspector_->CommitEdit();
  if (!CheckOp(drDontPreviewReport)) return;
  SaveTabPosition();
  report_.ScriptText = GetCode();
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
    QTextCursor cursor(codeEditor_->document()->findBlockByNumber(std::max(0, line - 1)));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, std::max(0, column - 1));
    codeEditor_->setTextCursor(cursor);
    statusBar()->showMessage(QString::fromStdString(message));
    ShowError(message);
    return;
  }
  const std::vector<TrvlPage*> before = PagesOf(report_);
  const int pageIndex =
      page_ ? static_cast<int>(std::find(before.begin(), before.end(), page_) - before.begin()) : -1;
  // The template as it is now: whatever the run changes is put back.
  TMemoryStream snapshot;
  report_.SaveToStream(snapshot);
  const bool modal = report_.PreviewOptions.Modal, mdi = report_.PreviewOptions.MDIChild;
  TrvlVariables variables;
  variables.Assign(report_.Variables);
  report_.PreviewOptions.Modal = true;
  report_.PreviewOptions.MDIChild = false;
  Lock();
  try {
    report_.ShowReport();
  } catch (...) {
    // A failed run changes nothing: the template comes back below.
  }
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
    codeEditor_->undo();
    return;
  }
  if (undo_.UndoCount() < 2) return;
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  const int index = static_cast<int>(std::find(pages.begin(), pages.end(), page_) - pages.begin());
  report_.ScriptText = GetCode();
  const int h = scrollBox_->horizontalScrollBar()->value(), v = scrollBox_->verticalScrollBar()->value();
  Lock();
  undo_.AddRedo(report_);
  undo_.GetUndo(report_);
  undone_ = true;
  MarkDesignMode();
  {
    const bool was = reloadingTabs_;
    reloadingTabs_ = true;
    codeEditor_->setPlainText(ScriptToEditor(report_.ScriptText));
    reloadingTabs_ = was;
  }
  ReloadPages(index);
  scrollBox_->horizontalScrollBar()->setValue(h);
  scrollBox_->verticalScrollBar()->setValue(v);
  UpdateActions();
}

void TrvlDesignerForm::Redo() {
  if (!page_ || undo_.RedoCount() == 0) return;
  const std::vector<TrvlPage*> pages = PagesOf(report_);
  const int index = static_cast<int>(std::find(pages.begin(), pages.end(), page_) - pages.begin());
  const int h = scrollBox_->horizontalScrollBar()->value(), v = scrollBox_->verticalScrollBar()->value();
  Lock();
  undo_.GetRedo(report_);
  undo_.AddUndo(report_);
  MarkDesignMode();
  {
    const bool was = reloadingTabs_;
    reloadingTabs_ = true;
    codeEditor_->setPlainText(ScriptToEditor(report_.ScriptText));
    reloadingTabs_ = was;
  }
  ReloadPages(index);
  scrollBox_->horizontalScrollBar()->setValue(h);
  scrollBox_->verticalScrollBar()->setValue(v);
  UpdateActions();
}

// ------------------------------------------------------------- inserting

double TrvlDesignerForm::DefaultObjectWidth() const {
  switch (units_) {
    case ruCM: return 2.5 * rv1cm;
    case ruInches: return rv1in;
    case ruPixels: return 80;
    case ruChars: return 10 * rv1CharX;
  }
  return 80;
}

double TrvlDesignerForm::DefaultObjectHeight() const {
  switch (units_) {
    case ruCM: return 0.5 * rv1cm;
    case ruInches: return 0.2 * rv1in;
    case ruPixels: return 16;
    case ruChars: return rv1CharY;
  }
  return 16;
}

double TrvlDesignerForm::DefaultBandHeight() const {
  switch (units_) {
    case ruCM: return 0.6 * rv1cm;
    case ruInches: return 0.3 * rv1in;
    case ruPixels: return 20;
    case ruChars: return rv1CharY;
  }
  return 20;
}

void TrvlDesignerForm::ChooseInsertTool(const std::string& className, int kind) {
  if (!CheckOp(drDontInsertObject) || !page_) return;
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->CanCreate()) throw Exception("Class not found: " + className);
  workspace_->StartInsertion(cls, kind, DefaultObjectWidth(), DefaultObjectHeight());
}

void TrvlDesignerForm::InsertObject(const TrvlInsertion& ins) {
  Guard([&] {
    if (!CheckOp(drDontInsertObject) || !page_ || !ins.Class || ins.Top < 0 || (ins.Width == 0 && ins.Height == 0))
      return;
    TrvlComponent* obj = CreateForDesign(*ins.Class, page_);
    if (!obj) return;
    if (auto* line = dynamic_cast<TrvlCustomLineView*>(obj)) line->SetDesignKind(ins.Kind);
    obj->SetBounds(ins.Left, ins.Top, ins.Width, ins.Height);
    obj->CreateUniqueName();
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(obj)) {
      memo->Color = sample_->Color;
      memo->SetFont(sample_->Font());
      memo->Frame = sample_->Frame;
      memo->HAlign = sample_->HAlign;
      memo->VAlign = sample_->VAlign;
      memo->RTLReading = sample_->RTLReading;
      memo->SetParentFont(sample_->ParentFont());
      if (dynamic_cast<TrvlDataPage*>(page_)) memo->Wysiwyg = false;
    }
    Objects.insert(Objects.end() - 2, obj);  // before the report and the page
    SelectedObjects.assign(1, obj);
    if (!dynamic_cast<TrvlCustomLineView*>(obj)) {
      workspace_->StartInsertion(nullptr);
      if (QAction* select = Action("SelectTool")) select->setChecked(true);
    }
    workspace_->AdjustBands(true);
    if (TrvlDesigner* options = TrvlDesigner::Active())
      if (options->OnInsertObject) options->OnInsertObject(obj);
    SetModified(true);
  });
}

TrvlComponent* TrvlDesignerForm::InsertBand(const std::string& className, bool vertical) {
  if (!page_ || !CheckOp(drDontInsertObject)) return nullptr;
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->InheritsFrom("TrvlBand")) throw Exception("Not a band class: " + className);
  auto* band = dynamic_cast<TrvlBand*>(CreateForDesign(*cls, page_));
  if (!band) return nullptr;
  band->CreateUniqueName();
  band->Vertical = vertical;
  const double h = DefaultBandHeight();
  if (vertical) {
    band->SetLeft(h);
    band->SetWidth(h);
  } else {
    band->SetHeight(h);
    if (freeBands_) {
      double bottom = 0;
      for (TrvlComponent* c : page_->Objects())
        if (auto* b = dynamic_cast<TrvlBand*>(c); b && b != band && !b->Vertical)
          bottom = std::max(bottom, b->Top() + b->Height());
      const double gy = workspace_->GridY();
      band->SetTop(std::round(std::round((bottom + workspace_->BandCaptionHeight() + 4) / gy) * gy * 1e8) / 1e8);
    } else {
      band->SetTop(10000);
    }
  }
  Objects.insert(Objects.end() - 2, band);
  SelectedObjects.assign(1, band);
  workspace_->AdjustBands(true);
  if (!insertingChild_) SetModified(true);  // Add Child Band links it first
  SelectionChanged(nullptr);
  return band;
}

// ------------------------------------------------------------ scale, units

void TrvlDesignerForm::SetScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  if (scale > 20) scale = 20;
  scale_ = scale;
  ShowScale(scale_);
  if (dynamic_cast<TrvlReportPage*>(page_)) {
    workspace_->SetScale(scale_);
    SetPageDimensions();
  }
}

// The box shows the scale the page is drawn at, also when it comes from
// the settings or a page that is always drawn at 100 %.
void TrvlDesignerForm::ShowScale(double scale) {
  const QString text = QString::number(std::lround(scale * 100)) + QLatin1Char('%');
  const QSignalBlocker block(scaleBox_);
  scaleBox_->setCurrentIndex(scaleBox_->findText(text));  // -1 when it is no item
  scaleBox_->setEditText(text);
}

void TrvlDesignerForm::ApplyScaleText(const QString& text) {
  auto* rp = dynamic_cast<TrvlReportPage*>(page_);
  if (text == QRes("zmPageWidth")) {
    if (rp && workspace_->width() > 0)
      SetScale((scrollBox_->viewport()->width() - 40) / (rp->PaperWidth() * 96 / 25.4));
    return;
  }
  if (text == QRes("zmWholePage")) {
    if (rp)
      SetScale(std::min((scrollBox_->viewport()->width() - 20) / (rp->PaperWidth() * 96 / 25.4),
                        (scrollBox_->viewport()->height() - 20) / (rp->PaperHeight() * 96 / 25.4)));
    return;
  }
  QString s = text;
  s.replace(QLatin1Char('%'), QLatin1Char(' '));
  s.remove(QLatin1Char(' '));
  if (s.isEmpty()) return;
  double value = 0;
  if (!TryTextToFloat(s.toStdString(), value)) {
    // Not a number: the box shows the scale in use again.
    SetScale(scale_);
    return;
  }
  SetScale(value / 100);
}

void TrvlDesignerForm::SetUnits(TrvlRulerUnits units) {
  units_ = units;
  if (topRuler_) {
    topRuler_->SetUnits(units);
    leftRuler_->SetUnits(units);
  }
  unitLabel_->setText(UnitName());
  switch (units) {
    case ruCM:
      workspace_->SetGridType(gtCentimeters);
      workspace_->SetGrid(grid_[0] * rv1cm, grid_[0] * rv1cm);
      break;
    case ruInches:
      workspace_->SetGridType(gtInches);
      workspace_->SetGrid(grid_[1] * rv1in, grid_[1] * rv1in);
      break;
    case ruPixels:
      workspace_->SetGridType(gtPixels);
      workspace_->SetGrid(grid_[2], grid_[2]);
      break;
    case ruChars:
      workspace_->SetGridType(gtChars);
      workspace_->SetGrid(rv1CharX, rv1CharY);
      break;
  }
  workspace_->Refresh();
}

void TrvlDesignerForm::ChooseUnits(TrvlRulerUnits units) {
  storedUnits_ = units;
  if (dynamic_cast<TrvlReportPage*>(page_) && !page_->IsDotMatrixPage()) SetUnits(units);
}

void TrvlDesignerForm::SetWorkspaceColor(const QColor& color) {
  workspaceColor_ = color;
  if (dynamic_cast<TrvlReportPage*>(page_) || dynamic_cast<TrvlDataPage*>(page_)) workspace_->SetColor(color);
}

// ----------------------------------------------------------------- recent

void TrvlDesignerForm::AddRecentFile(const std::string& fileName) {
  if (fileName.empty()) return;
  recent_.erase(std::remove(recent_.begin(), recent_.end(), fileName), recent_.end());
  recent_.push_back(fileName);
  while (recent_.size() > kMaxRecent) recent_.erase(recent_.begin());
  RebuildRecentMenu();
}

void TrvlDesignerForm::RebuildRecentMenu() {
  for (QAction* a : recentActions_) {
    fileMenu_->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  const bool show = CheckOp(drDontShowRecentFiles) && !recent_.empty();
  recentSeparator_->setVisible(show);
  if (!show) return;
  for (const std::string& name : recent_) {
    auto* a = new QAction(QString::fromStdString(name), fileMenu_);
    a->setObjectName(QStringLiteral("RecentFile"));
    a->setEnabled(CheckOp(drDontLoadReport));
    connect(a, &QAction::triggered, this, [this, name] { Guard([&] { Open(name); }); });
    fileMenu_->insertAction(exitSeparator_, a);
    recentActions_.push_back(a);
  }
}

// --------------------------------------------------------------- settings

void TrvlDesignerForm::LoadSettings() {
  std::unique_ptr<TrvlSettingsStore> store;
  try {
    store = report_.OpenSettings();
  } catch (const std::exception&) {
    return;  // unreadable settings: the defaults
  }
  if (!store) return;
  const bool useDefaults = store->ReadString(kSection, "Scale").empty() ||
                           store->ReadInteger(kSection, "WorkspaceColor", -1) == 0;
  if (useDefaults) {
    // The built-in layout: the defaults of every key, edit after insert on.
    editAfterInsert_ = true;
    return;
  }
  auto grid = [&](const char* key, double def) {
    const double v = store->ReadFloat(kSection, key, def);
    return v > 0 && std::isfinite(v) ? v : def;
  };
  scale_ = store->ReadFloat(kSection, "Scale", 1);
  if (!std::isfinite(scale_) || scale_ <= 0) scale_ = 1;
  scale_ = std::min(scale_, 20.0);
  showGrid_ = store->ReadBool(kSection, "ShowGrid", true);
  gridAlign_ = store->ReadBool(kSection, "GridAlign", true);
  showRulers_ = store->ReadBool(kSection, "ShowRulers", true);
  showGuides_ = store->ReadBool(kSection, "ShowGuides", true);
  grid_[0] = grid("Grid1", 0.1);
  grid_[1] = grid("Grid2", 0.1);
  grid_[2] = grid("Grid3", 4);
  grid_[3] = grid("Grid4", 4);
  const int units = store->ReadInteger(kSection, "Units", 0);
  storedUnits_ = units >= ruCM && units <= ruChars ? static_cast<TrvlRulerUnits>(units) : ruCM;
  scriptFontName_ = store->ReadString(kSection, "ScriptFontName", "Courier New");
  scriptFontSize_ = store->ReadInteger(kSection, "ScriptFontSize", 10);
  memoFontName_ = store->ReadString(kSection, "MemoFontName", "Arial");
  memoFontSize_ = store->ReadInteger(kSection, "MemoFontSize", 10);
  useObjectFont_ = store->ReadBool(kSection, "UseObjectFont", true);
  const int color = store->ReadInteger(kSection, "WorkspaceColor", FromQColor(workspaceColor_));
  workspaceColor_ = ToQColor(color);
  gridLCD_ = store->ReadBool(kSection, "GridLCD", false);
  editAfterInsert_ = store->ReadBool(kSection, "EditAfterInsert", false);
  recent_ = FromCommaText(store->ReadString(kSection, "RecentFiles"));
  if (recent_.size() > kMaxRecent) recent_.erase(recent_.begin(), recent_.end() - kMaxRecent);
  freeBands_ = store->ReadBool(kSection, "FreeBands", false);
  bandsGap_ = std::clamp(store->ReadInteger(kSection, "BandsGap", 4), 0, 1000);
  showBandCaptions_ = store->ReadBool(kSection, "ShowBandCaptions", true);
  dropFields_ = store->ReadBool(kSection, "DropFields", true);
  showStartup_ = store->ReadBool(kSection, "ShowStartup", true);
  // The inspector's border between names and values.
  if (const int split = store->ReadInteger(kSection, "SplitPos", 0); split > 30 && split < 2000)
    inspector_->Tree()->setColumnWidth(0, split);
  RebuildRecentMenu();
}

void TrvlDesignerForm::SaveSettings() {
  if (previewDesigner_ || FromQColor(workspaceColor_) == 0) return;
  std::unique_ptr<TrvlSettingsStore> store = report_.OpenSettings();
  if (!store) return;
  store->WriteFloat(kSection, "Scale", scale_);
  store->WriteBool(kSection, "ShowGrid", showGrid_);
  store->WriteBool(kSection, "GridAlign", gridAlign_);
  store->WriteBool(kSection, "ShowRulers", showRulers_);
  store->WriteBool(kSection, "ShowGuides", showGuides_);
  store->WriteFloat(kSection, "Grid1", grid_[0]);
  store->WriteFloat(kSection, "Grid2", grid_[1]);
  store->WriteFloat(kSection, "Grid3", grid_[2]);
  store->WriteFloat(kSection, "Grid4", grid_[3]);
  store->WriteInteger(kSection, "Units", storedUnits_);
  store->WriteString(kSection, "ScriptFontName", scriptFontName_);
  store->WriteInteger(kSection, "ScriptFontSize", scriptFontSize_);
  store->WriteString(kSection, "MemoFontName", memoFontName_);
  store->WriteInteger(kSection, "MemoFontSize", memoFontSize_);
  store->WriteBool(kSection, "UseObjectFont", useObjectFont_);
  store->WriteInteger(kSection, "WorkspaceColor", FromQColor(workspaceColor_));
  store->WriteInteger(kSection, "ToolsColor", FromQColor(workspaceColor_));
  store->WriteBool(kSection, "GridLCD", gridLCD_);
  store->WriteBool(kSection, "EditAfterInsert", editAfterInsert_);
  store->WriteBool(kSection, "LocalizedOI", false);
  store->WriteString(kSection, "RecentFiles", CommaText(recent_));
  store->WriteBool(kSection, "FreeBands", freeBands_);
  store->WriteInteger(kSection, "BandsGap", bandsGap_);
  store->WriteBool(kSection, "ShowBandCaptions", showBandCaptions_);
  store->WriteBool(kSection, "DropFields", dropFields_);
  store->WriteBool(kSection, "ShowStartup", showStartup_);
  store->WriteInteger(kSection, "SplitPos", inspector_->Tree()->columnWidth(0));
  store->Flush();
}
