/*
 * Keeps the rich document as parallel per-character arrays: text_ plus styleOf_ and paraOf_, which
 * index deduplicated styles_ and paras_. AddStyle and AddPara find or add a format by value, first
 * checking the last one returned because text arrives in runs; Append and AppendSlice go through
 * them. Write emits RTF from these arrays, stating paragraph and character formats only where the
 * index changes. SubstituteExpressions maps the text to UTF-8 to find bracketed expressions. It
 * then rebuilds the document from slices of the old one and the evaluated values.
 */
#include "rvlRichText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rvlBracketed.h"
#include "rvlCodePage.h"
#include "rvs_unicode.h"

// ------------------------------------------------------------------ model

void TrvlRichDocument::Clear() {
  Fonts.clear();
  DefaultTab = 48;
  text_.clear();
  styleOf_.clear();
  paraOf_.clear();
  styles_.clear();
  paras_.clear();
  styleIndex_.clear();
  paraIndex_.clear();
  lastStyle_ = lastPara_ = 0;
}

bool TrvlRichDocument::IsRtf(std::string_view bytes) {
  // Only the first five bytes count; shorter input never matches.
  return bytes.substr(0, 5) == "{\\rtf" || bytes.substr(0, 5) == "{urtf";
}

uint32_t TrvlRichDocument::AddStyle(const TrvlRichStyle& s) {
  // The style's fields become a double vector key; emplace returns the existing index for a known
  // style, otherwise the size before push_back.
  if (lastStyle_ < styles_.size() && styles_[lastStyle_] == s) return lastStyle_;  // text comes in runs
  std::vector<double> key{static_cast<double>(s.Font), s.Size, static_cast<double>(s.Style),
                          static_cast<double>(s.Color)};
  auto [it, added] = styleIndex_.emplace(std::move(key), static_cast<uint32_t>(styles_.size()));
  if (added) styles_.push_back(s);
  return lastStyle_ = it->second;
}

uint32_t TrvlRichDocument::AddPara(const TrvlRichPara& p) {
  if (lastPara_ < paras_.size() && paras_[lastPara_] == p) return lastPara_;
  std::vector<double> key{static_cast<double>(p.Align), p.LeftIndent, p.RightIndent, p.FirstIndent, p.SpaceBefore,
                          p.SpaceAfter};
  auto [it, added] = paraIndex_.emplace(std::move(key), static_cast<uint32_t>(paras_.size()));
  if (added) paras_.push_back(p);
  return lastPara_ = it->second;
}

// Linear search by value, so equal fonts share one index.
int TrvlRichDocument::AddFont(const TrvlRichFont& f) {
  for (size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i] == f) return static_cast<int>(i);
  Fonts.push_back(f);
  return static_cast<int>(Fonts.size() - 1);
}

TrvlRichStyle TrvlRichDocument::InsertStyleAt(size_t i) const {
  // Example: in a 3-character document, i = 3 takes the style of character 2, and an empty
  // document takes the defaults.
  if (i < styleOf_.size()) return styles_[styleOf_[i]];
  if (!styleOf_.empty()) return styles_[styleOf_.back()];
  return TrvlRichStyle{};
}

TrvlRichPara TrvlRichDocument::InsertParaAt(size_t i) const {
  if (i < paraOf_.size()) return paras_[paraOf_[i]];
  if (!paraOf_.empty()) return paras_[paraOf_.back()];
  return TrvlRichPara{};
}

void TrvlRichDocument::Append(std::u16string_view text, const TrvlRichStyle& style, const TrvlRichPara& para) {
  const uint32_t s = AddStyle(style), p = AddPara(para);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // CR LF becomes one '\r' and a lone LF becomes '\r' too; "a\r\nb\nc" gives five characters.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    text_.push_back(c == u'\n' ? u'\r' : c);
    styleOf_.push_back(s);
    paraOf_.push_back(p);
  }
}

void TrvlRichDocument::AppendSlice(const TrvlRichDocument& source, size_t start, size_t end) {
  // Bounds past the text are clamped, and a start past end gives an empty slice.
  end = std::min(end, source.text_.size());
  start = std::min(start, end);
  // Source format index to this document's, filled on first use, so each distinct source format is
  // looked up once.
  std::vector<int64_t> styleMap(source.styles_.size(), -1), paraMap(source.paras_.size(), -1);
  text_.append(source.text_, start, end - start);
  for (size_t i = start; i < end; ++i) {
    int64_t& s = styleMap[source.styleOf_[i]];
    if (s < 0) {
      TrvlRichStyle st = source.styles_[source.styleOf_[i]];
      const auto font = static_cast<size_t>(st.Font);
      // Remaps the font into this document's Fonts; an index outside the source's list falls back
      // to font 0.
      st.Font = font < source.Fonts.size() ? AddFont(source.Fonts[font]) : 0;
      s = AddStyle(st);
    }
    int64_t& p = paraMap[source.paraOf_[i]];
    if (p < 0) p = AddPara(source.paras_[source.paraOf_[i]]);
    styleOf_.push_back(static_cast<uint32_t>(s));
    paraOf_.push_back(static_cast<uint32_t>(p));
  }
}

TrvlRichDocument TrvlRichDocument::Slice(size_t start, size_t end) const {
  TrvlRichDocument d;
  // Copying Fonts first lets the remapped font indexes find the same entries.
  d.Fonts = Fonts;
  d.DefaultTab = DefaultTab;
  d.AppendSlice(*this, start, end);
  return d;
}

// ------------------------------------------------------------------ writer

namespace {

void PutEscaped(std::string& out, std::u16string_view text) {
  for (char16_t c : text) {
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c == u'\u2028') {
      out += "\\line ";
    } else {
      out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
  }
}

// 15 twips per layout pixel: 48 gives 720.
long Twips(double layoutPixels) { return std::lround(layoutPixels * 15); }

}  // namespace

std::string TrvlRichDocument::Write() const {
  std::string out = "{\\rtf1\\ansi\\ansicpg" + std::to_string(SystemCodePage()) + "\\deff0\\uc1\\deftab" +
                    std::to_string(Twips(DefaultTab)) + "{\\fonttbl";
  // An empty font list still writes entry 0, which every style's \f refers to.
  const size_t fonts = std::max<size_t>(Fonts.size(), 1);
  for (size_t i = 0; i < fonts; ++i) {
    TrvlRichFont f = i < Fonts.size() ? Fonts[i] : TrvlRichFont{"Arial", 1};
    out += "{\\f" + std::to_string(i) + "\\fcharset" + std::to_string(f.Charset) + " ";
    PutEscaped(out, Utf8ToUtf16(f.Name));
    out += ";}";
  }
  out += "}";
  // Colour 0 is "auto"; every colour the text uses gets an entry.
  std::vector<TColor> colors;
  // Distinct colours in first-use order; a style's \cf is its position plus one, entry 0 being
  // auto.
  for (const TrvlRichStyle& s : styles_)
    if (std::find(colors.begin(), colors.end(), s.Color) == colors.end()) colors.push_back(s.Color);
  out += "{\\colortbl;";
  for (TColor c : colors) {
    uint32_t rgb = ColorToRGB(c);
    char buf[64];
    std::snprintf(buf, sizeof buf, "\\red%u\\green%u\\blue%u;", rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    out += buf;
  }
  out += "}\n";
  // -1 forces both headers before the first character.
  int64_t para = -1, style = -1;
  for (size_t i = 0; i < text_.size(); ++i) {
    if (static_cast<int64_t>(paraOf_[i]) != para) {
      para = paraOf_[i];
      const TrvlRichPara& p = paras_[paraOf_[i]];
      static const char* const kAlign[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
      out += "\\pard";
      // Masking keeps the index within the four controls.
      out += kAlign[p.Align & 3];
      out += "\\li" + std::to_string(Twips(p.LeftIndent)) + "\\ri" + std::to_string(Twips(p.RightIndent)) + "\\fi" +
             std::to_string(Twips(p.FirstIndent)) + "\\sb" + std::to_string(Twips(p.SpaceBefore)) + "\\sa" +
             std::to_string(Twips(p.SpaceAfter));
      style = -1;
    }
    if (static_cast<int64_t>(styleOf_[i]) != style) {
      style = styleOf_[i];
      const TrvlRichStyle& s = styles_[styleOf_[i]];
      // \fs counts half-points: 10.5 pt gives \fs21. A negative font index is written as 0.
      out += "\\plain\\f" + std::to_string(std::max(s.Font, 0)) + "\\fs" + std::to_string(std::lround(s.Size * 2));
      if (s.Style & fsBoldBit) out += "\\b";
      if (s.Style & fsItalicBit) out += "\\i";
      if (s.Style & fsUnderlineBit) out += "\\ul";
      if (s.Style & fsStrikeOutBit) out += "\\strike";
      out += "\\cf" + std::to_string(std::find(colors.begin(), colors.end(), s.Color) - colors.begin() + 1) + " ";
    }
    size_t j = i;
    while (j < text_.size() && styleOf_[j] == styleOf_[i] && paraOf_[j] == paraOf_[i] && text_[j] != u'\r') ++j;
    PutEscaped(out, std::u16string_view(text_).substr(i, j - i));
    // The '\r' becomes \par here when its format matches the run. Otherwise the next pass starts
    // at it, writes its headers and an empty run, and then the \par.
    if (j < text_.size() && text_[j] == u'\r' && styleOf_[j] == styleOf_[i] && paraOf_[j] == paraOf_[i]) {
      out += "\\par\n";
      ++j;
      para = -1;  // the next paragraph states its format again
    }
    i = j - 1;
  }
  out += "}";
  return out;
}

// ------------------------------------------------------------ substitution

bool SubstituteExpressions(TrvlRichDocument& doc, std::string_view open, std::string_view close,
                           const std::function<std::string(const std::string&)>& evaluate,
                           std::vector<std::string>* errors) {
  // Empty delimiters change nothing.
  if (open.empty() || close.empty()) return false;
  // The plain text as UTF-8, with the UTF-16 offset of every byte offset
  // where a character starts.
  const std::u16string& text = doc.Text();
  std::string utf8;
  std::vector<uint32_t> at;
  utf8.reserve(text.size());
  at.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    size_t len;
    char32_t cp = CodePointAt(text, i, len);
    const size_t before = utf8.size();
    AppendUtf8(utf8, cp);
    // Every byte of a character's UTF-8 form records that character's UTF-16 offset, and the final
    // entry maps the byte length to the text length. "a中" gives four bytes and at = {0,1,1,1,2}.
    at.insert(at.end(), utf8.size() - before, static_cast<uint32_t>(i));
    i += len;
  }
  at.push_back(static_cast<uint32_t>(text.size()));
  if (utf8.find(open) == std::string::npos) return false;

  TrvlRichDocument out;
  out.Fonts = doc.Fonts;
  out.DefaultTab = doc.DefaultTab;
  size_t pos = 0, copied = 0;
  bool any = false;
  // An unclosed delimiter does not end the search here, so every later one
  // is tried too: the scanner keeps that linear.
  TrvlBracketScanner scanner(utf8, open, close);
  for (;;) {
    size_t k = utf8.find(open, pos);
    if (k == std::string::npos) break;
    std::optional<TrvlBracketed> br = scanner.At(k);
    // No match at this delimiter; searching resumes just past it.
    if (!br) {
      pos = k + open.size();
      continue;
    }
    // Begin and End are byte offsets; they are mapped back to UTF-16, with End clamped so the
    // final entry of at covers it.
    const size_t b = at[br->Begin], e = at[std::min(br->End, utf8.size())];
    out.AppendSlice(doc, copied, b);
    std::string value = evaluate(br->Expression);
    if (TrvlRichDocument::IsRtf(value)) {
      TrvlRichDocument rich;
      rich.Read(value, errors);
      size_t size = rich.Size();
      // Drops the value's final paragraph mark so it does not split the paragraph it lands in.
      if (size > 0 && rich.Text()[size - 1] == u'\r') --size;
      out.AppendSlice(rich, 0, size);
    } else {
      // Plain values take the style and paragraph format at the opening delimiter.
      out.Append(Utf8ToUtf16(value), doc.InsertStyleAt(b), doc.InsertParaAt(b));
    }
    copied = e;
    // Searching resumes in the original text after the expression, so inserted values are never
    // scanned again.
    pos = br->End;
    any = true;
  }
  // Nothing replaced: out is discarded and doc stays as it was.
  if (!any) return false;
  out.AppendSlice(doc, copied, doc.Size());
  doc = std::move(out);
  return true;
}
