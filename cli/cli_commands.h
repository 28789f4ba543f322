#pragma once
// The commands of the rvl front end. Each returns the process exit code.
#include <memory>
#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

class QGuiApplication;
class TrvlDBDataset;
class TrvlRecordCursor;
class TrvlReport;
struct TrvlMissingGlyph;
struct TrvlRecordFile;

// A report with built pages for the commands that print or export them:
// loaded from a prepared report file (.rvp), or a template bound to a name
// table or CSV file (as "rvlDBDataset1") and built. Also holds the Qt
// application object the fonts and printers need (no window is shown).
struct CliSource {
  std::string Source;                // SOURCE: FILE.rvp or TEMPLATE
  std::string Db, Connection, Csv;   // the data of a template (at most one)
  bool TemplateOnly = false;         // SOURCE must be a template, whatever its name
  // Pages built from a template move to a swap file as the build goes (the
  // template's own EngineOptions.UseFileCache, else 1 MB kept): a command
  // that draws or saves each page once in order needs no more, whatever the
  // count. The data is closed once the pages are built.
  bool SwapPages = false;
  std::unique_ptr<QGuiApplication> App;
  std::unique_ptr<TrvlRecordCursor> Cursor;
  std::unique_ptr<TrvlDBDataset> Names;
  std::unique_ptr<TrvlReport> Report;
  // Errors were reported while loading or building (exit code 1, though the
  // output is written as far as it goes).
  bool HadErrors = false;
  CliSource();
  ~CliSource();
  // Takes --db FILE, --connection STRING or --csv FILE at args[i] (advancing
  // i past the value); false when args[i] is none of them.
  bool TakeDataOption(const CliArgs& args, size_t& i);
  // Makes the application object, opens the data and loads the template
  // (bound to the data) or the .rvp file: 0, or 2 with the reason on stderr
  // for bad data options, an unreadable file or a file of the wrong kind (a
  // .rvp given as a template, a template named .rvp, anything else of which
  // no page could be read). Problems of a file that did load go to stderr
  // and set HadErrors.
  int Load(const std::string& command);
  // Builds the loaded template; the error lines and the engine's warnings
  // go to stderr. True when built without errors (else HadErrors is set).
  bool Build(const std::string& command);
  // Loads and builds the pages. 0 when the report has pages, whether or not
  // there were errors on the way (HadErrors); otherwise the reason went to
  // stderr prefixed with `command` and the result is the exit code: 2 as for
  // Load, 1 when there are no pages.
  int Prepare(const std::string& command);
  // Prints the report's errors gathered since (pages of a .rvp are read as
  // they are drawn) and sets HadErrors; false when there were none.
  bool ReportNewErrors(const std::string& command);
};

// The name of the first element of an XML file ("" when there is none or
// the file cannot be read); only the file's start is read.
std::string RootElementOf(const std::string& fileName);
// Why the file is of the wrong kind for a command that wants a template
// (wantPrepared false) or built pages: "... is a file of built pages (.rvp),
// not a template"; "" when nothing says so.
std::string WrongKindOfFile(const std::string& fileName, bool wantPrepared);

// "record 3, page 3, Memo2 "罗𪚥": U+2A6A5 𪚥 is in no installed font"
std::string MissingGlyphLine(const TrvlMissingGlyph& missing);
// Lists on standard error, as warnings of `command`, the characters of the
// built pages that no installed font draws (printing and exporting go on);
// `records` of a watched build name each page's record.
void WarnMissingGlyphs(const std::string& command, TrvlReport& report,
                       const std::vector<TrvlRecordFile>* records = nullptr);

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
// rvl check TEMPLATE [--tree] [--db FILE | --connection STRING | --csv FILE] (cmd_check.cpp)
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
// rvl export SOURCE -o OUT.pdf|OUT.png|OUT.jpg|OUT.txt [--pages RANGE] [--dpi D] [--per-record]
//            [--jobs N] [--db FILE | --connection STRING | --csv FILE] (cmd_export.cpp)
int CmdExport(const CliArgs& args);
// rvl print SOURCE [--printer NAME] [--pages RANGE] [--copies N] [--collate] [--odd|--even] [--reverse]
//           [--mode default|split|join|scale] [--duplex] [--db FILE | --connection STRING | --csv FILE] (cmd_print.cpp)
int CmdPrint(const CliArgs& args);
