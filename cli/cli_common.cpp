#include <cstdio>
#include <exception>

#include "cli_commands.h"
#include "rvs_exception.h"

int RunGuarded(int (*run)(const CliArgs&), const CliArgs& args) {
  try {
    return run(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

int CmdVersion(const CliArgs&) {
  std::printf("Lumeno report library 1.0\n");
  return 0;
}
