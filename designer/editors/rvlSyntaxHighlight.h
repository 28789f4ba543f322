#pragma once
// The code editor's highlighting: one style per character of a line, found
// with the script engine's tokenizer set up as the language sets it up
// (keywords, identifier characters, comment markers, string quote,
// hexadecimal prefix), or with the built-in "SQL" settings.
//
// Styles are computed on demand, line by line from the top, and kept; a line
// carries on from the state the line before it ended in (inside a block
// comment or not), so a change at line L drops only the lines from L - 1 on
// and typing near the end of a long script tokenizes a few lines.
#include <string>
#include <vector>

#include "rvs_parser.h"

enum TrvlTextStyle : unsigned char {
  tsText = 1,
  tsComment = 3,  // comments and blanks
  tsKeyword = 4,
  tsString = 5,
  tsNumber = 6,
};

class TrvlSyntaxHighlighter {
 public:
  TrvlSyntaxHighlighter();
  // A registered script language or "SQL" (case ignored); any other name
  // gives no keywords. Drops the cache.
  void SetSyntax(const std::string& name);
  const std::string& Syntax() const { return syntax_; }
  const TrvsParser& Tokenizer() const { return parser_; }

  // The styles of line `line` (from 1) of `lines`, one per UTF-16 unit.
  // Lines before it that are not cached are computed first.
  const std::vector<unsigned char>& Styles(const std::vector<std::u16string>& lines, int line);
  // A change at line `line`: the styles from the line before it on are dropped.
  void Invalidate(int line);
  void Clear() { cache_.clear(); }
  int CachedLines() const { return static_cast<int>(cache_.size()); }
  // How many lines were tokenized since the counter was last read (for the benchmark and tests).
  int TakeTokenizedCount();

 private:
  struct TBlock {
    std::string Open, Close;
  };
  struct TEntry {
    std::vector<unsigned char> Styles;
    int EndState = 0;  // 0, or 1 / 2: inside that block comment
  };
  TEntry Tokenize(const std::u16string& line, int state);
  int OpenBlockAtEnd(const std::string& bytes, int from) const;
  void SetBlock(int index, const std::string& pair);

  std::string syntax_;
  TrvsParser parser_;
  TBlock blocks_[2];
  std::vector<TEntry> cache_;
  int tokenized_ = 0;
};
