#pragma once
// The character-level scanner of the script engine. It knows no language: a
// grammar sets its comment markers, quote character, hexadecimal prefix,
// escapes, case rule and reserved words, and then asks it, element by element,
// for a punctuation character, a word, a number or a string at the cursor.
// There is no token stream: every read starts at the cursor, and a caller that
// backs out of a failed attempt moves the cursor back with SetCursor.
//
// Text is 8-bit (UTF-8 inside the program); positions are 1-based byte indexes.
// Every read is bounds-checked: past the end of the text a scanner sees a stop
// character, never memory behind the string.
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

class TrvsParser {
 public:
  TrvsParser();

  // Clears the reserved words and restores every language setting to its default.
  void Reset();
  void SetText(std::string_view text);
  const std::string& Text() const { return text_; }
  int TextLength() const { return static_cast<int>(text_.size()); }
  int Cursor() const { return cursor_; }
  // Sets the cursor and the token start (clamped to 1 .. TextLength + 1).
  void SetCursor(int index);
  int TokenStart() const { return tokenStart_; }

  bool AutoSkip = true;    // the Read... scanners skip blanks and comments first
  bool TrackLines = true;  // SetText records the line starts

  // Language settings, by the keys a grammar's parser element uses:
  // identchars, commentline1, commentline2, commentblock1, commentblock2,
  // stringquotes, hexsequence, specstrchar ("1" on), casesensitive ("1" on),
  // skipeol ("0" off), skipchar. Returns false for any other key.
  bool SetSetting(std::string_view key, std::string_view value);
  void SetIdentChars(std::string_view chars);  // exactly these characters
  // Adds (or removes) the characters 128-255 to the identifier set.
  void SetExtendedCharset(bool on);
  bool IsIdentChar(unsigned char c) const { return identChars_[c]; }
  void SetCommentLine1(std::string_view marker) { commentLine1_ = marker; }
  void SetCommentLine2(std::string_view marker) { commentLine2_ = marker; }
  // "opener,closer" in comma-text form (commas or blanks separate, items may be double-quoted).
  void SetCommentBlock1(std::string_view pair);
  void SetCommentBlock2(std::string_view pair);
  void SetStringQuotes(std::string_view quotes) { quotes_ = quotes; }
  void SetHexSequence(std::string_view prefix) { hexSequence_ = prefix; }
  void SetSkipChar(std::string_view chars) { skipChar_ = chars; }
  bool SpecStrChar = false;
  bool CaseSensitive = false;
  bool SkipEOL = true;

  const std::string& CommentLine1() const { return commentLine1_; }
  const std::string& CommentLine2() const { return commentLine2_; }
  const std::string& StringQuotes() const { return quotes_; }
  const std::string& HexSequence() const { return hexSequence_; }
  const std::string& SkipChar() const { return skipChar_; }

  // Reserved words: kept sorted, looked up case-insensitively unless CaseSensitive.
  void AddKeyword(std::string_view word);
  const std::vector<std::string>& Keywords() const { return keywords_; }
  bool IsKeyword(std::string_view word) const;

  void SkipBlanks();
  std::string ReadWord();
  std::string ReadIdent();
  std::string ReadPunct();
  bool ReadLineBreak();
  std::string ReadNumber();
  std::string ReadString();
  std::string ReadBracketText();

  // "line:column" of the cursor, or of any index.
  std::string PositionText() const { return PositionTextAt(cursor_); }
  std::string PositionTextAt(int index) const;
  // The index of a column on a 1-based line; -1 when the line does not exist.
  int PositionFromLineCol(int column, int line) const;
  // The inverse: line and column of an index (line 1, column index when lines are not tracked).
  void LineColFromPosition(int index, int& line, int& column) const;
  const std::vector<int>& LineStarts() const { return lineStarts_; }

 private:
  // The byte at a 1-based index; NUL outside the text.
  char At(int index) const {
    return index >= 1 && index <= TextLength() ? text_[static_cast<size_t>(index - 1)] : '\0';
  }
  bool Matches(int index, const std::string& marker) const;
  bool SkipComment();
  bool ReadIntegerLiteral();
  bool ReadFloatLiteral();
  bool ReadDigits(bool hex);
  bool ReadQuotedPiece(std::string& out);
  bool ReadCodePiece(std::string& out);
  static void SplitPair(std::string_view pair, std::string& opener, std::string& closer);

  std::string text_;
  int cursor_ = 1;
  int tokenStart_ = 1;
  std::vector<int> lineStarts_;
  std::vector<std::string> keywords_;
  std::bitset<256> identChars_;
  std::string commentLine1_, commentLine2_;
  std::string block1Open_, block1Close_, block2Open_, block2Close_;
  std::string quotes_, hexSequence_, skipChar_;
};
