#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "cli_commands.h"
#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlCsvCursor.h"
#include "rvlDBSet.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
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

// ---------------------------------------------------------------------------
// CliSource

CliSource::CliSource() = default;
CliSource::~CliSource() {
  // The report and its data go before the application object.
  Report.reset();
  Names.reset();
  Cursor.reset();
}

bool CliSource::TakeDataOption(const CliArgs& args, size_t& i) {
  if (i + 1 >= args.size()) return false;
  const std::string& a = args[i];
  std::string* target = a == "--db" ? &Db : a == "--connection" ? &Connection : a == "--csv" ? &Csv : nullptr;
  if (!target) return false;
  *target = args[++i];
  return true;
}

namespace {
bool EndsWithRvp(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".rvp";
}

void PrintErrors(const std::string& command, const TrvlReport& report) {
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "%s: %s\n", command.c_str(), line.c_str());
}
}  // namespace

int CliSource::Load(const std::string& command) {
  const int sources = !Db.empty() + !Connection.empty() + !Csv.empty();
  const bool prepared = EndsWithRvp(Source);
  if (sources > 1 || (prepared && sources > 0)) {
    std::fprintf(stderr, "%s: give at most one of --db, --connection and --csv, and none with a .rvp file\n",
                 command.c_str());
    return 2;
  }
  if (!App) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "rvl";
    static char* argv[] = {name, nullptr};
    App = std::make_unique<QGuiApplication>(argc, argv);
    TrvlFontService::Instance().InstallDefaultTable();
  }
  RegisterAll();
  try {
    if (!Db.empty() || !Connection.empty()) Cursor = lumeno::CreateNameQuery(lumeno::NameConnection(Db, Connection));
    else if (!Csv.empty()) Cursor = CreateCsvCursor(Csv);
    if (Cursor) Cursor->Open();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), e.Message().c_str());
    return 2;
  }
  // Before the template: its data-source list finds the source by name.
  if (Cursor) {
    Names = std::make_unique<TrvlDBDataset>();
    Names->SetName("rvlDBDataset1");
    TrvlRecordCursor* cursor = Cursor.get();
    Names->DataSource = [cursor] { return cursor; };
  }
  Report = std::make_unique<TrvlReport>();
  TrvlReport& report = *Report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    if (prepared) report.PreviewPages().LoadFromFile(Source, true, true);
    else report.LoadFromFile(Source, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", command.c_str(), Source.c_str(), e.Message().c_str());
    return 2;
  }
  if (!prepared) {
    PrintErrors(command, report);  // problems of the template; it may still build
    report.Errors.Clear();
    if (Names) report.AddDataSet(Names.get());
  }
  return 0;
}

bool CliSource::Build(const std::string& command) {
  TrvlReport& report = *Report;
  bool ok = false;
  try {
    ok = report.BuildReport();
  } catch (const Exception& e) {
    report.Errors.Add(e.Message());
  }
  PrintErrors(command, report);
  if (auto* engine = dynamic_cast<TrvlEngine*>(&report.Engine()))
    for (const std::string& line : engine->Warnings) std::fprintf(stderr, "%s: warning: %s\n", command.c_str(), line.c_str());
  ok = ok && report.Errors.Empty();
  report.Errors.Clear();
  return ok;
}

int CliSource::Prepare(const std::string& command) {
  if (int code = Load(command)) return code;
  TrvlReport& report = *Report;
  if (!EndsWithRvp(Source) && !Build(command)) return 1;
  PrintErrors(command, report);
  report.Errors.Clear();
  if (report.PreviewPages().Count() == 0) {
    std::fprintf(stderr, "%s: %s has no pages\n", command.c_str(), Source.c_str());
    return 1;
  }
  return 0;
}
