// Code pages of files: 936 by default, converted losslessly as GB18030.
#include <gtest/gtest.h>

#include "rvlCodePage.h"
#include "rvs_exception.h"

// With nothing configured, the system code page is 936.
TEST(CodePage, SystemCodePageDefaultsTo936) { EXPECT_EQ(SystemCodePage(), 936); }

TEST(CodePage, ConvertsBothWays) {
  struct Case { int cp; const char* bytes; const char* utf8; } cases[] = {
      {936, "\xD0\xD5\xC3\xFB", "姓名"},
      {1252, "caf\xE9", "café"},
      {1251, "\xCF\xF0\xE8", "При"},
      {65001, "姓", "姓"},
      {936, "plain", "plain"},
  };
  // Every case is checked in both directions, so each conversion must reproduce the exact original
  // bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.cp), c.utf8) << c.cp;
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.cp), c.bytes) << c.cp;
  }
}

TEST(CodePage, Gb18030KeepsCharactersOutsideGbk) {
  std::string rare = "\xF0\xA0\x80\x80";  // U+20000, outside GBK
  // Because 936 is converted as GB18030, a character outside GBK survives the round trip.
  EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(rare, 936), 936), rare);
}

TEST(CodePage, BadBytesAndUnknownPages) {
  // A byte that a known page cannot map is replaced rather than thrown on. An unknown page number
  // throws instead.
  EXPECT_EQ(CodePageToUtf8("a\xFF", 936), "a\xEF\xBF\xBD");
  EXPECT_THROW(CodePageToUtf8("x\x80", 4242), EConvertError);
  EXPECT_FALSE(IsKnownCodePage(4242));
}
