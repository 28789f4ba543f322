/*
 * Lays out text for text views. Each source line is parsed by runs_ into characters with one style
 * tag each, measured in 600-dpi pixels, and wrapped (optionally with Cyrillic hyphenation) into
 * LineRec entries that point into the shared buffers text_, tags_ and advances_. All result
 * queries and TakeOverflow read only those buffers, so font, options, spacing and rectangles must
 * be set before SetText. The work buffers lineText_, lineTags_, lineAdv_ and cum_ hold one source
 * line at a time. The font height is cached until SetFont or SetFontSize clears it.
 */
#include "rvlDrawText.h"

#include <algorithm>
#include <cmath>

#include "rvlClass.h"
#include "rvlUnicodeUtils.h"

namespace {

// Converts layout pixels to 600-dpi pixels and rounds half away from zero: 10 layout pixels become
// 62.5, which rounds to 63.
int64_t Round600(double layoutPixels) { return std::llround(layoutPixels * TrvlDrawText::kRatio); }

// Cyrillic letters by syllable class, on upper-case letters.
bool IsVowel(char16_t c) {
  switch (c) {
    case u'А': case u'Е': case u'Ё': case u'И': case u'О': case u'У': case u'Ы': case u'Э': case u'Ю': case u'Я':
      return true;
    default: return false;
  }
}
bool IsSign(char16_t c) { return c == u'Ь' || c == u'Ъ'; }
// The range Б..Я in code-point order also contains the signs Ь and Ъ, so this test counts them as
// consonants. Ё lies outside the range and is handled by IsVowel.
bool IsConsonant(char16_t c) { return c >= u'Б' && c <= u'Я' && !IsVowel(c); }
char16_t UpperCyrillic(char16_t c) {
  // Lower-case а..я sits 0x20 above А..Я. ё lies outside that block and is mapped on its own.
  // Every other character, Latin included, is returned unchanged.
  if (c >= u'а' && c <= u'я') return static_cast<char16_t>(c - 0x20);
  if (c == u'ё') return u'Ё';
  return c;
}
// HyphenPiece uses these characters to find where the overflowing word ends.
bool IsWordEnd(char16_t c) { return c == u' ' || c == u'.' || c == u',' || c == u'-' || c == u';'; }

// Words are looked at up to this far past the character that overflowed,
// so hyphenating a pathological run of letters stays linear.
constexpr size_t kMaxWordTail = 256;

}  // namespace

// ------------------------------------------------------------- hyphenation

std::vector<int> HyphenPositions(std::u16string_view word) {
  std::vector<int> out;
  const size_t n = word.size();
  // Words with fewer than 4 letters get no break positions at all.
  if (n < 4) return out;
  auto at = [&](size_t k) { return k < n ? UpperCyrillic(word[k]) : u'\0'; };
  // vowelsBefore[k]: vowels among the first k letters.
  std::vector<int> vowelsBefore(n + 1, 0);
  // These prefix counts let each candidate check for vowels on both sides in constant time.
  for (size_t k = 0; k < n; ++k) vowelsBefore[k + 1] = vowelsBefore[k] + (IsVowel(at(k)) ? 1 : 0);
  // Worked example, МАМА: k=1 (М|А) is not a candidate. k=2 (А|М, and at(3) is А, not a doubled М)
  // is a candidate with one vowel on each side, so 2 is kept. k=3 is rejected. The result is
  // МА-МА.
  for (size_t k = 1; k < n; ++k) {  // a break after letter k (1-based): between at(k-1) and at(k)
    char16_t l = at(k - 1), next = at(k);
    bool candidate = false;
    // A break is a candidate between a consonant and a following non-vowel non-sign, or after a
    // vowel. The vowel case excludes a break before Й and before a doubled consonant that precedes
    // a vowel. Reading past the end gives '\0', which matches no rule.
    if (IsConsonant(l) && !IsVowel(next) && !IsSign(next)) candidate = true;
    else if (IsVowel(l) && next != u'Й' && !(IsConsonant(next) && at(k + 1) == next && IsVowel(at(k + 2))))
      candidate = true;
    if (!candidate) continue;
    // Each side must be longer than one letter and must hold at least one vowel.
    bool headOk = k > 1 && vowelsBefore[k] > 0;
    bool tailOk = n - k > 1 && vowelsBefore[n] - vowelsBefore[k] > 0;
    if (headOk && tailOk) out.push_back(static_cast<int>(k));
  }
  return out;
}

size_t TrvlDrawText::HyphenPiece(size_t start, size_t overflow) const {
  if (start >= overflow) return 0;
  // A piece needs a vowel of its own: most text (Chinese, Latin) has none
  // and is done here.
  bool vowel = false;
  // The scan stops at the first vowel, so text with no Cyrillic vowel costs one pass and no
  // allocation.
  for (size_t i = start; i < overflow && !vowel; ++i) vowel = IsVowel(UpperCyrillic(lineText_[i]));
  if (!vowel) return 0;
  size_t end = overflow;
  // The word's tail is searched at most kMaxWordTail characters past the overflow, and never past
  // the line.
  const size_t limit = std::min(lineText_.size(), overflow + kMaxWordTail);
  while (end < limit && !IsWordEnd(lineText_[end])) ++end;
  std::vector<int> breaks = HyphenPositions(std::u16string_view(lineText_).substr(start, end - start));
  size_t best = 0;
  // Positions come in ascending order, so the last one below overflow - start gives the longest
  // piece whose characters all fit.
  for (int k : breaks)
    if (static_cast<size_t>(k) < overflow - start) best = static_cast<size_t>(k);
  return best;
}

// ------------------------------------------------------------------ set-up

std::recursive_mutex& TrvlDrawText::Mutex() {
  // Both statics are created on first use. Shared is a single instance, used only while Mutex is
  // held.
  static std::recursive_mutex mutex;
  return mutex;
}

TrvlDrawText& TrvlDrawText::Shared() {
  static TrvlDrawText shared;
  return shared;
}

void TrvlDrawText::SetFont(const TrvlFont& font) {
  SetFont(font.Name(), font.Size(), static_cast<int>(font.Style()), static_cast<TColor>(font.Color()),
          font.Charset());
}

void TrvlDrawText::SetFont(const std::string& name, double size, int style, TColor color, int charset) {
  fontName_ = name;
  fontSize_ = size;
  fontStyle_ = style;
  fontColor_ = color;
  fontCharset_ = charset;
  // -1 marks the cached height as stale, so FontHeight600 measures again.
  fontHeight_ = -1;
}

void TrvlDrawText::SetFontSize(double points) {
  // Non-finite, non-positive or unchanged sizes are ignored, which keeps the cached height.
  if (!std::isfinite(points) || points <= 0 || points == fontSize_) return;
  fontSize_ = points;
  fontHeight_ = -1;
}

void TrvlDrawText::SetOptions(const TrvlDrawTextOptions& options) {
  opts_ = options;
  opts_.Rotation %= 360;
  // C++ % keeps the sign of the left operand: -90 % 360 is -90, which becomes 270.
  if (opts_.Rotation < 0) opts_.Rotation += 360;
}

void TrvlDrawText::SetSpacing(double lineSpacing, double charSpacing, double paragraphGap) {
  // Values of a damaged template must not turn layout into NaN arithmetic.
  auto finite = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : 0.0; };
  lineSpacing_ = finite(lineSpacing);
  charSpacing_ = finite(charSpacing);
  paragraphGap_ = finite(paragraphGap);
}

void TrvlDrawText::SetRects(const TrvlRectF& layout, const TrvlRectF& output, double scaleX, double scaleY) {
  // Sizes of a damaged template stay within what whole-number arithmetic
  // on 600-dpi pixels holds.
  auto clampRect = [](const TrvlRectF& r, double limit) {
    auto c = [limit](double v) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0; };
    return TrvlRectF{c(r.Left), c(r.Top), c(r.Right), c(r.Bottom)};
  };
  // NaN or infinite coordinates become 0. A scale that is non-finite or not positive falls back to
  // 1, and any scale is capped at 1e4.
  layout_ = clampRect(layout, 1e7);
  output_ = clampRect(output, 1e9);
  scaleX_ = std::isfinite(scaleX) && scaleX > 0 ? std::min(scaleX, 1e4) : 1;
  scaleY_ = std::isfinite(scaleY) && scaleY > 0 ? std::min(scaleY, 1e4) : 1;
}

TrvlFontSpec TrvlDrawText::MeasureFont(int style) const {
  TrvlFontSpec f;
  f.Name = fontName_;
  f.Size = fontSize_;
  // Only bold and italic change advances, so measuring ignores underline and strike-out, and those
  // runs share one measurement.
  f.Style = style & (fsBoldBit | fsItalicBit);
  f.Charset = fontCharset_;
  return f;
}

TrvlFontSpec TrvlDrawText::RunFont(const TrvlHTMLTag& tag, double pointSize) const {
  TrvlFontSpec f;
  f.Name = fontName_;
  f.Size = pointSize;
  f.Style = tag.FontStyle;
  f.Charset = fontCharset_;
  f.Color = tag.FontColor;
  f.Rotation = opts_.Rotation;
  return f;
}

int32_t TrvlDrawText::FontHeight600() const {
  if (fontHeight_ < 0) {
    int32_t ascent, descent;
    // The ascent is cached together with the height, because DrawLine uses fontAscent_ for runs of
    // the default size.
    cache_.VerticalMetrics(MeasureFont(fontStyle_), ascent, descent);
    fontAscent_ = ascent;
    fontHeight_ = ascent + descent;
  }
  return fontHeight_;
}

// ------------------------------------------------------------------ layout

void TrvlDrawText::BeginText() {
  flat_.clear();
  text_.clear();
  tags_.clear();
  advances_.clear();
  lines_.clear();
  runs_.AllowTags = opts_.AllowTags;
  // The style state restarts from the set font, so tags from an earlier text do not carry over.
  runs_.Reset(fontColor_, fontSize_, fontStyle_);
}

void TrvlDrawText::SetText(const TWideStrings& lines) {
  BeginText();
  for (int i = 0; i < lines.Count(); ++i) AddSourceLine(lines.LineView(i));
}

void TrvlDrawText::SetText(std::u16string_view text) {
  BeginText();
  size_t p = 0;
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && text[p] != u'\r' && text[p] != u'\n' && text[p] != u'\u2028') ++p;
    AddSourceLine(text.substr(start, p - start));
    if (p < text.size() && text[p] == u'\r') ++p;
    if (p < text.size() && text[p] == u'\n') ++p;
    if (p < text.size() && text[p] == u'\u2028') ++p;
  }
}

void TrvlDrawText::AddSourceLine(std::u16string_view line) {
  // flat_ keeps the source with CR LF endings, and TakeOverflow cuts it by source positions.
  flat_ += line;
  flat_ += u"\r\n";
  // Rotations in [90,180) and [270,360) run lines along the layout height.
  const bool sideways = (opts_.Rotation >= 90 && opts_.Rotation < 180) || opts_.Rotation >= 270;
  const double width = sideways ? layout_.Height() : layout_.Width();
  lineText_.clear();
  lineTags_.clear();
  runs_.ParseLine(line, lineText_, lineTags_);
  const size_t first = lines_.size();
  WrapLine(Round600(width), static_cast<int32_t>(Round600(charSpacing_)), Round600(width - paragraphGap_));
  // An empty source line still yields one empty line through WrapLine, and that line gets both
  // flags.
  if (lines_.size() > first) {
    lines_[first].Flags |= pfFirst;
    lines_.back().Flags |= pfLast;
  }
}

void TrvlDrawText::MeasureWorkLine(int32_t spacing) {
  const size_t n = lineText_.size();
  lineAdv_.resize(n);
  cum_.resize(n);
  // One measuring call per stretch of equal bold and italic bits; sizes of
  // sub- and superscripts are taken as two thirds of the default size.
  for (size_t i = 0; i < n;) {
    const int style = lineTags_[i].FontStyle & (fsBoldBit | fsItalicBit);
    size_t j = i + 1;
    while (j < n && (lineTags_[j].FontStyle & (fsBoldBit | fsItalicBit)) == style) ++j;
    cache_.Advances(MeasureFont(style), std::u16string_view(lineText_).substr(i, j - i), lineAdv_.data() + i);
    i = j;
  }
  int64_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    int64_t w = lineAdv_[i] + spacing;
    if (lineTags_[i].Reduced) {
      // A reduced character takes two thirds of its width including spacing: an advance of 60 plus
      // spacing 6 gives cum 44, while lineAdv_ becomes 40 without spacing.
      w = std::llround(w / 1.5);
      lineAdv_[i] = static_cast<int32_t>(std::llround(lineAdv_[i] / 1.5));
    }
    total += w;
    cum_[i] = total;
  }
}

void TrvlDrawText::AddLine(size_t start, size_t length, bool hyphen) {
  LineRec rec;
  rec.Start = static_cast<uint32_t>(text_.size());
  // Start is read before the append. Length counts the added hyphen.
  rec.Length = static_cast<uint32_t>(length + (hyphen ? 1 : 0));
  rec.Hyphen = hyphen;
  text_.append(lineText_, start, length);
  tags_.insert(tags_.end(), lineTags_.begin() + static_cast<ptrdiff_t>(start),
               lineTags_.begin() + static_cast<ptrdiff_t>(start + length));
  advances_.insert(advances_.end(), lineAdv_.begin() + static_cast<ptrdiff_t>(start),
                   lineAdv_.begin() + static_cast<ptrdiff_t>(start + length));
  int64_t width = 0;
  for (size_t i = start; i < start + length; ++i) width += lineAdv_[i];
  if (hyphen) {
    // The hyphen copies the tag of the piece's last character, with SameAsPrev set.
    TrvlHTMLTag tag = lineTags_[start + length - 1];
    tag.SameAsPrev = true;
    int32_t w = 0;
    cache_.Advances(MeasureFont(tag.FontStyle), u"-", &w);
    if (tag.Reduced) w = static_cast<int32_t>(std::llround(w / 1.5));
    text_.push_back(u'-');
    tags_.push_back(tag);
    advances_.push_back(w);
    width += w;
  }
  // Width excludes character spacing; LineWidth and TextWidth add it per character.
  rec.Width = width;
  lines_.push_back(rec);
}

// The line of the work buffer into wrapped lines. Widths in 600-dpi pixels;
// the first line has `firstWidth` (the paragraph gap taken off), the others
// `maxWidth`.
void TrvlDrawText::WrapLine(int64_t maxWidth, int32_t spacing, int64_t firstWidth) {
  const size_t n = lineText_.size();
  MeasureWorkLine(spacing);
  // The source stays one line when wrapping is off, when it has at most one character, or when its
  // whole width is below the first-line width.
  if (!opts_.WordWrap || n <= 1 || cum_[n - 1] < firstWidth) {
    AddLine(0, n, false);
    return;
  }
  size_t s = 0, b = 0;  // line start; last blank (b == s: none in this line)
  // offset is the cumulative width up to the end of the previous wrapped line, so cum_[i] - offset
  // is the current line's width through character i.
  int64_t offset = 0, limit = firstWidth;
  size_t i = 0;
  while (i < n) {
    // A blank marked NoWrap is never a break point.
    if (lineText_[i] == u' ' && !lineTags_[i].NoWrap) b = i;
    if (cum_[i] - offset <= limit) {
      ++i;
      continue;
    }
    size_t next;
    if (b > s) {
      // Break at the last blank, which is dropped; with WordBreak a piece of
      // the next word may join the line with a hyphen.
      size_t piece = opts_.WordBreak ? HyphenPiece(b + 1, i) : 0;
      if (piece > 0) {
        AddLine(s, b + 1 - s + piece, true);
        next = b + 1 + piece;
      } else {
        // Example with widths of 10 and a limit of 35 for "AB CD": at i=3 cum is 40, so "AB" is
        // added. offset becomes cum_[2] = 30, so the dropped blank's width does not count against
        // the next line.
        AddLine(s, b - s, false);
        next = b + 1;
      }
    } else if (i == s) {
      AddLine(s, 1, false);  // a character wider than the line stands alone
      next = i + 1;
    } else {
      size_t piece = opts_.WordBreak ? HyphenPiece(s, i) : 0;
      if (piece > 0) {
        AddLine(s, piece, true);
        next = s + piece;
      } else {
        // Without a blank or a hyphen piece, the line breaks hard before the character that
        // overflowed.
        AddLine(s, i - s, false);
        next = i;
      }
    }
    offset = cum_[next - 1];
    s = b = next;
    limit = maxWidth;
    // A break at a blank or a hyphen piece leaves next at or below i, so i moves only after a
    // lone-character line.
    if (i < s) i = s;
  }
  if (s < n) AddLine(s, n - s, false);
}

void TrvlDrawText::ClearParaFlags(bool startsInside, bool endsInside) {
  if (lines_.empty()) return;
  if (startsInside) lines_.front().Flags &= static_cast<uint8_t>(~pfFirst);
  if (endsInside) lines_.back().Flags &= static_cast<uint8_t>(~pfLast);
}

// ------------------------------------------------------------------ results

std::u16string_view TrvlDrawText::Line(int i) const {
  const LineRec& l = lines_[static_cast<size_t>(i)];
  return std::u16string_view(text_).substr(l.Start, l.Length);
}

double TrvlDrawText::LineWidth(int i) const {
  const LineRec& l = lines_[static_cast<size_t>(i)];
  // Character spacing is added once for every character, including an added hyphen and the last
  // character.
  return static_cast<double>(l.Width + std::llround(l.Length * charSpacing_ * kRatio)) / kRatio;
}

double TrvlDrawText::EffectiveLineSpacing() const {
  const double font = FontHeight600() / kRatio;
  // Spacing is raised so that font height plus spacing is never below kMinLineHeight.
  return std::max(lineSpacing_, kMinLineHeight - font);
}

double TrvlDrawText::LineHeight() const { return FontHeight600() / kRatio + EffectiveLineSpacing(); }

double TrvlDrawText::TextHeight() const {
  if (lines_.empty()) return 0;
  const double spacing = EffectiveLineSpacing();
  double h = LineHeight() * static_cast<double>(lines_.size());
  // With a font height of 12, spacing of -2 and 3 lines, the result is 3·10 + 2 = 32, so the last
  // line gets its full font height.
  if (spacing < 0) h -= spacing;  // the last line has no spacing
  return h;
}

double TrvlDrawText::TextWidth() const {
  int64_t widest = 0;
  const int64_t gap = Round600(paragraphGap_);
  for (const LineRec& l : lines_) {
    int64_t w = l.Width + std::llround(l.Length * charSpacing_ * kRatio);
    if (l.Flags & pfFirst) w += gap;
    widest = std::max(widest, w);
  }
  return static_cast<double>(widest) / kRatio;
}

double TrvlDrawText::UnusedSpace() const {
  // The +1 is the same tolerance TakeOverflow uses. With height 99 and line height 20: 100/20 = 5
  // lines with rest 0, which is reported as 0.0001 to tell an exact fit apart from no fit.
  const double h = layout_.Height() + 1;
  const double lh = LineHeight();
  const double n = std::trunc(h / lh);
  if (n <= 0) return 0;
  const double rest = h - lh * n;
  return rest == 0 ? 0.0001 : rest;
}

std::u16string TrvlDrawText::StylePrefix(const TrvlHTMLTag& tag) const {
  static const char16_t* kHex = u"0123456789ABCDEF";
  const uint32_t rgb = ColorToRGB(tag.FontColor);
  std::u16string p = u"<font color=\"#";
  // Prints six hex digits, most significant first, from bits 20 down to 0 of the 24-bit colour.
  for (int shift = 20; shift >= 0; shift -= 4) p.push_back(kHex[rgb >> shift & 0xF]);
  p += u"\">";
  if (tag.FontStyle & fsUnderlineBit) p += u"<u>";
  if (tag.FontStyle & fsItalicBit) p += u"<i>";
  if (tag.FontStyle & fsBoldBit) p += u"<b>";
  // Beyond colour, underline, italic and bold, the rest keeps its strike-out,
  // sub- or superscript and no-wrap state too.
  if (tag.FontStyle & fsStrikeOutBit) p += u"<strike>";
  if (tag.Reduced) p += tag.Lowered ? u"<sub>" : u"<sup>";
  if (tag.NoWrap) p += u"<nowrap>";
  return p;
}

std::u16string TrvlDrawText::TakeOverflow(bool& continuesParagraph) {
  continuesParagraph = false;
  const double fit = std::trunc((layout_.Height() + 1) / LineHeight());
  const size_t n = fit <= 0 ? 0 : static_cast<size_t>(std::min(fit, static_cast<double>(lines_.size())));
  // When every line fits, nothing is cut and flat_ stays whole.
  if (n >= lines_.size()) return {};
  // The cut is inside a paragraph when the last kept line is not the last line of its source line.
  continuesParagraph = n > 0 && !(lines_[n - 1].Flags & pfLast);
  const TrvlHTMLTag& first = tags_[lines_[n].Start];
  // The cut point comes from the source position in the tag of the first dropped character,
  // clamped so that substr and resize stay within flat_.
  const size_t pos = std::min(static_cast<size_t>(std::max(first.SourcePos - 1, 0)), flat_.size());
  std::u16string rest = flat_.substr(pos);
  // The blank at which the wrapping broke is dropped from a continuing paragraph.
  if (continuesParagraph && !rest.empty() && rest[0] == u' ') rest.erase(0, 1);
  flat_.resize(pos);
  // Only a hyphen the wrapping added goes into the kept text; one the text
  // itself had is there already.
  if (opts_.WordBreak && n > 0 && lines_[n - 1].Hyphen) flat_ += u'-';
  // With tags on, the rest opens with the full style of its first character, because the style
  // state of the kept part does not carry over.
  if (opts_.AllowTags) rest.insert(0, StylePrefix(first));
  lines_.resize(n);
  return rest;
}
