#pragma once
// The preview's page settings dialog: paper size, orientation and margins of
// one built page, and whether the change applies to every page.
#include <QDialog>
#include <QPixmap>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TrvlReport;
class TrvlReportPage;

class TrvlPageSettingsForm : public QDialog {
 public:
  TrvlPageSettingsForm(QWidget* parent, TrvlReport& report, TrvlReportPage& page);
  QComboBox* SizeCB = nullptr;
  QLineEdit *WidthE = nullptr, *HeightE = nullptr;
  QRadioButton *PortraitRB = nullptr, *LandscapeRB = nullptr;
  QLineEdit *MarginLeftE = nullptr, *MarginTopE = nullptr, *MarginRightE = nullptr, *MarginBottomE = nullptr;
  QRadioButton *ApplyToCurRB = nullptr, *ApplyToAllRB = nullptr;
  QLabel* OrientationPicture = nullptr;
  bool Inches() const { return inches_; }
  // Writes the boxes into the page; false (with a message) when a box does
  // not hold a number.
  bool Apply();
  // Shows the dialog on `page`; true when it was closed with OK.
  static bool Edit(QWidget* parent, TrvlReport& report, TrvlReportPage& page, bool& applyToAll);

  // A length as the boxes show it: two decimals when it has a fraction.
  static QString FormatLength(double value);
  // Reads a box: "," and "." are both the decimal separator, blanks are
  // dropped. False when the text is no number.
  static bool ReadLength(const QString& text, double& value);
  // A sheet drawn upright or on its side, beside the orientation buttons.
  static QPixmap SheetPicture(bool landscape);

 private:
  void PaperOrOrientationChanged();
  void ShowOrientationPicture();
  QString Show(double mm) const;
  bool Read(QLineEdit* box, double& mm) const;
  TrvlReport& report_;
  TrvlReportPage& page_;
  bool inches_ = false;
  bool filling_ = false;
};
