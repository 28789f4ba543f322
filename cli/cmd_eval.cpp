// rvl eval [--lang NAME] 'EXPRESSION': the value of an expression.
#include <cstdio>

#include "cli_commands.h"
#include "rvs_script.h"

int CmdEval(const CliArgs& args) {
  std::string lang = "PascalScript", expr;
  bool have = false;
  // The first argument that is not a --lang pair becomes the expression, even a trailing "--lang"
  // with no value; a second one clears it and ends the loop, so the usage check rejects the line.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang" && i + 1 < args.size()) lang = args[++i];
    else if (!have) { expr = args[i]; have = true; }
    else have = false, expr.clear(), i = args.size();
  }
  if (!have) {
    std::fprintf(stderr, "usage: rvl eval [--lang NAME] 'EXPRESSION'\n");
    return 2;
  }
  TrvsScript script;
  script.SyntaxType = lang;
  script.ExtendedCharset = true;
  script.AddRTTI();
  Variant v = script.Evaluate(expr);
  // On failure the returned value holds the message, printed to standard error in place of a
  // result.
  if (script.EvaluateFailed) {
    std::fprintf(stderr, "%s\n", v.AsString().c_str());
    return 2;
  }
  std::printf("%s\n", v.AsString().c_str());
  return 0;
}
