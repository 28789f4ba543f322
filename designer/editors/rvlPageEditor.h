#pragma once
// The page settings dialog of the designer: paper, orientation, margins and
// trays on its first tab, columns, duplex and the page options on the
// second. It edits one report page (and, on OK, the pages of the subreports
// on it); lengths show in the designer's unit. OK checks every box first:
// a text that is no number or a setting out of range is named in a message
// and nothing is applied.
#include <QDialog>

#include "rvlPageEditorRules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TrvlPageEditorForm : public QDialog {
 public:
  // `units`: the designer's unit (TrvlRulerUnits).
  TrvlPageEditorForm(TrvlReportPage& page, int units, QWidget* parent = nullptr);
  // Runs the dialog; true when OK applied the settings.
  bool Execute();
  // What OK does: reads and checks the boxes, then applies them. False (with
  // a message, nothing applied) when a box is wrong.
  bool Apply();

  QTabWidget* Tabs() const { return tabs_; }
  QComboBox *SizeCB = nullptr, *FirstBinCB = nullptr, *OtherBinCB = nullptr, *DuplexCB = nullptr;
  QLineEdit *WidthE = nullptr, *HeightE = nullptr;
  QLineEdit *LeftE = nullptr, *TopE = nullptr, *RightE = nullptr, *BottomE = nullptr;
  QRadioButton *PortraitRB = nullptr, *LandscapeRB = nullptr;
  QSpinBox* ColumnsE = nullptr;
  QLineEdit* ColumnWidthE = nullptr;
  QPlainTextEdit* PositionsM = nullptr;
  QCheckBox *PrintOnPrevCB = nullptr, *MirrorCB = nullptr, *LargeHeightCB = nullptr, *EndlessWidthCB = nullptr,
            *EndlessHeightCB = nullptr;
  QLabel* OrientationPicture = nullptr;

 private:
  void BuildPaperTab(QWidget* tab);
  void BuildOptionsTab(QWidget* tab);
  void Fill();
  void SizeOrOrientationChanged();
  void ColumnsChanged();
  QString Show(double mm, bool vertical) const;
  // False (message shown, box focused) when the box holds no number.
  bool Read(QLineEdit* box, bool vertical, double& mm) const;
  TrvlReportPage& page_;
  int units_;
  QTabWidget* tabs_ = nullptr;
  bool filling_ = false;
  TrvlPrinterOrientation shownOrientation_ = poPortrait;
};
