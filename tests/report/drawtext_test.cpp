// Text layout with metrics the test chooses (tests/fixed_measurer.h): at 12
// points every Latin character is 8 layout pixels wide (50 at 600 dpi), every
// CJK character 16 (100), and a line is 16 high plus its spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixed_measurer.h"
#include "rvlDrawText.h"
#include "rvlRecordingCanvas.h"
#include "rvs_unicode.h"

namespace {

// One wrapping expectation. Each expected line is written as its paragraph flags and its text,
// joined by "|".
struct LayoutCase {
  const char* name;
  const char* text;   // lines separated by "\n"
  double width;       // layout pixels
  TrvlDrawTextOptions options;
  double paragraphGap;
  double charSpacing;
  // In these strings 1 marks a paragraph's first line, 2 its last, 3 both and 0 neither.
  std::vector<std::string> lines;  // "flags|text"
};

// Builds layout options: word wrap, hyphenation inside words (WordBreak), and tag parsing. By
// default only word wrap is on.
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
  // Declared after measurer, so the fixed metrics are already in place before dt is built and
  // used.
  MeasurerScope scope{measurer};
  TrvlDrawText dt;

  // Uses Arial at 12 points, so Latin characters are 8 wide and a line is 16 + lineSpacing
  // (default 2, so 18). The same rectangle serves for layout and for output, at scale 1.
  void Prepare(double width, double height, const TrvlDrawTextOptions& o, double lineSpacing = 2,
               double charSpacing = 0, double gap = 0) {
    dt.SetFont("Arial", 12, 0, clBlack);
    dt.SetOptions(o);
    dt.SetSpacing(lineSpacing, charSpacing, gap);
    dt.SetRects({0, 0, width, height}, {0, 0, width, height}, 1, 1);
  }
  // Reads the layout back in the same "flags|text" form as the table's expected lines.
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
    // Height 1000 is far more than any case needs, so only the width decides where lines break.
    Prepare(c.width, 1000, c.options, 2, c.charSpacing, c.paragraphGap);
    dt.SetText(Utf8ToUtf16(c.text));
    EXPECT_EQ(Lines(), c.lines);
  }
}


// ------------------------------------------------------------------ tags

struct Parsed {
  std::u16string text;
  std::vector<TrvlHTMLTag> tags;
};

// Parses each string as one line into one shared text and tag list, so styles opened on one line
// carry on into the next. Every line starts from black at 12 points with no style.
Parsed Parse(std::initializer_list<const char*> lines, bool allow = true) {
  TrvlHTMLTagsList list;
  list.AllowTags = allow;
  list.Reset(clBlack, 12, 0);
  Parsed p;
  // p.text and p.tags accumulate across calls. Each tags entry belongs to the character at the
  // same index in text.
  for (const char* l : lines) list.ParseLine(Utf8ToUtf16(l), p.text, p.tags);
  return p;
}

TEST(HTMLTagsTest, TagsBecomeStylesAndAnythingElseStaysText) {
  struct Case {
    const char* source;
    const char* text;
  } cases[] = {
      {"<b>bold</b> text", "bold text"},
      {"a<x>b", "a<x>b"},
      {"<B>X</b><I>y</I>", "Xy"},
      {"<font color=\"#FF0000\">r</font>g", "rg"},
      {"<font color= red>r", "r"},
      {"<font color=nosuch>x", "<font color=nosuch>x"},
      {"<font color=\"#12345\">x", "<font color=\"#12345\">x"},
      {"<font color=\"#1234567\">x", "<font color=\"#1234567\">x"},
      {"<font size=3>x", "<font size=3>x"},
      {"H<sub>2</sub>O x<sup>2</sup>", "H2O x2"},
      {"<b></b>", " "},
      {"<", "<"},
      {"<font color=red", "<font color=red"},
  };
  // Known tags are removed, case-insensitively. A tag that cannot be fully parsed stays literally
  // in the text: an unknown tag, an unknown colour name, a colour of 5 or 7 hex digits, a font
  // size, or an unclosed "<". A line with nothing left, like "<b></b>", becomes one blank.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Utf16ToUtf8(Parse({c.source}).text), c.text);
  }
}

TEST(HTMLTagsTest, EveryCharacterCarriesItsStyle) {
  Parsed p = Parse({"<b>bold</b> <u><strike>t</strike></u><font color=\"#FF8000\">c</font><font color=blue>d"});
  ASSERT_EQ(p.text, u"bold tcd");
  // Indexes follow "bold tcd": 0–3 are bold, 4 is the plain blank, 5 is "t", 6 is "c" and 7 is
  // "d".
  EXPECT_EQ(p.tags[0].FontStyle, fsBoldBit);
  EXPECT_FALSE(p.tags[0].SameAsPrev);  // differs from the defaults
  EXPECT_TRUE(p.tags[3].SameAsPrev);
  EXPECT_EQ(p.tags[4].FontStyle, 0);
  EXPECT_FALSE(p.tags[4].SameAsPrev);
  EXPECT_EQ(p.tags[5].FontStyle, fsUnderlineBit | fsStrikeOutBit);
  // #FF8000 ends up with red in the low byte: FF, 80, 00 become 0x0080FF.
  EXPECT_EQ(p.tags[6].FontColor, 0x0080FF);  // #RRGGBB as a colour value
  EXPECT_EQ(p.tags[7].FontColor, clBlue);

  Parsed s = Parse({"H<sub>2</sub>O x<sup>3</sup>"});
  // Subscript shrinks 12 to 8 and lowers the character. Superscript shrinks it but does not lower
  // it.
  EXPECT_EQ(s.tags[1].FontSize, 8);  // two thirds of 12
  EXPECT_TRUE(s.tags[1].Lowered);
  EXPECT_TRUE(s.tags[1].Reduced);
  EXPECT_EQ(s.tags[2].FontSize, 12);
  EXPECT_FALSE(s.tags[2].Reduced);
  EXPECT_TRUE(s.tags[5].Reduced);
  EXPECT_FALSE(s.tags[5].Lowered);
}

TEST(HTMLTagsTest, SourcePositionsCountRemovedTagsAndLineBreaks) {
  Parsed p = Parse({"<b>ab</b>c", "d", "", "<i>e"});
  ASSERT_EQ(p.text, u"abcd e");
  std::vector<int> pos;
  for (const auto& t : p.tags) pos.push_back(t.SourcePos);
  // "<b>ab</b>c\r\n" is 12 characters, "d\r\n" 3, the empty line's blank
  // stands on its line break.
  EXPECT_EQ(pos, (std::vector<int>{4, 5, 10, 13, 16, 21}));
  EXPECT_EQ(p.tags[4].FontStyle, 0);
  EXPECT_EQ(p.tags[5].FontStyle, fsItalicBit);

  Parsed carried = Parse({"<b>a", "b"});
  EXPECT_EQ(carried.tags[1].FontStyle, fsBoldBit);  // tags carry over to the next line
  EXPECT_TRUE(carried.tags[1].SameAsPrev);

  // With tags off the markup is plain text, and every character has the same style as the one
  // before it.
  Parsed off = Parse({"<b>x"}, false);
  EXPECT_EQ(off.text, u"<b>x");
  for (const auto& t : off.tags) EXPECT_TRUE(t.SameAsPrev);
}

// ------------------------------------------------------- heights and widths

TEST_F(DrawTextTest, HeightsWidthsAndUnusedSpace) {
  // Height 53 is one short of three 18-pixel lines. UnusedSpace treats height + 1 as the room
  // available.
  Prepare(56, 53, Opts());
  dt.SetText(u"");
  EXPECT_EQ(dt.TextHeight(), 0);
  EXPECT_EQ(dt.TextWidth(), 0);

  dt.SetText(u"aaa bbb ccc\r\nddd");  // three lines of 16 plus spacing 2
  EXPECT_EQ(dt.LineCount(), 3);
  EXPECT_DOUBLE_EQ(dt.LineHeight(), 18);
  // A positive spacing counts after every line, the last one included: 3 × (16 + 2) = 54.
  EXPECT_DOUBLE_EQ(dt.TextHeight(), 54);
  EXPECT_DOUBLE_EQ(dt.TextWidth(), 56);
  EXPECT_DOUBLE_EQ(dt.UnusedSpace(), 0.0001);  // 53 + 1 holds three lines exactly

  // Expected unused space for one line "x" at several heights. 60 + 1 = 61 = 3 × 18 + 7 gives 7.
  // 17 + 1 is exactly one line and gives 0.0001. Rooms smaller than a line give 0.
  struct Room {
    double height, unused;
  } rooms[] = {{10, 0}, {16, 0}, {17, 0.0001}, {60, 7}};
  for (const Room& r : rooms) {
    SCOPED_TRACE(r.height);
    Prepare(56, r.height, Opts());
    dt.SetText(u"x");
    EXPECT_NEAR(dt.UnusedSpace(), r.unused, 1e-9);
  }

  // Negative spacing: the last line has none, so one line is the font's height.
  Prepare(56, 100, Opts(), -4);
  dt.SetText(u"x");
  EXPECT_DOUBLE_EQ(dt.LineHeight(), 12);
  // Spacing -4 gives a line height of 12, but the last line keeps its full 16: three lines are 2 ×
  // 12 + 16 = 40.
  EXPECT_DOUBLE_EQ(dt.TextHeight(), 16);
  dt.SetText(u"x\r\ny\r\nz");
  EXPECT_DOUBLE_EQ(dt.TextHeight(), 40);

  // Paragraph gap on first lines and character spacing on every character.
  Prepare(1000, 100, Opts(), 2, 0.32, 8);
  dt.SetText(u"aaa\r\nbbbbb");
  // At 600 dpi a Latin character is 50 measuring pixels, and a layout pixel is 6.25 of them.
  // Spacing 0.32 adds 2 per character, and the gap 8 adds 50. The width is that of "bbbbb": (250 +
  // 10 + 50) / 6.25.
  EXPECT_DOUBLE_EQ(dt.TextWidth(), (250 + 10 + 50) / 6.25);
  // LineWidth(0) is the three characters of "aaa" plus their spacing, without the gap's 50.
  EXPECT_DOUBLE_EQ(dt.LineWidth(0), (150 + 6) / 6.25);
}

// Spacing so negative that a line would have no height: the line height
// stays positive, so nothing divides by zero or counts lines backwards.
TEST_F(DrawTextTest, LineHeightNeverReachesZero) {
  // A spacing of -16 or less would take the line height to zero or below, and the layout must keep
  // it positive anyway.
  for (double spacing : {-16.0, -17.0, -1000.0}) {
    SCOPED_TRACE(spacing);
    Prepare(56, 0, Opts(), spacing);
    // Width 56 wraps this text into "aaa bbb", "ccc ddd" and "eee", so the height is the last
    // line's 16 plus two line heights.
    dt.SetText(u"aaa bbb ccc ddd eee");
    EXPECT_GT(dt.LineHeight(), 0);
    EXPECT_DOUBLE_EQ(dt.TextHeight(), 16 + dt.LineHeight() * 2);
    EXPECT_GE(dt.UnusedSpace(), 0);
    bool continues;
    std::u16string rest = dt.TakeOverflow(continues);
    // Even with height 0, every line counts as fitting, so nothing overflows.
    EXPECT_EQ(dt.LineCount(), 3);  // every line "fits": they stand on top of each other
    EXPECT_EQ(rest, u"");
  }
}

// Sizes and spacing from a damaged template: layout and drawing stay finite.
TEST_F(DrawTextTest, AbsurdSizesAndSpacingStayFinite) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  for (double v : {1e300, -1e300, inf, -inf, nan}) {
    SCOPED_TRACE(v);
    // The same extreme value is used for line spacing, character spacing, paragraph gap, both
    // rectangles and both scales.
    Prepare(56, 100, Opts(true, true, true), v, v, v);
    dt.SetRects({0, 0, v, v}, {v, v, v, v}, v, v);
    dt.SetText(u"aaa bbb <b>ccc</b>");
    EXPECT_TRUE(std::isfinite(dt.TextHeight()));
    EXPECT_TRUE(std::isfinite(dt.TextWidth()));
    EXPECT_GT(dt.LineHeight(), 0);
    TrvlRecordingCanvas canvas;
    // Drawing and splitting must also complete with these values, though nothing about their
    // output is checked.
    dt.DrawLines(canvas, 3, 2);
    bool continues;
    dt.TakeOverflow(continues);
  }
}

TEST_F(DrawTextTest, LinesOfAnyLengthAreWrapped) {
  Prepare(80, 1000, Opts());
  std::u16string text;
  for (int i = 0; i < 20000; ++i) text += u"abcd ";  // 100,000 characters in one line
  dt.SetText(text);
  // Width 80 is ten characters. 20000 × "abcd " is 100,000 characters, which makes 10,000 lines of
  // "abcd abcd ".
  EXPECT_EQ(dt.LineCount(), 10000);
  EXPECT_EQ(dt.Line(9999), u"abcd abcd ");  // the trailing blank still fits
  Prepare(80, 1000, Opts(false));
  dt.SetText(text);
  // Without word wrap the whole text is one line, 100,000 × 8 pixels wide.
  EXPECT_DOUBLE_EQ(dt.TextWidth(), 100000 * 8.0);
}

// ------------------------------------------------------------------ splitting

TEST_F(DrawTextTest, TakeOverflowKeepsWhatFitsAndAnswersTheRest) {
  // Each row gives a box, the text kept in it, the source text handed on, and whether the cut
  // falls inside a paragraph. Height 17 (plus 1) holds one 18-pixel line, and 35 holds two.
  struct Case {
    const char* name;
    const char* text;
    double width, height;
    TrvlDrawTextOptions options;
    const char* kept;
    const char* rest;
    bool continues;
  } cases[] = {
      {"cut at a paragraph end", "aaa bbb ccc\nddd", 56, 35, Opts(), "aaa bbb ccc\r\n", "ddd\r\n", false},
      {"cut inside a paragraph", "aaa bbb ccc\nddd", 56, 17, Opts(), "aaa bbb ", "ccc\r\nddd\r\n", true},
      {"nothing fits", "aaa bbb ccc", 56, 10, Opts(), "", "aaa bbb ccc\r\n", false},
      {"everything fits", "aaa", 56, 100, Opts(), "aaa\r\n", "", false},
      {"the added hyphen stays with the kept part", "да программирование", 88, 17, Opts(true, true),
       "да програм-", "мирование\r\n", true},
      {"a hyphen of the text is not doubled", "abcd-efgh", 40, 17, Opts(true, true), "abcd-", "efgh\r\n", true},
      {"the rest starts in its style, without the leading blank", "<nowrap>aaaa bbbb</nowrap>", 32, 17,
       Opts(true, false, true), "<nowrap>aaaa", "<font color=\"#000000\"><nowrap>bbbb</nowrap>\r\n", true},
      {"colour, underline, italic and bold carry over",
       "<font color=red><u><i><b>aaa bbb</b></i></u></font>", 32, 17, Opts(true, false, true),
       "<font color=red><u><i><b>aaa ", "<font color=\"#FF0000\"><u><i><b>bbb</b></i></u></font>\r\n", true},
  };
  // The rest is re-tagged so it starts in its own style: the current colour as "#RRGGBB", plus any
  // open u, i, b and nowrap. The blank at the cut is dropped from the rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.width, c.height, c.options);
    dt.SetText(Utf8ToUtf16(c.text));
    // continues starts as the opposite of the expected value, so the test can only pass if
    // TakeOverflow writes it.
    bool continues = !c.continues;
    std::u16string rest = dt.TakeOverflow(continues);
    EXPECT_EQ(Utf16ToUtf8(dt.KeptText()), c.kept);
    EXPECT_EQ(Utf16ToUtf8(rest), c.rest);
    EXPECT_EQ(continues, c.continues);
  }
}

TEST_F(DrawTextTest, ParagraphFlagsOfAPartOfASplitText) {
  Prepare(56, 100, Opts());
  dt.SetText(u"aaa bbb ccc");
  // ClearParaFlags with both arguments true removes both the first and last flags. This is for a
  // part of a split text whose paragraph goes on in another part.
  dt.ClearParaFlags(true, true);
  EXPECT_EQ(dt.LineFlags(0), 0);
  EXPECT_EQ(dt.LineFlags(1), 0);
  dt.SetText(u"aaa");
  // Clearing only the last flag of the one-line "aaa" (flags 3) leaves pfFirst.
  dt.ClearParaFlags(false, true);
  EXPECT_EQ(dt.LineFlags(0), pfFirst);
}

// --------------------------------------------------------------- helpers

TEST(HyphenTest, BreakPointsOfCyrillicWords) {
  // Break positions are character indexes where a hyphen may go: in "мастер", 2 and 3 allow
  // "ма-стер" and "мас-тер". Words with no Cyrillic break point, like "word" and "бой", give none.
  // Capitals follow the same rules.
  struct Case {
    const char* word;
    std::vector<int> breaks;
  } cases[] = {
      {"мастер", {2, 3}},       {"ванна", {3}},  // no break before a doubled consonant and a vowel
      {"подъезд", {2}},         {"война", {3}},  // not before Й; a sign stays with its consonant
      {"бой", {}},              {"word", {}},    {"ПРОГРАММА", {3, 4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(HyphenPositions(Utf8ToUtf16(c.word)), c.breaks);
  }
}

// The slots always add up to units. 2 over four slots gives 1, 0, 1, 0, and 5 gives 1, 2, 1, 1.
// Negative counts spread the same way with the signs reversed.
TEST(SpreadUnitsTest, UnitsGoToSlotsByHalving) {
  struct Case {
    int64_t units;
    std::vector<double> slots;
  } cases[] = {
      {0, {0, 0, 0, 0}}, {1, {0, 1, 0, 0}},  {2, {1, 0, 1, 0}},     {3, {1, 0, 1, 1}},
      {4, {1, 1, 1, 1}}, {5, {1, 2, 1, 1}},  {-3, {-1, 0, -1, -1}}, {-6, {-2, -1, -2, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    std::vector<double> slots(c.slots.size(), 0);
    SpreadUnits(c.units, slots.size(), slots.data());
    EXPECT_EQ(slots, c.slots);
  }
  double one = 0;
  SpreadUnits(7, 1, &one);
  EXPECT_EQ(one, 7);
  // Zero slots with a null pointer must not write anything.
  SpreadUnits(7, 0, nullptr);  // no slots: nothing to do
}

// ------------------------------------------------------------------ drawing

struct TextRun {
  // One drawn text operation: its text, the first point (the baseline origin), each character's
  // advance, and its font.
  std::string text;
  double x, y;
  std::vector<double> advances;
  TrvlFontSpec font;
};

// Collects only the text operations, in the order they were drawn.
std::vector<TextRun> Runs(const TrvlRecordingCanvas& canvas) {
  std::vector<TextRun> out;
  for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText))
    out.push_back({Utf16ToUtf8(op->Text), op->Points.at(0).X, op->Points.at(0).Y, op->Advances, op->Font});
  return out;
}

// Plain ints for the hAlign and vAlign arguments of DrawLines: 0 left, 1 right, 2 centre, 3 block;
// and 0 top, 1 bottom, 2 middle.
enum { kLeft, kRight, kCenter, kBlock };
enum { kTop, kBottom, kMiddle };

class DrawLinesTest : public DrawTextTest {
 protected:
  std::vector<TextRun> Draw(const char* text, int hAlign, int vAlign = kTop, double width = 100, double height = 50,
                        TrvlDrawTextOptions o = Opts(), double scale = 1) {
    Prepare(width, height, o);
    // The layout rectangle stays in layout pixels, and the output rectangle and the canvas dpi are
    // multiplied by scale.
    dt.SetRects({0, 0, width, height}, {0, 0, width * scale, height * scale}, scale, scale);
    dt.SetText(Utf8ToUtf16(text));
    // A new canvas for each call, so canvas only holds the last drawing when the clip test
    // inspects it.
    canvas = TrvlRecordingCanvas(96 * scale);
    dt.DrawLines(canvas, hAlign, vAlign);
    return Runs(canvas);
  }
  TrvlRecordingCanvas canvas;
};

// Baselines lie an ascent (12.8 at 12 points) below each line's top.
TEST_F(DrawLinesTest, HorizontalAlignment) {
  struct Case {
    const char* name;
    int align;
    double x;
  } cases[] = {{"left", kLeft, 0}, {"right: the free space", kRight, 60}, {"center: half of it", kCenter, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextRun> runs = Draw("ab cd", c.align);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "ab cd");
    EXPECT_EQ(runs[0].x, c.x);
    EXPECT_DOUBLE_EQ(runs[0].y, 12.8);
    EXPECT_EQ(runs[0].advances, (std::vector<double>{8, 8, 8, 8, 8}));
    EXPECT_EQ(runs[0].font.Size, 12);
  }
}

TEST_F(DrawLinesTest, JustifiedLinesSpreadTheirBlanksButNotTheLastLine) {
  std::vector<TextRun> runs = Draw("aa bb cc dd", kBlock, kTop, 56);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "aa bb");
  // The line is 40 wide in a box of 56, so its one blank takes the 16 spare pixels: 8 + 16 = 24.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{8, 8, 24, 8, 8}));  // 56 wide
  EXPECT_EQ(runs[1].text, "cc dd");
  EXPECT_EQ(runs[1].advances, (std::vector<double>{8, 8, 8, 8, 8}));
  EXPECT_DOUBLE_EQ(runs[1].y, 18 + 12.8);

  // Two gaps share 7 pixels: 4 and 3.
  runs = Draw("a b c dd", kBlock, kTop, 47);
  ASSERT_EQ(runs.size(), 2u);
  // "a b c" is 40 wide in 47, so 7 spare pixels go to its two blanks: 8 + 4 = 12 and 8 + 3 = 11.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{8, 12, 8, 11, 8}));

  // A line without blanks stays left aligned, as do Chinese lines.
  runs = Draw("abcdefghij", kBlock, kTop, 60);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].x, 0);
  // Width 60 holds seven Latin characters. The line has no blank, so no advance grows.
  EXPECT_EQ(runs[0].advances, std::vector<double>(7, 8));
  runs = Draw("一二三四五", kBlock, kTop, 40);
  // Width 40 holds two 16-pixel CJK characters, and they keep their natural advances.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{16, 16}));
}

TEST_F(DrawLinesTest, VerticalAlignmentAndLineAdvance) {
  // In a box of 50, an 18-pixel line leaves 32: the middle starts 16 down and the bottom 32 down.
  EXPECT_DOUBLE_EQ(Draw("x", kLeft, kMiddle).at(0).y, 16 + 12.8);   // (50 - 18) / 2 above
  EXPECT_DOUBLE_EQ(Draw("x", kLeft, kBottom).at(0).y, 32 + 12.8);
  std::vector<TextRun> runs = Draw("a\nb\nc", kLeft, kTop);
  ASSERT_EQ(runs.size(), 3u);
  // The third line's top is 2 × 18 = 36.
  EXPECT_DOUBLE_EQ(runs[2].y, 36 + 12.8);
}

// At 10 points a Latin character is 41.67 measuring pixels, 42 after
// rounding: 6.72 layout pixels. On a 96-dpi device each becomes 7 whole
// pixels, and the line's one pixel too many is taken back from one
// character, so the line is as wide as measured. Lines likewise: 13.44 plus
// 2 apart is 15 whole pixels, and the third line gets back the lost pixel.
TEST_F(DrawLinesTest, WholePixelAdvancesAddUpToTheMeasuredWidth) {
  Prepare(100, 50, Opts());
  dt.SetFont("Arial", 10, 0, clBlack);
  dt.SetText(u"abcde\r\nf\r\ng");
  TrvlRecordingCanvas screen(96);
  dt.DrawLines(screen, kLeft, kTop);
  std::vector<TextRun> runs = Runs(screen);
  ASSERT_EQ(runs.size(), 3u);
  // Each 6.72 rounds to 7, but five of them would make 35. round(33.6) is 34, so one character
  // gives a pixel back.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{7, 6, 7, 7, 7}));  // 34 = round(5 * 6.72)
  EXPECT_DOUBLE_EQ(runs[0].y, 10.72);
  EXPECT_DOUBLE_EQ(runs[1].y, 16 + 10.72);
  // Line tops at 0, 15.44 and 30.88 are drawn at 0, 16 and 31.
  EXPECT_DOUBLE_EQ(runs[2].y, 31 + 10.72);
}

TEST_F(DrawLinesTest, ScaledCanvasGetsDevicePixelsAndTheSameFontSize) {
  std::vector<TextRun> runs = Draw("ab", kLeft, kTop, 100, 50, Opts(), 2);
  ASSERT_EQ(runs.size(), 1u);
  // At scale 2 each 8-pixel advance becomes 16 device pixels and the baseline 2 × 12.8 = 25.6. The
  // font keeps its point size; the dpi of 192 makes it 24 pixels.
  EXPECT_EQ(runs[0].advances, (std::vector<double>{16, 16}));
  EXPECT_DOUBLE_EQ(runs[0].y, 25.6);
  EXPECT_EQ(runs[0].font.Size, 12);  // 24 device pixels at 192 dpi
}

TEST_F(DrawLinesTest, RotatedTextStartsAtTheRotatedCorner) {
  TrvlDrawTextOptions o = Opts();
  struct Case {
    int rotation;
    double x, y;  // first baseline origin
  } cases[] = {
      {90, 12.8, 200},     // from the bottom-left corner, upwards
      {180, 100, 187.2},   // from the bottom-right corner, leftwards
      {270, 87.2, 0},      // from the top-right corner, downwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    o.Rotation = c.rotation;
    // The box is 100 wide and 200 high, so 90° starts at x = ascent 12.8 and y = 200. 180° starts
    // at 100 across and 200 - 12.8 = 187.2 down.
    std::vector<TextRun> runs = Draw("ab\ncd", kLeft, kTop, 100, 200, o);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[0].x, c.x);
    EXPECT_DOUBLE_EQ(runs[0].y, c.y);
    EXPECT_EQ(runs[0].font.Rotation, c.rotation);
  }
  o.Rotation = 90;
  std::vector<TextRun> runs = Draw("ab\ncd", kLeft, kTop, 100, 200, o);
  // With 90° the next line sits one line height (18) further right.
  EXPECT_DOUBLE_EQ(runs[1].x, 18 + 12.8);  // the next line to the right
  // Sideways text is wrapped to the rectangle's height.
  Prepare(20, 200, o);
  dt.SetText(u"aaaa aaaa aaaa");
  // Turned text is wrapped to the box's height of 200, which holds 25 characters, so the 14
  // characters stay on one line despite the width of 20.
  EXPECT_EQ(dt.LineCount(), 1);
}

TEST_F(DrawLinesTest, TagsDrawInRunsOfTheirStyle) {
  std::vector<TextRun> runs = Draw("<b>ab</b>c<font color=red>d</font>H<sub>2</sub>", kLeft, kTop, 200, 50,
                               Opts(true, false, true));
  // A new run starts at each change of style: "ab" bold, "c", red "d", "H", then the subscript
  // "2".
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "ab");
  EXPECT_EQ(runs[0].font.Style, fsBoldBit);
  EXPECT_EQ(runs[1].text, "c");
  // "c" follows the two 8-pixel bold characters, so it starts at 16.
  EXPECT_EQ(runs[1].x, 16);
  EXPECT_EQ(runs[2].font.Color, clRed);
  EXPECT_EQ(runs[4].text, "2");
  EXPECT_EQ(runs[4].font.Size, 8);
  EXPECT_EQ(runs[4].advances, (std::vector<double>{5}));  // 50 / 1.5 measuring pixels
  EXPECT_DOUBLE_EQ(runs[4].y, 8.48 + 8);                  // its own ascent, lowered by its size
}

TEST_F(DrawLinesTest, RightToLeftReadingOrder) {
  TrvlDrawTextOptions o = Opts();
  o.RTLReading = true;
  // With right-to-left reading, the Latin words come first and the Hebrew letters last, in
  // reversed order, within one run.
  std::vector<TextRun> runs = Draw("\xD7\x90\xD7\x91 cd ef", kLeft, kTop, 200, 50, o);  // alef bet, then Latin
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "cd ef \xD7\x91\xD7\x90");
}

TEST_F(DrawLinesTest, ClippedToTheOutputRectangle) {
  Draw("x", kLeft);
  auto clips = canvas.OpsOf(TrvlCanvasOp::opClip);
  ASSERT_EQ(clips.size(), 1u);
  // Drawing is clipped to the output rectangle, and the canvas state is restored as the last
  // operation.
  EXPECT_EQ(clips[0]->Rect, (TrvlRectF{0, 0, 100, 50}));
  EXPECT_EQ(canvas.Ops().back().Op, TrvlCanvasOp::opRestore);
  TrvlDrawTextOptions o = Opts();
  // With Clipped off, no clip operation is recorded.
  o.Clipped = false;
  Draw("x", kLeft, kTop, 100, 50, o);
  EXPECT_TRUE(canvas.OpsOf(TrvlCanvasOp::opClip).empty());
}

}  // namespace
