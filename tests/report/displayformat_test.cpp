// Display formats and format suffixes of expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "rvlBracketed.h"
#include "rvlDisplayFormat.h"
#include "rvlEvaluator.h"
#include "rvs_datetime.h"
#include "rvs_formatsettings.h"

namespace {

// Stands in for the report's evaluator: each expression it is asked for is appended to asked, and
// the answer comes from values. That lets a test check both what was computed and which
// expressions were never evaluated.
class FakeEvaluator : public TrvlEvaluator {
 public:
  std::map<std::string, Variant> values;
  std::vector<std::string> asked;
  Variant Calc(const std::string& e) override {
    asked.push_back(e);
    auto it = values.find(e);
    // An expression with no entry in values yields Variant::Null(), so "[Missing]" below formats
    // to an empty string.
    return it == values.end() ? Variant::Null() : it->second;
  }
};

// Default format settings, which every FormatValue and EvaluateAndFormat test installs through
// TFormatSettingsScope. With them, "1234.5" under "#,##0.00" gives "1,234.50", and "dd/mm" gives
// "09-03".
TFormatSettings PointSettings() { return TFormatSettings{}; }  // "." and ","

TEST(SplitFormatSuffix, KindsAndSeparators) {
  struct Case {
    const char* text;
    const char* expression;
    bool hasFormat;
    TrvlFormatKind kind;
    const char* formatStr;
    const char* decimal;
  };
  // A suffix begins at " #" followed by a kind letter in either case: n is numeric, b boolean, d
  // and t date/time, x text. The character between the digits of a printf-style format is taken as
  // the decimal separator and replaced by ".". "#,##0.00" has no such separator, so
  // DecimalSeparator stays empty. The suffix is refused when a ")" follows it or when no blank
  // stands before "#".
  const std::vector<Case> cases = {
      {"Sum #n%2.2f", "Sum", true, fkNumeric, "%2.2f", "."},
      {"Sum #n%2,2f", "Sum", true, fkNumeric, "%2.2f", ","},
      {"Sum #N%2-2f", "Sum", true, fkNumeric, "%2.2f", "-"},
      {"Sum #n#,##0.00", "Sum", true, fkNumeric, "#,##0.00", ""},
      {"IsPaid #bYes,No", "IsPaid", true, fkBoolean, "Yes,No", ""},
      {"Date #dyyyy-mm-dd", "Date", true, fkDateTime, "yyyy-mm-dd", ""},
      {"Time #thh:nn", "Time", true, fkDateTime, "hh:nn", ""},
      {"Name #xabc", "Name", true, fkText, "abc", ""},
      {"IIF(a, 1, 2) #n%d", "IIF(a, 1, 2)", true, fkNumeric, "%d", ""},
      {"Copy(s #1, 2)", "Copy(s #1, 2)", false, fkText, "", ""},  // ")" after " #": no format
      {"a#n%d", "a#n%d", false, fkText, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TrvlFormattedExpression fe = SplitFormatSuffix(c.text);
    EXPECT_EQ(fe.Expression, c.expression);
    ASSERT_EQ(fe.Format.has_value(), c.hasFormat);
    // ASSERT_EQ has already ended this case if has_value disagreed, so skipping here only skips
    // cases that rightly have no format.
    if (!fe.Format) continue;
    EXPECT_EQ(fe.Format->Kind, c.kind);
    EXPECT_EQ(fe.Format->FormatStr, c.formatStr);
    EXPECT_EQ(fe.Format->DecimalSeparator, c.decimal);
  }
}

TEST(FormatValue, Table) {
  TFormatSettingsScope scope(PointSettings());
  struct Case {
    Variant value;
    TrvlFormatData format;
    const char* text;
  };
  // TrvlFormatData is listed as decimal separator, thousand separator, format string and kind. In
  // "1.234.567,89" both separators are swapped, and "%n" groups the thousands. "%5d" rounds 42.7
  // to 43 and pads it to five characters. A boolean format with a single name prints that name for
  // true and nothing for false. A string value is parsed as a date when the kind is fkDateTime.
  const std::vector<Case> cases = {
      {Variant::Null(), {"", "", "%2.2f", fkNumeric}, ""},
      {Variant(3.14159), {"", "", "", fkText}, "3.14159"},
      {Variant(3.14159), {".", "", "%2.2f", fkNumeric}, "3.14"},
      {Variant(3.14159), {",", "", "%2.2f", fkNumeric}, "3,14"},
      {Variant(1234567.891), {",", ".", "%n", fkNumeric}, "1.234.567,89"},  // both separators swapped
      {Variant(1234.5), {"", "", "#,##0.00", fkNumeric}, "1,234.50"},
      {Variant(1234.5), {"", " ", "#,##0.00", fkNumeric}, "1 234.50"},
      {Variant(42.7), {"", "", "%5d", fkNumeric}, "   43"},
      {Variant(7), {"", "", "No. %d", fkNumeric}, "No. 7"},
      {Variant(true), {"", "", "Yes,No", fkBoolean}, "Yes"},
      {Variant(false), {"", "", "Yes,No", fkBoolean}, "No"},
      {Variant(1), {"", "", "Yes", fkBoolean}, "Yes"},
      {Variant(0), {"", "", "Yes", fkBoolean}, ""},
      {Variant::FromDate(EncodeDate(2024, 3, 9)), {"", "", "yyyy-mm-dd", fkDateTime}, "2024-03-09"},
      {Variant::FromDate(EncodeDate(2024, 3, 9)), {"", "", "dd.mm.yyyy", fkDateTime}, "09.03.2024"},
      {Variant("2024-03-09"), {"", "", "dd/mm", fkDateTime}, "09-03"},  // "/" is the date separator
      // A time of day ("[Time]") is the time alone, not a time on 30 December 1899.
      {Variant::FromDate(0.75), {"", "", "", fkText}, "18:00:00"},
      {Variant::FromDate(EncodeDate(2024, 3, 9) + 0.75), {"", "", "", fkText}, "2024-03-09 18:00:00"},
      {Variant::FromDate(EncodeDate(2024, 3, 9)), {"", "", "", fkText}, "2024-03-09"},
      // Broken formats and wrong values fall back to the plain text.
      {Variant(3.5), {"", "", "%s", fkNumeric}, "3.5"},
      {Variant(3.5), {"", "", "%f %f", fkNumeric}, "3.5"},
      {Variant(3.5), {"", "", "%*.*f", fkNumeric}, "3.5"},
      {Variant(3.5), {"", "", "%n%n%n%n%s%s", fkNumeric}, "3.5"},
      {Variant(3.5), {"", "", "plain", fkNumeric}, "3.5"},
      {Variant("abc"), {"", "", "%2.2f", fkNumeric}, "abc"},
      {Variant("abc"), {"", "", "yyyy", fkDateTime}, "abc"},
  };
  // The trace joins the format string and the value's text, so a failing row is shown with both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.FormatStr + " / " + c.value.AsString());
    EXPECT_EQ(FormatValue(c.value, c.format), c.text);
  }
}

// A format is accepted only if it holds exactly one conversion of the given letter. "%%" counts as
// a literal, and an index with flags such as "%0:-8d" is allowed. A "*" width, a second directive,
// a lone "%" or no directive at all makes it fail.
TEST(IsSingleDirectiveFormat, OnlyOneValidatedConversion) {
  EXPECT_TRUE(IsSingleDirectiveFormat("%2.2f", "f"));
  EXPECT_TRUE(IsSingleDirectiveFormat("100%% = %d", "d"));
  EXPECT_TRUE(IsSingleDirectiveFormat("%0:-8d", "d"));
  EXPECT_FALSE(IsSingleDirectiveFormat("%d %d", "d"));
  EXPECT_FALSE(IsSingleDirectiveFormat("%s", "d"));
  EXPECT_FALSE(IsSingleDirectiveFormat("%*d", "d"));
  EXPECT_FALSE(IsSingleDirectiveFormat("%", "d"));
  EXPECT_FALSE(IsSingleDirectiveFormat("no directive", "d"));
}

TEST(EvaluateAndFormat, SuffixesHideZerosAndMarkers) {
  TFormatSettingsScope scope(PointSettings());
  FakeEvaluator ev;
  ev.values = {{"Sum", Variant(3.14159)}, {"IsPaid", Variant(true)}, {"Unpaid", Variant(false)},
               {"Zero", Variant(0)},      {"ZeroText", Variant("0")}, {"ZeroFloat", Variant(0.0)}};
  TrvlFormatData text;
  // ReplaceBracketed hands each "[...]" body to the lambda and puts the lambda's result in place
  // of the whole bracket. The text format is empty, so only suffixes format the values. hide is
  // passed through as the hide-zeros switch.
  auto fill = [&](const std::string& t, bool hide) {
    return ReplaceBracketed(t, *SplitDelimiters("[,]"), [&](const std::string& e) {
      return EvaluateAndFormat(e, ev, text, hide);
    });
  };
  EXPECT_EQ(fill("Price [Sum #n%2.2f]", false), "Price 3.14");
  EXPECT_EQ(fill("Price [Sum #n%2,2f]", false), "Price 3,14");
  EXPECT_EQ(fill("[IsPaid #bYes,No]/[Unpaid #bYes,No]", false), "Yes/No");
  // With zeros hidden, integer 0 and 0.0 print nothing, but the string "0" is text and is kept.
  EXPECT_EQ(fill("[Zero]|[ZeroText]|[ZeroFloat]", true), "|0|");
  EXPECT_EQ(fill("[Zero]|[ZeroText]", false), "0|0");
  // Page-count and copy-name markers come back as markers, still in brackets, ready for
  // ApplyTotalPagesText. "copyname#" is written back in the spelling "CopyName#".
  EXPECT_EQ(fill("[TotalPages#] [copyname#]", false), "[TotalPages#] [CopyName#]");
  // The markers never reach the evaluator.
  EXPECT_EQ(std::count(ev.asked.begin(), ev.asked.end(), "TotalPages#"), 0);
  EXPECT_EQ(fill("[Missing]", false), "");
}

TEST(EvaluateAndFormat, DisplayFormatAppliesWithoutSuffix) {
  TFormatSettingsScope scope(PointSettings());
  FakeEvaluator ev;
  ev.values = {{"Sum", Variant(2.5)}};
  // The display format applies only when the expression carries no suffix of its own. The last
  // argument receives the unformatted value.
  TrvlFormatData money{"", "", "%0.2f", fkNumeric};
  Variant last;
  EXPECT_EQ(EvaluateAndFormat("Sum", ev, money, false, &last), "2.50");
  EXPECT_EQ(last.AsDouble(), 2.5);
  // The suffix overrides the display format: 2.5 with "%0.1f" gives "2.5", not "2.50".
  EXPECT_EQ(EvaluateAndFormat("Sum #n%0.1f", ev, money, false), "2.5");
}

TEST(ApplyTotalPagesText, FirstMarkerOfEachKind) {
  // Only the first marker of each kind is replaced, and matching ignores case. The fourth argument
  // also lets "[TOTALPAGES]" without "#" be replaced; by default that form is left alone.
  EXPECT_EQ(ApplyTotalPagesText("Page 1 of [TotalPages#]", 7, ""), "Page 1 of 7");
  EXPECT_EQ(ApplyTotalPagesText("[totalpages#]/[TOTALPAGES#]", 3, ""), "3/[TOTALPAGES#]");
  EXPECT_EQ(ApplyTotalPagesText("[CopyName#]: x", 3, "Copy 2"), "Copy 2: x");
  EXPECT_EQ(ApplyTotalPagesText("of [TOTALPAGES]", 4, ""), "of [TOTALPAGES]");
  EXPECT_EQ(ApplyTotalPagesText("of [TOTALPAGES]", 4, "", true), "of 4");
}

}  // namespace
