#pragma once
// TrvlDesigner: the designer's options, placed by a host program next to its
// report. They are template-independent defaults (new-report paper, margins
// and script language, dialog folders) and the restrictions that switch
// designer commands off. At most one is active: creating one makes it the
// active instance, destroying it clears that.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rvlClass.h"
#include "rvlPaper.h"

class TrvlReport;
class TrvlReportPage;

// Designer commands a host can switch off (bits of TrvlDesigner::Restrictions).
enum TrvlDesignerRestriction : int {
  drDontInsertObject,
  drDontDeletePage,
  drDontCreatePage,
  drDontChangePageOptions,
  drDontCreateReport,
  drDontLoadReport,
  drDontSaveReport,
  drDontPreviewReport,
  drDontEditVariables,
  drDontChangeReportOptions,
  drDontEditReportData,
  drDontShowRecentFiles,
  drDontEditReportScript,
  drDontEditInternalDatasets,
};
constexpr uint32_t DesignerRestrictionBit(TrvlDesignerRestriction r) { return 1u << static_cast<int>(r); }

class TrvlDesigner {
 public:
  TrvlDesigner();
  ~TrvlDesigner();
  TrvlDesigner(const TrvlDesigner&) = delete;
  TrvlDesigner& operator=(const TrvlDesigner&) = delete;

  // The active options component, or null.
  static TrvlDesigner* Active();
  // Makes `designer` the active one (null: none); returns the previous one.
  static TrvlDesigner* SetActive(TrvlDesigner* designer);

  bool CloseQuery = true;
  std::string DefaultScriptLanguage = "PascalScript";
  TrvlFont DefaultFont;  // Arial, 10 pt
  double DefaultLeftMargin = 10, DefaultRightMargin = 10, DefaultTopMargin = 10, DefaultBottomMargin = 10;
  int DefaultPaperSize = 9;  // A4
  TrvlPrinterOrientation DefaultOrientation = poPortrait;
  std::string OpenDir, SaveDir;
  std::string TemplatesExt = "rvt";
  std::string TemplateDir;
  bool Standalone = false;
  uint32_t Restrictions = 0;
  bool RTLLanguage = false;
  bool MemoParentFont = false;

  bool Restricted(TrvlDesignerRestriction r) const { return (Restrictions & DesignerRestrictionBit(r)) != 0; }
  void Restrict(TrvlDesignerRestriction r, bool on = true) {
    if (on) Restrictions |= DesignerRestrictionBit(r);
    else Restrictions &= ~DesignerRestrictionBit(r);
  }

  // Host hooks. The load and save hooks replace the designer's own dialogs
  // and file operations; they answer whether anything was loaded or saved.
  std::function<bool(TrvlReport&)> OnLoadReport;
  std::function<bool(TrvlReport&, const std::string& fileName)> OnLoadRecentReport;
  std::function<bool(TrvlReport&, bool saveAs)> OnSaveReport;
  std::function<void()> OnShow;
  std::function<void(TrvlComponent*)> OnInsertObject;
  std::function<void()> OnShowStartupScreen;
  // Fills the list of template files the new-item dialog offers, in place
  // of the template folder's files.
  std::function<void(std::vector<std::string>& list)> OnGetTemplateList;
};

// Whether an operation is allowed: no active options component, or `r` not
// among its restrictions.
bool CheckOp(TrvlDesignerRestriction r);

// The active options component's defaults for a new report: its script
// language, and paper, orientation and margins of `page`. False (nothing
// changed) without an active component.
bool ApplyNewReportDefaults(TrvlReport& report, TrvlReportPage& page);
