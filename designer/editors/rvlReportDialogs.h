#pragma once
// The designer's commands that open the page and report dialogs. Each runs
// its dialog on the designer's report (the page dialog on the current page);
// an OK is one change of the report (one undo step), Cancel changes nothing.
class TrvlDesignerForm;

void EditPageSettings(TrvlDesignerForm& form);
void EditReportOptions(TrvlDesignerForm& form);
void EditReportData(TrvlDesignerForm& form);
void EditVariables(TrvlDesignerForm& form);
void EditStyles(TrvlDesignerForm& form);
