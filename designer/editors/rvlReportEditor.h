#pragma once
// The report options dialog: printer and general options, inheritance from
// a base template (keep, detach, or inherit from one of the template
// folder's templates), and the description and version of the report. OK
// checks the boxes first and changes nothing when one is wrong; an
// inheritance that fails or is cancelled leaves the report as it was and
// the dialog open.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "rvlPicture.h"
#include "rvlReportInherit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TrvlReport;

class TrvlReportEditorForm : public QDialog {
 public:
  explicit TrvlReportEditorForm(TrvlReport& report, QWidget* parent = nullptr);
  bool Execute();
  // What OK does; false (message shown, nothing applied) when a box is wrong
  // or the inheritance did not happen.
  bool Apply();

  // Called around an inheritance change: before it (the designer lets go of
  // the objects) and after it, also when it failed.
  std::function<void()> OnLock, OnReload;
  // The duplicates question of an inheritance (tests replace it); the
  // default asks with the inherit-error dialog.
  TrvlDuplicatesQuestion DuplicatesQuestion;
  // The picture file chooser of Browse (tests replace it): the file or "".
  std::function<std::string()> PictureDialog;
  // The folder chooser of "..." (tests replace it): the chosen folder or "".
  std::function<std::string(const std::string& start)> FolderDialog;
  // The template folder; a change made here is given to the designer options.
  const std::string& TemplateDir() const { return templateDir_; }
  void SetTemplateDir(const std::string& folder);
  // The templates of the folder, full names, sorted.
  const std::vector<std::string>& Templates() const { return templates_; }

  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* OkButton() const { return ok_; }
  QListWidget *PrinterLB = nullptr, *TemplatesLB = nullptr;
  QLineEdit *CopiesE = nullptr, *PasswordE = nullptr, *PathE = nullptr;
  QCheckBox *CollateCB = nullptr, *DoublePassCB = nullptr, *PrintIfEmptyCB = nullptr;
  QLabel* InheritStateL = nullptr;
  QRadioButton *DontChangeRB = nullptr, *DetachRB = nullptr, *InheritRB = nullptr;
  QLineEdit *NameE = nullptr, *AuthorE = nullptr, *MajorE = nullptr, *MinorE = nullptr, *ReleaseE = nullptr,
            *BuildE = nullptr;
  QPlainTextEdit* DescriptionM = nullptr;
  QLabel *CreatedL = nullptr, *ModifiedL = nullptr, *PictureL = nullptr;
  // The picture OK stores (a copy of the report's until then).
  TrvlPicture Picture;
  void BrowsePicture();

 private:
  QWidget* BuildGeneralTab();
  QWidget* BuildInheritTab();
  QWidget* BuildDescriptionTab();
  void Fill();
  void FillTemplates();
  void ShowPicture();
  bool ChangeInheritance();
  TrvlReport& report_;
  QTabWidget* tabs_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::string templateDir_;
  std::vector<std::string> templates_;
};
