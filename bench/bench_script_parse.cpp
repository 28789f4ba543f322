// Syntax-tree building of PascalScript programs of 1,000 and 10,000 lines:
// lines per second for both sizes (equal rates mean the time grows linearly),
// beside a plain token scan of the same text with the same scanner as the
// reference, so the ratio shows what the grammar interpretation costs.
#include <chrono>
#include <functional>
#include <cstdio>
#include <string>

#include "rvs_ilparser.h"
#include "rvs_languages.h"
#include "rvs_parser.h"

namespace {
std::string Program(int lines) {
  std::string s = "var i, j: Integer; s: String;\nfunction F(x: Integer): Integer;\nbegin\n  Result := x * 2;\nend;\nbegin\n";
  int used = 6;
  for (int k = 0; used < lines - 1; ++k, used += 4) {
    s += "  i := F(" + std::to_string(k) + ") + j div 3 - (i mod 7) * 2;\n";
    s += "  if (i > 10) and not (j = 2) then s := s + 'x' else s := <Total>;\n";
    s += "  for j := 1 to 3 do begin i := i + j; end;\n";
    s += "  case i of 1, 3..5: j := 0; else j := 1; end;\n";
  }
  return s + "end.\n";
}

double Seconds(const std::function<void()>& run, int repeat) {
  auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < repeat; ++r) run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeat;
}

// The reference: every token of the text read once, no grammar.
void Scan(const std::string& text) {
  TrvsParser p;
  p.SetText(text);
  while (p.Cursor() <= p.TextLength()) {
    if (p.ReadWord().empty() && p.ReadNumber().empty() && p.ReadString().empty() && p.ReadPunct().empty()) {
      p.SkipBlanks();
      if (p.Cursor() <= p.TextLength() && p.ReadPunct().empty()) p.SetCursor(p.Cursor() + 1);
    }
  }
}
}  // namespace

int main() {
  RegisterBuiltInLanguages();
  double rate[2] = {0, 0};
  int sizes[2] = {1000, 10000};
  for (int k = 0; k < 2; ++k) {
    std::string text = Program(sizes[k]);
    int repeat = sizes[k] == 1000 ? 20 : 3;
    double tree = Seconds([&] {
      TrvsILContext ctx;
      TrvsILParser il(ctx);
      il.SelectLanguage("PascalScript");
      if (!il.BuildTree(text)) std::fprintf(stderr, "parse failed: %s %s\n", ctx.ErrorPosition.c_str(), ctx.ErrorMessage.c_str());
    }, repeat);
    double scan = Seconds([&] { Scan(text); }, repeat);
    rate[k] = sizes[k] / tree;
    std::printf("%6d lines: syntax tree %10.0f lines/s, token scan %10.0f lines/s, tree/scan time ratio %.1f\n",
                sizes[k], rate[k], sizes[k] / scan, tree / scan);
  }
  std::printf("rate at 10,000 lines / rate at 1,000 lines: %.2f (1.00 = linear)\n", rate[1] / rate[0]);
  return 0;
}
