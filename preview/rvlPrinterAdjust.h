#pragma once
// Pre-printed paper: a printer places the page a little off, and a
// certificate blank with its printed border shows it. Each printer keeps an
// offset (millimetres right and down) and a scale, in the user's settings
// (section "PrinterAdjust\<printer>" of the default branch), applied to
// everything printed on that printer and to nothing else (a PDF export draws
// the page as it is). A calibration page, a millimetre grid with crosses at
// known places, lets the user measure the offset once.
#include <string>

class TrvlCustomPrinter;

struct TrvlPrinterAdjust {
  static constexpr double kMaxOffset = 50;             // millimetres, either way
  static constexpr double kMinScale = 0.5, kMaxScale = 2;
  double OffsetX = 0, OffsetY = 0;  // millimetres to the right and down
  double Scale = 1;                 // about the paper's top left corner
  bool IsIdentity() const { return OffsetX == 0 && OffsetY == 0 && Scale == 1; }
  // Values outside the limits (a hand-edited file) are brought within them;
  // a value that is no number becomes the default.
  TrvlPrinterAdjust Clamped() const;
  bool operator==(const TrvlPrinterAdjust&) const = default;
};

// The printer's adjustment from the user's settings (the default when none).
TrvlPrinterAdjust LoadPrinterAdjust(const std::string& printer);
// Keeps it (the identity removes the printer's section).
void SavePrinterAdjust(const std::string& printer, const TrvlPrinterAdjust& adjust);

// Where a page drawn at (scale, offset) in device pixels goes with the
// adjustment on a printer of `dpiX` x `dpiY`: the adjustment scales about
// the paper's corner and then moves.
struct TrvlDeviceTransform {
  double ScaleX = 1, ScaleY = 1, OffsetX = 0, OffsetY = 0;
};
TrvlDeviceTransform AdjustTransform(const TrvlDeviceTransform& page, const TrvlPrinterAdjust& adjust, double dpiX,
                                    double dpiY);

// Prints the calibration page on `printer` (A4 portrait, one sheet) with
// `adjust` (the printer's, or the values the user is trying): a grid of 1, 5 and 10 mm lines and crosses at
// 20 mm from each corner and at the centre, each labelled with its place
// ("X20 Y20"). False when the printer could not print it (LastError says
// why).
bool PrintCalibrationPage(TrvlCustomPrinter& printer, const TrvlPrinterAdjust& adjust);
