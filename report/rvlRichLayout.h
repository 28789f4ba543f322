#pragma once
// Lays a rich text document out into lines of a given width and draws them:
// paragraphs with their alignment (justified lines spread over their
// blanks), indents and spacing, lines as high as their largest font, tabs to
// the document's default stops, and line breaks inside paragraphs.
// Measured like memo text: whole 600-dpi pixels through the text measurer.
#include <cstdint>
#include <vector>

#include "rvlCanvas.h"
#include "rvlMeasureCache.h"
#include "rvlRichText.h"

class TrvlRichLayout {
 public:
  // Lays `doc` out `width` layout pixels wide. The document must stay
  // unchanged while the layout is drawn.
  void Layout(const TrvlRichDocument& doc, double width);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  // Layout pixels from the top to the bottom of the last line (with the
  // spacing after its paragraph).
  double Height() const { return height_; }
  // Text offset where line i starts.
  size_t LineStart(int i) const { return lines_[static_cast<size_t>(i)].Start; }
  // How many lines lie wholly within `height` layout pixels.
  int LinesWithin(double height) const;
  double LineBottom(int i) const;

  // Draws the lines into `output` (device pixels), clipped to it.
  void Draw(TrvlCanvas& canvas, const TrvlRectF& output, double scaleX, double scaleY) const;

 private:
  struct Line {
    uint32_t Start = 0, End = 0;  // characters drawn: [Start, End)
    double Top = 0, Height = 0, Ascent = 0, After = 0;  // layout pixels; After: paragraph spacing below
  };
  TrvlFontSpec FontOf(const TrvlRichStyle& style) const;
  void AddLine(size_t start, size_t end, size_t terminator, double indent, double avail, int align, bool last);
  int32_t TabWidth(int32_t x) const;

  const TrvlRichDocument* doc_ = nullptr;
  std::vector<int32_t> adv_;  // per character, 600-dpi pixels (tabs filled in per line)
  std::vector<double> x_;     // per character: left edge in layout pixels, after alignment
  std::vector<double> w_;     // per character: width in layout pixels, with justification
  std::vector<Line> lines_;
  double y_ = 0, height_ = 0;
  int32_t tab_ = 300;
  mutable TrvlMeasureCache cache_;
  mutable std::u16string runText_;
  mutable std::vector<double> runAdv_;
};
