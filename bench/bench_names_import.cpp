// Imports 65,000 names (near the .xls row limit) from an .xls file into a new
// name table, side by side with Debian's sqlite3 command importing the same
// names from a CSV file (.import). Prints both times (best of a few runs) and
// their ratio; then the same for clearing the table again (the window's
// "清除数据", row by row through the record cursor, against sqlite3's DELETE),
// which shows whether deleting one row at a time stays linear.
//
//   build/release/bench/bench_names_import [COUNT] [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lumenoNameTable.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Keeps the text of the last message box in `last` rather than showing it, so the controller's
// import and clear can run with no user present.
class Quiet : public TMessageBoxHook {
 public:
  void ShowMessageBox(const std::string& text, TMessageBoxKind) override { last = text; }
  std::string last;
};

// Wraps `s` in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Any nonzero status from the shell ends the benchmark with exit code 1, so a failed generator or
// sqlite3 command never yields a time.
void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Times {
  double import = 0, clear = 0;
};

// Each run starts from a new database file. The import time covers opening the query, building the
// controller and the import, but not creating the database.
Times OursOnce(const fs::path& dir, const std::string& xls, int count) {
  fs::path db = dir / "ours.mdb";
  fs::remove(db);
  lumeno::CreateNameDatabase(db.string());
  auto start = Clock::now();
  auto query = lumeno::CreateNameQuery(db.string());
  Quiet messages;
  lumeno::TNameTableController names(*query, messages);
  int64_t imported = names.Import(xls);
  double t = Seconds(start);
  // Both the count Import reports and the records the query sees must equal `count`; otherwise the
  // benchmark stops rather than report a time for a partial import.
  if (imported != count || query->RecordCount() != count) {
    std::fprintf(stderr, "imported %lld of %d names\n", static_cast<long long>(imported), count);
    std::exit(1);
  }
  start = Clock::now();
  names.Clear();
  const double clear = Seconds(start);
  // Clear must leave zero records. A count above zero means the row-by-row delete stopped early.
  if (query->RecordCount() != 0) {
    std::fprintf(stderr, "%lld names left after clearing\n", static_cast<long long>(query->RecordCount()));
    std::exit(1);
  }
  return {t, clear};
}

// Creating the table is left out of the timing. Both timed parts are whole sqlite3 processes,
// start-up included.
Times SqliteOnce(const fs::path& dir, const std::string& csv, int count) {
  fs::path db = dir / "ref.db";
  fs::remove(db);
  Run("sqlite3 " + Quote(db.string()) + " 'CREATE TABLE biaozhang (\"姓名\" TEXT)'");
  auto start = Clock::now();
  Run("sqlite3 " + Quote(db.string()) + " " + Quote(".import --csv " + csv + " biaozhang"));
  double t = Seconds(start);
  std::string out = (dir / "count.txt").string();
  Run("sqlite3 " + Quote(db.string()) + " 'select count(*) from biaozhang' > " + Quote(out));
  std::FILE* f = std::fopen(out.c_str(), "r");
  // The count comes back through a file. `n` starts at -1, so an unreadable file or missing number
  // is reported as -1.
  long n = -1;
  if (!f || std::fscanf(f, "%ld", &n) != 1 || n != count) {
    std::fprintf(stderr, "sqlite3 imported %ld of %d names\n", n, count);
    std::exit(1);
  }
  std::fclose(f);
  start = Clock::now();
  Run("sqlite3 " + Quote(db.string()) + " 'DELETE FROM biaozhang'");
  return {t, Seconds(start)};
}
}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 65000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  // The upper bound of 65,536 keeps the names within one .xls sheet's rows.
  if (count < 1 || count > 65536 || runs < 1) {
    std::fprintf(stderr, "usage: bench_names_import [COUNT (1..65536)] [RUNS]\n");
    return 2;
  }
  char tmpl[] = "/tmp/bench_names_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::path dir(tmpl);
  std::string xls = (dir / "names.xls").string(), csv = (dir / "names.csv").string();
  // Prefers /usr/bin/python3 when it is executable; otherwise the shell finds python3 on PATH.
  const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  Run(std::string(python) + " " + Quote(std::string(LUMENO_SOURCE_DIR) + "/tests/data/make_xls.py") + " --names " +
      std::to_string(count) + " " + Quote(xls) + " " + Quote(csv));

  // Each minimum starts at 1e9 seconds, so the first run replaces it. The four bests are taken
  // independently, so the best import and best clear may come from different runs.
  double ours = 1e9, ref = 1e9, oursClear = 1e9, refClear = 1e9;
  for (int i = 0; i < runs; ++i) {
    // Ours and sqlite3 alternate within each run, so both see similar machine conditions.
    const Times o = OursOnce(dir, xls, count), r = SqliteOnce(dir, csv, count);
    ours = std::min(ours, o.import);
    ref = std::min(ref, r.import);
    oursClear = std::min(oursClear, o.clear);
    refClear = std::min(refClear, r.clear);
  }
  fs::remove_all(dir);
  std::printf("names import, %d names, best of %d runs\n", count, runs);
  std::printf("  lumeno (.xls reader and the record cursor):         %8.1f ms\n", ours * 1000);
  std::printf("  sqlite3 .import (CSV):                              %8.1f ms\n", ref * 1000);
  std::printf("  ratio lumeno/sqlite3: %.2f (target <= 3)\n", ours / ref);
  std::printf("names clear, %d names, best of %d runs\n", count, runs);
  std::printf("  lumeno (row by row through the record cursor):      %8.1f ms\n", oursClear * 1000);
  std::printf("  sqlite3 DELETE FROM (the command, with its start):  %8.1f ms\n", refClear * 1000);
  std::printf("  ratio lumeno/sqlite3: %.2f\n", oursClear / refClear);
  return 0;
}
