#pragma once
// The text layout of text views: wraps lines (optionally hyphenating), turns
// the small tag set into style runs, computes the height and width a text
// needs, splits a text that does not fit into the part that fits and the
// rest, and draws lines with alignment, justification, rotation, line and
// character spacing.
//
// Layout does not depend on the output device: every character is measured
// in whole 600-dpi pixels through the installed text measurer, and lines
// break where those widths say, so a text wraps the same way on screen, in
// built pages, in PDF and on paper. Only the final advances are fitted to the
// device's pixels when drawing.
//
// Call order of a text view: Lock (TrvlDrawTextLock); SetFont; SetOptions;
// SetSpacing; SetRects; SetText; then DrawLines, TextHeight, TextWidth,
// UnusedSpace, LineHeight, TakeOverflow, KeptText as needed.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvlCanvas.h"
#include "rvlHTMLTags.h"
#include "rvlMeasureCache.h"

class TrvlFont;
class TWideStrings;

// Paragraph flags of wrapped lines.
enum TrvlParaFlag : uint8_t { pfFirst = 1, pfLast = 2 };

struct TrvlDrawTextOptions {
  bool WordWrap = true;
  bool AllowTags = false;
  int Rotation = 0;  // degrees counter-clockwise, any value (kept modulo 360)
  bool Wysiwyg = true;
  bool Clipped = true;
  bool WordBreak = false;
  bool RTLReading = false;
};

class TrvlDrawText {
 public:
  static constexpr double kMeasurePPI = 600, kScreenPPI = 96;
  static constexpr double kRatio = kMeasurePPI / kScreenPPI;  // 6.25
  // A line is never lower than one measuring pixel, whatever LineSpacing says.
  static constexpr double kMinLineHeight = 1 / kRatio;

  // The one lock of all text layout: text views may be laid out from more
  // than one thread, and a view's layout is a sequence of calls.
  static std::recursive_mutex& Mutex();
  // The instance text views use (under the lock).
  static TrvlDrawText& Shared();

  void SetFont(const TrvlFont& font);
  void SetFont(const std::string& name, double size, int style, TColor color, int charset = 1);
  // Changes only the size of the font set (points; a text shrunk to fit its
  // box has half points).
  void SetFontSize(double points);
  double FontSize() const { return fontSize_; }
  void SetOptions(const TrvlDrawTextOptions& options);
  void SetSpacing(double lineSpacing, double charSpacing, double paragraphGap);
  // `layout`: the rectangle the text is laid out in, layout pixels; `output`:
  // where it is drawn, device pixels (also the clip); scales: device pixels
  // per layout pixel.
  void SetRects(const TrvlRectF& layout, const TrvlRectF& output, double scaleX, double scaleY);
  // Lays the lines out; an empty line counts as one blank.
  void SetText(const TWideStrings& lines);
  // The same for a text whose lines end with CR LF, CR, LF or U+2028.
  void SetText(std::u16string_view text);
  // After SetText of a part of a split text: a part that starts inside a
  // paragraph loses the indent of its first line, one that ends inside a
  // paragraph keeps its last line justified.
  void ClearParaFlags(bool startsInside, bool endsInside);

  // --- results (layout pixels)
  int LineCount() const { return static_cast<int>(lines_.size()); }
  std::u16string_view Line(int i) const;
  int LineFlags(int i) const { return lines_[static_cast<size_t>(i)].Flags; }
  // Style records of line i, one per character.
  const TrvlHTMLTag* LineTags(int i) const { return tags_.data() + lines_[static_cast<size_t>(i)].Start; }
  // The line's measured width with character spacing (no paragraph gap).
  double LineWidth(int i) const;
  double LineHeight() const;
  double TextHeight() const;
  double TextWidth() const;
  // Room left below the lines that fit into the layout rectangle: 0 when
  // not even one fits, 0.0001 for an exact fit.
  double UnusedSpace() const;
  // Keeps the lines that fit into the layout rectangle and answers the text
  // of the rest (with tags: starting with the style it had);
  // `continuesParagraph` says the cut fell inside a paragraph.
  std::u16string TakeOverflow(bool& continuesParagraph);
  // The source text (lines ending with CR LF), after TakeOverflow the part kept.
  const std::u16string& KeptText() const { return flat_; }

  // Draws the lines into the output rectangle.
  void DrawLines(TrvlCanvas& canvas, int hAlign, int vAlign);
  // A line under every text line across the output rectangle (unrotated
  // text only), placed as DrawLines places the lines.
  void DrawUnderlines(TrvlCanvas& canvas, int vAlign, const TrvlPenSpec& pen);

 private:
  struct LineRec {
    uint32_t Start = 0, Length = 0;  // in text_, tags_ and advances_
    int64_t Width = 0;               // 600-dpi pixels without character spacing
    uint8_t Flags = 0;
    bool Hyphen = false;             // ends with a hyphen the wrapping added
  };

  void BeginText();
  void AddSourceLine(std::u16string_view line);
  void WrapLine(int64_t maxWidth, int32_t spacing, int64_t firstWidth);
  // Per-character widths of the work line in 600-dpi pixels: lineAdv_
  // without spacing, cum_ cumulative with `spacing`.
  void MeasureWorkLine(int32_t spacing);
  void AddLine(size_t start, size_t length, bool hyphen);
  // Length of the piece of the word at `start` that may stand before a
  // hyphen when character `overflow` does not fit; 0 for none.
  size_t HyphenPiece(size_t start, size_t overflow) const;
  TrvlFontSpec MeasureFont(int style) const;
  TrvlFontSpec RunFont(const TrvlHTMLTag& tag, double pointSize) const;
  int32_t FontHeight600() const;
  double EffectiveLineSpacing() const;
  std::u16string StylePrefix(const TrvlHTMLTag& tag) const;

  // Drawing (rvlDrawTextPaint.cpp).
  struct Placement {
    double X = 0, Y = 0;  // top of the first line, along the rotation
    double Width = 0;     // available line width
    double Advance = 0;   // from one line to the next, whole pixels
    double Cos = 1, Sin = 0;
  };
  Placement Place(int vAlign);
  void DrawLine(TrvlCanvas& canvas, size_t index, int align, double x, double y, double width);
  void VisualOrder(size_t start, size_t length);

  // font
  std::string fontName_ = "Arial";
  double fontSize_ = 10;
  int fontStyle_ = 0, fontCharset_ = 1;
  TColor fontColor_ = clBlack;
  // options, spacing, rectangles
  TrvlDrawTextOptions opts_;
  double lineSpacing_ = 2, charSpacing_ = 0, paragraphGap_ = 0;
  TrvlRectF layout_{0, 0, 10000, 10000}, output_{0, 0, 10000, 10000};
  double scaleX_ = 1, scaleY_ = 1;
  // the laid-out text
  TrvlHTMLTagsList runs_;
  std::u16string flat_;
  std::u16string text_;               // wrapped lines one after the other
  std::vector<TrvlHTMLTag> tags_;     // one per character of text_
  std::vector<int32_t> advances_;     // one per character of text_, 600-dpi pixels
  std::vector<LineRec> lines_;
  mutable int32_t fontHeight_ = -1;   // measuring font height, 600-dpi pixels
  mutable int32_t fontAscent_ = 0;
  // work buffers, reused from text to text
  std::u16string lineText_;
  std::vector<TrvlHTMLTag> lineTags_;
  std::vector<int32_t> lineAdv_;
  std::vector<int64_t> cum_;
  std::vector<double> devAdv_;
  std::vector<uint32_t> order_;
  std::vector<std::pair<uint32_t, uint32_t>> segments_;
  std::vector<double> lineShare_;
  std::u16string runText_;
  std::vector<double> runAdv_;
  mutable TrvlMeasureCache cache_;
};

// The lock of all text layout, for one view's sequence of calls.
class TrvlDrawTextLock {
 public:
  TrvlDrawTextLock() : lock_(TrvlDrawText::Mutex()) {}

 private:
  std::lock_guard<std::recursive_mutex> lock_;
};

// Break points of a word (positions after which a hyphen may stand, 1-based)
// by the syllable rules for Cyrillic letters; none for words shorter than 4.
std::vector<int> HyphenPositions(std::u16string_view word);

// Spreads `units` (negative: -1 per unit) over `count` slots, adding to
// slots[0 .. count): every slot first gets units / count, the rest go one
// each to slots chosen by halving the range.
void SpreadUnits(int64_t units, size_t count, double* slots);
