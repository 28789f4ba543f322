/*
 * Registers the four built-in languages in the language registry. Each gets its display name and a
 * grammar text taken from a byte array and size defined elsewhere in the library. The call order
 * sets the order LanguageNames reports them in.
 */
#include "rvs_languages.h"

#include <cstddef>
#include <string_view>

#include "rvs_itools.h"

extern const unsigned char kRvsGrammar_pascalscript[], kRvsGrammar_cppscript[], kRvsGrammar_basicscript[],
    kRvsGrammar_jscript[];
extern const std::size_t kRvsGrammarSize_pascalscript, kRvsGrammarSize_cppscript, kRvsGrammarSize_basicscript,
    kRvsGrammarSize_jscript;

namespace {
std::string_view Text(const unsigned char* bytes, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(bytes), size);
}
}  // namespace

void RegisterBuiltInLanguages() {
  RegisterLanguage("PascalScript", Text(kRvsGrammar_pascalscript, kRvsGrammarSize_pascalscript));
  RegisterLanguage("C++Script", Text(kRvsGrammar_cppscript, kRvsGrammarSize_cppscript));
  RegisterLanguage("BasicScript", Text(kRvsGrammar_basicscript, kRvsGrammarSize_basicscript));
  RegisterLanguage("JScript", Text(kRvsGrammar_jscript, kRvsGrammarSize_jscript));
}
