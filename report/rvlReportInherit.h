#pragma once
// Making a report inherit from a base template after the fact, and
// detaching it from its base again. Both keep every object the user sees:
// the report's own objects stay its own, and a detached report keeps the
// base's objects as its own.
#include <functional>
#include <string>

class TrvlReport;

// How objects of the report whose names the base template also has are
// handled: asked (the question below decides), deleted, or renamed.
enum TrvlDuplicateMode { dpAsk = 0, dpDelete = 1, dpRename = 2 };

// Asked when the report and the base have objects of the same name: answers
// dpDelete or dpRename, or dpAsk to cancel.
using TrvlDuplicatesQuestion = std::function<TrvlDuplicateMode()>;

// Makes `report` inherit from the template `baseFile`: its ParentReport
// names the base (relative to the report's own file), the base's objects
// join it as inherited objects, and its own objects are laid over them
// (pages of the same name are shared). Duplicates are deleted or renamed by
// `mode` (dpAsk asks `ask`; no question means delete). The base's script is
// appended to the report's script as a comment block.
// A base that is the report's own file, is missing, or cannot be read
// raises an Exception with the message, and the report stays as it was.
// Returns false when the duplicates question was cancelled (nothing changed).
bool InheritFromBase(TrvlReport& report, const std::string& baseFile, TrvlDuplicateMode mode,
                     const TrvlDuplicatesQuestion& ask = {});
// Clears ParentReport; the objects that came from the base stay in the
// report as its own.
void DetachFromBase(TrvlReport& report);
