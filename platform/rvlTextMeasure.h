#pragma once
// Measuring text for layout, with no toolkit type in sight: which face of a
// font name's substitution chain draws each character, the advances of the
// characters and the font's vertical metrics. Text is measured at 600 dpi
// with no hinting and no kerning, rounded to whole 600-dpi pixels and given
// in layout pixels (96 dpi), so the same text breaks into the same lines on
// screen, printer and PDF.
//
// The font service implements it over the machine's fonts; tests install
// measurers of their own (UseTextMeasurer) to lay text out with metrics they
// choose.
#include <string>
#include <vector>

#include "rvlCanvas.h"

struct TrvlFontMetrics {
  double Ascent = 0;      // layout pixels above the baseline
  double Descent = 0;     // below the baseline
  double LineHeight = 0;  // ascent + descent + the font's line gap
  double UnderlinePos = 0;
  double LineThickness = 0;
};

class TrvlTextMeasurer {
 public:
  static constexpr double kMeasureDpi = 600.0;
  static constexpr double kLayoutDpi = 96.0;

  virtual ~TrvlTextMeasurer() = default;
  // For each UTF-16 code unit, the index in the chain of `font.Name` of the
  // face that draws it (both halves of a surrogate pair get the same one).
  virtual std::vector<int> FacesFor(const TrvlFontSpec& font, const std::u16string& text) = 0;
  // Advances in layout pixels, one per code unit (0 for the low half of a
  // surrogate pair).
  virtual std::vector<double> Advances(const TrvlFontSpec& font, const std::u16string& text) = 0;
  // Metrics of the chain's first face, in layout pixels.
  virtual TrvlFontMetrics Metrics(const TrvlFontSpec& font) = 0;
  // Whether a face of the chain of `font.Name` (in its bold and italic bits)
  // has a glyph for the code point; measurers without faces draw everything.
  virtual bool CanDraw(const TrvlFontSpec& /*font*/, char32_t /*codePoint*/) { return true; }
  // The sum of the advances.
  double TextWidth(const TrvlFontSpec& font, const std::u16string& text);
};

// The measurer layout uses: the one installed, else the font service.
TrvlTextMeasurer& TextMeasurer();
// Installs a measurer (not owned); nullptr goes back to the font service.
void UseTextMeasurer(TrvlTextMeasurer* measurer);
