#pragma once
// The system-text dialog: a system variable, an aggregate call or a plain
// text for a system text object; in aggregate mode (the text editor's Insert
// Aggregate) only the aggregate part shows.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TrvlPage;
class TrvlReport;

// The parts of an aggregate call as the dialog collects them.
struct TrvlAggregateParts {
  std::string Function = "SUM";
  std::string DataSet, Field;  // used when Expression is empty
  std::string Expression;
  std::string Band;
  bool CountInvisible = false, RunningTotal = false;
};

// "SUM(<Source."Field">,Band,n)" and the like, without square brackets:
// COUNT takes the band only; n (1 invisible bands, 2 running total, 3 both)
// follows the band, and is left out when 0.
std::string AggregateText(const TrvlAggregateParts& parts);

// An object's text without the line break that ends it (when it has one).
std::string WithoutTrailingBreak(const std::string& text);

class TrvlSysMemoEditorForm : public QDialog {
 public:
  // `page` gives the data bands to choose from (may be null).
  TrvlSysMemoEditorForm(const TrvlReport* report, TrvlPage* page, QWidget* parent = nullptr);
  // In: the object's text and the mode. Out after OK: the new text.
  std::string Text;
  bool AggregateOnly = false;
  bool Execute();

  std::function<std::string(const std::string&)> ExpressionDialog;

  QRadioButton* SystemMode() const { return systemRB_; }
  QRadioButton* AggregateMode() const { return aggregateRB_; }
  QRadioButton* TextMode() const { return textRB_; }
  QComboBox* SystemBox() const { return systemCB_; }
  QComboBox* FunctionBox() const { return functionCB_; }
  QComboBox* BandBox() const { return bandCB_; }
  QComboBox* DataSetBox() const { return dataSetCB_; }
  QComboBox* FieldBox() const { return fieldCB_; }
  QLineEdit* ExpressionEdit() const { return expressionE_; }
  QCheckBox* InvisibleBox() const { return invisibleCB_; }
  QCheckBox* RunningBox() const { return runningCB_; }
  QLineEdit* TextEdit() const { return textE_; }
  QLabel* Sample() const { return sample_; }
  // The aggregate text of the controls.
  std::string Aggregate() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FillFields();
  void UpdateSample();
  const TrvlReport* report_;
  TrvlPage* page_;
  bool shown_ = false;
  QRadioButton* systemRB_ = nullptr;
  QRadioButton* aggregateRB_ = nullptr;
  QRadioButton* textRB_ = nullptr;
  QGroupBox* systemGroup_ = nullptr;
  QGroupBox* textGroup_ = nullptr;
  QGroupBox* aggregateGroup_ = nullptr;
  QComboBox* systemCB_ = nullptr;
  QComboBox* functionCB_ = nullptr;
  QComboBox* bandCB_ = nullptr;
  QComboBox* dataSetCB_ = nullptr;
  QComboBox* fieldCB_ = nullptr;
  QLineEdit* expressionE_ = nullptr;
  QCheckBox* invisibleCB_ = nullptr;
  QCheckBox* runningCB_ = nullptr;
  QLineEdit* textE_ = nullptr;
  QLabel* sample_ = nullptr;
  std::vector<std::string> bandSources_;  // the data source of each band entry ("" for none or a user source)
};
