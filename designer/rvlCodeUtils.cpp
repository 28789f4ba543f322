/*
 * Reads script text line by line for the designer, using language descriptors that
 * AddScriptDescriptors writes into the string table and LanguageAttribute reads back. CodeOnly
 * reduces a line to the part where comment markers count. TrvlCommentDepth uses it to follow block
 * comments downward, so that ListProcedures and FindProcedure ignore headings inside comments.
 * FindInsertionLine walks upward with the same reduction, first to the main program's last end and
 * then to its matching begin, and AddProcedure inserts a handler built from the descriptor and the
 * event's parameter list at that line. Markers and keywords are compared upper-cased.
 */
#include "rvlCodeUtils.h"

#include <algorithm>
#include <cctype>

#include "rvlRes.h"

namespace rvlcode {

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool Contains(const std::string& text, const std::string& part) {
  // An empty part counts as absent, so a language whose descriptor lacks a marker never matches
  // one.
  return !part.empty() && text.find(part) != std::string::npos;
}

// How strings and line comments are written in a language: comment markers
// inside them do not count.
struct TrvlLexis {
  std::string quotes;       // characters that open and close a string
  std::string lineComment;  // starts a comment to the end of the line
};

TrvlLexis LexisOf(const std::string& language) {
  if (language == "PascalScript") return {"'", "//"};
  if (language == "BasicScript") return {"\"", "'"};
  // Any language other than these two, including an unknown name, gets both quote characters and
  // // comments.
  return {"\"'", "//"};  // C++Script, JScript
}

// The line as far as comment markers count: string literals are kept as
// their quotes, a trailing line comment and block comments that open and
// close on the line are dropped. Markers are compared upper-cased.
std::string CodeOnly(const std::string& line, const TrvlLexis& lexis, const std::string& open,
                     const std::string& close) {
  // The whole line is upper-cased first, so the result is upper-case too and has to be compared
  // with upper-cased markers.
  const std::string upper = Upper(line);
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < upper.size(); ++i) {
    const char c = upper[i];
    // Inside a string, every character except the closing quote is dropped, so markers in literals
    // vanish. The Pascal line X := '{'; { note } becomes "X := '';" followed by a blank and then a
    // single blank in place of the comment.
    if (quote) {
      if (c == quote) {
        quote = 0;
        out += c;
      }
      continue;
    }
    // A line comment ends the part that counts, so markers after it are never seen.
    if (!lexis.lineComment.empty() && upper.compare(i, lexis.lineComment.size(), lexis.lineComment) == 0) break;
    if (!open.empty() && upper.compare(i, open.size(), open) == 0) {
      // A block comment that closes later on the same line is replaced by one blank, and the scan
      // resumes after its closing marker.
      const size_t end = close.empty() ? std::string::npos : upper.find(close, i + open.size());
      // A comment left unclosed keeps its opening marker and the rest of the line, so the depth
      // tracker still sees that marker and counts it.
      if (end == std::string::npos) {
        out += upper.substr(i);  // the comment goes on below
        break;
      }
      out += ' ';
      // The -1 makes up for the loop's ++i, so the next character read is the first one after the
      // closing marker.
      i = end + close.size() - 1;
      continue;
    }
    // Only this language's quote characters open a string; the quote itself is kept in the output.
    if (lexis.quotes.find(c) != std::string::npos) quote = c;
    out += c;
  }
  return out;
}

// Tracks the block-comment depth line by line, as the scan goes down.
class TrvlCommentDepth {
 public:
  // The markers are read once per scan from the descriptor. A language without markers keeps the
  // depth at 0, so every line counts as outside comments.
  explicit TrvlCommentDepth(const std::string& language)
      : open_(Upper(LanguageAttribute(language, "openquote"))),
        close_(Upper(LanguageAttribute(language, "closequote"))),
        lexis_(LexisOf(language)) {}
  // Reads one line; true when the line lies outside every comment.
  bool Next(const std::string& line) {
    // The closing marker is handled before the opening one. A line that closes one comment and
    // opens another keeps the depth, a line that only opens a comment already returns false, and
    // the line holding the closing marker counts as outside.
    const std::string code = CodeOnly(line, lexis_, open_, close_);
    // A stray closing marker does not make the depth negative: the
    // procedures after it would be out of reach for good.
    if (Contains(code, close_) && depth_ > 0) --depth_;
    if (Contains(code, open_)) ++depth_;
    return depth_ == 0;
  }

 private:
  std::string open_, close_;
  TrvlLexis lexis_;
  int depth_ = 0;
};

}  // namespace

// Each call writes the same keys again, so a second run leaves the table as the first did. The
// Pascal entry reads proc="procedure" begin="begin" end="end;" lastend="end." openquote="{"
// closequote="}". BasicScript and JScript have an empty lastend, so they have no main program
// block.
void AddScriptDescriptors() {
  TrvlResources& res = TrvlResources::Instance();
  auto describe = [&](const char* language, const char* proc, const char* begin, const char* end, const char* lastend,
                      const char* open, const char* close) {
    res.Set(language, std::string("proc=\"") + proc + "\" begin=\"" + begin + "\" end=\"" + end + "\" lastend=\"" +
                          lastend + "\" openquote=\"" + open + "\" closequote=\"" + close + "\"");
  };
  describe("PascalScript", "procedure", "begin", "end;", "end.", "{", "}");
  describe("C++Script", "void", "{", "}", "}", "/*", "*/");
  describe("BasicScript", "sub", "", "end sub", "", "/\\", "/\\");
  describe("JScript", "function", "{", "}", "", "/*", "*/");
  // Each row is the event type's name followed by its parameter list for PascalScript, C++Script,
  // BasicScript and JScript, in that order. The lists are stored as one Name=value line per
  // language joined by CR LF, the form that EventParameters splits.
  static const char* const kEvents[][5] = {
      {"TrvlNotifyEvent", "(Sender: TrvlComponent);", "(TrvlComponent Sender)", "(Sender)", "(Sender)"},
      {"TrvlCloseQueryEvent", "(Sender: TrvlComponent; var CanClose: Boolean);",
       "(TrvlComponent Sender, bool &CanClose)", "(Sender, byref CanClose)", "(Sender, &CanClose)"},
      {"TrvlKeyEvent", "(Sender: TrvlComponent; var Key: Word; Shift: Integer);",
       "(TrvlComponent Sender, word &Key, int Shift)", "(Sender, byref Key, Shift)", "(Sender, &Key, Shift)"},
      {"TrvlKeyPressEvent", "(Sender: TrvlComponent; var Key: Char);", "(TrvlComponent Sender, char &Key)",
       "(Sender, byref Key)", "(Sender, &Key)"},
      {"TrvlMouseEvent", "(Sender: TrvlComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);",
       "(TrvlComponent Sender, TMouseButton Button, int Shift, int X, int Y)", "(Sender, Button, Shift, X, Y)",
       "(Sender, Button, Shift, X, Y)"},
      {"TrvlMouseMoveEvent", "(Sender: TrvlComponent; Shift: Integer; X, Y: Integer);",
       "(TrvlComponent Sender, int Shift, int X, int Y)", "(Sender, Shift, X, Y)", "(Sender, Shift, X, Y)"},
      {"TrvlPreviewClickEvent", "(Sender: TrvlView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);",
       "(TrvlView Sender, TMouseButton Button, int Shift, bool &Modified)", "(Sender, Button, Shift, byref Modified)",
       "(Sender, Button, Shift, &Modified)"},
      {"TrvlRunDialogsEvent", "(var Result: Boolean);", "(bool &Result)", "(byref Result)", "(&Result)"},
  };
  for (const auto& e : kEvents)
    res.Set(e[0], std::string("PascalScript=") + e[1] + "\r\nC++Script=" + e[2] + "\r\nBasicScript=" + e[3] +
                      "\r\nJScript=" + e[4]);
}

std::string LanguageAttribute(const std::string& language, const std::string& attribute) {
  const TrvlResources& res = TrvlResources::Instance();
  if (language.empty() || attribute.empty() || !res.Has(language)) return {};
  const std::string text = res.Get(language);
  const std::string upper = Upper(text);
  const std::string key = Upper(attribute) + "=\"";
  // The key is found in an upper-cased copy, but the value is cut from the original text, so it
  // keeps its case. The match must start the text or follow a blank, so asking for end does not
  // hit the tail of lastend=".
  for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + 1)) {
    if (at != 0 && upper[at - 1] != ' ') continue;
    const size_t from = at + key.size();
    // A value missing its closing quote runs to the end of the descriptor.
    const size_t to = text.find('"', from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return {};
}

std::string EventParameters(const std::string& eventType, const std::string& language) {
  const TrvlResources& res = TrvlResources::Instance();
  if (!res.Has(eventType)) return {};
  // An event type missing from the table gives an empty list. Lines without = and lines for other
  // languages are skipped, and the language name is matched regardless of case.
  for (const std::string& line : SplitLines(res.Get(eventType))) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && Upper(line.substr(0, eq)) == Upper(language)) return line.substr(eq + 1);
  }
  return {};
}

std::string ScriptEventType(const std::string& typeName) {
  const TrvlResources& res = TrvlResources::Instance();
  // A listed name, a name shorter than two characters, a name not starting with T, or one that
  // already starts with Trvl comes back unchanged. Otherwise T is swapped for Trvl, and the result
  // is used only if the table holds it: after AddScriptDescriptors, TMouseEvent gives
  // TrvlMouseEvent.
  if (res.Has(typeName) || typeName.size() < 2 || typeName[0] != 'T' || typeName.rfind("Trvl", 0) == 0) return typeName;
  const std::string own = "Trvl" + typeName.substr(1);
  return res.Has(own) ? own : typeName;
}

std::vector<std::string> ListProcedures(const std::vector<std::string>& lines, const std::string& language,
                                        const std::string& eventType) {
  std::vector<std::string> out;
  const std::string proc = Upper(LanguageAttribute(language, "proc"));
  // Without a proc keyword the language is unknown and nothing is listed.
  if (proc.empty()) return out;
  const std::string wanted = Upper(EventParameters(eventType, language));
  TrvlCommentDepth depth(language);
  for (const std::string& line : lines) {
    // The depth is advanced for every line, including skipped ones, so it stays in step with the
    // text.
    const bool outside = depth.Next(line);
    // The keyword must start the line at column 0, so indented headings are not listed.
    if (!outside || Upper(line).rfind(proc, 0) != 0) continue;
    const std::string rest = line.substr(proc.size());
    const size_t paren = rest.find('(');
    if (paren == std::string::npos) continue;
    const std::string name = Trim(rest.substr(0, paren));
    // The parameter text runs from the parenthesis to the end of the line, is trimmed and cut to
    // 255 characters, and must equal the event's list regardless of case. In Pascal, "procedure
    // Button1Click(Sender: TrvlComponent);" lists Button1Click for TrvlNotifyEvent.
    const std::string params = Trim(rest.substr(paren)).substr(0, 255);
    if (!name.empty() && Upper(params) == wanted) out.push_back(name);
  }
  return out;
}

int FindProcedure(const std::vector<std::string>& lines, const std::string& language, const std::string& name) {
  const std::string proc = LanguageAttribute(language, "proc");
  if (proc.empty() || name.empty()) return -1;
  // The heading must start a line outside comments with the keyword, one blank, the name and an
  // opening parenthesis, compared upper-cased. "Procedure button1click(" matches the name
  // Button1Click, but two blanks or a blank before the parenthesis do not; the first match wins.
  const std::string key = Upper(proc + " " + name + "(");
  TrvlCommentDepth depth(language);
  for (size_t i = 0; i < lines.size(); ++i)
    if (depth.Next(lines[i]) && Upper(lines[i]).rfind(key, 0) == 0) return static_cast<int>(i);
  return -1;
}

int FindInsertionLine(const std::vector<std::string>& lines, const std::string& language) {
  const std::string lastend = Upper(LanguageAttribute(language, "lastend"));
  const int count = static_cast<int>(lines.size());
  // Languages without a lastend have no main program block, so the new procedure goes before the
  // last line; an empty script gives -1.
  if (lastend.empty()) return count - 1;
  const std::string open = Upper(LanguageAttribute(language, "openquote"));
  const std::string close = Upper(LanguageAttribute(language, "closequote"));
  const TrvlLexis lexis = LexisOf(language);
  // Upward, a closing comment marker opens a comment.
  int depth = 0, found = -1;
  // From the bottom, depth counts the comments entered going upward. The first line outside them
  // that contains lastend is taken as the program's end.
  for (int i = count - 1; i >= 0; --i) {
    const std::string code = CodeOnly(lines[static_cast<size_t>(i)], lexis, open, close);
    if (Contains(code, close)) ++depth;
    if (Contains(code, open) && depth > 0) --depth;
    if (depth == 0 && Contains(code, lastend)) {
      found = i;
      break;
    }
  }
  // If lastend is not found, or is found on the first line, no begin can lie above it, so there is
  // no insertion point.
  if (found <= 0) return -1;
  const std::string begin = Upper(LanguageAttribute(language, "begin"));
  const std::string end = Upper(LanguageAttribute(language, "end"));
  int counter = 1;
  for (int i = found - 1; i >= 0; --i) {
    const std::string code = CodeOnly(lines[static_cast<size_t>(i)], lexis, open, close);
    if (Contains(code, end)) ++counter;
    if (Contains(code, begin)) --counter;
    if (counter == 0) return i;
  }
  // If the lines run out before the counter reaches 0, the procedure goes at the top.
  return 0;
}

int AddProcedure(std::vector<std::string>& lines, const std::string& language, const std::string& eventType,
                 const std::string& name) {
  // On -1 the lines are returned untouched.
  const int at = FindInsertionLine(lines, language);
  if (at < 0) return -1;
  const std::vector<std::string> procedure = {
      LanguageAttribute(language, "proc") + " " + name + EventParameters(eventType, language),
      LanguageAttribute(language, "begin"), "", LanguageAttribute(language, "end"), ""};
  // The five lines are the heading, begin, an empty body line, end and a blank separator, placed
  // before the program's begin. The body line is at index at+2, which is at+3 when counting from
  // 1. A language with an empty begin still gets an empty line in its place.
  lines.insert(lines.begin() + at, procedure.begin(), procedure.end());
  return at + 3;
}

void EmptyScriptTemplate(std::vector<std::string>& lines, const std::string& language) {
  lines.clear();
  const std::string lastend = LanguageAttribute(language, "lastend");
  // A language without lastend gets no template and the lines stay empty. Pascal gets begin, an
  // empty line and end.; C++Script gets {, an empty line and }.
  if (lastend.empty()) return;
  lines = {LanguageAttribute(language, "begin"), "", lastend};
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  // An empty text gives no lines at all.
  if (text.empty()) return out;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      // CR LF counts as one break, and a lone CR or LF as one break each.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // The text after the last break is always added, so "a\r\nb\n" gives a, b and an empty last
  // line.
  out.push_back(line);
  return out;
}

}  // namespace rvlcode
