/*
 * Keeps one process-wide set of designer hooks, replaced whole by SetDesignerHooks; the designer
 * counts as available once Open is set.
 */
#include "rvlDesignerHooks.h"

#include <utility>

namespace {
TrvlDesignerHooks& Hooks() {
  static TrvlDesignerHooks hooks;
  return hooks;
}
}  // namespace

void SetDesignerHooks(TrvlDesignerHooks hooks) { Hooks() = std::move(hooks); }
const TrvlDesignerHooks& DesignerHooks() { return Hooks(); }
bool DesignerAvailable() { return static_cast<bool>(Hooks().Open); }
