#include "rvlPrintSystem.h"

namespace {
std::unique_ptr<TrvlPrintSystem> gSystem;
TrvlPrinterSettingsDialog gDialog;
}  // namespace

TrvlPrintSystem* GetPrintSystem() { return gSystem.get(); }

std::unique_ptr<TrvlPrintSystem> SetPrintSystem(std::unique_ptr<TrvlPrintSystem> system) {
  std::swap(gSystem, system);
  return system;
}

void SetPrinterSettingsDialog(TrvlPrinterSettingsDialog dialog) { gDialog = std::move(dialog); }
const TrvlPrinterSettingsDialog& PrinterSettingsDialog() { return gDialog; }
