#pragma once
// A text measurer with metrics chosen by the test, so layouts can be checked
// to the pixel without depending on the machine's fonts: every character is
// half the font's pixel size wide (CJK characters the whole size), the face
// index is 1 for CJK and 0 for the rest, and the ascent is 80 % of the size.
#include "rvlTextMeasure.h"

class FixedMeasurer : public TrvlTextMeasurer {
 public:
  static double PixelSize(const TrvlFontSpec& font) { return font.Size * kLayoutDpi / 72.0; }
  static bool Wide(char16_t c) { return c >= 0x2E80 && !(c >= 0xD800 && c <= 0xDFFF); }

  std::vector<int> FacesFor(const TrvlFontSpec&, const std::u16string& text) override {
    std::vector<int> faces;
    for (char16_t c : text) faces.push_back(Wide(c) ? 1 : 0);
    return faces;
  }
  std::vector<double> Advances(const TrvlFontSpec& font, const std::u16string& text) override {
    std::vector<double> adv;
    for (char16_t c : text) adv.push_back(PixelSize(font) * (Wide(c) ? 1.0 : 0.5));
    return adv;
  }
  TrvlFontMetrics Metrics(const TrvlFontSpec& font) override {
    TrvlFontMetrics m;
    m.Ascent = PixelSize(font) * 0.8;
    m.Descent = PixelSize(font) * 0.2;
    m.LineHeight = PixelSize(font) * 1.15;
    m.UnderlinePos = PixelSize(font) * 0.1;
    m.LineThickness = 1;
    return m;
  }
};

// Installs a measurer for one scope.
class MeasurerScope {
 public:
  explicit MeasurerScope(TrvlTextMeasurer& m) { UseTextMeasurer(&m); }
  ~MeasurerScope() { UseTextMeasurer(nullptr); }
  MeasurerScope(const MeasurerScope&) = delete;
  MeasurerScope& operator=(const MeasurerScope&) = delete;
};
