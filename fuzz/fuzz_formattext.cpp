// The format routines with arbitrary pictures and directives: text or a
// conversion error, never a crash, and never a read of arguments that do not exist.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_format.h"
#include "rvs_sysutils.h"
#include "rvs_variant.h"

// Inputs under 8 bytes are ignored; the first eight bytes are a double, the rest the picture text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
  // The integer argument uses the value only when it is not NaN and below 1e9 in size, so the cast
  // is defined; otherwise it is 0.
  std::vector<Variant> args = {Variant(static_cast<int>(value == value && std::fabs(value) < 1e9 ? value : 0)),
                               Variant(value), Variant(text), Variant::FromDate(std::fmod(value, 100000.0)),
                               Variant(int64_t{-1})};
  // Each routine has its own try, so one exception does not skip the rest.
  try { (void)Format(text, args); } catch (const Exception&) {}
  try { (void)FormatFloat(text, value); } catch (const Exception&) {}
  // A non-finite value would make fmod NaN, so 0 is passed instead.
  try { (void)FormatDateTime(text, std::isfinite(value) ? std::fmod(value, 2000000.0) : 0); } catch (const Exception&) {}
  try { (void)FormatMaskText(text, text); } catch (const Exception&) {}
  try { (void)StrToFloat(text); } catch (const Exception&) {}
  try { (void)StrToDateTime(text); } catch (const Exception&) {}
  try { (void)StrToInt64(text); } catch (const Exception&) {}
  try { (void)AnsiUpperCase(text); (void)NameCase(text); } catch (const Exception&) {}
  return 0;
}
