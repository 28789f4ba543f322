// Built-in routines: dates (ctDate) and mathematics (ctMath).
#include <cmath>
#include <numbers>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_sysroutines.h"
#include "rvs_sysutils.h"

namespace rvs_sys {
namespace {
using H = TrvsHostServices;

// Date parts travel as 16-bit unsigned integers (Word), as declared.
Variant WordValue(int v) { return Variant::FromInteger(varWord, v); }

// Splits the date into year, month and day and writes each back, as a Word, into the var
// parameters at positions 1 to 3. It returns an empty Variant because the declaration is a
// procedure. With fewer than four arguments, VarArg raises "Not enough actual parameters", but
// only after DecodeDate has run.
Variant DecodeDateR(TrvsArgs& a, H&) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Float(a, 0), y, m, d);
  VarArg(a, 1) = WordValue(y);
  VarArg(a, 2) = WordValue(m);
  VarArg(a, 3) = WordValue(d);
  return Variant();
}

// Follows the same pattern as DecodeDateR: hour, minute, second and millisecond go to positions 1
// to 4 as Words, and nothing is returned.
Variant DecodeTimeR(TrvsArgs& a, H&) {
  int h = 0, n = 0, s = 0, z = 0;
  DecodeTime(Float(a, 0), h, n, s, z);
  VarArg(a, 1) = WordValue(h);
  VarArg(a, 2) = WordValue(n);
  VarArg(a, 3) = WordValue(s);
  VarArg(a, 4) = WordValue(z);
  return Variant();
}

// A float function of a finite argument that gives NaN or an infinity is an
// error of the script, as the platform's floating point unit reports it; the
// script never goes on with a NaN it did not ask for.
double Checked(double x, double r) {
  // Sqrt(-1) gives NaN from an argument that is not NaN, so it raises here. A NaN argument passes
  // its NaN through unchanged.
  if (std::isnan(r) && !std::isnan(x)) throw EVariantError("Invalid floating point operation");
  // Exp(1000) exceeds the double range and gives infinity from a finite argument, so it raises. An
  // infinite argument that gives infinity passes.
  if (std::isinf(r) && std::isfinite(x)) throw EVariantError("Floating point overflow");
  return r;
}

Variant RoundR(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  // IntResult returns a 32-bit Variant when the value fits and a 64-bit one otherwise, so
  // Round(3000000000) stays 64 bits wide.
  if (v.IsInteger()) return IntResult(v.RawInt());  // no detour through a double
  // A float argument is rounded by RoundHalfEven, and the result is then narrowed like an integer
  // argument.
  return IntResult(RoundHalfEven(v.AsDouble()));
}

Variant TruncR(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  // An integer argument comes back unchanged, and a float one is cut by TruncToInt64.
  if (v.IsInteger()) return IntResult(v.RawInt());
  return IntResult(TruncToInt64(v.AsDouble()));
}

Variant LnR(TrvsArgs& a, H&) {
  double x = Float(a, 0);
  // The explicit test comes first because log(0) gives minus infinity, which Checked would report
  // as overflow; here it is reported as division by zero. A negative argument gives NaN, which
  // Checked reports as an invalid operation.
  if (x == 0) throw EVariantError("Floating point division by zero");
  return Variant(Checked(x, std::log(x)));
}

Variant TanR(TrvsArgs& a, H&) {
  double x = Float(a, 0);
  // Tan(infinity) makes sin and cos NaN from an argument that is not NaN, so Checked raises
  // "Invalid floating point operation".
  return Variant(Checked(x, std::sin(x) / std::cos(x)));
}
}  // namespace

void AddDateRoutines(std::vector<TrvsBuiltinRoutine>& out) {
  const std::vector<TrvsBuiltinRoutine> t = {
      {"function EncodeDate(Year, Month, Day: Word): TDateTime", "ctDate",
       [](TrvsArgs& a, H&) {
         // IntClamped pins each 64-bit argument to the int range first. For example, a year of
         // 5000000000 reaches EncodeDate as INT_MAX instead of wrapping.
         return Variant::FromDate(EncodeDate(IntClamped(a, 0), IntClamped(a, 1), IntClamped(a, 2)));
       }},
      {"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", "ctDate", DecodeDateR},
      {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", "ctDate",
       [](TrvsArgs& a, H&) {
         return Variant::FromDate(EncodeTime(IntClamped(a, 0), IntClamped(a, 1), IntClamped(a, 2), IntClamped(a, 3)));
       }},
      {"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", "ctDate", DecodeTimeR},
      {"function Date: TDateTime", "ctDate", [](TrvsArgs&, H&) { return Variant::FromDate(Date()); }},
      {"function Time: TDateTime", "ctDate", [](TrvsArgs&, H&) { return Variant::FromDate(Time()); }},
      {"function Now: TDateTime", "ctDate", [](TrvsArgs&, H&) { return Variant::FromDate(Now()); }},
      {"function DayOfWeek(aDate: TDateTime): Integer", "ctDate",
       [](TrvsArgs& a, H&) { return Variant(DayOfWeek(Float(a, 0))); }},
      {"function IsLeapYear(Year: Word): Boolean", "ctDate",
       [](TrvsArgs& a, H&) { return Variant(IsLeapYear(IntClamped(a, 0))); }},
      // A month outside 1..12 raises "Month out of range".
      {"function DaysInMonth(nYear, nMonth: Integer): Integer", "ctDate",
       [](TrvsArgs& a, H&) { return Variant(DaysInMonth(IntClamped(a, 0), IntClamped(a, 1))); }},
  };
  // Appended after whatever the table already holds. FindBuiltinRoutine returns the first routine
  // whose name matches, so an earlier group wins over a later one.
  out.insert(out.end(), t.begin(), t.end());
}

void AddMathRoutines(std::vector<TrvsBuiltinRoutine>& out) {
  const std::vector<TrvsBuiltinRoutine> t = {
      {"function Round(e: Extended): Integer", "ctMath", RoundR},
      {"function Trunc(e: Extended): Integer", "ctMath", TruncR},
      // Declared Integer; the value is the integral part as a float, so it
      // holds numbers beyond every integer type.
      {"function Int(e: Extended): Integer", "ctMath",
       [](TrvsArgs& a, H&) { return Variant(std::trunc(Float(a, 0))); }},
      {"function Frac(X: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) {
         double x = Float(a, 0);
         // Frac(-2.5) is -2.5 - (-2) = -0.5, so the sign is kept. For an infinite x the difference
         // of infinity minus infinity is NaN, and Checked raises.
         return Variant(Checked(x, x - std::trunc(x)));
       }},
      {"function Sqrt(e: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) {
         double x = Float(a, 0);
         // A negative argument gives NaN and raises "Invalid floating point operation".
         return Variant(Checked(x, std::sqrt(x)));
       }},
      {"function Abs(e: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) { return Variant(std::fabs(Float(a, 0))); }},
      {"function Sin(e: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) {
         double x = Float(a, 0);
         // An infinite argument gives NaN and raises "Invalid floating point operation".
         return Variant(Checked(x, std::sin(x)));
       }},
      {"function Cos(e: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) {
         double x = Float(a, 0);
         // An infinite argument gives NaN and raises, as Sin does.
         return Variant(Checked(x, std::cos(x)));
       }},
      {"function ArcTan(X: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) { return Variant(std::atan(Float(a, 0))); }},
      {"function Tan(X: Extended): Extended", "ctMath", TanR},
      {"function Exp(X: Extended): Extended", "ctMath",
       [](TrvsArgs& a, H&) {
         double x = Float(a, 0);
         // Exp(-1000) underflows to 0 and is no error; only an infinite result from a finite
         // argument raises.
         return Variant(Checked(x, std::exp(x)));
       }},
      {"function Ln(X: Extended): Extended", "ctMath", LnR},
      {"function Pi: Extended", "ctMath", [](TrvsArgs&, H&) { return Variant(std::numbers::pi); }},
  };
  // The math group is appended after the string routines, following the order BuiltinRoutines
  // calls the groups in.
  out.insert(out.end(), t.begin(), t.end());
}
}  // namespace rvs_sys
