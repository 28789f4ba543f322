// Drawing of laid-out text: line placement by rotation and vertical
// alignment, horizontal alignment and justification, the fitting of
// 600-dpi widths to device pixels, and right-to-left reading order.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvlDrawText.h"

namespace {

enum { haLeft_, haRight_, haCenter_, haBlock_ };  // TrvlHAlign
enum { vaTop_, vaBottom_, vaCenter_ };           // TrvlVAlign

void SpreadRest(uint64_t units, double* slots, size_t count, double sign) {
  if (units == 0 || count == 0) return;
  const size_t half = std::max<size_t>(1, count / 2);
  if (units == 1) {
    slots[half - 1] += sign;  // the last slot of the first half
    return;
  }
  SpreadRest(units / 2, slots, half, sign);
  SpreadRest(units - units / 2, slots + half, count - half, sign);
}

// Cosine and sine of the rotation, exact at the right angles.
void CosSin(int degrees, double& c, double& s) {
  switch (degrees) {
    case 0: c = 1, s = 0; return;
    case 90: c = 0, s = 1; return;
    case 180: c = -1, s = 0; return;
    case 270: c = 0, s = -1; return;
    default: {
      const double r = degrees * std::numbers::pi / 180;
      c = std::cos(r);
      s = std::sin(r);
    }
  }
}

// Characters of right-to-left scripts (Hebrew, Arabic and their neighbours).
bool IsRightToLeft(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}
// Blanks and punctuation take the direction of what surrounds them.
bool IsNeutral(char16_t c) {
  return c < u'0' || (c > u'9' && c < u'A') || (c > u'Z' && c < u'a') || (c > u'z' && c < 0x00C0) ||
         (c >= 0x2000 && c <= 0x206F) || c == 0x3000;
}

}  // namespace

void SpreadUnits(int64_t units, size_t count, double* slots) {
  if (count == 0 || units == 0) return;
  const double sign = units < 0 ? -1 : 1;
  uint64_t u = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  if (u >= count) {
    const double each = sign * static_cast<double>(u / count);
    for (size_t i = 0; i < count; ++i) slots[i] += each;
    u %= count;
  }
  SpreadRest(u, slots, count, sign);
}

// Visual order of a right-to-left line into order_: the line runs from the
// right, and a stretch of left-to-right characters (with the blanks and
// punctuation between them) keeps its own order inside.
void TrvlDrawText::VisualOrder(size_t start, size_t length) {
  order_.clear();
  const char16_t* t = text_.data() + start;
  // Segments in logical order, appended reversed below. Surrogate pairs
  // count as left-to-right, so a pair always stays within one segment.
  auto& segs = segments_;
  segs.clear();
  for (size_t i = 0; i < length;) {
    if (IsRightToLeft(t[i]) || IsNeutral(t[i])) {
      segs.emplace_back(static_cast<uint32_t>(i), 1);
      ++i;
      continue;
    }
    size_t last = i, k = i;
    while (k < length && !IsRightToLeft(t[k])) {
      if (!IsNeutral(t[k])) last = k;
      ++k;
    }
    segs.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(last + 1 - i));
    i = last + 1;
  }
  for (auto it = segs.rbegin(); it != segs.rend(); ++it)
    for (uint32_t k = 0; k < it->second; ++k) order_.push_back(it->first + k);
}

// Where the first line starts, the available width and the line advance;
// fills lineShare_ with what each advance gets of the rounding difference.
TrvlDrawText::Placement TrvlDrawText::Place(int vAlign) {
  Placement p;
  const size_t n = lines_.size();
  const double fh600 = FontHeight600();
  const double spacing = EffectiveLineSpacing();
  const double count = static_cast<double>(n);
  // The ideal height of all lines on the device, and the line advance in
  // whole pixels; the difference is spread over the advances.
  const double total = std::round((spacing * kRatio * count + fh600 * count) / kRatio * scaleY_);
  p.Advance = std::round(fh600 / kRatio * scaleY_) + std::round(spacing * scaleY_);
  lineShare_.assign(n, 0);
  if (opts_.Wysiwyg && n > 1) SpreadUnits(std::llround(total - count * p.Advance), n - 1, lineShare_.data());

  const int rot = opts_.Rotation;
  CosSin(rot, p.Cos, p.Sin);
  const double O = output_.Left, R = output_.Top, Q = output_.Right, P = output_.Bottom;
  double height;
  switch (rot) {
    case 0: p.X = O, p.Y = R, p.Width = Q - O, height = P - R; break;
    case 90: p.X = O, p.Y = P, p.Width = P - R, height = Q - O; break;
    case 180: p.X = Q, p.Y = P, p.Width = Q - O, height = P - R; break;
    case 270: p.X = Q, p.Y = R, p.Width = P - R, height = Q - O; break;
    default: {
      const double ac = std::fabs(p.Cos), as = std::fabs(p.Sin);
      double w = std::round((Q - O - as * total) / ac);
      if (!std::isfinite(w) || w < 0) w = 0;
      p.Width = w = std::min(w, 1e7);
      if (rot < 90) {
        p.X = O, p.Y = std::round(as * w) + R;
        height = total + P - p.Y - std::round(ac * total);
      } else if (rot < 180) {
        p.X = std::round(ac * w) + O, p.Y = P;
        height = total + P - R - std::round(ac * total + as * w);
      } else if (rot < 270) {
        p.X = Q, p.Y = P - std::round(as * w);
        height = total + p.Y - R - std::round(ac * total);
      } else {
        p.X = std::round(as * total) + O, p.Y = R;
        height = total + P - R - std::round(as * w + ac * total);
      }
    }
  }
  const double free = height - total;
  const double shift = vAlign == vaBottom_ ? free : vAlign == vaCenter_ ? free / 2 : 0;
  if (rot % 90 == 0) {
    p.X += std::round(shift * p.Sin);
    p.Y += std::round(shift * p.Cos);
  } else {
    p.Y += rot > 90 && rot < 270 ? -std::round(shift) : std::round(shift);
  }
  return p;
}

void TrvlDrawText::DrawLines(TrvlCanvas& canvas, int hAlign, int vAlign) {
  if (lines_.empty()) return;
  Placement p = Place(vAlign);
  if (opts_.Clipped) {
    canvas.Save();
    canvas.ClipRect(output_);
  }
  for (size_t k = 0; k < lines_.size(); ++k) {
    const uint8_t flags = lines_[k].Flags;
    int align = hAlign;
    const double indent =
        (flags & pfFirst) && (hAlign == haLeft_ || hAlign == haBlock_) ? std::round(paragraphGap_ * scaleX_) : 0;
    if (hAlign == haBlock_ && (flags & pfLast)) align = opts_.RTLReading ? haRight_ : haLeft_;
    DrawLine(canvas, k, align, p.X + indent * p.Cos, p.Y - indent * p.Sin, p.Width - indent);
    const double a = p.Advance + lineShare_[k];
    p.Y += std::round(a * p.Cos);
    p.X += std::round(a * p.Sin);
  }
  if (opts_.Clipped) canvas.Restore();
}

void TrvlDrawText::DrawUnderlines(TrvlCanvas& canvas, int vAlign, const TrvlPenSpec& pen) {
  if (lines_.empty() || opts_.Rotation != 0) return;
  Placement p = Place(vAlign);
  // Under the descent, halfway into the spacing below the line.
  const double below =
      std::round((FontHeight600() / kRatio + std::max(EffectiveLineSpacing(), 0.0) / 2) * scaleY_);
  canvas.SetPen(pen);
  for (size_t k = 0; k < lines_.size(); ++k) {
    canvas.Line({output_.Left, p.Y + below}, {output_.Right, p.Y + below});
    p.Y += p.Advance + lineShare_[k];
  }
}

void TrvlDrawText::DrawLine(TrvlCanvas& canvas, size_t index, int align, double x, double y, double width) {
  const LineRec& line = lines_[index];
  const size_t n = line.Length;
  if (n == 0) return;
  const char16_t* text = text_.data() + line.Start;
  const TrvlHTMLTag* tags = tags_.data() + line.Start;
  const int32_t* adv = advances_.data() + line.Start;

  // Widths at 600 dpi (f) and in device pixels (m), both with spacing.
  const double sp600 = std::round(charSpacing_ * kRatio);
  const double spDev = std::round(charSpacing_ * scaleX_);
  devAdv_.resize(n);
  double f = 0, m = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool reduced = tags[i].Reduced;
    f += adv[i] + (reduced ? std::round(sp600 / 1.5) : sp600);
    devAdv_[i] = std::round(adv[i] * scaleX_ / kRatio) + (reduced ? std::round(spDev / 1.5) : spDev);
    m += devAdv_[i];
  }
  const double ideal = opts_.Wysiwyg ? (f - sp600) / kRatio * scaleX_ : m - spDev;
  const double free = width - ideal;
  double pos = 0;
  int64_t correction = std::llround(ideal + spDev - m);
  const int rot = opts_.Rotation;
  switch (align) {
    case haRight_: {
      const bool slanted = (fontStyle_ & (fsBoldBit | fsItalicBit)) && rot == 0;
      pos = std::round(free) + 1 - (slanted ? 2 : 1);
      break;
    }
    case haCenter_: pos = std::round(free / 2); break;
    case haBlock_: {
      size_t gaps = 0;
      for (size_t i = 0; i < n; ++i) gaps += text[i] == u' ' || text[i] == u'\u00A0';
      if (gaps == 0) break;  // a line without blanks stays left aligned
      const int64_t e = std::llround(std::fabs(width) + spDev - m);
      const int64_t g = static_cast<int64_t>(gaps);
      int64_t q = e / g, r = e % g;
      if (r < 0) r += g, --q;  // floor division: the gaps still add up to e
      int64_t k = 0;
      for (size_t i = 0; i < n; ++i)
        if (text[i] == u' ' || text[i] == u'\u00A0') devAdv_[i] += static_cast<double>(q + (k++ < r ? 1 : 0));
      correction = 0;
      break;
    }
    default: break;
  }
  if (correction != 0) SpreadUnits(correction, n, devAdv_.data());

  double c, s;
  CosSin(rot, c, s);
  if (opts_.RTLReading) VisualOrder(line.Start, n);
  auto logical = [&](size_t v) { return opts_.RTLReading ? order_[v] : v; };
  const double dpi = canvas.Dpi() > 0 ? canvas.Dpi() : kScreenPPI;
  // One run per stretch of characters drawn alike (in visual order).
  for (size_t v = 0; v < n;) {
    const TrvlHTMLTag& tag = tags[logical(v)];
    runText_.clear();
    runAdv_.clear();
    bool visible = (tag.FontStyle & (fsUnderlineBit | fsStrikeOutBit)) != 0;
    size_t w = v;
    for (; w < n && tags[logical(w)].SameLook(tag); ++w) {
      const size_t i = logical(w);
      runText_.push_back(text[i]);
      runAdv_.push_back(devAdv_[i]);
      visible = visible || text[i] != u' ';
    }
    double runWidth = 0;
    for (double a : runAdv_) runWidth += a;
    if (visible) {
      int32_t ascent, descent;
      if (tag.FontSize == fontSize_) {
        // A run of the text's own size stands on the line's baseline, also
        // when its style is drawn by another face (bold 宋体).
        FontHeight600();
        ascent = fontAscent_;
      } else {
        TrvlFontSpec measure = MeasureFont(tag.FontStyle);
        measure.Size = tag.FontSize;
        cache_.VerticalMetrics(measure, ascent, descent);
      }
      // Smaller runs hang from the line's top, so a superscript sits high;
      // a subscript is moved down by its size.
      double down = ascent / kRatio * scaleY_ + (tag.Lowered ? std::round(tag.FontSize * scaleY_) : 0);
      canvas.SetFont(RunFont(tag, tag.FontSize * scaleY_ * kScreenPPI / dpi));
      canvas.TextRun({x + pos * c + down * s, y - pos * s + down * c}, runText_, runAdv_);
    }
    pos += runWidth;
    v = w;
  }
}
