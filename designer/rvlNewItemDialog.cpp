/*
 * Builds a two-tab dialog: one tab lists the registered wizards whose class can be found, the
 * other the template files from GetTemplateList. OK or a double-click accepts, and Act then runs
 * the chosen wizard or makes a new report from the chosen template. Before either replaces the
 * report, the designer is asked to deal with unsaved changes. NewReportFromTemplate does its work
 * inside ChangeReport, either making the template the parent report or loading a copy of it, and
 * throws with the collected load errors when the result is not usable.
 */
#include "rvlNewItemDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "rvlDesignerForm.h"
#include "rvlDesignerOptions.h"
#include "rvlDsgnIntf.h"
#include "rvlImages.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlRes.h"
#include "rvlReport.h"
#include "rvlWizards.h"
#include "rvs_exception.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString QText(const std::string& key) { return Q(TrvlResources::Instance().Get(key)); }

QListWidget* IconList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setViewMode(QListView::IconMode);
  list->setIconSize(QSize(32, 32));
  list->setGridSize(QSize(110, 72));
  list->setResizeMode(QListView::Adjust);
  list->setMovement(QListView::Static);
  list->setWordWrap(true);
  return list;
}

QIcon WizardIcon(int index) {
  TrvlImageList& images = TrvlImageLists::Instance().List(TrvlImageListKind::Wizard);
  // An index outside the wizard image list, such as -1, gives an empty icon instead of failing.
  if (index < 0 || index >= images.Count()) return {};
  return QIcon(QPixmap::fromImage(images.Image(index)));
}

}  // namespace

TrvlNewItemForm::TrvlNewItemForm(TrvlDesignerForm& designer) : QDialog(&designer), designer_(designer) {
  setObjectName(QStringLiteral("NewItemForm"));
  setWindowTitle(QText("5300"));
  resize(420, 320);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("Pages"));
  items_ = IconList(tabs_, "ItemsLV");
  templates_ = IconList(tabs_, "TemplatesLV");
  tabs_->addTab(items_, QText("5301"));
  auto* templatePage = new QWidget(tabs_);
  auto* tl = new QVBoxLayout(templatePage);
  tl->addWidget(templates_);
  inherit_ = new QCheckBox(QText("5303"), templatePage);
  inherit_->setObjectName(QStringLiteral("InheritCB"));
  tl->addWidget(inherit_);
  tabs_->addTab(templatePage, QText("5302"));
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QText("1"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QText("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  const TrvlWizardCollection& wizards = WizardItems();
  for (int i = 0; i < wizards.Count(); ++i) {
    const TrvlWizardItem& w = wizards.Items(i);
    const TrvlWizardClass* cls = FindWizardClass(w.ClassName);
    // A wizard whose class cannot be found gets no list entry and no wizardClasses_ entry, so row
    // numbers in items_ stay equal to indexes into wizardClasses_.
    if (!cls) continue;
    auto* item = new QListWidgetItem(WizardIcon(w.ImageIndex), Q(cls->Description()), items_);
    item->setToolTip(item->text());
    wizardClasses_.push_back(w.ClassName);
  }
  templateFiles_ = GetTemplateList();
  for (const std::string& file : templateFiles_) {
    auto* item = new QListWidgetItem(WizardIcon(ilWizTemplate), QFileInfo(Q(file)).fileName(), templates_);
    item->setToolTip(Q(file));
  }
  // A double-click accepts like OK; ShowNewItemDialog then calls Act.
  for (QListWidget* list : {items_, templates_})
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// The report about to be replaced has unsaved changes: they are saved, or
// dropped when the user says so; false when the user cancels.
bool TrvlNewItemForm::MaySaveFirst() { return designer_.MaySaveFirst(); }

void TrvlNewItemForm::Act() {
  if (tabs_->currentIndex() == 0) {
    const int row = items_->currentRow();
    // The row must be in range and its item actually selected; a current row that is not selected
    // does nothing.
    if (row < 0 || row >= static_cast<int>(wizardClasses_.size()) || !items_->currentItem()->isSelected()) return;
    const TrvlWizardClass* cls = FindWizardClass(wizardClasses_[static_cast<size_t>(row)]);
    if (!cls || !MaySaveFirst()) return;
    std::unique_ptr<TrvlCustomWizard> wizard = cls->Create(designer_);
    // The report is marked modified only when the wizard's Execute reports success.
    if (wizard->Execute()) designer_.SetModified(true);
    return;
  }
  const int row = templates_->currentRow();
  if (row < 0 || row >= static_cast<int>(templateFiles_.size()) || !templates_->currentItem()->isSelected()) return;
  if (!MaySaveFirst()) return;
  NewReportFromTemplate(designer_, templateFiles_[static_cast<size_t>(row)], inherit_->isChecked());
}

bool NewReportFromTemplate(TrvlDesignerForm& designer, const std::string& templateFile, bool inherit) {
  TrvlReport& report = designer.Report();
  // All changes to the report happen inside the callback given to ChangeReport; failures leave it
  // by throwing an Exception rather than by returning.
  return ChangeReport(designer, [&] {
    report.Clear();
    report.SetFileName("");
    if (inherit) {
      // Kept relative to the program's folder, where the template is looked
      // for when the new report is opened again.
      const QString exe = QCoreApplication::applicationDirPath();
      // For a program in /opt/app and a template at /opt/app/templates/a.rvl, this gives
      // templates/a.rvl.
      const std::string relative = QDir(exe).relativeFilePath(Q(templateFile)).toStdString();
      report.Errors.Clear();
      report.SetParentReport(relative);
      // A parent report that did not load leaves no parent object. The collected errors, or the
      // file name when there are none, become the exception message, and the error list is emptied
      // before the throw.
      if (!report.ParentReportObject()) {
        const std::string errors = report.ErrorsText();
        report.Errors.Clear();
        throw Exception(errors.empty() ? templateFile : errors);
      }
    } else {
      // The load's problems are collected here rather than shown by the
      // load: a template that gives no page besides the data page is no report to go on with.
      const TrvlSilentMode mode = report.EngineOptions.NewSilentMode;
      // Silent mode holds only while loading. It is restored both when the load throws (before
      // rethrowing) and after a normal return.
      report.EngineOptions.NewSilentMode = simSilent;
      report.Errors.Clear();
      try {
        report.LoadFromFile(templateFile, true);
      } catch (...) {
        report.EngineOptions.NewSilentMode = mode;
        throw;
      }
      report.EngineOptions.NewSilentMode = mode;
      const std::string errors = report.ErrorsText();
      report.Errors.Clear();
      bool hasPage = false;
      // Only a page other than the data page counts, so a template holding just a data page is
      // rejected below.
      for (TrvlComponent* c : report.Objects())
        hasPage = hasPage || (dynamic_cast<TrvlPage*>(c) && !dynamic_cast<TrvlDataPage*>(c));
      if (!hasPage) throw Exception(errors.empty() ? templateFile : errors);
      // Errors that still left a usable report are shown once, in a single message box, after
      // loading.
      if (!errors.empty()) ShowMessageBox(TrvlMsgKind::mkError, TrvlResources::Instance().Get("mbError"), errors, mbOK);
      // A new report: saving asks for a name instead of writing over the template.
      report.SetFileName("");
    }
  });
}

void ShowNewItemDialog(TrvlDesignerForm& designer) {
  if (!CheckOp(drDontCreateReport)) return;
  TrvlNewItemForm form(designer);
  if (form.exec() == QDialog::Accepted) form.Act();
}
