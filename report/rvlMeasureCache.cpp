/*
 * Converts character advances and font ascent and descent into whole 600-dpi pixels, keeping the
 * answers per font when the installed measurer is a TrvlFontService and asking every time
 * otherwise. Advances works in two passes: it first collects the unknown basic-plane characters
 * and asks the measurer for all of them in one call, then fills the output from the cached slots.
 * Surrogates are measured one key at a time through the map. EntryFor finds or makes each font's
 * entry, trying the last one used before scanning the list, and VerticalMetrics stores ascent and
 * descent on that same entry.
 */
#include "rvlMeasureCache.h"

#include <cmath>
#include <unordered_map>

#include "rvlFonts.h"
#include "rvlTextMeasure.h"
#include "rvs_unicode.h"

namespace {
constexpr int32_t kUnknown = -1;
constexpr size_t kMaxEntries = 64;  // fonts kept; more start the cache afresh

// Layout pixels times kRatio, rounded; for example 8 layout pixels give 50. The cap of 1e8 keeps
// the cast to int32_t in range.
int32_t To600(double layoutPixels) {
  double v = std::round(layoutPixels * TrvlMeasureCache::kRatio);
  if (!(v > 0)) return 0;  // negative or NaN advances of a broken font count as none
  return v > 1e8 ? 100000000 : static_cast<int32_t>(v);
}

// Only size, name and the bold and italic bits separate fonts, so colour, rotation and other style
// bits share one entry.
bool SameFont(const TrvlFontSpec& a, const TrvlFontSpec& b) {
  return a.Size == b.Size && ((a.Style ^ b.Style) & (fsBoldBit | fsItalicBit)) == 0 && a.Name == b.Name;
}
}  // namespace

// One font: advances of the basic plane in pages of 256 characters made on
// first use, others (surrogate pairs, lone surrogates) in a map.
struct TrvlMeasureCache::Entry {
  TrvlFontSpec font;
  int32_t ascent = kUnknown, descent = kUnknown;
  // Indexed by the high byte of a code unit, so the 256 pages cover all 65536 units, with each
  // page allocated only when first touched.
  std::array<std::unique_ptr<int32_t[]>, 256> pages;
  // Keyed by the full code point of a valid pair, or by the unit itself for a lone surrogate.
  std::unordered_map<char32_t, int32_t> others;

  // For example U+0416 is found on page 4 at index 0x16, and a new page starts with every slot
  // kUnknown.
  int32_t* Slot(char16_t c) {
    auto& page = pages[c >> 8];
    if (!page) {
      page = std::make_unique<int32_t[]>(256);
      std::fill(page.get(), page.get() + 256, kUnknown);
    }
    return &page[c & 0xFF];
  }
};

TrvlMeasureCache::TrvlMeasureCache() = default;
TrvlMeasureCache::~TrvlMeasureCache() = default;

TrvlTextMeasurer& TrvlMeasureCache::Measurer(bool& keep) {
  TrvlTextMeasurer& m = TextMeasurer();
  // Only a TrvlFontService's answers are kept; any other measurer is asked on every call.
  keep = dynamic_cast<TrvlFontService*>(&m) != nullptr;
  return m;
}

TrvlMeasureCache::Entry& TrvlMeasureCache::EntryFor(const TrvlFontSpec& font) {
  if (last_ && SameFont(last_->font, font)) return *last_;
  for (auto& e : entries_)
    if (SameFont(e->font, font)) return *(last_ = e.get());
  // Clearing drops every entry at once, and last_ is pointed at the new entry below.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  auto e = std::make_unique<Entry>();
  e->font = font;
  // The stored font is trimmed to the fields SameFont compares, and this trimmed font is what the
  // measurer is asked with.
  e->font.Style &= fsBoldBit | fsItalicBit;
  e->font.Rotation = 0;
  e->font.Color = clBlack;
  entries_.push_back(std::move(e));
  return *(last_ = entries_.back().get());
}

void TrvlMeasureCache::Uncached(TrvlTextMeasurer& m, const TrvlFontSpec& font, std::u16string_view text,
                                int32_t* out) {
  std::vector<double> adv = m.Advances(font, std::u16string(text));
  // Units for which the measurer returned no advance get 0.
  for (size_t i = 0; i < text.size(); ++i) out[i] = i < adv.size() ? To600(adv[i]) : 0;
}

void TrvlMeasureCache::Advances(const TrvlFontSpec& font, std::u16string_view text, int32_t* out) {
  if (text.empty()) return;
  bool keep;
  TrvlTextMeasurer& m = Measurer(keep);
  if (!keep) {
    Uncached(m, font, text, out);
    return;
  }
  Entry& e = EntryFor(font);
  missing_.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsSurrogate(c)) continue;
    int32_t* slot = e.Slot(c);
    if (*slot == kUnknown) {
      *slot = kUnknown - 1;  // asked for once below, however often it occurs
      missing_.push_back(c);
    }
  }
  if (!missing_.empty()) {
    std::vector<double> adv;
    try {
      adv = m.Advances(e.font, missing_);
    } catch (...) {
      // Pending slots go back to unknown, so a later call asks again instead of reading -2.
      for (char16_t c : missing_) *e.Slot(c) = kUnknown;
      throw;
    }
    for (size_t k = 0; k < missing_.size(); ++k) *e.Slot(missing_[k]) = k < adv.size() ? To600(adv[k]) : 0;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (!IsSurrogate(c)) {
      out[i] = *e.Slot(c);
      continue;
    }
    // A pair is measured as one character: the advance on its first unit.
    size_t len = 1;
    char32_t key = c;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      key = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      len = 2;
    }
    auto it = e.others.find(key);
    if (it == e.others.end()) {
      // Each new surrogate key costs a call of its own.
      std::vector<double> adv = m.Advances(e.font, std::u16string(text.substr(i, len)));
      it = e.others.emplace(key, adv.empty() ? 0 : To600(adv[0])).first;
    }
    out[i] = it->second;
    // The second unit of a pair gets 0, so the pair's total equals the single advance.
    if (len == 2) out[++i] = 0;
  }
}

void TrvlMeasureCache::VerticalMetrics(const TrvlFontSpec& font, int32_t& ascent, int32_t& descent) {
  bool keep;
  TrvlTextMeasurer& m = Measurer(keep);
  // Without an entry, the metrics are asked for on every call.
  Entry* e = keep ? &EntryFor(font) : nullptr;
  if (e && e->ascent != kUnknown) {
    ascent = e->ascent;
    descent = e->descent;
    return;
  }
  TrvlFontSpec f = font;
  // The style is trimmed the same way as the entry's font, so a cached and an uncached answer come
  // from the same request.
  f.Style &= fsBoldBit | fsItalicBit;
  TrvlFontMetrics metrics = m.Metrics(f);
  ascent = To600(metrics.Ascent);
  descent = To600(metrics.Descent);
  if (e) {
    e->ascent = ascent;
    e->descent = descent;
  }
}
