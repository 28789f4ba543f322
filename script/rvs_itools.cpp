/*
 * Keeps a process-wide list of languages, each a name matched by SameText with its grammar text
 * and, once asked for, its prepared grammar. Every public function takes the one registry mutex
 * before touching the list. Grammars are prepared lazily by LanguageGrammarDocument and cached;
 * registering an existing name replaces its text and drops the cache.
 */
#include "rvs_itools.h"

#include <mutex>

#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_sysutils.h"

namespace {
struct TLanguage {
  std::string Name;
  std::string Grammar;
  // Null until first requested, and again after the grammar text is replaced.
  std::shared_ptr<const TrvsGrammar> Prepared;
};

// Scripts may be compiled on several threads (each with its own script); the
// registry itself is shared, so it is guarded.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}

// A function-local static, so the list is built on first use.
std::vector<TLanguage>& Registry() {
  static std::vector<TLanguage> list;
  return list;
}

TLanguage* FindLanguage(std::string_view name) {
  for (TLanguage& l : Registry())
    if (SameText(l.Name, name)) return &l;
  return nullptr;
}

[[noreturn]] void NotFound(std::string_view name) {
  throw Exception("Language '" + std::string(name) + "' not found");
}
}  // namespace

void RegisterLanguage(std::string_view name, std::string_view grammar) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  if (TLanguage* l = FindLanguage(name)) {
    l->Grammar = grammar;
    // Builders holding the old shared grammar keep it alive; later requests prepare the new text.
    l->Prepared.reset();
    return;
  }
  Registry().push_back(TLanguage{std::string(name), std::string(grammar), nullptr});
}

std::string LanguageGrammar(std::string_view name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  TLanguage* l = FindLanguage(name);
  if (!l) NotFound(name);
  return l->Grammar;
}

bool LanguageExists(std::string_view name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  return FindLanguage(name) != nullptr;
}

std::vector<std::string> LanguageNames() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::vector<std::string> names;
  for (const TLanguage& l : Registry())
    if (l.Name.empty() || l.Name[0] != '@') names.push_back(l.Name);
  return names;
}

void ClearLanguages() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().clear();
}

std::shared_ptr<const TrvsGrammar> LanguageGrammarDocument(std::string_view name) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  TLanguage* l = FindLanguage(name);
  if (!l) NotFound(name);
  // Runs under the lock; if PrepareGrammar throws, Prepared stays null and the next call tries
  // again.
  if (!l->Prepared) l->Prepared = PrepareGrammar(l->Grammar);
  return l->Prepared;
}
