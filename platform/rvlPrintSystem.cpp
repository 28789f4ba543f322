/*
 * Holds the installed print system and the settings dialog in file-level globals, and registers
 * exit routines with Qt at most once per function.
 */
#include "rvlPrintSystem.h"

#include <QCoreApplication>
#include <set>

namespace {
std::unique_ptr<TrvlPrintSystem> gSystem;
TrvlSettingsDialogFn gDialog;
}  // namespace

TrvlPrintSystem* GetPrintSystem() { return gSystem.get(); }

std::unique_ptr<TrvlPrintSystem> SetPrintSystem(std::unique_ptr<TrvlPrintSystem> system) {
  // The previous system goes back to the caller, which decides when it is destroyed.
  std::swap(gSystem, system);
  return system;
}

void SetPrinterSettingsDialog(TrvlSettingsDialogFn dialog) { gDialog = std::move(dialog); }
const TrvlSettingsDialogFn& PrinterSettingsDialog() { return gDialog; }

void RunAtApplicationExit(void (*fn)()) {
  static std::set<void (*)()> registered;
  if (registered.insert(fn).second) qAddPostRoutine(fn);
}
