// Rich text: reading RTF (tests/data/rtf holds files written the way Chinese
// word processors write them), writing it back, substituting expressions,
// laying out and drawing, and the rich-text view around it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "fixed_measurer.h"
#include "rvlRecordingCanvas.h"
#include "rvlRichLayout.h"
#include "rvlRichText.h"
#include "rvs_unicode.h"
#include "views_fixture.h"

namespace {

// Tests reading rich text from RTF and plain text, writing it back as RTF, substituting bracketed
// expressions, laying it out and drawing it, and the rich-text report view. Reading fills a
// TrvlRichDocument with UTF-16 text plus a style and a paragraph format for each character, and
// Read can collect error lines while keeping what it read before a fault. Layout tests install a
// FixedMeasurer through MeasurerScope, so character widths and line heights are fixed numbers and
// positions can be checked exactly. The view tests go through BeforePrint, FetchData and
// AfterPrint in that order, because substitution and flowing text into another view change
// RichText only between the first and the last of these calls.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(LUMENO_TEST_DATA) + "/rtf/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Converts the document text to UTF-8 so that expectations can be written as ordinary string
// literals.
std::string Plain(const TrvlRichDocument& d) { return Utf16ToUtf8(d.Text()); }

// Index of the first character of `what` (UTF-8) in the document's text.
size_t Find(const TrvlRichDocument& d, const char* what) { return d.Text().find(Utf8ToUtf16(what)); }

// Each case is read into a new document. The plain text must match, and no error line may be
// reported. Paragraph ends come out as '\r', \line as U+2028, and \tab as a tab character.
TEST(RtfReaderTest, TextOfWhatWordProcessorsWrite) {
  struct Case {
    const char* name;
    std::string rtf;
    const char* text;
  } cases[] = {
      {"groups keep their formatting", "{\\rtf1\\ansi Hello {\\b world}!\\par}", "Hello world!\r"},
      {"escapes and special characters", "{\\rtf1 a\\\\b\\{c\\}\\~d\\tab e\\line f\\emdash\\ldblquote g\\rdblquote}",
       "a\\b{c}\u00A0d\te\u2028f\u2014\u201Cg\u201D"},
      {"\\u with one fallback character", "{\\rtf1\\uc1 \\u21834?\\u-10179?\\u-8704?}", "啊😀"},
      {"\\u with code-page bytes as fallback", "{\\rtf1\\ansi\\ansicpg936\\uc2 \\u24352\\'d5\\'c5\\u19977\\'c8\\'fd}",
       "张三"},
      {"code-page bytes of the document's code page", "{\\rtf1\\ansi\\ansicpg936 \\'d5\\'c5\\'c8\\'fd}", "张三"},
      {"raw code-page bytes", "{\\rtf1\\ansi\\ansicpg936 \xD5\xC5\xC8\xFD}", "张三"},
      {"a font's charset decides its bytes",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset134 x;}}\\f1\\'d5\\'c5\\f0\\'e9}", "张é"},
      {"destinations that are not text", "{\\rtf1{\\*\\generator g;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}"
       "{\\pict\\pngblip 8950}{\\object{\\objdata 00}}{\\header h}x{\\*\\unknown y}}", "x"},
      {"a field shows its result", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\"}{\\fldrslt link}}}", "link"},
      {"binary data is stepped over", "{\\rtf1{\\*\\blipuid \\bin3 }}}}x}", "x"},
      {"line ends in the file are not text", "{\\rtf1 a\r\nb\\\r\nc}", "ab\rc"},
      {"plain text is text", "first line\r\nsecond", "first line\rsecond"},
      {"plain text in the code page", "\xD5\xC5\xC8\xFD", "张三"},
      {"the Unicode flavour's header", "{urtf1 abc}", "abc"},
      {"text after the document is not read", "{\\rtf1 a}b{c}", "a"},
      {"escaped braces are text in a symbol font too", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\{a\\}\\\\}",
       "{a}\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrvlRichDocument d;
    std::vector<std::string> errors;
    // Passing an errors vector makes Read report faults as lines in it instead of discarding them.
    d.Read(c.rtf, &errors);
    EXPECT_EQ(Plain(d), c.text);
    EXPECT_EQ(errors, std::vector<std::string>{});
  }
}

// The code-page fixture fixes font names and charsets, bold and size of the title, paragraph
// alignment and spacing, and colours switching within one line.
TEST(RtfReaderTest, CodePageFileFontsColoursSizesAndParagraphs) {
  TrvlRichDocument d;
  std::vector<std::string> errors;
  d.Read(ReadFixture("zh_codepage.rtf"), &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Plain(d), "荣誉证书\r授予 [Name] 同志特发此证\u2028以资鼓励\r");
  ASSERT_EQ(d.Fonts.size(), 2u);
  EXPECT_EQ(d.Fonts[0].Name, "宋体");
  EXPECT_EQ(d.Fonts[0].Charset, 134);
  const TrvlRichStyle& title = d.StyleAt(0);
  EXPECT_EQ(title.Style, fsBoldBit);
  EXPECT_EQ(title.Size, 16);
  EXPECT_EQ(d.ParaAt(0).Align, raCenter);
  // Space after is given in twips and divided by 15 here, so 200 twips give 13.33 layout units.
  EXPECT_DOUBLE_EQ(d.ParaAt(0).SpaceAfter, 200 / 15.0);
  const size_t name = Find(d, "Name");
  // StyleAt gives a font index, not a font, so the name is looked up in Fonts.
  EXPECT_EQ(d.Fonts[static_cast<size_t>(d.StyleAt(name).Font)].Name, "Arial");
  EXPECT_EQ(d.StyleAt(name).Style, 0);
  EXPECT_EQ(d.StyleAt(name).Size, 12);
  EXPECT_EQ(d.StyleAt(Find(d, "同志")).Color, clRed);
  EXPECT_EQ(d.StyleAt(Find(d, "特发")).Color, clBlack);
  EXPECT_EQ(d.ParaAt(name).Align, raJustify);
}

TEST(RtfReaderTest, UnicodeFileWithRareNameCharacters) {
  TrvlRichDocument d;
  std::vector<std::string> errors;
  d.Read(ReadFixture("zh_unicode.rtf"), &errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Plain(d), "张三 and 镕喆堃〇link\rRight\tend\r");
  EXPECT_EQ(d.Fonts[static_cast<size_t>(d.StyleAt(0).Font)].Name, "宋体");
  EXPECT_EQ(d.StyleAt(0).Size, 10.5);
  EXPECT_EQ(d.StyleAt(Find(d, "and")).Style, fsBoldBit);
  const TrvlRichStyle& rare = d.StyleAt(Find(d, "镕"));
  EXPECT_EQ(rare.Style, fsUnderlineBit);
  EXPECT_EQ(rare.Color, clBlue);
  EXPECT_EQ(d.ParaAt(Find(d, "Right")).Align, raRight);
  EXPECT_EQ(d.ParaAt(0).Align, raJustify);
}

// Hostile or broken input: an error line, what was read, and no crash, hang
// or unbounded allocation.
TEST(RtfReaderTest, MalformedInputGivesAnErrorAndKeepsWhatWasRead) {
  // Each malformed case must give exactly one error line and keep the text read before the fault.
  // A timing check guards against hangs. A \bin count past the end, or a negative one, skips
  // nothing, so "ab" survives. Groups nested 100000 deep are rejected, so only "a" and "c" outside
  // them remain.
  struct Case {
    const char* name;
    std::string rtf;
    const char* text;
    const char* error;
  } cases[] = {
      {"unbalanced braces", "{\\rtf1 abc{\\b def", "abcdef", "RTF: unbalanced braces: 2 groups not closed"},
      {"a \\bin count past the end", "{\\rtf1 ab\\bin99999999999 x}", "ab", "RTF: \\bin count past the end of the data"},
      {"a negative \\bin count", "{\\rtf1 ab\\bin-5 x}", "ab", "RTF: \\bin count past the end of the data"},
      {"nesting too deep", "{\\rtf1 a" + std::string(100000, '{') + "b" + std::string(100000, '}') + "c}", "ac",
       "RTF: groups nested too deeply"},
      {"a cut escape", "{\\rtf1 a\\'4", "a\x04", "RTF: unbalanced braces: 1 groups not closed"},
      {"a lone backslash at the end", "{\\rtf1 a\\", "a", "RTF: unbalanced braces: 1 groups not closed"},
  };
  // A new document and error list for each case keep the error count of one case apart from the
  // next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrvlRichDocument d;
    std::vector<std::string> errors;
    auto t0 = std::chrono::steady_clock::now();
    d.Read(c.rtf, &errors);
    // Five seconds is a generous limit that fails only on a hang or runaway work, not on ordinary
    // slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(Plain(d), c.text);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], c.error);
  }
  // Huge numbers everywhere are clamped.
  TrvlRichDocument d;
  d.Read("{\\rtf1\\fs999999999999\\uc999999\\u99999999 x\\li-99999999999\\cf99999999 y}");
  EXPECT_LE(d.StyleAt(0).Size, 1638);
}

// The fixture is read, written to RTF and read back. Text, and for every character its size,
// style, colour, font and paragraph, must come back the same. Fonts are compared by value because
// their indexes may differ between the two documents.
TEST(RtfWriterTest, WhatIsWrittenReadsBackTheSame) {
  TrvlRichDocument d;
  d.Read(ReadFixture("zh_unicode.rtf"));
  TrvlRichDocument again;
  std::vector<std::string> errors;
  again.Read(d.Write(), &errors);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(again.Text(), d.Text());
  for (size_t i = 0; i < d.Size(); ++i) {
    SCOPED_TRACE(i);
    const TrvlRichStyle &a = d.StyleAt(i), &b = again.StyleAt(i);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Style, b.Style);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(d.Fonts[static_cast<size_t>(a.Font)], again.Fonts[static_cast<size_t>(b.Font)]);
    EXPECT_EQ(d.ParaAt(i), again.ParaAt(i));
  }
}

TEST(RichSubstituteTest, ExpressionsAcrossStylesPlainAndRichValues) {
  TrvlRichDocument d;
  d.Read(ReadFixture("zh_codepage.rtf"));
  std::vector<std::string> asked;
  // The evaluator records each expression it is asked for and always answers "张三", so the test can
  // check which expressions were found and how often.
  auto eval = [&](const std::string& e) {
    asked.push_back(e);
    return std::string("张三");
  };
  // Only "[Name]" is asked for. The test expects other "[" and "]" characters in the fixture that
  // are in different styles from the name, and those are not treated as a pair.
  ASSERT_TRUE(SubstituteExpressions(d, "[", "]", eval));
  EXPECT_EQ(asked, (std::vector<std::string>{"Name"}));  // "[" and "]" in other styles than the name
  EXPECT_EQ(Plain(d), "荣誉证书\r授予 张三 同志特发此证\u2028以资鼓励\r");
  // The substituted value takes the style of the opening "[", not that of the expression text
  // inside it.
  EXPECT_EQ(d.Fonts[static_cast<size_t>(d.StyleAt(Find(d, "张三")).Font)].Name, "宋体");  // the style of "["

  TrvlRichDocument r;
  // "[[1]+1]" checks nesting: the outer brackets enclose "[1]+1", so that whole text is one
  // expression.
  r.Read("{\\rtf1 Dear [who], [x] and [[1]+1]\\par}");
  // A value that starts as RTF is read as rich text and keeps its bold run. Its trailing \par is
  // not carried over, since "Zhang San" is followed directly by ", ". A plain value has its CR LF
  // turned into a paragraph end, '\r'.
  auto rich = [](const std::string& e) {
    if (e == "who") return std::string("{\\rtf1 {\\b Zhang} San\\par}");
    if (e == "x") return std::string("a\r\nb");
    return "<" + e + ">";
  };
  ASSERT_TRUE(SubstituteExpressions(r, "[", "]", rich));
  EXPECT_EQ(Plain(r), "Dear Zhang San, a\rb and <[1]+1>\r");
  EXPECT_EQ(r.StyleAt(Find(r, "Zhang")).Style, fsBoldBit);
  EXPECT_EQ(r.StyleAt(Find(r, "San")).Style, 0);

  TrvlRichDocument none;
  none.Read("{\\rtf1 no expressions [here\\par}");
  const std::u16string before = none.Text();
  // An opening "[" with no closing "]" is not an expression, so SubstituteExpressions returns
  // false and the text is not changed.
  EXPECT_FALSE(SubstituteExpressions(none, "[", "]", rich));
  EXPECT_EQ(none.Text(), before);
}

class RichLayoutTest : public ::testing::Test {
 protected:
  FixedMeasurer measurer;
  MeasurerScope scope{measurer};
  TrvlRichLayout layout;
  // Lays out at the given width, draws into a 1000-high area at scale 1 and returns only the text
  // runs, one per drawn line fragment.
  std::vector<const TrvlCanvasOp*> Draw(const TrvlRichDocument& d, double width, TrvlRecordingCanvas& canvas) {
    layout.Layout(d, width);
    layout.Draw(canvas, {0, 0, width, 1000}, 1, 1);
    return canvas.OpsOf(TrvlCanvasOp::opText);
  }
};

// 12-point text: Latin characters 8 wide, Chinese 16, lines 16 high.
TEST_F(RichLayoutTest, WrapsAlignsAndStacksParagraphs) {
  TrvlRichDocument d;
  d.Read("{\\rtf1 aaa bbb ccc\\par\\pard\\qr dd\\par\\pard\\qc\\fs48 ee\\par\\pard\\qj\\plain ff gg hh ii\\par\\pard\\par}");
  TrvlRecordingCanvas canvas;
  // At width 60, "aaa bbb" takes 7 × 8 = 56, and adding " ccc" would need 88, so "ccc" wraps. The
  // final empty paragraph makes a seventh line, but it draws no run, which leaves six runs.
  auto runs = Draw(d, 60, canvas);
  // aaa bbb / ccc / dd (right) / ee (24 points, centred) / ff gg / hh ii / empty
  ASSERT_EQ(layout.LineCount(), 7);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_EQ(runs[0]->Text, u"aaa bbb");
  EXPECT_EQ(runs[1]->Text, u"ccc");
  // The baseline sits at 0.8 of the line height, so the second line's baseline is 16 + 12.8.
  EXPECT_DOUBLE_EQ(runs[1]->Points[0].Y, 16 + 12.8);
  EXPECT_EQ(runs[2]->Points[0].X, 60 - 16);
  // At 24 points, Latin characters are 16 wide, so "ee" is 32 wide and centring puts it at (60 −
  // 32) / 2 = 14. Its line is 32 high, giving a baseline at 48 + 25.6.
  EXPECT_EQ(runs[3]->Points[0].X, (60 - 32) / 2.0);
  EXPECT_DOUBLE_EQ(runs[3]->Points[0].Y, 48 + 25.6);  // a line as high as its largest font
  EXPECT_EQ(runs[4]->Text, u"ff gg");
  // Justification gives all the spare width to the space: "ff gg" is 40 wide, and the 20 left over
  // make the space 8 + 20 = 28. The last line of a paragraph stays unjustified.
  EXPECT_EQ(runs[4]->Advances, (std::vector<double>{8, 8, 28, 8, 8}));  // justified
  EXPECT_EQ(runs[5]->Advances, (std::vector<double>{8, 8, 8, 8, 8}));   // the last line is not
  // Six lines are 16 high and the 24-point line is 32 high, so the height is 96 + 32 = 128.
  EXPECT_DOUBLE_EQ(layout.Height(), 16 * 6 + 32);
}

TEST_F(RichLayoutTest, TabsLineBreaksIndentsAndChinese) {
  TrvlRichDocument d;
  // \deftab720 sets default tab stops every 720 twips, which is 48 units. \li300 indents by 20 and
  // \fi-150 pulls the first line back by 10.
  d.Read("{\\rtf1\\deftab720 a\\tab b\\line c\\par\\pard\\li300\\fi-150 \\u33635?\\u35465?\\u35777?\\u20070?\\par}");
  TrvlRecordingCanvas canvas;
  auto runs = Draw(d, 60, canvas);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1]->Text, u"b");
  EXPECT_EQ(runs[1]->Points[0].X, 48);  // the first default stop, half an inch
  EXPECT_EQ(runs[2]->Text, u"c");
  EXPECT_DOUBLE_EQ(runs[2]->Points[0].Y, 16 + 12.8);
  // Indent 20, first line 10: 50 wide for three characters, then 40 for two.
  EXPECT_EQ(runs[3]->Text, u"荣誉证");
  // The first line starts at 20 − 10 = 10, leaving 50. That holds three 16-wide characters (48)
  // but not a fourth, so the fourth wraps to the indent at 20.
  EXPECT_EQ(runs[3]->Points[0].X, 10);
  EXPECT_EQ(runs[4]->Text, u"书");
  EXPECT_EQ(runs[4]->Points[0].X, 20);
}

TEST_F(RichLayoutTest, RunsCarryFontSizeStyleAndColour) {
  TrvlRichDocument d;
  d.Read(ReadFixture("zh_unicode.rtf"));
  // Drawing into a 192-resolution canvas at scale 2 checks that the font size in a run stays in
  // points while the advances scale.
  TrvlRecordingCanvas canvas(192);
  layout.Layout(d, 400);
  layout.Draw(canvas, {0, 0, 800, 400}, 2, 2);
  const TrvlCanvasOp* rare = nullptr;
  for (const TrvlCanvasOp* op : canvas.OpsOf(TrvlCanvasOp::opText))
    if (op->Text == u"镕喆堃〇") rare = op;
  ASSERT_NE(rare, nullptr);
  EXPECT_EQ(rare->Font.Name, "宋体");
  EXPECT_EQ(rare->Font.Size, 10.5);  // 10.5 points at twice the resolution and scale
  EXPECT_EQ(rare->Font.Style, fsUnderlineBit);
  EXPECT_EQ(rare->Font.Color, clBlue);
  ASSERT_EQ(rare->Advances.size(), 4u);
  // Each advance is a layout width of 88 / 6.25 = 14.08 times the scale of 2.
  for (double a : rare->Advances) EXPECT_NEAR(a, 88 / 6.25 * 2, 1e-9);  // 14 layout pixels: 88 measuring pixels
  // Draw sets exactly one clip, for the drawing area.
  EXPECT_EQ(canvas.OpsOf(TrvlCanvasOp::opClip).size(), 1u);
}

using RichViewTest = ViewsTest;

// The report supplies Name and records which expressions it was asked for. FetchData substitutes
// into a copy, so RichText changes only while printing and AfterPrint restores the original bytes.
TEST_F(RichViewTest, FetchSubstitutesAndThePlainBytesStayWhenNothingIs) {
  TViewsReport report;
  report.Values = {{"Name", Variant("张三")}};
  auto* v = Add<TrvlRichView>(report, "Rich1", 0, 0, 300, 40);
  const std::string original = ReadFixture("zh_codepage.rtf");
  v->RichText = original;
  // BeforePrint must come before FetchData, and AfterPrint after it, because restoring RichText
  // depends on that pairing.
  v->BeforePrint();
  v->FetchData();
  EXPECT_NE(v->RichText, original);
  EXPECT_EQ(Plain(v->Document()), "荣誉证书\r授予 张三 同志特发此证\u2028以资鼓励\r");
  EXPECT_EQ(report.Asked, (std::vector<std::string>{"Name"}));
  v->AfterPrint();
  EXPECT_EQ(v->RichText, original);

  // Without expressions (or with them switched off) the bytes are not rewritten.
  const std::string unicode = ReadFixture("zh_unicode.rtf");
  v->RichText = unicode;
  v->BeforePrint();
  v->FetchData();
  // The Unicode fixture has no bracketed expression, so the bytes are left exactly as they were
  // and not rewritten through the writer.
  EXPECT_EQ(v->RichText, unicode);
  v->AfterPrint();
  v->RichText = original;
  // With AllowExpressions off, even the fixture that holds "[Name]" keeps its bytes.
  v->AllowExpressions = false;
  v->BeforePrint();
  v->FetchData();
  EXPECT_EQ(v->RichText, original);
  v->AfterPrint();
  EXPECT_TRUE(report.Errors.Empty());
}

TEST_F(RichViewTest, BoundToAFieldMeasuredDrawnAndReadingErrorsReported) {
  TViewsReport report;
  report.Fields["名单.Memo"] = TrvlFieldValue{Variant(), "", true, "{\\rtf1 aaa bbb ccc ddd\\par}"};
  // The view is 63 wide, and the gaps leave 60 for text, so "aaa bbb" (56) fits and "ccc ddd" goes
  // to a second line.
  auto* v = Add<TrvlRichView>(report, "Rich1", 10, 20, 63, 20);  // 60 wide inside the gaps
  v->DataSetName = "名单";
  v->DataField = "Memo";
  v->BeforePrint();
  v->FetchData();
  // Two lines of 16 plus 2 for the gaps.
  EXPECT_EQ(v->CalcHeight(), 2 * 16 + 2);
  TrvlRecordingCanvas canvas;
  v->Draw(&canvas, 1, 1, 0, 0);
  auto runs = canvas.OpsOf(TrvlCanvasOp::opText);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->Text, u"aaa bbb");
  // The text starts at the view's left of 10 plus a gap of 2, and its top is 20 plus 1, so the
  // first baseline is 21 + 12.8.
  EXPECT_EQ(runs[0]->Points[0].X, 12);
  EXPECT_DOUBLE_EQ(runs[0]->Points[0].Y, 21 + 12.8);
  v->AfterPrint();

  // With DataField cleared, the view reads its own RichText. The broken RTF still measures as the
  // two lines read before the fault, and the reading error is reported once in the report's error
  // list, prefixed with the view's name.
  v->DataField.clear();
  v->RichText = "{\\rtf1 broken {\\b text";
  EXPECT_EQ(v->CalcHeight(), 2 * 16 + 2);  // what was read: "broken" / "text"
  EXPECT_EQ(report.Errors.Lines(), std::vector<std::string>{"Rich1: RTF: unbalanced braces: 2 groups not closed"});
}

// View a is 34 high, which holds two 16-high lines plus the 2 of the gaps. The rest of its text
// flows into b, replacing b's own text, and b's expressions are switched off while it shows the
// flowed text.
TEST_F(RichViewTest, SplitAndFlowTo) {
  TViewsReport report;
  auto* a = Add<TrvlRichView>(report, "Rich1", 0, 0, 63, 34);  // two lines of 16 fit
  auto* b = Add<TrvlRichView>(report, "Rich2", 0, 50, 63, 100);
  const std::string text = "{\\rtf1 aaa bbb ccc ddd eee\\par fff\\par}";
  a->RichText = text;
  a->FlowTo = b;
  b->RichText = "{\\rtf1 own [x]}";
  a->BeforePrint();
  a->FetchData();
  b->BeforePrint();
  b->FetchData();
  // a keeps "aaa bbb" and "ccc ddd ". The remaining "eee" and paragraph "fff" go to b.
  EXPECT_EQ(Plain(a->Document()), "aaa bbb ccc ddd ");
  EXPECT_EQ(Plain(b->Document()), "eee\rfff\r");
  EXPECT_FALSE(b->AllowExpressions);
  a->AfterPrint();
  b->AfterPrint();
  // AfterPrint restores the bytes and the AllowExpressions setting of both views.
  EXPECT_EQ(a->RichText, text);
  EXPECT_EQ(b->RichText, "{\\rtf1 own [x]}");
  EXPECT_TRUE(b->AllowExpressions);

  // Everything fits: the bytes stay as they were; nothing fits: the whole
  // height is unused.
  a->StartSplit();
  // At a height of 10 not even one line fits, so all 10 is returned as unused and RichText is
  // emptied.
  EXPECT_DOUBLE_EQ(a->SplitAt(10), 10);
  EXPECT_EQ(a->RichText, "");
  // At 200, all four lines fit and 200 − 2 + 1 − 64 = 135 is returned unused. Since everything
  // fit, RichText keeps the original bytes.
  EXPECT_DOUBLE_EQ(a->SplitAt(200), 200 - 2 + 1 - 4 * 16);
  EXPECT_EQ(a->RichText, text);
}

}  // namespace
