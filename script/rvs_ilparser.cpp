#include "rvs_ilparser.h"

#include <filesystem>

#include "rvs_exception.h"
#include "rvs_itools.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"
#include "rvs_xmltext.h"

// ---------------------------------------------------------------- grammar documents

namespace {
using TElem = TrvsGrammarElement;

TElem::TKind KindOf(const std::string& lowerName) {
  static const std::pair<const char*, TElem::TKind> kinds[] = {
      {"char", TElem::gkChar},         {"keyword", TElem::gkKeyword},   {"ident", TElem::gkIdent},
      {"number", TElem::gkNumber},     {"string", TElem::gkString},     {"rvstring", TElem::gkRvString},
      {"eol", TElem::gkEol},           {"sequence", TElem::gkSequence}, {"switch", TElem::gkSwitch},
      {"optionalswitch", TElem::gkOptionalSwitch}, {"loop", TElem::gkLoop},
      {"optionalloop", TElem::gkOptionalLoop},     {"optional", TElem::gkOptional},
  };
  for (const auto& k : kinds)
    if (lowerName == k.first) return k.second;
  return TElem::gkReference;
}

std::unique_ptr<TElem> PrepareElement(const TrvsXMLItem& item, bool isRule, const TrvsGrammar& g) {
  auto e = std::make_unique<TElem>();
  e->Name = LowerCase(item.Name);
  e->Kind = isRule ? TElem::gkRule : KindOf(e->Name);
  e->HasText = item.HasProp("text");
  e->Text = LowerCase(item.Prop("text"));
  e->NoSkip = item.Prop("skip") == "0";
  e->SkipErrors = item.Prop("skip") == "1";
  e->HasErr = item.HasProp("err") && !item.Prop("err").empty();
  if (e->HasErr) {
    auto it = g.Errors.find(LowerCase(item.Prop("err")));
    if (it != g.Errors.end()) e->ErrMessage = it->second;
  }
  e->Term = item.Prop("term") == "1";
  e->Node = item.Prop("node");
  e->Add = item.Prop("add");
  e->HasAddText = item.HasProp("addtext");
  e->AddText = item.Prop("addtext");
  for (int i = 0; i < item.Count(); ++i) e->Children.push_back(PrepareElement(*item.Items(i), false, g));
  bool container = e->Kind == TElem::gkSwitch || e->Kind == TElem::gkOptionalSwitch || e->Kind == TElem::gkLoop ||
                   e->Kind == TElem::gkOptionalLoop || e->Kind == TElem::gkOptional;
  e->Wraps = !e->Node.empty() && !SameText(e->Node, "uses") && !container;
  return e;
}

void ResolveReferences(TElem& e, const TrvsGrammar& g) {
  if (e.Kind == TElem::gkReference) {
    auto it = g.Rules.find(e.Name);
    e.Rule = it == g.Rules.end() ? nullptr : it->second.get();
  }
  for (auto& c : e.Children) ResolveReferences(*c, g);
}

void ReadParserElement(const TrvsXMLItem& parser, TrvsGrammar& g) {
  for (int i = 0; i < parser.Count(); ++i) {
    const TrvsXMLItem& s = *parser.Items(i);
    std::string key = LowerCase(s.Name);
    if (key == "keywords") {
      for (int k = 0; k < s.Count(); ++k) g.Keywords.push_back(s.Items(k)->Name);
    } else if (key == "errors") {
      for (int k = 0; k < s.Count(); ++k) g.Errors.emplace(LowerCase(s.Items(k)->Name), s.Items(k)->Prop("text"));
    } else if (key == "declarevars") {
      g.DeclareVars = s.Prop("text") != "0";
    } else {
      g.Settings.emplace_back(key, s.Prop("text"));
    }
  }
}
}  // namespace

std::shared_ptr<const TrvsGrammar> PrepareGrammar(const std::string& text) {
  auto g = std::make_shared<TrvsGrammar>();
  g->Document.LoadFromString(text);
  const TrvsXMLItem& root = *g->Document.Root();
  g->Language = root.Prop("text");
  int parser = root.Find("parser");
  if (parser >= 0) ReadParserElement(*root.Items(parser), *g);
  int types = root.Find("types");
  if (types >= 0) g->Types = root.Items(types);
  for (int i = 0; i < root.Count(); ++i) {
    const TrvsXMLItem& item = *root.Items(i);
    std::string name = LowerCase(item.Name);
    if (name == "parser" || name == "types") continue;
    // The first rule of a name is the one references find.
    if (!g->Rules.count(name)) {
      auto rule = PrepareElement(item, true, *g);
      rule->RuleIndex = g->RuleCount++;
      g->Rules.emplace(name, std::move(rule));
    }
  }
  for (auto& r : g->Rules) ResolveReferences(*r.second, *g);
  return g;
}

// ---------------------------------------------------------------- matching

// A large program emits millions of lines.
static_assert(sizeof(void*) != 8 || sizeof(TrvsTreeLine) <= 24);

TrvsTreeLine& TrvsTreeLines::Add(TrvsTreeLine::TKind kind, const char* name, std::string_view text) {
  constexpr size_t kMaxText = (size_t{1} << 28) - 1;
  if (text.size() > kMaxText || text_.size() + text.size() > UINT32_MAX) throw Exception("Program too large");
  TrvsTreeLine& line = lines_.emplace_back();
  line.Kind = kind;
  line.Name = name;
  line.TextStart = static_cast<uint32_t>(text_.size());
  line.TextSize = static_cast<uint32_t>(text.size());
  text_.append(text);
  return line;
}

void TrvsTreeLines::Truncate(size_t index) {
  if (index < base_ || index >= End()) return;
  text_.resize((*this)[index].TextStart);
  lines_.resize(index - base_);
}

void TrvsTreeLines::Release() {
  for (; !lines_.empty() && !lines_.front().Deferred; ++base_) lines_.pop_front();
  if (lines_.empty()) Clear();
}

void TrvsTreeLines::Clear() {
  base_ += lines_.size();
  std::deque<TrvsTreeLine>().swap(lines_);
  std::string().swap(text_);
}

// One build: the scanner, the emitted lines and the single pending error.
//
// Elements are matched with a stack of frames of our own rather than C++
// recursion, so the depth of a program costs heap, not stack; how deep a
// program may nest is bounded by counting, per rule, the frames of that rule
// on the stack.
class TrvsGrammarMatcher {
 public:
  explicit TrvsGrammarMatcher(TrvsILParser& owner)
      : owner_(owner), p_(owner.parser_), lines_(owner.lines_), trees_(owner.trees_),
        active_(static_cast<size_t>(owner.grammar_->RuleCount), 0) {}
  bool Match(const TElem& e);
  bool Pending() const { return pending_; }
  const std::string& PendingMessage() const { return message_; }
  const std::string& PendingPosition() const { return position_; }
  void SetPending(const std::string& message, const std::string& position) {
    pending_ = true;
    message_ = message;
    position_ = position;
  }
  int Farthest() const { return farthest_; }
  // The index and the position text of the first non-blank character at an index.
  int FirstNonBlankIndex(int index);
  std::string FirstNonBlankAt(int index) { return p_.PositionTextAt(FirstNonBlankIndex(index)); }

  struct TooDeep {};

 private:
  // An element being matched. Rules, sequences, references and terminals
  // match their children in order (tsChildren; a reference first matches
  // its rule, tsReference); switches take the first child that matches,
  // optionals give their input back when a child fails, loops repeat their
  // children.
  struct TFrame {
    enum TStep : uint8_t { tsChildren, tsReference, tsSwitch, tsOptional, tsLoop };
    const TElem* E;
    int Start;         // the cursor where the element began
    size_t FirstLine;  // the lines it has emitted start here
    TStep Step;
    uint32_t Next = 0;     // the next child to match
    int Attempts = 0;      // loops: attempts begun
    int AttemptStart = 0;  // loops: the cursor where the current attempt began
  };
  enum : int { kFailed = 0, kMatched = 1, kDescend = 2 };
  // Starts matching e: true when it is decided at once (the outcome in ok),
  // false when a frame was pushed.
  bool Begin(const TElem& e, bool& ok);
  // Goes on with the top frame, given the outcome of its last child when
  // `resumed`: the next child to match (kDescend), or the frame's outcome.
  int Continue(TFrame& f, bool resumed, bool childOk, const TElem*& next);
  int Fail(TFrame& f);
  int EndLoop(TFrame& f, bool lastOk);
  void BeginAttempt(TFrame& f) {
    f.AttemptStart = p_.Cursor();
    ++f.Attempts;
    f.Next = 0;
  }
  bool ReadTerminal(const TElem& e, std::string& token);
  // Input given back is output taken back: the cursor returns to where the
  // element started and the lines it emitted are dropped with it.
  void Backtrack(int start, size_t firstLine) {
    p_.SetCursor(start);
    lines_.Truncate(firstLine);
  }
  void RecordError(const TElem& e, int start);
  // A matched element's node start and end around what it emitted, and its value.
  void Head(const TElem& e, int start, size_t firstLine, const std::string& token);
  void Wrap(const TElem& e, int start, size_t firstLine);
  void WrapUses(size_t firstLine);
  void EmitValue(const char* name, std::string_view text);
  void EmitReference(const std::string& body);

  TrvsILParser& owner_;
  TrvsParser& p_;
  TrvsTreeLines& lines_;
  std::vector<std::unique_ptr<TrvsXMLItem>>& trees_;  // the units' trees the lines name
  std::vector<TFrame> stack_;
  std::vector<int> active_;  // per rule: its frames on the stack
  bool pending_ = false;
  bool term_ = false;
  std::string message_, position_;
  int farthest_ = 1;
  int cachedIndex_ = -1;
  int cachedFirst_ = 0;
};

int TrvsGrammarMatcher::FirstNonBlankIndex(int index) {
  if (index == cachedIndex_) return cachedFirst_;
  int save = p_.Cursor();
  p_.SetCursor(index);
  p_.SkipBlanks();
  cachedFirst_ = p_.Cursor();
  cachedIndex_ = index;
  p_.SetCursor(save);
  return cachedFirst_;
}

void TrvsGrammarMatcher::EmitValue(const char* name, std::string_view text) {
  lines_.Add(TrvsTreeLine::tlValue, name, text).Pos = p_.Cursor();
}

// A report reference <body> becomes the call Get('body').
void TrvsGrammarMatcher::EmitReference(const std::string& body) {
  const int pos = p_.Cursor();
  lines_.Add(TrvsTreeLine::tlStart, "dsgn").Pos = pos;
  lines_.Add(TrvsTreeLine::tlValue, "node", "Get").Pos = pos;
  TrvsTreeLine& expr = lines_.Add(TrvsTreeLine::tlStart, "expr");
  expr.Pos = expr.Pos1 = pos;
  lines_.Add(TrvsTreeLine::tlValue, "string", "'" + body + "'").Pos = pos;
  lines_.Add(TrvsTreeLine::tlEnd, "expr");
  lines_.Add(TrvsTreeLine::tlEnd, "dsgn");
}

bool TrvsGrammarMatcher::ReadTerminal(const TElem& e, std::string& token) {
  switch (e.Kind) {
    case TElem::gkChar:
      if (!e.NoSkip) p_.SkipBlanks();
      token = p_.ReadPunct();
      break;
    case TElem::gkKeyword: token = p_.ReadWord(); break;
    case TElem::gkIdent: token = p_.ReadIdent(); break;
    case TElem::gkNumber: token = p_.ReadNumber(); break;
    case TElem::gkString: token = p_.ReadString(); break;
    case TElem::gkRvString:
      token = p_.ReadBracketText();
      if (!token.empty()) EmitReference(token);
      break;
    case TElem::gkEol: {
      bool ok = p_.ReadLineBreak();
      if (ok && p_.Cursor() > farthest_) farthest_ = p_.Cursor();
      return ok;
    }
    default: return false;
  }
  if (token.empty()) return false;
  if (e.HasText && !(p_.CaseSensitive ? token == e.Text : SameText(token, e.Text))) return false;
  if (p_.Cursor() > farthest_) farthest_ = p_.Cursor();
  return true;
}

void TrvsGrammarMatcher::RecordError(const TElem& e, int start) {
  if (!e.HasErr || pending_) return;
  pending_ = true;
  message_ = e.ErrMessage;
  position_ = FirstNonBlankAt(start);
  term_ = e.Term;
}

// Everything but a rule wraps its node around what it has emitted as soon as
// it has matched (before its own children, which terminals and references do
// not have); a rule once its children have matched.
void TrvsGrammarMatcher::Head(const TElem& e, int start, size_t firstLine, const std::string& token) {
  if (e.Kind != TElem::gkRule) Wrap(e, start, firstLine);
  if (!e.Add.empty()) EmitValue(e.Add.c_str(), e.HasAddText ? e.AddText : token);
}

// The node's start line was kept free at firstLine when the element began
// (Begin), so wrapping moves no lines.
void TrvsGrammarMatcher::Wrap(const TElem& e, int start, size_t firstLine) {
  if (e.Node.empty()) return;
  if (!e.Wraps) {
    WrapUses(firstLine);
    return;
  }
  TrvsTreeLine& line = lines_[firstLine];
  line.Name = e.Node.c_str();
  line.Pos = FirstNonBlankIndex(start);
  if (SameText(e.Node, "expr")) line.Pos1 = p_.Cursor();
  lines_.Add(TrvsTreeLine::tlEnd, e.Node.c_str());
}

bool TrvsGrammarMatcher::Begin(const TElem& e, bool& ok) {
  const int start = p_.Cursor();
  const size_t firstLine = lines_.End();
  if (e.Wraps) lines_.Add(TrvsTreeLine::tlStart, "");  // named by Wrap
  TFrame::TStep step = TFrame::tsChildren;
  switch (e.Kind) {
    case TElem::gkRule:
      if (++active_[static_cast<size_t>(e.RuleIndex)] > TrvsILParser::MaxNesting) throw TooDeep();
      [[fallthrough]];
    case TElem::gkSequence:
      Head(e, start, firstLine, std::string());
      break;
    case TElem::gkSwitch:
    case TElem::gkOptionalSwitch: step = TFrame::tsSwitch; break;
    case TElem::gkLoop:
    case TElem::gkOptionalLoop: step = TFrame::tsLoop; break;
    case TElem::gkOptional: step = TFrame::tsOptional; break;
    case TElem::gkReference:
      if (!e.Rule) throw Exception("Invalid language definition");
      step = TFrame::tsReference;
      break;
    default: {
      std::string token;
      ok = ReadTerminal(e, token);
      if (!ok) {
        RecordError(e, start);
        Backtrack(start, firstLine);
        return true;
      }
      Head(e, start, firstLine, token);
      if (e.Children.empty()) return true;
    }
  }
  stack_.push_back({&e, start, firstLine, step});
  if (step == TFrame::tsLoop) BeginAttempt(stack_.back());
  return false;
}

int TrvsGrammarMatcher::Fail(TFrame& f) {
  RecordError(*f.E, f.Start);
  Backtrack(f.Start, f.FirstLine);
  return kFailed;
}

// loop = repetition { separator repetition }. A loop that repeated matches;
// the error of its last, failed attempt is dropped when the loop says so or
// the failing element was a terminator.
int TrvsGrammarMatcher::EndLoop(TFrame& f, bool lastOk) {
  if (f.Attempts >= 2) {
    if (f.E->SkipErrors || term_) pending_ = term_ = false;
    return kMatched;
  }
  if (lastOk) return kMatched;
  Backtrack(f.Start, f.FirstLine);
  return f.E->Kind == TElem::gkOptionalLoop ? kMatched : kFailed;
}

int TrvsGrammarMatcher::Continue(TFrame& f, bool resumed, bool childOk, const TElem*& next) {
  const TElem& e = *f.E;
  const size_t count = e.Children.size();
  switch (f.Step) {
    case TFrame::tsReference:
      if (!resumed) {
        next = e.Rule;
        return kDescend;
      }
      if (!childOk) return Fail(f);
      Head(e, f.Start, f.FirstLine, std::string());
      f.Step = TFrame::tsChildren;
      resumed = false;
      [[fallthrough]];
    case TFrame::tsChildren:
      if (resumed && !childOk) return Fail(f);
      if (f.Next < count) break;
      if (e.Kind == TElem::gkRule) Wrap(e, f.Start, f.FirstLine);
      return kMatched;
    case TFrame::tsSwitch:
      if (resumed && childOk) return kMatched;
      if (f.Next < count) break;
      if (e.Kind == TElem::gkOptionalSwitch) return kMatched;
      RecordError(e, f.Start);
      Backtrack(f.Start, f.FirstLine);
      return kFailed;
    case TFrame::tsOptional:
      if (resumed && !childOk) {
        Backtrack(f.Start, f.FirstLine);
        return kMatched;
      }
      if (f.Next < count) break;
      return kMatched;
    case TFrame::tsLoop:
      if (resumed && !childOk) return EndLoop(f, false);
      while (f.Next >= count) {  // an attempt matched whole
        if (e.HasText) {
          int end = p_.Cursor();
          p_.SkipBlanks();
          if (p_.ReadPunct() != e.Text) {
            p_.SetCursor(end);
            return EndLoop(f, true);
          }
        }
        if (p_.Cursor() <= f.AttemptStart) return EndLoop(f, true);
        BeginAttempt(f);
      }
      break;
  }
  next = e.Children[f.Next++].get();
  return kDescend;
}

bool TrvsGrammarMatcher::Match(const TElem& root) {
  bool ok = false;
  if (Begin(root, ok)) return ok;
  bool resumed = false;
  while (!stack_.empty()) {
    const TElem* next = nullptr;
    int outcome = Continue(stack_.back(), resumed, ok, next);
    if (outcome == kDescend) {
      resumed = Begin(*next, ok);
      continue;
    }
    if (stack_.back().E->Kind == TElem::gkRule) --active_[static_cast<size_t>(stack_.back().E->RuleIndex)];
    stack_.pop_back();
    ok = outcome == kMatched;
    resumed = true;
  }
  return ok;
}

// ---------------------------------------------------------------- units

namespace {
std::string ReadUnitText(TrvsILContext& context, const std::string& unit) {
  if (context.OnGetUnit) return context.OnGetUnit(unit);
  std::string path = unit;
  for (const std::string& entry : context.IncludePath) {
    path = entry;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += unit;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) break;
  }
  return ReadFileBytes(path);
}

// The unit's tree as an item of its own (its root, named program, with all
// its children).
std::unique_ptr<TrvsXMLItem> TakeTree(TrvsXMLDocument& tree) {
  TrvsXMLItem& root = *tree.Root();
  auto item = std::make_unique<TrvsXMLItem>();
  item->Name = root.Name;
  item->Text = root.Text;
  std::vector<TrvsXMLItem*> children;
  while (root.Count() > 0) children.push_back(root.Extract(root.Count() - 1));
  for (auto it = children.rbegin(); it != children.rend(); ++it) item->AddItem(*it);
  return item;
}
}  // namespace

// The `file` value elements emitted since firstLine name the units of one
// include clause; each is replaced by a `uses` element holding the unit's
// tree, the last one first, so units listed together end up in reverse order.
void TrvsGrammarMatcher::WrapUses(size_t firstLine) {
  std::vector<std::string> files;
  for (size_t i = firstLine; i < lines_.End(); ++i) files.emplace_back(lines_.TextOf(lines_[i]));
  lines_.Truncate(firstLine);
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    std::string unit = *it;
    if (unit.size() >= 2 && unit.front() == '\'' && unit.back() == '\'') unit = unit.substr(1, unit.size() - 2);
    std::vector<std::string>& included = owner_.IncludedUnits;
    bool seen = false;
    for (const std::string& u : included) seen = seen || u == unit;
    if (seen) continue;
    included.push_back(unit);
    std::string text = ReadUnitText(owner_.context_, unit);
    std::unique_ptr<TrvsXMLItem> tree;
    if (!text.empty()) {
      if (owner_.includeDepth_ >= TrvsILParser::MaxIncludeDepth) {
        if (!pending_) SetPending("Units nested too deeply", p_.PositionText());
      } else {
        TrvsILParser nested(owner_.context_);
        nested.includeDepth_ = owner_.includeDepth_ + 1;
        nested.SelectLanguage(owner_.language_);
        nested.IncludedUnits = included;
        if (nested.BuildTree(text)) {
          included = nested.IncludedUnits;
          tree = TakeTree(nested.Tree());
        } else if (!pending_) {
          SetPending(owner_.context_.ErrorMessage, owner_.context_.ErrorPosition);
          if (owner_.context_.ErrorUnitName.empty()) owner_.context_.ErrorUnitName = unit;
        }
      }
    }
    lines_.Add(TrvsTreeLine::tlUses, "uses", unit);
    if (tree) {
      trees_.push_back(std::move(tree));
      lines_.Add(TrvsTreeLine::tlTree, "").Pos = static_cast<int32_t>(trees_.size() - 1);
    }
    lines_.Add(TrvsTreeLine::tlEnd, "uses");
  }
}

// ---------------------------------------------------------------- the builder

void ClearSyntaxTree(TrvsXMLItem& root) {
  std::vector<TrvsXMLItem*> items;
  while (root.Count() > 0) items.push_back(root.Extract(root.Count() - 1));
  while (!items.empty()) {
    TrvsXMLItem* item = items.back();
    items.pop_back();
    while (item->Count() > 0) items.push_back(item->Extract(item->Count() - 1));
    delete item;
  }
}

TrvsILParser::TrvsILParser(TrvsILContext& context) : context_(context) {}
TrvsILParser::~TrvsILParser() { ClearSyntaxTree(*tree_.Root()); }

void TrvsILParser::SelectLanguage(const std::string& name) {
  parser_.Reset();
  language_ = name;
  grammar_ = LanguageGrammarDocument(name);
  declareVars_ = grammar_->DeclareVars;
  for (const std::string& k : grammar_->Keywords) parser_.AddKeyword(k);
  for (const auto& s : grammar_->Settings) parser_.SetSetting(s.first, s.second);
  if (context_.ExtendedCharset) parser_.SetExtendedCharset(true);
}

namespace {
bool IsCompleteTextLanguage(const std::string& name) {
  return SameText(name, "BasicScript") || SameText(name, "JScript");
}

// Skips blanks, comments and line breaks; true when the text ends there.
bool OnlyBlanksFrom(TrvsParser& p, int index) {
  p.SetCursor(index);
  for (;;) {
    p.SkipBlanks();
    if (p.Cursor() > p.TextLength()) return true;
    char c = p.Text()[static_cast<size_t>(p.Cursor() - 1)];
    if (c != '\r' && c != '\n') return false;
    p.SetCursor(p.Cursor() + 1);
  }
}
}  // namespace

// directive = "#" "language" name EOL, at the very first character only.
// Returns the index where matching starts.
int TrvsILParser::ReadLanguageDirective(const std::string& source) {
  if (source.empty() || source[0] != '#') return 1;
  parser_.SetCursor(2);
  if (!SameText(parser_.ReadWord(), "language")) return 1;
  size_t from = static_cast<size_t>(parser_.Cursor() - 1);
  size_t lf = source.find('\n', from);
  if (lf == std::string::npos) lf = source.size();
  SelectLanguage(Trim(std::string_view(source).substr(from, lf - from)));
  parser_.SetText(source);
  return static_cast<int>(lf) + 2;
}

bool TrvsILParser::BuildTree(const std::string& source) { return Build(source, false); }

bool TrvsILParser::BuildDeferredTree(const std::string& source) { return Build(source, true); }

bool TrvsILParser::Build(const std::string& source, bool defer) {
  if (!grammar_) throw Exception("Language '' not found");
  if (includeDepth_ == 0) context_.ErrorUnitName.clear();
  TrvsXMLItem* root = tree_.Root();
  ClearSyntaxTree(*root);
  lines_.Clear();
  trees_.clear();
  defer_ = defer;
  parser_.SetText(source);
  const int start = ReadLanguageDirective(source);
  parser_.SetCursor(start);
  auto program = grammar_->Rules.find("program");
  if (program == grammar_->Rules.end()) throw Exception("Invalid language definition");
  bool ok = false;
  TrvsGrammarMatcher m(*this);
  try {
    ok = m.Match(*program->second);
  } catch (const TrvsGrammarMatcher::TooDeep&) {
    m.SetPending("Program nested too deeply", parser_.PositionText());
  }
  CheckWholeText(m, ok, start);
  context_.ErrorMessage = m.Pending() ? m.PendingMessage() : std::string();
  context_.ErrorPosition = m.Pending() ? m.PendingPosition() : std::string();
  if (!ok || m.Pending()) {
    lines_.Clear();
    return false;
  }
  // The lines become the tree under `program`, the grammar's types its last
  // child. Built here rather than read back from text: the tree may nest
  // deeper than a document the XML reader accepts.
  root->Name = "program";
  root->Text.clear();
  Assemble(*root, lines_.Base(), lines_.End());
  if (grammar_->Types) root->Add()->Assign(*grammar_->Types);
  ReleaseLines();
  return true;
}

// A program must take the whole text in the languages where nothing marks its
// end, and a failure on a text that is not blank must say something.
void TrvsILParser::CheckWholeText(TrvsGrammarMatcher& m, bool ok, int start) {
  if (m.Pending()) return;
  auto err3 = grammar_->Errors.find("err3");
  std::string message = err3 != grammar_->Errors.end() ? err3->second : "Syntax error";
  if (ok && IsCompleteTextLanguage(language_) && !OnlyBlanksFrom(parser_, parser_.Cursor()))
    m.SetPending(message, parser_.PositionText());
  else if (!ok && !OnlyBlanksFrom(parser_, start))
    m.SetPending(message, m.FirstNonBlankAt(m.Farthest()));
}

std::string TrvsILParser::AttributesOf(const TrvsTreeLine& line) const {
  std::string text;
  switch (line.Kind) {
    case TrvsTreeLine::tlValue:
      text = " text=\"" + EscapeXMLText(lines_.TextOf(line), TrvsXMLRefs::Exact) + "\" pos=\"" +
             parser_.PositionTextAt(line.Pos) + "\"";
      break;
    case TrvsTreeLine::tlUses: text = " unit=\"" + EscapeXMLText(lines_.TextOf(line), TrvsXMLRefs::Exact) + "\""; break;
    case TrvsTreeLine::tlStart:
      if (line.Pos >= 0) text = " pos=\"" + parser_.PositionTextAt(line.Pos) + "\"";
      if (line.Pos1 >= 0) text += " pos1=\"" + parser_.PositionTextAt(line.Pos1) + "\"";
      break;
    default: break;
  }
  return text;
}

// The index of the end line of the element that starts at `start`.
size_t TrvsILParser::MatchingEnd(size_t start) {
  size_t depth = 0;
  for (size_t i = start; i < lines_.End(); ++i) {
    const unsigned kind = lines_[i].Kind;
    if (kind == TrvsTreeLine::tlStart || kind == TrvsTreeLine::tlUses) ++depth;
    else if (kind == TrvsTreeLine::tlEnd && --depth == 0) return i;
  }
  throw Exception("Invalid language definition");
}

void TrvsILParser::Assemble(TrvsXMLItem& parent, size_t first, size_t end) {
  std::vector<TrvsXMLItem*> open{&parent};
  for (size_t i = first; i < end; ++i) {
    const TrvsTreeLine& line = lines_[i];
    switch (line.Kind) {
      case TrvsTreeLine::tlStart:
      case TrvsTreeLine::tlUses:
      case TrvsTreeLine::tlValue: {
        TrvsXMLItem& holder = *open.back();
        TrvsXMLItem* item = holder.Add(line.Name);
        if (line.Kind == TrvsTreeLine::tlValue) {
          item->Text = AttributesOf(line);
          break;
        }
        // Deferred builds leave out the children of the statements of the
        // program and of compound statements; compound statements hold
        // statements of their own.
        if (defer_ && (&holder == tree_.Root() || SameText(holder.Name, "compoundstmt")) &&
            !SameText(item->Name, "compoundstmt")) {
          // The item keeps the index of its start line (plus one) and gets
          // its attribute text with its children.
          const size_t close = MatchingEnd(i);
          if (close > i + 1) {
            lines_[i].Deferred = 1;
            item->Data = reinterpret_cast<void*>(i + 1);
          } else {
            item->Text = AttributesOf(line);
          }
          i = close;
          break;
        }
        item->Text = AttributesOf(line);
        open.push_back(item);
        break;
      }
      case TrvsTreeLine::tlEnd:
        if (open.size() < 2) throw Exception("Invalid language definition");
        open.pop_back();
        break;
      case TrvsTreeLine::tlTree: {
        const size_t index = static_cast<size_t>(line.Pos);
        if (index >= trees_.size() || !trees_[index]) throw Exception("Invalid language definition");
        open.back()->AddItem(trees_[index].release());
        break;
      }
      default: break;
    }
  }
  if (open.size() != 1) throw Exception("Invalid language definition");
}

// Gives back the lines before the first statement still deferred, and the
// units' trees once no line can name them.
void TrvsILParser::ReleaseLines() {
  lines_.Release();
  if (lines_.End() == lines_.Base()) trees_.clear();
}

void TrvsILParser::Expand(TrvsXMLItem& item) {
  const size_t start = reinterpret_cast<size_t>(item.Data) - 1;
  if (!item.Data || start < lines_.Base() || start >= lines_.End()) return;
  TrvsTreeLine& line = lines_[start];
  if (!line.Deferred || item.Name != line.Name) return;
  line.Deferred = 0;
  item.Data = nullptr;
  item.Text = AttributesOf(line);
  Assemble(item, start + 1, MatchingEnd(start));
  ReleaseLines();
}
