/*
 * Finds characters in the built pages' text objects that the text measurer cannot draw in the
 * object's font. FindMissingGlyphs walks the pages in order through one TrvlGlyphCheck, whose
 * cache keeps the measurer's answers for all pages. CheckPage hands each memo view to CheckMemo,
 * which removes HTML tags when they are allowed, walks the code points and records each undrawable
 * one once per memo. RecordOf gives each page the record whose page range holds it.
 */
#include "rvlGlyphCheck.h"

#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "rvlBand.h"
#include "rvlHTMLTags.h"
#include "rvlPage.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlRecordPages.h"
#include "rvlTextMeasure.h"
#include "rvlView.h"
#include "rvs_unicode.h"

namespace {

// These cover C0 controls, DEL and the C1 range, the zero-width and direction marks U+200B–U+200F,
// the line and paragraph separators, and the byte order mark.
bool Invisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || c == 0x2028 || c == 0x2029 ||
         c == 0xFEFF;
}

// The characters the text draws: with tags allowed, the tags go.
std::u16string DrawnText(TrvlCustomMemoView& memo) {
  std::u16string out;
  TrvlHTMLTagsList tags;
  tags.AllowTags = memo.AllowHTMLTags;
  tags.Reset(clBlack, 10, 0);
  std::vector<TrvlHTMLTag> records;
  for (int i = 0; i < memo.Memo.Count(); ++i) {
    std::u16string line;
    tags.ParseLine(memo.Memo.LineView(i), line, records);
    out += line;
    // The added newline is below 0x20, so it is never looked up.
    out += u'\n';
  }
  return out;
}

// The measurer's answers by font name and style: the same characters come
// back page after page, and each answer walks the font chain.
using TDrawable = std::map<std::pair<std::string, int>, std::unordered_map<char32_t, bool>>;

void CheckMemo(TrvlCustomMemoView& memo, int page, int record, TDrawable& known, std::vector<TrvlMissingGlyph>& out) {
  // An active highlight draws with its own font, so that font is the one checked.
  const TrvlFont& font = memo.Highlight.Active ? memo.Highlight.Font : memo.Font();
  TrvlFontSpec face;
  face.Name = font.Name();
  face.Size = font.Size();
  face.Style = static_cast<int>(font.Style()) & (fsBoldBit | fsItalicBit);
  face.Charset = font.Charset();
  const std::u16string text = DrawnText(memo);
  std::set<char32_t> seen;
  TrvlTextMeasurer& measurer = TextMeasurer();
  // The cache is keyed by name and bold/italic style only, so size and charset do not change a
  // cached answer.
  auto& drawable = known[{face.Name, face.Style}];
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const char32_t cp = CodePointAt(text, i, len);
    i += len;
    if (Invisible(cp) || seen.count(cp)) continue;
    // The measurer is asked only the first time a character is met for this name and style.
    auto [answer, fresh] = drawable.emplace(cp, false);
    if (fresh) answer->second = measurer.CanDraw(face, cp);
    if (answer->second) continue;
    // seen holds only missing characters, which keeps each one to a single entry per memo.
    seen.insert(cp);
    out.push_back({page, record, memo.Name(), memo.Text(), cp});
  }
}

int RecordOf(int page, const std::vector<TrvlRecordFile>* records) {
  if (!records) return 0;
  for (const TrvlRecordFile& r : *records)
    if (page >= r.FirstPage && page <= r.LastPage) return r.Record;
  return 0;
}

}  // namespace

struct TrvlGlyphCheck::Answers {
  TDrawable Known;
};

TrvlGlyphCheck::TrvlGlyphCheck() : answers_(std::make_unique<Answers>()) {}
TrvlGlyphCheck::~TrvlGlyphCheck() = default;

void TrvlGlyphCheck::CheckPage(TrvlReportPage& page, int index, int record) {
  for (TrvlComponent* object : page.AllObjects())
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(object)) CheckMemo(*memo, index, record, answers_->Known, Missing);
}

std::vector<TrvlMissingGlyph> FindMissingGlyphs(TrvlCustomPreviewPages& pages,
                                                const std::vector<TrvlRecordFile>* records) {
  TrvlGlyphCheck check;
  for (int i = 0; i < pages.Count(); ++i)
    if (TrvlReportPage* page = pages.GetPage(i)) check.CheckPage(*page, i, RecordOf(i, records));
  return std::move(check.Missing);
}

std::string CodePointText(char32_t codePoint) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(codePoint));
  return buffer;
}
