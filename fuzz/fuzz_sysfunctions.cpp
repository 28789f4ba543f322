// Every built-in routine with arguments of arbitrary kinds and values: a
// result or a script error (Exception), never a crash, another exception
// type, or a read outside a text or an array.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rvs_exception.h"
#include "rvs_sysfunctions.h"
#include "rvs_variant.h"

namespace {
// Reads the input as a stream of bytes. Once all n_ bytes are used, every read yields 0, so an
// input of any length still produces a whole routine call.
class TBytes {
 public:
  TBytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  uint8_t Byte() { return i_ < n_ ? d_[i_++] : 0; }
  // Builds a T from the next sizeof(T) bytes in memory order. Bytes past the end are 0: for
  // example, an int32_t read when only 0x01 0x02 remain gets two zero bytes after them.
  template <typename T>
  T Raw() {
    T v{};
    uint8_t b[sizeof(T)] = {};
    for (uint8_t& x : b) x = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  // A length byte (0..255) followed by up to that many characters. The loop stops at the end of
  // input, so the text may be shorter than its length byte.
  std::string Text() {
    size_t len = Byte();
    std::string s;
    while (len-- > 0 && i_ < n_) s += static_cast<char>(Byte());
    return s;
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

// One argument: a kind byte, then its value.
Variant Value(TBytes& in, int depth) {
  // At the end of input the kind byte is 0, so any further values are empty Variants.
  switch (in.Byte() % 11) {
    case 0: return Variant();
    case 1: return Variant::Null();
    case 2: return Variant(in.Raw<int32_t>());
    case 3: return Variant(in.Raw<int64_t>());
    case 4: return Variant(in.Raw<double>());
    case 5: return Variant(in.Text());
    case 6: return Variant::FromDate(in.Raw<double>());
    case 7: return Variant((in.Byte() & 1) != 0);
    case 8: return Variant::FromInteger(varWord, in.Raw<uint16_t>());
    case 9: return Variant::FromDispatch(in.Raw<uint32_t>());
    default: {
      std::vector<Variant> items;
      // Arrays hold 0..5 items. Past depth 2 they are empty, so the nesting is at most four arrays
      // deep and the innermost one is empty.
      size_t n = depth > 2 ? 0 : in.Byte() % 6;
      for (size_t k = 0; k < n; ++k) items.push_back(Value(in, depth + 1));
      return Variant::FromArray(std::move(items));
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built once for all inputs. Messages are dropped, InputQuery appends "!" and accepts, and
  // MessageDlg answers 1.
  static TrvsHostServices quiet = [] {
    TrvsHostServices h;
    h.ShowMessage = [](const std::string&) {};
    h.InputQuery = [](const std::string&, const std::string&, std::string& v) { v += "!"; return true; };
    h.MessageDlg = [](const std::string&, int, int) { return 1; };
    return h;
  }();
  TBytes in(data, size);
  const std::vector<TrvsBuiltinRoutine>& table = BuiltinRoutines();
  const TrvsBuiltinRoutine& r = table[in.Byte() % table.size()];
  TrvsArgs args;
  // The second byte gives 0..5 arguments. The first byte, read just above, picks the routine
  // modulo the table size.
  size_t count = in.Byte() % 6;
  for (size_t k = 0; k < count; ++k) args.push_back(Value(in, 0));
  try {
    (void)r.Call(args, quiet);
  } catch (const Exception&) {
  }
  return 0;
}
