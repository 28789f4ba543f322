/*
 * Keeps one file-scope pointer to the active TrvlDesigner; each constructor sets it, and the
 * destructor clears it only if it still points there. CheckOp allows everything when none is
 * active, and ApplyNewReportDefaults copies its defaults to a new report.
 */
#include "rvlDesignerOptions.h"

#include "rvlPage.h"
#include "rvlReport.h"

namespace {
TrvlDesigner* gActive = nullptr;
}

TrvlDesigner::TrvlDesigner() {
  DefaultFont.SetName("Arial");
  DefaultFont.SetSize(10);
  gActive = this;
}

TrvlDesigner::~TrvlDesigner() {
  // Checking identity keeps a newer active designer in place when an older one is destroyed.
  if (gActive == this) gActive = nullptr;
}

TrvlDesigner* TrvlDesigner::Active() { return gActive; }

TrvlDesigner* TrvlDesigner::SetActive(TrvlDesigner* designer) {
  TrvlDesigner* previous = gActive;
  gActive = designer;
  return previous;
}

bool CheckOp(TrvlDesignerRestriction r) { return !gActive || !gActive->Restricted(r); }

bool ApplyNewReportDefaults(TrvlReport& report, TrvlReportPage& page) {
  if (!gActive) return false;
  report.ScriptLanguage = gActive->DefaultScriptLanguage;
  page.SetPaperSize(gActive->DefaultPaperSize);
  page.SetOrientation(gActive->DefaultOrientation);
  page.LeftMargin = gActive->DefaultLeftMargin;
  page.RightMargin = gActive->DefaultRightMargin;
  page.TopMargin = gActive->DefaultTopMargin;
  page.BottomMargin = gActive->DefaultBottomMargin;
  return true;
}
