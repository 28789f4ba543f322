#pragma once
// The plain rules of the page settings dialog, free of widgets so the tests
// call them directly: the designer's unit conversion of paper lengths, the
// settings of one report page as the dialog edits them, their range checks,
// and applying them to a page and the pages of its subreports.
#include <string>
#include <vector>

#include "rvlPaper.h"

class TrvlReportPage;

// A length in millimetres shown in the designer's unit (the index of
// TrvlRulerUnits: centimetres, inches, pixels, characters). A character cell
// is 9.6 px across and 17 px down, and character lengths are whole cells.
double PageMmToUnit(double mm, int units, bool vertical);
// A typed value in the designer's unit back to millimetres.
double PageUnitToMm(double value, int units, bool vertical);

// What the page dialog edits, lengths in millimetres.
struct TrvlPageSettings {
  TrvlPrinterOrientation Orientation = poPortrait;
  int PaperSize = 9;
  double PaperWidth = 210, PaperHeight = 297;
  double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
  int Bin = 7, BinOtherPages = 7;
  int Columns = 0;
  double ColumnWidth = 0;
  std::vector<double> ColumnPositions;
  bool PrintOnPreviousPage = false, MirrorMargins = false, EndlessWidth = false, EndlessHeight = false,
       LargeDesignHeight = false;
  TrvlDuplexMode Duplex = dmNone;
};

TrvlPageSettings ReadPageSettings(const TrvlReportPage& page);
// The largest paper side the dialog takes, in millimetres (the designer's
// length limit).
double MaxPaperLength();
// Empty when the settings make a page: a paper of positive, finite size
// within MaxPaperLength, margins that are finite, not negative and leave
// room on the paper, a column count within 0..256 with a positive column
// width and finite positions. Otherwise the message to show (string table).
std::string CheckPageSettings(const TrvlPageSettings& settings);
// The column width and the positions 0, w, 2w ... of `count` columns (0 is
// taken as 1) across the paper between the margins.
double EvenColumnWidth(double paperWidth, double leftMargin, double rightMargin, int count);
std::vector<double> EvenColumnPositions(double width, int count);
// Writes the settings into `page` and then into the page of every subreport
// found anywhere on it. Call CheckPageSettings first.
void ApplyPageSettings(TrvlReportPage& page, const TrvlPageSettings& settings);
