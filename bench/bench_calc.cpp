// Evaluates four report expressions for every record of a generated SQLite
// table (default 100,000 records) through the report's Calc: a field, a
// comparison on the running line number, an IIF over a field and a
// formatted product of two fields. Side by side, python3 computes the same
// four values from the same database with its sqlite3 module. Both times
// include opening the database and reading every row; the best of RUNS runs
// is printed as records per second, with the ratio.
//
//   build/release/bench/bench_calc [COUNT] [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlReport.h"
#include "rvlSqlCursor.h"
#include "rvs_languages.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kExpressions[] = {
    "rvlDBDataset1.\"姓名\"",
    "<Line#> mod 2 = 0",
    "IIF(<rvlDBDataset1.\"分数\"> >= 50, 'pass', 'fail')",
    "FormatFloat('0.00', <rvlDBDataset1.\"分数\"> * <rvlDBDataset1.\"单价\">)",
};

const char* const kPython = R"(
import sqlite3, sys, time
start = time.perf_counter()
con = sqlite3.connect(sys.argv[1])
line = 0
check = 0
for name, score, price in con.execute('select "姓名", "分数", "单价" from biaozhang'):
    line += 1
    a = name
    b = line % 2 == 0
    c = 'pass' if score >= 50 else 'fail'
    d = '%.2f' % (score * price)
    check += len(a.encode()) + b + len(c) + len(d)
con.close()
print(time.perf_counter() - start, line, check)
)";

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double OursOnce(const std::string& db, int count, size_t& check) {
  auto start = Clock::now();
  auto cursor = CreateSqlCursor("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db, "select * from biaozhang");
  TrvlDBDataset ds;
  ds.SetName("rvlDBDataset1");
  ds.DataSource = [&cursor] { return cursor.get(); };
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  report.AddDataSet(&ds);
  report.PrepareScript();
  // The texts as a text object holds them.
  const std::string e0 = kExpressions[0], e1 = kExpressions[1], e2 = kExpressions[2], e3 = kExpressions[3];
  int line = 0;
  check = 0;
  ds.BeginUse();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    report.Counters.Line = report.Counters.LineTotal = ++line;
    check += report.Calc(e0).AsString().size();
    check += report.Calc(e1).AsBoolean() ? 1 : 0;
    check += report.Calc(e2).AsString().size();
    check += report.Calc(e3).AsString().size();
  }
  ds.EndUse();
  double t = Seconds(start);
  if (line != count) {
    std::fprintf(stderr, "walked %d of %d records\n", line, count);
    std::exit(1);
  }
  return t;
}

double PythonOnce(const std::string& script, const std::string& db, int count, size_t& check) {
  std::string out = db + ".out";
  Run("python3 " + script + " " + db + " > " + out);
  FILE* f = std::fopen(out.c_str(), "r");
  double t = 0;
  long records = 0;
  unsigned long long sum = 0;
  if (!f || std::fscanf(f, "%lf %ld %llu", &t, &records, &sum) != 3 || records != count) {
    std::fprintf(stderr, "python3 run failed\n");
    std::exit(1);
  }
  std::fclose(f);
  check = static_cast<size_t>(sum);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  RegisterAll();
  RegisterBuiltInLanguages();
  fs::path dir = fs::temp_directory_path() / ("bench_calc_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string db = (dir / "names.mdb").string();
  std::string script = (dir / "calc.py").string();
  Run("sqlite3 " + db +
      " 'CREATE TABLE biaozhang (\"姓名\" TEXT, \"分数\" INTEGER, \"单价\" REAL);"
      " WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
      std::to_string(count) +
      ") INSERT INTO biaozhang SELECT \"名字\" || x, x % 100, (x % 37) * 0.25 FROM c;'");
  FILE* py = std::fopen(script.c_str(), "w");
  std::fputs(kPython, py);
  std::fclose(py);

  double ours = 1e9, python = 1e9;
  size_t ourCheck = 0, pyCheck = 0;
  for (int i = 0; i < runs; ++i) {
    ours = std::min(ours, OursOnce(db, count, ourCheck));
    python = std::min(python, PythonOnce(script, db, count, pyCheck));
  }
  std::printf("report expressions, %d records x 4 expressions, best of %d runs\n", count, runs);
  for (const char* e : kExpressions) std::printf("  %s\n", e);
  std::printf("  lumeno (TrvlReport::Calc over TrvlDBDataset): %8.1f ms  %10.0f records/s\n", ours * 1000,
              count / ours);
  std::printf("  python3 (sqlite3 module):                     %8.1f ms  %10.0f records/s\n", python * 1000,
              count / python);
  std::printf("  ratio lumeno/python3 time: %.2f (target < 1)\n", ours / python);
  fs::remove_all(dir);
  if (ourCheck != pyCheck) {  // the two sides did not compute the same values
    std::fprintf(stderr, "check sums differ: %zu vs %zu\n", ourCheck, pyCheck);
    return 1;
  }
  return 0;
}
