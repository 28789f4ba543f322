#include "rvlPrintSystem.h"

namespace {
std::unique_ptr<TrvlPrintSystem> gSystem;
TrvlSettingsDialogFn gDialog;
}  // namespace

TrvlPrintSystem* GetPrintSystem() { return gSystem.get(); }

std::unique_ptr<TrvlPrintSystem> SetPrintSystem(std::unique_ptr<TrvlPrintSystem> system) {
  std::swap(gSystem, system);
  return system;
}

void SetPrinterSettingsDialog(TrvlSettingsDialogFn dialog) { gDialog = std::move(dialog); }
const TrvlSettingsDialogFn& PrinterSettingsDialog() { return gDialog; }
