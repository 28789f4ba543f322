// libFuzzer target of templates holding report pages and bands: the bytes are
// loaded into a report page, aligned and written back, twice more. Floats are
// written with 15 significant digits, so the first writing may still move a
// derived value in its last digit; from the second on the text must stay the
// same, so paper, column and child-chain rules settle. Exceptions of the
// library are accepted outcomes; crashes, hangs, leaks and unstable round trips
// are not.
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
    std::string text = SaveOf(page);
    std::string previous;
    for (int round = 0; round < 2; ++round) {
      TrvlReportPage again;
      TMemoryStream back(text);
      again.LoadFromStream(back);
      again.AlignChildren();
      previous = std::move(text);
      text = SaveOf(again);
    }
    if (text != previous) {
      std::fprintf(stderr, "unstable round trip:\n%s\n---\n%s\n", previous.c_str(), text.c_str());
      std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
