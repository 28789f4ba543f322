#include "rvlBracketed.h"

namespace {
bool StartsAt(std::string_view text, size_t pos, std::string_view what) {
  return text.compare(pos, what.size(), what) == 0 && pos + what.size() <= text.size();
}
}  // namespace

std::optional<TrvlBracketed> ExtractBracketed(std::string_view text, std::string_view open, std::string_view close,
                                              size_t start) {
  if (open.empty() || close.empty() || start >= text.size() || !StartsAt(text, start, open)) return std::nullopt;
  int depth = 0;
  bool inSingle = false, inDouble = false;
  size_t pos = start;
  while (pos < text.size()) {
    size_t step = 1;
    bool matched = false;
    if (!inSingle && !inDouble) {
      if (StartsAt(text, pos, open)) {
        ++depth;
        step = open.size();
        matched = true;
      } else if (StartsAt(text, pos, close)) {
        --depth;
        if (depth == 0) {
          TrvlBracketed r;
          r.Begin = start;
          r.End = pos + close.size();
          r.Expression = std::string(text.substr(start + open.size(), pos - start - open.size()));
          return r;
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
  return std::nullopt;  // never closed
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
