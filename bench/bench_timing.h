#pragma once
// Timing shared by the benchmarks: the best wall-clock time of several runs.
#include <algorithm>
#include <chrono>
#include <functional>

namespace bench {
using Clock = std::chrono::steady_clock;

// Seconds of the fastest of `runs` calls of `f`.
inline double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}
}  // namespace bench
