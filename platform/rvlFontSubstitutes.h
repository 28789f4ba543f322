#pragma once
// Font families that templates and windows name but Linux lacks, mapped to
// installed families with the closest metrics:
//   宋体/SimSun  -> AR PL SungtiL GB, AR PL UMing CN, Noto Serif CJK SC
//   黑体/SimHei  -> Noto Sans CJK SC
//   Arial -> Liberation Sans; Times New Roman -> Liberation Serif;
//   Courier New -> Liberation Mono
// Needs a Qt GUI application object.
#include <string>
#include <vector>

// Registers the table with Qt's font matching (once per process is enough;
// later calls do nothing).
void InstallFontSubstitutes();

// The substitutes of a family in order of preference (empty when none).
std::vector<std::string> FontSubstitutes(const std::string& family);

// The family itself when installed, else its first installed substitute, else
// the family unchanged.
std::string ResolveFontFamily(const std::string& family);
