// rvl script --tree FILE [--lang NAME]: the syntax tree of a script file.
// rvl script --catalog [--functions]: the symbols every script sees (the
// built-in routines, the host classes with their members, the types,
// variables and constants), as the code editor lists them.
#include <cstdio>
#include <filesystem>

#include "cli_commands.h"
#include "rvlClassRegistry.h"
#include "rvs_rtti.h"
#include "rvs_ilparser.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace {
std::string LanguageOfExtension(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == ".cpp") return "C++Script";
  if (ext == ".vb") return "BasicScript";
  if (ext == ".js") return "JScript";
  return "PascalScript";
}

int ScriptUsage() {
  std::fprintf(stderr, "usage: rvl script [--tree] FILE [--lang NAME]\n       rvl script --catalog [--functions]\n");
  return 2;
}
// Compiles and runs a program; ShowMessage prints its argument on a line.
int RunScriptFile(const std::filesystem::path& path, const std::string& lang) {
  TrvsScript script;
  script.SyntaxType = lang;
  script.ExtendedCharset = true;
  script.IncludePath = {path.parent_path().string()};
  RegisterAll();  // the whole vocabulary: string lists, streams, ini files, the report's classes
  script.AddRTTI();
  script.SetText(ReadFileBytes(path.string()));
  if (!script.Compile()) {
    std::string where = script.ErrorUnitName.empty() ? "" : script.ErrorUnitName + ":";
    std::fprintf(stderr, "%s%s: %s\n", where.c_str(), script.ErrorPosition.c_str(), script.ErrorMessage.c_str());
    return 2;
  }
  try {
    script.Execute();
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}

int PrintCatalog(bool functionsOnly) {
  RegisterAll();
  TrvsScript script;
  script.ExtendedCharset = true;
  script.AddRTTI();
  TrvsXMLItem root;
  BuildSymbolCatalog(script, root, functionsOnly);
  std::string text = CatalogText(root);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
}  // namespace

int CmdScript(const CliArgs& args) {
  std::string file, lang;
  bool tree = false, catalog = false, functions = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tree") tree = true;
    else if (args[i] == "--catalog") catalog = true;
    else if (args[i] == "--functions") functions = true;
    else if (args[i] == "--lang" && i + 1 < args.size()) lang = args[++i];
    else if (file.empty() && !args[i].empty() && args[i][0] != '-') file = args[i];
    else return ScriptUsage();
  }
  if (catalog) return file.empty() ? PrintCatalog(functions) : ScriptUsage();
  if (file.empty()) return ScriptUsage();
  std::filesystem::path path(file);
  if (!tree) return RunScriptFile(path, lang.empty() ? LanguageOfExtension(path) : lang);
  TrvsILContext context;
  context.ExtendedCharset = true;
  context.IncludePath = {path.parent_path().string()};
  TrvsILParser il(context);
  il.SelectLanguage(lang.empty() ? LanguageOfExtension(path) : lang);
  bool built = il.BuildTree(ReadFileBytes(file));
  if (!built && context.ErrorMessage.empty()) {
    // A text with nothing in it (BasicScript) is an empty program, not an error.
    il.Tree().Root()->Clear();
    il.Tree().Root()->Name = "program";
    il.Tree().Root()->Text.clear();
    if (il.Grammar()->Types) il.Tree().Root()->Add()->Assign(*il.Grammar()->Types);
    built = true;
  }
  if (!built) {
    std::string where = context.ErrorUnitName.empty() ? "" : context.ErrorUnitName + ":";
    std::fprintf(stderr, "%s%s: %s\n", where.c_str(),
                 context.ErrorPosition.c_str(), context.ErrorMessage.c_str());
    return 2;
  }
  il.Tree().AutoIndent = true;
  std::string text = il.Tree().SaveToString();
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
