/*
 * Turns one bracketed expression into text. It keeps the page-count and copy-name markers as text,
 * for a later pass that fills them in.
 */
#include "rvlEvaluator.h"

#include "rvs_sysutils.h"

bool IsHiddenZero(const Variant& value) {
  if (!value.IsNumeric()) return false;
  // Integers are compared as int64_t and other numbers as double, so 0, 0.0 and -0.0 all count as
  // zero.
  return value.IsInteger() ? value.AsInt64() == 0 : value.AsDouble() == 0;
}

std::string EvaluateAndFormat(const std::string& text, TrvlEvaluator& evaluator, const TrvlFormatData& displayFormat,
                              bool hideZeros, Variant* lastValue) {
  TrvlFormattedExpression fe = SplitFormatSuffix(text);
  Variant value;
  if (SameText(fe.Expression, "TOTALPAGES#")) value = Variant("[TotalPages#]");
  else if (SameText(fe.Expression, "COPYNAME#")) value = Variant("[CopyName#]");
  else value = evaluator.Calc(fe.Expression);
  // Set before zeros are hidden, so a hidden zero still reaches the caller as 0.
  if (lastValue) *lastValue = value;
  if (hideZeros && IsHiddenZero(value)) return {};
  // A format suffix in the text wins over the view's display format.
  return FormatValue(value, fe.Format ? *fe.Format : displayFormat);
}

namespace {
// Replaces the first occurrence of `marker` (ASCII, any case) by `by`.
std::string ReplaceFirstMarker(const std::string& text, const std::string& marker, const std::string& by) {
  std::string upper = UpperCase(text);
  // The marker must be given in upper case. A position found in the upper-cased copy indexes the
  // original text only while UpperCase keeps the length.
  size_t at = upper.find(marker);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + by + text.substr(at + marker.size());
}
}  // namespace

std::string ApplyTotalPagesText(const std::string& text, int totalPages, const std::string& copyName, bool searchText) {
  std::string pages = IntToStr(totalPages);
  std::string r = ReplaceFirstMarker(text, "[TOTALPAGES#]", pages);
  r = ReplaceFirstMarker(r, "[COPYNAME#]", copyName);
  // Only the first occurrence of each marker is replaced: with 12 pages, "[TotalPages#] of
  // [TotalPages#]" gives "12 of [TotalPages#]".
  if (searchText) r = ReplaceFirstMarker(r, "[TOTALPAGES]", pages);
  return r;
}
