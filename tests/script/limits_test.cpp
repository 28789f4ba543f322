// Scripts at the edges of size: long runs of operators and deep nesting
// compile and run, or fail with a message, and never exhaust the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
struct Program {
  TrvsScript s;
  std::string out;
  Program(const std::string& lang, const std::string& text) {
    RegisterBuiltInLanguages();
    s.SyntaxType = lang;
    s.AddRTTI();
    s.AddMethod("procedure Print(x: Variant)", [this](TrvsCall& c) {
      out += c.Args[0].AsString() + ";";
      return Variant();
    });
    s.SetText(text);
  }
  // The printed values, or the compile error.
  std::string Run() {
    if (!s.Compile()) return "error " + s.ErrorMessage;
    s.Execute();
    return out;
  }
};

std::string Repeat(const std::string& piece, int times, const std::string& separator = "") {
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? separator : "") + piece;
  return text;
}

// A program printing each expression, in the language's own form.
std::string PrintProgram(const std::string& lang, const std::vector<std::string>& exprs) {
  std::string body;
  for (const std::string& e : exprs) body += "Print(" + e + (lang == "BasicScript" ? ")\n" : ");");
  if (lang == "PascalScript") return "begin " + body + " end.";
  if (lang == "C++Script") return "{ " + body + " }";
  return body;
}

const char* const kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
}  // namespace

// Runs of thousands of operators without brackets: types are worked out and
// values computed without a C++ frame per operator (8,000 terms used to
// exhaust the stack under the sanitizers, 33,000 without).
TEST(ScriptLimits, LongRunsOfOperatorsCompileAndRun) {
  const int n = 8000;
  for (const char* lang : kLanguages) {
    std::string l = lang;
    std::string quote = l == "PascalScript" ? "'" : "\"";
    std::string cat = l == "BasicScript" ? " & " : " + ";
    Program p(lang, PrintProgram(lang, {Repeat("1", n, "+"), "Length(" + Repeat(quote + "ab" + quote, n, cat) + ")"}));
    EXPECT_EQ(p.Run(), std::to_string(n) + ";" + std::to_string(2 * n) + ";") << lang;
  }
}

// Long runs mixing priorities, brackets, membership and Boolean operators
// keep their meaning when evaluated in a loop.
TEST(ScriptLimits, LongRunsKeepTheirMeaning) {
  std::string grouped = "1";  // left operands in brackets, each a run of its own
  for (int i = 0; i < 40; ++i) grouped = "(" + grouped + Repeat(" + 1", 30) + ")";
  struct Case { std::string expr, want; };
  const Case cases[] = {
      {Repeat("2 * 3", 200, " - ") + " + 1", std::to_string(6 - 6 * 199 + 1)},
      {grouped + " - 1", std::to_string(40 * 30)},
      {Repeat("1", 100, " + ") + " in [100, 200]", "True"},
      {Repeat("(1 < 2)", 200, " and ") + " and not (2 < 1)", "True"},
      {Repeat("(1 < 2)", 200, " and ") + " and (2 < 1)", "False"},
      // Text grows in place only beside text: a number makes the sum numeric.
      {"t + " + Repeat("2", 100, " + "), "201"},
      {Repeat("t", 100, " + ") + " + '!'", Repeat("1", 100) + "!"},
  };
  for (const Case& c : cases) {
    Program p("PascalScript", "var v, t: Variant; begin t := '1'; v := " + c.expr + "; Print(v); Print(t); end.");
    EXPECT_EQ(p.Run(), c.want + ";1;") << c.expr.substr(0, 60);
  }
}

// Long runs reached through Evaluate, a prepared expression and an appending
// assignment, with the short circuit of Boolean operands kept.
TEST(ScriptLimits, LongRunsThroughEvaluatePreparedAndAppend) {
  Program p("PascalScript",
            "var s: String; calls: Integer;"
            "function F: Boolean; begin calls := calls + 1; Result := True; end;"
            "begin s := 'x'; s := s + IntToStr(" + Repeat("1", 5000, " + ") + "); Print(s);"
            "Print(False and " + Repeat("F", 3000, " and ") + "); Print(calls);"
            "Print(True and " + Repeat("F", 3000, " and ") + "); Print(calls); end.");
  EXPECT_EQ(p.Run(), "x5000;False;0;True;3000;");
  EXPECT_EQ(p.s.Evaluate(Repeat("1", 8000, "-") + " + 8000").AsInteger(), 2);
  EXPECT_FALSE(p.s.EvaluateFailed);
  std::unique_ptr<TrvsPreparedExpression> e = p.s.PrepareExpression(Repeat("calls", 8000, " + "));
  ASSERT_TRUE(e) << p.s.ErrorMessage;
  EXPECT_EQ(e->Value().AsInt64(), 8000LL * 3000);
}
