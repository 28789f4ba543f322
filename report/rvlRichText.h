#pragma once
// Rich text of rich-text views: a document read from RTF (what word
// processors write, Chinese ones included: \ansicpg936 with \'hh bytes,
// \uN, font and colour tables, bold, italic, underline, strike-out, sizes,
// colours, paragraph alignment and indents, \par, \line, \tab), edited by
// replacing ranges of its plain text, and written back as RTF.
//
// The document is its plain text with a style per character: paragraphs end
// with '\r' (the paragraph's format sits on every character of it), a line
// break inside a paragraph is U+2028 and a tab '\t'. Ranges are offsets into
// that text.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rvlCanvas.h"

struct TrvlRichFont {
  std::string Name;  // UTF-8
  int Charset = 1;   // DEFAULT_CHARSET
  bool operator==(const TrvlRichFont&) const = default;
};

struct TrvlRichStyle {
  int Font = 0;        // index into Fonts
  double Size = 12;    // points
  uint8_t Style = 0;   // TrvlCanvasFontStyle bits
  TColor Color = clBlack;
  bool operator==(const TrvlRichStyle&) const = default;
};

enum TrvlRichAlign : uint8_t { raLeft, raRight, raCenter, raJustify };

struct TrvlRichPara {
  uint8_t Align = raLeft;
  // Layout pixels (RTF twips / 15).
  double LeftIndent = 0, RightIndent = 0, FirstIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  bool operator==(const TrvlRichPara&) const = default;
};

class TrvlRichDocument {
 public:
  std::vector<TrvlRichFont> Fonts;
  double DefaultTab = 48;  // layout pixels between default tab stops

  // Reads `bytes`: RTF when they start with "{\rtf" (or "{urtf"), otherwise
  // plain text (UTF-8, else the system code page). Problems (unbalanced
  // braces, nesting too deep, a \bin count past the end) add one line each
  // to `errors`; what was read up to there is kept. Never throws.
  void Read(std::string_view bytes, std::vector<std::string>* errors = nullptr);
  std::string Write() const;
  void Clear();

  const std::u16string& Text() const { return text_; }
  size_t Size() const { return text_.size(); }
  const TrvlRichStyle& StyleAt(size_t i) const { return styles_[styleOf_[i]]; }
  const TrvlRichPara& ParaAt(size_t i) const { return paras_[paraOf_[i]]; }
  // The style and paragraph format text inserted at `i` takes: those of the
  // character at i, else the one before, else the defaults.
  TrvlRichStyle InsertStyleAt(size_t i) const;
  TrvlRichPara InsertParaAt(size_t i) const;

  // Appends text in a style (its Font an index of this document's fonts)
  // and paragraph format; CR LF, CR and LF end paragraphs.
  void Append(std::u16string_view text, const TrvlRichStyle& style, const TrvlRichPara& para);
  // Appends source.Text()[start, end) with its styles (its fonts join this
  // document's).
  void AppendSlice(const TrvlRichDocument& source, size_t start, size_t end);
  // The part text[start, end) as a document of its own.
  TrvlRichDocument Slice(size_t start, size_t end) const;

  // True when the bytes are RTF.
  static bool IsRtf(std::string_view bytes);

 private:
  friend class TrvlRtfReader;
  uint32_t AddStyle(const TrvlRichStyle& s);
  uint32_t AddPara(const TrvlRichPara& p);
  int AddFont(const TrvlRichFont& f);

  std::u16string text_;
  std::vector<uint32_t> styleOf_, paraOf_;  // one per character of text_
  std::vector<TrvlRichStyle> styles_;
  std::vector<TrvlRichPara> paras_;
  // Indexes of styles_ and paras_ by value, so hostile input with a new
  // format for every character stays n log n.
  std::map<std::vector<double>, uint32_t> styleIndex_, paraIndex_;
  uint32_t lastStyle_ = 0, lastPara_ = 0;  // the last found, asked again for every character of a run
};

// Replaces every bracketed expression of the document's plain text (found
// as ExtractBracketed finds them, across styles and paragraphs) by what
// `evaluate` answers: a value that is RTF is read and inserted as rich text
// (without its final paragraph mark), any other as plain text in the style
// of the opening delimiter. Scanning goes on after each inserted value. True
// when anything was replaced; the document is unchanged otherwise.
bool SubstituteExpressions(TrvlRichDocument& doc, std::string_view open, std::string_view close,
                           const std::function<std::string(const std::string&)>& evaluate,
                           std::vector<std::string>* errors = nullptr);
