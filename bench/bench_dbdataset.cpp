// Walks a generated SQLite table of COUNT names (default 1,000,000) through a
// TrvlDBDataset over the record cursor, reading the field 姓名 of every
// record, side by side with the sqlite3 command reading the same column to
// /dev/null. Both times include opening the database and reading every row.
// Prints the best of RUNS runs and the ratio, and the heap the open cursor
// holds (malloc's bytes in use after opening less those before).
//
//   build/release/bench/bench_dbdataset [COUNT] [RUNS]
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlSqlCursor.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The heap in use: small blocks from the arenas and large (mmapped) ones.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

size_t gHeldByOpenCursor = 0;

double OursOnce(const std::string& db, int count) {
  const size_t heapBefore = HeapInUse();
  auto start = Clock::now();
  auto cursor = CreateSqlCursor("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + db, "select * from biaozhang");
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.BeginUse();
  ds.Open();
  double opened = Seconds(start);
  gHeldByOpenCursor = HeapInUse() - heapBefore;
  int64_t records = 0;
  size_t bytes = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    bytes += ds.Value("姓名").AsString().size();
    ++records;
  }
  ds.EndUse();
  cursor->Close();
  double t = Seconds(start);
  if (getenv("BENCH_PHASES")) std::fprintf(stderr, "open %.1f ms, walk %.1f ms\n", opened * 1000, (t - opened) * 1000);
  if (records != count || bytes == 0) {
    std::fprintf(stderr, "walked %lld of %d records\n", static_cast<long long>(records), count);
    std::exit(1);
  }
  return t;
}

double SqliteOnce(const std::string& db) {
  auto start = Clock::now();
  Run("sqlite3 " + Quote(db) + " 'select \"姓名\" from biaozhang' > /dev/null");
  return Seconds(start);
}
}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (count < 1 || runs < 1) {
    std::fprintf(stderr, "usage: bench_dbdataset [COUNT] [RUNS]\n");
    return 2;
  }
  RegisterAll();
  char tmpl[] = "/tmp/bench_dbdataset_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  fs::path dir(tmpl);
  std::string db = (dir / "names.mdb").string();
  Run("sqlite3 " + Quote(db) + " " +
      Quote("CREATE TABLE biaozhang (\"姓名\" TEXT); WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
            "WHERE x < " + std::to_string(count) + ") INSERT INTO biaozhang SELECT '名字' || x FROM n;"));

  double ours = 1e9, ref = 1e9;
  for (int i = 0; i < runs; ++i) {
    ours = std::min(ours, OursOnce(db, count));
    ref = std::min(ref, SqliteOnce(db));
  }
  fs::remove_all(dir);
  UnregisterAll();
  std::printf("database data source walk, %d records, one field each, best of %d runs\n", count, runs);
  std::printf("  lumeno (TrvlDBDataset over the record cursor): %8.1f ms\n", ours * 1000);
  std::printf("  sqlite3 select to /dev/null:                   %8.1f ms\n", ref * 1000);
  std::printf("  ratio lumeno/sqlite3: %.2f (target <= 3)\n", ours / ref);
  std::printf("  heap held by the open cursor: %.1f MB, %.1f bytes a record\n", gHeldByOpenCursor / 1e6,
              static_cast<double>(gHeldByOpenCursor) / count);
  return 0;
}
