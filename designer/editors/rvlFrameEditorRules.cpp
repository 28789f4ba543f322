/*
 * Maps a line-list entry to a frame line and applies a width, style or colour to that line, or to
 * the whole frame for fleAll.
 */
#include "rvlFrameEditorRules.h"

#include <cmath>

#include "rvlFrame.h"
#include "rvs_floattext.h"

TrvlFrameLine& FrameLineOf(TrvlFrame& frame, int entry) {
  switch (entry) {
    case fleRight: return frame.RightLine();
    case fleTop: return frame.TopLine();
    case fleBottom: return frame.BottomLine();
    // fleAll and any unknown entry fall back to the left line, which is the line All edits.
    default: return frame.LeftLine();
  }
}

bool ParseFrameWidth(const std::string& text, double& width) {
  std::string t;
  for (char c : text)
    if (c != ' ') t += c;
  double v = 0;
  // Only ' ' blanks are removed. "0", "-1" and "1001" fail while "1000" passes, and on failure
  // `width` is not written.
  if (t.empty() || !TryTextToFloat(t, v) || !std::isfinite(v) || v <= 0 || v > 1000) return false;
  width = v;
  return true;
}

void SetFrameLineWidth(TrvlFrame& frame, int entry, double width) {
  if (entry == fleAll) frame.SetWidth(width);
  else FrameLineOf(frame, entry).SetWidth(width);
}

void SetFrameLineStyle(TrvlFrame& frame, int entry, int style) {
  const auto s = static_cast<TrvlFrameStyle>(style);
  if (entry == fleAll) frame.SetStyle(s);
  else FrameLineOf(frame, entry).SetStyle(s);
}

void SetFrameLineColor(TrvlFrame& frame, int entry, long long color) {
  const auto c = static_cast<TColor>(color);
  if (entry == fleAll) frame.SetColor(c);
  else FrameLineOf(frame, entry).SetColor(c);
}
