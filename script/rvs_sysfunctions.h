#pragma once
// The built-in function library every script sees: its types, constants,
// variables, enumerations and global routines, as plain tables. The script
// registers them (types and enumerations first, then constants, variables and
// routines); each routine is a Pascal-syntax declaration registered exactly as
// written, a category key for the code editor's function tree, and a call
// handler working on variants only.
//
// Dialogs (ShowMessage, InputBox, InputQuery, MessageDlg) and the executor's
// idle hook go through TrvsHostServices, which the host fills; the defaults
// open no window: messages go to standard output, input dialogs answer with
// their default value.
#include <functional>
#include <string>
#include <vector>

#include "rvs_variant.h"

struct TrvsHostServices {
  // Shows a text with an OK button. Default: the text and a line break on stdout.
  std::function<void(const std::string& text)> ShowMessage;
  // A one-line input dialog with `value` as the initial text; writes the
  // entered text into `value` and returns true when the user confirmed.
  // Default: returns false (cancelled) and leaves `value` alone.
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> InputQuery;
  // A message box of kind `dlgType` (mtWarning 0 ... mtCustom 4) with the
  // buttons whose bits are set in `buttons` (mbYes 1, mbNo 2, mbOK 4, ...);
  // returns the modal result (mrOk 1, mrCancel 2, ... mrYesToAll 10).
  // Default: the text on stdout and the result of the first button offered.
  std::function<int(const std::string& text, int dlgType, int buttons)> MessageDlg;
  // Called by the executor at a regular statement interval so a long script
  // lets the host breathe; returning false stops the script. Default: true.
  std::function<bool()> Idle;
};

using TrvsArgs = std::vector<Variant>;

struct TrvsBuiltinRoutine {
  const char* Declaration;  // Pascal-syntax declaration string, registered exactly as written
  const char* Category;     // "ctString", "ctDate", "ctConv", "ctFormat", "ctMath", "ctOther"
  // args: one value per declared parameter (defaults already filled in);
  // by-reference parameters are written back by the callee into args[i];
  // returns the result (empty for procedures). Errors are Exception subclasses
  // carrying the message the script sees.
  Variant (*Call)(TrvsArgs& args, TrvsHostServices& host);
};
const std::vector<TrvsBuiltinRoutine>& BuiltinRoutines();
// The routine whose declared name is `name` (case-insensitive), or nullptr.
const TrvsBuiltinRoutine* FindBuiltinRoutine(const std::string& name);

struct TrvsBuiltinConst {
  const char* Name;
  const char* Type;
  Variant Value;
};
const std::vector<TrvsBuiltinConst>& BuiltinConstants();

struct TrvsBuiltinType {
  const char* Name;
  int VarType;  // TrvsVarType ordinal (rvs_vartype.h)
};
const std::vector<TrvsBuiltinType>& BuiltinTypes();

// Variables every script has (type String, initially empty): the class name
// and message of the exception a try-except statement is handling.
struct TrvsBuiltinVariable {
  const char* Name;
  const char* Type;
};
const std::vector<TrvsBuiltinVariable>& BuiltinVariables();

// Enumerations the dialog routines take: Names are comma-separated; an
// enumeration's values are 0, 1, 2 ...; a set's (IsSet) are 1, 2, 4 ...
struct TrvsBuiltinEnum {
  const char* TypeName;
  const char* Names;
  bool IsSet;
};
const std::vector<TrvsBuiltinEnum>& BuiltinEnums();

// The services used when the host installs none (no window).
TrvsHostServices& DefaultHostServices();
