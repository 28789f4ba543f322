#pragma once
// The report library as scripts see it: every class of the class registry
// becomes a script class whose properties read and write through the
// registry's getters and setters (enumerations and sets with their value
// names as constants), plus the library's constants and the members of the
// engine and outline that scripts call.
class TrvsScript;

// Adds the built-in routines (AddRTTI) and the report library to `script`.
// Classes already known to the script are left as they are.
void AddReportLibrary(TrvsScript& script);

// Only the registry classes (used by AddReportLibrary).
void AddRegistryClasses(TrvsScript& script);
