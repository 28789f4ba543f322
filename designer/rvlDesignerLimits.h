#pragma once
// The range of lengths the designer takes from the user (typed in the
// inspector, pasted from the clipboard), in pixels: finite and within
// +-1e6 (about 26 metres). That is far beyond any paper, and small enough
// that moving, snapping and rounding to 8 decimals stay exact; a value
// such as 1e308 would turn into infinity at the first rounding.
#include <cmath>

constexpr double kMaxDesignLength = 1e6;

inline bool IsSaneLength(double v) { return std::isfinite(v) && std::abs(v) <= kMaxDesignLength; }
