#pragma once
// The grammar interpreter. A language is a grammar document (an XML text in the
// language registry); TrvsILParser configures the scanner from it and matches
// its rules directly against the source, writing the syntax tree (the IL) as
// lines of XML that become a TrvsXMLDocument.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvs_parser.h"
#include "rvs_xml.h"

// One element of a grammar rule, prepared once so matching never searches
// attribute texts.
struct TrvsGrammarElement {
  enum TKind {
    gkRule, gkChar, gkKeyword, gkIdent, gkNumber, gkString, gkRvString, gkEol,
    gkSequence, gkSwitch, gkOptionalSwitch, gkLoop, gkOptionalLoop, gkOptional, gkReference
  };
  TKind Kind = gkSequence;
  std::string Name;          // element name (the rule name for rules and references)
  bool HasText = false;
  std::string Text;          // lower case: token to match, or a loop's separator
  bool NoSkip = false;       // char skip="0"
  bool SkipErrors = false;   // loop skip="1"
  bool HasErr = false;
  std::string ErrMessage;    // the message of the err key (empty when the key is not defined)
  bool Term = false;
  std::string Node, Add, AddText;
  bool HasAddText = false;
  bool Wraps = false;        // a node other than `uses` around what a rule, sequence, reference or token emits
  std::vector<std::unique_ptr<TrvsGrammarElement>> Children;
  const TrvsGrammarElement* Rule = nullptr;  // references: the rule, when it exists
  int RuleIndex = -1;                        // rules: 0 .. TrvsGrammar::RuleCount - 1
};

struct TrvsGrammar {
  TrvsXMLDocument Document;  // the grammar as read
  std::string Language;      // the root's text
  std::vector<std::pair<std::string, std::string>> Settings;  // parser children: key (lower case), text
  std::vector<std::string> Keywords;
  bool DeclareVars = true;
  std::map<std::string, std::string> Errors;  // key (lower case) -> message
  std::map<std::string, std::unique_ptr<TrvsGrammarElement>> Rules;  // lower-case name -> rule
  int RuleCount = 0;
  const TrvsXMLItem* Types = nullptr;  // the types element, when present
};

// Frees every item below item, one by one (an item's destructor frees its
// children recursively, and a syntax tree may nest deeper than the stack
// should follow).
void ClearSyntaxTree(TrvsXMLItem& item);

// Reads a grammar document; raises EStreamError "Invalid file format".
std::shared_ptr<const TrvsGrammar> PrepareGrammar(const std::string& text);

// What the builder needs from the script that owns it: the error fields it
// fills, the unit hook, the include path and the identifier charset.
struct TrvsILContext {
  std::string ErrorMessage;
  std::string ErrorPosition;   // "line:column"
  std::string ErrorUnitName;
  bool ExtendedCharset = false;
  std::vector<std::string> IncludePath{std::string()};
  // When set, returns the text of a unit named as written in the source.
  std::function<std::string(const std::string& unitName)> OnGetUnit;
};

class TrvsGrammarMatcher;

// One line of a syntax tree as the matcher writes it: an element's start or
// end, a value element, a `uses` element's start, or the finished tree of a
// unit. Names are the grammar's (or fixed) texts. Positions are kept as
// cursor indexes and a value's text in the build's text buffer; the item's
// attribute text (` text="x" pos="1:2"`) is made only when the item is. A
// large program writes millions of lines, so a line is 24 bytes.
struct TrvsTreeLine {
  enum TKind : uint8_t { tlStart, tlEnd, tlValue, tlTree, tlUses };
  const char* Name = "";
  int32_t Pos = -1;         // cursor index of `pos` (tlTree: the unit tree's index)
  int32_t Pos1 = -1;        // cursor index of `pos1`, the end of an expression
  uint32_t TextStart = 0;   // the text buffer's size when the line was written: its text starts there
  uint32_t TextSize : 28;   // values and uses: the text's length
  uint32_t Kind : 3;
  // The start line of an element whose children wait for Expand.
  uint32_t Deferred : 1;
  TrvsTreeLine() : TextSize(0), Kind(tlEnd), Deferred(0) {}
};

// The lines of a build, numbered from its first line on; lines may be given
// back from the front (Release) once nothing will read them again.
class TrvsTreeLines {
 public:
  size_t End() const { return base_ + lines_.size(); }
  size_t Base() const { return base_; }
  TrvsTreeLine& operator[](size_t index) { return lines_[index - base_]; }
  // A new last line; a value's or a unit's text is copied into the buffer.
  TrvsTreeLine& Add(TrvsTreeLine::TKind kind, const char* name, std::string_view text = {});
  std::string_view TextOf(const TrvsTreeLine& line) const { return {text_.data() + line.TextStart, line.TextSize}; }
  // Drops the lines from index on, and their texts.
  void Truncate(size_t index);
  // Gives back the lines before the first line still deferred.
  void Release();
  void Clear();

 private:
  std::deque<TrvsTreeLine> lines_;
  size_t base_ = 0;
  std::string text_;
};

class TrvsILParser {
 public:
  explicit TrvsILParser(TrvsILContext& context);
  ~TrvsILParser();
  TrvsILParser(const TrvsILParser&) = delete;
  TrvsILParser& operator=(const TrvsILParser&) = delete;

  // Raises "Language 'NAME' not found" for an unknown name.
  void SelectLanguage(const std::string& name);
  // True when the tree was built; the context's error fields are set either way.
  // Raises "Invalid language definition" for a grammar that names a missing rule,
  // and the file error of an include file that cannot be read.
  bool BuildTree(const std::string& source);
  // The same, but the statements of the program and of its compound
  // statements (all but compound statements themselves) are made without
  // their children, which Expand builds on demand: a compiler that expands,
  // compiles and frees one statement at a time never holds the whole tree.
  // The lines the statements are made of stay with the builder until then;
  // those no statement needs any more are given back as statements expand.
  bool BuildDeferredTree(const std::string& source);
  // Builds the children of an item BuildDeferredTree made without them
  // (their own statements deferred in turn); nothing for any other item.
  void Expand(TrvsXMLItem& item);
  // The lines the builder still holds for statements not yet expanded.
  size_t HeldLines() const { return lines_.End() - lines_.Base(); }

  const std::string& Language() const { return language_; }
  const TrvsGrammar* Grammar() const { return grammar_.get(); }
  TrvsXMLDocument& Tree() { return tree_; }
  bool DeclareVars() const { return declareVars_; }
  TrvsParser& Parser() { return parser_; }
  // Units read so far (shared with nested builds so every unit is read once).
  std::vector<std::string> IncludedUnits;

  // Nesting as the program shows it: no rule of the grammar may be active
  // more than MaxNesting times at once (brackets in brackets, blocks in
  // blocks, the ifs of an else-if chain). Deeper is "Program nested too
  // deeply"; the bound keeps compiling and running the tree within the
  // stack. Includes nest at most MaxIncludeDepth deep.
  static constexpr int MaxNesting = 1200;
  static constexpr int MaxIncludeDepth = 16;

 private:
  friend class TrvsGrammarMatcher;
  int ReadLanguageDirective(const std::string& source);
  void CheckWholeText(TrvsGrammarMatcher& m, bool ok, int start);
  bool Build(const std::string& source, bool defer);
  // Makes the items of the lines first .. end-1 under parent.
  void Assemble(TrvsXMLItem& parent, size_t first, size_t end);
  size_t MatchingEnd(size_t start);
  std::string AttributesOf(const TrvsTreeLine& line) const;
  void ReleaseLines();
  TrvsTreeLines lines_;
  std::vector<std::unique_ptr<TrvsXMLItem>> trees_;  // units' trees the lines name
  bool defer_ = false;
  TrvsILContext& context_;
  TrvsParser parser_;
  std::shared_ptr<const TrvsGrammar> grammar_;
  std::string language_;
  TrvsXMLDocument tree_;
  bool declareVars_ = true;
  int includeDepth_ = 0;
};
