#pragma once
// The print system of this machine, in a library of its own: Qt's print
// support links QtWidgets, which the core libraries never do, so only the
// programs that print link this one and install it at start-up.
#include <memory>
#include <vector>

#include "rvlPrintSystem.h"

// The print system of this machine: Qt's print support over CUPS, with raw
// jobs through libcups. Paper codes are resolved through `paperTable`. Without
// a QGuiApplication (a server build) it lists no printers.
std::unique_ptr<TrvlPrintSystem> CreateCupsPrintSystem(std::vector<TrvlPaperRow> paperTable);
