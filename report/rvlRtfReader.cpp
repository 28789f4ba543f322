// The RTF reader of rich text. It keeps what text views show (text, fonts,
// sizes, styles, colours, paragraph alignment and indents) and steps over
// everything else (style sheets, pictures, document information, fields'
// instructions, any {\* ...} group). Untrusted bytes: every count is bounded
// by the input, nesting by kMaxDepth, and a fault ends reading with an error
// line and the text read so far.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rvlCodePage.h"
#include "rvlRichText.h"
#include "rvlUnicodeUtils.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {

// Deepest group nesting kept on stack_. A group opened beyond it is stepped over with all its
// nested groups, and one error line is added.
constexpr size_t kMaxDepth = 256;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Destinations whose text is not part of the document.
bool SkippedDestination(std::string_view word) {
  // A match turns the current group into Dest::Skip, so its text and nested groups are dropped
  // until it closes.
  static const char* const kSkip[] = {
      "stylesheet", "info",       "pict",        "object",     "header",     "headerl",   "headerr",
      "headerf",    "footer",     "footerl",     "footerr",    "footerf",    "footnote",  "listtable",
      "listoverridetable", "rsidtbl", "revtbl",  "filetbl",    "fldinst",    "xmlnstbl",  "themedata",
      "colorschememapping", "latentstyles", "datastore", "pgdsctbl", "nonshppict", "shpinst", "template",
      "annotation", "atnid",      "atnauthor",   "comment",    "bkmkstart",  "bkmkend",   "txe",
      "xe",         "tc",         "private",     "generator",  "userprops",  "docvar",    "mmathPr",
  };
  for (const char* s : kSkip)
    if (word == s) return true;
  return false;
}

}  // namespace

// Read scans the bytes, and ControlWord and ControlSymbol change the current State. Characters
// reach the document either through Byte (code-page bytes, buffered) or through Char (UTF-16
// units, appended with the current style and paragraph).
class TrvlRtfReader {
 public:
  TrvlRtfReader(TrvlRichDocument& doc, std::vector<std::string>* errors) : doc_(doc), errors_(errors) {}
  void Read(std::string_view rtf);

 private:
  enum class Dest { Text, FontTable, ColorTable, Skip };
  // Formatting and destination of one group. '{' pushes a copy and '}' restores it, so everything
  // set inside a group ends with the group.
  struct State {
    int font = -1;  // RTF font number; -1: the default font
    double size = 12;
    uint8_t style = 0;
    int color = -1;  // colour table index; -1: the default colour
    int uc = 1;
    Dest dest = Dest::Text;
    TrvlRichPara para;
  };
  struct FontEntry {
    // number is the entry's \fN, and index is its place in the document's Fonts. A charset of 1
    // makes CodePage fall back to \ansicpg or the system code page.
    int number = 0, charset = 1, index = 0;
  };

  void Error(const std::string& what);
  void ControlWord(std::string_view word, bool hasParam, long param);
  void ControlSymbol(char c);
  void Byte(unsigned char b);
  void Char(char16_t c);
  void Flush();
  void EndParagraph();
  void CommitFont();
  void CommitColor();
  int CodePage() const;
  const FontEntry* FindFont(int number) const;

  TrvlRichDocument& doc_;
  std::vector<std::string>* errors_;
  std::vector<State> stack_;
  State st_;
  // Bytes from consecutive \'hh escapes and high characters are gathered here and converted
  // together, so a double-byte character split over two escapes decodes as one.
  std::string pending_;  // code-page bytes not yet converted
  int pendingCodePage_ = 0;
  int ansiCodePage_ = 0;  // \ansicpg; 0: the system code page
  int defaultFont_ = 0;
  std::vector<FontEntry> fonts_;
  std::vector<TColor> colors_;  // clNone: auto
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  // the font table entry being read
  FontEntry font_;
  std::string fontName_;
  int skipFallback_ = 0;       // characters after \uN that stand for it
  size_t paraStart_ = 0;       // first character of the paragraph being read
  bool ignorable_ = false;     // \* seen: the group's destination may be unknown
};

// An identical line is added only once, so a fault that repeats through the data gives a single
// line. With no error list, nothing is kept.
void TrvlRtfReader::Error(const std::string& what) {
  if (!errors_) return;
  std::string line = "RTF: " + what;
  if (std::find(errors_->begin(), errors_->end(), line) == errors_->end()) errors_->push_back(line);
}

// Inside the font table, the charset of the entry being read decides; elsewhere, the current
// font's charset, or \deff's when the font is -1. Charset 1, an unknown font, or a charset
// CharsetToCodePage rejects all fall back to \ansicpg, then to the system code page.
int TrvlRtfReader::CodePage() const {
  int charset = 1;
  if (st_.dest == Dest::FontTable) charset = font_.charset;
  else if (const FontEntry* f = FindFont(st_.font < 0 ? defaultFont_ : st_.font)) charset = f->charset;
  if (charset != 1) {
    try {
      return CharsetToCodePage(charset);
    } catch (const Exception&) {
    }
  }
  return ansiCodePage_ ? ansiCodePage_ : SystemCodePage();
}

const TrvlRtfReader::FontEntry* TrvlRtfReader::FindFont(int number) const {
  for (const FontEntry& f : fonts_)
    if (f.number == number) return &f;
  return nullptr;
}

void TrvlRtfReader::Flush() {
  if (pending_.empty()) return;
  std::u16string text;
  try {
    // A failed conversion gives one U+FFFD per buffered byte.
    text = AnsiToWide(pending_, 1, pendingCodePage_);
  } catch (const Exception&) {
    text.assign(pending_.size(), u'\uFFFD');
  }
  pending_.clear();
  if (st_.dest == Dest::FontTable) {
    AppendUtf16AsUtf8(fontName_, text);
    return;
  }
  for (char16_t c : text) Char(c);
}

void TrvlRtfReader::Byte(unsigned char b) {
  if (st_.dest == Dest::Skip || st_.dest == Dest::ColorTable) return;
  int cp = CodePage();
  // Bytes of two code pages are never converted together: the buffer is flushed first when the
  // page differs.
  if (!pending_.empty() && cp != pendingCodePage_) Flush();
  pendingCodePage_ = cp;
  pending_.push_back(static_cast<char>(b));
}

void TrvlRtfReader::Char(char16_t c) {
  switch (st_.dest) {
    case Dest::Skip: return;
    case Dest::ColorTable: return;
    case Dest::FontTable: AppendUtf16AsUtf8(fontName_, std::u16string_view(&c, 1)); return;
    case Dest::Text: break;
  }
  // Colour -1, an index past the table, and an auto (clNone) entry all draw black. A font number
  // missing from the table uses document font 0.
  TrvlRichStyle s;
  const FontEntry* f = FindFont(st_.font < 0 ? defaultFont_ : st_.font);
  s.Font = f ? f->index : 0;
  s.Size = st_.size;
  s.Style = st_.style;
  s.Color = st_.color >= 0 && static_cast<size_t>(st_.color) < colors_.size() ? colors_[static_cast<size_t>(st_.color)]
                                                                             : clBlack;
  if (s.Color == clNone) s.Color = clBlack;
  doc_.Append(std::u16string_view(&c, 1), s, st_.para);
}

// The format of a paragraph is the one in force at its end.
void TrvlRtfReader::EndParagraph() {
  // The \r is appended before the loop, so it gets this paragraph's index too. paraStart_ then
  // points past it.
  Char(u'\r');
  const uint32_t p = doc_.AddPara(st_.para);
  for (size_t i = paraStart_; i < doc_.paraOf_.size(); ++i) doc_.paraOf_[i] = p;
  paraStart_ = doc_.text_.size();
}

void TrvlRtfReader::CommitFont() {
  // font entry := ["{"] \fN ... name ";" ["}"]
  std::string name = fontName_;
  while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  // Spaces around the name and the closing ';' are trimmed, and a name left empty becomes Arial.
  if (name.empty()) name = "Arial";
  FontEntry e = font_;
  e.index = doc_.AddFont(TrvlRichFont{name, e.charset});
  // A repeated font number replaces the earlier entry, so later text with that \f uses the last
  // definition.
  if (FindFont(e.number)) {
    for (FontEntry& f : fonts_)
      if (f.number == e.number) f = e;
  } else {
    fonts_.push_back(e);
  }
  fontName_.clear();
  font_ = FontEntry{};
}

void TrvlRtfReader::CommitColor() {
  // Red goes in the low byte: \red255\green128\blue0; gives 0x0080FF. An entry with no colour
  // word, such as a table's leading ';', becomes clNone and is drawn black.
  colors_.push_back(colorSet_ ? static_cast<TColor>(red_ | green_ << 8 | blue_ << 16) : clNone);
  red_ = green_ = blue_ = 0;
  colorSet_ = false;
}

void TrvlRtfReader::ControlSymbol(char c) {
  switch (c) {
    case '\\': case '{': case '}': Flush(); Char(static_cast<char16_t>(c)); break;  // text, whatever the font
    case '~': Flush(); Char(u'\u00A0'); break;
    case '_': Flush(); Char(u'\u2011'); break;
    case '-': break;  // optional hyphen
    // Applies to the next control word; '}' clears it.
    case '*': ignorable_ = true; break;
    // A backslash before a line break ends the paragraph like \par.
    case '\n': case '\r': Flush(); if (st_.dest == Dest::Text) EndParagraph(); break;
    default: break;
  }
}

void TrvlRtfReader::ControlWord(std::string_view w, bool hasParam, long n) {
  // Checked before every destination test, so the word after \* never takes effect itself and the
  // whole group is dropped.
  if (ignorable_) {
    ignorable_ = false;
    // Only destinations this reader knows are read; every other {\* ...}
    // group is stepped over.
    st_.dest = Dest::Skip;
    return;
  }
  auto on = [&] { return !hasParam || n != 0; };
  if (st_.dest == Dest::ColorTable) {
    // Each component is clamped to 0..255 and marks the entry as set; other words inside the table
    // are ignored.
    if (w == "red") red_ = std::clamp<long>(n, 0, 255), colorSet_ = true;
    else if (w == "green") green_ = std::clamp<long>(n, 0, 255), colorSet_ = true;
    else if (w == "blue") blue_ = std::clamp<long>(n, 0, 255), colorSet_ = true;
    return;
  }
  if (st_.dest == Dest::FontTable) {
    if (w == "f") font_.number = static_cast<int>(n);
    else if (w == "fcharset") font_.charset = static_cast<int>(n);
    else if (w == "u") {
      Flush();
      char16_t c = static_cast<char16_t>(n < 0 ? n + 65536 : n);
      AppendUtf16AsUtf8(fontName_, std::u16string_view(&c, 1));
      skipFallback_ = st_.uc;
    } else if (SkippedDestination(w) || w == "panose" || w == "falt") {
      st_.dest = Dest::Skip;
    }
    return;
  }
  if (SkippedDestination(w)) {
    Flush();
    st_.dest = Dest::Skip;
    return;
  }
  // Formatting words inside a skipped group change nothing, but '{' and '}' still push and
  // restore, keeping the stack balanced.
  if (st_.dest == Dest::Skip) return;
  // Document and character formatting.
  if (w == "fonttbl") st_.dest = Dest::FontTable, font_ = FontEntry{}, fontName_.clear();
  else if (w == "colortbl") st_.dest = Dest::ColorTable, colorSet_ = false, red_ = green_ = blue_ = 0;
  else if (w == "ansicpg") ansiCodePage_ = IsKnownCodePage(static_cast<int>(n)) ? static_cast<int>(n) : 0;
  else if (w == "deff") defaultFont_ = static_cast<int>(n);
  else if (w == "deftab") doc_.DefaultTab = n > 0 ? std::min(n, 31680L) / 15.0 : 48;
  else if (w == "uc") st_.uc = static_cast<int>(std::clamp<long>(n, 0, 10));
  else if (w == "u") {
    Flush();
    Char(static_cast<char16_t>(n < 0 ? n + 65536 : n));
    // The next uc characters, escapes or control words stand for this one and are dropped in Read.
    skipFallback_ = st_.uc;
  } else if (w == "plain") st_.font = -1, st_.size = 12, st_.style = 0, st_.color = -1;
  else if (w == "f") Flush(), st_.font = static_cast<int>(n);
  else if (w == "fs") st_.size = hasParam && n > 0 ? std::min(n, 3276L) / 2.0 : 12;
  else if (w == "b") st_.style = on() ? st_.style | fsBoldBit : st_.style & ~fsBoldBit;
  else if (w == "i") st_.style = on() ? st_.style | fsItalicBit : st_.style & ~fsItalicBit;
  else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash")
    st_.style = on() ? st_.style | fsUnderlineBit : st_.style & ~fsUnderlineBit;
  else if (w == "ulnone") st_.style &= ~fsUnderlineBit;
  else if (w == "strike" || w == "striked") st_.style = on() ? st_.style | fsStrikeOutBit : st_.style & ~fsStrikeOutBit;
  else if (w == "cf") st_.color = static_cast<int>(std::max(n, 0L));
  // Paragraphs.
  else if (w == "pard") st_.para = TrvlRichPara{};
  else if (w == "ql") st_.para.Align = raLeft;
  else if (w == "qr") st_.para.Align = raRight;
  else if (w == "qc") st_.para.Align = raCenter;
  else if (w == "qj" || w == "qd") st_.para.Align = raJustify;
  else if (w == "li") st_.para.LeftIndent = std::clamp(n, -31680L, 31680L) / 15.0;
  else if (w == "ri") st_.para.RightIndent = std::clamp(n, -31680L, 31680L) / 15.0;
  else if (w == "fi") st_.para.FirstIndent = std::clamp(n, -31680L, 31680L) / 15.0;
  else if (w == "sb") st_.para.SpaceBefore = std::clamp(n, 0L, 31680L) / 15.0;
  else if (w == "sa") st_.para.SpaceAfter = std::clamp(n, 0L, 31680L) / 15.0;
  // Special characters.
  else {
    Flush();
    // Page, section and table-row breaks all end a paragraph; \cell becomes a tab. Unknown words
    // only flush.
    if (w == "par" || w == "page" || w == "sect" || w == "row") EndParagraph();
    else if (w == "line") Char(u'\u2028');
    else if (w == "tab" || w == "cell") Char(u'\t');
    else if (w == "emdash") Char(u'\u2014');
    else if (w == "endash") Char(u'\u2013');
    else if (w == "lquote") Char(u'\u2018');
    else if (w == "rquote") Char(u'\u2019');
    else if (w == "ldblquote") Char(u'\u201C');
    else if (w == "rdblquote") Char(u'\u201D');
    else if (w == "bullet") Char(u'\u2022');
    else if (w == "emspace") Char(u'\u2003');
    else if (w == "enspace") Char(u'\u2002');
  }
}

// rtf := "{" { group | control | text } "}" ; group := "{" ... "}"
// control := "\" letters [ ["-"] digits ] [" "] | "\'" hex hex | "\" other
void TrvlRtfReader::Read(std::string_view in) {
  // Reading ends at the close of the outermost group, at a trailing backslash, or at a \bin count
  // past the end. Whatever was read before that stays in the document.
  size_t i = 0;
  const size_t n = in.size();
  size_t tooDeep = 0;  // groups opened past kMaxDepth, stepped over whole
  bool started = false, stopped = false;
  // Only the exact header {urtf at the very start counts, and its group is pushed here just as '{'
  // would push it.
  if (in.substr(0, 5) == "{urtf") {
    // The Unicode flavour's header word stands where \rtf would.
    stack_.push_back(st_);
    started = true;
    i = 5;
    while (i < n && in[i] >= '0' && in[i] <= '9') ++i;
    if (i < n && in[i] == ' ') ++i;
  }
  while (i < n) {
    const char c = in[i];
    if (tooDeep > 0) {
      if (c == '{') ++tooDeep;
      else if (c == '}') --tooDeep;
      else if (c == '\\' && i + 1 < n) ++i;  // an escaped brace counts for nothing
      ++i;
      continue;
    }
    if (c == '{') {
      Flush();
      // Fallback counting never crosses a brace.
      skipFallback_ = 0;
      // The group is skipped with everything it holds, and reading carries on after its closing
      // brace.
      if (stack_.size() >= kMaxDepth) {
        Error("groups nested too deeply");
        tooDeep = 1;
        ++i;
        continue;
      }
      stack_.push_back(st_);
      started = true;
      ++i;
      continue;
    }
    if (c == '}') {
      Flush();
      skipFallback_ = 0;
      ignorable_ = false;
      // A font entry closed by '}' without its ';' is still committed.
      if (st_.dest == Dest::FontTable && !fontName_.empty()) CommitFont();
      if (stack_.empty()) break;
      st_ = stack_.back();
      stack_.pop_back();
      ++i;
      if (stack_.empty()) break;  // the document's group is closed
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= n) break;
      const char d = in[i + 1];
      if (d == '\'') {
        // \'hh: one byte of the current code page.
        int v = 0, got = 0;
        // Reads up to two hex digits. With \'4g only 4 is read, g is left as text, and the byte is
        // 0x04.
        for (size_t k = i + 2; k < n && got < 2; ++k, ++got) {
          char h = in[k];
          int x = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (x < 0) break;
          v = v * 16 + x;
        }
        i += 2 + static_cast<size_t>(got);
        if (skipFallback_ > 0) {
          --skipFallback_;
          continue;
        }
        Byte(static_cast<unsigned char>(v));
        continue;
      }
      if (!IsLetter(d)) {
        i += 2;
        // An escaped line break is never taken as fallback and always reaches ControlSymbol.
        if (skipFallback_ > 0 && d != '\r' && d != '\n') {
          --skipFallback_;
          continue;
        }
        ControlSymbol(d);
        continue;
      }
      // At most 32 letters form the word; any letters after them are read as text.
      size_t k = i + 1;
      while (k < n && IsLetter(in[k]) && k - i <= 32) ++k;
      std::string_view word = in.substr(i + 1, k - i - 1);
      bool neg = false, hasParam = false;
      long param = 0;
      if (k < n && in[k] == '-') neg = true, ++k;
      while (k < n && in[k] >= '0' && in[k] <= '9') {
        // Further digits are still consumed but no longer added, which keeps param within the
        // range of long.
        if (param < 100000000) param = param * 10 + (in[k] - '0');
        hasParam = true;
        ++k;
      }
      if (neg) param = -param;
      if (k < n && in[k] == ' ') ++k;
      i = k;
      if (word == "bin") {
        // \binN: N raw bytes follow.
        if (param < 0 || static_cast<size_t>(param) > n - i) {
          Error("\\bin count past the end of the data");
          stopped = true;
          break;
        }
        i += static_cast<size_t>(param);
        continue;
      }
      if (skipFallback_ > 0 && word != "u") {
        --skipFallback_;
        continue;
      }
      Flush();
      ControlWord(word, hasParam, param);
      continue;
    }
    ++i;
    if (c == '\r' || c == '\n') continue;
    if (skipFallback_ > 0) {
      --skipFallback_;
      continue;
    }
    // ';' ends a font or colour table entry instead of being text.
    if (st_.dest == Dest::FontTable && c == ';') {
      Flush();
      CommitFont();
      continue;
    }
    if (st_.dest == Dest::ColorTable && c == ';') {
      CommitColor();
      continue;
    }
    // High bytes wait for conversion. An ASCII character first flushes them, then goes in as
    // itself.
    if (static_cast<unsigned char>(c) >= 0x80) {
      Byte(static_cast<unsigned char>(c));
    } else {
      Flush();
      Char(static_cast<char16_t>(c));
    }
  }
  Flush();
  // started stays false when no '{' was seen, so data without any group is reported.
  if (!started) Error("not rich text");
  if (!stack_.empty() && !stopped) Error("unbalanced braces: " + std::to_string(stack_.size()) + " groups not closed");
  // A last paragraph without \par keeps the format it ended with.
  if (paraStart_ < doc_.text_.size()) {
    const uint32_t p = doc_.AddPara(st_.para);
    for (size_t k = paraStart_; k < doc_.paraOf_.size(); ++k) doc_.paraOf_[k] = p;
  }
}

// Bytes that are not RTF become one plain paragraph in Arial: UTF-8 when valid, else the system
// code page, else UTF-8 conversion regardless. Either way Fonts ends non-empty, so font index 0,
// which Char falls back to, exists.
void TrvlRichDocument::Read(std::string_view bytes, std::vector<std::string>* errors) {
  Clear();
  if (IsRtf(bytes)) {
    TrvlRtfReader reader(*this, errors);
    reader.Read(bytes);
  } else {
    std::u16string text;
    if (IsValidUtf8(bytes)) {
      text = Utf8ToUtf16(bytes);
    } else {
      try {
        text = Utf8ToUtf16(CodePageToUtf8(bytes, SystemCodePage()));
      } catch (const Exception&) {
        text = Utf8ToUtf16(bytes);
      }
    }
    Fonts.push_back(TrvlRichFont{"Arial", 1});
    Append(text, TrvlRichStyle{}, TrvlRichPara{});
  }
  if (Fonts.empty()) Fonts.push_back(TrvlRichFont{"Arial", 1});
}
