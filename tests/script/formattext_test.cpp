// Number and date text: Format, FormatFloat, FormatDateTime, FormatMaskText,
// FloatToStr, the StrTo... readers and the date routines, all with pinned
// format settings.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_formatsettings.h"
#include "rvs_sysutils.h"
#include "rvs_variant.h"

namespace {
// The defaults, pinned so a test never depends on the machine's locale.
class PinnedSettings : public ::testing::Test {
 protected:
  // Each test on this fixture runs with default TFormatSettings installed by the scope member,
  // instead of the machine's locale.
  TFormatSettingsScope scope_{TFormatSettings()};
};

// The decimal, grouping and date separators all differ from the defaults. The currency format
// codes are set to fixed values as well.
TFormatSettings German() {
  TFormatSettings s;
  s.DecimalSeparator = ",";
  s.ThousandSeparator = ".";
  s.DateSeparator = ".";
  s.ShortDateFormat = "dd/mm/yyyy";
  s.CurrencyString = "€";
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  return s;
}
}  // namespace

using NumberText = PinnedSettings;
using DateText = PinnedSettings;

// Negative zero prints without a sign. 999999999999999.9 rounds at 15 digits to 1E15, which takes
// the exponent form like 1e15 itself, while 123456789012345 and 0.0001 stay plain.
TEST_F(NumberText, FloatToStrUsesFifteenDigitsAndTheGeneralForm) {
  struct Case { double v; const char* text; } cases[] = {
      {0.1 + 0.2, "0.3"}, {1e20, "1E20"}, {1e15, "1E15"}, {123456789012345.0, "123456789012345"},
      {0.0001, "0.0001"}, {0.00001, "1E-5"}, {-1.5e-7, "-1.5E-7"}, {0, "0"}, {-0.0, "0"}, {100, "100"},
      {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {999999999999999.9, "1E15"},
      {NAN, "NAN"}, {-INFINITY, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
  // A nested scope switches to the German settings for the rest of the test, and both FloatToStr
  // and variant text pick up the comma.
  TFormatSettingsScope g(German());
  EXPECT_EQ(FloatToStr(12.5), "12,5");
  EXPECT_EQ(Variant(12.5).AsString(), "12,5") << "variant text follows the settings";
}

// The digits of a value at a precision are those of printf's "%.*e",
// whichever way they are found: across the decades, at every precision, for
// values whose shortest text is longer or shorter than the precision, and
// below the normal range.
TEST_F(NumberText, FloatDigitsAreThoseOfTheRoundedScientificText) {
  // 1.005, 2.675 and 0.015 sit just off a half in binary, so correct digits depend on the exact
  // value. The list also holds subnormals and values near the ends of the range.
  std::vector<double> values = {0.1 + 0.2, 1.005, 2.675, 1.0 / 3, 123456789012345.0, 999999999999999.9,
                                9.999999999999999e22, 5e-324, 2.2250738585072014e-308, 4.9406564584124654e-320,
                                1e308, 0.5, 1234.5, 0.015, 12.345};
  // A fixed seed for the xorshift steps makes the 20000 bit patterns the same on every run.
  uint64_t bits = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    bits ^= bits << 13;
    bits ^= bits >> 7;
    bits ^= bits << 17;
    double v;
    // The bits are read as a double; NaN and infinities are skipped.
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
    // bits modulo 100000000, divided by 100, gives values up to 999999.99 with two decimals.
    values.push_back(static_cast<double>(bits % 100000000) / 100);  // money-like values
  }
  for (double v : values) {
    for (int precision : {1, 2, 7, 14, 15, 16, 17}) {
      char buf[64];
      // precision-1 digits after the point give precision significant digits. fabs keeps the sign
      // out, since only digits are compared.
      std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
      std::string expected;
      const char* e = std::strchr(buf, 'e');
      // Only the digits before 'e' are kept, dropping the point. Trailing zeros are then stripped,
      // because the expected digits omit them.
      for (const char* c = buf; c < e; ++c)
        if (*c >= '0' && *c <= '9') expected += *c;
      while (!expected.empty() && expected.back() == '0') expected.pop_back();
      const TFloatDigits d = FloatToDigits(v, precision);
      ASSERT_EQ(std::string(d.Digits.begin(), d.Digits.end()), v == 0 ? "" : expected)
          << v << " at " << precision;
      if (v != 0) {
        // Exponent places the point before the first digit. For 1234.5 at precision 2, printf
        // gives "1.2e+03", so the digits are "12" and Exponent is 3+1=4.
        ASSERT_EQ(d.Exponent, std::atoi(e + 1) + 1) << v << " at " << precision;
      }
    }
  }
}

// In "%2:s %0:s %s" the indices are 2, then 0, and the plain %s continues from the next index, 1,
// which gives "c a b". %x and %u treat -1 as 32 bits, and %e shows 15 significant digits with a
// signed three-digit exponent.
TEST_F(NumberText, FormatDirectives) {
  struct Case { const char* fmt; std::vector<Variant> args; const char* text; } cases[] = {
      {"%5.2f", {3.14159}, " 3.14"},
      {"%d-%s", {5, "x"}, "5-x"},
      {"%.2f", {2.675}, "2.68"},  // rounded from the 15-digit decimal form, half away from zero
      {"%-4d|", {7}, "7   |"},
      {"%.3d", {-7}, "-007"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%u", {-1}, "4294967295"},
      {"%d", {int64_t{1} << 40}, "1099511627776"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.000123456}, "-1.23E-004"},
      {"%g", {0.1 + 0.2}, "0.3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%m", {-1234.5}, "-$1,234.50"},
      {"%.1s", {"abc"}, "a"},
      {"%2:s %0:s %s", {"a", "b", "c"}, "c a b"},
      {"%*d", {4, 7}, "   7"},
      {"100%%", {}, "100%"},
      {"%p", {Variant::FromDispatch(0x1A)}, "0000001A"},
      {"%f", {Variant::FromCurrency(12345)}, "1.23"},
      {"%s", {std::string(300, 'x')}, nullptr},  // whole strings, no 255 limit
  };
  for (const auto& c : cases) {
    std::string got = Format(c.fmt, c.args);
    // A null expected text marks the 300-character case, which is checked against the full string.
    if (c.text) EXPECT_EQ(got, c.text) << c.fmt;
    else EXPECT_EQ(got, std::string(300, 'x'));
  }
  // Each format throws EConvertError for one of these reasons: an argument of the wrong kind, too
  // few arguments, a cut-off or unknown directive, a Null argument, or a width too large.
  const std::pair<const char*, std::vector<Variant>> bad[] = {
      {"%d", {"x"}}, {"%d", {1.5}}, {"%f", {1}}, {"%s", {1}}, {"%s", {true}}, {"%d", {}}, {"%d %d", {1}},
      {"%", {1}}, {"%5", {1}}, {"%q", {1}}, {"%d", {Variant::Null()}}, {"%99999999d", {1}},
  };
  for (const auto& b : bad) EXPECT_THROW(Format(b.first, b.second), EConvertError) << b.first;
  // The argument "%d" is copied literally, and "%%s" yields "%s".
  EXPECT_EQ(Format("%s %%s", {"%d"}), "%d %s") << "arguments are never read as formats";
}

// ';' splits a picture into positive, negative and zero sections. The zero section is chosen when
// the rounded value is zero, so 0.001 with "0.00;;'nothing'" gives "nothing", and -0.001 with
// "0.00" shows no minus sign. Quoted or backslash-escaped text is copied, and an empty picture
// falls back to the general form.
TEST_F(NumberText, FormatFloatPictures) {
  struct Case { const char* fmt; double v; const char* text; } cases[] = {
      {"#,##0.00", 1234.5, "1,234.50"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"0.00", 0.005, "0.01"},
      {"0.00", -0.001, "0.00"},
      {"#.##", 0.5, ".5"},
      {"0.##", 1, "1"},
      {"0.0#", 1.25, "1.25"},
      {"000", 7, "007"},
      {"#", 0, ""},
      {"0", 1234.5, "1235"},  // pictures round half away from zero
      {"0", 1233.5, "1234"},
      {"$#,##0.00;($#,##0.00);zero", -5, "($5.00)"},
      {"$#,##0.00;($#,##0.00);zero", 0, "zero"},
      {"0.00;;'nothing'", 0.001, "nothing"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"'Total: '0", 12, "Total: 12"},
      {"0\\%", 50, "50%"},
      {"", 0.1 + 0.2, "0.3"},
      {"00-00", 1234, "12-34"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.v), c.text) << c.fmt << " " << c.v;
  TFormatSettingsScope g(German());
  // With German settings, ',' in the picture still marks grouping and '.' still marks the point,
  // but the output uses the German separators.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST_F(NumberText, ReadersAndCaseMapping) {
  EXPECT_EQ(StrToInt(" 42 "), 42);
  // '$' marks hex, so "-$10" is -16 and "$FFFFFFFF" wraps to -1 in 32 bits.
  EXPECT_EQ(StrToInt("-$10"), -16);
  EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToFloat("1.5e3"), 1500);
  // 2147483648 is one past the 32-bit range, and "$" alone has no digits.
  for (const char* bad : {"", "12a", "2147483648", "1 2", "--1", "$"}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  for (const char* bad : {"", "1,5", "inf", "nan", "0x1p3", "1e999"}) EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  try {
    StrToInt("12a");
  } catch (const EConvertError& e) {
    // The message quotes the rejected text.
    EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
  }
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  // UpperCase maps only ASCII letters. AnsiUpperCase and AnsiLowerCase map letters across UTF-8
  // and leave CJK unchanged.
  EXPECT_EQ(UpperCase("abcÄé"), "ABCÄé") << "UpperCase keeps bytes 128-255";
  EXPECT_EQ(AnsiUpperCase("abcäéж"), "ABCÄÉЖ");
  EXPECT_EQ(AnsiLowerCase("ÄÉЖ姓"), "äéж姓");
  EXPECT_EQ(AnsiUpperCase("a\xB5\xFF" "b\xE5\xA7"), "A\xB5\xFF" "B\xE5\xA7") << "bytes that are not UTF-8 stay as they are";
  // NameCase raises the first letter of each word, non-ASCII ones included, and lowers the rest.
  EXPECT_EQ(NameCase("jOHN smith"), "John Smith");
  EXPECT_EQ(NameCase("élan vital"), "Élan Vital");
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  TFormatSettingsScope g(German());
  EXPECT_EQ(StrToFloat("1,5"), 1.5);
  EXPECT_EQ(StrToFloat("1.5"), 1.5) << "'.' is always understood";
}

TEST_F(DateText, EncodeDecodeAndCalendar) {
  // Dates count days from 1899-12-30, which is day 0, and years 1 through 9999 are accepted.
  EXPECT_EQ(EncodeDate(2004, 2, 29), 38046);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  // Each of these is rejected: Feb 29 in a non-leap year, months 13 and 0, years 0 and 10000, and
  // April 31.
  for (auto [y, m, d] : {std::tuple{2003, 2, 29}, {2004, 13, 1}, {2004, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2004, 4, 31}})
    EXPECT_THROW(EncodeDate(y, m, d), EConvertError) << y << "-" << m << "-" << d;
  int y, m, d, h, n, s, ms;
  DecodeDate(38046.75, y, m, d);
  EXPECT_EQ(std::tuple(y, m, d), std::tuple(2004, 2, 29));
  // -1.25 is day -1, which is 1899-12-29, plus .25 of a day (6 hours) counted away from zero.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(std::tuple(y, m, d, h), std::tuple(1899, 12, 29, 6)) << "negative dates count the time away from zero";
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  EXPECT_EQ(std::tuple(h, n, s, ms), std::tuple(23, 59, 59, 999));
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  // 1e12 days lies past year 9999, and NaN has no date.
  EXPECT_THROW(DecodeDate(1e12, y, m, d), EConvertError);
  EXPECT_THROW(DecodeDate(NAN, y, m, d), EConvertError);
  EXPECT_EQ(DayOfWeek(38046), 1) << "2004-02-29 was a Sunday";
  EXPECT_EQ(DayOfWeek(0), 7) << "1899-12-30 was a Saturday";
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // 1900 is a century year not divisible by 400, so it is not a leap year, while 2000 is.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_THROW(DaysInMonth(2000, 13), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
}

TEST_F(DateText, FormatDateTimePictures) {
  // In these pictures, "/" prints the date separator '-', and "m" after "h" means minutes. am/pm
  // markers switch to a 12-hour clock and keep their case. "c" and the empty picture give the date
  // plus the long time, "t" gives the short time and "ddddd" the short date.
  double v = EncodeDate(2004, 2, 9) + EncodeTime(14, 5, 7, 42);
  struct Case { const char* fmt; const char* text; } cases[] = {
      {"yyyy-mm-dd", "2004-02-09"}, {"d/m/yy", "9-2-04"}, {"dddd, mmmm d", "Monday, February 9"},
      {"ddd mmm", "Mon Feb"}, {"hh:nn:ss.zzz", "14:05:07.042"}, {"h:mm", "14:05"}, {"h:mm am/pm", "2:05 pm"},
      {"hh AM/PM", "02 PM"}, {"h a/p", "2 p"}, {"ampm", "PM"}, {"c", "2004-02-09 14:05:07"},
      {"", "2004-02-09 14:05:07"}, {"'yyyy' yyyy", "yyyy 2004"}, {"\"at\" t", "at 14:05"}, {"ddddd", "2004-02-09"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, v), c.text) << c.fmt;
  EXPECT_EQ(DateTimeToStr(38046), "2004-02-29") << "midnight shows no time";
  EXPECT_EQ(Variant::FromDate(38046.5).AsString(), "2004-02-29 12:00:00");
  TFormatSettingsScope g(German());
  EXPECT_EQ(DateToStr(38046), "29.02.2004");
}

TEST_F(DateText, ReadersFollowTheShortDateOrder) {
  EXPECT_EQ(StrToDate("2004-02-29"), 38046);
  EXPECT_EQ(StrToDate("04-2-29"), 38046) << "two-digit years are 1950-2049";
  EXPECT_EQ(StrToDateTime("2004-02-29 18:00"), 38046.75);
  // "pm" adds 12 hours, so 6:00 pm is 0.75 of a day. Half a second adds 0.5/86400.
  EXPECT_DOUBLE_EQ(StrToTime("6:00 pm"), 0.75);
  EXPECT_DOUBLE_EQ(StrToTime("12:00:00.5"), 0.5 + 0.5 / 86400.0);
  // These are rejected: empty text, Feb 29 of 2003, trailing letters, a lone number, '/' where the
  // separator is '-', hour 25, and hour 13 with pm.
  for (const char* bad : {"", "2003-02-29", "2004-02-29x", "29", "2004/02/29", "25:00", "13:00 pm"}) {
    TDateTime t;
    EXPECT_FALSE(TryStrToDateTime(bad, t)) << bad;
  }
  EXPECT_THROW(StrToDate("x"), EConvertError);
  TFormatSettingsScope g(German());
  EXPECT_EQ(StrToDate("29.02.2004"), 38046);
}

// In the second mask field, 1 means the value already holds the literals and 0 means they are
// inserted; the third field is the blank for missing positions, so "55" gives "55_-____". "<" and
// ">" change case, "L" takes only letters, so the '1' in "A1" becomes the blank. '/' prints the
// date separator, and "C" counts characters, not bytes.
TEST_F(NumberText, FormatMaskText) {
  struct Case { const char* mask; const char* value; const char* text; } cases[] = {
      {"000-0000;0;_", "5551234", "555-1234"},
      {"000-0000;1;_", "555-1234", "555-1234"},
      {"000-0000;0;_", "55", "55_-____"},
      {">LLL;0;_", "abc", "ABC"},
      {"<LL;0;*", "A1", "a*"},
      {"!99/99/0000;1;_", "12/31/2004", "12-31-2004"},
      {"\\(000\\);0; ", "12", "(12 )"},
      {"CCC;0;_", "姓名x", "姓名x"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMaskText(c.mask, c.value), c.text) << c.mask << " " << c.value;
}

TEST_F(DateText, SettingsFromTheSystemLocale) {
  // Only the C locales exist on every machine; their date format is %m/%d/%y.
  const char* saved = std::getenv("LC_ALL");
  std::string savedValue = saved ? saved : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  LoadFormatSettingsFromSystem();
  const TFormatSettings& s = FormatSettings();
  EXPECT_EQ(s.DecimalSeparator, ".");
  EXPECT_EQ(s.ThousandSeparator, "") << "the C locale groups nothing";
  // The locale's %m/%d/%y becomes the picture mm/dd/yy, and DateSeparator is taken from it.
  EXPECT_EQ(s.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(s.DateSeparator, "/");
  EXPECT_EQ(s.LongMonthNames[1], "February");
  EXPECT_EQ(s.ShortDayNames[0], "Sun");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(s.ShortTimeFormat, "hh:nn");
  EXPECT_EQ(DateToStr(38046), "02/29/04");
  // The reader accepts a one-digit month in mm/dd/yy order.
  EXPECT_EQ(StrToDate("2/29/04"), 38046);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 1.5);
  EXPECT_STREQ(buf, "1.5") << "C number conversions stay locale-free";
  if (saved) setenv("LC_ALL", savedValue.c_str(), 1);
  else unsetenv("LC_ALL");
}
