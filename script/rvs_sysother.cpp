// Built-in routines of the ctOther group: counters, exceptions, messages and
// dialogs through the host services, random numbers, validity tests, paths
// and variant arrays; and the host services used when no window exists.
#include "rvs_automation.h"
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_sysroutines.h"
#include "rvs_sysutils.h"
#include "rvs_variantops.h"

namespace rvs_sys {
namespace {
using H = TrvsHostServices;

// ------------------------------------------------------------ host services

void PrintLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool CancelledQuery(const std::string&, const std::string&, std::string&) { return false; }

// With nobody to press a button, the dialog answers as its first button would
// (the one a message box focuses): the modal result of the lowest set bit.
int FirstButtonResult(int buttons) {
  static const int kResults[] = {6 /*mbYes*/, 7 /*mbNo*/, 1 /*mbOK*/, 2 /*mbCancel*/, 3 /*mbAbort*/,
                                 4 /*mbRetry*/, 5 /*mbIgnore*/, 8 /*mbAll*/, 9 /*mbNoToAll*/,
                                 10 /*mbYesToAll*/};
  for (int bit = 0; bit < 10; ++bit)
    if (buttons & (1 << bit)) return kResults[bit];
  return 0;  // mrNone
}

int PrintedMessageDlg(const std::string& text, int, int buttons) {
  PrintLine(text);
  return FirstButtonResult(buttons);
}

// ---------------------------------------------------------------- routines

Variant Step(TrvsArgs& a, TVarOp op) {
  Variant& target = VarArg(a, 0);
  // A host that leaves the optional step out (or passes nothing) means 1.
  Variant by = a.size() < 2 || a[1].IsEmpty() ? Variant(1) : a[1];
  target = VarBinaryOp(target, by, op);
  return Variant();
}

Variant ShowMessageR(TrvsArgs& a, H& host) {
  std::string text = Str(a, 0);
  if (host.ShowMessage) host.ShowMessage(text); else PrintLine(text);
  return Variant();
}

bool Query(H& host, const std::string& caption, const std::string& prompt, std::string& value) {
  return host.InputQuery ? host.InputQuery(caption, prompt, value) : CancelledQuery(caption, prompt, value);
}

Variant InputBoxR(TrvsArgs& a, H& host) {
  std::string def = Str(a, 2), value = def;
  return Variant(Query(host, Str(a, 0), Str(a, 1), value) ? value : def);
}

Variant InputQueryR(TrvsArgs& a, H& host) {
  std::string value = Str(a, 2);
  bool ok = Query(host, Str(a, 0), Str(a, 1), value);
  if (ok) VarArg(a, 2) = Variant(std::move(value));
  return Variant(ok);
}

Variant MessageDlgR(TrvsArgs& a, H& host) {
  std::string text = Str(a, 0);
  int type = IntClamped(a, 1), buttons = IntClamped(a, 2);
  return Variant(host.MessageDlg ? host.MessageDlg(text, type, buttons) : PrintedMessageDlg(text, type, buttons));
}

// One generator for the process; Random stays reproducible until Randomize.
struct TRandom {
  std::mutex Lock;
  std::mt19937_64 Engine;
};
TRandom& Generator() {
  static TRandom g;
  return g;
}

Variant RandomizeR(TrvsArgs&, H&) {
  TRandom& g = Generator();
  std::lock_guard<std::mutex> hold(g.Lock);
  g.Engine.seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return Variant();
}

Variant RandomR(TrvsArgs&, H&) {
  TRandom& g = Generator();
  std::lock_guard<std::mutex> hold(g.Lock);
  // 53 random bits scaled below 1: never 1.0, which a distribution's rounding may give.
  return Variant(static_cast<double>(g.Engine() >> 11) * 0x1.0p-53);
}

// The validity tests answer False for any argument that has no text either.
template <typename Test>
Variant Valid(TrvsArgs& a, Test test) {
  const Variant& v = Arg(a, 0);
  std::string text;
  try {
    text = v.AsString();
  } catch (const Exception&) {
    return Variant(false);
  }
  return Variant(test(text));
}

Variant ValidDateR(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  if (v.Type() == varDate) {
    // Its own date part, so a date with a time of day is valid too.
    try {
      TDateTime d;
      return Variant(TryStrToDate(DateToStr(v.RawDouble()), d));
    } catch (const Exception&) {
      return Variant(false);
    }
  }
  return Valid(a, [](const std::string& s) { TDateTime d; return TryStrToDate(s, d); });
}

// Up to and including the last "/" or "\", or the colon of a drive letter.
Variant ExtractFilePathR(TrvsArgs& a, H&) {
  std::string s = Str(a, 0);
  size_t at = s.find_last_of("/\\");
  size_t end = at == std::string::npos ? 0 : at + 1;
  bool drive = s.size() >= 2 && s[1] == ':' && ((s[0] | 0x20) >= 'a' && (s[0] | 0x20) <= 'z');
  if (end == 0 && drive) end = 2;
  return Variant(s.substr(0, end));
}

// ------------------------------------------------------------ variant arrays

// The empty value of an element kind; kinds an array cannot hold raise.
Variant EmptyElement(int64_t type) {
  switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return Variant::FromInteger(static_cast<TVarType>(type), 0);
    case varSingle: return Variant::FromSingle(0);
    case varDouble: return Variant(0.0);
    case varCurrency: return Variant::FromCurrency(0);
    case varDate: return Variant::FromDate(0);
    case varOleStr: return Variant::FromOleStr("");
    case varString: return Variant(std::string());
    case varBoolean: return Variant(false);
    case varDispatch: return Variant::FromDispatch(0);
    case varVariant: return Variant();
    default: throw EVariantError("Invalid variant type " + std::to_string(type) + " for a variant array");
  }
}

// An array of `counts[d]` elements, each an array of the next dimension (the
// variant holds arrays of arrays), down to elements of `element`.
Variant BuildArray(const std::vector<int64_t>& counts, size_t d, const Variant& element) {
  std::vector<Variant> items;
  items.reserve(static_cast<size_t>(counts[d]));
  for (int64_t k = 0; k < counts[d]; ++k)
    items.push_back(d + 1 < counts.size() ? BuildArray(counts, d + 1, element) : element);
  return Variant::FromArray(std::move(items));
}

// VarArrayCreate(Bounds, Typ): Bounds holds (low, high) per dimension; a
// dimension has high - low + 1 elements, counted from 0 in the variant.
Variant VarArrayCreateR(TrvsArgs& a, H&) {
  const Variant& bounds = Arg(a, 0);
  if (!bounds.IsArray() || bounds.Items().empty() || bounds.Items().size() % 2 != 0)
    throw EVariantError("VarArrayCreate needs an array of low and high bounds, two per dimension");
  const std::vector<Variant>& b = bounds.Items();
  if (b.size() / 2 > 64) throw EVariantError("Variant array bounds error: more than 64 dimensions");
  Variant element = EmptyElement(Int(a, 1));
  std::vector<int64_t> counts;
  int64_t prefix = 1, variants = 0;  // variants to build, inner arrays included
  for (size_t k = 0; k < b.size(); k += 2) {
    int64_t low = b[k].AsInt64(), high = b[k + 1].AsInt64();
    // Differences in unsigned arithmetic: the bounds may be anywhere in 64 bits.
    uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
    if (high < low ? span != ~uint64_t{0} : span >= static_cast<uint64_t>(kMaxArrayItems))
      throw EVariantError("Variant array bounds error");
    counts.push_back(high < low ? 0 : static_cast<int64_t>(span) + 1);
    prefix *= counts.back();
    variants += prefix;
    if (variants > kMaxArrayItems) throw EVariantError("Variant array bounds error: too many elements");
  }
  return BuildArray(counts, 0, element);
}

// Arrays hold variants: varArray or varVariant; everything else its own code.
Variant VarTypeR(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  return Variant(v.IsArray() ? varArray | varVariant : static_cast<int>(v.Type()));
}

// Scripts reach the script-aware form (their objects are freed with them);
// this one serves direct callers, who free the object.
Variant CreateOleObjectR(TrvsArgs& a, H&) { return CreateAutomationObject(Str(a, 0), nullptr); }
}  // namespace

void AddOtherRoutines(std::vector<TrvsBuiltinRoutine>& out) {
  const std::vector<TrvsBuiltinRoutine> t = {
      {"procedure Inc(var i: Integer; incr: Integer = 1)", "ctOther",
       [](TrvsArgs& a, H&) { return Step(a, TVarOp::Add); }},
      {"procedure Dec(var i: Integer; decr: Integer = 1)", "ctOther",
       [](TrvsArgs& a, H&) { return Step(a, TVarOp::Sub); }},
      {"procedure RaiseException(Param: String)", "ctOther",
       [](TrvsArgs& a, H&) -> Variant { throw Exception(Str(a, 0)); }},
      {"procedure ShowMessage(Msg: Variant)", "ctOther", ShowMessageR},
      {"procedure Randomize", "ctOther", RandomizeR},
      {"function Random: Extended", "ctOther", RandomR},
      {"function ValidInt(cInt: String): Boolean", "ctOther",
       [](TrvsArgs& a, H&) { return Valid(a, [](const std::string& s) { int32_t v; return TryStrToInt(s, v); }); }},
      {"function ValidFloat(cFlt: String): Boolean", "ctOther",
       [](TrvsArgs& a, H&) { return Valid(a, [](const std::string& s) { double v; return TryStrToFloat(s, v); }); }},
      {"function ValidDate(cDate: String): Boolean", "ctOther", ValidDateR},
      {"function ExtractFilePath(const FileName: string): string;", "ctOther", ExtractFilePathR},
      {"function CreateOleObject(ClassName: String): Variant", "ctOther", CreateOleObjectR},
      {"function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", "ctOther", VarArrayCreateR},
      {"function VarType(V: Variant): Integer", "ctOther", VarTypeR},
      // The dialogs of the platform's dialog unit, through the host.
      {"function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
       "ctOther", MessageDlgR},
      {"function InputBox(ACaption, APrompt, ADefault: string): string", "ctOther", InputBoxR},
      {"function InputQuery(ACaption, APrompt: string; var Value: string): Boolean", "ctOther", InputQueryR},
  };
  out.insert(out.end(), t.begin(), t.end());
}
}  // namespace rvs_sys

TrvsHostServices& DefaultHostServices() {
  static TrvsHostServices host = [] {
    TrvsHostServices h;
    h.ShowMessage = rvs_sys::PrintLine;
    h.InputQuery = rvs_sys::CancelledQuery;
    h.MessageDlg = rvs_sys::PrintedMessageDlg;
    h.Idle = [] { return true; };
    return h;
  }();
  return host;
}
