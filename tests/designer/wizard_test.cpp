// The report wizards: the column layout of the generated list.
#include <gtest/gtest.h>

#include <cmath>

#include "rvlWizardLayout.h"

namespace {

struct FitCase {
  const char* what;
  std::vector<double> header, data;
  double page;
  bool fit;
  std::vector<double> expected;
};

TEST(WizardColumnFit, Table) {
  const FitCase cases[] = {
      {"data wider than page: only data columns shrink by their excess share", {60, 80}, {200, 40}, 250, true,
       {170, 80}},
      {"fits already", {60, 80}, {100, 40}, 250, true, {100, 80}},
      {"without fit the natural widths stay", {60, 80}, {200, 40}, 250, false, {200, 80}},
      {"headers alone wider than the page: header shares of the page", {200, 300}, {10, 400}, 250, true,
       {100, 150}},
      {"zero headers and zero data: nothing to divide", {0, 0}, {0, 0}, 250, true, {0, 0}},
      {"no usable page width keeps the natural widths", {60, 80}, {200, 40}, 0, true, {200, 80}},
      {"equal widths count as data", {50}, {50}, 40, true, {40}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    TrvlColumnFit r = FitColumnWidths(c.header, c.data, c.page, c.fit);
    ASSERT_EQ(r.Widths.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(r.Widths[i], c.expected[i], 1e-9) << i;
      EXPECT_TRUE(std::isfinite(r.Widths[i]));
    }
  }
  EXPECT_DOUBLE_EQ(FitColumnWidths({60, 80}, {200, 40}, 250, true).Excess, 140);
}

TEST(WizardColumnFit, WrapsIntoRows) {
  // Natural widths wider than the page wrap; a column wider than the page
  // alone starts its row and does not leave an empty one above.
  double height = 0;
  auto places = PlaceColumns({200, 80, 100, 300, 20}, 250, 10, &height);
  ASSERT_EQ(places.size(), 5u);
  EXPECT_EQ(places[0].Left, 0);
  EXPECT_EQ(places[0].Top, 0);
  EXPECT_EQ(places[1].Left, 0);  // 200 + 80 > 251
  EXPECT_EQ(places[1].Top, 10);
  EXPECT_EQ(places[2].Left, 80);
  EXPECT_EQ(places[2].Top, 10);
  EXPECT_EQ(places[3].Left, 0);
  EXPECT_EQ(places[3].Top, 20);
  EXPECT_EQ(places[4].Left, 0);
  EXPECT_EQ(places[4].Top, 30);
  EXPECT_EQ(height, 40);
  // Up to one pixel over the page still fits on the row.
  places = PlaceColumns({125, 126}, 250, 10, &height);
  EXPECT_EQ(places[1].Top, 0);
  EXPECT_EQ(height, 10);
  places = PlaceColumns({}, 250, 10, &height);
  EXPECT_TRUE(places.empty());
  EXPECT_EQ(height, 10);
}

}  // namespace
