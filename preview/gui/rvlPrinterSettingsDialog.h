#pragma once
// The printer's settings dialog: paper, orientation, copies, paper source and
// duplex of one printer's settings record, and the printer's adjustment for
// pre-printed paper (offset and scale, kept in the user's settings when the
// dialog is confirmed) with a button that prints the calibration page. InstallPrinterGuiHooks() makes it
// the print system's settings dialog and shows the core's message boxes as
// real message boxes.
#include <QDialog>
#include <string>
#include <vector>

#include "rvlPrintSystem.h"
#include "rvlPrinterAdjust.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TrvlPrinterSettingsDialog : public QDialog {
 public:
  // `papers` and `bins` are the printer's own lists; the record's current
  // paper and bin are selected (added when the lists lack them).
  TrvlPrinterSettingsDialog(const std::string& printer, const TrvlDevMode& mode, const std::vector<TrvlCodedName>& papers,
                            const std::vector<TrvlCodedName>& bins, QWidget* parent = nullptr);
  // The record with the choices made; fields that changed are marked set.
  TrvlDevMode Mode() const;
  // The adjustment as the dialog shows it.
  TrvlPrinterAdjust Adjust() const;
  // Keeps the adjustment for the printer, then closes.
  void accept() override;

  QComboBox* PaperBox() const { return paper_; }
  QComboBox* BinBox() const { return bin_; }
  QComboBox* DuplexBox() const { return duplex_; }
  QRadioButton* LandscapeButton() const { return landscape_; }
  QSpinBox* CopiesBox() const { return copies_; }
  QDoubleSpinBox* OffsetXBox() const { return offsetX_; }
  QDoubleSpinBox* OffsetYBox() const { return offsetY_; }
  QDoubleSpinBox* ScaleBox() const { return scale_; }  // per cent
  QPushButton* CalibrationButton() const { return calibrate_; }

 private:
  void PrintCalibration();

  std::string printer_;
  TrvlDevMode mode_;
  QComboBox* paper_;
  QComboBox* bin_;
  QComboBox* duplex_;
  QRadioButton* portrait_;
  QRadioButton* landscape_;
  QSpinBox* copies_;
  QDoubleSpinBox* offsetX_;
  QDoubleSpinBox* offsetY_;
  QDoubleSpinBox* scale_;
  QPushButton* calibrate_;
};

// Installs the widget implementations of the core's hooks: message boxes and
// the printer settings dialog. Called once at start-up by the application.
void InstallPrinterGuiHooks();
// Removes them again (shut-down, tests).
void RemovePrinterGuiHooks();
