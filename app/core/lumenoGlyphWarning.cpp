/*
 * Builds the report while watching which record produced each page, checks the built pages for
 * characters no installed font draws, and turns those findings into the warning text from the
 * resource strings.
 */
#include "lumenoGlyphWarning.h"

#include "rvlGlyphCheck.h"
#include "rvlRecordPages.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_unicode.h"

namespace lumeno {

std::vector<TrvlMissingGlyph> BuildAndCheckGlyphs(TrvlReport& report, bool& built) {
  std::vector<TrvlRecordFile> records;
  {
    // The watch lasts only for the build; its files are taken before the scope closes and then
    // passed to the check.
    TrvlRecordPages watch(report, "");
    built = report.BuildReport();
    records = watch.Files();
  }
  return FindMissingGlyphs(report.PreviewPages(), &records);
}

std::string MissingGlyphWarning(const std::vector<TrvlMissingGlyph>& missing, size_t maxLines) {
  const TrvlResources& res = TrvlResources::Instance();
  std::string text = res.Get("clMissingGlyphs");
  for (size_t i = 0; i < missing.size() && i < maxLines; ++i) {
    const TrvlMissingGlyph& m = missing[i];
    std::string code = CodePointText(m.CodePoint) + " ";
    AppendUtf8(code, m.CodePoint);
    text += '\n';
    // A record of 0 or below is unknown and shown as "?"; pages are counted from 1.
    text += Format(res.Get("clMissingGlyphLine"),
                   {Variant(m.Record > 0 ? std::to_string(m.Record) : std::string("?")),
                    Variant(std::to_string(m.Page + 1)), Variant(m.Object), Variant(m.Text), Variant(code)});
  }
  // With 25 findings and maxLines 20, twenty lines are listed and the last line counts the other
  // 5.
  if (missing.size() > maxLines) {
    text += '\n';
    text += Format(res.Get("clMissingGlyphMore"), {Variant(std::to_string(missing.size() - maxLines))});
  }
  return text;
}

}  // namespace lumeno
