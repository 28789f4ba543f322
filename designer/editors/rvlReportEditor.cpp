/*
 * Runs the report options dialog in three tabs: printer and engine options, inheritance from a
 * template, and description and version. The constructor builds the tabs, installs the default
 * choosers for duplicates, pictures and folders, and then calls Fill to copy the report's values
 * into the boxes. OK goes through Apply. Apply checks the copies count, then makes any inheritance
 * change through ChangeInheritance, and only after both succeed writes the boxes back to the
 * report. The template folder is shared with the active designer options, so a folder picked here
 * is the one the next dialog starts with.
 */
#include "rvlReportEditor.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "rvlDesignerOptions.h"
#include "rvlDialogHelpers.h"
#include "rvlPictureEditor.h"
#include "rvlPrinter.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

using namespace rvldialogs;

namespace {
// Days are counted from a fixed base day, and the fraction is the time of day: 1.5 adds
// 129,600,000 ms, one day and twelve hours. Zero gives an empty label, so a date that was never
// set shows nothing.
QString DateText(double days) {
  if (days == 0) return {};
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return base.addMSecs(static_cast<qint64>(days * 86400000.0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The inherit-error dialog: delete (preselected) or rename the duplicates.
TrvlDuplicateMode AskDuplicates(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("TrvlInheritErrorForm"));
  dialog.setWindowTitle(QRes(4728));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QRes("riDupQuestion"), &dialog));
  auto* del = Named(new QRadioButton(QRes("riDeleteDups"), &dialog), "DeleteRB");
  auto* rename = Named(new QRadioButton(QRes("riRenameDups"), &dialog), "RenameRB");
  del->setChecked(true);
  layout->addWidget(del);
  layout->addWidget(rename);
  AddOkCancel(&dialog, layout, {});
  // Closing or cancelling gives dpAsk, which is neither of the two choices, so the caller can tell
  // that no choice was made.
  if (dialog.exec() != QDialog::Accepted) return dpAsk;
  return del->isChecked() ? dpDelete : dpRename;
}
}  // namespace

// The widgets must exist before Fill runs, because Fill writes into them and reads templateDir_.
TrvlReportEditorForm::TrvlReportEditorForm(TrvlReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("TrvlReportEditorForm"));
  setWindowTitle(QRes(4700));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->addTab(BuildGeneralTab(), QRes(4701));
  tabs_->addTab(BuildInheritTab(), QRes(4728));
  tabs_->addTab(BuildDescriptionTab(), QRes(4709));
  layout->addWidget(tabs_);
  // Apply is handed to the OK button. Apply returns false when nothing was applied.
  ok_ = AddOkCancel(this, layout, [this] { return Apply(); });
  // On the inheritance tab Enter belongs to the folder box, not to OK.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Index 1 is the inheritance tab, the second one added above. If the tabs are reordered, this
    // number has to follow.
    ok_->setDefault(index != 1);
    ok_->setAutoDefault(index != 1);
  });
  // These are only defaults. They capture this, so each of them lives only as long as the dialog.
  DuplicatesQuestion = [this] { return AskDuplicates(this); };
  // An empty string means the chooser was cancelled, and BrowsePicture then leaves the picture as
  // it is.
  PictureDialog = [this] {
    return QFileDialog::getOpenFileName(this, QRes(4712), QString(), QStringLiteral("*.bmp *.png *.jpg *.jpeg *.ico *.emf *.wmf"))
        .toStdString();
  };
  FolderDialog = [this](const std::string& start) {
    return QFileDialog::getExistingDirectory(this, QRes("riSelectFolder"), Q(start)).toStdString();
  };
  // Without an active designer the folder stays empty, and FillTemplates then lists nothing.
  if (TrvlDesigner* options = TrvlDesigner::Active()) templateDir_ = options->TemplateDir;
  Fill();
}

QWidget* TrvlReportEditorForm::BuildGeneralTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QHBoxLayout(tab);
  auto* printer = new QGroupBox(QRes(4702), tab);
  auto* printerGrid = new QGridLayout(printer);
  // Fill puts the default-printer entry in row 0, so the real printers start at row 1.
  PrinterLB = Named(new QListWidget(printer), "PrinterLB");
  printerGrid->addWidget(PrinterLB, 0, 0, 1, 2);
  CopiesE = Named(new QLineEdit(printer), "CopiesE");
  printerGrid->addWidget(new QLabel(QRes(4703), printer), 1, 0);
  printerGrid->addWidget(CopiesE, 1, 1);
  CollateCB = Named(new QCheckBox(QRes(4706), printer), "CollateCB");
  printerGrid->addWidget(CollateCB, 2, 0, 1, 2);
  layout->addWidget(printer, 1);
  auto* general = new QGroupBox(QRes(4704), tab);
  auto* generalGrid = new QGridLayout(general);
  PasswordE = Named(new QLineEdit(general), "PasswordE");
  // Never shown, never copied out.
  PasswordE->setEchoMode(QLineEdit::Password);
  generalGrid->addWidget(new QLabel(QRes(4705), general), 0, 0);
  generalGrid->addWidget(PasswordE, 0, 1);
  DoublePassCB = Named(new QCheckBox(QRes(4707), general), "DoublePassCB");
  PrintIfEmptyCB = Named(new QCheckBox(QRes(4708), general), "PrintIfEmptyCB");
  generalGrid->addWidget(DoublePassCB, 1, 0, 1, 2);
  generalGrid->addWidget(PrintIfEmptyCB, 2, 0, 1, 2);
  // Stretching the empty row 3 keeps the password and checkboxes at the top of the group.
  generalGrid->setRowStretch(3, 1);
  layout->addWidget(general, 1);
  return tab;
}

QWidget* TrvlReportEditorForm::BuildInheritTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  auto* group = new QGroupBox(QRes(4723), tab);
  auto* grid = new QGridLayout(group);
  InheritStateL = Named(new QLabel(group), "InheritStateL");
  InheritStateL->setWordWrap(true);
  grid->addWidget(InheritStateL, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QRes(4724), group), 1, 0, 1, 3);
  DontChangeRB = Named(new QRadioButton(QRes(4725), group), "DontChangeRB");
  DetachRB = Named(new QRadioButton(QRes(4726), group), "DetachRB");
  InheritRB = Named(new QRadioButton(QRes(4727), group), "InheritRB");
  grid->addWidget(DontChangeRB, 2, 0, 1, 3);
  grid->addWidget(DetachRB, 3, 0, 1, 3);
  grid->addWidget(InheritRB, 4, 0, 1, 3);
  PathE = Named(new QLineEdit(group), "PathE");
  auto* browse = Named(new QToolButton(group), "PathB");
  browse->setText(QStringLiteral("..."));
  grid->addWidget(new QLabel(QRes(4729), group), 5, 0);
  grid->addWidget(PathE, 5, 1);
  grid->addWidget(browse, 5, 2);
  TemplatesLB = Named(new QListWidget(group), "TemplatesLB");
  TemplatesLB->setViewMode(QListView::IconMode);
  TemplatesLB->setResizeMode(QListView::Adjust);
  grid->addWidget(TemplatesLB, 6, 0, 1, 3);
  layout->addWidget(group);
  // Enter loads the typed folder only when it exists. Otherwise the text stays in the box and the
  // template list is unchanged.
  connect(PathE, &QLineEdit::returnPressed, this, [this] {
    const QString folder = PathE->text().trimmed();
    if (QFileInfo(folder).isDir()) SetTemplateDir(folder.toStdString());
  });
  connect(browse, &QToolButton::clicked, this, [this] {
    // With no chooser installed, the click does nothing.
    const std::string folder = FolderDialog ? FolderDialog(templateDir_) : std::string();
    if (!folder.empty() && QFileInfo(Q(folder)).isDir()) SetTemplateDir(folder);
  });
  // Picking a template selects Inherit. Clearing the list reports row -1, which leaves the radio
  // buttons alone.
  connect(TemplatesLB, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) InheritRB->setChecked(true);
  });
  return tab;
}

QWidget* TrvlReportEditorForm::BuildDescriptionTab() {
  auto* tab = new QWidget(this);
  auto* layout = new QVBoxLayout(tab);
  auto* description = new QGroupBox(QRes(4720), tab);
  auto* grid = new QGridLayout(description);
  NameE = Named(new QLineEdit(description), "NameE");
  AuthorE = Named(new QLineEdit(description), "AuthorE");
  DescriptionM = Named(new QPlainTextEdit(description), "DescriptionM");
  // Tab moves the focus on, so a tab character cannot be typed into the description.
  DescriptionM->setTabChangesFocus(true);
  grid->addWidget(new QLabel(QRes(4710), description), 0, 0);
  grid->addWidget(NameE, 0, 1);
  grid->addWidget(new QLabel(QRes(4713), description), 1, 0);
  grid->addWidget(AuthorE, 1, 1);
  grid->addWidget(new QLabel(QRes(4711), description), 2, 0, Qt::AlignTop);
  grid->addWidget(DescriptionM, 2, 1);
  layout->addWidget(description);
  auto* picture = new QGroupBox(QRes(4712), tab);
  auto* pictureLayout = new QHBoxLayout(picture);
  PictureL = Named(new QLabel(picture), "PictureL");
  // ShowPicture shrinks larger pictures to this fixed 96 by 96 size.
  PictureL->setFixedSize(96, 96);
  PictureL->setAlignment(Qt::AlignCenter);
  PictureL->setFrameShape(QFrame::StyledPanel);
  pictureLayout->addWidget(PictureL);
  auto* browse = Named(new QPushButton(QRes(4722), picture), "BrowseB");
  // Not auto-default, so Enter in the dialog does not open the file chooser.
  browse->setAutoDefault(false);
  pictureLayout->addWidget(browse, 0, Qt::AlignBottom);
  pictureLayout->addStretch();
  connect(browse, &QPushButton::clicked, this, [this] { BrowsePicture(); });
  layout->addWidget(picture);
  auto* version = new QGroupBox(QRes(4721), tab);
  auto* versionGrid = new QGridLayout(version);
  int column = 0;
  // Each tuple holds a label key, the member to set and its object name. Labels and boxes
  // alternate, so the four pairs fill columns 0 to 7 of row 0.
  for (auto [key, box, name] : {std::tuple{4714, &MajorE, "MajorE"}, {4715, &MinorE, "MinorE"},
                                {4716, &ReleaseE, "ReleaseE"}, {4717, &BuildE, "BuildE"}}) {
    *box = Named(new QLineEdit(version), name);
    versionGrid->addWidget(new QLabel(QRes(key), version), 0, column++);
    versionGrid->addWidget(*box, 0, column++);
  }
  CreatedL = Named(new QLabel(version), "CreatedL");
  ModifiedL = Named(new QLabel(version), "ModifiedL");
  versionGrid->addWidget(new QLabel(QRes(4718), version), 1, 0);
  // Each date label spans three columns (1 to 3, and 5 to 7), so the dates line up under the
  // version boxes.
  versionGrid->addWidget(CreatedL, 1, 1, 1, 3);
  versionGrid->addWidget(new QLabel(QRes(4719), version), 1, 4);
  versionGrid->addWidget(ModifiedL, 1, 5, 1, 3);
  layout->addWidget(version);
  return tab;
}

void TrvlReportEditorForm::Fill() {
  // Row 0 stands for the default printer, and Apply turns row 0 back into the default name.
  PrinterLB->addItem(QRes("prDefault"));
  TrvlPrinters& printers = Printers();
  for (int i = 0; i < printers.Count(); ++i) {
    const TrvlCustomPrinter& p = printers.Items(i);
    QString text = Q(p.Name());
    if (!p.Port().empty()) text += QLatin1Char(' ') + QRes("rePrnOnPort") + QLatin1Char(' ') + Q(p.Port());
    PrinterLB->addItem(text);
  }
  const int index = printers.IndexOfName(report_.PrintOptions.Printer);
  // Printer i is shown at row i+1, so index 2 selects row 3. An unknown name gives -1 and selects
  // the default row 0.
  PrinterLB->setCurrentRow(index >= 0 ? index + 1 : 0);
  CopiesE->setText(QString::number(report_.PrintOptions.Copies));
  CollateCB->setChecked(report_.PrintOptions.Collate);
  DoublePassCB->setChecked(report_.EngineOptions.DoublePass);
  PrintIfEmptyCB->setChecked(report_.EngineOptions.PrintIfEmpty);
  PasswordE->setText(Q(report_.ReportOptions.Password));

  // A blank or whitespace-only parent name counts as not inherited. In that case Detach is
  // disabled, because there is nothing to detach from.
  const QString parent = Q(report_.ParentReport()).trimmed();
  if (!parent.isEmpty()) {
    InheritStateL->setText(Q(ResFormat("riInherited", report_.ParentReport())));
  } else {
    InheritStateL->setText(QRes("riNotInherited"));
    DetachRB->setEnabled(false);
  }
  // Keep is preselected, so OK leaves the inheritance alone unless another choice is made.
  DontChangeRB->setChecked(true);
  PathE->setText(Q(templateDir_));
  FillTemplates();

  const TrvlReportOptions& o = report_.ReportOptions;
  NameE->setText(Q(o.Name));
  AuthorE->setText(Q(o.Author));
  QString description = Q(o.Description);
  // The report stores CR LF, and the edit box gets LF. Apply converts back.
  description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  DescriptionM->setPlainText(description);
  MajorE->setText(Q(o.VersionMajor));
  MinorE->setText(Q(o.VersionMinor));
  ReleaseE->setText(Q(o.VersionRelease));
  BuildE->setText(Q(o.VersionBuild));
  // The picture is copied into the dialog, so Browse can change it without touching the report
  // before OK.
  Picture = o.Picture.Picture;
  ShowPicture();
  CreatedL->setText(DateText(o.CreateDate));
  ModifiedL->setText(DateText(o.LastChange));
}

void TrvlReportEditorForm::SetTemplateDir(const std::string& folder) {
  // The folder goes to the active designer options right away, not on OK, so a folder chosen here
  // is kept even after Cancel.
  templateDir_ = folder;
  if (TrvlDesigner* options = TrvlDesigner::Active()) options->TemplateDir = folder;
  PathE->setText(Q(folder));
  FillTemplates();
}

void TrvlReportEditorForm::FillTemplates() {
  // Both lists are cleared first, so a missing or empty folder leaves both empty. Row r of
  // TemplatesLB is always templates_[r], and ChangeInheritance relies on that.
  templates_.clear();
  TemplatesLB->clear();
  if (templateDir_.empty()) return;
  // The extension comes from the designer options, with rvt when there is no active designer.
  const std::string ext = TrvlDesigner::Active() ? TrvlDesigner::Active()->TemplatesExt : "rvt";
  const QDir dir(Q(templateDir_));
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.") + Q(ext)}, QDir::Files))
    templates_.push_back(info.absoluteFilePath().toStdString());
  // Full paths are sorted, and all of them lie in one folder, so the list comes out in file-name
  // order.
  std::sort(templates_.begin(), templates_.end());
  for (const std::string& name : templates_) TemplatesLB->addItem(QFileInfo(Q(name)).fileName());
}

// Detach or inherit; true when the report may take the other settings.
bool TrvlReportEditorForm::ChangeInheritance() {
  if (DontChangeRB->isChecked()) return true;
  const int row = TemplatesLB->currentRow();
  // Inherit with no template selected is handled like Keep, and OK goes on.
  if (InheritRB->isChecked() && (row < 0 || row >= static_cast<int>(templates_.size()))) return true;
  // OnLock is called before any change. From here on, the Reload guard calls OnReload on every way
  // out, whether a return or a caught exception.
  if (OnLock) OnLock();
  struct Reload {
    const std::function<void()>& done;
    ~Reload() {
      if (done) done();
    }
  } reload{OnReload};
  try {
    if (DetachRB->isChecked()) {
      DetachFromBase(report_);
      return true;
    }
    // Back to a report of its own first, so that the new base replaces the old.
    const std::string before = report_.ParentReport();
    if (!before.empty()) DetachFromBase(report_);
    // The row was range-checked above. A false result from InheritFromBase makes Apply stop, and
    // the dialog stays open.
    return InheritFromBase(report_, templates_[static_cast<size_t>(row)], dpAsk, DuplicatesQuestion);
  } catch (const std::exception& e) {
    // On failure the message is shown and false is returned, so Apply writes none of the other
    // options.
    ShowErrorText(e.what());
    return false;
  }
}

bool TrvlReportEditorForm::Apply() {
  bool number = false;
  // toInt fails on empty or non-numeric text. Text such as " 3 " passes once it is trimmed.
  const int copies = CopiesE->text().trimmed().toInt(&number);
  // The count is checked before anything changes, so a bad count leaves the report untouched. The
  // general tab is brought forward so the box is visible.
  if (!number || copies < 1) {
    tabs_->setCurrentIndex(0);
    ShowBadNumber(CopiesE, CopiesE->text());
    return false;
  }
  // The inheritance runs before the other options are written, so the dialog's values go over
  // whatever the inheritance left.
  if (!ChangeInheritance()) return false;
  const int printer = PrinterLB->currentRow();
  // Row 0, or no selection (-1), stores the default printer's name. Row r stores printer r-1 and
  // also makes it the current printer.
  if (printer <= 0) {
    report_.PrintOptions.Printer = Res("prDefault");
  } else {
    report_.PrintOptions.Printer = Printers().Items(printer - 1).Name();
    Printers().SetPrinterIndex(printer - 1);
  }
  report_.PrintOptions.Copies = copies;
  report_.PrintOptions.Collate = CollateCB->isChecked();
  report_.EngineOptions.DoublePass = DoublePassCB->isChecked();
  report_.EngineOptions.PrintIfEmpty = PrintIfEmptyCB->isChecked();
  // When the password box is disabled, both password fields keep their old values.
  if (PasswordE->isEnabled()) {
    report_.ReportOptions.Password = PasswordE->text().toStdString();
    // Set here, so known: taking a snapshot back (undo) does not ask for it.
    report_.ReportOptions.PrevPassword = report_.ReportOptions.Password;
  }
  TrvlReportOptions& o = report_.ReportOptions;
  o.Name = NameE->text().toStdString();
  o.Author = AuthorE->text().toStdString();
  // LF from the edit box becomes CR LF again, the form Fill read.
  o.Description = DescriptionM->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
  o.VersionMajor = MajorE->text().toStdString();
  o.VersionMinor = MinorE->text().toStdString();
  o.VersionRelease = ReleaseE->text().toStdString();
  o.VersionBuild = BuildE->text().toStdString();
  o.Picture.Picture = Picture;
  return true;
}

// Shrunk to the box when larger, never stretched.
void TrvlReportEditorForm::ShowPicture() {
  // An empty picture gives a null image, which clears the label.
  QImage image = Picture.Empty() ? QImage() : QImageFromImage(Picture.Image());
  // The picture is shrunk only when a side is larger than the label: 200x100 becomes 96x48, and
  // 50x50 stays 50x50.
  if (image.width() > PictureL->width() || image.height() > PictureL->height())
    image = image.scaled(PictureL->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  PictureL->setPixmap(QPixmap::fromImage(image));
}

// A picture file replaces the picture; one that cannot be read is named and
// the picture stays.
void TrvlReportEditorForm::BrowsePicture() {
  const std::string file = PictureDialog ? PictureDialog() : std::string();
  // A cancelled chooser or a failed load returns without redrawing.
  if (file.empty() || !LoadPictureFile(file, Picture)) return;
  ShowPicture();
}

bool TrvlReportEditorForm::Execute() { return exec() == QDialog::Accepted; }
