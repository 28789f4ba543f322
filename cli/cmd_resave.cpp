// rvl resave IN OUT
// Loads a template and saves it again through the report (safe save). A
// template that loads with problems is not written, since saving would drop
// what could not be read; the problems are printed and the exit code is 1.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvlClassRegistry.h"
#include "rvlReport.h"
#include "rvs_exception.h"

int CmdResave(const CliArgs& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: rvl resave IN OUT\n");
    return 2;
  }
  RegisterAll();
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    report.LoadFromFile(args[0], true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl resave: %s\n", e.Message().c_str());
    return 2;
  }
  if (!report.Errors.Empty()) {
    for (const std::string& line : report.Errors.Lines()) std::printf("%s\n", line.c_str());
    std::fprintf(stderr, "rvl resave: %s not written\n", args[1].c_str());
    return 1;
  }
  // Loading keeps the report's own engine options, so the silent mode set
  // here for this command would otherwise be written; put back the default.
  report.EngineOptions.NewSilentMode = simMessageBoxes;
  report.SaveToFile(args[1]);
  return 0;
}
