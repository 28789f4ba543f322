/*
 * Implements the setters that fan out to all four sides, frame copying and comparison, and the
 * per-side checks against the owning frame.
 */
#include "rvlFrame.h"

// Reads the owning frame through the back pointer, so a side that matches the frame's current
// colour is not written.
bool TrvlFrameLine::ColorStored() const { return color_ != frame_->Color(); }
bool TrvlFrameLine::StyleStored() const { return style_ != frame_->Style(); }
bool TrvlFrameLine::WidthStored() const { return width_ != frame_->Width(); }

// Overwrites each side's own colour, so per-side colours set earlier are lost.
void TrvlFrame::SetColor(TColor v) {
  color_ = v;
  for (TrvlFrameLine* l : {&left_, &top_, &right_, &bottom_}) l->SetColor(v);
}

void TrvlFrame::SetStyle(TrvlFrameStyle v) {
  style_ = v;
  for (TrvlFrameLine* l : {&left_, &top_, &right_, &bottom_}) l->SetStyle(v);
}

void TrvlFrame::SetWidth(double v) {
  width_ = v;
  for (TrvlFrameLine* l : {&left_, &top_, &right_, &bottom_}) l->SetWidth(v);
}

// Sides copy only their values; their back pointers keep naming this frame.
void TrvlFrame::Assign(const TrvlFrame& o) {
  if (this == &o) return;
  color_ = o.color_;
  dropShadow_ = o.dropShadow_;
  shadowColor_ = o.shadowColor_;
  shadowWidth_ = o.shadowWidth_;
  style_ = o.style_;
  typ_ = o.typ_;
  width_ = o.width_;
  left_.Assign(o.left_);
  top_.Assign(o.top_);
  right_.Assign(o.right_);
  bottom_.Assign(o.bottom_);
}

// Sides take part in equality, so two frames with the same overall settings differ if any one side
// differs.
bool TrvlFrame::operator==(const TrvlFrame& o) const {
  return color_ == o.color_ && dropShadow_ == o.dropShadow_ && shadowColor_ == o.shadowColor_ &&
         shadowWidth_ == o.shadowWidth_ && style_ == o.style_ && typ_ == o.typ_ && width_ == o.width_ &&
         left_ == o.left_ && top_ == o.top_ && right_ == o.right_ && bottom_ == o.bottom_;
}
