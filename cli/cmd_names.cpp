// rvl names [--db FILE | --connection STRING] init|count|clear|list|import FILE.xls
//
// The name table of the certificate tool from the command line: the same
// commands as the window's buttons, with the same message texts on standard
// output (the line break inside the import message printed as a new line).
// `--connection` names the table on a server by a connection string
// ('Provider=QPSQL;Host=...;Database=...;User ID=...'); there `init` creates
// the table when it is missing.
#include <cstdio>
#include <memory>
#include <string>

#include "cli_commands.h"
#include "lumenoNameTable.h"

namespace {
const char kUsage[] = "usage: rvl names [--db FILE | --connection STRING] init|count|clear|list|import FILE.xls\n";

class PrintMessages : public TMessageBoxHook {
 public:
  void ShowMessageBox(const std::string& text, TMessageBoxKind) override {
    std::string out = text;
    for (auto& c : out)
      if (c == '\r') c = '\n';
    std::printf("%s\n", out.c_str());
  }
};

struct NamesArgs {
  std::string db = lumeno::kNameDatabaseFile;
  std::string connection;
  bool dbGiven = false;
  std::string command;
  std::string file;
};

// names-args = { "--db" FILE | "--db=" FILE | "--connection" STRING | "--connection=" STRING } command [ FILE ]
bool ParseNamesArgs(const CliArgs& args, NamesArgs& out) {
  std::vector<std::string> rest;
  bool connectionGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--db" || args[i] == "--connection") {
      if (i + 1 >= args.size()) return false;
      (args[i] == "--db" ? out.db : out.connection) = args[i + 1];
      (args[i] == "--db" ? out.dbGiven : connectionGiven) = true;
      ++i;
    } else if (args[i].rfind("--db=", 0) == 0) {
      out.db = args[i].substr(5);
      out.dbGiven = true;
    } else if (args[i].rfind("--connection=", 0) == 0) {
      out.connection = args[i].substr(13);
      connectionGiven = true;
    } else {
      rest.push_back(args[i]);
    }
  }
  // One place for the names: a file or a connection.
  if (rest.empty() || out.db.empty() || (connectionGiven && (out.dbGiven || out.connection.empty()))) return false;
  out.command = rest[0];
  if (out.command == "import") {
    if (rest.size() != 2) return false;
    out.file = rest[1];
    return true;
  }
  return rest.size() == 1 &&
         (out.command == "init" || out.command == "count" || out.command == "clear" || out.command == "list");
}
}  // namespace

int CmdNames(const CliArgs& args) {
  NamesArgs a;
  if (!ParseNamesArgs(args, a)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  TrvlConnectionSettings where = lumeno::NameConnection(a.db, a.connection);
  if (a.command == "init") {
    lumeno::CreateNameTable(where);
    return 0;
  }
  auto query = lumeno::CreateNameQuery(where);
  PrintMessages messages;
  lumeno::TNameTableController names(*query, messages);
  if (a.command == "count") {
    names.Count();
  } else if (a.command == "clear") {
    names.Clear();
  } else if (a.command == "list") {
    for (const auto& n : names.Names()) std::printf("%s\n", n.c_str());
  } else {
    names.Import(a.file);
  }
  return 0;
}
