/*
 * Loads, saves and applies a per-printer placement adjustment, and prints a sheet for measuring
 * it. Each printer's values live in their own settings section of the default branch, and both
 * loading and saving pass them through Clamped, so values read back are always within the limits.
 * AdjustTransform combines the adjustment with a page's pixel transform. CalibrationPainter uses
 * it to map paper millimetres to the printer canvas, and PrintCalibrationPage draws between
 * StartDocument/StartSheet and EndSheet/EndDocument.
 */
#include "rvlPrinterAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "rvlPrinter.h"
#include "rvlSettings.h"
#include "rvlTextMeasure.h"
#include "rvs_unicode.h"

namespace {
std::string Section(const std::string& printer) { return "PrinterAdjust\\" + printer; }

// Clamps a finite value into [low, high]. NaN or infinity yields the fallback, because std::clamp
// would pass a NaN through unchanged.
double Within(double v, double low, double high, double fallback) {
  return std::isfinite(v) ? std::clamp(v, low, high) : fallback;
}
}  // namespace

TrvlPrinterAdjust TrvlPrinterAdjust::Clamped() const {
  TrvlPrinterAdjust a;
  // Example: OffsetX -80 becomes -50, and Scale 3 becomes 2.
  a.OffsetX = Within(OffsetX, -kMaxOffset, kMaxOffset, 0);
  a.OffsetY = Within(OffsetY, -kMaxOffset, kMaxOffset, 0);
  a.Scale = Within(Scale, kMinScale, kMaxScale, 1);
  return a;
}

TrvlPrinterAdjust LoadPrinterAdjust(const std::string& printer) {
  TrvlPrinterAdjust a;
  // An empty printer name reads nothing and returns the identity.
  if (printer.empty()) return a;
  std::unique_ptr<TrvlSettingsStore> store = TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
  const std::string section = Section(printer);
  // Missing keys read as the identity's values.
  a.OffsetX = store->ReadFloat(section, "OffsetX", 0);
  a.OffsetY = store->ReadFloat(section, "OffsetY", 0);
  a.Scale = store->ReadFloat(section, "Scale", 1);
  return a.Clamped();
}

void SavePrinterAdjust(const std::string& printer, const TrvlPrinterAdjust& adjust) {
  if (printer.empty()) return;
  std::unique_ptr<TrvlSettingsStore> store = TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
  const std::string section = Section(printer);
  const TrvlPrinterAdjust a = adjust.Clamped();
  // Clamping comes first, so an identity that arrives slightly out of range is still erased. The
  // identity leaves no section behind instead of writing 0, 0, 1.
  if (a.IsIdentity()) {
    store->EraseSection(section);
  } else {
    store->WriteFloat(section, "OffsetX", a.OffsetX);
    store->WriteFloat(section, "OffsetY", a.OffsetY);
    store->WriteFloat(section, "Scale", a.Scale);
  }
  store->Flush();
}

// Multiplies the page's scale and offset by the adjustment's Scale, then adds the adjustment's
// millimetre offset converted to pixels. Example at 600 dpi: page ScaleX 23.622 px/mm and OffsetX
// -100 px, with Scale 1.01 and OffsetX 2 mm, gives ScaleX 23.858 and OffsetX -101 + 47.244 =
// -53.756 px.
TrvlDeviceTransform AdjustTransform(const TrvlDeviceTransform& page, const TrvlPrinterAdjust& adjust, double dpiX,
                                    double dpiY) {
  TrvlDeviceTransform t;
  t.ScaleX = page.ScaleX * adjust.Scale;
  t.ScaleY = page.ScaleY * adjust.Scale;
  t.OffsetX = page.OffsetX * adjust.Scale + adjust.OffsetX * dpiX / 25.4;
  t.OffsetY = page.OffsetY * adjust.Scale + adjust.OffsetY * dpiY / 25.4;
  return t;
}

namespace {

// Millimetres on the paper to the printer canvas's device pixels (whose
// origin is the printable area's corner), adjusted.
class CalibrationPainter {
 public:
  CalibrationPainter(TrvlCustomPrinter& printer, const TrvlPrinterAdjust& adjust)
      : canvas_(printer.Canvas()), dpiX_(printer.DPI().X), dpiY_(printer.DPI().Y) {
    // The base transform maps millimetres from the paper's corner to pixels of the printable area.
    // A 5 mm left margin at 600 dpi shifts everything by -118.11 px, so paper x 5 mm lands on
    // pixel 0.
    t_ = AdjustTransform({dpiX_ / 25.4, dpiY_ / 25.4, -printer.LeftMargin() * dpiX_ / 25.4,
                          -printer.TopMargin() * dpiY_ / 25.4},
                         adjust, dpiX_, dpiY_);
  }
  TrvlPointF At(double x, double y) const { return {x * t_.ScaleX + t_.OffsetX, y * t_.ScaleY + t_.OffsetY}; }
  void Line(double x1, double y1, double x2, double y2) { canvas_.Line(At(x1, y1), At(x2, y2)); }
  // Pen width in millimetres becomes pixels through the vertical scale, so lines thicken with the
  // adjustment's Scale.
  void Pen(double widthMM, TColor color) { canvas_.SetPen({widthMM * t_.ScaleY, TrvlPenStyle::psSolid, color}); }
  // A text of `points` (scaled with the page) whose baseline starts at (x, y).
  void Text(double x, double y, const std::string& utf8, double points) {
    const double scale = t_.ScaleY * 25.4 / dpiY_;  // the adjustment's own
    TrvlFontSpec font;
    font.Name = "Arial";
    font.Size = points;
    const std::u16string text = Utf8ToUtf16(utf8);
    // Advances are measured at 96 dpi and rescaled to the printer's horizontal resolution times
    // the scale; at 600 dpi and scale 1, an advance of 10 becomes 62.5 px. The point size is
    // multiplied by dpiY_ and divided by the canvas's Dpi, which cancels to points times scale
    // when the canvas reports the printer's vertical resolution.
    std::vector<double> advances = TextMeasurer().Advances(font, text);  // layout pixels at 96 dpi
    for (double& a : advances) a *= dpiX_ / 96.0 * scale;
    font.Size = points * scale * dpiY_ / canvas_.Dpi();
    canvas_.SetFont(font);
    canvas_.TextRun(At(x, y), text, advances);
  }

 private:
  TrvlCanvas& canvas_;
  double dpiX_, dpiY_;
  TrvlDeviceTransform t_;
};

// The sheet's size in millimetres. It is used both for the print parameters and for the grid's
// extent.
constexpr double kWidth = 210, kHeight = 297;

void DrawCalibration(CalibrationPainter& p) {
  // The grid: every millimetre light, every 5 darker, every 10 black.
  for (int pass = 0; pass < 3; ++pass) {
    // The first two passes skip positions that a later pass draws: pass 0 skips multiples of 5 and
    // pass 1 skips multiples of 10. Each line is therefore drawn once, with its darkest pen; for
    // example, x 15 is drawn only in pass 1 and x 20 only in pass 2.
    const int step = pass == 0 ? 1 : pass == 1 ? 5 : 10;
    p.Pen(pass == 2 ? 0.2 : 0.1, pass == 0 ? 0xE0E0E0 : pass == 1 ? 0xA0A0A0 : 0x000000);
    for (int x = 0; x <= kWidth; x += step)
      if (pass == 2 || x % (step * (pass == 0 ? 5 : 2)) != 0) p.Line(x, 0, x, kHeight);
    for (int y = 0; y <= kHeight; y += step)
      if (pass == 2 || y % (step * (pass == 0 ? 5 : 2)) != 0) p.Line(0, y, kWidth, y);
  }
  struct Mark {
    double x, y;
  } const marks[] = {{20, 20}, {190, 20}, {20, 277}, {190, 277}, {105, 148.5}};
  p.Pen(0.4, 0x0000FF);  // red crosses
  for (const Mark& m : marks) {
    p.Line(m.x - 6, m.y, m.x + 6, m.y);
    p.Line(m.x, m.y - 6, m.x, m.y + 6);
    char label[32];
    // %g prints 148.5 as "148.5" and 20 as "20".
    std::snprintf(label, sizeof label, "X%g Y%g", m.x, m.y);
    p.Text(m.x + 1.5, m.y - 1.5, label, 9);
  }
  // Axis numbers run every 10 mm along the top edge and down the left edge. The loops stop before
  // the edges, so x 210 and y 0 carry no number.
  for (int x = 10; x < kWidth; x += 10) p.Text(x + 0.5, 4, std::to_string(x), 6);
  for (int y = 10; y < kHeight; y += 10) p.Text(1, y - 0.5, std::to_string(y), 6);
}

}  // namespace

bool PrintCalibrationPage(TrvlCustomPrinter& printer, const TrvlPrinterAdjust& adjust) {
  // Paper and orientation are set to the grid's size before the document starts.
  printer.SetPrintParams(9, poPortrait, kWidth, kHeight, -1, 1, 1);  // A4, the default bin, one side
  // When no document starts, no sheet is opened.
  if (!printer.StartDocument()) return false;
  printer.StartSheet();
  // The adjustment is clamped here as well, since callers may pass values the user is still trying
  // out.
  CalibrationPainter painter(printer, adjust.Clamped());
  DrawCalibration(painter);
  printer.EndSheet();
  return printer.EndDocument();
}
