/*
 * Provides the argument helpers the built-in routines share, and the tables the script system
 * reads: routines, constants, types, variables and enumerations. The routine table is built once
 * by appending the conversion, date, string, math and other groups in that order, and
 * FindBuiltinRoutine scans it, comparing each declared name with SameText. Every table is a
 * function-local static, so it is created on first use and the returned references stay valid
 * until the program ends.
 */
#include "rvs_sysfunctions.h"

#include <climits>
#include <cstdio>

#include "rvs_exception.h"
#include "rvs_sysroutines.h"
#include "rvs_sysutils.h"
#include "rvs_vartype.h"

namespace rvs_sys {
const Variant& Arg(const TrvsArgs& args, size_t i) {
  if (i >= args.size()) throw Exception("Not enough actual parameters");
  return args[i];
}

Variant& VarArg(TrvsArgs& args, size_t i) {
  // Returns a writable reference so that var parameters can be written back into the caller's
  // argument list.
  if (i >= args.size()) throw Exception("Not enough actual parameters");
  return args[i];
}

std::string_view Text(const TrvsArgs& a, size_t i, std::string& buffer) {
  const Variant& v = Arg(a, i);
  // A string Variant is viewed in place without copying. Any other kind is converted into the
  // caller's buffer, so the view lives only as long as both v and buffer.
  if (v.IsString()) return v.RawString();
  buffer = v.AsString();
  return buffer;
}

int IntClamped(const TrvsArgs& a, size_t i) {
  int64_t v = Int(a, i);
  // For example, 5000000000 comes back as INT_MAX (2147483647) instead of wrapping.
  if (v < INT_MIN) return INT_MIN;
  if (v > INT_MAX) return INT_MAX;
  return static_cast<int>(v);
}

Variant IntResult(int64_t v) {
  // For example, 42 gives an int Variant and 3000000000 a 64-bit one.
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int>(v));
  return Variant(v);
}
}  // namespace rvs_sys

const std::vector<TrvsBuiltinRoutine>& BuiltinRoutines() {
  // The lambda runs only on the first call. The language makes the initialization of a local
  // static run once even when several threads call at the same time.
  static const std::vector<TrvsBuiltinRoutine> table = [] {
    std::vector<TrvsBuiltinRoutine> t;
    rvs_sys::AddConversionRoutines(t);
    rvs_sys::AddDateRoutines(t);
    rvs_sys::AddStringRoutines(t);
    rvs_sys::AddMathRoutines(t);
    rvs_sys::AddOtherRoutines(t);
    return t;
  }();
  return table;
}

namespace {
// The name of a declaration: the word after function/procedure/... up to "(",
// ":", ";" or a blank.
std::string_view DeclaredName(std::string_view decl) {
  // "function IntToStr(i: Integer): String" gives "IntToStr", and "function Date: TDateTime" gives
  // "Date". A declaration with no blank gives an empty name.
  size_t i = decl.find(' ');
  if (i == std::string_view::npos) return {};
  while (i < decl.size() && decl[i] == ' ') ++i;
  size_t end = decl.find_first_of("(:; ", i);
  if (end == std::string_view::npos) end = decl.size();
  return decl.substr(i, end - i);
}
}  // namespace

// Returns the first match in table order, or nullptr when no declared name matches.
const TrvsBuiltinRoutine* FindBuiltinRoutine(const std::string& name) {
  for (const TrvsBuiltinRoutine& r : BuiltinRoutines())
    if (SameText(DeclaredName(r.Declaration), name)) return &r;
  return nullptr;
}

const std::vector<TrvsBuiltinConst>& BuiltinConstants() {
  // nil is the integer 0, not Null, and the var... names are plain Integer constants.
  static const std::vector<TrvsBuiltinConst> table = {
      {"True", "Boolean", Variant(true)},
      {"False", "Boolean", Variant(false)},
      {"nil", "Variant", Variant(0)},
      {"Null", "Variant", Variant::Null()},
      {"varEmpty", "Integer", Variant(0)},
      {"varNull", "Integer", Variant(1)},
      {"varSmallint", "Integer", Variant(2)},
      {"varInteger", "Integer", Variant(3)},
      {"varSingle", "Integer", Variant(4)},
      {"varDouble", "Integer", Variant(5)},
      {"varCurrency", "Integer", Variant(6)},
      {"varDate", "Integer", Variant(7)},
      {"varOleStr", "Integer", Variant(8)},
      {"varDispatch", "Integer", Variant(9)},
      {"varError", "Integer", Variant(10)},
      {"varBoolean", "Integer", Variant(11)},
      {"varVariant", "Integer", Variant(12)},
      {"varUnknown", "Integer", Variant(13)},
      {"varShortInt", "Integer", Variant(16)},
      {"varByte", "Integer", Variant(17)},
      {"varWord", "Integer", Variant(18)},
      {"varLongWord", "Integer", Variant(19)},
      {"varInt64", "Integer", Variant(20)},
      {"varStrArg", "Integer", Variant(72)},
      {"varString", "Integer", Variant(256)},
      {"varAny", "Integer", Variant(257)},
      {"varTypeMask", "Integer", Variant(4095)},
      {"varArray", "Integer", Variant(8192)},
      {"varByRef", "Integer", Variant(16384)},
  };
  return table;
}

const std::vector<TrvsBuiltinType>& BuiltinTypes() {
  // Several names share one kind; for example, Real, Currency and all the date types are svtFloat.
  static const std::vector<TrvsBuiltinType> table = {
      {"Byte", svtInt},       {"Word", svtInt},       {"Integer", svtInt},     {"Longint", svtInt},
      {"Cardinal", svtInt},   {"TColor", svtInt},     {"Boolean", svtBool},    {"Real", svtFloat},
      {"Single", svtFloat},   {"Double", svtFloat},   {"Extended", svtFloat},  {"Currency", svtFloat},
      {"TDate", svtFloat},    {"TTime", svtFloat},    {"TDateTime", svtFloat}, {"Char", svtChar},
      {"String", svtString},  {"Variant", svtVariant}, {"Pointer", svtVariant}, {"Array", svtArray},
      {"Constructor", svtConstructor},
  };
  return table;
}

const std::vector<TrvsBuiltinVariable>& BuiltinVariables() {
  // Only the name and type are declared here; no value is stored in the table.
  static const std::vector<TrvsBuiltinVariable> table = {
      {"ExceptionClassName", "String"},
      {"ExceptionMessage", "String"},
  };
  return table;
}

const std::vector<TrvsBuiltinEnum>& BuiltinEnums() {
  // The names of each enumeration sit in one comma-separated string.
  static const std::vector<TrvsBuiltinEnum> table = {
      {"TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom", false},
      {"TMsgDlgButtons", "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp",
       true},
  };
  return table;
}
