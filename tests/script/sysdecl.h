/*
 * SplitDeclaration clears a TTestDecl and hands the text to a one-shot TTestDeclReader. Its Read
 * walks the string left to right with a single cursor, filling the declaration as it goes and
 * returning either an empty string or the first error message. Group and Default parse the pieces
 * of a parameter list. Blanks, Punct and Ident are the shared scanners; each skips spaces before
 * it looks. Parameters are appended, so a reused TTestDecl must start empty.
 */
#pragma once
// A strict reader of routine declaration strings for the tests of the
// built-in tables: it checks the structure the script's declaration parser
// relies on (kind word, name, parameter groups, modes, defaults, result type)
// and reports the first thing out of place.
#include <cctype>
#include <string>
#include <vector>

// One entry per parameter name. Default keeps the raw text, quotes or minus sign included, and is
// empty when there is none.
struct TTestParam {
  std::string Name, Type, Default;
  bool ByRef = false;
};

// Result stays empty for procedures and constructors.
struct TTestDecl {
  bool IsFunction = false;
  std::string Name, Result;
  std::vector<TTestParam> Params;
};

class TTestDeclReader {
 public:
  // s_ is a reference to text, so the string must outlive the reader; the temporary built in
  // SplitDeclaration does.
  explicit TTestDeclReader(const std::string& text) : s_(text) {}

  // decl = ("function" | "procedure" | "constructor") name
  //        ["(" group {";" group} ")"] [":" type] [";"]
  std::string Read(TTestDecl& d) {
    // Lower-casing accepts any spelling such as "Function"; a leading non-letter gives an empty
    // kind and "unknown kind ''".
    std::string kind = Ident();
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kind != "function" && kind != "procedure" && kind != "constructor") return "unknown kind '" + kind + "'";
    d.IsFunction = kind == "function";
    d.Name = Ident();
    if (d.Name.empty()) return "no name";
    // Groups follow one another while a ';' follows, then ')' must close the list; an empty "()"
    // fails because Group demands a name.
    if (Punct('(')) {
      do {
        std::string e = Group(d);
        if (!e.empty()) return e;
      } while (Punct(';'));
      if (!Punct(')')) return "')' expected at " + std::to_string(i_);
    }
    if (Punct(':')) {
      d.Result = Ident();
      if (d.Result.empty()) return "result type expected";
    }
    // The trailing semicolon is optional, as in "function BoolToStr(B: Boolean): string;".
    Punct(';');
    Blanks();
    // Any leftover text fails here, including a tab, since Blanks skips only spaces.
    if (i_ != s_.size()) return "unexpected text at " + std::to_string(i_);
    // A function must name a result type; a procedure or constructor must not.
    if (d.IsFunction != !d.Result.empty()) return "result type and kind disagree";
    return "";
  }

 private:
  // group = ["var" | "const"] name {"," name} ":" type ["=" default]
  std::string Group(TTestDecl& d) {
    bool byRef = false;
    // If the first word is neither "var" nor "const", it is the first parameter name, so the
    // cursor goes back for the name loop to read it again; "const" is consumed but leaves ByRef
    // false.
    size_t save = i_;
    std::string first = Ident();
    std::string lower;
    for (char c : first) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "var") byRef = true;
    else if (lower != "const") i_ = save;
    std::vector<std::string> names;
    do {
      std::string n = Ident();
      if (n.empty()) return "parameter name expected at " + std::to_string(i_);
      names.push_back(n);
    } while (Punct(','));
    if (!Punct(':')) return "':' expected after parameter names";
    std::string type = Ident();
    if (type.empty()) return "parameter type expected";
    std::string def;
    if (Punct('=')) {
      def = Default();
      if (def.empty()) return "default value expected";
    }
    // The default goes only to the group's last name: "a, b: Integer = 1" gives a with none and b
    // with "1".
    for (size_t k = 0; k < names.size(); ++k)
      d.Params.push_back({names[k], type, k + 1 == names.size() ? def : "", byRef});
    return "";
  }

  // default = number | string | "-" number | constant name
  std::string Default() {
    Blanks();
    size_t start = i_;
    // An optional minus then digits and dots: "-1.5" yields "-1.5". "-x" rewinds to the minus, and
    // Ident returns empty there, so Group reports a missing default.
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
      while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.')) ++i_;
      return s_.substr(start, i_ - start);
    }
    i_ = start;
    // A quoted default runs to the next quote and keeps both quotes; an unterminated one returns
    // empty.
    if (i_ < s_.size() && s_[i_] == '\'') {
      size_t end = s_.find('\'', i_ + 1);
      if (end == std::string::npos) return "";
      i_ = end + 1;
      return s_.substr(start, i_ - start);
    }
    return Ident();
  }

  void Blanks() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // Consumes the character only on a match; otherwise only the skipped blanks are consumed.
  bool Punct(char c) {
    Blanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Returns empty, consuming only blanks, unless the text starts with a letter or underscore.
  std::string Ident() {
    Blanks();
    size_t start = i_;
    if (i_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
    return s_.substr(start, i_ - start);
  }

  const std::string& s_;
  size_t i_ = 0;
};

// Resets d so nothing from an earlier parse is left behind.
inline std::string SplitDeclaration(const std::string& text, TTestDecl& d) {
  d = TTestDecl();
  return TTestDeclReader(text).Read(d);
}
