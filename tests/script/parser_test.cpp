// The scanner: every read at the cursor, with the default and with changed
// language settings.
#include <gtest/gtest.h>

#include <functional>

#include "rvs_parser.h"

namespace {
// Which scanner read a case makes: Read maps each value to one TrvsParser method.
enum class TRead { Word, Ident, Punct, Number, String, Bracket, LineBreak };

// One table row: its text goes into a fresh parser, the optional setup runs, then one read is made
// and both the token and the cursor are checked.
struct TScanCase {
  const char* what;
  const char* text;
  TRead read;
  const char* token;   // expected result ("1"/"0" for ReadLineBreak)
  // The cursor is 1-based, so a read that eats everything leaves it one past the end: "'It''s'"
  // has seven characters and ends at 8.
  int cursorAfter;     // expected cursor afterwards
  // Runs after SetText, so a cursor it sets or a keyword it adds applies to the loaded text; null
  // keeps the defaults.
  std::function<void(TrvsParser&)> setup = nullptr;
};

// Makes every read comparable as a string; ReadLineBreak's Boolean becomes "1" or "0".
std::string Read(TrvsParser& p, TRead r) {
  switch (r) {
    case TRead::Word: return p.ReadWord();
    case TRead::Ident: return p.ReadIdent();
    case TRead::Punct: return p.ReadPunct();
    case TRead::Number: return p.ReadNumber();
    case TRead::String: return p.ReadString();
    case TRead::Bracket: return p.ReadBracketText();
    case TRead::LineBreak: return p.ReadLineBreak() ? "1" : "0";
  }
  // Reached only for a value outside the enumerators, so that every path returns.
  return "";
}

// Backslash escapes on and the double quote as delimiter; the read string is still reported in
// single quotes, as 'ab' in the escape rows shows.
void Escapes(TrvsParser& p) {
  p.SpecStrChar = true;
  p.SetStringQuotes("\"");
}
// With the 0x prefix a hex number is reported with $, so "0xff" reads as "$ff" and leaves the
// cursor at 5.
void CHex(TrvsParser& p) { p.SetHexSequence("0x"); }
}  // namespace

TEST(Parser, ScannerTable) {
  // A refused read returns an empty token and mostly leaves the cursor at 1, where it started:
  // "#x" is no string.
  const TScanCase cases[] = {
      {"doubled quote", "'It''s'", TRead::String, "'It's'", 8},
      {"code pieces join quoted ones", "'a'#13#10'b' x", TRead::String, "'a\r\nb'", 13},
      {"hex code piece", "#$41", TRead::String, "'A'", 5},
      {"code above 255 keeps the low 8 bits", "#321", TRead::String, "'A'", 5},
      {"# without digits is no string", "#x", TRead::String, "", 1},
      {"string broken by a line end", "'abc\ndef'", TRead::String, "", 1},
      {"unterminated string at the end", "'abc", TRead::String, "", 1},
      {"lone quote at the end", "'", TRead::String, "", 1},
      {"tab inside a string", "'a\tb'", TRead::String, "'a\tb'", 6},
      {"escapes join adjacent literals", "\"a\"\"b\"", TRead::String, "'ab'", 7, Escapes},
      {"\\x reads every hex digit", "\"\\x41BC\"", TRead::String, "'\xBC'", 9, Escapes},
      {"\\x without digits appends nothing", "\"\\xg\"", TRead::String, "'g'", 6, Escapes},
      {"\\n \\r \\\\ \\\"", "\"\\n\\R\\\\\\\"\"", TRead::String, "'\n\r\\\"'", 11, Escapes},
      {"backslash at the very end", "\"\\", TRead::String, "", 1, Escapes},
      {"backslashes are plain without escapes", "'a\\'", TRead::String, "'a\\'", 5},
      {"float with exponent", "12.5e-3;", TRead::Number, "12.5e-3", 8},
      {"dot without digits", "12.e3", TRead::Number, "12", 3},
      {"range", "1..5", TRead::Number, "1", 2},
      {"malformed exponent not consumed", "3e+x", TRead::Number, "3", 2},
      {"default hex prefix", "$FF", TRead::Number, "$FF", 4},
      {"prefix alone is no number", "$G", TRead::Number, "", 1},
      {"0x prefix becomes $", "0xff", TRead::Number, "$ff", 5, CHex},
      {"0X is not the prefix", "0X1F", TRead::Number, "0", 2, CHex},
      {"number skips blanks and comments", "  { c } (* d *) // e\n 7", TRead::Number, "7", 24},
      {"ident on a keyword", "begin x", TRead::Ident, "", 6,
       [](TrvsParser& p) { p.AddKeyword("begin"); }},
      {"keywords ignore case", "BEGIN", TRead::Ident, "", 6, [](TrvsParser& p) { p.AddKeyword("begin"); }},
      {"case-sensitive keywords match exactly", "If", TRead::Ident, "If", 3,
       [](TrvsParser& p) { p.AddKeyword("if"); p.CaseSensitive = true; }},
      {"word may not start with a digit", "1abc", TRead::Word, "", 1},
      {"word", "  abc_1+", TRead::Word, "abc_1", 8},
      {"bytes 128-255 are not identifiers by default", "\xE5\xA7\x93", TRead::Word, "", 1},
      {"extended charset identifiers", "\xE5\xA7\x93x:", TRead::Word, "\xE5\xA7\x93x", 5,
       [](TrvsParser& p) { p.SetExtendedCharset(true); }},
      {"punct does not skip blanks", " :=", TRead::Punct, "", 1},
      {"punct", ":=", TRead::Punct, ":", 2},
      {"bytes 128-255 are never punctuation", "\xA1", TRead::Punct, "", 1},
      {"comment marker on the last character", "x{", TRead::Punct, "{", 3,
       [](TrvsParser& p) { p.SetCursor(2); p.SkipBlanks(); }},
      {"unterminated block comment", "{ abc", TRead::Word, "", 6},
      {"skip char at a token start", "_abc", TRead::Word, "abc", 5,
       [](TrvsParser& p) { p.SetSkipChar("_"); }},
      {"line continuation", "a _\r\n b", TRead::Word, "b", 8,
       [](TrvsParser& p) { p.SetSkipChar("_"); p.SkipEOL = false; p.SetCursor(2); }},
      {"line break with skipeol off", "  \r\n\r\n x", TRead::LineBreak, "1", 7,
       [](TrvsParser& p) { p.SkipEOL = false; }},
      {"line break is eaten with skipeol on", "  \n x", TRead::LineBreak, "0", 5},
      {"rem comment takes identifiers beginning with rem", "remark\nx", TRead::Word, "x", 9,
       [](TrvsParser& p) { p.SetCommentLine2("rem"); }},
      {"line comment stops at CR after a token with skipeol off", "a 'c\r\nb", TRead::LineBreak, "1", 7,
       [](TrvsParser& p) { p.SetCommentLine1("'"); p.SkipEOL = false; p.SetCursor(2); }},
      {"bracket text nests and respects quotes", "a<b>[c]'>'\">\"> tail", TRead::Bracket, "a<b>[c]'>'\">\"", 14},
      {"bracket text runs to the end", "abc", TRead::Bracket, "abc", 4},
  };
  // Each row gets its own parser, so no setting from one row reaches the next.
  for (const TScanCase& c : cases) {
    // Names the failing row in the test output.
    SCOPED_TRACE(c.what);
    TrvsParser p;
    p.SetText(c.text);
    if (c.setup) c.setup(p);
    EXPECT_EQ(Read(p, c.read), c.token);
    EXPECT_EQ(p.Cursor(), c.cursorAfter);
  }
}

// Changes settings by name, then checks that Reset undoes every one of them, keywords and the hex
// prefix included.
TEST(Parser, ResetRestoresDefaults) {
  TrvsParser p;
  p.SetSetting("commentline2", "rem");
  p.SetSetting("CaseSensitive", "1");
  p.SetSetting("identchars", "abc");
  // A block comment setting takes the opening and closing markers as a quoted pair.
  p.SetSetting("commentblock1", "\"/*\" , \"*/\"");
  p.SetSetting("skipeol", "0");
  p.AddKeyword("if");
  // An unknown setting name is refused with false.
  EXPECT_FALSE(p.SetSetting("nonsense", "1"));
  EXPECT_TRUE(p.CaseSensitive);
  EXPECT_FALSE(p.SkipEOL);
  EXPECT_FALSE(p.IsIdentChar('d')) << "identchars replaces the set";
  p.SetText("/* x */ a");
  p.SkipBlanks();
  EXPECT_EQ(p.Cursor(), 9);
  p.Reset();
  EXPECT_EQ(p.CommentLine2(), "");
  EXPECT_FALSE(p.CaseSensitive);
  EXPECT_TRUE(p.SkipEOL);
  EXPECT_TRUE(p.IsIdentChar('d'));
  EXPECT_FALSE(p.IsKeyword("if"));
  EXPECT_EQ(p.HexSequence(), "$");
}

// Positions are 1-based; "line:col" text and the line and column conversions must agree with each
// other and be inverses.
TEST(Parser, PositionsAndLineColumns) {
  TrvsParser p;
  // Characters 1 to 8: a, b, LF, c, d, LF, LF, x; position 9 is past the end.
  p.SetText("ab\ncd\n\nx");
  struct Case { int index; const char* text; } cases[] = {
      {1, "1:1"}, {3, "1:3"} /* the LF reports its own line */, {4, "2:1"}, {7, "3:1"}, {8, "4:1"}, {9, "4:2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.PositionTextAt(c.index), c.text) << c.index;
    int line = 0, col = 0;
    p.LineColFromPosition(c.index, line, col);
    // PositionFromLineCol takes the column first, then the line.
    EXPECT_EQ(p.PositionFromLineCol(col, line), c.index) << "inverse of " << c.index;
  }
  EXPECT_EQ(p.PositionFromLineCol(1, 0), -1);
  EXPECT_EQ(p.PositionFromLineCol(1, 5), -1);
  EXPECT_EQ(p.PositionFromLineCol(2, 2), 5);
  // The text has eight characters, so the cursor can reach at most 9.
  p.SetCursor(100);
  EXPECT_EQ(p.Cursor(), 9) << "cursor clamps to the end";
  // With an empty text the position is 1:1 and every read returns an empty token.
  p.SetText("");
  EXPECT_EQ(p.PositionText(), "1:1");
  EXPECT_EQ(p.ReadString(), "");
  EXPECT_EQ(p.ReadNumber(), "");
  EXPECT_EQ(p.ReadPunct(), "");
  EXPECT_EQ(p.ReadBracketText(), "");
}

// 200,000 skip characters and 100,000 comments in front of a word are scanned in a loop; a call
// per piece would exhaust the stack.
TEST(Parser, LongInputsDoNotNest) {
  TrvsParser p;
  p.SetSkipChar("_");
  std::string many(200000, '_');
  many += "{}{}{}{}x";
  p.SetText(many);
  EXPECT_EQ(p.ReadWord(), "x");
  std::string comments;
  for (int i = 0; i < 100000; ++i) comments += "{c}";
  // Reset between the inputs so that the second starts with default settings.
  p.Reset();
  p.SetText(comments + "y");
  EXPECT_EQ(p.ReadWord(), "y");
}
