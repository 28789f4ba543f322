#pragma once
// Before the certificates are shown for printing: the characters of the built
// pages no installed font can draw (a rare name character outside every
// font), as the warning the tool shows with "print anyway" and "cancel".
#include <string>
#include <vector>

class TrvlReport;
struct TrvlMissingGlyph;

namespace lumeno {

// Builds the report (its records watched) and answers what no font draws;
// `built` tells whether the build went without errors.
std::vector<TrvlMissingGlyph> BuildAndCheckGlyphs(TrvlReport& report, bool& built);

// The warning's text: the heading and one line per character (record, page,
// object, the text and the code point), at most `maxLines` of them and a
// line for the rest.
std::string MissingGlyphWarning(const std::vector<TrvlMissingGlyph>& missing, size_t maxLines = 20);

}  // namespace lumeno
