// The store of built pages with certificate pages: the shipped certificate
// template's objects with a different name on each page, written the way the
// band engine writes them.
//
//   bench_pages [PAGES [SWAPPED_PAGES]]     (default 10,000 and 100,000)
//
// Prints, in one run:
//   - heap bytes per page of a store of PAGES pages kept in memory;
//   - the same for SWAPPED_PAGES pages with the file cache on and MaxMemSize
//     1 MB, and the peak resident size of the process that built them;
//   - the time to save each store to a file and to load it back (whole and
//     partially), next to xmllint --noout on the same file.
// Each store is built in a child process of its own, so that the peak sizes
// are its own. Needs xmllint (Debian libxml2-utils) for the reference.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench_timing.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlCodePage.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"

namespace {
using bench::Best;

double Seconds(const std::function<void()>& f) { return Best(1, f); }

size_t Heap() { return mallinfo2().uordblks; }

// 20 x 40 x 40 different names of two or three characters.
std::string NameOf(int i) {
  static const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴",
                                          "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
  static const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
                                       "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华", "文", "鹏", "辉", "玲",
                                       "建", "国", "红", "梅", "兰", "宇", "浩", "凯", "晨", "雪", "琳", "镕"};
  std::string name = kSurnames[i % 20];
  name += kGiven[(i / 20) % 40];
  if (i >= 800) name += kGiven[(i / 800) % 40];
  return name;
}

struct Store {
  TrvlReport report;
  TrvlPreviewPages& pages = static_cast<TrvlPreviewPages&>(report.PreviewPages());
  Store() {
    report.EngineOptions.NewSilentMode = simSilent;
    // The template's strings are in code page 936; the files written here
    // take UTF-8 for theirs, so that xmllint reads the whole file.
    SetSystemCodePage(936);
    report.LoadFromFile(LUMENO_SOURCE_DIR "/tests/data/certificate_basic.rvt", true);
    SetSystemCodePage(65001);
  }
  void Fill(int count, size_t* peakHeap) {
    auto* page = static_cast<TrvlReportPage*>(report.FindObject("Page1"));
    auto* band = report.FindObject("MasterData1");
    auto* memo = static_cast<TrvlMemoView*>(report.FindObject("Memo2"));
    pages.Initialize();
    pages.RegisterSourcePage(page);
    for (int i = 0; i < count; ++i) {
      pages.AddPage(page);
      memo->SetText(NameOf(i));
      pages.AddObject(band);
      if (peakHeap && i % 1000 == 0) *peakHeap = std::max(*peakHeap, Heap());
    }
    pages.FinishBuild();
  }
};

double Lint(const std::string& file) {
  return Best(3, [&] {
    std::string cmd = "xmllint --noout '" + file + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "xmllint failed on %s\n", file.c_str());
  });
}

// Builds `count` pages, prints the memory figures, saves to `file` and times
// saving and loading.
void Run(int count, bool swapped, const std::string& file) {
  double fill, save, loadWhole, loadPartial;
  size_t kept, peak;
  {
    Store store;
    store.report.EngineOptions.TempDir = std::filesystem::path(file).parent_path().string();
    store.report.EngineOptions.UseFileCache = swapped;
    store.report.EngineOptions.MaxMemSize = 1;
    const size_t templateHeap = Heap();
    size_t peakHeap = templateHeap;
    fill = Seconds([&] { store.Fill(count, &peakHeap); });
    kept = Heap() - templateHeap;
    peak = std::max(peakHeap, Heap()) - templateHeap;
    save = Best(3, [&] { store.pages.SaveToFile(file); });
  }
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  const double builtPeak = self.ru_maxrss / 1024.0;
  {
    Store other;
    loadWhole = Best(3, [&] { other.pages.LoadFromFile(file); });
    loadPartial = Best(3, [&] { other.pages.LoadFromFile(file, false, true); });
    if (other.pages.Count() != count) std::fprintf(stderr, "loaded %d pages of %d\n", other.pages.Count(), count);
  }
  const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("%d pages, %s\n", count, swapped ? "file cache on, MaxMemSize 1 MB" : "in memory");
  std::printf("  building:            %8.3f s  (%.1f us per page)\n", fill, fill * 1e6 / count);
  std::printf("  heap kept:           %8.1f MB  (%.0f bytes per page, store and source page)\n", kept / 1e6,
              double(kept) / count);
  std::printf("  peak heap:           %8.1f MB  (sampled every 1,000 pages)\n", peak / 1e6);
  std::printf("  peak resident size:  %8.1f MB  (the process, up to here: template, building, saving)\n", builtPeak);
  std::printf("  file:                %8.1f MB\n", mb);
  const double lint = Lint(file);
  std::printf("  save:                %8.3f s  %7.1f MB/s\n", save, mb / save);
  std::printf("  load (whole):        %8.3f s  %7.1f MB/s   ratio to xmllint %.2f\n", loadWhole, mb / loadWhole,
              lint / loadWhole);
  std::printf("  load (partial):      %8.3f s  %7.1f MB/s   ratio to xmllint %.2f\n", loadPartial,
              mb / loadPartial, lint / loadPartial);
  std::printf("  xmllint --noout:     %8.3f s  %7.1f MB/s\n", lint, mb / lint);
}

// In a child process, so that its peak resident size is its own.
void RunApart(int count, bool swapped, const std::string& file) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    Run(count, swapped, file);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::printf("  peak resident size:  %8.1f MB  (with loading the file whole)\n\n", usage.ru_maxrss / 1024.0);
}
}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int swapped = argc > 2 ? std::atoi(argv[2]) : 100000;
  RegisterAll();
  InstallEngine();
  auto dir = std::filesystem::temp_directory_path() / ("bench_pages_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RunApart(pages, false, (dir / "memory.rvp").string());
  RunApart(swapped, true, (dir / "swapped.rvp").string());
  std::printf("ratio = xmllint's time / ours (above 1: we load faster)\n");
  std::filesystem::remove_all(dir);
  return 0;
}
