#pragma once
// Display formats of text views: how a value becomes text. Numbers go through
// the script runtime's Format (one validated "%" directive) or FormatFloat
// (pictures such as "#,##0.00"), dates through FormatDateTime; a format text
// from a template never reaches C's printf.
#include <optional>
#include <string>
#include <string_view>

#include "rvs_variant.h"

enum TrvlFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };

// The DisplayFormat of a text view (attributes DisplayFormat.<name>).
struct TrvlFormatData {
  std::string DecimalSeparator;
  std::string ThousandSeparator;
  std::string FormatStr;
  TrvlFormatKind Kind = fkText;
  bool operator==(const TrvlFormatData&) const = default;
};

// A value as text by `format`; a null value gives "". Whatever cannot be
// formatted (a wrong kind of value, a broken format) gives the value's plain
// text instead.
std::string FormatValue(const Variant& value, const TrvlFormatData& format);

// An expression with its optional format suffix: "Sum #n%2.2f" is the
// expression "Sum" with a numeric format "%2.2f".
struct TrvlFormattedExpression {
  std::string Expression;
  std::optional<TrvlFormatData> Format;
};
TrvlFormattedExpression SplitFormatSuffix(std::string_view text);

// True when `format` holds exactly one well-formed "%" directive (besides
// "%%") of one of the given types, without "*" widths. Only such formats are
// handed to Format with a single argument.
bool IsSingleDirectiveFormat(std::string_view format, std::string_view types);
