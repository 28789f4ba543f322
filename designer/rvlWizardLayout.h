#pragma once
// Column layout of the generated list report: how wide each column gets and
// where it sits. Plain functions of widths in pixels, so they can be checked
// without a report.
#include <vector>

struct TrvlColumnFit {
  std::vector<double> Widths;  // one per column
  double Excess = 0;           // total by which data is wider than headers
};

// A column is as wide as the wider of its header (`header[i]`) and its data
// (`data[i]`). With `fit` and a total wider than `pageWidth`: when the headers
// alone are wider than the page, every column gets its header's share of
// the page; otherwise the columns whose data is wider than the header give
// up the overflow in proportion to that excess. Columns never get wider.
// A zero total (headers or excess) leaves the widths as they are, so nothing
// divides by zero; so does a page with no usable width.
TrvlColumnFit FitColumnWidths(const std::vector<double>& header, const std::vector<double>& data, double pageWidth,
                              bool fit);

struct TrvlColumnPlace {
  double Left = 0, Top = 0;
};

// Places columns of `widths` left to right from 0,0; a column that would end
// beyond `pageWidth` + 1 starts a new row `rowHeight` lower (the first column
// of a row never wraps). `height` receives the last row's top + rowHeight.
std::vector<TrvlColumnPlace> PlaceColumns(const std::vector<double>& widths, double pageWidth, double rowHeight,
                                          double* height = nullptr);
