// Walks a table of COUNT names (default 1,000,000) on a PostgreSQL server
// through a TrvlDBDataset over the name table's record cursor, reading the
// field 姓名 of every record (rows read through libpq, and for comparison
// through QtSql), side by side with psql copying the same column
// to /dev/null (`psql -c 'COPY biaozhang ("姓名") TO STDOUT'`). Both times
// include connecting and reading every row. The server is a private one
// started for the run (tests/pg: initdb into a temporary folder, a Unix
// socket in that folder). Prints the best of RUNS runs and the ratio.
//
//   build/release/bench/bench_pg_walk [COUNT] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lumenoNameTable.h"
#include "pg_server.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlSqlCursor.h"

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

double OursOnce(const std::string& connection, int count, TrvlSqlReadPath path) {
  auto start = Clock::now();
  const int64_t nativeBefore = SqlRowsReadNatively();
  auto cursor = CreateSqlCursor(lumeno::NameConnection(connection), lumeno::kNameQuery, path);
  TrvlDBDataset ds;
  ds.SetUserName("名单");
  ds.DataSet = cursor.get();
  ds.BeginUse();
  ds.Open();
  double opened = Seconds(start);
  int64_t records = 0;
  size_t bytes = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    bytes += ds.Value("姓名").AsString().size();
    ++records;
  }
  ds.EndUse();
  cursor->Close();
  double t = Seconds(start);
  if (std::getenv("BENCH_PHASES")) std::fprintf(stderr, "open %.1f ms, walk %.1f ms\n", opened * 1000, (t - opened) * 1000);
  if (records != count || bytes == 0) {
    std::fprintf(stderr, "walked %lld of %d records\n", static_cast<long long>(records), count);
    std::exit(1);
  }
  if ((SqlRowsReadNatively() - nativeBefore == count) != (path == TrvlSqlReadPath::Native))
    std::fprintf(stderr, "the rows were not read on the path asked for\n");
  return t;
}

double PsqlOnce(const std::string& psql, const lumeno_test::TPgServer& server, const std::string& db) {
  std::string command = Quote(psql) + " -X -q -h " + Quote(server.SocketFolder()) + " -p " +
                        std::to_string(server.Port()) + " -U lumeno -d " + db +
                        " -c 'COPY biaozhang (\"姓名\") TO STDOUT' > /dev/null";
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return Seconds(start);
}
}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (count < 1 || runs < 1) {
    std::fprintf(stderr, "usage: bench_pg_walk [COUNT] [RUNS]\n");
    return 2;
  }
  lumeno_test::TPgServer* server = nullptr;
  try {
    server = lumeno_test::TPgServer::Get();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!server) {
    std::fprintf(stderr, "%s\n", lumeno_test::TPgServer::Unavailable().c_str());
    return 1;
  }
  const std::string psql = lumeno_test::TPgServer::BinFolder() + "/psql";
  RegisterAll();
  std::string db = server->NewDatabase();
  server->Exec(db, "CREATE TABLE biaozhang (\"姓名\" text)");
  server->Exec(db, "INSERT INTO biaozhang SELECT '名字' || x FROM generate_series(1, " + std::to_string(count) + ") x");
  server->Exec(db, "VACUUM ANALYZE biaozhang");
  const std::string connection = server->ConnectionString(db);

  double ours = 1e9, viaQt = 1e9, ref = 1e9;
  for (int i = 0; i < runs; ++i) {
    ours = std::min(ours, OursOnce(connection, count, TrvlSqlReadPath::Native));
    viaQt = std::min(viaQt, OursOnce(connection, count, TrvlSqlReadPath::QtSql));
    ref = std::min(ref, PsqlOnce(psql, *server, db));
  }
  UnregisterAll();
  std::printf("PostgreSQL name table walk, %d records, one field each, best of %d runs\n", count, runs);
  std::printf("  lumeno (TrvlDBDataset over the record cursor): %8.1f ms\n", ours * 1000);
  std::printf("  the same, rows read through QtSql:             %8.1f ms\n", viaQt * 1000);
  std::printf("  psql COPY ... TO STDOUT > /dev/null:           %8.1f ms\n", ref * 1000);
  std::printf("  ratio lumeno/psql: %.2f (through QtSql: %.2f)\n", ours / ref, viaQt / ref);
  return 0;
}
