#pragma once
// Small helpers shared by the files of the design workspace
// (rvlDesignerWorkspace*.cpp); not for other users.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <unordered_map>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlPage.h"
#include "rvlQtCanvas.h"
#include "rvlRes.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace rvlworkspace {

inline double R8(double v) { return std::round(v * 1e8) / 1e8; }

// Guides and column positions are float texts; one that does not read is
// left alone (never a crash, whatever the template holds).
inline bool ReadFloat(const std::string& text, double& value) {
  return TryTextToFloat(text, value) && std::isfinite(value);
}

inline bool IsBand(const TrvlComponent* c) { return dynamic_cast<const TrvlBand*>(c) != nullptr; }
inline bool IsHBand(const TrvlComponent* c) {
  auto* b = dynamic_cast<const TrvlBand*>(c);
  return b && !b->Vertical;
}
inline bool IsVBand(const TrvlComponent* c) {
  auto* b = dynamic_cast<const TrvlBand*>(c);
  return b && b->Vertical;
}
inline bool IsLine(const TrvlComponent* c) { return dynamic_cast<const TrvlCustomLineView*>(c) != nullptr; }
inline bool IsDiagonal(const TrvlComponent* c) {
  auto* l = dynamic_cast<const TrvlCustomLineView*>(c);
  return l && l->Diagonal && c->Width() != 0 && c->Height() != 0;
}

// Band kinds by where they stack: page header, title and column header at
// the top; column footer, summary and page footer at the bottom.
enum BandPlace { bpTop, bpMiddle, bpBottom };
inline BandPlace PlaceOf(const TrvlBand* b) {
  switch (b->BandNumber()) {
    case bkPageHeader:
    case bkReportTitle:
    case bkColumnHeader: return bpTop;
    case bkPageFooter:
    case bkReportSummary:
    case bkColumnFooter: return bpBottom;
    default: return bpMiddle;
  }
}

// Moves a component while ignoring its move restriction (the band
// arrangement must be able to carry restricted views along).
inline void ForceTop(TrvlComponent* c, double top) {
  const bool design = c->DesignMode;
  c->DesignMode = false;
  c->SetTop(top);
  c->DesignMode = design;
}

}  // namespace rvlworkspace
