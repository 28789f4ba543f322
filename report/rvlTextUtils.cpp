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

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}
