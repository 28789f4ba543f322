/*
 * Builds the settings dialog for one printer from its settings record and the device's own paper
 * and bin lists, and hands the edited record back through Mode(), where only fields whose value
 * changed get their flag set. The pre-printed paper adjustment is loaded by printer name when the
 * dialog is built, edited as millimetres and per cent, and stored again only by accept(). The
 * lower part supplies the core's two hooks: a message box that maps the core's button flags to Qt
 * buttons and back, and a settings function that gathers the device lists, runs the dialog modally
 * and copies the record out only when OK is pressed.
 */
#include "rvlPrinterSettingsDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "rvlPrinter.h"
#include "rvlRes.h"
#include "rvlMessageBox.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Fills a combo box with names and codes and selects `current`, adding an
// entry for it when the list lacks it (a setting the printer does not report
// still survives the dialog).
void FillCodes(QComboBox* box, const std::vector<TrvlCodedName>& items, int current, const QString& fallbackName) {
  // Each entry keeps the printer's numeric code as item data, so findData and currentData work on
  // codes while the text shown stays free.
  for (const TrvlCodedName& item : items) box->addItem(Q(item.Name), item.Code);
  int index = box->findData(current);
  // Example: the record holds paper code 256 and the printer lists only 1 and 9; 256 is appended
  // under the fallback name and selected, so Mode() reads 256 back and leaves that field
  // unflagged.
  if (index < 0) {
    box->addItem(fallbackName, current);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

}  // namespace

TrvlPrinterSettingsDialog::TrvlPrinterSettingsDialog(const std::string& printer, const TrvlDevMode& mode,
                                                     const std::vector<TrvlCodedName>& papers,
                                                     const std::vector<TrvlCodedName>& bins, QWidget* parent)
    : QDialog(parent), printer_(printer), mode_(mode) {
  setWindowTitle(QStringLiteral("属性 - ") + Q(printer));
  paper_ = new QComboBox(this);
  FillCodes(paper_, papers, mode.PaperSize, QString::fromStdString(TrvlResources::Instance().Get("prCustom")));
  portrait_ = new QRadioButton(QStringLiteral("纵向"), this);
  landscape_ = new QRadioButton(QStringLiteral("横向"), this);
  (mode.Orientation == 2 ? landscape_ : portrait_)->setChecked(true);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(portrait_);
  orientation->addWidget(landscape_);
  copies_ = new QSpinBox(this);
  copies_->setRange(1, 9999);
  // The box starts at 1, so a record holding 0 or a negative copy count is shown as 1; if the user
  // then confirms, Mode() sees 1 as a change and flags it.
  copies_->setValue(std::max(1, mode.Copies));
  bin_ = new QComboBox(this);
  // The automatic bin is always the first entry, ahead of the printer's own bins, so it stays
  // selectable even when the device reports no bins.
  std::vector<TrvlCodedName> allBins{{kAutoBin, TrvlResources::Instance().Get("prDefault")}};
  allBins.insert(allBins.end(), bins.begin(), bins.end());
  FillCodes(bin_, allBins, mode.DefaultSource, QString::number(mode.DefaultSource));
  duplex_ = new QComboBox(this);
  // The duplex list is fixed rather than asked of the device; a code outside these three is kept
  // under its number by FillCodes.
  FillCodes(duplex_, {{ddSimplex, "单面"}, {ddVertical, "双面，长边翻转"}, {ddHorizontal, "双面，短边翻转"}}, mode.Duplex,
            QString::number(mode.Duplex));

  // Pre-printed paper: where this printer puts the page, measured on the
  // calibration page.
  const TrvlPrinterAdjust adjust = LoadPrinterAdjust(printer);
  // Both offset boxes share one range, symmetric around zero, with 0.5 mm steps and one decimal.
  auto millimetres = [this](double value) {
    auto* box = new QDoubleSpinBox(this);
    box->setRange(-TrvlPrinterAdjust::kMaxOffset, TrvlPrinterAdjust::kMaxOffset);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
  };
  offsetX_ = millimetres(adjust.OffsetX);
  offsetY_ = millimetres(adjust.OffsetY);
  scale_ = new QDoubleSpinBox(this);
  // Scale is stored as a factor but edited in per cent: a stored 1.0 shows as 100.0 %, and the
  // limits are multiplied the same way.
  scale_->setRange(TrvlPrinterAdjust::kMinScale * 100, TrvlPrinterAdjust::kMaxScale * 100);
  scale_->setDecimals(1);
  scale_->setSuffix(QStringLiteral(" %"));
  scale_->setValue(adjust.Scale * 100);
  calibrate_ = new QPushButton(Q(TrvlResources::Instance().Get("prCalibration")), this);
  connect(calibrate_, &QPushButton::clicked, this, [this] { PrintCalibration(); });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("纸张"), paper_);
  form->addRow(QStringLiteral("方向"), orientation);
  form->addRow(QStringLiteral("份数"), copies_);
  form->addRow(QStringLiteral("纸张来源"), bin_);
  form->addRow(QStringLiteral("双面打印"), duplex_);
  form->addRow(Q(TrvlResources::Instance().Get("prOffsetX")), offsetX_);
  form->addRow(Q(TrvlResources::Instance().Get("prOffsetY")), offsetY_);
  form->addRow(Q(TrvlResources::Instance().Get("prScale")), scale_);
  form->addRow(QString(), calibrate_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

TrvlDevMode TrvlPrinterSettingsDialog::Mode() const {
  TrvlDevMode m = mode_;
  // Sets the flag bit only when the value differs from the record, so an untouched dialog returns
  // the record with Fields exactly as it came in. Example: Copies 1 in the record and 3 in the box
  // gives Copies 3 and adds dmfCopies.
  auto change = [&m](int& field, int value, unsigned bit) {
    if (field == value) return;
    field = value;
    m.Fields |= bit;
  };
  change(m.PaperSize, paper_->currentData().toInt(), dmfPaperSize);
  // Writes back 2 for landscape and 1 for portrait, the same codes the constructor reads.
  change(m.Orientation, landscape_->isChecked() ? 2 : 1, dmfOrientation);
  change(m.Copies, copies_->value(), dmfCopies);
  change(m.DefaultSource, bin_->currentData().toInt(), dmfDefaultSource);
  change(m.Duplex, duplex_->currentData().toInt(), dmfDuplex);
  return m;
}

TrvlPrinterAdjust TrvlPrinterSettingsDialog::Adjust() const {
  TrvlPrinterAdjust a;
  a.OffsetX = offsetX_->value();
  a.OffsetY = offsetY_->value();
  // Example: the box shows 98.5 %, giving a factor of 0.985 before Clamped() bounds all three
  // values.
  a.Scale = scale_->value() / 100;
  return a.Clamped();
}

void TrvlPrinterSettingsDialog::accept() {
  // The adjustment is stored before the dialog closes; Cancel goes through QDialog::reject and
  // stores nothing.
  SavePrinterAdjust(printer_, Adjust());
  QDialog::accept();
}

// Printed with the values shown, so a correction can be tried before it is kept.
void TrvlPrinterSettingsDialog::PrintCalibration() {
  TrvlPrinters& printers = Printers();
  const int index = printers.IndexOfName(printer_);
  // A name the printer list no longer knows prints nothing and shows no message.
  if (index < 0) return;
  TrvlCustomPrinter& printer = printers.Items(index);
  // The printer is set up on first use, so the calibration page can be printed before anything
  // else has used this printer.
  if (!printer.Initialized()) printer.InitPrinter();
  if (!PrintCalibrationPage(printer, Adjust())) {
    const std::string reason = printer.LastError();
    // The printer's own error text, when it has one, follows the general message on a new line.
    QMessageBox::warning(this, windowTitle(),
                         Q(TrvlResources::Instance().Get("prCalibrationFailed") + (reason.empty() ? "" : "\n" + reason)));
  }
}

// ---------------------------------------------------------------------------
// Hooks

namespace {

class TrvlWidgetMessageBoxes : public TrvlMessageBoxHook {
 public:
  int Show(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons) override {
    // The kind's integer value indexes this array, so the order of TrvlMsgKind must stay
    // Information, Warning, Critical, Question.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Question};
    QMessageBox box(icons[static_cast<int>(kind)], Q(caption), Q(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    struct Button {
      int flag;
      QMessageBox::StandardButton qt;
      const char* text;
      int result;
    } const all[] = {{mbYes, QMessageBox::Yes, "是", mrYes},
                     {mbNo, QMessageBox::No, "否", mrNo},
                     {mbOK, QMessageBox::Ok, "确定", mrOk},
                     {mbCancel, QMessageBox::Cancel, "取消", mrCancel}};
    // Buttons are added in this table's order, one for each flag set in `buttons`.
    for (const Button& b : all)
      if (buttons & b.flag) box.addButton(b.qt)->setText(QString::fromUtf8(b.text));
    // A call without any known flag still gets an OK button, so the box can always be closed.
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    int clicked = box.exec();
    // exec() returns the standard button clicked, which is mapped back to the core's result code.
    for (const Button& b : all)
      if (clicked == b.qt) return b.result;
    return (buttons & mbCancel) ? mrCancel : mrNone;  // closed with Escape or the window button
  }
};

// One static instance serves every call; the hook keeps only its address.
TrvlWidgetMessageBoxes gMessageBoxes;

bool ShowSettingsDialog(const std::string& printer, TrvlDevMode& mode) {
  std::vector<TrvlCodedName> papers, bins;
  // Without a print system, or when the device cannot be opened, both lists stay empty and the
  // dialog shows only the record's own paper and bin, added by FillCodes.
  if (TrvlPrintSystem* system = GetPrintSystem()) {
    if (std::unique_ptr<TrvlPrintDevice> device = system->Open(printer)) {
      papers = device->Papers();
      bins = device->Bins();
    }
  }
  TrvlPrinterSettingsDialog dialog(printer, mode, papers, bins, QApplication::activeWindow());
  // On Cancel the caller's record is left untouched and false is returned.
  if (dialog.exec() != QDialog::Accepted) return false;
  mode = dialog.Mode();
  return true;
}

}  // namespace

void InstallPrinterGuiHooks() {
  SetMessageBoxHook(&gMessageBoxes);
  SetPrinterSettingsDialog(ShowSettingsDialog);
}

void RemovePrinterGuiHooks() {
  SetMessageBoxHook(nullptr);
  SetPrinterSettingsDialog(nullptr);
}
