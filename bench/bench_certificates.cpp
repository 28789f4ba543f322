// The certificate tool's whole job for COUNT names (default 10,000) taken
// from a SQLite name table, side by side in one run with two other ways of
// making the same certificates (bench/peers: ReportLab, and a raw
// QPdfWriter + QPainter program with no template and no engine):
//   - building alone: the shipped template built into the store, in this
//     process (pages per second);
//   - building and writing a PDF: `rvl export` of the template with the
//     database, as a separate process (seconds, peak memory), next to the
//     two peers writing their PDF from the same names;
//   - the same with `--jobs 2` (the pages written by two forked processes
//     and joined with qpdf), and its speed-up over one job.
// Prints the best of RUNS runs and the ratios. Each further SCALE count
// (100000 1000000) is one more `rvl export` of that many names alone: its
// time, time per page and peak memory, to show how both grow.
//
//   build/rel/bench/bench_certificates [COUNT] [RUNS] [SCALE...]
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_names.h"
#include "bench_process.h"
#include "bench_timing.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_languages.h"

namespace {

using Clock = std::chrono::steady_clock;

using Run = bench::ProcessRun;

// Builds the shipped template on the database once; seconds, or -1.
double BuildOnce(const std::string& dbFile, int count) {
  auto cursor = lumeno::CreateNameQuery(dbFile);
  cursor->Open();
  TrvlDBDataset names;
  names.SetName("rvlDBDataset1");
  names.DataSource = [&cursor] { return cursor.get(); };
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  report.AddDataSet(&names);
  const auto start = Clock::now();
  const bool ok = report.BuildReport();
  const double t = std::chrono::duration<double>(Clock::now() - start).count();
  if (!ok || report.PreviewPages().Count() != count) {
    std::fprintf(stderr, "built %d pages of %d: %s\n", report.PreviewPages().Count(), count,
                 report.ErrorsText().c_str());
    return -1;
  }
  return t;
}

// One `rvl export` of `count` names (a name table of their own): time, time
// per page and peak memory. The PDF is removed afterwards.
bool ScaleRun(const std::string& dir, int count) {
  const std::string peers = LUMENO_SOURCE_DIR "/bench/peers";
  const std::string sub = dir + "/scale" + std::to_string(count);
  std::filesystem::create_directories(sub);
  if (!bench::RunProcess({"python3", peers + "/gen_names.py", std::to_string(count), sub}, true).ok ||
      !bench::FillNameDatabase(sub + "/names.db", bench::ReadNames(sub + "/names.txt"))) {
    std::fprintf(stderr, "cannot make the name table of %d names\n", count);
    return false;
  }
  std::filesystem::remove(sub + "/names.csv");
  std::filesystem::remove(sub + "/names.txt");
  const Run r = bench::RunProcess({LUMENO_BINARY_DIR "/cli/rvl", "export", LUMENO_SOURCE_DIR "/app/zhengshu.rvt", "--db",
                                   sub + "/names.db", "-o", sub + "/out.pdf"});
  std::error_code ec;
  const auto size = std::filesystem::file_size(sub + "/out.pdf", ec);
  if (r.ok)
    std::printf("  %9d names: %8.2f s  %6.1f us/page  %7.1f MB peak  %8.1f MB PDF\n", count, r.seconds,
                r.seconds * 1e6 / count, r.peakKB / 1024.0, ec ? 0.0 : size / 1048576.0);
  else
    std::printf("  %9d names: rvl export failed\n", count);
  std::filesystem::remove_all(sub);
  return r.ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qargc = 1;
  char name[] = "bench";
  char* qargv[] = {name, nullptr};
  QGuiApplication app(qargc, qargv);
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterAll();
  RegisterBuiltInLanguages();
  InstallEngine();

  QTemporaryDir dir;
  const std::string d = dir.path().toStdString();
  const std::string peers = LUMENO_SOURCE_DIR "/bench/peers";
  if (!bench::RunProcess({"python3", peers + "/gen_names.py", std::to_string(count), d}, true).ok) {
    std::fprintf(stderr, "gen_names.py failed\n");
    return 1;
  }
  const std::vector<std::string> names = bench::ReadNames(d + "/names.txt");
  const std::string db = d + "/names.db";
  if (!bench::FillNameDatabase(db, names)) {
    std::fprintf(stderr, "cannot write the name table %s\n", db.c_str());
    return 1;
  }

  double build = 1e30;
  for (int i = 0; i < runs; ++i) {
    double t = BuildOnce(db, count);
    if (t < 0) return 1;
    build = std::min(build, t);
  }
  std::printf("certificates: %d names, best of %d\n", count, runs);
  std::printf("  build alone (store)      %8.3f s  %10.0f pages/s\n", build, count / build);

  const Run ours = bench::BestRun({LUMENO_BINARY_DIR "/cli/rvl", "export", LUMENO_SOURCE_DIR "/app/zhengshu.rvt", "--db", db,
                         "-o", d + "/ours.pdf"},
                        runs);
  const Run jobs = bench::BestRun({LUMENO_BINARY_DIR "/cli/rvl", "export", LUMENO_SOURCE_DIR "/app/zhengshu.rvt", "--db", db,
                                   "-o", d + "/jobs.pdf", "--jobs", "2"},
                                  runs);
  // The Debian python that has the reportlab package.
  const Run lab = bench::BestRun({"/usr/bin/python3", peers + "/cert_reportlab.py", d + "/names.txt", d + "/reportlab.pdf"}, runs);
  const Run qt = bench::BestRun({LUMENO_BINARY_DIR "/bench/bench_peer_cert_qt", d + "/names.txt", d + "/qt.pdf"}, runs);
  auto line = [count](const char* what, const Run& r) {
    if (r.ok)
      std::printf("  %-24s %8.3f s  %10.0f pages/s  %7.1f MB peak\n", what, r.seconds, count / r.seconds,
                  r.peakKB / 1024.0);
    else
      std::printf("  %-24s failed (or not available)\n", what);
  };
  line("build + PDF (rvl export)", ours);
  line("the same, --jobs 2", jobs);
  line("ReportLab", lab);
  line("raw Qt", qt);
  if (ours.ok && lab.ok)
    std::printf("  ratio to ReportLab: time %.2f (target <= 0.5), memory %.2f (target <= 0.33)\n",
                ours.seconds / lab.seconds, static_cast<double>(ours.peakKB) / lab.peakKB);
  if (ours.ok && qt.ok) std::printf("  ratio to raw Qt: time %.2f\n", ours.seconds / qt.seconds);
  if (ours.ok && jobs.ok)
    std::printf("  --jobs 2: speed-up over one job %.2f (target >= 1.7)\n", ours.seconds / jobs.seconds);
  for (int i = 3; i < argc; ++i) {
    const int n = std::atoi(argv[i]);
    if (n <= 0) continue;
    if (!ScaleRun(d, n)) return 1;
  }
  return 0;
}
