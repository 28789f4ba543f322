// rvl layout: the report's text layout with the machine's fonts (the
// packages the project installs: 宋体 resolves to AR PL SungtiL GB, whose
// Chinese characters are one em and Latin letters half an em wide; 镕 comes
// from AR PL UMing CN, one em as well).
#include <gtest/gtest.h>

#include "cli_run.h"

namespace {

TEST(LayoutCli, PrintsTheWrappedLinesWithFlagsWidthsAndHeight) {
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"--width 64 --font 宋体,12 \"$(printf '荣誉证书授予张三同志\\n镕喆堃〇 Hello world')\"",
       "1 64 荣誉证书\n0 64 授予张三\n2 32 同志\n1 64 镕喆堃〇\n0 40 Hello\n2 40 world\nheight 108\n"},
      {"--width 40 --nowrap 'aaa bbb'", "3 56 aaa bbb\nheight 18\n"},
      {"--width 200 --tags '<b>张三</b> <font color=red>同志</font>'", "3 72 张三 同志\nheight 18\n"},
      // Spacing 4 between lines, 1 between characters, a first-line gap of 8.
      {"--width 50 --spacing 4,1,8 '一二三四五六'", "1 34.08 一二\n0 34.08 三四\n2 34.08 五六\nheight 60\n"},
      {"--width 100 ''", "height 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    TRun r = Rvl(std::string("layout ") + c.args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(LayoutCli, RefusesWhatItCannotRead) {
  for (const char* args : {"'text'", "--width -3 x", "--width 10 --font Arial x", "--width 10 --font Arial,big x",
                           "--width 10 --font Arial,10,heavy x", "--width 10 --align top x",
                           "--width 10 --spacing 1,2 x", "--width 10 a b"}) {
    SCOPED_TRACE(args);
    TRun r = Rvl(std::string("layout ") + args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage: rvl layout"), std::string::npos);
  }
}

}  // namespace
