// A report-style expression, IIF(Amount > 100, 'big', 'small') with a host
// function and a host variable whose value changes per "record", compiled
// once and evaluated 1,000,000 times; beside python3 evaluating the same
// compiled expression in the same run. Prints evaluations per second and the
// ratio of the times.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
constexpr int kCount = 1000000;

double PythonSeconds() {
  std::string code =
      "import time\n"
      "def IIF(c, a, b):\n    return a if c else b\n"
      "g = {'IIF': IIF, 'Amount': 0}\n"
      "code = compile(\"IIF(Amount > 100, 'big', 'small')\", 'e', 'eval')\n"
      "t = time.perf_counter()\n"
      "n = 0\n"
      "for i in range(" + std::to_string(kCount) + "):\n"
      "    g['Amount'] = i % 200\n"
      "    if eval(code, g) == 'big': n += 1\n"
      "print(time.perf_counter() - t)\n";
  FILE* f = popen(("python3 -c \"" + std::string("exec(open('/dev/stdin').read())") + "\" <<'PYEOF'\n" + code + "PYEOF").c_str(), "r");
  if (!f) return 0;
  char buf[64] = {0};
  double s = std::fgets(buf, sizeof buf, f) ? std::atof(buf) : 0;
  pclose(f);
  return s;
}
}  // namespace

int main() {
  RegisterBuiltInLanguages();
  for (const char* lang : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    TrvsScript script;
    script.SyntaxType = lang;
    script.AddRTTI();
    script.AddMethod("function IIF(Cond: Boolean; A, B: Variant): Variant",
                     [](TrvsCall& c) { return c.Args[0].AsBoolean() ? c.Args[1] : c.Args[2]; });
    TrvsCustomVariable* amount = script.AddVariable("Amount", "Integer", Variant(0));
    bool pascal = std::string(lang) == "PascalScript";
    auto expr = script.PrepareExpression(pascal ? "IIF(Amount > 100, 'big', 'small')"
                                                : "IIF(Amount > 100, \"big\", \"small\")");
    if (!expr) {
      std::fprintf(stderr, "%s: %s\n", lang, script.ErrorMessage.c_str());
      return 1;
    }
    int big = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kCount; ++i) {
      amount->Value = Variant(i % 200);
      if (expr->Value().RawString() == "big") ++big;
    }
    double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    static double py = PythonSeconds();
    std::printf("%-13s %9.0f evaluations/s   python3 %9.0f evaluations/s   ratio lumeno/python3 time: %.2f (big=%d)\n",
                lang, kCount / ours, kCount / py, ours / py, big);
  }
  return 0;
}
