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
