/*
 * Each side keeps its own colour, style and width plus a pointer back to the frame that owns it,
 * fixed when the side is built. The frame builds its four sides with itself as owner. Copying a
 * frame copies values into those sides without touching the pointers, which is why a side cannot
 * be copied on its own. The Stored functions compare a side with its owner, and the frame's fields
 * with their defaults.
 */
#pragma once
// The frame of a view: which sides have lines, their colour, style and width,
// and an optional drop shadow. Each side is a TrvlFrameLine of its own;
// setting the frame's colour, style or width sets all four, and a side is
// stored in templates only where it differs from its frame.
#include <cstdint>

#include "rvlCanvas.h"
#include "rvlClassRegistry.h"

enum TrvlFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };
// Side bits combine in the frame's typ_: left plus top is 5.
enum TrvlFrameType : uint32_t { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

class TrvlFrame;

class TrvlFrameLine : public TrvlPersistent {
 public:
  // The frame must outlive the side, because the side's Stored checks read it.
  explicit TrvlFrameLine(const TrvlFrame* frame) : frame_(frame) {}
  // Deleted so that a side's back pointer is never duplicated into another frame.
  TrvlFrameLine(const TrvlFrameLine&) = delete;
  TrvlFrameLine& operator=(const TrvlFrameLine&) = delete;
  std::string_view ClassName() const override { return "TrvlFrameLine"; }

  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  TrvlFrameStyle Style() const { return style_; }
  void SetStyle(TrvlFrameStyle v) { style_ = v; }
  double Width() const { return width_; }
  void SetWidth(double v) { width_ = v; }

  // Stored-conditions: a side writes only what differs from its frame.
  bool ColorStored() const;
  bool StyleStored() const;
  bool WidthStored() const;

  void Assign(const TrvlFrameLine& o) {
    color_ = o.color_;
    style_ = o.style_;
    width_ = o.width_;
  }
  bool operator==(const TrvlFrameLine& o) const {
    return color_ == o.color_ && style_ == o.style_ && width_ == o.width_;
  }

 private:
  const TrvlFrame* frame_;
  TColor color_ = clBlack;
  TrvlFrameStyle style_ = fsSolid;
  double width_ = 1;
};

class TrvlFrame : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlFrame"; }
  TrvlFrame() = default;
  // Members are default-built first, which binds the sides to this new frame, and then Assign
  // copies the values.
  TrvlFrame(const TrvlFrame& o) : TrvlPersistent() { Assign(o); }
  TrvlFrame& operator=(const TrvlFrame& o) {
    Assign(o);
    return *this;
  }
  void Assign(const TrvlFrame& o);
  bool operator==(const TrvlFrame& o) const;

  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TrvlFrameStyle Style() const { return style_; }
  void SetStyle(TrvlFrameStyle v);
  double Width() const { return width_; }
  void SetWidth(double v);
  bool DropShadow() const { return dropShadow_; }
  void SetDropShadow(bool v) { dropShadow_ = v; }
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor v) { shadowColor_ = v; }
  double ShadowWidth() const { return shadowWidth_; }
  void SetShadowWidth(double v) { shadowWidth_ = v; }
  uint32_t Typ() const { return typ_; }
  // Keeps only the four side bits: 19 becomes 3, meaning left and right.
  void SetTyp(uint32_t v) { typ_ = v & 15u; }
  // True when the frame's typ_ has the given side's bit set.
  bool Has(TrvlFrameType side) const { return (typ_ & side) != 0; }

  TrvlFrameLine& LeftLine() { return left_; }
  TrvlFrameLine& TopLine() { return top_; }
  TrvlFrameLine& RightLine() { return right_; }
  TrvlFrameLine& BottomLine() { return bottom_; }
  const TrvlFrameLine& LeftLine() const { return left_; }
  const TrvlFrameLine& TopLine() const { return top_; }
  const TrvlFrameLine& RightLine() const { return right_; }
  const TrvlFrameLine& BottomLine() const { return bottom_; }

  // The defaults are a shadow width of 4, no sides and a width of 1; only other values are
  // written.
  bool ShadowWidthStored() const { return shadowWidth_ != 4; }
  bool TypStored() const { return typ_ != 0; }
  bool WidthStored() const { return width_ != 1; }

 private:
  TColor color_ = clBlack;
  bool dropShadow_ = false;
  TColor shadowColor_ = clBlack;
  double shadowWidth_ = 4;
  TrvlFrameStyle style_ = fsSolid;
  uint32_t typ_ = 0;
  double width_ = 1;
  // Each side is built with this frame as its owner.
  TrvlFrameLine left_{this}, top_{this}, right_{this}, bottom_{this};
};
