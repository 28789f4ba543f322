/*
 * Reads and writes the code page's script files and builds the file dialogs' settings. Reading
 * strips a UTF-8 byte-order mark; otherwise, text that is not valid UTF-8 is converted from code
 * page 936. Writing goes through SaveFileSafely. The language name decides the filter index and
 * the default extension. DialogFilter rewrites pipe-separated name and pattern pairs into the ";;"
 * form the dialogs take.
 */
#include "rvlScriptFile.h"

#include <algorithm>

#include "rvlCodePage.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

std::string ReadScriptFile(const std::string& fileName) {
  TFileStream in(fileName, TFileStream::fmOpenRead);
  std::string bytes;
  char buffer[65536];
  for (int64_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  // Text after a byte-order mark is returned without a UTF-8 check.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  else if (!IsValidUtf8(bytes)) return CodePageToUtf8(bytes, 936);
  return bytes;
}

void WriteScriptFile(const std::string& fileName, const std::string& text) {
  SaveFileSafely(fileName, [&](TStream& out) { out.Write(text.data(), static_cast<int64_t>(text.size())); });
}

int ScriptFilterIndex(const std::string& language) {
  if (language == "PascalScript") return 1;
  if (language == "C++Script") return 2;
  if (language == "JScript") return 3;
  if (language == "BasicScript") return 4;
  return 5;
}

std::string ScriptDefaultExt(const std::string& language) {
  static const char* const kExt[] = {"pas", "cpp", "js", "vb", ""};
  // Indexes 1 to 5 map to 0 to 4, so an unknown language gets "".
  return kExt[ScriptFilterIndex(language) - 1];
}

// A name without its patterns in brackets gets them: the dialogs read the
// patterns from the brackets, or take the whole name as one.
std::string DialogFilter(const std::string& filter) {
  std::string out;
  size_t i = 0;
  while (i < filter.size()) {
    size_t bar = filter.find('|', i);
    if (bar == std::string::npos) bar = filter.size();
    std::string name = filter.substr(i, bar - i);
    i = bar + 1;
    bar = filter.find('|', i);
    if (bar == std::string::npos) bar = filter.size();
    // With an odd count, the last name has no patterns and is kept as it stands.
    const std::string patterns = i < filter.size() ? filter.substr(i, bar - i) : std::string();
    i = bar + 1;
    // Semicolons in a name are replaced, since ";;" separates the entries. For example,
    // "Pascal|*.pas" becomes "Pascal (*.pas)".
    std::replace(name.begin(), name.end(), ';', ' ');
    if (name.find('(') == std::string::npos && !patterns.empty()) name += " (" + patterns + ")";
    if (!out.empty()) out += ";;";
    out += name;
  }
  return out;
}
