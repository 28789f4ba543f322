/*
 * Splits a field reference into source and field names, numbers a file name before its extension,
 * and joins lines with CR LF.
 */
#include "rvlTextUtils.h"

#include "rvs_sysutils.h"

bool SplitFieldReference(std::string_view text, std::string& source, std::string& field) {
  const size_t dot = text.find(".\"");
  if (dot == std::string_view::npos || text.size() < dot + 3 || text.back() != '"' ||
      text.find('"', dot + 2) != text.size() - 1)
    return false;
  source = Trim(text.substr(0, dot));
  field = std::string(text.substr(dot + 2, text.size() - dot - 3));
  return true;
}

std::string NumberedFileName(const std::string& name, int n) {
  const size_t slash = name.find_last_of('/');
  size_t dot = name.find_last_of('.');
  // npos + 1 wraps to 0, so a name with no slash that starts with a dot gets its number at the
  // end: ".name" gives ".name_2", and "a.b/c" gives "a.b/c_2".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) dot = name.size();
  std::string out = name.substr(0, dot);
  out += '_';
  out += std::to_string(n);
  out.append(name, dot, std::string::npos);
  return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}
