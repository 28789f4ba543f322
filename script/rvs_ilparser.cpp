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
    if (!g->Rules.count(name)) g->Rules.emplace(name, PrepareElement(item, true, *g));
  }
  for (auto& r : g->Rules) ResolveReferences(*r.second, *g);
  return g;
}

// ---------------------------------------------------------------- matching

// One build: the scanner, the emitted lines and the single pending error.
class TrvsGrammarMatcher {
 public:
  TrvsGrammarMatcher(TrvsILParser& owner, std::vector<std::string>& lines)
      : owner_(owner), p_(owner.parser_), lines_(lines) {}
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
  // The position text of the first non-blank character at an index.
  std::string FirstNonBlankAt(int index);

  struct TooDeep {};

 private:
  bool ReadTerminal(const TElem& e, std::string& token);
  bool MatchSwitch(const TElem& e);
  bool MatchLoop(const TElem& e, int start, size_t firstLine);
  // Input given back is output taken back: the cursor returns to where the
  // element started and the lines it emitted are dropped with it.
  void Backtrack(int start, size_t firstLine) {
    p_.SetCursor(start);
    if (firstLine < lines_.size()) lines_.resize(firstLine);
  }
  bool MatchChildren(const TElem& e);
  void RecordError(const TElem& e, int start);
  void Wrap(const TElem& e, bool ok, int start, size_t firstLine);
  void WrapUses(size_t firstLine);
  void EmitValue(const std::string& name, const std::string& text);
  void EmitReference(const std::string& body);

  TrvsILParser& owner_;
  TrvsParser& p_;
  std::vector<std::string>& lines_;
  bool pending_ = false;
  bool term_ = false;
  std::string message_, position_;
  int depth_ = 0;
  int farthest_ = 1;
  int cachedIndex_ = -1;
  std::string cachedPosition_;
};

std::string TrvsGrammarMatcher::FirstNonBlankAt(int index) {
  if (index == cachedIndex_) return cachedPosition_;
  int save = p_.Cursor();
  p_.SetCursor(index);
  p_.SkipBlanks();
  cachedPosition_ = p_.PositionText();
  cachedIndex_ = index;
  p_.SetCursor(save);
  return cachedPosition_;
}

void TrvsGrammarMatcher::EmitValue(const std::string& name, const std::string& text) {
  lines_.push_back("<" + name + " text=\"" + EscapeXMLText(text, TrvsXMLRefs::Exact) + "\" pos=\"" + p_.PositionText() + "\"/>");
}

// A report reference <body> becomes the call Get('body').
void TrvsGrammarMatcher::EmitReference(const std::string& body) {
  std::string pos = "pos=\"" + p_.PositionText() + "\"";
  lines_.push_back("<dsgn " + pos + ">");
  lines_.push_back("<node text=\"Get\" " + pos + "/>");
  lines_.push_back("<expr " + pos + " pos1=\"" + p_.PositionText() + "\">");
  lines_.push_back("<string text=\"" + EscapeXMLText("'" + body + "'", TrvsXMLRefs::Exact) + "\" " + pos + "/>");
  lines_.push_back("</expr>");
  lines_.push_back("</dsgn>");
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

bool TrvsGrammarMatcher::MatchChildren(const TElem& e) {
  for (const auto& c : e.Children)
    if (!Match(*c)) return false;
  return true;
}

bool TrvsGrammarMatcher::MatchSwitch(const TElem& e) {
  for (const auto& c : e.Children)
    if (Match(*c)) return true;
  return e.Kind == TElem::gkOptionalSwitch;
}

// loop = repetition { separator repetition }: see the notes on errors below.
bool TrvsGrammarMatcher::MatchLoop(const TElem& e, int start, size_t firstLine) {
  int attempts = 0;
  bool lastOk = false;
  for (;;) {
    int r = p_.Cursor();
    ++attempts;
    lastOk = MatchChildren(e);
    if (!lastOk) break;
    if (e.HasText) {
      int end = p_.Cursor();
      p_.SkipBlanks();
      if (p_.ReadPunct() != e.Text) {
        p_.SetCursor(end);
        break;
      }
    }
    if (p_.Cursor() <= r) break;
  }
  if (attempts >= 2) {
    // A loop that repeated matches; the error of its last, failed attempt is
    // dropped when the loop says so or the failing element was a terminator.
    if (e.SkipErrors || term_) pending_ = term_ = false;
    return true;
  }
  if (lastOk) return true;
  Backtrack(start, firstLine);
  return e.Kind == TElem::gkOptionalLoop;
}

void TrvsGrammarMatcher::RecordError(const TElem& e, int start) {
  if (!e.HasErr || pending_) return;
  pending_ = true;
  message_ = e.ErrMessage;
  position_ = FirstNonBlankAt(start);
  term_ = e.Term;
}

void TrvsGrammarMatcher::Wrap(const TElem& e, bool ok, int start, size_t firstLine) {
  if (e.Node.empty()) return;
  if (firstLine > lines_.size()) firstLine = lines_.size();
  if (!ok) {
    lines_.resize(firstLine);
    return;
  }
  if (SameText(e.Node, "uses")) {
    WrapUses(firstLine);
    return;
  }
  std::string tag = "<" + e.Node + " pos=\"" + FirstNonBlankAt(start) + "\"";
  if (SameText(e.Node, "expr")) tag += " pos1=\"" + p_.PositionText() + "\"";
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(firstLine), tag + ">");
  lines_.push_back("</" + e.Node + ">");
}

bool TrvsGrammarMatcher::Match(const TElem& e) {
  if (++depth_ > TrvsILParser::MaxDepth) throw TooDeep();
  struct TDepth {
    int& d;
    ~TDepth() { --d; }
  } guard{depth_};
  const int start = p_.Cursor();
  const size_t firstLine = lines_.size();
  std::string token;
  bool ok = true;
  switch (e.Kind) {
    case TElem::gkRule:
    case TElem::gkSequence:
      break;
    case TElem::gkSwitch:
    case TElem::gkOptionalSwitch:
      ok = MatchSwitch(e);
      if (!ok) {
        RecordError(e, start);
        Backtrack(start, firstLine);
      }
      return ok;
    case TElem::gkLoop:
    case TElem::gkOptionalLoop:
      return MatchLoop(e, start, firstLine);
    case TElem::gkOptional:
      if (!MatchChildren(e)) Backtrack(start, firstLine);
      return true;
    case TElem::gkReference:
      if (!e.Rule) throw Exception("Invalid language definition");
      ok = Match(*e.Rule);
      break;
    default:
      ok = ReadTerminal(e, token);
  }
  if (ok) {
    if (e.Kind != TElem::gkRule) Wrap(e, true, start, firstLine);
    if (!e.Add.empty()) EmitValue(e.Add, e.HasAddText ? e.AddText : token);
    ok = MatchChildren(e);
  }
  if (!ok) {
    RecordError(e, start);
    Backtrack(start, firstLine);
  }
  if (e.Kind == TElem::gkRule) Wrap(e, ok, start, firstLine);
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

// The unit's tree as one line of XML without the header.
std::string TreeText(const TrvsXMLDocument& tree) {
  std::string text = tree.SaveToString();
  size_t header = text.find("?>");
  return header == std::string::npos ? text : text.substr(header + 2);
}
}  // namespace

// The `file` value elements emitted since firstLine name the units of one
// include clause; each is replaced by a `uses` element holding the unit's
// tree, the last one first, so units listed together end up in reverse order.
void TrvsGrammarMatcher::WrapUses(size_t firstLine) {
  std::vector<std::string> files(lines_.begin() + static_cast<std::ptrdiff_t>(firstLine), lines_.end());
  lines_.resize(firstLine);
  size_t at = firstLine;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    TrvsXMLDocument value;
    value.LoadFromString("<?xml version=\"1.0\"?>" + *it);
    std::string unit = value.Root()->Prop("text");
    if (unit.size() >= 2 && unit.front() == '\'' && unit.back() == '\'') unit = unit.substr(1, unit.size() - 2);
    std::vector<std::string>& included = owner_.IncludedUnits;
    bool seen = false;
    for (const std::string& u : included) seen = seen || u == unit;
    if (seen) continue;
    included.push_back(unit);
    std::string text = ReadUnitText(owner_.context_, unit);
    std::string tree;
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
          tree = TreeText(nested.Tree());
        } else if (!pending_) {
          SetPending(owner_.context_.ErrorMessage, owner_.context_.ErrorPosition);
          if (owner_.context_.ErrorUnitName.empty()) owner_.context_.ErrorUnitName = unit;
        }
      }
    }
    std::string start = "<uses unit=\"" + EscapeXMLText(unit, TrvsXMLRefs::Exact) + "\">";
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), {start, tree, "</uses>"});
    at += 3;
  }
}

// ---------------------------------------------------------------- the builder

TrvsILParser::TrvsILParser(TrvsILContext& context) : context_(context) {}
TrvsILParser::~TrvsILParser() = default;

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

bool TrvsILParser::BuildTree(const std::string& source) {
  if (!grammar_) throw Exception("Language '' not found");
  if (includeDepth_ == 0) context_.ErrorUnitName.clear();
  std::vector<std::string> lines;
  parser_.SetText(source);
  const int start = ReadLanguageDirective(source);
  parser_.SetCursor(start);
  auto program = grammar_->Rules.find("program");
  if (program == grammar_->Rules.end()) throw Exception("Invalid language definition");
  TrvsGrammarMatcher m(*this, lines);
  bool ok = false;
  try {
    ok = m.Match(*program->second);
  } catch (const TrvsGrammarMatcher::TooDeep&) {
    m.SetPending("Program nested too deeply", parser_.PositionText());
  }
  CheckWholeText(m, ok, start);
  context_.ErrorMessage = m.Pending() ? m.PendingMessage() : std::string();
  context_.ErrorPosition = m.Pending() ? m.PendingPosition() : std::string();
  if (!ok || m.Pending()) return false;
  return AssembleTree(lines);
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

bool TrvsILParser::AssembleTree(const std::vector<std::string>& lines) {
  std::string xml = "<?xml version=\"1.0\"?><program>";
  for (const std::string& l : lines) xml += l;
  xml += "</program>";
  try {
    tree_.LoadFromString(xml);
  } catch (const EStreamError&) {
    // Only nesting beyond the tree reader's bound can make our own lines unreadable.
    context_.ErrorMessage = "Program nested too deeply";
    context_.ErrorPosition = parser_.PositionText();
    return false;
  }
  if (grammar_->Types) tree_.Root()->Add()->Assign(*grammar_->Types);
  return true;
}
