/*
 * Keeps a process-wide table from message key to text, guarded by one mutex. The built-in key/text
 * list seeds the table on first use and again on each reset, and it also fixes the order of
 * RvsMessageKeys. SetRvsMessage changes or adds entries only in the live table. Texts containing
 * %s are templates that the caller fills in.
 */
#include "rvs_messages.h"

#include <map>
#include <mutex>

namespace {
const std::vector<std::pair<std::string, std::string>>& Builtin() {
  static const std::vector<std::pair<std::string, std::string>> texts = {
      {"SLangNotFound", "Language '%s' not found"},
      {"SInvalidLanguage", "Invalid language definition"},
      {"SIdRedeclared", "Identifier redeclared: "},
      {"SUnknownType", "Unknown type: "},
      {"SIncompatibleTypes", "Incompatible types"},
      {"SIdUndeclared", "Undeclared identifier: "},
      {"SClassRequired", "Class type required"},
      {"SIndexRequired", "Index required"},
      {"SStringError", "Strings doesn't have properties or methods"},
      {"SClassError", "Class %s does not have a default property"},
      {"SArrayRequired", "Array type required"},
      {"SVarRequired", "Variable required"},
      {"SNotEnoughParams", "Not enough actual parameters"},
      {"STooManyParams", "Too many actual parameters"},
      {"SLeftCantAssigned", "Left side cannot be assigned to"},
      {"SForError", "For loop variable must be numeric variable"},
      {"SEventError", "Event handler must be a procedure"},
      {"SOleNotAvailable", "Automation object '%s' is not available on this system"},
      {"SOleTooManyArgs", "Too many arguments for the automation call '%s' (at most 64, 63 for a property)"},
  };
  return texts;
}

std::mutex gMutex;
std::map<std::string, std::string>& Current() {
  // Built lazily from the built-in list on first access; every caller reaches it while holding
  // gMutex.
  static std::map<std::string, std::string> current(Builtin().begin(), Builtin().end());
  return current;
}
}  // namespace

std::string RvsMessage(const std::string& key) {
  std::lock_guard lock(gMutex);
  auto it = Current().find(key);
  // The text is returned by value, so it stays valid after the lock is released and after a later
  // SetRvsMessage.
  return it == Current().end() ? key : it->second;
}

void SetRvsMessage(const std::string& key, const std::string& text) {
  std::lock_guard lock(gMutex);
  Current()[key] = text;
}

void ResetRvsMessages() {
  std::lock_guard lock(gMutex);
  // Also drops any keys that SetRvsMessage added beyond the built-in ones.
  Current() = std::map<std::string, std::string>(Builtin().begin(), Builtin().end());
}

const std::vector<std::string>& RvsMessageKeys() {
  // Built once from the built-in list, so keys added through SetRvsMessage never appear here; it
  // never changes, so reading it takes no lock.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const auto& [key, text] : Builtin()) k.push_back(key);
    return k;
  }();
  return keys;
}
