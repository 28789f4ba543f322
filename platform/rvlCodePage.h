#pragma once
// Code pages of files. Inside the program every 8-bit string is UTF-8; bytes in
// a Windows code page appear only where files hold them. The "system code page"
// of files is a process setting, 936 by default, converted as GB18030 (its
// lossless superset) so that nothing a Chinese installation wrote is lost.
#include <string>
#include <string_view>

int SystemCodePage();
void SetSystemCodePage(int codePage);

// The converter name of a Windows code page (936 -> "GB18030", 1252 ->
// "CP1252", 65001 -> "UTF-8"); empty when the code page is unknown.
std::string CodePageConverterName(int codePage);
bool IsKnownCodePage(int codePage);

// Conversions between code-page bytes and UTF-8. Bytes that do not convert are
// replaced (U+FFFD one way, '?' the other); an unknown code page raises
// EConvertError.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
std::string Utf8ToCodePage(std::string_view utf8, int codePage);
