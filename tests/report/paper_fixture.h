#pragma once
// What a new page takes as its paper, for the tests of the default paper.
#include <gtest/gtest.h>

#include <cmath>

#include "rvlPage.h"

struct ExpectedPaper {
  int code;
  TrvlPrinterOrientation orientation;
  double width, height;  // millimetres
};

// A new page after SetDefaults: the paper, 10 mm margins, the width in pixels.
inline void ExpectNewPagePaper(const ExpectedPaper& e) {
  TrvlReportPage page;
  page.SetDefaults();
  EXPECT_EQ(page.PaperSize(), e.code);
  EXPECT_EQ(page.Orientation(), e.orientation);
  EXPECT_EQ(page.PaperWidth(), e.width);
  EXPECT_EQ(page.PaperHeight(), e.height);
  EXPECT_EQ(page.LeftMargin + page.RightMargin + page.TopMargin + page.BottomMargin, 40);
  EXPECT_EQ(page.Width(), std::round(e.width * 3.77953));
}
