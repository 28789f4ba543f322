#pragma once
// Script files of the code page (no widgets): reading with the encoding
// guessed, writing through the safe save, and the open and save dialogs'
// filter entry and extension for a script language.
#include <string>

// The file's text as UTF-8: UTF-8 with or without a byte-order mark as it
// is, anything else read as GB18030 (the older files of the system code
// page). Raises EStreamError when the file cannot be read.
std::string ReadScriptFile(const std::string& fileName);
// Writes `text` as UTF-8 (no byte-order mark) through a temporary file
// renamed over the target.
void WriteScriptFile(const std::string& fileName, const std::string& text);
// The filter entry of a language (PascalScript 1, C++Script 2, JScript 3,
// BasicScript 4, any other 5: all files) and its extension ("" for 5).
int ScriptFilterIndex(const std::string& language);
std::string ScriptDefaultExt(const std::string& language);
// "Name (*.x)|*.x|..." as the toolkit's dialogs take it ("Name (*.x);;...").
std::string DialogFilter(const std::string& filter);
