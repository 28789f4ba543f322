#pragma once
// Programs run by the benchmarks as processes of their own: wall time and
// peak resident memory, and the best of several runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
  double seconds = 0;
  long peakKB = 0;
  bool ok = false;  // exited with 0
};

// Runs argv[0] (searched on the PATH) and waits for it. Its standard error
// goes to /dev/null, and its standard output too unless `keepOutput`.
inline ProcessRun RunProcess(const std::vector<std::string>& argv, bool keepOutput = false) {
  ProcessRun r;
  std::fflush(nullptr);  // the child must not write what this process has buffered
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!std::freopen("/dev/null", "w", stderr)) _exit(127);
    if (!keepOutput && !std::freopen("/dev/null", "w", stdout)) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKB = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The shortest time and the lowest peak of `runs` runs; not ok as soon as
// one run fails.
inline ProcessRun BestRun(const std::vector<std::string>& argv, int runs) {
  ProcessRun best;
  for (int i = 0; i < runs; ++i) {
    ProcessRun r = RunProcess(argv);
    if (!r.ok) return r;
    if (!best.ok || r.seconds < best.seconds) best.seconds = r.seconds;
    if (!best.ok || r.peakKB < best.peakKB) best.peakKB = r.peakKB;
    best.ok = true;
  }
  return best;
}

}  // namespace bench
