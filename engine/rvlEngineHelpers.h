#pragma once
// Small helpers the engine's files share (the run and pages in rvlEngine.cpp,
// band output in rvlEngineBands.cpp).
#include "rvlBand.h"

namespace rvl_engine {

constexpr double kEps = 0.0001;

inline bool IsDataKind(int kind) { return kind >= bkMasterData && kind <= bkDataBand6; }

// Restores a flag on the way out, also when an error escapes.
struct FlagGuard {
  bool& flag;
  bool old;
  FlagGuard(bool& f, bool value) : flag(f), old(f) { flag = value; }
  ~FlagGuard() { flag = old; }
};

}  // namespace rvl_engine
