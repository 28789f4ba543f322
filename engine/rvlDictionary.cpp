/*
 * Maps aliases to source entries: Add appends a Source and stores its index under the alias, Find
 * and the getters resolve an alias through that index, and Clear empties both.
 */
#include "rvlDictionary.h"

std::string TrvlDictionary::AddUnique(const std::string& base, const std::string& sourceName, TrvlComponent* object) {
  // With m1 to m3 taken, probes 10000 down to 4 miss and n stops at 2, which is taken; counting
  // past m2 and m3 gives m4.
  int n = 10000;
  while (n > 1 && !Has(base + std::to_string(n))) n /= 2;
  while (Has(base + std::to_string(n))) ++n;
  std::string alias = base + std::to_string(n);
  Add(alias, sourceName, object);
  return alias;
}

void TrvlDictionary::Add(const std::string& alias, const std::string& sourceName, TrvlComponent* object) {
  if (Has(alias)) return;
  names_.emplace(alias, sources_.size());
  sources_.push_back(Source{sourceName, object});
}

const TrvlDictionary::Source* TrvlDictionary::Find(std::string_view alias) const {
  auto it = names_.find(alias);
  return it == names_.end() ? nullptr : &sources_[it->second];
}

TrvlComponent* TrvlDictionary::GetObject(std::string_view alias) const {
  const Source* s = Find(alias);
  return s ? s->Object : nullptr;
}

std::string TrvlDictionary::GetSourceName(std::string_view alias) const {
  const Source* s = Find(alias);
  return s ? s->Name : std::string();
}

void TrvlDictionary::Clear() {
  names_.clear();
  sources_.clear();
}
