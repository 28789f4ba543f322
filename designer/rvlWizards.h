#pragma once
// Report wizards: classes that build a new report in the designer. The
// wizard registry (rvlDsgnIntf.h) lists them by class name; the classes
// themselves are known here, with their description and how to make one.
//
// Every wizard replaces the designer's report through ChangeReport, so the
// designer never shows a half-built report: it is locked while the report
// changes and reloaded afterwards, and a change that fails puts the
// previous report back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TrvlDataSet;
class TrvlDesignerForm;
class TrvlReport;
class TrvlReportPage;
class TrvlStyles;
class TrvlStyleSheet;

class TrvlCustomWizard {
 public:
  explicit TrvlCustomWizard(TrvlDesignerForm& designer);
  virtual ~TrvlCustomWizard() = default;
  TrvlCustomWizard(const TrvlCustomWizard&) = delete;
  TrvlCustomWizard& operator=(const TrvlCustomWizard&) = delete;
  // The text the new-item dialog shows for the class.
  static std::string GetDescription() { return {}; }
  // Runs the wizard; true when the report was replaced or changed.
  virtual bool Execute() = 0;

  TrvlDesignerForm& Designer;
  TrvlReport& Report;
};

// An empty standard report: the data page "Data" and the report page "Page1".
class TrvlStdEmptyWizard : public TrvlCustomWizard {
 public:
  using TrvlCustomWizard::TrvlCustomWizard;
  static std::string GetDescription();
  bool Execute() override;
};

// An empty dot-matrix report: the data page "Data" and the dot-matrix page
// "Page1".
class TrvlDMPEmptyWizard : public TrvlCustomWizard {
 public:
  using TrvlCustomWizard::TrvlCustomWizard;
  static std::string GetDescription();
  bool Execute() override;
};

// The five-step wizard dialog for a standard list report.
class TrvlStdWizard : public TrvlCustomWizard {
 public:
  using TrvlCustomWizard::TrvlCustomWizard;
  static std::string GetDescription();
  bool Execute() override;
};

// The same dialog for a dot-matrix report: no style step, and the list is
// laid out on the character grid of a dot-matrix page.
class TrvlDotMatrixWizard : public TrvlCustomWizard {
 public:
  using TrvlCustomWizard::TrvlCustomWizard;
  static std::string GetDescription();
  bool Execute() override;
};

struct TrvlWizardClass {
  std::string ClassName;
  std::function<std::string()> Description;
  std::function<std::unique_ptr<TrvlCustomWizard>(TrvlDesignerForm&)> Create;
};

// Makes the class known by name and, when `listed`, registers it in the
// wizard registry (the new-item dialog's entries) with `imageIndex` (in the
// 32-pixel wizard image list).
void RegisterWizardClass(TrvlWizardClass cls, int imageIndex, bool listed = true);
const TrvlWizardClass* FindWizardClass(const std::string& className);
// The wizards of this system, in the order the new-item dialog shows them,
// and the table wizard of the report wizard's first step.
void RegisterDesignerWizards();

// Runs `change` on the designer's report between Lock and ReloadReport
// (which runs also when the change fails). A change that raises gets the
// report as it was before, and its message is shown; the result says
// whether the change went through.
bool ChangeReport(TrvlDesignerForm& designer, const std::function<void()>& change);

// Clears `report` and gives it the data page "Data" and the report page
// "Page1" (a dot-matrix page with `dotMatrix`, which also makes it a
// dot-matrix report) with page defaults; returns the page.
TrvlReportPage* MakeEmptyReport(TrvlReport& report, bool dotMatrix = false);

// The template files the new-item dialog offers: the host's list when the
// designer options have OnGetTemplateList, else every "*." + TemplatesExt
// file of their template folder (extension in any case; an empty folder or
// "." is the program's folder), with folder, sorted by name.
std::vector<std::string> GetTemplateList();

// --- the generated list report

struct TrvlWizardSettings {
  TrvlDataSet* DataSet = nullptr;
  std::vector<std::string> Fields;  // selected, in order
  std::vector<std::string> Groups;  // group fields, outermost first
  bool Landscape = false;
  bool Columnar = false;
  bool FitToWidth = true;
  bool DotMatrix = false;
  const TrvlStyles* Style = nullptr;  // none: no style is applied
};

// Fills the report's first report page with the list report of `settings`:
// title, column headers, group headers, data band, group footers and page
// footer; then the style becomes the report's styles and is applied. The
// report keeps its pages otherwise; the caller locks and reloads.
//
// With DotMatrix the first page must be a dot-matrix page (else this
// raises): its margins are fitted to the grid, every text is a dot-matrix
// text one line high on whole cells, columns are measured in the cells a
// character printer needs (a Chinese character takes two) and fitted in
// whole cells that stay within the page, a dot-matrix line stands under the
// column headers and above the page footer, and no style is applied.
void BuildWizardReport(TrvlReport& report, const TrvlWizardSettings& settings);

// The style collections the wizard offers: "wizstyle.xml" beside the
// executable when it exists, else the four built in.
void LoadWizardStyleSheet(TrvlStyleSheet& sheet);
void BuiltInWizardStyleSheet(TrvlStyleSheet& sheet);
