/*
 * Holds UTF-16 lines with untyped object pointers and converts text between code-page bytes, UTF-8
 * and UTF-16. TWideStrings keeps its lines in one vector. SetText and LoadFromStream rebuild that
 * vector from text or bytes. Text and SaveToStream write it back as CR LF-ended UTF-16LE with a
 * byte-order mark, so saved files load back as lines. The charset helpers resolve a charset or
 * code page to a real code page through the pseudo pages 1, 2 and 3, and handle the symbol page
 * apart as a direct byte mapping.
 */
#include "rvlUnicodeUtils.h"

#include <algorithm>
#include <map>

#include "rvlCodePage.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
const char* const kOutOfBounds = "Wide String Out of Bounds";

// Windows code pages that name "the system's" code page of a kind rather than
// a table of their own.
constexpr int CP_OEMCP = 1;
constexpr int CP_MACCP = 2;
constexpr int CP_THREAD_ACP = 3;
constexpr int CP_SYMBOL = 42;

void AppendUtf16Le(std::u16string& out, std::string_view bytes) {
  // Two bytes per unit, low byte first: bytes 41 00 give U+0041. An odd final byte becomes U+FFFD
  // instead of being dropped.
  out.reserve(out.size() + bytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  if (bytes.size() % 2 != 0) out.push_back(u'\uFFFD');  // a dangling half character
}

// The OEM code page that goes with a system (ANSI) code page.
int OemCodePage(int ansi) {
  switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 850;
    default: return ansi;  // the East Asian code pages serve as their own OEM page
  }
}

// The code page a conversion really uses.
int ResolveCodePage(int charset, int codePage) {
  // Code page 0 means the page comes from the charset, and an unknown charset raises
  // EConvertError. The pseudo pages that CharsetToCodePage gives for the OEM and Mac charsets
  // become real pages here. CP_SYMBOL passes through for the callers to handle.
  if (codePage == 0) codePage = CharsetToCodePage(charset);
  switch (codePage) {
    case CP_OEMCP: return OemCodePage(SystemCodePage());
    case CP_MACCP: return 10000;
    case CP_THREAD_ACP: return SystemCodePage();
    default: return codePage;
  }
}

}  // namespace

// ---------------------------------------------------------------- TWideStrings

int TWideStrings::AddObject(std::u16string_view s, void* object) {
  lines_.push_back(Line{std::u16string(s), object});
  return Count() - 1;
}

void TWideStrings::Insert(int index, std::u16string_view s) {
  if (index < 0 || index > Count()) throw Exception(kOutOfBounds);
  lines_.insert(lines_.begin() + index, Line{std::u16string(s), nullptr});
}

void TWideStrings::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception(kOutOfBounds);
  lines_.erase(lines_.begin() + index);
}

int TWideStrings::IndexOf(std::u16string_view s) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].text == s) return static_cast<int>(i);
  return -1;
}

std::u16string TWideStrings::Strings(int index) const {
  // Out of range gives empty text rather than raising.
  if (index < 0 || index >= Count()) return {};
  return lines_[static_cast<size_t>(index)].text;
}

void TWideStrings::SetStrings(int index, std::u16string_view s) {
  if (index == Count()) {
    Add(s);
  } else if (index >= 0 && index < Count()) {
    lines_[static_cast<size_t>(index)].text = s;
  } else {
    throw Exception(kOutOfBounds);
  }
}

void* TWideStrings::Objects(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return lines_[static_cast<size_t>(index)].object;
}

void TWideStrings::SetObjects(int index, void* object) {
  if (index >= 0 && index < Count()) lines_[static_cast<size_t>(index)].object = object;
}

std::u16string TWideStrings::Text() const {
  size_t size = 0;
  for (const auto& l : lines_) size += l.text.size() + 2;
  std::u16string out;
  out.reserve(size);
  for (const auto& l : lines_) {
    out += l.text;
    // Every line, the last included, ends with CR LF, and an empty list gives empty text. Because
    // SetText adds no line for a final break, lines without breaks or zeros come back unchanged.
    out += u"\r\n";
  }
  return out;
}

// text := { line [ CR ] [ LF ] [ U+2028 ] } ; line := { char - (CR | LF | U+2028 | NUL) }
void TWideStrings::SetText(std::u16string_view text) {
  Clear();
  // One pass finds the end (a zero) and counts the breaks, so that the list
  // is allocated once; the rare characters up to CR are told apart inside.
  size_t end = 0, breaks = 0;
  for (; end < text.size(); ++end) {
    char16_t c = text[end];
    // Fast path: a unit above CR other than U+2028 can be neither a break nor the zero.
    if (c > u'\r' && c != u'\u2028') continue;
    if (c == u'\0') break;
    // CR and LF are counted on their own, so CR LF counts twice. breaks can only overestimate the
    // line count, and the min with text.size() caps the reservation.
    breaks += c == u'\n' || c == u'\r' || c == u'\u2028';
  }
  text = text.substr(0, end);
  lines_.reserve(std::min(breaks + 1, text.size()));
  size_t p = 0;
  while (p < text.size()) {
    size_t start = p;
    while (p < text.size() && text[p] != u'\r' && text[p] != u'\n' && text[p] != u'\u2028') ++p;
    Add(text.substr(start, p - start));
    // Each of CR, LF and U+2028 is skipped at most once, in that order. "a\r\nb" gives "a","b".
    // "a\n\rb" gives "a","","b", because a CR after an LF starts a new break. "\n\n" gives two
    // empty lines.
    if (p < text.size() && text[p] == u'\r') ++p;
    if (p < text.size() && text[p] == u'\n') ++p;
    if (p < text.size() && text[p] == u'\u2028') ++p;
  }
}

void TWideStrings::LoadFromStream(TStream& stream) {
  std::string bytes = stream.ReadRest();
  std::u16string text;
  std::string_view v(bytes);
  if (v.size() >= 2 && v[0] == '\xFF' && v[1] == '\xFE') {
    AppendUtf16Le(text, v.substr(2));
  } else if (IsValidUtf8(v)) {
    if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);
    text = Utf8ToUtf16(v);
  } else {
    text = Utf8ToUtf16(CodePageToUtf8(v, SystemCodePage()));
  }
  SetText(text);
}

void TWideStrings::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

void TWideStrings::SaveToStream(TStream& stream) const {
  std::u16string text = Text();
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  stream.WriteString(bytes);
}

void TWideStrings::SaveToFile(const std::string& fileName) const {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

void TWideStrings::AssignFromAnsi(const TAnsiStrings& lines) {
  // The list is built apart and moved in at the end, so a conversion that raises leaves this list
  // unchanged; AssignToAnsi does the same for its target.
  std::vector<Line> out;
  out.reserve(lines.size());
  for (const auto& [text, object] : lines)
    out.push_back(Line{Utf8ToUtf16(CodePageToUtf8(text, SystemCodePage())), object});
  lines_ = std::move(out);
}

void TWideStrings::AssignToAnsi(TAnsiStrings& lines) const {
  TAnsiStrings out;
  out.reserve(lines_.size());
  for (const auto& l : lines_) out.emplace_back(Utf8ToCodePage(Utf16ToUtf8(l.text), SystemCodePage()), l.object);
  lines = std::move(out);
}

// -------------------------------------------------------- character-set helpers

int CharsetToCodePage(int charset) {
  // The three special charsets come first. MAC and OEM give the pseudo pages 2 and 1, which
  // ResolveCodePage turns into real pages.
  switch (charset) {
    case DEFAULT_CHARSET: return SystemCodePage();
    case MAC_CHARSET: return CP_MACCP;
    case OEM_CHARSET: return CP_OEMCP;
    default: break;
  }
  static const std::map<int, int> table = {
      {0, 1252},   {2, CP_SYMBOL}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253},
      {162, 1254}, {163, 1258},    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250},
  };
  auto it = table.find(charset);
  if (it == table.end()) throw EConvertError("Unknown character set " + std::to_string(charset));
  return it->second;
}

std::u16string AnsiToWide(std::string_view bytes, int charset, int codePage) {
  // Empty input returns before the charset is resolved, so it never raises, even for an unknown
  // charset.
  if (bytes.empty()) return {};
  int cp = ResolveCodePage(charset, codePage);
  if (cp == CP_SYMBOL) {
    // Symbol fonts map their bytes into the private use area at U+F000.
    std::u16string out;
    for (char c : bytes) out.push_back(static_cast<char16_t>(0xF000 | static_cast<unsigned char>(c)));
    return out;
  }
  return Utf8ToUtf16(CodePageToUtf8(bytes, cp));
}

std::string WideToAnsi(std::u16string_view text, int charset, int codePage) {
  if (text.empty()) return {};
  int cp = ResolveCodePage(charset, codePage);
  if (cp == CP_SYMBOL) {
    std::string out;
    // Only the low byte is kept, so U+F041 gives 0x41 and undoes AnsiToWide's symbol mapping;
    // other characters lose their high byte.
    for (char16_t c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
  }
  return Utf8ToCodePage(Utf16ToUtf8(text), cp);
}

int LocaleForCharset(int charset) {
  static const std::map<int, int> table = {
      {128, 1041}, {129, 1042}, {130, 2066}, {134, 2052}, {136, 3076}, {161, 1032}, {162, 1055},
      {163, 1066}, {177, 1037}, {178, 13313}, {186, 1061}, {204, 1049}, {222, 1054}, {238, 1029},
  };
  auto it = table.find(charset);
  // Charsets in the table have fixed locales; any other charset follows the system code page
  // below.
  if (it != table.end()) return it->second;
  // The process locale follows the files' code page: Chinese (PRC) for 936.
  switch (SystemCodePage()) {
    case 936: return 2052;
    case 950: return 1028;
    case 932: return 1041;
    case 949: return 1042;
    default: return 1033;
  }
}
