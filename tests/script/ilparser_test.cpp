// The grammar interpreter and the four built-in languages.
#include <gtest/gtest.h>

#include <cstdlib>

#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_itools.h"
#include "rvs_languages.h"

namespace {
struct TBuild {
  bool ok = false;
  std::string tree;  // compact XML without the header and the types element
  std::string error; // "line:col: message"
};

TBuild Build(const std::string& lang, const std::string& source, TrvsILContext* ctx = nullptr) {
  RegisterBuiltInLanguages();
  TrvsILContext local;
  TrvsILContext& c = ctx ? *ctx : local;
  TrvsILParser il(c);
  il.SelectLanguage(lang);
  TBuild b;
  b.ok = il.BuildTree(source);
  if (b.ok) {
    TrvsXMLItem* root = il.Tree().Root();
    root->Delete(root->Count() - 1);  // types
    b.tree = il.Tree().SaveToString().substr(21);
  }
  if (!c.ErrorMessage.empty() || !c.ErrorPosition.empty()) b.error = c.ErrorPosition + ": " + c.ErrorMessage;
  return b;
}
}  // namespace

TEST(ILScratch, Print) {
  const char* lang = std::getenv("IL_LANG");
  const char* src = std::getenv("IL_SRC");
  if (!lang || !src) GTEST_SKIP();
  TBuild b = Build(lang, src);
  std::printf("ok=%d\nerror=%s\ntree=%s\n", b.ok, b.error.c_str(), b.tree.c_str());
}
