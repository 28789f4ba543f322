#pragma once
// The language registry: one process-wide list of (language name, grammar
// text), filled explicitly at start-up (RegisterBuiltInLanguages) and emptied
// at shut-down. Names compare case-insensitively.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TrvsGrammar;  // a grammar document read and prepared for matching (rvs_ilparser.h)

// Adds the pair, or replaces the grammar of an existing name.
void RegisterLanguage(std::string_view name, std::string_view grammar);
// The grammar text; raises Exception "Language 'NAME' not found".
std::string LanguageGrammar(std::string_view name);
bool LanguageExists(std::string_view name);
// Every registered name that does not begin with '@', in registration order.
std::vector<std::string> LanguageNames();
void ClearLanguages();
// The grammar of a language read once and kept until its text is replaced or
// the registry is cleared. Raises like LanguageGrammar, and "Invalid file
// format" for a malformed grammar document.
std::shared_ptr<const TrvsGrammar> LanguageGrammarDocument(std::string_view name);
