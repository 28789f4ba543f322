#pragma once
// Inside the built-in function library: argument readers shared by the
// routine files, and the functions that append each group's table entries.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rvs_sysfunctions.h"

namespace rvs_sys {
// Argument i; a missing argument is an error, never a read past the end (the
// executor fills defaults, but a host may call a handler directly).
const Variant& Arg(const TrvsArgs& args, size_t i);
Variant& VarArg(TrvsArgs& args, size_t i);
// The argument's text, without a copy when it already is a string (else
// converted into `buffer`).
std::string_view Text(const TrvsArgs& a, size_t i, std::string& buffer);
inline std::string Str(const TrvsArgs& a, size_t i) { return Arg(a, i).AsString(); }
inline double Float(const TrvsArgs& a, size_t i) { return Arg(a, i).AsDouble(); }
inline int64_t Int(const TrvsArgs& a, size_t i) { return Arg(a, i).AsInt64(); }
// A 64-bit argument narrowed for routines that take int: values beyond the
// int range saturate, so the routine's own range check rejects them.
int IntClamped(const TrvsArgs& a, size_t i);
// An integer result as a 32-bit variant when it fits, else 64-bit.
Variant IntResult(int64_t v);

// Longest text a routine builds on request (SetLength, Insert ...): a larger
// request is a script error, not an allocation of gigabytes.
constexpr int64_t kMaxTextBytes = int64_t{1} << 28;
// Most elements a variant array may get from VarArrayCreate or SetLength.
constexpr int64_t kMaxArrayItems = int64_t{1} << 24;

void AddConversionRoutines(std::vector<TrvsBuiltinRoutine>& out);  // ctConv, ctFormat
void AddDateRoutines(std::vector<TrvsBuiltinRoutine>& out);        // ctDate
void AddMathRoutines(std::vector<TrvsBuiltinRoutine>& out);        // ctMath
void AddStringRoutines(std::vector<TrvsBuiltinRoutine>& out);      // ctString
void AddOtherRoutines(std::vector<TrvsBuiltinRoutine>& out);       // ctOther and the dialogs
}  // namespace rvs_sys
