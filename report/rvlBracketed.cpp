#include "rvlBracketed.h"

namespace {
bool StartsAt(std::string_view text, size_t pos, std::string_view what) {
  return text.compare(pos, what.size(), what) == 0 && pos + what.size() <= text.size();
}

constexpr size_t kUnknown = static_cast<size_t>(-1);
constexpr size_t kNever = static_cast<size_t>(-2);

// The walk from the opening delimiter at `start`, with a nesting depth and
// the two quote states: answers where its closing delimiter starts, or kNever.
// With `closes`, every opening delimiter met outside quotes gets the position
// of its own closing delimiter there (kNever when it stays open).
size_t WalkBracketed(std::string_view text, std::string_view open, std::string_view close, size_t start,
                     std::vector<size_t>* closes, size_t& walked) {
  std::vector<size_t> opens;  // kept only for `closes`
  size_t depth = 0;
  bool inSingle = false, inDouble = false;
  size_t pos = start, found = kNever;
  while (pos < text.size()) {
    size_t step = 1;
    bool matched = false;
    if (!inSingle && !inDouble) {
      if (StartsAt(text, pos, open)) {
        ++depth;
        if (closes) opens.push_back(pos);
        step = open.size();
        matched = true;
      } else if (StartsAt(text, pos, close)) {
        --depth;
        if (closes) {
          (*closes)[opens.back()] = pos;
          opens.pop_back();
        }
        if (depth == 0) {
          found = pos;
          break;
        }
        step = close.size();
        matched = true;
      }
    }
    // Quotes are looked at only where no delimiter matched, so a delimiter
    // made of quote characters cannot toggle the quote states as well.
    if (!matched) {
      char c = text[pos];
      if (c == '"' && !inSingle) inDouble = !inDouble;
      else if (c == '\'' && !inDouble) inSingle = !inSingle;
    }
    pos += step;
  }
  walked += pos - start;
  if (closes)
    for (size_t o : opens) (*closes)[o] = kNever;
  return found;
}

TrvlBracketed Bracketed(std::string_view text, std::string_view open, std::string_view close, size_t start,
                        size_t at) {
  TrvlBracketed r;
  r.Begin = start;
  r.End = at + close.size();
  r.Expression = std::string(text.substr(start + open.size(), at - start - open.size()));
  return r;
}
}  // namespace

std::optional<TrvlBracketed> ExtractBracketed(std::string_view text, std::string_view open, std::string_view close,
                                              size_t start) {
  if (open.empty() || close.empty() || start >= text.size() || !StartsAt(text, start, open)) return std::nullopt;
  size_t walked = 0;
  const size_t at = WalkBracketed(text, open, close, start, nullptr, walked);
  if (at == kNever) return std::nullopt;  // never closed
  return Bracketed(text, open, close, start, at);
}

TrvlBracketScanner::TrvlBracketScanner(std::string_view text, std::string_view open, std::string_view close)
    : text_(text), open_(open), close_(close) {}

std::optional<TrvlBracketed> TrvlBracketScanner::At(size_t start) {
  if (open_.empty() || close_.empty() || start >= text_.size() || !StartsAt(text_, start, open_)) return std::nullopt;
  if (close_at_.empty()) close_at_.assign(text_.size(), kUnknown);
  if (close_at_[start] == kUnknown) WalkBracketed(text_, open_, close_, start, &close_at_, walked_);
  const size_t at = close_at_[start];
  if (at == kNever || at == kUnknown) return std::nullopt;
  return Bracketed(text_, open_, close_, start, at);
}

std::optional<TrvlDelimiters> SplitDelimiters(std::string_view delimiters) {
  size_t comma = delimiters.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  TrvlDelimiters d{std::string(delimiters.substr(0, comma)), std::string(delimiters.substr(comma + 1))};
  if (d.Open.empty() || d.Close.empty()) return std::nullopt;
  return d;
}

std::string ReplaceBracketed(std::string_view text, const TrvlDelimiters& delimiters,
                             const std::function<std::string(const std::string&)>& evaluate) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t at = text.find(delimiters.Open, pos);
    if (at == std::string_view::npos) break;
    std::optional<TrvlBracketed> b = ExtractBracketed(text, delimiters.Open, delimiters.Close, at);
    if (!b) break;  // an unclosed delimiter: the rest stays as it is
    out.append(text.substr(pos, b->Begin - pos));
    out += evaluate(b->Expression);
    pos = b->End;
  }
  out.append(text.substr(pos));
  return out;
}
