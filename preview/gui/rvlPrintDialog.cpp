/*
 * Builds the print dialog: printer, page range, copies and collation, odd/even pages, order,
 * duplex, and print mode with its sheet paper. The constructor fills the widgets from the report's
 * PrintOptions through ShowOptions. Picking a printer switches the shared printer index at once,
 * and reject restores the index active when the dialog opened. accept checks the range against the
 * built pages, may ask for a .prn file name, and then writes every choice back to PrintOptions.
 * InstallPrintDialogs registers callbacks that show this dialog and the export dialog, and
 * RemovePrintDialogs clears them.
 */
#include "rvlPrintDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "rvlExportDialog.h"
#include "rvlExportFilter.h"
#include "rvlMessageBox.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvs_exception.h"
#include "rvs_format.h"

namespace {

// Looks up user-visible text by key in the shared resources.
QString Res(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// One sheet with the given numbers stacked, drawn at (x, y).
void PaintSheetStack(QPainter& p, int x, int y, const QStringList& numbers) {
  // Drawn last to first, each sheet 6 pixels further down and right, so the first number ends up
  // on top.
  for (int i = numbers.size() - 1; i >= 0; --i) {
    QRect r(x + i * 6, y + i * 6, 22, 28);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.drawText(r, Qt::AlignCenter, numbers[i]);
  }
}

// The picture beside "collate": sets 1-2-3 twice, or each page twice.
QPixmap CollatePicture(bool collate) {
  // Two stacks of three at x = 0 and 56, or three stacks of two at x = 0, 36 and 72. A stack of
  // three spans 34 by 40 pixels.
  QPixmap pm(110, 44);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  if (collate) {
    PaintSheetStack(p, 0, 0, {"1", "2", "3"});
    PaintSheetStack(p, 56, 0, {"1", "2", "3"});
  } else {
    PaintSheetStack(p, 0, 0, {"1", "1"});
    PaintSheetStack(p, 36, 0, {"2", "2"});
    PaintSheetStack(p, 72, 0, {"3", "3"});
  }
  return pm;
}

// A small picture per print mode: a page on a sheet, a big page over four
// sheets, two small pages on one sheet, a page shrunk onto a sheet.
QIcon ModeIcon(TrvlPrintMode mode) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  switch (mode) {
    case pmDefault: p.drawRect(8, 3, 16, 24); break;
    case pmSplit:
      for (int i = 0; i < 4; ++i) p.drawRect(3 + (i % 2) * 13, 3 + (i / 2) * 13, 12, 12);
      break;
    case pmJoin:
      p.drawRect(3, 6, 26, 20);
      p.drawLine(16, 6, 16, 26);
      break;
    case pmScale:
      p.drawRect(4, 3, 22, 26);
      p.setBrush(Qt::lightGray);
      p.drawRect(9, 9, 12, 15);
      break;
  }
  return QIcon(pm);
}

}  // namespace

TrvlPrintDialog::TrvlPrintDialog(TrvlReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setWindowTitle(Res("200"));
  setObjectName("TrvlPrintDialog");
  auto* top = new QVBoxLayout(this);

  // Printer.
  auto* printerBox = new QGroupBox(Res("201"));
  auto* pg = new QGridLayout(printerBox);
  PrintersCB = new QComboBox;
  PropButton = new QPushButton(Res("209"));
  WhereL1 = new QLabel;
  FileCB = new QCheckBox(Res("210"));
  pg->addWidget(new QLabel(Res("212")), 0, 0);
  pg->addWidget(PrintersCB, 0, 1);
  pg->addWidget(PropButton, 0, 2);
  pg->addWidget(new QLabel(Res("208")), 1, 0);
  pg->addWidget(WhereL1, 1, 1);
  pg->addWidget(FileCB, 1, 2);
  top->addWidget(printerBox);

  auto* middle = new QHBoxLayout;
  // Pages.
  auto* pagesBox = new QGroupBox(Res("202"));
  auto* pl = new QGridLayout(pagesBox);
  AllRB = new QRadioButton(Res("3"));
  CurPageRB = new QRadioButton(Res("4"));
  PageNumbersRB = new QRadioButton(Res("5"));
  PageNumbersE = new QLineEdit;
  DescrL = new QLabel(Res("9"));
  DescrL->setWordWrap(true);
  pl->addWidget(AllRB, 0, 0, 1, 2);
  pl->addWidget(CurPageRB, 1, 0, 1, 2);
  pl->addWidget(PageNumbersRB, 2, 0);
  pl->addWidget(PageNumbersE, 2, 1);
  pl->addWidget(DescrL, 3, 0, 1, 2);
  middle->addWidget(pagesBox);
  // Copies.
  auto* copiesBox = new QGroupBox(Res("203"));
  auto* cl = new QGridLayout(copiesBox);
  CopiesE = new QSpinBox;
  // Matches the clamp applied in ShowOptions.
  CopiesE->setRange(1, 9999);
  CollateCB = new QCheckBox(Res("204"));
  CollateImage = new QLabel;
  // Lets eventFilter turn a click on the picture into a toggle of the checkbox.
  CollateImage->installEventFilter(this);
  auto* copiesLabel = new QLabel(Res("205"));
  copiesLabel->setBuddy(CopiesE);
  cl->addWidget(copiesLabel, 0, 0);
  cl->addWidget(CopiesE, 0, 1);
  cl->addWidget(CollateImage, 1, 0);
  cl->addWidget(CollateCB, 1, 1);
  middle->addWidget(copiesBox);
  top->addLayout(middle);

  auto* lower = new QHBoxLayout;
  // Other.
  auto* otherBox = new QGroupBox(Res("207"));
  auto* ol = new QGridLayout(otherBox);
  PrintPagesCB = new QComboBox;
  // The item order must match TrvlPrintPages, since the current index is cast to it in ShowOptions
  // and accept. OrderCB index 1 means reverse, and DuplexCB indexes cast to TrvlDuplexMode.
  for (const char* key : {"ppAll", "ppOdd", "ppEven"}) PrintPagesCB->addItem(Res(key));
  OrderCB = new QComboBox;
  for (const char* key : {"poDirect", "poReverse"}) OrderCB->addItem(Res(key));
  DuplexCB = new QComboBox;
  for (const char* key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"}) DuplexCB->addItem(Res(key));
  ol->addWidget(new QLabel(Res("206")), 0, 0);
  ol->addWidget(PrintPagesCB, 0, 1);
  ol->addWidget(new QLabel(Res("211")), 1, 0);
  ol->addWidget(OrderCB, 1, 1);
  ol->addWidget(new QLabel(Res("216")), 2, 0);
  ol->addWidget(DuplexCB, 2, 1);
  lower->addWidget(otherBox);
  // Print mode.
  auto* modeBox = new QGroupBox(Res("213"));
  auto* ml = new QGridLayout(modeBox);
  PrintModeCB = new QComboBox;
  PrintModeCB->setIconSize(QSize(32, 32));
  const std::pair<TrvlPrintMode, const char*> modes[] = {
      {pmDefault, "pmDefault"}, {pmSplit, "pmSplit"}, {pmJoin, "pmJoin"}, {pmScale, "pmScale"}};
  // The mode is also stored as item data, but currentIndex is what is read as the mode, so this
  // order must match TrvlPrintMode.
  for (const auto& [mode, key] : modes) PrintModeCB->addItem(ModeIcon(mode), Res(key), static_cast<int>(mode));
  PagPageSizeCB = new QComboBox;
  ml->addWidget(PrintModeCB, 0, 0, 1, 2);
  ml->addWidget(new QLabel(Res("214")), 1, 0);
  ml->addWidget(PagPageSizeCB, 1, 1);
  lower->addWidget(modeBox);
  top->addLayout(lower);

  auto* buttons = new QDialogButtonBox;
  OKB = buttons->addButton(Res("1"), QDialogButtonBox::AcceptRole);
  CancelB = buttons->addButton(Res("2"), QDialogButtonBox::RejectRole);
  OKB->setDefault(true);
  top->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The printers, the current one selected.
  TrvlPrinters& printers = Printers();
  for (const std::string& name : printers.PrinterNames()) PrintersCB->addItem(Q(name));
  oldPrinter_ = printers.PrinterIndex();
  // Taller list rows on screens above 96 logical dpi.
  if (QApplication::primaryScreen() && QApplication::primaryScreen()->logicalDotsPerInch() > 96)
    PrintersCB->setStyleSheet("QComboBox QAbstractItemView::item { min-height: 19px; }");
  // Runs before the signal is connected; SelectPrinter syncs the combo itself.
  SelectPrinter(oldPrinter_);
  connect(PrintersCB, &QComboBox::currentIndexChanged, this, [this](int i) { SelectPrinter(i); });
  // When the printer's properties dialog is confirmed, the duplex box follows the printer's
  // duplex. Any other value leaves the box unchanged.
  connect(PropButton, &QPushButton::clicked, this, [this] {
    TrvlCustomPrinter& p = Printers().Printer();
    if (!p.PropertiesDlg()) return;
    switch (p.Duplex()) {
      case ddSimplex: DuplexCB->setCurrentIndex(dmSimplex); break;
      case ddVertical: DuplexCB->setCurrentIndex(dmVertical); break;
      case ddHorizontal: DuplexCB->setCurrentIndex(dmHorizontal); break;
      default: break;
    }
  });
  connect(CollateCB, &QCheckBox::toggled, this, [this] { PaintCollate(); });
  // Typing a range selects the range option.
  connect(PageNumbersE, &QLineEdit::textEdited, this, [this] { PageNumbersRB->setChecked(true); });
  connect(PageNumbersRB, &QRadioButton::clicked, this, [this] { PageNumbersE->setFocus(); });
  connect(PrintModeCB, &QComboBox::currentIndexChanged, this, [this] { ApplyModeRule(); });
  if (QApplication::isRightToLeft()) setLayoutDirection(Qt::RightToLeft);
  // Replaceable file prompt; an empty name means the user cancelled.
  AskFileName = [this] {
    return QFileDialog::getSaveFileName(this, Res("507"), QString(), QStringLiteral("*.prn"));
  };
  // Last, because it reads and sets widgets created above.
  ShowOptions();
}

TrvlDuplexMode TrvlPrintDialog::DuplexMode() const { return static_cast<TrvlDuplexMode>(DuplexCB->currentIndex()); }
void TrvlPrintDialog::SetDuplexMode(TrvlDuplexMode mode) { DuplexCB->setCurrentIndex(static_cast<int>(mode)); }

// Copies are clamped to the spin box's range. An empty PageNumbers selects "all", since "current
// page" is never restored. ApplyModeRule runs before the saved sheet paper is restored, so its
// code-9 default is overridden when the printer lists the saved code.
void TrvlPrintDialog::ShowOptions() {
  const TrvlPrintOptions& o = report_.PrintOptions;
  CopiesE->setValue(std::clamp(o.Copies, 1, 9999));
  CollateCB->setChecked(o.Collate);
  PaintCollate();
  if (!o.PageNumbers.empty()) {
    PageNumbersRB->setChecked(true);
    PageNumbersE->setText(Q(o.PageNumbers));
  } else {
    AllRB->setChecked(true);
  }
  PrintPagesCB->setCurrentIndex(static_cast<int>(o.PrintPages));
  OrderCB->setCurrentIndex(o.Reverse ? 1 : 0);
  PrintModeCB->setCurrentIndex(static_cast<int>(o.PrintMode));
  DuplexCB->setCurrentIndex(static_cast<int>(o.Duplex));
  ApplyModeRule();
  if (o.PrintMode != pmDefault) {
    int i = PagPageSizeCB->findData(o.PrintOnSheet);
    if (i >= 0) PagPageSizeCB->setCurrentIndex(i);
  }
}

// Out-of-range indexes are ignored. The sheet paper's code is remembered, the shared printer is
// switched, and the combo is synced without re-entering through its signal. The paper list is
// rebuilt with "default" first, and the remembered paper is reselected if the new printer has it;
// otherwise "default" is chosen. The blocker on PagPageSizeCB lasts to the end, including
// ApplyModeRule.
void TrvlPrintDialog::SelectPrinter(int index) {
  TrvlPrinters& printers = Printers();
  if (index < 0 || index >= printers.Count()) return;
  const int keep = PagPageSizeCB->currentData().isValid() ? PagPageSizeCB->currentData().toInt() : -1;
  printers.SetPrinterIndex(index);
  if (PrintersCB->currentIndex() != index) {
    QSignalBlocker block(PrintersCB);
    PrintersCB->setCurrentIndex(index);
  }
  TrvlCustomPrinter& p = printers.Printer();
  WhereL1->setText(Q(p.Port()));
  // The sheet papers: the printer's own, not the custom one, after "default".
  QSignalBlocker block(PagPageSizeCB);
  PagPageSizeCB->clear();
  PagPageSizeCB->addItem(Res("pgDefault"), kCustomPaper);
  for (int i = 0; i < p.PaperList().Count(); ++i)
    if (p.PaperList().Code(i) != kCustomPaper) PagPageSizeCB->addItem(Q(p.PaperList().Name(i)), p.PaperList().Code(i));
  const int again = keep >= 0 ? PagPageSizeCB->findData(keep) : -1;
  PagPageSizeCB->setCurrentIndex(again >= 0 ? again : 0);
  ApplyModeRule();
}

// The default mode forces the sheet paper to "default" and disables the box. Other modes enable it
// and, when it shows "default", switch to the code-9 paper if the printer lists it.
void TrvlPrintDialog::ApplyModeRule() {
  if (PrintModeCB->currentIndex() == pmDefault) {
    PagPageSizeCB->setCurrentIndex(0);
    PagPageSizeCB->setEnabled(false);
    return;
  }
  PagPageSizeCB->setEnabled(true);
  if (PagPageSizeCB->currentIndex() <= 0) {
    int a4 = PagPageSizeCB->findData(9);
    if (a4 >= 0) PagPageSizeCB->setCurrentIndex(a4);
  }
}

void TrvlPrintDialog::PaintCollate() { CollateImage->setPixmap(CollatePicture(CollateCB->isChecked())); }

bool TrvlPrintDialog::eventFilter(QObject* watched, QEvent* event) {
  // Consumes the release on the collate picture so it acts as a click on the checkbox.
  if (watched == CollateImage && event->type() == QEvent::MouseButtonRelease) {
    CollateCB->toggle();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TrvlPrintDialog::accept() {
  TrvlCustomPreviewPages& pages = report_.PreviewPages();
  std::string range;
  // Current page uses the shown page, at least 1; "all" leaves the range empty.
  if (CurPageRB->isChecked()) range = std::to_string(std::max(1, pages.ShownPage));
  else if (PageNumbersRB->isChecked()) range = PageNumbersE->text().toStdString();
  // A range that cannot be read is shown here, with the dialog still open.
  // So is one that names no page to print (beyond the last page, or only
  // pages of the other parity): printing it would do nothing without a word.
  auto refuse = [this](const std::string& message) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError").toStdString(), message);
    PageNumbersRB->setChecked(true);
    PageNumbersE->setFocus();
    PageNumbersE->selectAll();
  };
  try {
    // ParsePageNumbers throws on text it cannot read. With no built pages, the check for a
    // selected page is skipped.
    const TrvlPageFilter filter = ParsePageNumbers(range, pages.Count());
    const int parity = PrintPagesCB->currentIndex();
    if (pages.Count() > 0 && !SelectsAnyPage(filter, parity, pages.Count())) {
      refuse(Format(Res("clNoPagesInRange").toStdString(), {Variant(static_cast<int64_t>(pages.Count()))}));
      return;
    }
  } catch (const Exception&) {
    // The parser's own message is English; the user reads which range failed.
    QString message = Res("clBadPageNumbers");
    // The resource text's %s is replaced by the range as typed.
    message.replace(QStringLiteral("%s"), QString::fromStdString(range));
    refuse(message.toStdString());
    return;
  }
  TrvlCustomPrinter& printer = Printers().Printer();
  std::string file;
  if (FileCB->isChecked()) {
    QString name = AskFileName ? AskFileName() : QString();
    if (name.isEmpty()) {
      // Cancelling the file prompt cancels the whole dialog, which also restores the previous
      // printer.
      reject();
      return;
    }
    if (!name.endsWith(".prn", Qt::CaseInsensitive)) name += ".prn";
    file = name.toStdString();
  }
  // An empty name is passed when not printing to a file.
  printer.SetOutputFileName(file);
  TrvlPrintOptions& o = report_.PrintOptions;
  o.OutputFileName = file;
  o.Printer = printer.Name();
  o.Copies = CopiesE->value();
  o.Collate = CollateCB->isChecked();
  o.PageNumbers = range;
  o.PrintPages = static_cast<TrvlPrintPages>(PrintPagesCB->currentIndex());
  o.Duplex = DuplexMode();
  o.Reverse = OrderCB->currentIndex() == 1;
  o.PrintMode = static_cast<TrvlPrintMode>(PrintModeCB->currentIndex());
  o.PrintOnSheet = PagPageSizeCB->currentData().toInt();
  QDialog::accept();
}

void TrvlPrintDialog::reject() {
  // Undoes every printer switch SelectPrinter made while the dialog was open.
  Printers().SetPrinterIndex(oldPrinter_);
  QDialog::reject();
}

void InstallPrintDialogs() {
  // The duplex mode goes in as the dialog's start value and comes back only when the dialog is
  // closed with OK.
  SetPrintDialog([](TrvlReport& report, TrvlDuplexMode& duplex) {
    TrvlPrintDialog dialog(report, QApplication::activeWindow());
    dialog.SetDuplexMode(duplex);
    if (dialog.exec() != QDialog::Accepted) return false;
    duplex = dialog.DuplexMode();
    return true;
  });
  SetExportDialog([](TrvlCustomExportFilter& filter) {
    TrvlExportDialog dialog(filter, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
  });
}

void RemovePrintDialogs() {
  // Clears both callbacks registered by InstallPrintDialogs.
  SetPrintDialog(nullptr);
  SetExportDialog(nullptr);
}
