// rvl check TEMPLATE [--tree]
// Loads a template the way the report does and prints every problem found,
// one per line. With --tree the object tree follows (class, name, left, top,
// width and height; two spaces per level). Exit code: 0 no problems, 1 problems, 2 unreadable file.
#include <cstdio>
#include <string>

#include "cli_commands.h"
#include "rvs_floattext.h"
#include "rvlClassRegistry.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {

void PrintTree(const TrvlComponent& object, int depth) {
  for (const TrvlComponent* child : object.Objects()) {
    std::printf("%*s%s %s %s %s %s %s\n", depth * 2, "", std::string(child->ClassName()).c_str(), child->Name().c_str(),
                FloatToText(child->Left()).c_str(), FloatToText(child->Top()).c_str(),
                FloatToText(child->Width()).c_str(), FloatToText(child->Height()).c_str());
    PrintTree(*child, depth + 1);
  }
}

}  // namespace

int CmdCheck(const CliArgs& args) {
  std::string file;
  bool tree = false;
  for (const std::string& a : args) {
    if (a == "--tree") tree = true;
    else if (file.empty() && !a.empty() && a[0] != '-') file = a;
    else {
      std::fprintf(stderr, "usage: rvl check TEMPLATE [--tree]\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: rvl check TEMPLATE [--tree]\n");
    return 2;
  }
  RegisterAll();
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    report.LoadFromFile(file, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl check: %s\n", e.Message().c_str());
    return 2;
  }
  for (const std::string& line : report.Errors.Lines()) std::printf("%s\n", line.c_str());
  if (tree) {
    std::printf("%s\n", std::string(report.ClassName()).c_str());
    PrintTree(report, 1);
  }
  return report.Errors.Empty() ? 0 : 1;
}
