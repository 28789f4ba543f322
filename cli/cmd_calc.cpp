// rvl calc TEMPLATE [--db FILE | --connection STRING | --csv FILE] [--record N] 'EXPRESSION'
// Loads a template, binds the name table of a database (table biaozhang: an
// SQLite file, or on a server named by a connection string) or a CSV file as
// the data source "rvlDBDataset1", starts a run as a build
// does (TrvlReport::StartRun: the script prepared, its main program run) and
// prints the value of the expression for every record, one line each, or for
// record N only (counting from 1).
// The system variables Line and Line# follow the record number. An
// expression written as in a text object, between one pair of square
// brackets, is taken without them.
// Exit code: 0 values printed, 1 the template, script or expression failed,
// 2 bad arguments or an unreadable template or data file.
#include <cstdio>
#include <memory>
#include <string>

#include "cli_commands.h"
#include "lumenoNameTable.h"
#include "rvlClassRegistry.h"
#include "rvlCsvCursor.h"
#include "rvlDBSet.h"
#include "rvlReport.h"
#include "rvs_exception.h"

namespace {

constexpr const char* kUsage =
    "usage: rvl calc TEMPLATE [--db FILE | --connection STRING | --csv FILE] [--record N] 'EXPRESSION'\n";

struct CalcArgs {
  std::string templateFile, db, connection, csv, expression;
  long record = 0;  // 0: every record
};

// "[expr]" as a text object holds it gives "expr".
std::string Unbracket(const std::string& text) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return text;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    else if (text[i] == ']' && --depth == 0) return i + 1 == text.size() ? text.substr(1, text.size() - 2) : text;
  }
  return text;
}

bool Parse(const CliArgs& args, CalcArgs& out) {
  std::vector<std::string> plain;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--db" && hasValue) out.db = args[++i];
    else if (a == "--connection" && hasValue) out.connection = args[++i];
    else if (a == "--csv" && hasValue) out.csv = args[++i];
    else if (a == "--record" && hasValue) {
      try {
        size_t used = 0;
        out.record = std::stol(args[++i], &used);
        if (used != args[i].size() || out.record < 1) return false;
      } catch (const std::exception&) {
        return false;
      }
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') return false;
    else plain.push_back(a);
  }
  int sources = !out.db.empty() + !out.connection.empty() + !out.csv.empty();
  if (plain.size() != 2 || sources > 1) return false;
  out.templateFile = plain[0];
  out.expression = Unbracket(plain[1]);
  return true;
}

void PrintErrors(const TrvlReport& report) {
  for (const std::string& line : report.Errors.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
}

// Prints the value for the current record; false when it failed or the
// report noted a problem while computing it (an unknown field gives a value
// and an error line).
bool PrintValue(TrvlReport& report, const std::string& expression) {
  report.Errors.Clear();
  try {
    std::printf("%s\n", report.Calc(expression).AsString().c_str());
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl calc: %s\n", e.Message().c_str());
    return false;
  }
  std::fflush(stdout);
  PrintErrors(report);
  return report.Errors.Lines().empty();
}

}  // namespace

int CmdCalc(const CliArgs& args) {
  CalcArgs a;
  if (!Parse(args, a)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  RegisterAll();
  std::unique_ptr<TrvlRecordCursor> cursor;
  try {
    if (!a.db.empty() || !a.connection.empty()) cursor = lumeno::CreateNameQuery(lumeno::NameConnection(a.db, a.connection));
    else if (!a.csv.empty()) cursor = CreateCsvCursor(a.csv);
    if (cursor) cursor->Open();
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl calc: %s\n", e.Message().c_str());
    return 2;
  }
  // Before the template: its data-source list finds the source by name.
  // Without a data file there is none, and a template that needs it says so.
  std::unique_ptr<TrvlDBDataset> source;
  if (cursor) {
    source = std::make_unique<TrvlDBDataset>();
    source->SetName("rvlDBDataset1");
    source->DataSource = [&cursor] { return cursor.get(); };
  }

  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  try {
    report.LoadFromFile(a.templateFile, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl calc: %s\n", e.Message().c_str());
    return 2;
  }
  PrintErrors(report);  // problems of the template; the values may still come
  if (source) report.AddDataSet(source.get());
  report.Errors.Clear();
  try {
    if (!report.CheckDataSets() || !report.StartRun()) {
      PrintErrors(report);
      return 1;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl calc: %s\n", e.Message().c_str());
    return 1;
  }
  if (!cursor) return PrintValue(report, a.expression) ? 0 : 1;

  TrvlDBDataset& names = *source;
  bool ok = true;
  long line = 0;
  try {
    names.BeginUse();
    for (names.First(); !names.Eof() && ok; names.Next()) {
      ++line;
      if (a.record != 0 && line != a.record) continue;
      report.Counters.Line = report.Counters.LineTotal = static_cast<int>(line);
      ok = PrintValue(report, a.expression);
      if (a.record != 0) break;
    }
    names.EndUse();
  } catch (const Exception& e) {
    std::fprintf(stderr, "rvl calc: %s\n", e.Message().c_str());
    return 1;
  }
  if (ok && a.record > line) {
    std::fprintf(stderr, "rvl calc: record %ld does not exist (%ld records)\n", a.record, line);
    return 1;
  }
  return ok ? 0 : 1;
}
