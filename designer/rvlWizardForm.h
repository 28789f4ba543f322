#pragma once
// The five-step dialog of the standard report wizard: data source, fields,
// groups, layout and style. Finish builds the list report (BuildWizardReport).
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "rvlStyles.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TrvlDataSet;
class TrvlDesignerForm;
class TrvlReport;
struct TrvlWizardSettings;

// Draws the text objects of a sample report in a black box at scale 1, 10
// pixels in from its corner.
class TrvlWizardPreview : public QWidget {
 public:
  TrvlWizardPreview(TrvlReport& sample, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrvlReport& sample_;
};

class TrvlStdWizardForm : public QDialog {
 public:
  TrvlStdWizardForm(TrvlDesignerForm& designer, bool dotMatrix);
  // The data source chosen in the first step, or null.
  TrvlDataSet* ChosenDataSet() const;
  TrvlWizardSettings Settings() const;
  // Builds the report; the dialog closes with OK when it was built.
  void Finish();
  const TrvlStyleSheet& StyleSheet() const { return sheet_; }

 private:
  void ChooseDataSet();
  // Fills the data-source list and chooses `choose` (else the first).
  void FillDataSets(TrvlDataSet* choose);
  // Runs the data wizard of that class name (New table, New query).
  void NewDataSet(const char* wizardClass);
  void ResetGroups();
  void MoveSelected(QListWidget* from, QListWidget* to, bool all);
  void Exchange(QListWidget* list, int delta);
  void UpdateButtons();
  void UpdateLayoutSample();
  void UpdateStyleSample();

  TrvlDesignerForm& designer_;
  TrvlReport& report_;
  bool dotMatrix_;
  TrvlStyleSheet sheet_;
  std::vector<TrvlDataSet*> sources_;
  QTabWidget* tabs_;
  QListWidget *sourcesLB_, *availableLB_, *selectedLB_, *groupAvailableLB_, *groupsLB_, *stylesLB_;
  QRadioButton *portrait_, *landscape_, *tabular_, *columnar_;
  QCheckBox* fit_;
  QPushButton *back_, *next_, *finish_;
  std::unique_ptr<TrvlReport> layoutSample_, styleSample_;
  TrvlWizardPreview *layoutPreview_, *stylePreview_;
};
