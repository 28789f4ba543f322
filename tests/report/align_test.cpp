// Child alignment against neighbours and container edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rvlAlign.h"

namespace {

// Test double for TrvlAlignable whose fields hold the container-relative geometry. The getter for
// top reports it absolute (plus 100) while the setter takes it relative, so a case passes only if
// the aligner turns absolute tops back into relative ones; every expected top is relative.
struct Box : TrvlAlignable {
  Box(TrvlAlign a, double l, double t, double w, double h) : align(a), left(l), top(t), width(w), height(h) {}
  TrvlAlign align;
  double left, top, width, height;
  TrvlAlign AlignOf() const override { return align; }
  double AlignLeft() const override { return left; }
  double AlignTop() const override { return 100 + top; }  // the container sits at 100
  double AlignWidth() const override { return width; }
  double AlignHeight() const override { return height; }
  void SetAlignLeft(double v) override { left = v; }
  void SetAlignTopRelative(double v) override { top = v; }
  void SetAlignWidth(double v) override { width = v; }
  void SetAlignHeight(double v) override { height = v; }
};

// Expected geometry for the box at the same index, with top relative to the container.
struct Want {
  double left, top, width, height;
};

struct Case {
  std::string name;
  std::vector<Box> boxes;
  std::vector<Want> want;
};

// Each case lists the boxes in child order with their expected results. For example, in "width
// fills between neighbours" the left neighbour ends at 0 + 40 = 40 and the right one starts at
// 150, so the filler gets left 40 and width 150 - 40 = 110.
TEST(AlignChildViews, Table) {
  // Container 200 x 50.
  const std::vector<Case> cases = {
      {"left against the container", {{baLeft, 30, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"left against an overlapping neighbour",
       {{baNone, 10, 0, 40, 10}, {baLeft, 80, 5, 20, 10}},
       {{10, 0, 40, 10}, {50, 5, 20, 10}}},
      {"left ignores a neighbour that does not overlap vertically",
       {{baNone, 10, 0, 40, 10}, {baLeft, 80, 10, 20, 10}},
       {{10, 0, 40, 10}, {0, 10, 20, 10}}},
      {"left chains in Left order, not child order",
       {{baLeft, 90, 0, 20, 10}, {baLeft, 60, 0, 30, 10}},
       {{30, 0, 20, 10}, {0, 0, 30, 10}}},
      {"right against the container and a neighbour",
       {{baRight, 10, 0, 20, 10}, {baRight, 100, 0, 30, 10}},
       {{150, 0, 20, 10}, {170, 0, 30, 10}}},
      {"width fills between neighbours",
       {{baNone, 0, 0, 40, 10}, {baWidth, 60, 0, 10, 10}, {baNone, 150, 0, 20, 10}},
       {{0, 0, 40, 10}, {40, 0, 110, 10}, {150, 0, 20, 10}}},
      {"width fills to the container",
       {{baWidth, 60, 0, 10, 10}},
       {{0, 0, 200, 10}}},
      {"width skips a right neighbour that ends before it",
       {{baWidth, 50, 0, 100, 10}, {baNone, 60, 0, 10, 10}},
       {{0, 0, 200, 10}, {60, 0, 10, 10}}},
      {"center", {{baCenter, 0, 3, 50, 10}}, {{75, 3, 50, 10}}},
      {"bottom", {{baBottom, 7, 0, 50, 10}}, {{7, 40, 50, 10}}},
      {"client", {{baClient, 7, 8, 9, 10}}, {{0, 0, 200, 50}}},
      {"left, right and width together",
       {{baLeft, 50, 0, 30, 10}, {baWidth, 90, 0, 10, 10}, {baRight, 120, 0, 40, 10}},
       {{0, 0, 30, 10}, {30, 0, 130, 10}, {160, 0, 40, 10}}},
      {"negative Left sorts first", {{baNone, 20, 0, 10, 10}, {baLeft, -5, 0, 10, 10}},
       {{20, 0, 10, 10}, {0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps the const table intact. The vector is never resized afterwards,
    // so the pointers taken into it stay valid through the call.
    std::vector<Box> boxes = c.boxes;
    std::vector<TrvlAlignable*> children;
    for (Box& b : boxes) children.push_back(&b);
    // The container is 200 wide and 50 high, so a bottom-aligned box of height 10 lands at top 50
    // - 10 = 40.
    AlignChildViews(children, 200, 50);
    // Assumes want has at least as many entries as boxes; the index is streamed so a failure names
    // the box.
    for (size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_DOUBLE_EQ(boxes[i].left, c.want[i].left) << i;
      EXPECT_DOUBLE_EQ(boxes[i].top, c.want[i].top) << i;
      EXPECT_DOUBLE_EQ(boxes[i].width, c.want[i].width) << i;
      EXPECT_DOUBLE_EQ(boxes[i].height, c.want[i].height) << i;
    }
  }
}

}  // namespace
