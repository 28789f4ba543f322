#include "rvlReportDialogs.h"

#include "rvlDesignerForm.h"
#include "rvlObjectInspector.h"
#include "rvlPage.h"
#include "rvlPageEditor.h"
#include "rvlReport.h"
#include "rvlReportDataForm.h"
#include "rvlReportEditor.h"
#include "rvlStyleEditor.h"
#include "rvlVarEditor.h"

void EditPageSettings(TrvlDesignerForm& form) {
  auto* page = dynamic_cast<TrvlReportPage*>(form.Page());
  if (!page || !CheckOp(drDontChangePageOptions)) return;
  TrvlPageEditorForm dialog(*page, form.Units(), &form);
  if (!dialog.Execute()) return;
  // The workspace takes the new paper and margins.
  form.SetPage(page);
  form.SetModified(true);
}

void EditReportOptions(TrvlDesignerForm& form) {
  if (!CheckOp(drDontChangeReportOptions)) return;
  TrvlReport& report = form.Report();
  // An inheritance rebuilds the report from its text: the script as typed goes along.
  report.ScriptText = form.GetCode();
  TrvlReportEditorForm dialog(report, &form);
  dialog.OnLock = [&form] { form.Lock(); };
  dialog.OnReload = [&form] { form.ReloadReport(); };
  if (dialog.Execute()) form.SetModified(true);
}

void EditReportData(TrvlDesignerForm& form) {
  if (!CheckOp(drDontEditReportData)) return;
  TrvlReportDataForm dialog(form.Report(), &form);
  if (dialog.Execute()) form.SetModified(true);
}

void EditVariables(TrvlDesignerForm& form) {
  if (!CheckOp(drDontEditVariables)) return;
  TrvlVarEditorForm dialog(form.Report(), &form);
  if (dialog.Execute()) form.SetModified(true);
}

void EditStyles(TrvlDesignerForm& form) {
  TrvlStyleEditorForm dialog(form.Report(), &form);
  if (form.ColorPicker) dialog.ColorPicker = form.ColorPicker;
  dialog.FontPicker = form.FontPicker ? form.FontPicker : [&form](TrvlFont& font) { return form.Inspector()->AskFont(font); };
  if (!dialog.Execute()) return;
  // Text objects take the styles' new looks; a deleted style is let go.
  form.Report().Styles().Apply();
  form.SetModified(true);
}
