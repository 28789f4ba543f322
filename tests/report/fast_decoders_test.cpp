// The fast readers of template values against the general routes they stand
// in for: each must answer exactly what the general route gives, or decline.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "rvlXMLValues.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_unicode.h"
#include "rvs_xmltext.h"

namespace {

// UTF-8 decoded one DecodeUtf8 at a time, without the in-place fast path.
std::u16string SlowUtf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t len = DecodeUtf8(s, i, cp);
    AppendUtf16(out, len ? cp : 0xFFFD);
    i += len ? len : 1;
  }
  return out;
}

const char* const kAwkwardText[] = {
    "", "abc", "姓名", "镕喆堃〇", "a\xF0\x9F\x98\x80z",  // 4-byte sequence
    "\xE5\xA7", "\xE5", "x\xE5\xA7\xE5\x90\x8D",       // cut sequences
    "\xC0\x80", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",    // overlong forms
    "\xED\xA0\x80", "\xED\xBF\xBF",                    // surrogates in UTF-8
    "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80",        // beyond U+10FFFF, 5-byte lead
    "\x80\xBF", "\xFE\xFF", "\xEF\xBF\xBD",            // stray continuation, invalid leads, U+FFFD itself
    "a&#13;&#10;b", "&#20013;&#25991;", "&#128512;", "&#55296;", "&#57343;x", "&#1114111;", "&#1114112;",
    "&#;", "&#x41;", "&#65", "&#0065;", "&#99999999999;", "&amp;&lt;&gt;&quot;&apos;", "&", "a&", "&&#38;",
    "&#200;", "&#255;&#128;", "&#127;", "\xE5&#38;\xA7", "&#229;&#167;&#147;",
};

TEST(FastDecoders, Utf8ToUtf16MatchesDecodingOneCodePointAtATime) {
  for (const char* t : kAwkwardText) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Utf8ToUtf16(t), SlowUtf8ToUtf16(t));
    std::u16string units = Utf8ToUtf16(t);
    if (IsValidUtf8(t)) {
      EXPECT_EQ(Utf16ToUtf8(units), t);
    }
  }
}

TEST(FastDecoders, MemoTextMatchesUnescapeThenUtf8OrDeclines) {
  for (const char* t : kAwkwardText) {
    SCOPED_TRACE(t);
    std::u16string fast;
    bool took = DecodeXMLMemoText(t, fast);
    std::u16string general;
    bool raised = false;
    try {
      general = Utf8ToUtf16(UnescapeXMLText(t));
    } catch (const EConvertError&) {
      raised = true;
    }
    if (took) {
      EXPECT_FALSE(raised) << "the fast reader accepted what the general route refuses";
      EXPECT_EQ(fast, general);
    }
  }
}

TEST(FastDecoders, PlainDecimalsMatchTheFloatReaderOrDecline) {
  const char* const cases[] = {
      "0", "-0", "718.1107", "12,5", "-12", "1.", ".5", "1.2.3", "1,2.3", "123456789012345", "1234567890123456",
      "0.1", "0.2", "0.3", "99999.99999", "-", "", "1e5", " 1", "1 ", "+1", "00000000000001", "0.000000000000001",
      "9007199254740993", "999999999999999", "-999999999999999", "1122.52041", "3.77953", "1,", "--1", "١٢",
  };
  int took = 0;
  for (const char* t : cases) {
    SCOPED_TRACE(t);
    double fast = 0;
    if (!ReadPlainDecimal(t, fast)) continue;
    ++took;
    double general = TextToFloat(t);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast), std::bit_cast<uint64_t>(general));
  }
  EXPECT_GE(took, 15) << "the table should exercise the fast reader";
}

}  // namespace
