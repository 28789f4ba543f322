/*
 * Aligns child views against container edges or against neighbours. AlignChildViews sorts a copy
 * of the children by left edge. A forward pass then places baLeft and baWidth views, and a
 * backward pass places baRight and baWidth views, so a baWidth view gets its left edge first and
 * then its width. baCenter, baBottom and baClient follow in the original child order and ignore
 * neighbours.
 */
#include "rvlAlign.h"

#include <algorithm>
#include <cmath>

namespace {

bool OverlapVertically(const TrvlAlignable& a, const TrvlAlignable& b) {
  double top = std::max(a.AlignTop(), b.AlignTop());
  double bottom = std::min(a.AlignTop() + a.AlignHeight(), b.AlignTop() + b.AlignHeight());
  // Views that only touch, one's bottom equal to the other's top, do not count as overlapping.
  return bottom - top > 0.0001;
}

double Right(const TrvlAlignable& v) { return v.AlignLeft() + v.AlignWidth(); }

// Left edges compared to two decimals: views whose Left differs by less are
// equal and keep their child order.
long long SortKey(const TrvlAlignable* v) { return std::llround(v->AlignLeft() * 100); }

void AlignLeftwards(const std::vector<TrvlAlignable*>& sorted) {
  for (size_t i = 0; i < sorted.size(); ++i) {
    TrvlAlignable& v = *sorted[i];
    if (v.AlignOf() != baLeft && v.AlignOf() != baWidth) continue;
    const TrvlAlignable* found = nullptr;
    // Walks back from the view, so the nearest overlapping predecessor wins. Earlier views were
    // already moved in this pass, so a chain of baLeft views packs left to right; with no
    // neighbour the view goes to 0.
    for (size_t j = i; j-- > 0;) {
      const TrvlAlignable& o = *sorted[j];
      if (!OverlapVertically(v, o)) continue;
      // Skips neighbours whose left edge is past this baWidth view's left edge.
      if (v.AlignOf() == baWidth && o.AlignLeft() > v.AlignLeft()) continue;
      found = &o;
      break;
    }
    v.SetAlignLeft(found ? Right(*found) : 0);
  }
}

void AlignRightwards(const std::vector<TrvlAlignable*>& sorted, double containerWidth) {
  for (size_t i = sorted.size(); i-- > 0;) {
    TrvlAlignable& v = *sorted[i];
    if (v.AlignOf() != baRight && v.AlignOf() != baWidth) continue;
    const TrvlAlignable* found = nullptr;
    for (size_t j = i + 1; j < sorted.size(); ++j) {
      const TrvlAlignable& o = *sorted[j];
      if (!OverlapVertically(v, o)) continue;
      if (v.AlignOf() == baWidth && Right(o) < Right(v)) continue;
      found = &o;
      break;
    }
    // With no overlapping neighbour the container's right edge is used: a baRight view 30 wide in
    // a 200 wide container gets Left 170. A baWidth view keeps its Left and stretches to the edge.
    double edge = found ? found->AlignLeft() : containerWidth;
    if (v.AlignOf() == baRight) v.SetAlignLeft(edge - v.AlignWidth());
    else v.SetAlignWidth(edge - v.AlignLeft());
  }
}

}  // namespace

void AlignChildViews(const std::vector<TrvlAlignable*>& children, double containerWidth, double containerHeight) {
  std::vector<TrvlAlignable*> sorted = children;
  // stable_sort keeps child order among views whose rounded left edges are equal.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TrvlAlignable* a, const TrvlAlignable* b) { return SortKey(a) < SortKey(b); });
  AlignLeftwards(sorted);
  AlignRightwards(sorted, containerWidth);
  for (TrvlAlignable* v : children) {
    switch (v->AlignOf()) {
      case baCenter: v->SetAlignLeft((containerWidth - v->AlignWidth()) / 2); break;
      case baBottom: v->SetAlignTopRelative(containerHeight - v->AlignHeight()); break;
      case baClient:
        v->SetAlignLeft(0);
        v->SetAlignTopRelative(0);
        v->SetAlignWidth(containerWidth);
        v->SetAlignHeight(containerHeight);
        break;
      default: break;
    }
  }
}
