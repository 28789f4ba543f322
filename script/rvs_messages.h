#pragma once
// The script engine's compile and run-time message texts, by key
// (SIdRedeclared, SIncompatibleTypes, ...). They start as the built-in English
// texts; the report library's string table replaces them after each load so
// that a translation also translates script errors.
#include <string>
#include <vector>

// The text of a message key; an unknown key gives the key itself.
std::string RvsMessage(const std::string& key);
void SetRvsMessage(const std::string& key, const std::string& text);
// Back to the built-in texts.
void ResetRvsMessages();
// The keys the engine uses, in a fixed order.
const std::vector<std::string>& RvsMessageKeys();
