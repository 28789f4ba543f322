#pragma once
// The designer's commands that open the page and report dialogs. Each runs
// its dialog on the designer's report (the page dialog on the current page);
// an OK is one change of the report (one undo step), Cancel changes nothing.
#include <string>

class QWidget;
class TrvlDesignerForm;
class TrvlPicture;
class TrvlReport;

void EditPageSettings(TrvlDesignerForm& form);
void EditReportOptions(TrvlDesignerForm& form);
void EditReportData(TrvlDesignerForm& form);
void EditVariables(TrvlDesignerForm& form);
void EditStyles(TrvlDesignerForm& form);

// The tab-order editor on the current dialog page (or the selected
// container); true when OK changed the child order or a tab order. The
// caller records the change.
bool EditTabOrder(TrvlDesignerForm& form);
// The picture editor on a copy of `picture`; after an OK that changed it
// the copy replaces `picture` and the answer is true.
bool EditPicture(TrvlPicture& picture, const TrvlReport* report, QWidget* parent);
// The lines editor on `text` (lines joined by CR LF); true on OK.
bool EditLines(std::string& text, const TrvlReport* report, QWidget* parent);
