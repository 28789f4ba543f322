// Scripts at the edges of size: long runs of operators and deep nesting
// compile and run, or fail with a message, and never exhaust the stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"
#include "rvs_ilparser.h"
#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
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
  // A deep comparison as a condition, a deep operand appended in place.
  std::string deep = Repeat("1 + (", 100) + "1" + Repeat(")", 100);
  Program p("PascalScript", "var s: String; i: Integer; begin if 101 = " + deep + " then Print('equal');"
            "i := 0; while " + deep + " > i do i := i + 50; Print(i);"
            "s := 'x'; s := s + (" + Repeat("'ab'", 100, " + ") + "); Print(Length(s)); end.");
  EXPECT_EQ(p.Run(), "equal;150;201;");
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

namespace {
// `inner` inside n blocks: begin ... end, braces, or BasicScript If blocks.
std::string NestedBlocks(const std::string& lang, int n, const std::string& inner) {
  if (lang == "PascalScript") return Repeat("begin ", n) + inner + Repeat(" end", n);
  if (lang == "BasicScript") return Repeat("If 1 < 2 Then\n", n) + inner + "\n" + Repeat("End If\n", n);
  return Repeat("{ ", n) + inner + Repeat(" }", n);
}

// A routine Pick(i) choosing among n branches of an else-if chain, inside a
// loop: the chain nests one level per branch.
std::string PickRoutine(const std::string& lang, int n) {
  std::string chain;
  for (int k = 0; k < n; ++k) {
    std::string v = std::to_string(k);
    if (lang == "PascalScript") chain += (k ? " else " : "") + std::string("if i = ") + v + " then r := " + v;
    else if (lang == "BasicScript") chain += (k ? "ElseIf i = " : "If i = ") + v + " Then\nr = " + v + "\n";
    else chain += (k ? " else " : "") + std::string("if (i == ") + v + ") r = " + v + ";";
  }
  if (lang == "PascalScript")
    return "function Pick(i: Integer): Integer; var r, k: Integer;"
           " begin for k := 1 to 1 do begin " + chain + "; end; Result := r; end;";
  if (lang == "BasicScript")
    return "Function Pick(i)\nFor k = 1 To 1\n" + chain + "End If\nNext\nReturn r\nEnd Function\n";
  if (lang == "C++Script")
    return "int Pick(int i) { int r, k; for (k = 0; k < 1; k++) { " + chain + " } return r; }";
  return "function Pick(i) { var r; for (var k = 0; k < 1; k++) { " + chain + " } return r; }";
}
}  // namespace

// Nesting is counted as the program shows it (not in grammar levels): 1,000
// branches of an else-if chain inside a loop inside a routine, 600 blocks,
// 600 brackets and 1,000 negations compile and run in every language.
TEST(ScriptLimits, DeepNestingWithinTheBoundCompilesAndRuns) {
  for (const char* lang : kLanguages) {
    std::string l = lang;
    bool c = l == "C++Script" || l == "JScript";
    std::string brackets = Repeat("1 + (", 600) + "1" + Repeat(")", 600);
    std::string negations = Repeat(c ? "!" : "not ", 1000) + "5";
    std::string print = "Print(" + brackets + ")" + (l == "BasicScript" ? "" : ";");
    std::string text;
    if (l == "PascalScript")
      text = PickRoutine(l, 1000) + "begin Print(Pick(999)); Print(Pick(0)); " + NestedBlocks(l, 600, print) +
             "; Print(" + negations + "); end.";
    else if (l == "C++Script")
      text = PickRoutine(l, 1000) + "{ Print(Pick(999)); Print(Pick(0)); " + NestedBlocks(l, 600, print) +
             " Print(" + negations + "); }";
    else if (l == "BasicScript")
      text = PickRoutine(l, 1000) + "Print(Pick(999))\nPrint(Pick(0))\n" + NestedBlocks(l, 600, print) + "Print(" +
             negations + ")\n";
    else
      text = PickRoutine(l, 1000) + "Print(Pick(999)); Print(Pick(0)); " + NestedBlocks(l, 600, print) + " Print(" +
             negations + ");";
    Program p(lang, text);
    EXPECT_EQ(p.Run(), "999;0;601;5;") << lang;
  }
}

// Beyond the bound a program is refused with a message, whatever nests:
// blocks, brackets, negations.
TEST(ScriptLimits, NestingBeyondTheBoundIsAnError) {
  const int n = TrvsILParser::MaxNesting + 1;
  for (const char* lang : kLanguages) {
    std::string l = lang;
    bool c = l == "C++Script" || l == "JScript";
    const std::string texts[] = {
        NestedBlocks(l, n, l == "BasicScript" ? "x = 1" : PrintProgram(l, {"1"})),
        PrintProgram(l, {Repeat("1 + (", n) + "1" + Repeat(")", n)}),
        PrintProgram(l, {Repeat(c ? "!" : "not ", n) + "1"}),
    };
    for (const std::string& text : texts) {
      Program p(lang, text);
      EXPECT_EQ(p.Run(), "error Program nested too deeply") << lang << ": " << text.substr(0, 40);
    }
  }
}

// At the bound, routines, blocks, calls and brackets each nested as deep as
// allowed, all at once, still compile, run and are freed within the stack of
// a sanitizer build. (Pascal routines nest apart from statements; in the
// other languages a routine is a statement.)
TEST(ScriptLimits, EveryKindOfNestingAtTheBoundAtOnce) {
  const int n = TrvsILParser::MaxNesting - 5;
  std::string calls = Repeat("F(", n) + "1" + Repeat(")", n);
  std::string brackets = Repeat("(1 + ", n) + "1" + Repeat(")", n);
  std::string pascal = "function F(x: Variant): Variant; begin Result := x; end; ";
  for (int k = 0; k < n; ++k) pascal += "procedure P" + std::to_string(k) + "; ";
  pascal += "var x: Variant; begin " + NestedBlocks("PascalScript", n, "x := " + calls + "; x := " + brackets) +
            "; end; " + Repeat("begin end; ", n - 1) + "begin end.";
  Program p("PascalScript", pascal);
  EXPECT_EQ(p.Run(), "");
  std::string cpp = "Variant F(Variant x) { return x; } Variant x; { " +
                    NestedBlocks("C++Script", n, "x = " + calls + "; x = " + brackets + ";") + " Print(x); }";
  Program c("C++Script", cpp);
  EXPECT_EQ(c.Run(), std::to_string(n + 1) + ";");
}
