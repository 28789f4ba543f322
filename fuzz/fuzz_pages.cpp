// libFuzzer target of templates holding report pages and bands: the bytes are
// loaded into a report page, aligned, written back and read once more; the
// second writing must equal the first, so paper, column and child-chain rules
// settle in one load. Exceptions of the library are accepted outcomes;
// crashes, hangs, leaks and unstable round trips are not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlPage.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
std::string SaveOf(TrvlComponent& c) {
  TMemoryStream out;
  c.SaveToStream(out);
  return out.Data();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterAll(), true);
  (void)registered;
  try {
    TrvlReportPage page;
    TMemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
    page.LoadFromStream(in);
    page.AlignChildren();
    std::string first = SaveOf(page);
    TrvlReportPage again;
    TMemoryStream back(first);
    again.LoadFromStream(back);
    again.AlignChildren();
    if (SaveOf(again) != first) {
      std::fprintf(stderr, "unstable round trip:\n%s\n---\n%s\n", first.c_str(), SaveOf(again).c_str());
      std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
