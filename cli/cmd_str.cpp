// rvl str KEY | --count: the localized string table.
#include <cstdio>

#include "cli_commands.h"
#include "rvlRes.h"

int CmdStr(const CliArgs& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: rvl str KEY | --count\n");
    return 2;
  }
  if (args[0] == "--count") {
    // Each built-in table is loaded into this separate resources object, and the number
    // LoadBuiltin returns is printed after the table's name and a tab.
    TrvlResources counter;
    for (const auto& t : TrvlResources::BuiltinTables())
      std::printf("%s\t%d\n", t.Name, counter.LoadBuiltin(t));
    return 0;
  }
  // Any other single argument is taken as a key of the shared instance, and its text is printed on
  // one line.
  std::printf("%s\n", TrvlResources::Instance().Get(args[0]).c_str());
  return 0;
}
