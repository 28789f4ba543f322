/*
 * Pure string helpers behind the text editor's Insert Expression and Insert Format buttons and its
 * format lists; ExpressionInsertText, FormatSuffix and FormatInsertPosition work on plain strings,
 * and FormatEntries reads the string table.
 */
#include "rvlMemoEditorText.h"

#include <algorithm>

#include "rvlRes.h"

std::string ExpressionInsertText(const std::string& result, const std::string& delimiters) {
  if (result.empty()) return {};
  // "[,]" gives "[" and "]"; without a comma the whole string opens and nothing closes.
  const size_t comma = delimiters.find(',');
  const std::string open = delimiters.substr(0, comma);
  const std::string close = comma == std::string::npos ? std::string() : delimiters.substr(comma + 1);
  std::string text = result;
  // "<Names.Name>" with "[,]" gives "[Names.Name]"; "<a> < <b>" has three "<" and keeps its
  // brackets.
  const bool fieldReference = text.size() >= 2 && text.front() == '<' && text.back() == '>' &&
                              std::count(text.begin(), text.end(), '<') == 1;
  if (fieldReference) text = text.substr(1, text.size() - 2);
  return open + text + close;
}

std::string FormatSuffix(const TrvlFormatData& format, const std::string& platformSeparator) {
  switch (format.Kind) {
    case fkNumeric: {
      const std::string& sep = format.DecimalSeparator.empty() ? platformSeparator : format.DecimalSeparator;
      // The separator's first character; a multi-byte UTF-8 character is kept whole.
      std::string first = sep.substr(0, 1);
      // A byte with the high bit set starts a multi-byte character, so the following 10xxxxxx
      // continuation bytes are taken with it.
      if (!sep.empty() && (static_cast<unsigned char>(sep[0]) & 0x80)) {
        size_t n = 1;
        while (n < sep.size() && (static_cast<unsigned char>(sep[n]) & 0xC0) == 0x80) ++n;
        first = sep.substr(0, n);
      }
      std::string s;
      for (char c : format.FormatStr) {
        // With separator ",", the format "0.00" becomes " #n0,00"; an empty separator leaves the
        // characters as they are.
        if ((c == ',' || c == '-' || c == '.') && !first.empty())
          s += first;
        else
          s += c;
      }
      return " #n" + s;
    }
    case fkDateTime: return " #d" + format.FormatStr;
    case fkBoolean: return " #b" + format.FormatStr;
    case fkText: break;
  }
  return {};
}

int FormatInsertPosition(const std::u16string& text, int caret) {
  // A caret at 0, or past the end, is returned unchanged.
  if (caret > 0 && caret <= static_cast<int>(text.size()) && text[caret - 1] == u']') return caret - 1;
  return caret;
}

const char* FormatCategoryKey(TrvlFormatKind kind) {
  switch (kind) {
    case fkNumeric: return "fkNumber";
    case fkDateTime: return "fkDateTime";
    case fkBoolean: return "fkBoolean";
    case fkText: break;
  }
  return "fkText";
}

std::vector<std::pair<std::string, std::string>> FormatEntries(TrvlFormatKind kind) {
  std::vector<std::pair<std::string, std::string>> out;
  if (kind == fkText) return out;
  const TrvlResources& res = TrvlResources::Instance();
  for (int i = 1; i <= 10; ++i) {
    const std::string text = res.Get(std::string(FormatCategoryKey(kind)) + std::to_string(i));
    // A missing key comes back as its own name, which contains "fk", so numbers without a text are
    // skipped.
    if (text.find("fk") != std::string::npos) continue;
    const size_t semi = text.find(';');
    if (semi == std::string::npos)
      out.emplace_back(text, std::string());
    else
      out.emplace_back(text.substr(0, semi), text.substr(semi + 1));
  }
  return out;
}
