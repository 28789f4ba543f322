/*
 * Decides how wide each report column is and where it sits. FitColumnWidths takes the wider of
 * header and data width for each column and shrinks columns when fitting is asked for and they
 * overflow. PlaceColumns then lays those widths left to right and wraps them into rows.
 */
#include "rvlWizardLayout.h"

#include <algorithm>

TrvlColumnFit FitColumnWidths(const std::vector<double>& header, const std::vector<double>& data, double pageWidth,
                              bool fit) {
  TrvlColumnFit r;
  const size_t n = std::min(header.size(), data.size());
  double sumW = 0, sumH = 0;
  for (size_t i = 0; i < n; ++i) {
    if (header[i] > data[i]) {
      r.Widths.push_back(header[i]);
    } else {
      r.Widths.push_back(data[i]);
      r.Excess += data[i] - header[i];
    }
    sumW += r.Widths.back();
    sumH += header[i];
  }
  // Widths stay as measured in three cases: fitting is off, the columns already fit, or the page
  // has no positive width.
  if (!fit || sumW <= pageWidth || pageWidth <= 0) return r;
  if (sumH > pageWidth) {
    const double factor = sumH > 0 ? pageWidth / sumH : 1;
    for (size_t i = 0; i < n; ++i) r.Widths[i] = header[i] * factor;
  } else if (r.Excess > 0) {
    // Worked example: headers {50, 30}, data {40, 90}, page 100. The widths start as {50, 90},
    // summing to 140, with Excess 60 and an overflow of 40. Only column 1 has wider data, so it
    // loses 60/60 × 40 and becomes 50. The total is then exactly 100.
    const double over = sumW - pageWidth;
    for (size_t i = 0; i < n; ++i)
      if (data[i] > header[i]) r.Widths[i] -= (data[i] - header[i]) / r.Excess * over;
  }
  return r;
}

std::vector<TrvlColumnPlace> PlaceColumns(const std::vector<double>& widths, double pageWidth, double rowHeight,
                                          double* height) {
  std::vector<TrvlColumnPlace> places;
  double x = 0, y = 0;
  for (double w : widths) {
    // The x > 0 test keeps the first column of each row in place even when it is wider than the
    // page. The extra pixel of slack stops rounding from wrapping a column that ends on the edge.
    if (x > 0 && x + w > pageWidth + 1) {
      x = 0;
      y += rowHeight;
    }
    places.push_back({x, y});
    x += w;
  }
  if (height) *height = y + rowHeight;
  return places;
}
