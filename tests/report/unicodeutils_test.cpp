// TWideStrings and the character-set helpers.
#include <gtest/gtest.h>

#include "rvlCodePage.h"
#include "rvlUnicodeUtils.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

using namespace std::string_literals;

namespace {
// Copies every line into a vector, reading by index through Count and Strings, so a whole list can
// be compared with one EXPECT_EQ.
std::vector<std::u16string> Lines(const TWideStrings& w) {
  std::vector<std::u16string> out;
  for (int i = 0; i < w.Count(); ++i) out.push_back(w.Strings(i));
  return out;
}

using L = std::vector<std::u16string>;
}  // namespace

// CR, LF, CR LF and U+2028 each end a line. CR LF counts once but LF then CR counts twice, and a
// trailing break adds no empty line.
TEST(WideStrings, TextCutsLinesAtEachBreak) {
  struct Case { std::u16string text; L lines; } cases[] = {
      {u"a\r\n\r\nb\r\n", {u"a", u"", u"b"}},
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\n\rb", {u"a", u"", u"b"}},         // LF then CR: two breaks
      {u"a\u2028b\r\n\u2028c", {u"a", u"b", u"c"}},
      {u"a\r\nb\0c"s, {u"a", u"b"}},          // a zero ends the text
      {u"\r\n", {u""}},
  };
  for (const auto& c : cases) {
    TWideStrings w;
    w.SetText(c.text);
    EXPECT_EQ(Lines(w), c.lines);
  }
  // Text() puts CR LF after each line, so this input comes back unchanged; after Clear it is
  // empty.
  TWideStrings w;
  w.SetText(u"a\r\n\r\nb\r\n");
  EXPECT_EQ(w.Text(), u"a\r\n\r\nb\r\n");
  w.Clear();
  EXPECT_EQ(w.Text(), u"");
}

// Insert at 0 shifts the earlier entries, so "B" and its object move to index 2, and IndexOf
// matches case exactly.
TEST(WideStrings, IndexingRules) {
  TWideStrings w;
  int obj = 0;
  EXPECT_EQ(w.Add(u"a"), 0);
  EXPECT_EQ(w.AddObject(u"B", &obj), 1);
  w.Insert(0, u"first");
  EXPECT_EQ(w.Objects(2), &obj);
  EXPECT_EQ(w.IndexOf(u"B"), 2);
  EXPECT_EQ(w.IndexOf(u"b"), -1);
  // Reads out of range give an empty string or null, and SetObjects out of range does nothing.
  // SetStrings at Count appends, but past Count it throws, as do Insert and Delete past the end.
  EXPECT_EQ(w.Strings(-1), u"");
  EXPECT_EQ(w.Strings(3), u"");
  EXPECT_EQ(w.Objects(9), nullptr);
  w.SetObjects(9, &obj);  // ignored
  w.SetStrings(3, u"appended");
  EXPECT_EQ(w.Count(), 4);
  w.SetStrings(0, u"replaced");
  EXPECT_EQ(w.Strings(0), u"replaced");
  try {
    w.SetStrings(9, u"x");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Wide String Out of Bounds");
  }
  EXPECT_THROW(w.Insert(9, u"x"), Exception);
  EXPECT_THROW(w.Delete(4), Exception);
  w.Delete(0);
  EXPECT_EQ(w.Strings(0), u"a");
}

// The stream starts with FF FE and then holds UTF-16LE, so the empty line and the character
// outside the BMP load back equal.
TEST(WideStrings, SavedFilesLoadBack) {
  TWideStrings w;
  w.SetText(u"姓名\r\n\r\nline \U0001F600");
  TMemoryStream s;
  w.SaveToStream(s);
  EXPECT_EQ(s.Data().substr(0, 2), "\xFF\xFE");
  s.SetPosition(0);
  TWideStrings back;
  back.LoadFromStream(s);
  EXPECT_EQ(back, w);
}

// After FF FE the bytes are read as UTF-16LE, and an odd last byte becomes U+FFFD. Bytes that
// decode as UTF-8 are read as UTF-8 without their mark, and anything else goes through code page
// 936.
TEST(WideStrings, LoadDetectsTheEncoding) {
  struct Case { std::string bytes; L lines; } cases[] = {
      {"\xFF\xFE", {}},                                    // only the mark: empty
      {"\xFF\xFE" "a\0\r\0\n\0b\0"s, {u"a", u"b"}},        // UTF-16LE
      {"\xFF\xFE" "a\0b"s, {u"a\uFFFD"}},                    // dangling half character
      {"\xE5\xA7\x93\xE5\x90\x8D\r\nx", {u"姓名", u"x"}},   // valid UTF-8
      {"\xEF\xBB\xBF" "abc", {u"abc"}},                     // UTF-8 mark dropped
      {"\xD0\xD5\xC3\xFB", {u"姓名"}},                      // not UTF-8: code page 936
      {"", {}},
  };
  for (const auto& c : cases) {
    TMemoryStream s(c.bytes);
    TWideStrings w;
    w.LoadFromStream(s);
    EXPECT_EQ(Lines(w), c.lines) << c.bytes;
  }
}

// AssignFromAnsi keeps each object pointer, and AssignToAnsi drops the target's old entries.
TEST(WideStrings, AnsiAssignmentUsesTheSystemCodePage) {
  int obj = 0;
  TAnsiStrings ansi = {{"\xD0\xD5\xC3\xFB", &obj}, {"abc", nullptr}};
  TWideStrings w;
  w.AssignFromAnsi(ansi);
  EXPECT_EQ(w.Strings(0), u"姓名");
  EXPECT_EQ(w.Objects(0), &obj);
  TAnsiStrings back = {{"old", nullptr}};
  w.AssignToAnsi(back);
  EXPECT_EQ(back, ansi);
}

// DEFAULT_CHARSET follows the system code page, and an unknown charset such as 99 throws
// EConvertError.
TEST(Charset, CodePagesAndLocales) {
  EXPECT_EQ(CharsetToCodePage(DEFAULT_CHARSET), SystemCodePage());
  EXPECT_EQ(CharsetToCodePage(MAC_CHARSET), 2);
  EXPECT_EQ(CharsetToCodePage(OEM_CHARSET), 1);
  EXPECT_EQ(CharsetToCodePage(134), 936);
  EXPECT_EQ(CharsetToCodePage(204), 1251);
  EXPECT_EQ(CharsetToCodePage(0), 1252);
  EXPECT_THROW(CharsetToCodePage(99), EConvertError);
  EXPECT_EQ(LocaleForCharset(134), 2052);
  EXPECT_EQ(LocaleForCharset(178), 13313);
  EXPECT_EQ(LocaleForCharset(238), 1029);
  EXPECT_EQ(LocaleForCharset(0), 2052);  // the process locale for a 936 system
}

// A third argument names a code page that overrides the charset. Charset 2 puts each byte at
// U+F000 plus its value, so 'a' (0x61) becomes U+F061.
TEST(Charset, Conversions) {
  EXPECT_EQ(AnsiToWide("\xD0\xD5\xC3\xFB", 134), u"姓名");
  EXPECT_EQ(AnsiToWide("\xE9", 0), u"é");
  EXPECT_EQ(AnsiToWide("\xE9", 134, 1252), u"é");  // an explicit code page wins
  EXPECT_EQ(AnsiToWide("\xD0\xD5", OEM_CHARSET), u"姓");
  EXPECT_EQ(AnsiToWide("", 134), u"");
  EXPECT_EQ(AnsiToWide("a", 2), u"\uF061");  // symbol charset
  EXPECT_EQ(WideToAnsi(u"姓名", DEFAULT_CHARSET), "\xD0\xD5\xC3\xFB");
  EXPECT_EQ(WideToAnsi(u"Ж", 204), "\xC6");
  EXPECT_EQ(WideToAnsi(u"", 204), "");
  EXPECT_THROW(AnsiToWide("a", 99), EConvertError);
}
