/*
 * Converts page lengths between millimetres and the designer's unit, copies a report page's
 * settings into a TrvlPageSettings and back, and range-checks them. The dialog reads with
 * ReadPageSettings, edits the copy, and applies it only when CheckPageSettings returns empty text,
 * so ApplyPageSettings does no checking of its own.
 */
#include "rvlPageEditorRules.h"

#include <cmath>

#include "rvlDesignerLimits.h"
#include "rvlPage.h"
#include "rvlRes.h"
#include "rvlViews.h"
#include "rvs_floattext.h"

namespace {
constexpr double kPixelsPerMm = 3.77953;
constexpr double kCharWidth = 9.6;
constexpr double kCharHeight = 17;

std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }

// Finite, not negative and at most MaxPaperLength. Zero passes here, so paper sides are tested for
// zero separately.
bool IsLength(double mm) { return std::isfinite(mm) && mm >= 0 && mm <= MaxPaperLength(); }
}  // namespace

double PageMmToUnit(double mm, int units, bool vertical) {
  switch (units) {
    case 1: return mm / 25.4;
    case 2: return mm * 96 / 25.4;
    // Character lengths round to whole cells, so a round trip can shift the value: 210 mm across
    // is 793.7 px, or 82.68 cells, shown as 83, which reads back as 83 * 9.6 / 3.77953 = 210.8 mm.
    case 3: return std::round(mm * kPixelsPerMm / (vertical ? kCharHeight : kCharWidth));
    default: return mm / 10;
  }
}

double PageUnitToMm(double value, int units, bool vertical) {
  switch (units) {
    case 1: return value * 25.4;
    case 2: return value / 96 * 25.4;
    case 3: return std::round(value) * (vertical ? kCharHeight : kCharWidth) / kPixelsPerMm;
    default: return value * 10;
  }
}

TrvlPageSettings ReadPageSettings(const TrvlReportPage& page) {
  TrvlPageSettings s;
  s.Orientation = page.Orientation();
  s.PaperSize = page.PaperSize();
  s.PaperWidth = page.PaperWidth();
  s.PaperHeight = page.PaperHeight();
  s.LeftMargin = page.LeftMargin;
  s.TopMargin = page.TopMargin;
  s.RightMargin = page.RightMargin;
  s.BottomMargin = page.BottomMargin;
  s.Bin = page.Bin;
  s.BinOtherPages = page.BinOtherPages;
  s.Columns = page.Columns();
  s.ColumnWidth = page.ColumnWidth;
  for (const std::string& text : page.ColumnPositions) {
    double v = 0;
    // A position text that does not parse becomes 0 rather than being dropped, so the list keeps
    // one entry per stored position.
    s.ColumnPositions.push_back(TryTextToFloat(text, v) ? v : 0);
  }
  s.PrintOnPreviousPage = page.PrintOnPreviousPage;
  s.MirrorMargins = page.MirrorMargins;
  s.EndlessWidth = page.EndlessWidth;
  s.EndlessHeight = page.EndlessHeight;
  s.LargeDesignHeight = page.LargeDesignHeight;
  s.Duplex = page.Duplex;
  return s;
}

double MaxPaperLength() { return kMaxDesignLength / kPixelsPerMm; }

std::string CheckPageSettings(const TrvlPageSettings& s) {
  if (!IsLength(s.PaperWidth) || !IsLength(s.PaperHeight) || s.PaperWidth <= 0 || s.PaperHeight <= 0) {
    std::string text = Res("pgBadPaper");
    // Only the first %s in the message is replaced, by the limit rounded down to whole
    // millimetres.
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, FloatToText(std::floor(MaxPaperLength())));
    return text;
  }
  for (double m : {s.LeftMargin, s.TopMargin, s.RightMargin, s.BottomMargin})
    if (!IsLength(m)) return Res("pgBadMargins");
  // The margins must leave some paper: on 210 mm paper, left 100 and right 110 add up to 210 and
  // are refused.
  if (s.LeftMargin + s.RightMargin >= s.PaperWidth || s.TopMargin + s.BottomMargin >= s.PaperHeight)
    return Res("pgBadMargins");
  if (s.Columns < 0 || s.Columns > TrvlReportPage::kMaxColumns) return Res("pgBadColumns");
  // With no columns, the column width and positions are not checked at all.
  if (s.Columns > 0) {
    if (!IsLength(s.ColumnWidth) || s.ColumnWidth <= 0) return Res("pgBadColumnWidth");
    for (double p : s.ColumnPositions)
      if (!IsLength(p)) return Res("pgBadColumnWidth");
  }
  return {};
}

double EvenColumnWidth(double paperWidth, double leftMargin, double rightMargin, int count) {
  // A count of zero or less means one column. For 210 mm paper with margins 20 and 10, the width
  // is 180; three columns get 60 each, at positions 0, 60 and 120.
  if (count <= 0) count = 1;
  return (paperWidth - leftMargin - rightMargin) / count;
}

std::vector<double> EvenColumnPositions(double width, int count) {
  if (count <= 0) count = 1;
  std::vector<double> out;
  for (int i = 0; i < count; ++i) out.push_back(i * width);
  return out;
}

namespace {
void ApplyToOnePage(TrvlReportPage& page, const TrvlPageSettings& s) {
  page.SetOrientation(s.Orientation);
  page.SetSizeAndDimensions(s.PaperSize, s.PaperWidth, s.PaperHeight);
  page.LeftMargin = s.LeftMargin;
  page.TopMargin = s.TopMargin;
  page.RightMargin = s.RightMargin;
  page.BottomMargin = s.BottomMargin;
  page.Bin = s.Bin;
  page.BinOtherPages = s.BinOtherPages;
  page.SetColumns(s.Columns);
  page.ColumnWidth = s.ColumnWidth;
  page.ColumnPositions.clear();
  for (double p : s.ColumnPositions) page.ColumnPositions.push_back(FloatToText(p));
  page.PrintOnPreviousPage = s.PrintOnPreviousPage;
  page.MirrorMargins = s.MirrorMargins;
  page.EndlessWidth = s.EndlessWidth;
  page.EndlessHeight = s.EndlessHeight;
  page.LargeDesignHeight = s.LargeDesignHeight;
  page.Duplex = s.Duplex;
  // Runs after every field is written, so the children are aligned against the new paper, margins
  // and columns.
  page.AlignChildren();
}
}  // namespace

void ApplyPageSettings(TrvlReportPage& page, const TrvlPageSettings& s) {
  ApplyToOnePage(page, s);
  for (TrvlComponent* c : page.AllObjects())
    if (auto* sub = dynamic_cast<TrvlSubreport*>(c))
      if (auto* subPage = dynamic_cast<TrvlReportPage*>(sub->PageRef.get()); subPage && subPage != &page)
        ApplyToOnePage(*subPage, s);
}
