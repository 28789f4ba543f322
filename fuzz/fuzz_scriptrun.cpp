// libFuzzer target of compiling and running programs in the four languages.
// The first byte picks the language; the rest is the program. A compile
// error, a run-time error or being stopped by the idle hook are accepted
// outcomes; crashes, hangs, leaks and exceptions other than Exception are
// not. Dialogs answer at once and nothing is printed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvs_exception.h"
#include "rvs_languages.h"
#include "rvs_script.h"
#include "rvs_sysfunctions.h"

// Heap in use, where the sanitizer runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {
// Statements a program may run before the idle hook stops it.
constexpr int kStatements = 20000;
// A program that doubles a string in a loop reaches any memory limit long
// before the statement bound: it is stopped at this much heap instead.
constexpr size_t kHeapLimit = size_t{256} << 20;
constexpr size_t kMaxInput = 4096;

bool HeapLeft() {
  return !__sanitizer_get_current_allocated_bytes || __sanitizer_get_current_allocated_bytes() < kHeapLimit;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterBuiltInLanguages(), true);
  (void)registered;
  if (size == 0 || size > kMaxInput) return 0;
  static const char* kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
  TrvsHostServices host;
  host.ShowMessage = [](const std::string&) {};
  host.InputQuery = [](const std::string&, const std::string&, std::string&) { return false; };
  host.MessageDlg = [](const std::string&, int, int) { return 1; };
  int statements = 0;
  host.Idle = [&statements] { return ++statements < kStatements && HeapLeft(); };

  TrvsScript script;
  script.SyntaxType = kLanguages[data[0] % 4];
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
