#pragma once
// Paper as templates name it: the table of paper codes with their sizes, the
// orientation and duplex values pages and print options store, and the paper
// a new page takes. Which printer is current is the printing layer's
// business; it answers the last question through the source it installs.
#include <functional>
#include <vector>

#include "rvlPrintSystem.h"

enum TrvlPrinterOrientation { poPortrait = 0, poLandscape = 1 };
enum TrvlDuplexMode { dmNone, dmVertical, dmHorizontal, dmSimplex };

// The paper table: 66 rows, portrait sizes in tenths of millimetres.
const std::vector<TrvlPaperRow>& PaperTable();
// Width and height of a paper code in millimetres; false when the code is not
// in the table.
bool GetPaperDimensions(int code, double& width, double& height);

// A paper with its size in millimetres (portrait or as the orientation turns it).
struct TrvlPaperChoice {
  int Paper = 9;  // A4
  double Width = 210;
  double Height = 297;
  TrvlPrinterOrientation Orientation = poPortrait;
};

// Fills in the current printer's default paper; false when it has none.
using TrvlDefaultPaperSource = std::function<bool(TrvlPaperChoice&)>;
// Installed by the printing layer at start-up (null: none).
void SetDefaultPaperSource(TrvlDefaultPaperSource source);
// The paper new pages take: the source's answer, or A4 portrait.
TrvlPaperChoice DefaultPaper();
