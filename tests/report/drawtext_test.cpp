// Text layout with metrics the test chooses (tests/fixed_measurer.h): at 12
// points every Latin character is 8 layout pixels wide (50 at 600 dpi), every
// CJK character 16 (100), and a line is 16 high plus its spacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixed_measurer.h"
#include "rvlDrawText.h"
#include "rvlRecordingCanvas.h"
#include "rvs_unicode.h"

namespace {

struct LayoutCase {
  const char* name;
  const char* text;   // lines separated by "\n"
  double width;       // layout pixels
  TrvlDrawTextOptions options;
  double paragraphGap;
  double charSpacing;
  std::vector<std::string> lines;  // "flags|text"
};

TrvlDrawTextOptions Opts(bool wordWrap = true, bool wordBreak = false, bool tags = false) {
  TrvlDrawTextOptions o;
  o.WordWrap = wordWrap;
  o.WordBreak = wordBreak;
  o.AllowTags = tags;
  return o;
}

class DrawTextTest : public ::testing::Test {
 protected:
  FixedMeasurer measurer;
  MeasurerScope scope{measurer};
  TrvlDrawText dt;

  void Prepare(double width, double height, const TrvlDrawTextOptions& o, double lineSpacing = 2,
               double charSpacing = 0, double gap = 0) {
    dt.SetFont("Arial", 12, 0, clBlack);
    dt.SetOptions(o);
    dt.SetSpacing(lineSpacing, charSpacing, gap);
    dt.SetRects({0, 0, width, height}, {0, 0, width, height}, 1, 1);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < dt.LineCount(); ++i)
      out.push_back(std::to_string(dt.LineFlags(i)) + "|" + Utf16ToUtf8(dt.Line(i)));
    return out;
  }
};

TEST_F(DrawTextTest, WrapsLikeTheTableSays) {
  const LayoutCase cases[] = {
      {"empty text", "", 100, Opts(), 0, 0, {}},
      {"empty line counts as one blank", "ab\n\ncd", 100, Opts(), 0, 0, {"3|ab", "3| ", "3|cd"}},
      {"fits", "aaa bbb", 56, Opts(), 0, 0, {"3|aaa bbb"}},
      {"breaks at the last blank, dropping it", "aaa bbb ccc", 56, Opts(), 0, 0, {"1|aaa bbb", "2|ccc"}},
      {"several lines and paragraphs", "aa bb cc dd\nee", 40, Opts(), 0, 0, {"1|aa bb", "2|cc dd", "3|ee"}},
      {"word longer than the line", "abcdefghijkl", 40, Opts(), 0, 0, {"1|abcde", "0|fghij", "2|kl"}},
      {"a character wider than the line stands alone", "国国a", 10, Opts(), 0, 0, {"1|国", "0|国", "2|a"}},
      {"Chinese breaks anywhere", "荣誉证书授予张三同志", 48, Opts(), 0, 0,
       {"1|荣誉证", "0|书授予", "0|张三同", "2|志"}},
      {"without WordWrap one line", "aaa bbb ccc", 20, Opts(false), 0, 0, {"3|aaa bbb ccc"}},
      {"paragraph gap narrows the first line", "aaa bbb ccc", 56, Opts(), 16, 0, {"1|aaa", "2|bbb ccc"}},
      {"character spacing counts per character", "aaaa", 32, Opts(), 0, 1, {"1|aaa", "2|a"}},
      {"a blank protected by nowrap is no break", "<nowrap>aa bb</nowrap> cc dd", 48, Opts(true, false, true), 0, 0,
       {"1|aa bb", "2|cc dd"}},
      {"hyphenated with WordBreak", "да программирование", 88, Opts(true, true), 0, 0,
       {"1|да програм-", "2|мирование"}},
      {"a word without a break point is cut", "да абв", 32, Opts(true, true), 0, 0, {"1|да", "2|абв"}},
      {"hyphenated from the line start", "программирование", 64, Opts(true, true), 0, 0,
       {"1|програм-", "0|мирова-", "2|ние"}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.width, 1000, c.options, 2, c.charSpacing, c.paragraphGap);
    dt.SetText(Utf8ToUtf16(c.text));
    EXPECT_EQ(Lines(), c.lines);
  }
}

}  // namespace
