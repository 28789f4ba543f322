// The string routines of the built-in library (Pos, Copy, Uppercase, Trim),
// each called a million times through the routine table with a fresh
// argument list per call, as the executor calls them; next to python3 and
// lua5.4 doing the same operations in the same run. Each side times its own
// loops, so interpreter start-up is not counted. Prints seconds per million
// calls and our time divided by theirs, and the routines' own time on an
// argument list built once.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rvs_sysfunctions.h"

namespace {
const char* kText = "  The quick brown fox jumps over the lazy dog  ";
constexpr int kCalls = 1000000;
const char* kNames[] = {"Pos", "Copy", "Uppercase", "Trim"};

double Best(int runs, double (*run)(const TrvsBuiltinRoutine&, const Variant&), const TrvsBuiltinRoutine& r,
            const Variant& text) {
  double best = 1e9;
  for (int k = 0; k < runs; ++k) {
    double t = run(r, text);
    if (t < best) best = t;
  }
  return best;
}

TrvsArgs ArgsFor(const TrvsBuiltinRoutine& r, const Variant& text) {
  std::string name = r.Declaration;
  if (name.find("Pos") != std::string::npos) return {Variant("lazy"), text};
  if (name.find("Copy") != std::string::npos) return {text, Variant(5), Variant(10)};
  return {text};
}

// A million calls, each with a fresh copy of the argument list the routine takes.
double TimeRoutine(const TrvsBuiltinRoutine& r, const Variant& text) {
  const TrvsArgs model = ArgsFor(r, text);
  size_t acc = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) {
    TrvsArgs args = model;
    Variant v = r.Call(args, DefaultHostServices());
    acc += v.IsString() ? v.RawString().size() : static_cast<size_t>(v.RawInt());
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (acc == 0) std::printf("(no work)\n");
  return s;
}

// The same calls on one argument list built once: the routines' own share.
double TimeRoutineOnly(const TrvsBuiltinRoutine& r, const Variant& text) {
  TrvsArgs args = ArgsFor(r, text);
  size_t acc = 0;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kCalls; ++i) {
    Variant v = r.Call(args, DefaultHostServices());
    acc += v.IsString() ? v.RawString().size() : static_cast<size_t>(v.RawInt());
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (acc == 0) std::printf("(no work)\n");
  return s;
}

// Runs a command that prints four times; false when the tool is missing.
bool Reference(const std::string& command, double times[4]) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  int n = std::fscanf(p, "%lf %lf %lf %lf", &times[0], &times[1], &times[2], &times[3]);
  return pclose(p) == 0 && n == 4;
}

const char* kPython = R"(python3 -c '
import time
s = "  The quick brown fox jumps over the lazy dog  "
N = 1000000
def best(f):
    r = 1e9
    for _ in range(3):
        t = time.perf_counter(); f(); r = min(r, time.perf_counter() - t)
    return r
def pos():
    a = 0
    for i in range(N): a += s.find("lazy") + 1
def copy():
    a = 0
    for i in range(N): a += len(s[4:14])
def upper():
    a = 0
    for i in range(N): a += len(s.upper())
def trim():
    a = 0
    for i in range(N): a += len(s.strip())
print(best(pos), best(copy), best(upper), best(trim))
')";

const char* kLua = R"(lua5.4 -e '
local s = "  The quick brown fox jumps over the lazy dog  "
local N = 1000000
local function best(f)
  local r = 1e9
  for _ = 1, 3 do local t = os.clock(); f(); r = math.min(r, os.clock() - t) end
  return r
end
local function pos() local a = 0; for i = 1, N do a = a + (string.find(s, "lazy", 1, true) or 0) end end
local function copy() local a = 0; for i = 1, N do a = a + #string.sub(s, 5, 14) end end
local function upper() local a = 0; for i = 1, N do a = a + #string.upper(s) end end
local function trim() local a = 0; for i = 1, N do a = a + #string.match(s, "^%s*(.-)%s*$") end end
print(best(pos), best(copy), best(upper), best(trim))
')";
}  // namespace

int main() {
  Variant text(kText);
  double ours[4], only[4];
  for (int k = 0; k < 4; ++k) {
    ours[k] = Best(3, TimeRoutine, *FindBuiltinRoutine(kNames[k]), text);
    only[k] = Best(3, TimeRoutineOnly, *FindBuiltinRoutine(kNames[k]), text);
  }
  double py[4], lua[4];
  bool havePy = Reference(kPython, py), haveLua = Reference(kLua, lua);
  std::printf("string routines, %d calls each, best of 3 (seconds)\n", kCalls);
  std::printf("%-10s %9s %9s %9s %9s %9s %9s\n", "routine", "lumeno", "python3", "lua5.4", "/python3", "/lua5.4",
              "no-copy");
  for (int k = 0; k < 4; ++k) {
    std::printf("%-10s %9.4f", kNames[k], ours[k]);
    if (havePy) std::printf(" %9.4f", py[k]); else std::printf(" %9s", "-");
    if (haveLua) std::printf(" %9.4f", lua[k]); else std::printf(" %9s", "-");
    if (havePy) std::printf(" %9.2f", ours[k] / py[k]); else std::printf(" %9s", "-");
    if (haveLua) std::printf(" %9.2f", ours[k] / lua[k]); else std::printf(" %9s", "-");
    std::printf(" %9.4f\n", only[k]);
  }
  std::printf("no-copy: the same calls on one argument list built once (the routines' own time)\n");
  if (!havePy || !haveLua) std::printf("(a missing reference tool is shown as -)\n");
  return 0;
}
