#pragma once
// The plain rules of the frame editor, free of widgets.
#include <string>

class TrvlFrame;
class TrvlFrameLine;

// The line list's entries: all lines (edits the left line, then copies it to
// the whole frame), left, right, top, bottom.
enum TrvlFrameLineEntry { fleAll, fleLeft, fleRight, fleTop, fleBottom };
TrvlFrameLine& FrameLineOf(TrvlFrame& frame, int entry);

// A typed line width: "," and "." both separate decimals, blanks are
// dropped. True for a finite number greater than zero and at most 1000;
// otherwise false and `width` keeps its value.
bool ParseFrameWidth(const std::string& text, double& width);

// Gives the chosen line (every line for fleAll) the width, style or colour.
void SetFrameLineWidth(TrvlFrame& frame, int entry, double width);
void SetFrameLineStyle(TrvlFrame& frame, int entry, int style);
void SetFrameLineColor(TrvlFrame& frame, int entry, long long color);
