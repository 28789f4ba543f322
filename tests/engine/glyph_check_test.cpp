// The check for characters no installed font draws, on built pages of the
// certificate (bold 宋体: Noto Serif CJK SC Bold, then AR PL SungtiL GB,
// AR PL UMing CN and Noto Serif CJK SC).
#include <gtest/gtest.h>

#include "pages_fixture.h"
#include "rvlGlyphCheck.h"
#include "rvlRecordPages.h"

namespace {

TEST_F(PagesTest, MissingGlyphsAreListedWithPageObjectAndCodePoint) {
  // 𠮷 (U+20BB7, extension B) is in Noto Serif CJK; 𪚥 (U+2A6A5) is in no
  // installed font; U+0378 is no character at all.
  Build({"张三", "罗𪚥", "A\u0378B\u0378", "张𠮷", "𪚥𪚥"});
  const std::vector<TrvlMissingGlyph> missing = FindMissingGlyphs(Pages());
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_EQ(missing[0].Page, 1);
  EXPECT_EQ(missing[0].Object, "Memo2");
  EXPECT_EQ(missing[0].Text, "罗𪚥");
  EXPECT_EQ(missing[0].CodePoint, 0x2A6A5u);
  EXPECT_EQ(CodePointText(missing[0].CodePoint), "U+2A6A5");
  EXPECT_EQ(missing[1].Page, 2);  // once per text, however often it occurs
  EXPECT_EQ(missing[1].CodePoint, 0x378u);
  EXPECT_EQ(CodePointText(missing[1].CodePoint), "U+0378");
  EXPECT_EQ(missing[2].Page, 4);
  EXPECT_EQ(missing[2].Record, 0);  // no watched build: records unknown

  // With the records of a build, each page says whose it is.
  std::vector<TrvlRecordFile> records = {{1, 0, 1, ""}, {2, 2, 4, ""}};
  const std::vector<TrvlMissingGlyph> withRecords = FindMissingGlyphs(Pages(), &records);
  ASSERT_EQ(withRecords.size(), 3u);
  EXPECT_EQ(withRecords[0].Record, 1);
  EXPECT_EQ(withRecords[2].Record, 2);

  // Names that every font chain draws give nothing to say.
  Pages().Clear();
  Build({"张三", "李镕", "欧阳𬌗", "Zoë Ångström"});
  ASSERT_EQ(Pages().Count(), 4);
  for (const TrvlMissingGlyph& m : FindMissingGlyphs(Pages()))
    ADD_FAILURE() << m.Object << " " << m.Text << " " << CodePointText(m.CodePoint);
}

TEST(FileNameParts, UnsafeCharactersEmptyAndLongValues) {
  struct Case {
    const char* value;
    const char* part;
  } cases[] = {
      {"张三", "张三"},
      {"李/四", "李_四"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"../etc/passwd", "_etc_passwd"},
      {" .. ", ""},
      {"", ""},
      {"tab\there", "tab_here"},
      {"张𠮷", "张𠮷"},
      {"\xFF\xFEx", "__x"},  // bytes that are no UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFileNamePart(c.value), c.part) << c.value;
  // Cut at 200 bytes, never inside a character (three bytes each here).
  const std::string longName(300, 'a');
  EXPECT_EQ(SafeFileNamePart(longName).size(), 200u);
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "张";
  EXPECT_EQ(SafeFileNamePart(chinese).size(), 198u);
}

}  // namespace
