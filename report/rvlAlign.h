#pragma once
// Child alignment: views with Align set are pushed against their container's
// edges or against their neighbours. The algorithm works on a small interface
// so that every container (bands, pages, the designer's preview of a band)
// uses the same code.
#include <vector>

enum TrvlAlign { baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient };

class TrvlAlignable {
 public:
  virtual ~TrvlAlignable() = default;
  virtual TrvlAlign AlignOf() const = 0;
  virtual double AlignLeft() const = 0;
  virtual double AlignTop() const = 0;  // absolute: siblings are compared by it
  virtual double AlignWidth() const = 0;
  virtual double AlignHeight() const = 0;
  virtual void SetAlignLeft(double v) = 0;
  virtual void SetAlignTopRelative(double v) = 0;  // Top within the container
  virtual void SetAlignWidth(double v) = 0;
  virtual void SetAlignHeight(double v) = 0;
};

// Applies Align of `children` (in child order) inside a container of the
// given size: baLeft and baWidth move against the nearest view to their left
// that overlaps them vertically, baRight and baWidth against the nearest to
// their right, then baCenter, baBottom and baClient in child order.
void AlignChildViews(const std::vector<TrvlAlignable*>& children, double containerWidth, double containerHeight);
