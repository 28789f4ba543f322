/*
 * Converts text between UTF-8 and numbered code pages with iconv. A fixed table maps each accepted
 * number to an iconv name, and any other number raises EConvertError. The conversion itself runs
 * through Converter objects cached per thread, which replace undecodable bytes and go on. UTF-8
 * and pure-ASCII input skip iconv. The system code page is a process-wide atomic that is 936 until
 * it is set.
 */
#include "rvlCodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>

#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {
// This is atomic so that any thread can read or set it without a lock.
std::atomic<int> gSystemCodePage{936};

const std::map<int, const char*>& Names() {
  // 936 and 54936 both use GB18030, but the cache is keyed by number, so each gets its own
  // converter.
  static const std::map<int, const char*> names = {
      {437, "CP437"},     {850, "CP850"},     {852, "CP852"},       {866, "CP866"},
      {874, "CP874"},     {932, "CP932"},     {936, "GB18030"},     {949, "CP949"},
      {950, "BIG5-HKSCS"}, {1200, "UTF-16LE"}, {1250, "CP1250"},    {1251, "CP1251"},
      {1252, "CP1252"},   {1253, "CP1253"},   {1254, "CP1254"},     {1255, "CP1255"},
      {1256, "CP1256"},   {1257, "CP1257"},   {1258, "CP1258"},     {10000, "MACINTOSH"},
      {20127, "ASCII"},   {20866, "KOI8-R"},  {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},
      {28595, "ISO-8859-5"}, {54936, "GB18030"}, {65001, "UTF-8"},
  };
  return names;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; an undecodable input byte is replaced by `bad` and skipped.
  std::string Run(std::string_view in, std::string_view bad) {
    // This call resets the conversion state.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a cached converter starts from its initial state
    std::string out;
    // This only reserves space; output beyond it still grows the string.
    out.reserve(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        // E2BIG means buf is full. What fit has already been appended, and src has advanced, so
        // the loop simply continues.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end): replace one byte.
        out.append(bad);
        // Only one input byte is skipped per error, so the remaining bytes are tried again.
        ++src;
        --left;
        // The state is reset so that the bytes after the bad one start clean.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    // Flushing with null input writes any closing shift sequence that a stateful encoding needs.
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return out;
  }

 private:
  iconv_t cd_;
};

// Opening a converter costs far more than converting a short string, so each
// thread keeps the converters it opened. iconv keeps state only within one
// Run, which resets it at the end.
// One converter per code page and direction and thread, found without
// building its iconv names again.
Converter& CachedConverter(int codePage, bool toUtf8, const char* name) {
  thread_local std::map<std::pair<int, bool>, std::unique_ptr<Converter>> cache;
  // The first lookup inserts an empty slot, which is then filled below.
  auto& slot = cache[{codePage, toUtf8}];
  if (!slot) {
    // //TRANSLIT applies only when converting out of UTF-8. It lets iconv approximate characters
    // that the target lacks before Run falls back to "?".
    std::string target = std::string(name) + "//TRANSLIT";
    // A converter that failed to open is cached too. The callers check Ok every time, so each call
    // raises again.
    slot = toUtf8 ? std::make_unique<Converter>("UTF-8", name) : std::make_unique<Converter>(target.c_str(), "UTF-8");
  }
  return *slot;
}

const char* RequireName(int codePage) {
  auto it = Names().find(codePage);
  if (it == Names().end()) throw EConvertError("Unknown code page " + std::to_string(codePage));
  return it->second;
}
}  // namespace

int SystemCodePage() { return gSystemCodePage.load(); }
void SetSystemCodePage(int codePage) { gSystemCodePage.store(codePage); }

std::string CodePageConverterName(int codePage) {
  auto it = Names().find(codePage);
  return it == Names().end() ? std::string() : std::string(it->second);
}

bool IsKnownCodePage(int codePage) { return Names().count(codePage) != 0; }

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
  const char* name = RequireName(codePage);
  if (codePage == 65001) {
    // Invalid UTF-8 is re-encoded through the library's UTF-16 functions instead of iconv.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Utf16ToUtf8(Utf8ToUtf16(bytes));
  }
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // Pure ASCII is returned as it is for every code page except 1200, whose code units are two
  // bytes.
  if (ascii && codePage != 1200) return std::string(bytes);
  Converter& c = CachedConverter(codePage, true, name);
  if (!c.Ok()) throw EConvertError("Unknown code page " + std::to_string(codePage));
  // Each undecodable byte becomes U+FFFD, encoded in UTF-8.
  return c.Run(bytes, "\xEF\xBF\xBD");
}

std::string Utf8ToCodePage(std::string_view utf8, int codePage) {
  const char* name = RequireName(codePage);
  // With a UTF-8 target, the input is returned unchecked.
  if (codePage == 65001) return std::string(utf8);
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && codePage != 1200) return std::string(utf8);
  Converter& c = CachedConverter(codePage, false, name);
  if (!c.Ok()) throw EConvertError("Unknown code page " + std::to_string(codePage));
  return c.Run(utf8, "?");
}
