/*
 * Lays out a TrvlRichDocument and draws it. Layout measures every character once, in runs of equal
 * style, into adv_ as integer advances at kRatio times layout pixels. It then walks each
 * '\r'-ended paragraph, breaking lines greedily at the last blank or mid-word, and passes each
 * line to AddLine. AddLine sizes the line from its fonts, advances y_, and turns the advances into
 * per-character x_ and w_ in layout pixels after alignment and justification. Draw replays those
 * positions, scaled, as text runs. Layout must run before Draw, LinesWithin or LineBottom, and the
 * document it was given must outlive those calls.
 */
#include "rvlRichLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kRatio = TrvlMeasureCache::kRatio;
constexpr size_t kNone = static_cast<size_t>(-1);

// Control characters and the line separator take no width and are not drawn; tab is below 0x20
// too, but gets its width during line breaking.
bool Invisible(char16_t c) { return c < 0x20 || c == u'\u2028'; }
}  // namespace

TrvlFontSpec TrvlRichLayout::FontOf(const TrvlRichStyle& style) const {
  TrvlFontSpec f;
  const auto font = static_cast<size_t>(style.Font);
  // An index past the list leaves the spec's default name and charset; a negative Font converts to
  // a huge size_t and lands there as well.
  if (font < doc_->Fonts.size()) {
    f.Name = doc_->Fonts[font].Name;
    f.Charset = doc_->Fonts[font].Charset;
  }
  f.Size = style.Size;
  f.Style = style.Style;
  f.Color = style.Color;
  return f;
}

int32_t TrvlRichLayout::TabWidth(int32_t x) const {
  // Moves to the next multiple of tab_ strictly after x. With tab_ 300, x 250 gives 300 - 250 = 50
  // and x 300 gives 600 - 300 = 300, so a tab sitting on a stop jumps a whole stop. A negative x
  // aims at the first stop.
  const int32_t next = (std::max(x, 0) / tab_ + 1) * tab_;
  return next - x;
}

void TrvlRichLayout::AddLine(size_t start, size_t end, size_t terminator, double indent, double avail, int align,
                             bool last) {
  const std::u16string& t = doc_->Text();
  Line line;
  line.Start = static_cast<uint32_t>(start);
  line.End = static_cast<uint32_t>(end);
  // Height from the largest font on the line; an empty line takes its
  // paragraph mark's (or line break's) font.
  int32_t ascent = 0, descent = 0;
  // Queries metrics once per run of equal style rather than per character.
  auto measure = [&](size_t from, size_t to) {
    for (size_t i = from; i < to;) {
      const TrvlRichStyle& s = doc_->StyleAt(i);
      size_t j = i + 1;
      while (j < to && doc_->StyleAt(j) == s) ++j;
      int32_t a, d;
      cache_.VerticalMetrics(FontOf(s), a, d);
      ascent = std::max(ascent, a);
      descent = std::max(descent, d);
      i = j;
    }
  };
  // Measures the line's characters. An empty line measures its terminator (line separator or
  // '\r'), otherwise the document's last character; an empty document measures nothing.
  if (start < end) measure(start, end);
  else if (terminator < t.size()) measure(terminator, terminator + 1);
  else if (!t.empty()) measure(t.size() - 1, t.size());
  else measure(0, 0);
  // When nothing yielded metrics, the insertion style at start supplies them, so even an empty
  // document gets a line height.
  if (ascent == 0 && descent == 0) {
    cache_.VerticalMetrics(FontOf(doc_->InsertStyleAt(start)), ascent, descent);
  }
  line.Ascent = ascent / kRatio;
  line.Height = (ascent + descent) / kRatio;
  line.Top = y_;
  y_ += line.Height;

  // Horizontal positions: trailing blanks do not count for alignment.
  size_t trimmed = end;
  while (trimmed > start && t[trimmed - 1] == u' ') --trimmed;
  int64_t width = 0;
  size_t blanks = 0;
  for (size_t i = start; i < trimmed; ++i) {
    width += adv_[i];
    blanks += t[i] == u' ';
  }
  // free is leftover width in layout pixels, never negative. Right alignment shifts by all of it
  // and centre by half. Justify spreads it over the blanks before the trailing ones, but not on a
  // line ended by the paragraph mark or a line separator, since last stays true there. Example: 20
  // free pixels and 4 inner blanks add 5 to each blank.
  const double free = std::max(0.0, (avail - static_cast<double>(width)) / kRatio);
  double shift = align == raRight ? free : align == raCenter ? free / 2 : 0;
  const double extra = align == raJustify && !last && blanks > 0 ? free / static_cast<double>(blanks) : 0;
  double x = indent + shift;
  for (size_t i = start; i < end; ++i) {
    x_[i] = x;
    // Trailing blanks keep their natural width and still get positions.
    w_[i] = adv_[i] / kRatio + (i < trimmed && t[i] == u' ' ? extra : 0);
    x += w_[i];
  }
  lines_.push_back(line);
}

void TrvlRichLayout::Layout(const TrvlRichDocument& doc, double width) {
  doc_ = &doc;
  lines_.clear();
  y_ = height_ = 0;
  const std::u16string& t = doc.Text();
  const size_t n = t.size();
  adv_.assign(n, 0);
  x_.assign(n, 0);
  w_.assign(n, 0);
  // tab_ is DefaultTab, clamped to 1..10000, in kRatio units and at least 1, so TabWidth never
  // divides by zero.
  tab_ = std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::clamp(doc.DefaultTab, 1.0, 10000.0) * kRatio)));
  for (size_t i = 0; i < n;) {
    const TrvlRichStyle& s = doc.StyleAt(i);
    size_t j = i + 1;
    while (j < n && doc.StyleAt(j) == s) ++j;
    // Writes the run's advances straight into adv_ from position i.
    cache_.Advances(FontOf(s), std::u16string_view(t).substr(i, j - i), adv_.data() + i);
    i = j;
  }
  for (size_t i = 0; i < n; ++i)
    if (Invisible(t[i])) adv_[i] = 0;
  // Clamping keeps the scaled width finite and well inside int64.
  const int64_t W = std::llround(std::clamp(width, 0.0, 1e6) * kRatio);

  for (size_t ps = 0; ps < n;) {
    size_t pe = t.find(u'\r', ps);
    if (pe == std::u16string::npos) pe = n;
    const TrvlRichPara para = doc.ParaAt(std::min(ps, n - 1));
    y_ += para.SpaceBefore;
    size_t lineStart = ps;
    bool first = true;
    for (;;) {
      const double indent = para.LeftIndent + (first ? para.FirstIndent : 0);
      const int64_t indent600 = std::llround(indent * kRatio);
      const int64_t avail = W - indent600 - std::llround(para.RightIndent * kRatio);
      int64_t x = 0;
      // Defaults for a line that reaches the paragraph end: it ends at pe, '\r' is its terminator,
      // and next past pe ends the paragraph.
      size_t lastBlank = kNone, end = pe, next = pe + 1, terminator = pe;
      bool last = true;
      for (size_t i = lineStart;; ++i) {
        if (i == pe) break;
        const char16_t c = t[i];
        if (c == u'\u2028') {
          end = terminator = i;
          next = i + 1;
          break;
        }
        int32_t w = adv_[i];
        // A tab's width depends on where it lands, so it is computed here from the pen position
        // including the indent. It is capped at 1<<30 to fit int32 and stored in adv_ for AddLine.
        if (c == u'\t') w = adv_[i] = TabWidth(static_cast<int32_t>(std::min<int64_t>(indent600 + x, 1 << 30)));
        // Breaks only before an overflowing non-blank and never at the line's first character, so
        // each line holds at least one character and blanks may hang past the edge. Breaking at a
        // blank leaves that blank out of both lines; with no earlier blank, the word is cut at i.
        if (c != u' ' && x + w > avail && i > lineStart) {
          if (lastBlank != kNone && lastBlank > lineStart) {
            end = lastBlank;
            next = lastBlank + 1;
          } else {
            end = next = i;
          }
          // kNone means there is no mark to measure for an empty line, and last false lets
          // justification apply.
          terminator = kNone;
          last = false;
          break;
        }
        if (c == u' ') lastBlank = i;
        x += w;
      }
      AddLine(lineStart, end, terminator, indent, static_cast<double>(avail), para.Align, last);
      if (next > pe) break;
      lineStart = next;
      first = false;
    }
    lines_.back().After = para.SpaceAfter;
    y_ += para.SpaceAfter;
    ps = pe + 1;
  }
  height_ = y_;
}

double TrvlRichLayout::LineBottom(int i) const {
  const Line& l = lines_[static_cast<size_t>(i)];
  return l.Top + l.Height;
}

// Counts the leading lines that fit and stops at the first that does not; the 1e-9 lets a line
// ending exactly at height count despite rounding.
int TrvlRichLayout::LinesWithin(double height) const {
  int k = 0;
  while (k < LineCount() && LineBottom(k) <= height + 1e-9) ++k;
  return k;
}

void TrvlRichLayout::Draw(TrvlCanvas& canvas, const TrvlRectF& output, double scaleX, double scaleY) const {
  if (!doc_ || lines_.empty()) return;
  const std::u16string& t = doc_->Text();
  // Font sizes are scaled by 96/dpi; a canvas reporting no dpi counts as 96.
  const double dpi = canvas.Dpi() > 0 ? canvas.Dpi() : 96;
  canvas.Save();
  canvas.ClipRect(output);
  for (const Line& line : lines_) {
    const double baseline = output.Top + (line.Top + line.Ascent) * scaleY;
    for (size_t i = line.Start; i < line.End;) {
      if (Invisible(t[i])) {
        ++i;
        continue;
      }
      const TrvlRichStyle& s = doc_->StyleAt(i);
      runText_.clear();
      runAdv_.clear();
      size_t j = i;
      // A run ends at a style change or an invisible character; each character's advance comes
      // from w_, so justification and tab widths survive drawing.
      for (; j < line.End && !Invisible(t[j]) && doc_->StyleAt(j) == s; ++j) {
        runText_.push_back(t[j]);
        runAdv_.push_back(w_[j] * scaleX);
      }
      TrvlFontSpec f = FontOf(s);
      f.Size = s.Size * scaleY * 96 / dpi;
      canvas.SetFont(f);
      canvas.TextRun({output.Left + x_[i] * scaleX, baseline}, runText_, runAdv_);
      i = j;
    }
  }
  canvas.Restore();
}
