#pragma once
// The band dialogs: the data band editor (data source and record count) and
// the group editor (what a group header breaks on, and its options). Both
// write into the band on OK only.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class TrvlDataBand;
class TrvlDataSet;
class TrvlGroupHeader;
class TrvlReport;

// A condition of the form Source."Field" whose source the report knows: the
// source's user name and the field. False for anything else.
bool SplitFieldCondition(const TrvlReport& report, const std::string& condition, std::string& source,
                         std::string& field);

class TrvlDataBandEditorForm : public QDialog {
 public:
  TrvlDataBandEditorForm(TrvlDataBand& band, TrvlReport& report, QWidget* parent = nullptr);
  bool Execute();
  QListWidget* Sources() const { return list_; }
  QSpinBox* RowCountBox() const { return rowCount_; }

 protected:
  void done(int result) override;

 private:
  TrvlDataBand& band_;
  QListWidget* list_ = nullptr;
  QSpinBox* rowCount_ = nullptr;
  std::vector<TrvlDataSet*> sources_;  // parallel to the list after its first entry
};

class TrvlGroupEditorForm : public QDialog {
 public:
  TrvlGroupEditorForm(TrvlGroupHeader& group, TrvlReport& report, QWidget* parent = nullptr);
  bool Execute();
  std::function<std::string(const std::string&)> ExpressionDialog;

  QRadioButton* FieldMode() const { return fieldRB_; }
  QRadioButton* ExpressionMode() const { return expressionRB_; }
  QComboBox* DataSetBox() const { return dataSetCB_; }
  QComboBox* FieldBox() const { return fieldCB_; }
  QLineEdit* ExpressionEdit() const { return expressionE_; }
  QCheckBox* KeepTogetherBox() const { return keepTogether_; }
  QCheckBox* NewPageBox() const { return newPage_; }
  QCheckBox* OutlineBox() const { return outline_; }
  QCheckBox* DrillDownBox() const { return drillDown_; }
  QCheckBox* ResetPageNumbersBox() const { return resetPages_; }
  // The condition the controls make.
  std::string Condition() const;

 protected:
  void done(int result) override;

 private:
  void FillFields();
  TrvlGroupHeader& group_;
  TrvlReport& report_;
  QRadioButton* fieldRB_ = nullptr;
  QRadioButton* expressionRB_ = nullptr;
  QComboBox* dataSetCB_ = nullptr;
  QComboBox* fieldCB_ = nullptr;
  QLineEdit* expressionE_ = nullptr;
  QCheckBox* keepTogether_ = nullptr;
  QCheckBox* newPage_ = nullptr;
  QCheckBox* outline_ = nullptr;
  QCheckBox* drillDown_ = nullptr;
  QCheckBox* resetPages_ = nullptr;
};
