#pragma once
// The small set of HTML-like tags text views accept when AllowHTMLTags is on:
// <b> <i> <u> <strike> <sub> <sup> <nowrap> <font color=...> and their
// closing forms. Parsing removes the tags and gives every visible character a
// record of the style it is drawn in (TrvlHTMLTag); anything that is not one
// of these tags stays text.
//
// The records of all lines live in one flat vector; a line is a range of it,
// so laying out a text allocates per text, never per character.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rvlCanvas.h"

struct TrvlHTMLTag {
  int32_t SourcePos = 0;   // 1-based position in the flat text, counting removed tags
  float FontSize = 0;      // points, in half-point steps at most
  TColor FontColor = clBlack;
  uint8_t FontStyle = 0;   // TrvlCanvasFontStyle bits
  bool Lowered = false;    // subscript: drawn lower by its size
  bool SameAsPrev = true;  // same style, colour, size, lowering and no-wrap as the character before
  bool Reduced = false;    // size differs from the default (sub- and superscript)
  bool NoWrap = false;     // a line must not break at this blank
  // The drawing style only (not position or no-wrap).
  bool SameLook(const TrvlHTMLTag& o) const {
    return FontSize == o.FontSize && FontColor == o.FontColor && FontStyle == o.FontStyle && Lowered == o.Lowered;
  }
};

class TrvlHTMLTagsList {
 public:
  bool AllowTags = true;

  // Starts a text: the parsing state goes back to the defaults (the text
  // view's font) and the source position to 1.
  void Reset(TColor color, double size, int style);
  // Parses one source line: appends its visible characters to `text` and one
  // record per character to `tags`. A line that becomes empty gets one blank.
  // Tags carry over to the next line of the same text; the source position
  // moves past the line and its line break (2).
  void ParseLine(std::u16string_view line, std::u16string& text, std::vector<TrvlHTMLTag>& tags);

  TColor DefaultColor() const { return defColor_; }
  double DefaultSize() const { return defSize_; }
  int DefaultStyle() const { return defStyle_; }

 private:
  // Reads the tag at line[i] ('<'); its length, or 0 when it is text.
  size_t ApplyTag(std::u16string_view line, size_t i);
  TrvlHTMLTag Current() const;
  void AddChar(char16_t c, std::u16string& text, std::vector<TrvlHTMLTag>& tags);

  TColor defColor_ = clBlack, color_ = clBlack;
  double defSize_ = 10, size_ = 10;
  int defStyle_ = 0, style_ = 0;
  bool lowered_ = false, noWrap_ = false;
  int32_t pos_ = 1;
  TrvlHTMLTag prev_;  // the character before the next one: the defaults at the start
};

// A colour name as font tags write it ("red", "navy", "btnface"): the
// colour whose constant is "cl" + name, ignoring case.
bool ColorFromName(std::u16string_view name, TColor& color);
