#pragma once
// A script program for tests: a language, a text, and a host routine Print
// that collects what the program prints.
#include <string>

#include "rvs_languages.h"
#include "rvs_script.h"

struct Program {
  TrvsScript s;
  std::string out;
  Program(const std::string& lang, const std::string& text) {
    RegisterBuiltInLanguages();
    s.SyntaxType = lang;
    s.AddRTTI();
    s.AddMethod("procedure Print(x: Variant)", [this](TrvsCall& c) {
      out += c.Args[0].AsString() + ";";
      return Variant();
    });
    s.SetText(text);
  }
  // The printed values, or the compile error.
  std::string Run() {
    if (!s.Compile()) return "error " + s.ErrorMessage;
    s.Execute();
    return out;
  }
};
