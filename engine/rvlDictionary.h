#pragma once
// The alias table of the built-pages store. Every band and object of a source
// page gets a short alias (m1, b2, ...) under which page elements name it; the
// alias leads to the source name ("Page0.Memo1") and to the source copy.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class TrvlComponent;

class TrvlDictionary {
 public:
  struct Source {
    std::string Name;                 // "Page" + source page index + "." + object name
    TrvlComponent* Object = nullptr;  // the source copy; null when it was not found
  };

  // A new alias `base` + number for the source: the probes 10000, 5000, ...
  // find the used range quickly, then the first free number counts upwards,
  // so aliases added in order come out as m1, m2, ...
  std::string AddUnique(const std::string& base, const std::string& sourceName, TrvlComponent* object);
  // Adds under a given alias; an alias already present keeps its first entry.
  void Add(const std::string& alias, const std::string& sourceName, TrvlComponent* object);
  // The entry of an alias, or null.
  const Source* Find(std::string_view alias) const;
  TrvlComponent* GetObject(std::string_view alias) const;
  std::string GetSourceName(std::string_view alias) const;
  void Clear();
  int Count() const { return static_cast<int>(names_.size()); }
  // Alias and entry in alias order.
  template <class F>
  void ForEach(F f) const {
    for (const auto& [alias, index] : names_) f(alias, sources_[index]);
  }

 private:
  bool Has(const std::string& alias) const { return names_.find(alias) != names_.end(); }
  std::map<std::string, size_t, std::less<>> names_;  // alias -> index into sources_
  std::vector<Source> sources_;
};
