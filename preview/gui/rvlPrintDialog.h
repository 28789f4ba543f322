#pragma once
// The print dialog: printer and its properties, print to file, page range,
// copies and collation (with a picture that follows the check box), odd or
// even pages, order, duplex, print mode and the sheet paper of the modes
// that need one. OK writes the report's print options; Cancel selects the
// printer that was current before again. A page range that is not valid is
// shown and keeps the dialog open.
#include <QDialog>
#include <functional>

#include "rvlPaper.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TrvlReport;

class TrvlPrintDialog : public QDialog {
 public:
  explicit TrvlPrintDialog(TrvlReport& report, QWidget* parent = nullptr);

  // The duplex choice (in before showing, out after OK).
  TrvlDuplexMode DuplexMode() const;
  void SetDuplexMode(TrvlDuplexMode mode);

  // Asks for the print file (FileCB); replaced by tests. Empty: cancelled.
  std::function<QString()> AskFileName;

  QComboBox* PrintersCB;
  QPushButton* PropButton;
  QLabel* WhereL1;
  QCheckBox* FileCB;
  QRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  QLineEdit* PageNumbersE;
  QLabel* DescrL;
  QSpinBox* CopiesE;
  QCheckBox* CollateCB;
  QLabel* CollateImage;
  QComboBox *PrintPagesCB, *OrderCB, *DuplexCB, *PrintModeCB, *PagPageSizeCB;
  QPushButton *OKB, *CancelB;

  void accept() override;
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowOptions();
  void SelectPrinter(int index);
  void ApplyModeRule();
  void PaintCollate();

  TrvlReport& report_;
  int oldPrinter_ = -1;
};

// Makes TrvlPrintDialog the print dialog of printing (SetPrintDialog), and a
// save-file dialog the dialog of export filters that write files
// (SetExportDialog). RemovePrintDialogs undoes it.
void InstallPrintDialogs();
void RemovePrintDialogs();
