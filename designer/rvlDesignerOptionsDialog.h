#pragma once
// View > Options: the settings of the designer a user changes while working
// (unit, grid steps, grid display and snapping, band captions, free band
// placement and the gap between stacked bands, edit after insert). The
// dialog edits a copy of the values; OK checks them and keeps the dialog
// open on a value it cannot take.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

struct TrvlDesignerOptionValues {
  int Units = 0;  // TrvlRulerUnits: cm, inches, pixels, characters
  // Grid steps: centimetres, inches, pixels, pixels on dialog pages.
  double Grid[4] = {0.1, 0.1, 4, 4};
  bool ShowGrid = true;
  bool AlignToGrid = true;
  bool ShowBandCaptions = true;
  bool FreeBands = false;
  int BandsGap = 4;
  bool EditAfterInsert = false;
};

class TrvlDesignerOptionsDialog : public QDialog {
 public:
  explicit TrvlDesignerOptionsDialog(const TrvlDesignerOptionValues& values, QWidget* parent = nullptr);
  // The values as the dialog holds them (after OK: as checked).
  const TrvlDesignerOptionValues& Values() const { return values_; }

  QComboBox* UnitsBox = nullptr;
  QLineEdit* GridEdit[4] = {};
  QCheckBox* ShowGridCB = nullptr;
  QCheckBox* AlignToGridCB = nullptr;
  QCheckBox* BandCaptionsCB = nullptr;
  QCheckBox* FreeBandsCB = nullptr;
  QSpinBox* BandsGapSE = nullptr;
  QCheckBox* EditAfterInsertCB = nullptr;

  void accept() override;

 private:
  TrvlDesignerOptionValues values_;
};
