#pragma once
// What the targets that run scripts share: the language a first byte picks,
// dialogs that answer at once without printing, and a bound on the heap a
// program may build (a string doubled in a loop reaches any memory limit
// long before a statement bound).
#include <cstddef>
#include <string>

#include "rvs_sysfunctions.h"

// Heap in use, where the sanitizer runtime is linked in.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace fuzzhost {
constexpr size_t kHeapLimit = size_t{256} << 20;
constexpr size_t kMaxInput = 4096;

inline const char* Language(unsigned char first) {
  static const char* kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
  return kLanguages[first % 4];
}

inline bool HeapLeft() {
  return !__sanitizer_get_current_allocated_bytes || __sanitizer_get_current_allocated_bytes() < kHeapLimit;
}

inline void AnswerDialogsAtOnce(TrvsHostServices& host) {
  host.ShowMessage = [](const std::string&) {};
  host.InputQuery = [](const std::string&, const std::string&, std::string&) { return false; };
  host.MessageDlg = [](const std::string&, int, int) { return 1; };
}
}  // namespace fuzzhost
