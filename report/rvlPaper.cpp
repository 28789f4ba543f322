/*
 * Maps the numeric paper codes that templates store to paper sizes, and keeps the source that
 * supplies a new page's default paper. Sizes come from a fixed table of portrait dimensions in
 * tenths of millimetres, which are divided by ten on lookup. The printing layer installs the
 * default-paper source, and DefaultPaper reads it under a mutex. DefaultPaper falls back to A4
 * portrait whenever the source is missing or gives no usable answer.
 */
#include "rvlPaper.h"

#include <mutex>

const std::vector<TrvlPaperRow>& PaperTable() {
  // A function-local static, so the table is built once on first use. Codes 48 and 49 are absent,
  // so looking them up fails.
  static const std::vector<TrvlPaperRow> table = {
      {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},  {6, 1397, 2159},
      {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100}, {12, 2500, 3540},
      {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},
      {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588},
      {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
      {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250}, {36, 1100, 2300},
      {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302}, {42, 2500, 3530},
      {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200}, {50, 2355, 3048},
      {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2101, 2794}, {55, 2100, 2970}, {56, 2355, 3048},
      {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100}, {62, 1820, 2570},
      {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200}, {68, 3220, 4450}};
  return table;
}

// Linear scan with the first match winning. For example, code 9 gives 2100/10 = 210 by 2970/10 =
// 297. For an unknown code, width and height are left untouched.
bool GetPaperDimensions(int code, double& width, double& height) {
  for (const TrvlPaperRow& row : PaperTable()) {
    if (row.Code != code) continue;
    width = row.Width / 10.0;
    height = row.Height / 10.0;
    return true;
  }
  return false;
}

namespace {
std::mutex gPaperSourceMutex;
TrvlDefaultPaperSource gPaperSource;
}  // namespace

void SetDefaultPaperSource(TrvlDefaultPaperSource source) {
  // The lock pairs with the copy in DefaultPaper, so a reader never sees a half-assigned
  // std::function.
  std::lock_guard lock(gPaperSourceMutex);
  gPaperSource = std::move(source);
}

TrvlPaperChoice DefaultPaper() {
  // The source is copied out under the lock and called after it is released. A slow source then
  // does not block SetDefaultPaperSource, and a source that itself installs a new source cannot
  // deadlock.
  TrvlDefaultPaperSource source;
  {
    std::lock_guard lock(gPaperSourceMutex);
    source = gPaperSource;
  }
  TrvlPaperChoice choice;
  // A source that has no answer (no printer, one that could not be read)
  // leaves A4 portrait.
  if (source && source(choice) && choice.Width > 0 && choice.Height > 0) return choice;
  // Returns a fresh default rather than `choice`, so fields a failing source wrote before
  // answering false, or a zero or negative size, are discarded.
  return TrvlPaperChoice{};
}
