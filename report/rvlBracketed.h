#pragma once
// Bracketed expressions inside texts: "Total: [2+3]" holds the expression
// "2+3" between the delimiters "[" and "]". The scanner understands nesting and
// quoted strings, so "[IIF(a > 1, '[x]', \"]\")]" is a single expression.
// Texts are UTF-8; delimiters may be any non-empty UTF-8 strings.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// ExtractBracketed at many starting points of one text, in time linear in
// the text however many delimiters stay unclosed. One walk from a start
// matches every opening delimiter it meets outside quotes with its closing
// one (a stack), and a later start at such a delimiter walks the same path
// from there, so its answer is known without walking again. Only a start that
// every earlier walk passed inside quotes walks anew; quote characters
// permute the three quote states, so at most three walks overlap.
class TrvlBracketScanner {
 public:
  TrvlBracketScanner(std::string_view text, std::string_view open, std::string_view close);
  // What ExtractBracketed(text, open, close, start) answers.
  std::optional<TrvlBracketed> At(size_t start);
  // Bytes walked so far, for tests of the linear bound.
  size_t Walked() const { return walked_; }

 private:
  std::string_view text_, open_, close_;
  // Per byte where an opening delimiter starts: the position of its closing
  // delimiter, kNever, or kUnknown before a walk met it outside quotes.
  std::vector<size_t> close_at_;
  size_t walked_ = 0;
};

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
