// Peak memory of compiling and running a large generated PascalScript
// program: `rvl script FILE` as a separate process on programs of N
// statements `i := i + K;` (default 10,000 and 100,000; give other counts as
// arguments, e.g. 1000000), next to the same process on a one-statement
// program, the reference: what the process needs before any script. Prints
// the source size, the peak resident memory, the peak above the reference per
// source byte (the figure to keep small: syntax tree plus compiled program)
// and the wall time, best of RUNS (3) runs.
//
//   build/rel/bench/bench_script_memory [N ...]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"

namespace {

using bench::BestRun;
using Run = bench::ProcessRun;

// Writes the program of n statements; returns its size in bytes.
long WriteProgram(const std::string& path, long n) {
  std::ofstream f(path, std::ios::binary);
  f << "var i: Integer;\nbegin\n  i := 0;\n";
  for (long k = 0; k < n; ++k) f << "  i := i + " << k % 1000 << ";\n";
  f << "end.\n";
  f.flush();
  return static_cast<long>(f.tellp());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
  if (counts.empty()) counts = {10000, 100000};
  char dirTemplate[] = "/tmp/bench_script_memory_XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;
  const std::string rvl = LUMENO_BINARY_DIR "/cli/rvl";
  const int runs = 3;

  WriteProgram(dir + "/one.pas", 0);
  const Run base = BestRun({rvl, "script", dir + "/one.pas"}, runs);
  if (!base.ok) {
    std::fprintf(stderr, "rvl script failed on the reference program\n");
    return 1;
  }
  std::printf("reference (one statement): peak %7.1f MiB, %.2f s\n", base.peakKB / 1024.0, base.seconds);
  int status = 0;
  for (long n : counts) {
    const std::string path = dir + "/p" + std::to_string(n) + ".pas";
    const long bytes = WriteProgram(path, n);
    const Run r = BestRun({rvl, "script", path}, n >= 1000000 ? 1 : runs);
    if (!r.ok) {
      std::fprintf(stderr, "rvl script failed on %ld statements\n", n);
      status = 1;
    } else {
      const double above = static_cast<double>(r.peakKB - base.peakKB) * 1024.0;
      std::printf("%8ld statements, %6.2f MiB source: peak %8.1f MiB, %6.1f bytes above the reference per source byte, %6.2f s\n",
                  n, bytes / 1048576.0, r.peakKB / 1024.0, above / static_cast<double>(bytes), r.seconds);
    }
    std::remove(path.c_str());
  }
  std::remove((dir + "/one.pas").c_str());
  rmdir(dir.c_str());
  return status;
}
