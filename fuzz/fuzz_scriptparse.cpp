// Syntax trees of arbitrary text in each of the four languages: a tree or a
// syntax error, never a crash, a hang or unbounded recursion; a tree built
// deferred and expanded statement by statement is the same tree. The first byte
// picks the language; units are answered by a hook, so no file is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_languages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = (RegisterBuiltInLanguages(), true);
  (void)registered;
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  TrvsILContext ctx;
  ctx.ExtendedCharset = data[0] & 4;
  ctx.OnGetUnit = [&text](const std::string& name) { return name.size() % 2 ? text : std::string(); };
  TrvsILParser il(ctx);
  il.SelectLanguage(fuzzhost::Language(data[0]));
  bool built = false;
  try {
    built = il.BuildTree(text);
  } catch (const Exception&) {
    // unknown language in a directive, and the like
  }
  if (!built) return 0;
  // The tree built deferred, every statement expanded, is the same tree.
  TrvsILContext deferredContext;
  deferredContext.ExtendedCharset = ctx.ExtendedCharset;
  deferredContext.OnGetUnit = ctx.OnGetUnit;
  TrvsILParser deferred(deferredContext);
  deferred.SelectLanguage(fuzzhost::Language(data[0]));
  if (!deferred.BuildDeferredTree(text)) __builtin_trap();
  std::vector<TrvsXMLItem*> open{deferred.Tree().Root()};
  while (!open.empty()) {
    TrvsXMLItem* e = open.back();
    open.pop_back();
    deferred.Expand(*e);
    for (int i = 0; i < e->Count(); ++i) open.push_back(e->Items(i));
  }
  if (deferred.HeldLines() != 0 || deferred.Tree().SaveToString() != il.Tree().SaveToString()) __builtin_trap();
  return 0;
}
