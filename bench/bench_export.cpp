// PDF export of certificate pages beside the peer programs of the same
// certificate (../shared/bench-peers: ReportLab and a raw QPdfWriter
// program), in one run, so the ratios hold on any machine.
//
//   bench_export [NAMES [PEERS_DIR]]     (default 10,000 and /work/shared/bench-peers)
//
// The pages are the shipped certificate template's, one per name, written
// into the store the way the band engine writes them; the timed part is the
// export alone (ExportPages with the PDF filter, best of three), then the
// same names through each peer that is available (ReportLab needs
// python3-reportlab; the Qt peer is built here with cmake). Prints seconds,
// the file sizes and the ratios.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlPDFExport.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"

namespace fs = std::filesystem;

namespace {
double TimeCommand(const std::string& command) {
  return bench::Best(3, [&] {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  });
}

std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}
}  // namespace

int main(int argc, char** argv) {
  const int names = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  const std::string peers = argc > 2 ? argv[2] : "/work/shared/bench-peers";
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qargc = 1;
  QGuiApplication app(qargc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterAll();
  InstallEngine();

  const fs::path dir = fs::temp_directory_path() / ("lumeno-bench-export-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string list = (dir / "names.txt").string();
  if (std::system(("python3 " + peers + "/gen_names.py " + std::to_string(names) + " " + dir.string()).c_str()) != 0) {
    std::fprintf(stderr, "cannot run %s/gen_names.py\n", peers.c_str());
    return 1;
  }
  const std::vector<std::string> people = ReadLines(list);

  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  auto& pages = static_cast<TrvlPreviewPages&>(report.PreviewPages());
  auto* page = static_cast<TrvlReportPage*>(report.FindObject("Page1"));
  auto* band = static_cast<TrvlBand*>(report.FindObject("MasterData1"));
  auto* memo = static_cast<TrvlMemoView*>(report.FindObject("Memo2"));
  pages.Initialize();
  pages.RegisterSourcePage(page);
  for (const std::string& name : people) {
    pages.AddPage(page);
    memo->SetText(name);
    pages.AddObject(band);
  }
  pages.FinishBuild();

  const std::string ours = (dir / "ours.pdf").string();
  TrvlPDFExport pdf;
  pdf.ShowDialog = false;
  pdf.ShowProgress = false;
  pdf.FileName = ours;
  bool ok = true;
  const double tOurs = bench::Best(3, [&] { ok = ExportPages(pages, &pdf) && ok; });
  std::printf("%d names\n", static_cast<int>(people.size()));
  std::printf("  ExportPages (PDF)  %8.2f s  %10ju bytes%s\n", tOurs, static_cast<uintmax_t>(fs::file_size(ours)),
              ok ? "" : "  FAILED");

  if (std::system("python3 -c 'import reportlab' >/dev/null 2>&1") == 0) {
    const std::string out = (dir / "reportlab.pdf").string();
    double t = TimeCommand("python3 " + peers + "/cert_reportlab.py " + list + " " + out);
    std::printf("  ReportLab          %8.2f s  %10ju bytes  ours/theirs %.2f\n", t,
                static_cast<uintmax_t>(fs::file_size(out)), tOurs / t);
  } else {
    std::printf("  ReportLab          not installed (python3-reportlab)\n");
  }
  const std::string qtBuild = (dir / "qt").string();
  if (std::system(("cmake -S " + peers + "/qt -B " + qtBuild + " -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build " +
                   qtBuild + " -j 2 >/dev/null")
                      .c_str()) == 0) {
    const std::string out = (dir / "qt.pdf").string();
    double t = TimeCommand(qtBuild + "/cert_qt " + list + " " + out);
    std::printf("  raw Qt             %8.2f s  %10ju bytes  ours/theirs %.2f\n", t,
                static_cast<uintmax_t>(fs::file_size(out)), tOurs / t);
  } else {
    std::printf("  raw Qt             could not be built\n");
  }
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
