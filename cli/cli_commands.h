#pragma once
// The commands of the rvl front end. Each returns the process exit code.
#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

// Runs a command and turns an escaping exception into its message on standard
// error and exit code 1.
int RunGuarded(int (*run)(const CliArgs&), const CliArgs& args);

int CmdVersion(const CliArgs& args);
int CmdXml(const CliArgs& args);
// rvl names [--db FILE | --connection STRING] init|count|clear|list|import FILE.xls (cmd_names.cpp)
int CmdNames(const CliArgs& args);
int CmdStr(const CliArgs& args);
int CmdScript(const CliArgs& args);
// rvl printers [--all] (cmd_printers.cpp)
int CmdPrinters(const CliArgs& args);
// rvl eval [--lang NAME] 'EXPRESSION' (cmd_eval.cpp)
int CmdEval(const CliArgs& args);
// rvl check TEMPLATE [--tree] (cmd_check.cpp)
int CmdCheck(const CliArgs& args);
// rvl resave IN OUT (cmd_resave.cpp)
int CmdResave(const CliArgs& args);
// rvl certificate OUT (cmd_certificate.cpp)
int CmdCertificate(const CliArgs& args);
// rvl calc TEMPLATE [--db FILE | --connection STRING | --csv FILE] [--record N] 'EXPRESSION' (cmd_calc.cpp)
int CmdCalc(const CliArgs& args);
// rvl pages FILE.rvp (cmd_pages.cpp)
int CmdPages(const CliArgs& args);
// rvl render FILE.rvp --page N [--dpi D] -o OUT.png (cmd_render.cpp)
int CmdRender(const CliArgs& args);
// rvl layout --width PIXELS [--font "NAME,SIZE[,bold][,italic]"] [--align ...] [--wordbreak]
//            [--nowrap] [--tags] [--spacing LINE,CHAR,GAP] TEXT (cmd_layout.cpp)
int CmdLayout(const CliArgs& args);
// rvl build TEMPLATE [--db FILE | --connection STRING | --csv FILE] -o OUT.rvp (cmd_build.cpp)
int CmdBuild(const CliArgs& args);
