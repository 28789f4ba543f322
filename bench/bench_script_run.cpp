// Statement execution in all four languages beside python3 and lua5.4 in the
// same run: an integer arithmetic loop (5 million iterations), recursive
// Fibonacci of 27, appending a one-character string 1 and 4 million times
// (equal per-append times mean linear growth) and string routines (Pos, Copy,
// UpperCase, Trim) a million times. Prints seconds and the ratio of our time
// to python3's. Every figure is the best of kRuns rounds (a fresh interpreter
// process, or a freshly compiled script, each time): single runs of a few
// dozen milliseconds on a shared machine vary by a factor of two.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
struct Task {
  std::string name;
  std::map<std::string, std::string> programs;  // language -> text ("N" is replaced)
  std::string python, lua;
};

std::string Subst(std::string s, const std::string& n) {
  for (size_t p = s.find("@N"); p != std::string::npos; p = s.find("@N")) s.replace(p, 2, n);
  return s;
}

// Prints a reference interpreter's own timing of the snippet (seconds).
// Python snippets run inside a function: locals are what the scripts' variables
// compare with, and CPython only appends to a string in place when it is local.
std::string PythonMain(const std::string& body) {
  std::string out = "import time\ndef main():\n";
  size_t start = 0;
  while (start < body.size()) {
    size_t nl = body.find('\n', start);
    if (nl == std::string::npos) nl = body.size();
    out += "    " + body.substr(start, nl - start) + "\n";
    start = nl + 1;
  }
  return out + "main()\n";
}

double External(const std::string& cmd, const std::string& code) {
  std::string file = "/tmp/lumeno_bench_script_run.tmp";
  if (FILE* f = std::fopen(file.c_str(), "w")) {
    std::fputs(code.c_str(), f);
    std::fclose(f);
  }
  FILE* p = popen((cmd + " " + file).c_str(), "r");
  if (!p) return 0;
  char buf[64] = {0};
  double s = std::fgets(buf, sizeof buf, p) ? std::atof(buf) : 0;
  pclose(p);
  std::remove(file.c_str());
  return s;
}

const char* kPy = "t0__ = time.perf_counter()\n";
const char* kPyEnd = "print(time.perf_counter() - t0__)\n";
const char* kLua = "local t0__ = os.clock()\n";
const char* kLuaEnd = "print(os.clock() - t0__)\n";

std::vector<Task> Tasks() {
  std::vector<Task> t;
  t.push_back({"arithmetic loop 5M",
               {{"PascalScript", "var i, s: Integer; begin s := 0; for i := 1 to @N do s := (s + i * 3) mod 1000003; end."},
                {"C++Script", "int i, s = 0; { for (i = 1; i <= @N; i++) s = (s + i * 3) % 1000003; }"},
                {"BasicScript", "Dim i, s\ns = 0\nFor i = 1 To @N\n  s = (s + i * 3) Mod 1000003\nNext\n"},
                {"JScript", "var s = 0; for (var i = 1; i <= @N; i++) s = (s + i * 3) % 1000003;"}},
               std::string(kPy) + "s = 0\nfor i in range(1, @N + 1):\n    s = (s + i * 3) % 1000003\n" + kPyEnd,
               std::string(kLua) + "local s = 0\nfor i = 1, @N do s = (s + i * 3) % 1000003 end\n" + kLuaEnd});
  t.push_back({"fib(27)",
               {{"PascalScript", "var r: Integer;\nfunction Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\nbegin r := Fib(27); end."},
                {"C++Script", "int r; int Fib(int n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); } { r = Fib(27); }"},
                {"BasicScript", "Function Fib(n)\n  If n < 2 Then\n    Return n\n  End If\n  Return Fib(n - 1) + Fib(n - 2)\nEnd Function\nr = Fib(27)\n"},
                {"JScript", "function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); } var r = Fib(27);"}},
               std::string(kPy) + "def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\nfib(27)\n" + kPyEnd,
               std::string(kLua) + "local function fib(n) if n < 2 then return n end return fib(n-1) + fib(n-2) end\nfib(27)\n" + kLuaEnd});
  for (const char* n : {"1000000", "4000000"}) {
    std::string name = std::string("append ") + (n[0] == '1' ? "1M" : "4M");
    t.push_back({name,
                 {{"PascalScript", Subst("var i: Integer; s: String; begin for i := 1 to @N do s := s + 'x'; end.", n)},
                  {"C++Script", Subst("int i; string s; { for (i = 1; i <= @N; i++) s = s + \"x\"; }", n)},
                  {"BasicScript", Subst("Dim i, s\ns = \"\"\nFor i = 1 To @N\n  s = s & \"x\"\nNext\n", n)},
                  {"JScript", Subst("var s = \"\"; for (var i = 1; i <= @N; i++) s = s + \"x\";", n)}},
                 Subst(std::string(kPy) + "s = ''\nfor i in range(@N):\n    s = s + 'x'\n" + kPyEnd, n),
                 Subst(std::string(kLua) + "local parts = {}\nfor i = 1, @N do parts[#parts + 1] = 'x' end\nlocal s = table.concat(parts)\n" + kLuaEnd, n)});
  }
  t.push_back({"string routines 1M",
               {{"PascalScript", "var i, n: Integer; t: String; begin t := '  hello world  '; for i := 1 to 1000000 do n := n + Pos('WOR', UpperCase(Copy(Trim(t), 1, 9))); end."},
                {"C++Script", "int i, n = 0; string t = \"  hello world  \"; { for (i = 1; i <= 1000000; i++) n = n + Pos(\"WOR\", UpperCase(Copy(Trim(t), 1, 9))); }"},
                {"BasicScript", "Dim i, n, t\nn = 0\nt = \"  hello world  \"\nFor i = 1 To 1000000\n  n = n + Pos(\"WOR\", UpperCase(Copy(Trim(t), 1, 9)))\nNext\n"},
                {"JScript", "var n = 0; var t = \"  hello world  \"; for (var i = 1; i <= 1000000; i++) n = n + Pos(\"WOR\", UpperCase(Copy(Trim(t), 1, 9)));"}},
               std::string(kPy) + "n = 0\nt = '  hello world  '\nfor i in range(1000000):\n    n = n + (t.strip()[0:9].upper().find('WOR') + 1)\n" + kPyEnd,
               std::string(kLua) + "local n = 0\nlocal t = '  hello world  '\nfor i = 1, 1000000 do\n  local u = string.upper(string.sub(t:match('^%s*(.-)%s*$'), 1, 9))\n  n = n + (string.find(u, 'WOR', 1, true) or 0)\nend\n" + kLuaEnd});
  return t;
}

constexpr int kRuns = 5;

// Seconds of one run, or a negative value when the program does not compile.
double RunOurs(const std::string& lang, const std::string& text) {
  TrvsScript s;
  s.SyntaxType = lang;
  s.AddRTTI();
  s.Lines = {text};
  if (!s.Compile()) {
    std::printf("  %-13s compile error %s: %s\n", lang.c_str(), s.ErrorPosition.c_str(), s.ErrorMessage.c_str());
    return -1;
  }
  auto t0 = std::chrono::steady_clock::now();
  s.Execute();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void KeepBest(double& best, double t) {
  if (best < 0 || (t >= 0 && t < best)) best = t;
}
}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  RegisterBuiltInLanguages();
  std::printf("best of %d rounds, each round running every side once\n", kRuns);
  for (const auto& task : Tasks()) {
    // Rounds alternate the sides, so a change in the machine's load between
    // them reaches all sides alike.
    double py = -1, lua = -1;
    std::map<std::string, double> ours;
    for (int r = 0; r < kRuns; ++r) {
      KeepBest(py, External("python3", PythonMain(Subst(task.python, "5000000"))));
      KeepBest(lua, External("lua5.4", Subst(task.lua, "5000000")));
      for (const auto& [lang, text] : task.programs) {
        auto it = ours.emplace(lang, -1).first;
        if (r > 0 && it->second < 0) continue;  // does not compile
        KeepBest(it->second, RunOurs(lang, Subst(text, "5000000")));
      }
    }
    std::printf("%s: python3 %.3f s, lua5.4 %.3f s\n", task.name.c_str(), py, lua);
    for (const auto& [lang, t] : ours) {
      if (t < 0) continue;
      std::printf("  %-13s %.3f s   ratio to python3 %.2f   to lua5.4 %.2f\n", lang.c_str(), t, t / py, t / lua);
    }
  }
  return 0;
}
