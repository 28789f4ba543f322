/*
 * Keeps error lines sorted with duplicates dropped, placing each new line by binary search.
 */
#include "rvs_errorlist.h"

#include <algorithm>

void TrvsErrorList::Add(const std::string& line) {
  auto it = std::lower_bound(lines_.begin(), lines_.end(), line);
  if (it != lines_.end() && *it == line) return;
  lines_.insert(it, line);
}

std::string TrvsErrorList::Text() const {
  std::string s;
  for (const auto& l : lines_) {
    s += l;
    s += '\n';
  }
  return s;
}
