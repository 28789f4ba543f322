/*
 * Implements the scanner over a private copy of the text, with 1-based positions. Reset fills the
 * language settings with defaults, and SetSetting or the setters change them. Each Read method
 * optionally runs SkipBlanks first, which loops over blanks, continuation characters and comments.
 * It then tries its token shape at the cursor and on a mismatch mostly leaves the cursor at the
 * token start. Line starts recorded by SetText let positions be turned into line:column text and
 * back.
 */
#include "rvs_parser.h"

#include <algorithm>

namespace {
// Only ASCII A-Z fold; every other byte, including bytes of UTF-8 sequences, is returned
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Case-insensitive order of ASCII letters; bytes 128-255 compare as they are.
int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first, so "end" comes before
  // "endif".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Valid only after IsDigit or IsHexDigit has accepted c; for decimal digits it gives the digit
// value, so one routine serves both bases.
int HexValue(char c) { return IsDigit(c) ? c - '0' : Lower(c) - 'a' + 10; }
}  // namespace

TrvsParser::TrvsParser() { Reset(); }

void TrvsParser::Reset() {
  // The defaults are identifiers of ASCII letters, digits and underscore, // line comments, { }
  // and (* *) block comments, single quotes, $ for hexadecimal, no continuation character, and
  // line ends treated as blanks.
  keywords_.clear();
  identChars_.reset();
  for (int c = '0'; c <= '9'; ++c) identChars_.set(static_cast<size_t>(c));
  for (int c = 'A'; c <= 'Z'; ++c) identChars_.set(static_cast<size_t>(c));
  for (int c = 'a'; c <= 'z'; ++c) identChars_.set(static_cast<size_t>(c));
  identChars_.set('_');
  commentLine1_ = "//";
  commentLine2_.clear();
  SetCommentBlock1("{,}");
  SetCommentBlock2("(*,*)");
  quotes_.assign(1, '\'');
  hexSequence_.assign(1, '$');
  SpecStrChar = false;
  CaseSensitive = false;
  SkipEOL = true;
  skipChar_.clear();
  AutoSkip = true;
}

void TrvsParser::SetText(std::string_view text) {
  text_.assign(text);
  // An empty text leaves the cursor at 1, which is then TextLength + 1, the end position.
  cursor_ = tokenStart_ = 1;
  lineStarts_.clear();
  if (!TrackLines) return;
  // Entries are 0-based byte offsets of each line's first byte, in ascending order; for "ab\ncd"
  // they are {0, 3}.
  lineStarts_.push_back(0);
  for (size_t i = 0; i < text_.size(); ++i)
    if (text_[i] == '\n') lineStarts_.push_back(static_cast<int>(i + 1));
}

void TrvsParser::SetCursor(int index) {
  cursor_ = std::clamp(index, 1, TextLength() + 1);
  tokenStart_ = cursor_;
}

bool TrvsParser::SetSetting(std::string_view key, std::string_view value) {
  std::string k;
  // Keys match case-insensitively and values are taken as they are: only "1" turns specstrchar or
  // casesensitive on, and anything but "0" keeps skipeol on.
  for (char c : key) k += Lower(c);
  if (k == "identchars") SetIdentChars(value);
  else if (k == "commentline1") commentLine1_ = value;
  else if (k == "commentline2") commentLine2_ = value;
  else if (k == "commentblock1") SetCommentBlock1(value);
  else if (k == "commentblock2") SetCommentBlock2(value);
  else if (k == "stringquotes") quotes_ = value;
  else if (k == "hexsequence") hexSequence_ = value;
  else if (k == "skipchar") skipChar_ = value;
  else if (k == "specstrchar") SpecStrChar = value == "1";
  else if (k == "casesensitive") CaseSensitive = value == "1";
  else if (k == "skipeol") SkipEOL = value != "0";
  else return false;
  return true;
}

void TrvsParser::SetIdentChars(std::string_view chars) {
  identChars_.reset();
  // Replaces the whole set, so a language that wants letters must list them.
  for (char c : chars) identChars_.set(static_cast<unsigned char>(c));
}

void TrvsParser::SetExtendedCharset(bool on) {
  for (size_t c = 128; c < 256; ++c) identChars_.set(c, on);
}

// Comma text: items separated by commas or blanks, each optionally in double
// quotes (a doubled quote inside stands for one).
void TrvsParser::SplitPair(std::string_view pair, std::string& opener, std::string& closer) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < pair.size() && items.size() < 2) {
    while (i < pair.size() && static_cast<unsigned char>(pair[i]) <= ' ') ++i;
    if (i >= pair.size()) break;
    std::string item;
    if (pair[i] == '"') {
      ++i;
      while (i < pair.size()) {
        if (pair[i] == '"') {
          if (i + 1 < pair.size() && pair[i + 1] == '"') { item += '"'; i += 2; continue; }
          ++i;
          break;
        }
        item += pair[i++];
      }
    } else {
      while (i < pair.size() && pair[i] != ',' && static_cast<unsigned char>(pair[i]) > ' ') item += pair[i++];
    }
    items.push_back(item);
    while (i < pair.size() && static_cast<unsigned char>(pair[i]) <= ' ') ++i;
    if (i < pair.size() && pair[i] == ',') ++i;
  }
  // A missing item becomes empty, and an empty marker never matches, which turns that comment form
  // off.
  opener = items.size() > 0 ? items[0] : std::string();
  closer = items.size() > 1 ? items[1] : std::string();
}

void TrvsParser::SetCommentBlock1(std::string_view pair) { SplitPair(pair, block1Open_, block1Close_); }
void TrvsParser::SetCommentBlock2(std::string_view pair) { SplitPair(pair, block2Open_, block2Close_); }

void TrvsParser::AddKeyword(std::string_view word) {
  // The list stays sorted by CompareNoCase so IsKeyword can binary-search it; an exact duplicate
  // is not inserted again.
  auto it = std::lower_bound(keywords_.begin(), keywords_.end(), word,
                             [](const std::string& a, std::string_view b) { return CompareNoCase(a, b) < 0; });
  if (it != keywords_.end() && *it == word) return;
  keywords_.insert(it, std::string(word));
}

bool TrvsParser::IsKeyword(std::string_view word) const {
  // Case-sensitive lookup scans linearly, because the list is sorted without regard to case and a
  // case-sensitive binary search could not rely on that order.
  if (CaseSensitive) return std::find(keywords_.begin(), keywords_.end(), word) != keywords_.end();
  return std::binary_search(keywords_.begin(), keywords_.end(), word, [](std::string_view a, std::string_view b) {
    return CompareNoCase(a, b) < 0;
  });
}

bool TrvsParser::Matches(int index, const std::string& marker) const {
  // Comparing the first byte rejects most positions before the full compare; the length check
  // stops a marker that would run past the end from matching.
  if (marker.empty() || index < 1 || At(index) != marker[0]) return false;
  return static_cast<size_t>(index - 1) + marker.size() <= text_.size() &&
         text_.compare(static_cast<size_t>(index - 1), marker.size(), marker) == 0;
}

// One comment at the cursor, if any (only before the last character).
bool TrvsParser::SkipComment() {
  if (cursor_ >= TextLength()) return false;
  const int len = TextLength();
  if (Matches(cursor_, commentLine1_) || Matches(cursor_, commentLine2_)) {
    // The line break itself is never consumed here, so SkipBlanks or ReadLineBreak decides whether
    // it counts. With SkipEOL off, a line comment that does not start a line also stops at a
    // carriage return.
    bool crStops = cursor_ > 1 && At(cursor_ - 1) != '\n' && !SkipEOL;
    while (cursor_ <= len && At(cursor_) != '\n' && !(crStops && At(cursor_) == '\r')) ++cursor_;
    return true;
  }
  const std::string* closer = nullptr;
  const std::string* opener = nullptr;
  if (Matches(cursor_, block1Open_)) opener = &block1Open_, closer = &block1Close_;
  else if (Matches(cursor_, block2Open_)) opener = &block2Open_, closer = &block2Close_;
  if (!opener) return false;
  cursor_ += static_cast<int>(opener->size());
  while (cursor_ <= len && !Matches(cursor_, *closer)) ++cursor_;
  // An unclosed block comment runs to the end of the text and still counts as a comment.
  if (cursor_ <= len) cursor_ += static_cast<int>(closer->size());
  return true;
}

void TrvsParser::SkipBlanks() {
  // Iterative on purpose: a text of a million comments or continuation
  // characters must not nest a million calls.
  const int len = TextLength();
  bool continuation = false;
  // Each pass removes one kind of filler and starts over, until a pass finds none. The fillers are
  // blanks (control characters and space, newline only while SkipEOL), a continuation character, a
  // comment, or the line break after a continuation.
  for (;;) {
    while (cursor_ <= len && static_cast<unsigned char>(At(cursor_)) <= 32 && (SkipEOL || At(cursor_) != '\n'))
      ++cursor_;
    if (cursor_ <= len && !skipChar_.empty() && At(cursor_) == skipChar_[0]) {
      // The continuation character swallows the line break that follows it.
      ++cursor_;
      continuation = true;
      continue;
    }
    if (SkipComment()) continue;
    // The flag makes the CR/LF run after a continuation count as blank even with SkipEOL off.
    if (continuation && (At(cursor_) == '\r' || At(cursor_) == '\n')) {
      while (At(cursor_) == '\r' || At(cursor_) == '\n') ++cursor_;
      continuation = false;
      continue;
    }
    break;
  }
  // TokenStart then names the first byte after the filler.
  tokenStart_ = cursor_;
}

std::string TrvsParser::ReadWord() {
  if (AutoSkip) SkipBlanks();
  int start = cursor_;
  unsigned char c = static_cast<unsigned char>(At(cursor_));
  // A word cannot start with a digit even when digits are identifier characters, so "1abc" reads
  // as no word; on failure the cursor stays after the skipped blanks.
  if (cursor_ > TextLength() || !identChars_[c] || IsDigit(static_cast<char>(c))) return std::string();
  while (cursor_ <= TextLength() && identChars_[static_cast<unsigned char>(At(cursor_))]) ++cursor_;
  tokenStart_ = start;
  return text_.substr(static_cast<size_t>(start - 1), static_cast<size_t>(cursor_ - start));
}

std::string TrvsParser::ReadIdent() {
  std::string word = ReadWord();
  // A keyword gives an empty result, but the cursor has already moved past it, so a caller that
  // tries another reading must restore the cursor.
  return IsKeyword(word) ? std::string() : word;
}

std::string TrvsParser::ReadPunct() {
  // No blanks are skipped here, even with AutoSkip. Only one symbol is taken, so ":=" needs two
  // calls.
  if (cursor_ > TextLength()) return std::string();
  unsigned char c = static_cast<unsigned char>(At(cursor_));
  // The ranges are the printable ASCII symbols around the digits and letters: ! to /, : to @, [ to
  // ` and { to ~.
  bool punct = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
  if (!punct) return std::string();
  ++cursor_;
  return std::string(1, static_cast<char>(c));
}

bool TrvsParser::ReadLineBreak() {
  // Skips blanks whatever AutoSkip says, then takes a whole run of CR and LF, so several empty
  // lines count as one break. It only finds a break when SkipEOL is off, since otherwise
  // SkipBlanks has already consumed the newline.
  SkipBlanks();
  if (At(cursor_) != '\r' && At(cursor_) != '\n') return false;
  while (At(cursor_) == '\r' || At(cursor_) == '\n') ++cursor_;
  return true;
}

bool TrvsParser::ReadDigits(bool hex) {
  int start = cursor_;
  while (hex ? IsHexDigit(At(cursor_)) : IsDigit(At(cursor_))) ++cursor_;
  return cursor_ > start;
}

// integer = hexsequence hexdigits | digits
bool TrvsParser::ReadIntegerLiteral() {
  int start = cursor_;
  // A hex prefix with no hex digits after it is not a number: the cursor goes back before the
  // prefix.
  bool hex = Matches(cursor_, hexSequence_);
  if (hex) cursor_ += static_cast<int>(hexSequence_.size());
  if (ReadDigits(hex)) return true;
  cursor_ = start;
  return false;
}

// float = integer ["." digits] [("E"|"e") ["+"|"-"] digits]
bool TrvsParser::ReadFloatLiteral() {
  int start = cursor_;
  if (!ReadIntegerLiteral()) return false;
  // A point must be followed by digits. "12.x" fails here, and ReadNumber then takes "12" as an
  // integer, leaving the point for the next token.
  if (At(cursor_) == '.') {
    ++cursor_;
    if (!ReadDigits(false)) {
      cursor_ = start;
      return false;
    }
  }
  if (At(cursor_) == 'E' || At(cursor_) == 'e') {
    // The exponent is optional, so "1e" or "1e+" reads as "1" with the cursor back on the e.
    int e = cursor_++;
    if (At(cursor_) == '+' || At(cursor_) == '-') ++cursor_;
    if (!ReadDigits(false)) cursor_ = e;  // a malformed exponent is not part of the number
  }
  return true;
}

std::string TrvsParser::ReadNumber() {
  if (AutoSkip) SkipBlanks();
  int start = cursor_;
  if (!ReadFloatLiteral() && !ReadIntegerLiteral()) return std::string();
  tokenStart_ = start;
  std::string token = text_.substr(static_cast<size_t>(start - 1), static_cast<size_t>(cursor_ - start));
  // Every hex number comes out spelled the same whatever the language's prefix; with prefix "0x",
  // "0x1F" comes out as "$1F".
  if (!hexSequence_.empty() && hexSequence_ != "$") {
    // Number tokens always spell hexadecimal with "$".
    for (size_t p = token.find(hexSequence_); p != std::string::npos; p = token.find(hexSequence_, p + 1))
      token.replace(p, hexSequence_.size(), 1, '$');
  }
  return token;
}

// piece = Q { char | QQ | escape } Q
bool TrvsParser::ReadQuotedPiece(std::string& out) {
  // Only the first of the quote characters is used.
  if (quotes_.empty() || At(cursor_) != quotes_[0] || cursor_ > TextLength()) return false;
  const char q = quotes_[0];
  const int start = cursor_;
  std::string piece;
  do {
    ++cursor_;
    char c = At(cursor_);
    // With escapes on, \n and \r give line feed and carriage return, and \x takes hex digits. A
    // backslash before any other byte gives that byte, which is how a quote gets into such a
    // string.
    if (SpecStrChar && c == '\\') {
      char n = Lower(At(cursor_ + 1));
      if (n == 'n') { piece += '\n'; ++cursor_; }
      else if (n == 'r') { piece += '\r'; ++cursor_; }
      else if (n == 'x') {
        cursor_ += 2;
        if (IsHexDigit(At(cursor_))) {
          unsigned value = 0;
          while (IsHexDigit(At(cursor_))) value = (value * 16 + static_cast<unsigned>(HexValue(At(cursor_++)))) & 0xFF;
          piece += static_cast<char>(value);
          --cursor_;  // left on the last digit
        } else {
          --cursor_;  // left on the x
        }
      } else {
        piece += At(cursor_ + 1);
        ++cursor_;
      }
    } else if (c == q) {
      // Without escapes a doubled quote stands for one quote; with escapes any quote ends the
      // piece.
      if (SpecStrChar || At(cursor_ + 1) != q) break;
      piece += q;
      ++cursor_;
    } else {
      piece += c;
    }
  } while (cursor_ <= TextLength() && (At(cursor_) == '\t' || static_cast<unsigned char>(At(cursor_)) >= 32));
  // The loop stops at a control character other than tab, such as a line break, or at the end of
  // the text. The piece is then unterminated, and the cursor returns to the opening quote.
  if (cursor_ > TextLength() || At(cursor_) != q) {
    cursor_ = start;
    return false;
  }
  ++cursor_;
  out += piece;
  return true;
}

// code = "#" integer
bool TrvsParser::ReadCodePiece(std::string& out) {
  // A code piece spells one byte by number: "#13" and "#$0D" both give byte 13, and larger values
  // keep only their low byte.
  if (At(cursor_) != '#' || cursor_ > TextLength()) return false;
  const int start = cursor_++;
  const int digits = cursor_;
  if (!ReadIntegerLiteral()) {
    cursor_ = start;
    return false;
  }
  bool hex = Matches(digits, hexSequence_);
  unsigned value = 0;
  for (int i = digits + (hex ? static_cast<int>(hexSequence_.size()) : 0); i < cursor_; ++i)
    value = (value * (hex ? 16 : 10) + static_cast<unsigned>(HexValue(At(i)))) & 0xFF;
  out += static_cast<char>(value);
  return true;
}

std::string TrvsParser::ReadString() {
  if (AutoSkip) SkipBlanks();
  std::string body;
  bool any = false;
  while (ReadQuotedPiece(body) || ReadCodePiece(body)) any = true;
  // The result is always wrapped in single quotes, whatever quote character the language uses. The
  // body is not re-escaped, so a quote inside it is not doubled.
  return any ? "'" + body + "'" : std::string();
}

std::string TrvsParser::ReadBracketText() {
  const int start = cursor_;
  // Depth starts at 1 because the caller has already consumed the opening bracket. < and [ nest
  // together, and brackets inside quoted text are ignored.
  int depth = 1;
  bool single = false, dbl = false;
  while (cursor_ <= TextLength()) {
    char c = At(cursor_);
    if (!single && !dbl) {
      if (c == '<' || c == '[') ++depth;
      else if (c == '>' || c == ']') --depth;
      if (depth == 0) break;
    }
    if (c == '"' && !single) dbl = !dbl;
    else if (c == '\'' && !dbl) single = !single;
    ++cursor_;
  }
  // The closing bracket is not included and the cursor is left on it; without one, the rest of the
  // text is returned.
  return text_.substr(static_cast<size_t>(start - 1), static_cast<size_t>(cursor_ - start));
}

void TrvsParser::LineColFromPosition(int index, int& line, int& column) const {
  if (lineStarts_.empty()) {
    line = 1;
    column = index;
    return;
  }
  auto it = std::lower_bound(lineStarts_.begin(), lineStarts_.end(), index);  // first entry >= index
  line = static_cast<int>(it - lineStarts_.begin());
  column = line > 0 ? index - lineStarts_[static_cast<size_t>(line - 1)] : index;
}

std::string TrvsParser::PositionTextAt(int index) const {
  int line = 0, column = 0;
  LineColFromPosition(index, line, column);
  return std::to_string(line) + ":" + std::to_string(column);
}

int TrvsParser::PositionFromLineCol(int column, int line) const {
  if (line < 1 || line > static_cast<int>(lineStarts_.size())) return -1;
  return column + lineStarts_[static_cast<size_t>(line - 1)];
}
