/*
 * Keeps the process-wide list of export filters and the one current pages output. Filters live in
 * a function-local static vector with no null or duplicate entries. They are looked up by exact
 * class name, and the first match is returned. SetPagesOutput swaps in a new output and hands back
 * the old one.
 */
#include "rvlPreviewIntf.h"

#include <algorithm>
#include <utility>

namespace {
std::vector<TrvlCustomExportFilter*>& Filters() {
  static std::vector<TrvlCustomExportFilter*> filters;
  return filters;
}
TrvlPagesOutput* gOutput = nullptr;
}  // namespace

void RegisterExportFilter(TrvlCustomExportFilter* filter) {
  auto& f = Filters();
  // Null pointers and filters already in the list are ignored, so registering twice still gives
  // one entry.
  if (filter && std::find(f.begin(), f.end(), filter) == f.end()) f.push_back(filter);
}

void UnregisterExportFilter(TrvlCustomExportFilter* filter) {
  auto& f = Filters();
  // Removes every copy of the pointer; a pointer that is not registered leaves the list unchanged.
  f.erase(std::remove(f.begin(), f.end(), filter), f.end());
}

const std::vector<TrvlCustomExportFilter*>& ExportFilters() { return Filters(); }

TrvlCustomExportFilter* FindExportFilter(std::string_view className) {
  for (TrvlCustomExportFilter* f : Filters())
    if (f->ClassName() == className) return f;
  return nullptr;
}

// Returns the previous output, so a caller can put it back when it is done.
TrvlPagesOutput* SetPagesOutput(TrvlPagesOutput* output) { return std::exchange(gOutput, output); }
TrvlPagesOutput* PagesOutput() { return gOutput; }
