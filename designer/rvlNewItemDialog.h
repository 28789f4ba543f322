#pragma once
// The new-item dialog: the registered report wizards and the template files
// of the template folder. OK runs the chosen wizard or makes a new report
// from the chosen template (inheriting from it when Inherit is checked).
#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QTabWidget;
class TrvlDesignerForm;

class TrvlNewItemForm : public QDialog {
 public:
  explicit TrvlNewItemForm(TrvlDesignerForm& designer);
  // What OK does: runs the wizard or loads the template chosen on the
  // active tab; nothing when no entry is chosen.
  void Act();

 private:
  bool MaySaveFirst();
  TrvlDesignerForm& designer_;
  QTabWidget* tabs_;
  QListWidget* items_;
  QListWidget* templates_;
  QCheckBox* inherit_;
  std::vector<std::string> wizardClasses_, templateFiles_;
};

// Opens the dialog and acts when it closes with OK.
void ShowNewItemDialog(TrvlDesignerForm& designer);

// Replaces the designer's report by a new one made from `templateFile`:
// inheriting from it, or as a copy of it without a file name of its own.
// False (previous report kept) when the template cannot be read.
bool NewReportFromTemplate(TrvlDesignerForm& designer, const std::string& templateFile, bool inherit);
