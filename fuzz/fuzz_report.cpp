// libFuzzer target of the report object's template loading: the bytes are
// loaded as a template by a silent report (kept options, password, data page,
// Datasets/Variables/Style records, ParentReport names), saved and loaded
// again. Error lines are accepted outcomes; crashes, hangs, leaks and escaping
// exceptions are not. ParentReport names resolve against the current folder,
// so a name of a device or folder must end in an error line too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterAll(), true);
  (void)registered;
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  report.LoadFromStream(in);
  TMemoryStream out;
  report.SaveToStream(out);
  out.SetPosition(0);
  TrvlReport again;
  again.EngineOptions.NewSilentMode = simSilent;
  again.LoadFromStream(out);
  return 0;
}
