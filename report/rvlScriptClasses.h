#pragma once
// The report library as scripts see it: every class of the class registry
// becomes a script class whose properties read and write through the
// registry's getters and setters (enumerations and sets with their value
// names as constants), plus the library's constants and the members of the
// engine and outline that scripts call.
#include <cstdint>

class TrvsScript;

// Colours between scripts (system colours as FF000000 + index, 32-bit) and
// templates (80000000 + index); other colours pass unchanged.
int32_t TemplateColor(int64_t scriptValue);
int64_t ScriptColor(int64_t templateValue);

// Adds the whole vocabulary to `script` (AddRTTI with the report's modules
// in the module list). Classes already known to the script are left as they are.
void AddReportLibrary(TrvsScript& script);

// The library's constants and the registry classes (the module rvlClassRTTI
// calls it); registry classes that have a factory get constructors.
void AddRegistryClasses(TrvsScript& script);

// Puts the script modules of rvs and the report's own (rvlClassRTTI) into the
// module list; RegisterAll does it at start-up. Idempotent.
void RegisterReportScriptModules();
void UnregisterReportScriptModules();
void RegisterIniScriptModule();
void UnregisterIniScriptModule();

// Dialogs of report scripts (ShowMessage, MessageDlg, InputQuery, InputBox)
// through the message-box hook of the platform layer.
struct TrvsHostServices;
TrvsHostServices& ReportHostServices();
