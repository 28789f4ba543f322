#pragma once
// Opening the designer window on a report. The program wires these into the
// report's window hooks (SetReportWindows), so TrvlReport::OpenDesigner and
// DesignReportModal reach them.
class TrvlReport;

// Opens the designer on `report`. Modal: returns when the window closes and
// answers whether the report was modified. Not modal: shows the window and
// returns false at once (the window frees itself when closed). Nothing
// (false) when a designer is open on the report already.
bool OpenDesignerWindow(TrvlReport& report, bool modal, bool mdiChild);
// Whether a designer window is open on `report`.
bool DesignerWindowOpen(const TrvlReport& report);
// The preview's one-page designer: `report` holds the built page to edit.
// Modal; answers whether the page was changed (and its changes kept).
bool OpenPreviewDesignerWindow(TrvlReport& report);

// Makes these the designer the report's window hooks and the preview open;
// called once at start-up, after the preview window is installed.
void InstallDesignerWindows();

// Loads Qt's own Chinese translation (qtbase_zh_CN from the translations
// folder of the Qt installation, Debian package qt6-translations-l10n), so
// the toolkit's standard dialogs (open and save, colour, font, the buttons
// of its message boxes) speak Chinese like the rest of the program. Once per
// process; false when the translation is not installed (those dialogs then
// stay English).
bool InstallQtTranslation();
