/*
 * Highlights code one line at a time. SetSyntax loads a language's keywords and lexical settings,
 * or the built-in SQL ones, into a tokenizer and into two block-comment pairs of its own. Styles
 * keeps a cache of per-line results, each holding one style per UTF-16 unit and the block-comment
 * state at the line's end. The cache is filled top-down, so each line starts from the previous
 * line's end state. Invalidate, Clear and SetSyntax cut the cache back; the next Styles call
 * tokenizes only what is missing.
 */
#include "rvlSyntaxHighlight.h"

#include <algorithm>

#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_itools.h"
#include "rvs_unicode.h"

namespace {
// SetSyntax splits this list at its commas into single keywords.
const char* const kSqlKeywords =
    "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,call,cast,"
    "check,column,commit,committed,computed,conditional,constraint,containing,count,create,current,cursor,"
    "database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,end,entry_point,escape,"
    "exception,execute,exists,exit,external,extract,filter,for,foreign,from,full,function,generator,grant,group,"
    "having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,left,level,like,merge,names,no,not,null,"
    "of,on,only,or,order,outer,parameter,password,plan,position,primary,privileges,procedure,protected,read,"
    "retain,returns,revoke,right,rollback,schema,select,set,shadow,shared,snapshot,some,suspend,table,then,to,"
    "transaction,trigger,uncommitted,union,unique,update,user,using,values,view,wait,when,where,while,with,work";

// The grammar's parser settings that shape what the editor shows.
const char* const kEditorSettings[] = {"identchars",    "commentline1",  "commentline2", "commentblock1",
                                       "commentblock2", "stringquotes", "hexsequence"};

std::string Trimmed(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

bool At(const std::string& text, size_t i, const std::string& marker) {
  // An empty marker never matches, so an unset comment marker matches nothing.
  return !marker.empty() && text.compare(i, marker.size(), marker) == 0;
}
}  // namespace

// Starts with no language: the default comment pairs and no keywords.
TrvlSyntaxHighlighter::TrvlSyntaxHighlighter() { SetSyntax(std::string()); }

// "opener,closer" as the grammars write a block comment.
void TrvlSyntaxHighlighter::SetBlock(int index, const std::string& pair) {
  // "(*,*)" gives Open "(*" and Close "*)". A pair with no comma or an empty closer leaves both
  // empty, so that block kind is never found. The raw pair also goes to the parser.
  const size_t comma = pair.find(',');
  blocks_[index].Open = Trimmed(pair.substr(0, comma));
  blocks_[index].Close = comma == std::string::npos ? std::string() : Trimmed(pair.substr(comma + 1));
  if (blocks_[index].Close.empty()) blocks_[index].Open.clear();
  (index == 0 ? parser_.SetCommentBlock1(pair) : parser_.SetCommentBlock2(pair));
}

void TrvlSyntaxHighlighter::SetSyntax(const std::string& name) {
  syntax_ = name;
  cache_.clear();
  parser_.Reset();
  // Tokenize calls SkipBlanks itself so it can mark the skipped range as comment.
  parser_.AutoSkip = false;
  parser_.TrackLines = false;
  SetBlock(0, "{,}");
  SetBlock(1, "(*,*)");
  if (SameTextFolded(name, "SQL")) {
    std::string words = kSqlKeywords;
    for (size_t start = 0; start < words.size();) {
      // The last word has no comma after it: find answers npos, clamped to the size. Then start
      // passes the size and the loop ends.
      const size_t comma = std::min(words.find(',', start), words.size());
      parser_.AddKeyword(words.substr(start, comma - start));
      start = comma + 1;
    }
    parser_.SetCommentLine1("--");
    // SQL has one line comment ("--") and one block pair; the second block kind is cleared.
    parser_.SetCommentLine2("");
    SetBlock(0, "/*,*/");
    SetBlock(1, "");
    parser_.SetStringQuotes("\"");
    parser_.SetHexSequence("0x");
    return;
  }
  // An unknown language keeps the defaults set above, with no keywords.
  if (name.empty() || !LanguageExists(name)) return;
  try {
    const std::shared_ptr<const TrvsGrammar> grammar = LanguageGrammarDocument(name);
    for (const std::string& word : grammar->Keywords) parser_.AddKeyword(word);
    for (const auto& [key, value] : grammar->Settings) {
      // Only the settings named in kEditorSettings are applied. Block comments go through SetBlock
      // so the highlighter's pairs and the parser stay in step.
      if (std::find_if(std::begin(kEditorSettings), std::end(kEditorSettings),
                       [&](const char* k) { return key == k; }) == std::end(kEditorSettings))
        continue;
      if (key == "commentblock1") SetBlock(0, value);
      else if (key == "commentblock2") SetBlock(1, value);
      else parser_.SetSetting(key, value);
    }
  } catch (const Exception&) {
    // A broken grammar gives no keywords; the text is still tokenized.
  }
}

void TrvlSyntaxHighlighter::Invalidate(int line) {
  const size_t keep = line > 2 ? static_cast<size_t>(line - 2) : 0;
  if (cache_.size() > keep) cache_.resize(keep);
}

int TrvlSyntaxHighlighter::TakeTokenizedCount() {
  const int n = tokenized_;
  tokenized_ = 0;
  return n;
}

const std::vector<unsigned char>& TrvlSyntaxHighlighter::Styles(const std::vector<std::u16string>& lines, int line) {
  static const std::vector<unsigned char> none;
  // Out-of-range lines get a shared empty vector. The returned reference points into the cache and
  // is invalidated by the next call that grows or cuts it.
  if (line < 1 || line > static_cast<int>(lines.size())) return none;
  // A cached line whose length no longer matches was changed behind our back.
  if (static_cast<size_t>(line) <= cache_.size() &&
      cache_[static_cast<size_t>(line - 1)].Styles.size() != lines[static_cast<size_t>(line - 1)].size())
    cache_.resize(static_cast<size_t>(line - 1));
  // Missing lines are tokenized in order, each starting from the end state of the line before it
  // (0 for the first).
  while (cache_.size() < static_cast<size_t>(line)) {
    const int state = cache_.empty() ? 0 : cache_.back().EndState;
    cache_.push_back(Tokenize(lines[cache_.size()], state));
  }
  return cache_[static_cast<size_t>(line - 1)].Styles;
}

// Which block comment is still open at the end of `text` when skipping
// blanks and comments from `from` (the order SkipBlanks tries them in).
int TrvlSyntaxHighlighter::OpenBlockAtEnd(const std::string& text, int from) const {
  size_t i = static_cast<size_t>(from);
  // Reports block k+1 when its opener has no closer later in the text. Example: for "x; { note"
  // from the blank, the brace opens block 1 and nothing closes it, so the answer is 1. A closed
  // block is jumped over, and a line comment ends the search with 0.
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) <= ' ') {
      ++i;
      continue;
    }
    if (At(text, i, parser_.CommentLine1()) || At(text, i, parser_.CommentLine2())) return 0;
    int opened = 0;
    for (int k = 0; k < 2 && !opened; ++k)
      if (At(text, i, blocks_[k].Open)) {
        const size_t close = text.find(blocks_[k].Close, i + blocks_[k].Open.size());
        if (close == std::string::npos) return k + 1;
        i = close + blocks_[k].Close.size();
        opened = k + 1;
      }
    if (!opened) ++i;
  }
  return 0;
}

// One line, starting inside block comment `state` (0: none).
TrvlSyntaxHighlighter::TEntry TrvlSyntaxHighlighter::Tokenize(const std::u16string& line, int state) {
  ++tokenized_;
  TEntry entry;
  std::string text = Utf16ToUtf8(line);
  const int length = static_cast<int>(text.size());
  // Styles are first kept per UTF-8 byte; every byte starts as plain text.
  std::vector<unsigned char> bytes(text.size(), tsText);
  auto mark = [&](int from, int to, unsigned char style) {
    // The clamp keeps marks inside the line's bytes, so the appended line break never gets a
    // style.
    std::fill(bytes.begin() + std::clamp(from, 0, length), bytes.begin() + std::clamp(to, 0, length), style);
  };
  int pos = 0;
  if (state) {
    const TBlock& block = blocks_[state - 1];
    // A line that starts inside a block comment is comment up to and including the closer. With no
    // closer, the whole line is comment, the line keeps the state, and the loop below is skipped.
    const size_t close = text.find(block.Close);
    pos = close == std::string::npos ? length : static_cast<int>(close + block.Close.size());
    mark(0, pos, tsComment);
    if (close == std::string::npos) entry.EndState = state;
  }
  // The line break belongs to the text: a comment opener at the line's end is one.
  text += '\n';
  parser_.SetText(text);
  // The parser's cursor counts from 1, so byte i is cursor i + 1, and every mark subtracts 1.
  parser_.SetCursor(pos + 1);
  while (!entry.EndState && parser_.Cursor() <= length) {
    const int start = parser_.Cursor();
    parser_.SkipBlanks();
    if (parser_.Cursor() > start) {
      mark(start - 1, parser_.Cursor() - 1, tsComment);
      // Blanks or comments ran past the last byte; only a block comment still open there carries
      // over to the next line.
      if (parser_.Cursor() > length) {
        entry.EndState = OpenBlockAtEnd(text, start - 1);
        break;
      }
    }
    const int at = parser_.Cursor();
    if (std::string w = parser_.ReadWord(); !w.empty()) {
      mark(at - 1, parser_.Cursor() - 1, parser_.IsKeyword(w) ? tsKeyword : tsText);
    } else if (!parser_.ReadNumber().empty()) {
      mark(at - 1, parser_.Cursor() - 1, tsNumber);
    } else if (!parser_.ReadString().empty()) {
      mark(at - 1, parser_.Cursor() - 1, tsString);
    } else {
      // A byte that starts no word, number or string stays plain text, and the cursor steps past
      // it.
      parser_.SetCursor(at + 1);
    }
  }
  // Bytes back to UTF-16 units: each unit takes the style of its code point's first byte.
  entry.Styles.resize(line.size());
  size_t b = 0;
  for (size_t u = 0; u < line.size();) {
    size_t units = 1;
    // Example: "é" is one UTF-16 unit but two UTF-8 bytes, so the unit takes byte b and b moves on
    // by 2. A surrogate pair is two units over four bytes, and both units take the first byte's
    // style.
    const char32_t cp = CodePointAt(line, u, units);
    for (size_t k = 0; k < units && u + k < line.size(); ++k)
      entry.Styles[u + k] = b < bytes.size() ? bytes[b] : static_cast<unsigned char>(tsText);
    b += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // At least one unit is consumed each pass, so the loop always moves forward.
    u += std::max<size_t>(units, 1);
  }
  return entry;
}
