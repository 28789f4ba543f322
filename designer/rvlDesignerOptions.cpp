#include "rvlDesignerOptions.h"

namespace {
TrvlDesigner* gActive = nullptr;
}

TrvlDesigner::TrvlDesigner() {
  DefaultFont.SetName("Arial");
  DefaultFont.SetSize(10);
  gActive = this;
}

TrvlDesigner::~TrvlDesigner() {
  if (gActive == this) gActive = nullptr;
}

TrvlDesigner* TrvlDesigner::Active() { return gActive; }

TrvlDesigner* TrvlDesigner::SetActive(TrvlDesigner* designer) {
  TrvlDesigner* previous = gActive;
  gActive = designer;
  return previous;
}

bool CheckOp(TrvlDesignerRestriction r) { return !gActive || !gActive->Restricted(r); }
