#pragma once
// Bracketed expressions inside texts: "Total: [2+3]" holds the expression
// "2+3" between the delimiters "[" and "]". The scanner understands nesting and
// quoted strings, so "[IIF(a > 1, '[x]', \"]\")]" is a single expression.
// Texts are UTF-8; delimiters may be any non-empty UTF-8 strings.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct TrvlBracketed {
  size_t Begin = 0;        // first byte of the opening delimiter
  size_t End = 0;          // one past the last byte of the closing delimiter
  std::string Expression;  // the text between the delimiters
};

// Reads the bracketed expression whose opening delimiter starts at `start`.
// Nothing is found when `start` is not an opening delimiter or when the
// delimiter is never closed (an unclosed bracket stays plain text).
std::optional<TrvlBracketed> ExtractBracketed(std::string_view text, std::string_view open, std::string_view close,
                                              size_t start);

struct TrvlDelimiters {
  std::string Open, Close;
};
// Splits an ExpressionDelimiters value ("[,]") at its first comma. An empty
// value, one without a comma or one with an empty half switches expressions
// off (nullopt): an empty delimiter would match at every position.
std::optional<TrvlDelimiters> SplitDelimiters(std::string_view delimiters);

// Replaces every bracketed expression of `text`, left to right, by what
// `evaluate` returns for it. Scanning goes on after each inserted value, so a
// value that itself contains delimiters is not evaluated again.
std::string ReplaceBracketed(std::string_view text, const TrvlDelimiters& delimiters,
                             const std::function<std::string(const std::string&)>& evaluate);
