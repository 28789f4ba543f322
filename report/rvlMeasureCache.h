#pragma once
// Advances and vertical metrics of characters in whole 600-dpi pixels, asked
// of the installed text measurer (TextMeasurer()).
//
// Text layout runs for every text view of every built page, so the answers
// of the font service are kept: they depend only on the font and the
// character (no kerning, no hinting) and do not change while the program
// runs. A measurer installed by a test is asked every time, so a test can
// never see another measurer's metrics.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvlCanvas.h"

class TrvlTextMeasurer;

class TrvlMeasureCache {
 public:
  static constexpr double kRatio = 6.25;  // 600-dpi pixels per layout pixel

  TrvlMeasureCache();
  ~TrvlMeasureCache();
  TrvlMeasureCache(const TrvlMeasureCache&) = delete;
  TrvlMeasureCache& operator=(const TrvlMeasureCache&) = delete;

  // The advance of every code unit of `text` in `font` (name, size and the
  // bold and italic bits count), in 600-dpi pixels, into out[0 .. size).
  void Advances(const TrvlFontSpec& font, std::u16string_view text, int32_t* out);
  // Ascent and descent of the font in 600-dpi pixels.
  void VerticalMetrics(const TrvlFontSpec& font, int32_t& ascent, int32_t& descent);

 private:
  struct Entry;
  // The measurer to ask, and whether its answers may be kept.
  TrvlTextMeasurer& Measurer(bool& keep);
  Entry& EntryFor(const TrvlFontSpec& font);
  void Uncached(TrvlTextMeasurer& m, const TrvlFontSpec& font, std::u16string_view text, int32_t* out);

  std::vector<std::unique_ptr<Entry>> entries_;
  Entry* last_ = nullptr;
  std::u16string missing_;  // characters to ask for, reused
};
