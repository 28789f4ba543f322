#pragma once
// Script procedure helpers: finding, listing and creating event handler
// procedures in a script's lines, for each script language. What a language
// looks like comes from the string table: under the language's name a
// descriptor of attributes (proc, begin, end, lastend, openquote,
// closequote: `proc="procedure" begin="begin" ...`), and under an event
// type's name its parameter list per language (`PascalScript=(Sender:
// TrvlComponent);`, one line each). AddScriptDescriptors puts this system's
// entries there. A language without a descriptor has empty attributes.
//
// Lines are UTF-8, indexes count from 0. A procedure heading inside a block
// comment is not one; comment markers inside strings or after a line
// comment do not open or close a comment.
#include <string>
#include <vector>

#include "rvlTextUtils.h"

namespace rvlcode {

// Adds (or replaces) the descriptors of the four languages and the
// parameter lists of the event types in the string table.
void AddScriptDescriptors();

// The attribute's value in the language's descriptor; empty when missing.
std::string LanguageAttribute(const std::string& language, const std::string& attribute);
// The parameter list of an event type in a language ("(Sender: TrvlComponent);").
std::string EventParameters(const std::string& eventType, const std::string& language);

// The event type whose parameter lists the string table holds for a
// property's type name: the name itself when listed, else the library's own
// type of that name ("TNotifyEvent" -> "TrvlNotifyEvent").
std::string ScriptEventType(const std::string& typeName);

// The names of the procedures whose parameter list is that of `eventType`.
std::vector<std::string> ListProcedures(const std::vector<std::string>& lines, const std::string& language,
                                        const std::string& eventType);
// The line of the procedure's heading; -1 when the script has none.
int FindProcedure(const std::vector<std::string>& lines, const std::string& language, const std::string& name);
// Where a new procedure goes: the line that opens the main program, the
// last line for a language without one; -1 when there is no main program.
int FindInsertionLine(const std::vector<std::string>& lines, const std::string& language);
// Inserts an empty procedure for the event type at FindInsertionLine and
// returns the line number (from 1) of the empty line inside it; -1 when there
// is no place for it (the lines are unchanged then).
int AddProcedure(std::vector<std::string>& lines, const std::string& language, const std::string& eventType,
                 const std::string& name);
// The lines of an empty program of the language.
void EmptyScriptTemplate(std::vector<std::string>& lines, const std::string& language);

// Lines of a script text (CR LF, LF or CR) and back (CR LF).
std::vector<std::string> SplitLines(const std::string& text);
using ::JoinLines;  // lines joined with CR LF

}  // namespace rvlcode
