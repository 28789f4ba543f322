#pragma once
// The platform's colour-name table: the sixteen basic colours, four extra
// ones, clNone and clDefault, and the system colours by index. Scripts see a
// system colour as FF000000 plus its index; templates and the library keep it
// as 80000000 plus its index.
#include <cstdint>
#include <vector>

struct TrvsColorName {
  const char* Name;
  int64_t Value;  // 00BBGGRR, the special value, or the system colour's index
  bool System;
};

const std::vector<TrvsColorName>& ColorNameTable();
