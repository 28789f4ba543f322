// The shared basics: float text, the error list, UTF conversions, streams and
// the safe save, variant kinds and text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"
#include "rvs_variant.h"

TEST(FloatText, WritesGeneralFormWithFifteenDigits) {
  struct Case { double v; const char* text; } cases[] = {
      {297 * 3.77953, "1122.52041"}, {0, "0"}, {-0.5, "-0.5"}, {12.5, "12.5"},
      {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {0.1 + 0.2, "0.3"}, {100, "100"},
      {123456789012345.0, "123456789012345"}, {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.v), c.text) << c.v;
}

// Whatever is written reads back, within 15 significant digits of the value:
// at the ends of the double range too, where rounding to 15 digits would pass
// the largest double (the text is then cut toward zero).
TEST(FloatText, EveryWrittenValueReadsBack) {
  const double max = std::numeric_limits<double>::max();
  const double minNormal = std::numeric_limits<double>::min();
  const double values[] = {
      max, -max, std::nextafter(max, 0.0), 1.797693134862315e308, 1.7976931348623151e308, -std::nextafter(max, 0.0),
      1.7976931348623e308, 1.79769313486231e308, 1e308, minNormal, -minNormal, std::nextafter(minNormal, 0.0),
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(), 1e-320,
      1e15, 999999999999999.0, 999999999999999.5, 1e15 + 1, 1e16, 123456789012345678.0,
      1e-5, 1e-4, 9.99999999999999e-6, 0.000099999999999999995, 1.5e-7, 0.1, 1.0 / 3,
  };
  for (double v : values) {
    std::string text = FloatToText(v);
    double back = 0;
    ASSERT_TRUE(TryTextToFloat(text, back)) << text;
    // The bound is relative to the value. A 15-digit cut of max may therefore be off by about
    // 1.8e294, while denorm_min must come back almost exactly.
    EXPECT_LE(std::fabs(back - v), std::fabs(v) * 1e-14) << text;
    EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
  }
  // max is 1.7976931348623157E308. Rounding it to 15 digits would give 1.79769313486232E308, which
  // is past the largest double, so the last digit is cut down to 1 instead.
  EXPECT_EQ(FloatToText(max), "1.79769313486231E308");
  EXPECT_EQ(FloatToText(-max), "-1.79769313486231E308");
  EXPECT_EQ(FloatToText(1.7976931348623e308), "1.7976931348623E308");
  // The smallest normal double is 2.2250738585072014E-308. Its 15-digit form ends in a zero, and
  // that zero is dropped.
  EXPECT_EQ(FloatToText(minNormal), "2.2250738585072E-308");
  EXPECT_EQ(FloatToText(std::numeric_limits<double>::denorm_min()), "4.94065645841247E-324");
}

// TextToFloat accepts either ',' or '.' as the decimal point and removes blanks anywhere, so "1
// 000" reads as 1000.
TEST(FloatText, ReadsCommaOrPointAndDropsBlanks) {
  struct Case { const char* text; double v; } cases[] = {
      {"12,5", 12.5}, {"12.5", 12.5}, {"1 000", 1000}, {" -3 ", -3}, {"1E3", 1000}, {"+7", 7},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToFloat(c.text), c.v) << c.text;
  // Each of these texts throws EConvertError: empty text, letters, a second point, trailing
  // letters, a doubled sign, the names nan and inf, and an exponent beyond the double range.
  for (const char* bad : {"", "abc", "1.2.3", "12a", "--1", "nan", "inf", "1e999"})
    EXPECT_THROW(TextToFloat(bad), EConvertError) << bad;
}

// Add keeps the lines sorted and ignores a line that is already present, so adding b, a, b, c
// leaves three lines. Text ends every line with '\n', the last one included.
TEST(ErrorList, KeepsLinesSortedWithoutDuplicates) {
  TrvsErrorList list;
  list.Add("b");
  list.Add("a");
  list.Add("b");
  list.Add("c");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "a");
  EXPECT_EQ(list[2], "c");
  EXPECT_EQ(list.Text(), "a\nb\nc\n");
}

TEST(Unicode, RoundTripsAndReplacesBadInput) {
  // The text mixes three-byte characters, ASCII and a four-byte character that needs a surrogate
  // pair in UTF-16; all of it must survive the round trip.
  std::string s = "姓名 a \xF0\x9F\x98\x80";
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  EXPECT_EQ(Utf8ToUtf16("\xE5\xA7").size(), 2u);  // truncated sequence: two replacement characters
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));            // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));        // surrogate
  EXPECT_TRUE(IsValidUtf8("姓名"));
  // A lone high surrogate has no UTF-8 form, so it comes out as U+FFFD, whose UTF-8 bytes are EF
  // BF BD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream m;
  m.WriteString("hello");
  m.SetPosition(1);
  char buf[8] = {};
  // Read returns how many bytes it delivered: from position 1 only four bytes of "hello" remain,
  // and at the end it returns 0. buf starts zeroed, so its fifth byte ends the string.
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.SetPosition(0);
  // Unlike Read, ReadBuffer treats a short read as an error, so asking for 6 of 5 bytes throws
  // EStreamError.
  EXPECT_THROW(m.ReadBuffer(buf, 6), EStreamError);
}

TEST(Streams, SafeSaveKeepsOldFileWhenWritingFails) {
  auto dir = std::filesystem::temp_directory_path() / "lumeno_safe_save";
  std::filesystem::create_directories(dir);
  std::string target = (dir / "t.txt").string();
  // The first save creates t.txt holding "old". The second save writes some data, then throws, and
  // the exception reaches the caller.
  SaveFileSafely(target, [](TStream& s) { s.WriteString("old"); });
  EXPECT_THROW(SaveFileSafely(target, [](TStream& s) {
                 s.WriteString("partial");
                 throw Exception("disk full");
               }),
               Exception);
  EXPECT_EQ(ReadFileBytes(target), "old");
  // Counting every entry in the directory shows that only t.txt is left after the failed save.
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file must be removed";
  std::filesystem::remove_all(dir);
  // Once the directory is gone, reading the missing file throws EStreamError.
  EXPECT_THROW(ReadFileBytes(target), EStreamError);
}

TEST(VariantBasics, KindsCopiesAndText) {
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_TRUE(Variant::Null().IsNull());
  EXPECT_EQ(Variant(5).Type(), varInteger);
  EXPECT_EQ(Variant(int64_t{5}).Type(), varInt64);
  EXPECT_EQ(Variant("x").Type(), varString);
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(2.5).AsString(), "2.5");
  // Currency holds a count of ten-thousandths, so 12345 reads as 1.2345.
  EXPECT_EQ(Variant::FromCurrency(12345).AsString(), "1.2345");
  EXPECT_EQ(Variant::FromDate(38046).AsString(), "2004-02-29");
  EXPECT_EQ(Variant::Null().AsString(), "");

  Variant a = Variant::FromArray({Variant(1), Variant("two")});
  // After the copy, b's array is changed through Items; a must keep its own elements.
  Variant b = a;
  b.Items()[1] = Variant("changed");
  EXPECT_EQ(a.Items()[1].AsString(), "two") << "copies of arrays are deep";
  EXPECT_FALSE(a.Identical(b));
  // Identical compares arrays element by element, so a separately built array with equal elements
  // matches.
  EXPECT_TRUE(a.Identical(Variant::FromArray({Variant(1), Variant("two")})));
}

TEST(VariantBasics, Conversions) {
  // Text converts with the locale's decimal separator ('.' by default).
  EXPECT_EQ(Variant("12.5").AsDouble(), 12.5);
  // Variant text accepts only the settings' decimal separator, unlike TextToFloat above, so the
  // comma form throws.
  EXPECT_THROW(Variant("12,5").AsDouble(), EConvertError);
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInt64(), 4);
  // Currency 25000 is 2.5, which rounds half to even and gives 2.
  EXPECT_EQ(Variant::FromCurrency(25000).AsInt64(), 2);
  EXPECT_TRUE(Variant("true").AsBoolean());
  EXPECT_THROW(Variant("x").AsDouble(), EConvertError);
  // 1e300 is beyond int64, 2^40 is beyond the 32-bit AsInteger, and Null has no number; each of
  // these throws EVariantError.
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
  EXPECT_THROW(Variant(int64_t{1} << 40).AsInteger(), EVariantError);
  EXPECT_THROW(Variant::Null().AsDouble(), EVariantError);
}

// Text and arrays live in storage shared with nothing else; every assignment
// between kinds must release and take over that storage correctly, including
// from an element of the target itself (ASan catches the mistakes).
TEST(VariantBasics, AssignmentsBetweenKinds) {
  // The eight values are empty, integer, double, long text, short text, an array, OLE text and a
  // date, so the loops try all 64 source and target pairs.
  const Variant kinds[] = {Variant(), Variant(7), Variant(2.5), Variant(std::string(40, 's')),
                           Variant("short"), Variant::FromArray({Variant("a"), Variant(1)}),
                           Variant::FromOleStr("ole"), Variant::FromDate(1.5)};
  for (const Variant& from : kinds) {
    for (const Variant& to : kinds) {
      Variant copy = to;
      copy = from;
      EXPECT_TRUE(copy.Identical(from)) << from.Type() << " over " << to.Type();
      // The move takes from a separate copy, so from stays intact for the comparison afterward.
      Variant source = from;
      Variant moved = to;
      moved = std::move(source);
      EXPECT_TRUE(moved.Identical(from)) << from.Type() << " moved over " << to.Type();
      Variant constructed(std::move(moved));
      EXPECT_TRUE(constructed.Identical(from));
    }
  }
  Variant self = Variant("text");
  const Variant& alias = self;
  self = alias;
  EXPECT_EQ(self.AsString(), "text");

  // An array replaced by one of its own elements, by copy and by move.
  Variant outer = Variant::FromArray({Variant::FromArray({Variant("inner")}), Variant(2)});
  // The source is an element of the array being replaced, so its value must be taken before the
  // old array is released. outer then becomes the inner array {"inner"}.
  outer = outer.Items()[0];
  ASSERT_TRUE(outer.IsArray());
  EXPECT_EQ(outer.Items()[0].AsString(), "inner");
  // outer is now {"inner"}, and moving its only element into it leaves the text "inner".
  outer = std::move(outer.Items()[0]);
  EXPECT_EQ(outer.AsString(), "inner");
  Variant nested = Variant::FromArray({Variant(5)});
  nested = nested.Items()[0];
  EXPECT_EQ(nested.AsInteger(), 5);

  // Text edited in place; another kind becomes empty text first.
  Variant n = Variant(12);
  // MutableString first turns the integer 12 into empty text, so the append gives "ab", not
  // "12ab".
  n.MutableString() += "ab";
  EXPECT_EQ(n.Type(), varString);
  EXPECT_EQ(n.AsString(), "ab");
  EXPECT_EQ(Variant(3).RawString(), "");
  EXPECT_THROW(Variant("x").Items(), EVariantError);
  // An integer can never claim to be text or an array.
  EXPECT_EQ(Variant::FromInteger(varString, 4).Type(), varInt64);
  EXPECT_EQ(Variant::FromInteger(varArray, 4).AsInteger(), 4);
}
