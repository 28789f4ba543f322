// Built-in routines on text (ctString). Positions and lengths count bytes of
// the UTF-8 text and start at 1; every position and count is clipped to the
// text, so no argument value reads or writes outside it.
#include "rvs_exception.h"
#include "rvs_sysroutines.h"
#include "rvs_sysutils.h"

namespace rvs_sys {
namespace {
using H = TrvsHostServices;

[[noreturn]] void TooLong(int64_t n) {
  throw Exception("Text of " + std::to_string(n) + " bytes is too long");
}

Variant LengthR(TrvsArgs& a, H&) {
  const Variant& v = Arg(a, 0);
  if (v.IsArray()) return IntResult(static_cast<int64_t>(v.Items().size()));
  if (v.IsString()) return IntResult(static_cast<int64_t>(v.RawString().size()));
  return IntResult(static_cast<int64_t>(v.AsString().size()));
}

// Copy(s, from, count): a start before the text counts as 1; a start past the
// end or a count below 1 gives ''.
Variant CopyR(TrvsArgs& a, H&) {
  std::string buf;
  std::string_view s = Text(a, 0, buf);
  int64_t from = Int(a, 1), count = Int(a, 2);
  int64_t len = static_cast<int64_t>(s.size());
  if (from < 1) from = 1;
  if (count < 1 || from > len) return Variant(std::string());
  if (count > len - from + 1) count = len - from + 1;
  return Variant(std::string(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count))));
}

Variant PosR(TrvsArgs& a, H&) {
  std::string b0, b1;
  std::string_view sub = Text(a, 0, b0), s = Text(a, 1, b1);
  if (sub.empty()) return Variant(0);
  size_t at = s.find(sub);
  return IntResult(at == std::string_view::npos ? 0 : static_cast<int64_t>(at) + 1);
}

// Delete(var s, from, count): nothing happens for a start outside the text
// or a count below 1; the count is clipped at the end of the text.
Variant DeleteR(TrvsArgs& a, H&) {
  std::string s = Str(a, 0);
  int64_t from = Int(a, 1), count = Int(a, 2);
  int64_t len = static_cast<int64_t>(s.size());
  if (from >= 1 && from <= len && count >= 1) {
    if (count > len - from + 1) count = len - from + 1;
    s.erase(static_cast<size_t>(from - 1), static_cast<size_t>(count));
  }
  VarArg(a, 0) = Variant(std::move(s));
  return Variant();
}

// Insert(s, var s2, pos): a position before the text inserts at the start,
// one past the end or beyond appends.
Variant InsertR(TrvsArgs& a, H&) {
  std::string buf;
  std::string_view s = Text(a, 0, buf);
  std::string s2 = Str(a, 1);
  int64_t pos = Int(a, 2);
  int64_t len = static_cast<int64_t>(s2.size());
  if (len + static_cast<int64_t>(s.size()) > kMaxTextBytes) TooLong(len + static_cast<int64_t>(s.size()));
  if (pos < 1) pos = 1;
  if (pos > len + 1) pos = len + 1;
  s2.insert(static_cast<size_t>(pos - 1), s);
  VarArg(a, 1) = Variant(std::move(s2));
  return Variant();
}

Variant CaseR(TrvsArgs& a, bool upper) {
  std::string buf;
  std::string_view s = Text(a, 0, buf);
  return Variant(upper ? AnsiUpperCase(s) : AnsiLowerCase(s));
}

Variant TrimR(TrvsArgs& a, H&) {
  std::string buf;
  return Variant(Trim(Text(a, 0, buf)));
}

Variant NameCaseR(TrvsArgs& a, H&) {
  std::string buf;
  return Variant(NameCase(Text(a, 0, buf)));
}

Variant CompareTextR(TrvsArgs& a, H&) {
  std::string b0, b1;
  return Variant(AnsiCompareText(Text(a, 0, b0), Text(a, 1, b1)));
}

// The byte with the low 8 bits of the code, like a #code literal.
Variant ChrR(TrvsArgs& a, H&) {
  return Variant(std::string(1, static_cast<char>(static_cast<uint64_t>(Int(a, 0)) & 0xFF)));
}

// The first byte of the text; 0 for an empty text.
Variant OrdR(TrvsArgs& a, H&) {
  std::string buf;
  std::string_view s = Text(a, 0, buf);
  return Variant(s.empty() ? 0 : static_cast<int>(static_cast<unsigned char>(s[0])));
}

// SetLength(var S, L): a string is cut or filled with blanks; a variant
// array gets L elements (new ones empty). A negative L counts as 0.
Variant SetLengthR(TrvsArgs& a, H&) {
  Variant& v = VarArg(a, 0);
  int64_t n = Int(a, 1);
  if (n < 0) n = 0;
  if (v.IsString()) {
    if (n > kMaxTextBytes) TooLong(n);
    std::string s = v.RawString();
    s.resize(static_cast<size_t>(n), ' ');
    v = Variant(std::move(s));
  } else if (v.IsArray()) {
    if (n > kMaxArrayItems) throw EVariantError("Variant array of " + std::to_string(n) + " elements is too large");
    v.Items().resize(static_cast<size_t>(n));
  } else {
    throw EVariantError("SetLength needs a string or an array variable");
  }
  return Variant();
}
}  // namespace

void AddStringRoutines(std::vector<TrvsBuiltinRoutine>& out) {
  const std::vector<TrvsBuiltinRoutine> t = {
      {"function Length(s: Variant): Integer", "ctString", LengthR},
      {"function Copy(s: String; from, count: Integer): String", "ctString", CopyR},
      {"function Pos(substr, s: String): Integer", "ctString", PosR},
      {"procedure Delete(var s: String; from, count: Integer)", "ctString", DeleteR},
      {"procedure DeleteStr(var s: String; from, count: Integer)", "ctString", DeleteR},
      {"procedure Insert(s: String; var s2: String; pos: Integer)", "ctString", InsertR},
      {"function Uppercase(s: String): String", "ctString", [](TrvsArgs& a, H&) { return CaseR(a, true); }},
      {"function Lowercase(s: String): String", "ctString", [](TrvsArgs& a, H&) { return CaseR(a, false); }},
      {"function Trim(s: String): String", "ctString", TrimR},
      {"function NameCase(s: String): String", "ctString", NameCaseR},
      {"function CompareText(s, s1: String): Integer", "ctString", CompareTextR},
      {"function Chr(i: Integer): Char", "ctString", ChrR},
      {"function Ord(ch: Char): Integer", "ctString", OrdR},
      {"procedure SetLength(var S: Variant; L: Integer)", "ctString", SetLengthR},
  };
  out.insert(out.end(), t.begin(), t.end());
}
}  // namespace rvs_sys
