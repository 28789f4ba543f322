// Bracketed expressions: nesting, quotes, custom and broken delimiters.
#include <gtest/gtest.h>

#include <vector>

#include "rvlBracketed.h"

namespace {

struct ExtractCase {
  const char* text;
  const char* open;
  const char* close;
  size_t start;
  bool found;
  const char* expression;
  size_t end;
};

TEST(ExtractBracketed, Table) {
  const std::vector<ExtractCase> cases = {
      {"Total: [2+3]", "[", "]", 7, true, "2+3", 12},
      {"[[1]+1]", "[", "]", 0, true, "[1]+1", 7},
      {"[IIF(a > 1, '[x]', \"]\")] tail", "[", "]", 0, true, "IIF(a > 1, '[x]', \"]\")", 24},
      {"['it''s ]']", "[", "]", 0, true, "'it''s ]'", 11},
      {"[\"don't ]\"]", "[", "]", 0, true, "\"don't ]\"", 11},
      {"<<a<<b>>c>>!", "<<", ">>", 0, true, "a<<b>>c", 11},
      {"[]", "[", "]", 0, true, "", 2},
      {"x[1]", "[", "]", 0, false, "", 0},         // start is not an opening delimiter
      {"Total: [2+3", "[", "]", 7, false, "", 0},  // unclosed
      {"['unclosed quote]", "[", "]", 0, false, "", 0},
      {"[1]", "[", "]", 5, false, "", 0},  // start beyond the text
  };
  for (const ExtractCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = ExtractBracketed(c.text, c.open, c.close, c.start);
    ASSERT_EQ(r.has_value(), c.found);
    if (!r) continue;
    EXPECT_EQ(r->Expression, c.expression);
    EXPECT_EQ(r->Begin, c.start);
    EXPECT_EQ(r->End, c.end);
  }
}

// The scanner answers what ExtractBracketed answers at every start, on
// texts with nesting, quotes, unclosed delimiters and long delimiters, and
// on random texts over the characters that matter.
TEST(BracketScanner, AgreesWithExtractBracketedAtEveryStart) {
  struct Text {
    std::string text, open, close;
  };
  std::vector<Text> texts = {
      {"a [b] [c", "[", "]"},
      {"[ [x] 'y [z] [w]", "[", "]"},
      {"[IIF(a > 1, '[x]', \"]\")] [1] [", "[", "]"},
      {"['it''s ]'] [\"don't\" [2]", "[", "]"},
      {"<<a<<<b>>c>>>! <<<<", "<<", ">>"},
      {"[[[[[[[[1]", "[", "]"},
      {"名[字]【x】【", "【", "】"},
  };
  unsigned seed = 12345;
  for (int n = 0; n < 300; ++n) {
    std::string t;
    for (int i = 0; i < 40; ++i) {
      seed = seed * 1103515245u + 12345u;
      t += "[]'\"x"[(seed >> 16) % 5];
    }
    texts.push_back({t, "[", "]"});
  }
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    TrvlBracketScanner scanner(t.text, t.open, t.close);
    // Starts in the order the rich text asks them, then all again.
    for (int round = 0; round < 2; ++round)
      for (size_t k = 0; k <= t.text.size(); ++k) {
        auto want = ExtractBracketed(t.text, t.open, t.close, k);
        auto got = scanner.At(k);
        ASSERT_EQ(got.has_value(), want.has_value()) << "start " << k;
        if (!want) continue;
        EXPECT_EQ(got->End, want->End) << "start " << k;
        EXPECT_EQ(got->Expression, want->Expression) << "start " << k;
      }
  }
}

// Unclosed delimiters one after another cost one walk over the text, not one
// per delimiter, also when quotes hide some of them from the first walks.
TEST(BracketScanner, UnclosedDelimitersAreWalkedOnce) {
  const size_t n = 20000;
  const std::vector<std::string> texts = {
      std::string(n, '['),
      "[" + std::string(n, 'a'),
      [&] {
        std::string t;
        while (t.size() < n) t += "['[\"[";
        return t;
      }(),
  };
  for (const std::string& t : texts) {
    TrvlBracketScanner scanner(t, "[", "]");
    for (size_t k = t.find('['); k != std::string::npos; k = t.find('[', k + 1)) EXPECT_FALSE(scanner.At(k));
    EXPECT_LE(scanner.Walked(), 3 * t.size()) << t.substr(0, 12);
  }
}

TEST(SplitDelimiters, EmptyOrHalfDelimitersSwitchExpressionsOff) {
  auto d = SplitDelimiters("[,]");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Open, "[");
  EXPECT_EQ(d->Close, "]");
  auto dd = SplitDelimiters("<%,%>");
  ASSERT_TRUE(dd);
  EXPECT_EQ(dd->Open, "<%");
  EXPECT_EQ(dd->Close, "%>");
  for (const char* off : {"", "[]", ",]", "[,", ","}) EXPECT_FALSE(SplitDelimiters(off)) << off;
}

struct ReplaceCase {
  const char* text;
  const char* delimiters;
  const char* result;
};

TEST(ReplaceBracketed, EvaluatesEachExpressionOnceLeftToRight) {
  // The evaluator answers "<" + expression + ">"; values that contain
  // delimiters are not scanned again.
  auto eval = [](const std::string& e) { return "{" + e + "}"; };
  const std::vector<ReplaceCase> cases = {
      {"Total: [2+3]", "[,]", "Total: {2+3}"},
      {"[a] and [b]", "[,]", "{a} and {b}"},
      {"[[1]+1]", "[,]", "{[1]+1}"},
      {"<1+1> [1+1]", "<,>", "{1+1} [1+1]"},
      {"a [b] [c", "[,]", "a {b} [c"},  // an unclosed bracket stays text
      {"no expressions", "[,]", "no expressions"},
      {"名字：[姓名]。", "[,]", "名字：{姓名}。"},
      {"【x】", "【,】", "{x}"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReplaceBracketed(c.text, *SplitDelimiters(c.delimiters), eval), c.result);
  }
}

TEST(ReplaceBracketed, ValuesHoldingDelimitersAreNotEvaluatedAgain) {
  int calls = 0;
  std::string r = ReplaceBracketed("[a][b]", *SplitDelimiters("[,]"), [&](const std::string& e) {
    ++calls;
    return e == "a" ? std::string("[b]") : std::string("B");
  });
  EXPECT_EQ(r, "[b]B");
  EXPECT_EQ(calls, 2);
}

}  // namespace
