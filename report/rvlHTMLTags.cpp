/*
 * Turns a line of text carrying a few HTML-like tags into plain text plus one style record per
 * visible character. ParseLine walks the line, and at each '<' ApplyTag tries to read a tag. A tag
 * updates the current colour, size, style bits, lowering and no-wrap and returns its length; a
 * return of 0 keeps the '<' as text. AddChar stamps each visible character with Current() and its
 * source position and sets SameAsPrev by comparing with the previous record. Reset must run before
 * the first line of a text, and the tag state then carries across lines until the next Reset.
 */
#include "rvlHTMLTags.h"

#include <cmath>

namespace {

// Only ASCII capitals are lowered and every other character passes unchanged, so tag and colour
// words match case-insensitively in ASCII only.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Whether `line` has `word` (lower-case ASCII) at `i`, ignoring case.
bool HasAt(std::u16string_view line, size_t i, std::string_view word) {
  // The word must fit in what is left of the line from i onward, otherwise the comparison would
  // read past the end.
  if (line.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Lower(line[i + k]) != static_cast<char16_t>(word[k])) return false;
  return true;
}

// Returns -1 for any non-hex character, which makes a "#" colour value invalid.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

struct NamedColor {
  const char* name;  // lower case, without "cl"
  uint32_t value;
};

// The colour constants of report templates.
constexpr NamedColor kColors[] = {
    {"black", 0x000000},        {"maroon", 0x000080},     {"green", 0x008000},
    {"olive", 0x008080},        {"navy", 0x800000},       {"purple", 0x800080},
    {"teal", 0x808000},         {"gray", 0x808080},       {"silver", 0xC0C0C0},
    {"red", 0x0000FF},          {"lime", 0x00FF00},       {"yellow", 0x00FFFF},
    {"blue", 0xFF0000},         {"fuchsia", 0xFF00FF},    {"aqua", 0xFFFF00},
    {"white", 0xFFFFFF},        {"moneygreen", 0xC0DCC0}, {"skyblue", 0xF0CAA6},
    {"cream", 0xF0FBFF},        {"medgray", 0xA4A0A0},    {"ltgray", 0xC0C0C0},
    {"dkgray", 0x808080},       {"none", 0x1FFFFFFF},     {"default", 0x20000000},
    {"scrollbar", 0x80000000},  {"background", 0x80000001}, {"activecaption", 0x80000002},
    {"inactivecaption", 0x80000003}, {"menu", 0x80000004}, {"window", 0x80000005},
    {"windowframe", 0x80000006}, {"menutext", 0x80000007}, {"windowtext", 0x80000008},
    {"captiontext", 0x80000009}, {"activeborder", 0x8000000A}, {"inactiveborder", 0x8000000B},
    {"appworkspace", 0x8000000C}, {"highlight", 0x8000000D}, {"highlighttext", 0x8000000E},
    {"btnface", 0x8000000F},    {"btnshadow", 0x80000010}, {"graytext", 0x80000011},
    {"btntext", 0x80000012},    {"inactivecaptiontext", 0x80000013}, {"btnhighlight", 0x80000014},
    {"3ddkshadow", 0x80000015}, {"3dlight", 0x80000016},  {"infotext", 0x80000017},
    {"infobk", 0x80000018},     {"hotlight", 0x8000001A}, {"gradientactivecaption", 0x8000001B},
    {"gradientinactivecaption", 0x8000001C}, {"menuhighlight", 0x8000001D}, {"menubar", 0x8000001E},
};

}  // namespace

// Linear scan in which the lengths must match exactly before the case-insensitive compare, so
// "Red" finds "red" but "redd" finds nothing. `color` is left untouched when false is returned.
bool ColorFromName(std::u16string_view name, TColor& color) {
  for (const NamedColor& c : kColors) {
    std::string_view n(c.name);
    if (n.size() != name.size()) continue;
    size_t k = 0;
    while (k < n.size() && Lower(name[k]) == static_cast<char16_t>(n[k])) ++k;
    if (k == n.size()) {
      color = static_cast<TColor>(c.value);
      return true;
    }
  }
  return false;
}

void TrvlHTMLTagsList::Reset(TColor color, double size, int style) {
  defColor_ = color_ = color;
  defSize_ = size_ = size;
  defStyle_ = style_ = style;
  lowered_ = noWrap_ = false;
  pos_ = 1;
  // prev_ starts as the default look, so the first character gets SameAsPrev only when it is drawn
  // in the text view's own font.
  prev_ = Current();
}

TrvlHTMLTag TrvlHTMLTagsList::Current() const {
  TrvlHTMLTag t;
  t.FontSize = static_cast<float>(size_);
  t.FontColor = color_;
  t.FontStyle = static_cast<uint8_t>(style_);
  t.Lowered = lowered_;
  // Only sub and sup change size_, so Reduced is true exactly while one of them is open.
  t.Reduced = size_ != defSize_;
  t.NoWrap = noWrap_;
  return t;
}

// tag := "<" ["/"] ("b" | "i" | "u" | "strike" | "sub" | "sup" | "nowrap" | "font") ">"
//      | "<font color=" blanks ( '"#' hex6 '"' | name ) ">"
size_t TrvlHTMLTagsList::ApplyTag(std::u16string_view line, size_t i) {
  // n indexes the tag word, which comes after "<" or "</".
  const bool closing = i + 1 < line.size() && line[i + 1] == u'/';
  const size_t n = i + (closing ? 2 : 1);
  struct Simple {
    const char* word;
    int bit;
  };
  // Each word includes its '>', so "<bold>" does not match "b>" and stays text.
  static constexpr Simple kStyles[] = {{"b>", fsBoldBit}, {"i>", fsItalicBit}, {"u>", fsUnderlineBit},
                                       {"strike>", fsStrikeOutBit}};
  for (const Simple& s : kStyles) {
    if (!HasAt(line, n, s.word)) continue;
    if (closing) style_ &= ~s.bit;
    else style_ |= s.bit;
    // The length covers '<', the optional '/' and the word, so "</b>" gives 2 + 2 = 4.
    return n - i + std::char_traits<char>::length(s.word);
  }
  // sub and sup share one state, so a closing tag of either restores the default size and
  // lowering, whichever one opened.
  if (HasAt(line, n, "sub>") || HasAt(line, n, "sup>")) {
    if (closing) {
      size_ = defSize_;
      lowered_ = false;
    } else {
      // The reduced size is rounded to whole points, so a default of 10 gives lround(6.67) = 7.
      size_ = static_cast<double>(std::lround(defSize_ / 1.5));
      // The third letter tells the two apart: 'b' (sub) lowers the text, while 'p' (sup) keeps the
      // baseline.
      lowered_ = Lower(line[n + 2]) == u'b';
    }
    // "<sub>" is 5 characters and "</sub>" is 6.
    return n - i + 4;
  }
  if (HasAt(line, n, "nowrap>")) {
    noWrap_ = !closing;
    return n - i + 7;
  }
  // A closing font tag resets only the colour, and any other unknown closing tag is text.
  if (closing) {
    if (!HasAt(line, n, "font>")) return 0;
    color_ = defColor_;
    return n - i + 5;
  }
  // The attribute must be written exactly as "font color=" with one space, so other attributes or
  // extra spaces make the tag text.
  if (!HasAt(line, n, "font color=")) return 0;
  size_t k = n + 11;
  while (k < line.size() && line[k] == u' ') ++k;
  const bool quoted = k < line.size() && line[k] == u'"';
  if (quoted) ++k;
  size_t end = k;
  while (end < line.size() && line[end] != u'>' && line[end] != u'"' && line[end] != u' ' && line[end] != u'<') ++end;
  std::u16string_view value = line.substr(k, end - k);
  if (quoted) {
    if (end >= line.size() || line[end] != u'"') return 0;
    ++end;
  }
  if (end >= line.size() || line[end] != u'>') return 0;
  TColor color;
  // "#RRGGBB" is read big-endian and then byte-swapped into a TColor with red in the low byte:
  // "#FF8000" gives rgb 0xFF8000, which becomes 0x0080FF.
  if (value.size() == 7 && value[0] == u'#') {
    uint32_t rgb = 0;
    for (size_t d = 1; d < 7; ++d) {
      int h = HexDigit(value[d]);
      if (h < 0) return 0;
      rgb = rgb << 4 | static_cast<uint32_t>(h);
    }
    color = static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  } else if (!ColorFromName(value, color)) {
    return 0;
  }
  color_ = color;
  // For <font color="#FF0000"> the tag starts at i, end lands on '>' at i+21, and the returned
  // length is 22.
  return end + 1 - i;
}

void TrvlHTMLTagsList::ParseLine(std::u16string_view line, std::u16string& text, std::vector<TrvlHTMLTag>& tags) {
  const size_t first = tags.size();
  // With tags off, every character, '<' included, is literal and gets its own position.
  if (!AllowTags) {
    TrvlHTMLTag t = Current();
    for (char16_t c : line) {
      text.push_back(c);
      t.SourcePos = pos_++;
      tags.push_back(t);
    }
  } else {
    for (size_t i = 0; i < line.size();) {
      if (line[i] == u'<') {
        // A failed tag returns 0, so the '<' falls through to AddChar as an ordinary character.
        if (size_t len = ApplyTag(line, i)) {
          pos_ += static_cast<int32_t>(len);
          i += len;
          continue;
        }
      }
      AddChar(line[i++], text, tags);
    }
  }
  // No visible characters were added, as for "" or "<b></b>", so one blank keeps the line from
  // being empty.
  if (tags.size() == first) {
    if (AllowTags) {
      AddChar(u' ', text, tags);
      --pos_;  // the blank stands for the empty line; it takes no source position
    } else {
      TrvlHTMLTag t = Current();
      t.SourcePos = pos_;
      text.push_back(u' ');
      tags.push_back(t);
    }
  }
  // The line break counts as two source positions.
  pos_ += 2;
}

void TrvlHTMLTagsList::AddChar(char16_t c, std::u16string& text, std::vector<TrvlHTMLTag>& tags) {
  TrvlHTMLTag t = Current();
  t.SourcePos = pos_++;
  // SameAsPrev also requires equal no-wrap, so layout can split a run wherever either the look or
  // the wrapping rule changes.
  t.SameAsPrev = t.SameLook(prev_) && t.NoWrap == prev_.NoWrap;
  text.push_back(c);
  tags.push_back(t);
  prev_ = t;
}
