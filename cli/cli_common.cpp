/*
 * Shared machinery of the rvl commands. RunGuarded turns escaping exceptions into exit code 1, and
 * CliSource loads a template or .rvp file with its data and builds it. Other helpers sniff an XML
 * file's root element to reject files of the wrong kind, and format missing-glyph warnings. A
 * command calls Load, or Prepare, which is Load followed by Build for templates; it then draws or
 * saves the pages and may call ReportNewErrors as pages of a .rvp are read. Errors are printed and
 * cleared at each stage, so each batch is printed once, and HadErrors remembers them for the exit
 * code.
 */
#include <QGuiApplication>
#include <malloc.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <exception>
#include <new>

#include "cli_commands.h"
#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlCsvCursor.h"
#include "rvlDBSet.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlFonts.h"
#include "rvlGlyphCheck.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

int RunGuarded(int (*run)(const CliArgs&), const CliArgs& args) {
  try {
    return run(args);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "rvl: out of memory: the input needs more memory than this system can give\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

int CmdVersion(const CliArgs&) {
  std::printf("Lumeno report library %s\n", LUMENO_VERSION);
  return 0;
}

// ---------------------------------------------------------------------------
// CliSource

CliSource::CliSource() = default;
CliSource::~CliSource() {
  // The report and its data go before the application object.
  Report.reset();
  // Names captures the raw cursor pointer in its DataSource, so it is dropped before Cursor.
  Names.reset();
  Cursor.reset();
}

bool CliSource::TakeDataOption(const CliArgs& args, size_t& i) {
  // A data flag with no value after it is not taken, so i is never advanced past the end of args.
  if (i + 1 >= args.size()) return false;
  const std::string& a = args[i];
  std::string* target = a == "--db" ? &Db : a == "--connection" ? &Connection : a == "--csv" ? &Csv : nullptr;
  if (!target) return false;
  *target = args[++i];
  return true;
}

namespace {
// Case-insensitive, so "a.RVP" counts; names shorter than four characters cannot end in the
// extension.
bool EndsWithRvp(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".rvp";
}

void PrintErrors(const std::string& command, const TrvlReport& report) {
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "%s: %s\n", command.c_str(), line.c_str());
}

// Whether the template gave the report anything: a report or dialog page
// (the data page is made for every report, even from nothing).
bool HasPages(const TrvlReport& report) {
  for (const TrvlComponent* c : report.Objects())
    if (!dynamic_cast<const TrvlDataPage*>(c)) return true;
  return false;
}
}  // namespace

// file-start = [ BOM ] { blank | "<?" ... "?>" | "<!--" ... "-->" | "<!" ... ">" } "<" name
std::string RootElementOf(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return {};
  std::ifstream in(fileName, std::ios::binary);
  std::string head(64 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  // A UTF-8 byte-order mark is skipped. For example, "<?xml ...?><!-- c --><TrvlReport Name=..."
  // skips the declaration and the comment, then reads "TrvlReport".
  size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (;;) {
    while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
    if (i >= head.size() || head[i] != '<') return {};
    // "<!--" is tested before "<!" so that a comment containing ">" is not ended at its first ">".
    const char* close = head.compare(i, 4, "<!--") == 0 ? "-->" : head.compare(i, 2, "<?") == 0 ? "?>"
                        : head.compare(i, 2, "<!") == 0 ? ">" : nullptr;
    if (!close) break;
    const size_t end = head.find(close, i + 2);
    // An unclosed construct within the first 64 KB gives "", as does a file whose first element
    // starts beyond that point.
    if (end == std::string::npos) return {};
    i = end + std::strlen(close);
  }
  // Skips the "<"; the name runs up to a blank, ">" or "/", so "<a/>" gives "a".
  size_t end = ++i;
  while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end])) && head[end] != '>' &&
         head[end] != '/')
    ++end;
  return head.substr(i, end - i);
}

namespace {
bool SameAsciiText(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

std::string WrongKindOfFile(const std::string& fileName, bool wantPrepared) {
  const std::string root = RootElementOf(fileName);
  // Only an unmistakable root counts; any other root, or none, gives "" and leaves the decision to
  // the load itself.
  if (!wantPrepared && SameAsciiText(root, "preparedreport"))
    return fileName + " is a file of built pages (.rvp), not a template";
  if (wantPrepared && SameAsciiText(root, "TrvlReport")) return fileName + " is a template, not a file of built pages (.rvp)";
  return {};
}

int CliSource::Load(const std::string& command) {
  // Counts the non-empty data options; --db and --csv together give 2 and are refused.
  const int sources = !Db.empty() + !Connection.empty() + !Csv.empty();
  const bool prepared = !TemplateOnly && EndsWithRvp(Source);
  if (sources > 1 || (prepared && sources > 0)) {
    std::fprintf(stderr, "%s: give at most one of --db, --connection and --csv, and none with a .rvp file\n",
                 command.c_str());
    return 2;
  }
  // Checked before anything is opened: whatever is named as output must
  // never be written from a file of the wrong kind.
  if (std::string wrong = WrongKindOfFile(Source, prepared); !wrong.empty()) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), wrong.c_str());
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
    // Captures the raw pointer, so Cursor must outlive Names, which the destructor's order
    // ensures.
    Names->DataSource = [cursor] { return cursor; };
  }
  Report = std::make_unique<TrvlReport>();
  TrvlReport& report = *Report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    // Prepared pages are loaded without building; only a template load gets the data set and swap
    // settings below.
    if (prepared) report.PreviewPages().LoadFromFile(Source, true, true);
    else report.LoadFromFile(Source, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s: %s\n", command.c_str(), Source.c_str(), e.Message().c_str());
    return 2;
  }
  if (!prepared && !report.Errors.Empty() && !HasPages(report)) {
    // Nothing of it could be read ("Invalid file format", a class that is
    // no report): not a template.
    PrintErrors(command, report);
    std::fprintf(stderr, "%s: %s is not a template that can be read\n", command.c_str(), Source.c_str());
    return 2;
  }
  // Problems of the file: the report is still built or shown as far as it
  // goes, and the command ends with exit code 1.
  if (!report.Errors.Empty()) HadErrors = true;
  PrintErrors(command, report);
  // Cleared after printing so that Build and ReportNewErrors print only later errors.
  report.Errors.Clear();
  if (!prepared && Names) report.AddDataSet(Names.get());
  // A template's own cache setting wins; otherwise pages swap to file with MaxMemSize 1, the 1 MB
  // kept that the header names.
  if (!prepared && SwapPages && !report.EngineOptions.UseFileCache) {
    report.EngineOptions.UseFileCache = true;
    report.EngineOptions.MaxMemSize = 1;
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
  // A script that stops the report (Engine.StopReport, Report.Terminated)
  // ends the build on purpose: what was built so far is the result.
  bool stopped = !ok && report.Terminated() && report.Errors.Empty();
  if (stopped) {
    std::fprintf(stderr, "%s: the report's script stopped the build after %d page(s)\n", command.c_str(),
                 report.PreviewPages().Count());
    ok = true;
  } else if (!ok && report.Errors.Empty()) {
    report.Errors.Add("the build failed");
  }
  PrintErrors(command, report);
  // Pages drawn or saved from the swap file never read the data again: a
  // long name list need not stay in memory beside them.
  if (SwapPages && Cursor) {
    Cursor->Close();
    // Returns the freed cursor memory to the system (glibc), lowering the footprint for the rest
    // of the run.
    malloc_trim(0);
  }
  if (auto* engine = dynamic_cast<TrvlEngine*>(&report.Engine()))
    for (const std::string& line : engine->Warnings) std::fprintf(stderr, "%s: warning: %s\n", command.c_str(), line.c_str());
  // Warnings leave ok untouched; only error lines make the result false.
  ok = ok && report.Errors.Empty();
  report.Errors.Clear();
  if (!ok) HadErrors = true;
  return ok;
}

int CliSource::Prepare(const std::string& command) {
  if (int code = Load(command)) return code;
  TrvlReport& report = *Report;
  // Build errors are already printed and recorded in HadErrors; Prepare fails only when no page
  // exists, so a partial build still yields output.
  if (TemplateOnly || !EndsWithRvp(Source)) Build(command);
  if (report.PreviewPages().Count() == 0) {
    std::fprintf(stderr, "%s: %s has no pages\n", command.c_str(), Source.c_str());
    return 1;
  }
  return 0;
}

bool CliSource::ReportNewErrors(const std::string& command) {
  // Returns false when no report is loaded yet.
  if (!Report || Report->Errors.Empty()) return false;
  PrintErrors(command, *Report);
  Report->Errors.Clear();
  HadErrors = true;
  return true;
}

std::string MissingGlyphLine(const TrvlMissingGlyph& m) {
  // A record of 0 or less omits the record part; pages count from 1 in the text, so Page 2 prints
  // "page 3".
  std::string line = m.Record > 0 ? "record " + std::to_string(m.Record) + ", " : std::string();
  line += "page " + std::to_string(m.Page + 1) + ", " + m.Object + " \"" + m.Text + "\": " + CodePointText(m.CodePoint) + " ";
  AppendUtf8(line, m.CodePoint);
  return line + " is in no installed font";
}

void WarnMissingGlyphs(const std::string& command, TrvlReport& report, const std::vector<TrvlRecordFile>* records) {
  for (const TrvlMissingGlyph& m : FindMissingGlyphs(report.PreviewPages(), records))
    std::fprintf(stderr, "%s: warning: %s\n", command.c_str(), MissingGlyphLine(m).c_str());
}
