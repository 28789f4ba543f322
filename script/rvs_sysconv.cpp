// Built-in routines: conversions to and from text (ctConv) and formatting
// (ctFormat). All of them wrap the runtime's one implementation of each rule.
#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_sysroutines.h"
#include "rvs_sysutils.h"

namespace rvs_sys {
namespace {
using H = TrvsHostServices;

// The argument list of Format: the elements of a variant array; a single
// value counts as a list of one and empty or null as no arguments, so a host
// calling with a plain value does not fail for a reason the script cannot see.
const std::vector<Variant>& FormatArgs(const Variant& v, std::vector<Variant>& single) {
  if (v.IsArray()) return v.Items();
  if (!v.IsEmptyOrNull()) single.push_back(v);
  return single;
}

Variant StrToBool(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  try {
    return Variant(v.AsBoolean());
  } catch (const EConvertError&) {
    // Name the text, as the other StrTo... routines do.
    throw EConvertError("'" + v.AsString() + "' is not a valid boolean value");
  }
}

Variant Fmt(TrvsArgs& a, H&) {
  std::vector<Variant> single;
  // Every element goes to Format with its own kind; strings stay whole.
  return Format(Str(a, 0), FormatArgs(Arg(a, 1), single));
}
}  // namespace

void AddConversionRoutines(std::vector<TrvsBuiltinRoutine>& out) {
  const std::vector<TrvsBuiltinRoutine> conv = {
      {"function IntToStr(i: Integer): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(IntToStr(Int(a, 0))); }},
      {"function FloatToStr(e: Extended): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(FloatToStr(Float(a, 0))); }},
      {"function DateToStr(e: Extended): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(DateToStr(Float(a, 0))); }},
      {"function TimeToStr(e: Extended): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(TimeToStr(Float(a, 0))); }},
      {"function DateTimeToStr(e: Extended): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(DateTimeToStr(Float(a, 0))); }},
      // The numeric form of a Boolean: -1 for True.
      {"function BoolToStr(B: Boolean): string;", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(Arg(a, 0).AsBoolean() ? "-1" : "0"); }},
      {"function VarToStr(v: Variant): String", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(Str(a, 0)); }},
      {"function StrToInt(s: String): Integer", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(StrToInt(Str(a, 0))); }},
      // Declared Integer, but the value stays 64 bits wide.
      {"function StrToInt64(s: String): Integer", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(StrToInt64(Str(a, 0))); }},
      {"function StrToFloat(s: String): Extended", "ctConv",
       [](TrvsArgs& a, H&) { return Variant(StrToFloat(Str(a, 0))); }},
      {"function StrToDate(s: String): Extended", "ctConv",
       [](TrvsArgs& a, H&) { return Variant::FromDate(StrToDate(Str(a, 0))); }},
      {"function StrToTime(s: String): Extended", "ctConv",
       [](TrvsArgs& a, H&) { return Variant::FromDate(StrToTime(Str(a, 0))); }},
      {"function StrToDateTime(s: String): Extended", "ctConv",
       [](TrvsArgs& a, H&) { return Variant::FromDate(StrToDateTime(Str(a, 0))); }},
      // The variant rules: 'True'/'False' in any case, or a number (0 is False).
      {"function StrToBool(const S: string): Boolean;", "ctConv", StrToBool},
  };
  const std::vector<TrvsBuiltinRoutine> format = {
      {"function Format(Fmt: String; Args: array): String", "ctFormat", Fmt},
      {"function FormatFloat(Fmt: String; Value: Extended): String", "ctFormat",
       [](TrvsArgs& a, H&) { return Variant(FormatFloat(Str(a, 0), Float(a, 1))); }},
      {"function FormatDateTime(Fmt: String; DateTime: TDateTime): String", "ctFormat",
       [](TrvsArgs& a, H&) { return Variant(FormatDateTime(Str(a, 0), Float(a, 1))); }},
      {"function FormatMaskText(EditMask: string; Value: string): string", "ctFormat",
       [](TrvsArgs& a, H&) { return Variant(FormatMaskText(Str(a, 0), Str(a, 1))); }},
  };
  out.insert(out.end(), conv.begin(), conv.end());
  out.insert(out.end(), format.begin(), format.end());
}
}  // namespace rvs_sys
