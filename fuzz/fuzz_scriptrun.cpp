// libFuzzer target of compiling and running programs in the four languages.
// The first byte picks the language; the rest is the program. A compile
// error, a run-time error or being stopped by the idle hook are accepted
// outcomes; crashes, hangs, leaks and exceptions other than Exception are
// not. Dialogs answer at once and nothing is printed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"
#include "rvs_exception.h"
#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
// Statements a program may run before the idle hook stops it.
constexpr int kStatements = 20000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterBuiltInLanguages(), true);
  (void)registered;
  if (size == 0 || size > fuzzhost::kMaxInput) return 0;
  TrvsHostServices host;
  fuzzhost::AnswerDialogsAtOnce(host);
  int statements = 0;
  host.Idle = [&statements] { return ++statements < kStatements && fuzzhost::HeapLeft(); };

  TrvsScript script;
  script.SyntaxType = fuzzhost::Language(data[0]);
  script.ExtendedCharset = data[0] & 4;
  script.Host = &host;
  script.IdleInterval = 1;
  script.OnGetUnit = [](TrvsScript&, const std::string&) { return std::string(); };
  script.AddRTTI();
  script.SetText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!script.Compile()) return 0;
  try {
    script.Execute();
  } catch (const Exception&) {
    // a run-time error of the program
  }
  return 0;
}
