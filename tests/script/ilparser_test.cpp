// The grammar interpreter and the four built-in languages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>

#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_itools.h"
#include "rvs_languages.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"

namespace {
// Tests the grammar interpreter TrvsILParser: the trees it builds for the four built-in languages
// and for a small test grammar, its error messages and positions, deferred expansion, included
// units and nesting limits. Build and Mini each register languages, make a context and parser,
// select a language, call BuildTree, then save the tree as compact XML and collect "line:col:
// message" from the context. Corpus tests walk the test data folders through ForEachCorpusProgram
// and compare indented trees with committed ".tree.xml" snapshots. Deferred tests expand items
// with ExpandAll and watch HeldLines fall to zero.
struct TBuild {
  // BuildTree's result; tree stays empty when it is false.
  bool ok = false;
  std::string tree;  // compact XML without the header and the types element
  std::string error; // "line:col: message"
};

// A caller's context is used when given, so its settings such as ExtendedCharset apply and its
// errors are read back.
TBuild Build(const std::string& lang, const std::string& source, TrvsILContext* ctx = nullptr) {
  // SelectLanguage throws for a name not registered, so the languages are registered first.
  RegisterBuiltInLanguages();
  TrvsILContext local;
  TrvsILContext& c = ctx ? *ctx : local;
  TrvsILParser il(c);
  il.SelectLanguage(lang);
  TBuild b;
  b.ok = il.BuildTree(source);
  if (b.ok) {
    TrvsXMLItem* root = il.Tree().Root();
    // The types element is always the root's last item after a successful build, so dropping it
    // keeps the expected trees short.
    root->Delete(root->Count() - 1);  // types
    // substr(21) drops the header <?xml version="1.0"?>, which is 21 characters.
    b.tree = il.Tree().SaveToString().substr(21);
  }
  // An empty BasicScript program fails with neither message nor position, which leaves error
  // empty.
  if (!c.ErrorMessage.empty() || !c.ErrorPosition.empty()) b.error = c.ErrorPosition + ": " + c.ErrorMessage;
  return b;
}
}  // namespace

namespace {
// Any other extension, .pas included, is read as PascalScript.
std::string LanguageOfFile(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  if (ext == ".cpp") return "C++Script";
  if (ext == ".vb") return "BasicScript";
  if (ext == ".js") return "JScript";
  return "PascalScript";
}
}  // namespace

namespace {
// Calls fn(path, language, include folder) for every program of
// tests/data/script/<language>/ (files not named unit_*).
template <class F> int ForEachCorpusProgram(F fn) {
  // dir is handed on as the include folder so uses clauses in a program find the unit_ files next
  // to it.
  RegisterBuiltInLanguages();
  int programs = 0;
  for (const char* folder : {"pascal", "cpp", "basic", "js"}) {
    std::filesystem::path dir = std::filesystem::path(LUMENO_TEST_DATA) / "script" / folder;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::filesystem::path p = entry.path();
      std::string name = p.filename().string();
      // rfind with position 0 is a prefix test: unit_ files are only included by other programs,
      // and .xml files are the snapshots.
      if (name.rfind("unit_", 0) == 0 || p.extension() == ".xml") continue;
      // Failures inside fn are reported with the file name.
      SCOPED_TRACE(name);
      ++programs;
      fn(p, LanguageOfFile(p), dir.string());
    }
  }
  return programs;
}

// Expands every item below item, in text order, as a compiler would reach them.
void ExpandAll(TrvsILParser& il, TrvsXMLItem& item) {
  // A stack: children are pushed last first so the first child is popped first, giving text order.
  // Each item is expanded before its children are read, since a deferred item has none until then.
  std::vector<TrvsXMLItem*> open{&item};
  while (!open.empty()) {
    TrvsXMLItem* e = open.back();
    open.pop_back();
    il.Expand(*e);
    for (int i = e->Count() - 1; i >= 0; --i) open.push_back(e->Items(i));
  }
}
}  // namespace

// Every corpus program parses to its committed tree.
// LUMENO_UPDATE_SNAPSHOTS=1 rewrites the trees.
TEST(ILParser, CorpusMatchesSnapshots) {
  int programs = ForEachCorpusProgram([](const std::filesystem::path& p, const std::string& language,
                                         const std::string& dir) {
    TrvsILContext ctx;
    ctx.IncludePath = {dir};
    TrvsILParser il(ctx);
    il.SelectLanguage(language);
    ASSERT_TRUE(il.BuildTree(ReadFileBytes(p.string()))) << ctx.ErrorPosition << ": " << ctx.ErrorMessage;
    // Snapshots are saved indented, unlike the compact trees of Build.
    il.Tree().AutoIndent = true;
    std::string tree = il.Tree().SaveToString();
    std::string snapshot = p.string() + ".tree.xml";
    // Only the variable's presence is checked, so any value, even "0", rewrites the snapshots.
    if (std::getenv("LUMENO_UPDATE_SNAPSHOTS")) {
      SaveFileSafely(snapshot, [&](TStream& s) { s.WriteString(tree); });
      // A rewrite skips the comparison for that program.
      return;
    }
    EXPECT_EQ(tree, ReadFileBytes(snapshot));
  });
  // At least four programs must be found across the four folders.
  EXPECT_GE(programs, 4);
}

// A deferred tree, every statement expanded, is the same tree; before that
// the statements are there without their children.
TEST(ILParser, DeferredStatementsExpandToTheSameTree) {
  ForEachCorpusProgram([](const std::filesystem::path& p, const std::string& language, const std::string& dir) {
    TrvsILContext ctx;
    ctx.IncludePath = {dir};
    TrvsILParser il(ctx);
    il.SelectLanguage(language);
    ASSERT_TRUE(il.BuildDeferredTree(ReadFileBytes(p.string()))) << ctx.ErrorPosition << ": " << ctx.ErrorMessage;
    TrvsXMLItem& root = *il.Tree().Root();
    for (int i = 0; i < root.Count(); ++i) {
      const TrvsXMLItem& e = *root.Items(i);
      // Only the main block and the types element may already have children; every other top-level
      // item waits for Expand.
      if (!SameText(e.Name, "compoundstmt") && !SameText(e.Name, "types")) {
        EXPECT_EQ(e.Count(), 0) << e.Name << e.Text << " is not left for later";
      }
    }
    ExpandAll(il, root);
    // After everything is expanded the parser holds no source lines.
    EXPECT_EQ(il.HeldLines(), 0u);
    il.Tree().AutoIndent = true;
    EXPECT_EQ(il.Tree().SaveToString(), ReadFileBytes(p.string() + ".tree.xml"));
  });
}

// Lines are given back as the statements that need them are expanded, so a
// long program's lines and its items are not held whole at once.
TEST(ILParser, DeferredLinesAreGivenBackAsStatementsExpand) {
  RegisterBuiltInLanguages();
  std::string source = "var i: Integer;\nprocedure P; begin i := 1; end;\nbegin\n";
  for (int k = 0; k < 1000; ++k) source += "  i := i + " + std::to_string(k) + ";\n";
  source += "  if i > 0 then begin i := 0; i := 1 end;\nend.\n";
  TrvsILContext ctx;
  TrvsILParser il(ctx);
  il.SelectLanguage("PascalScript");
  ASSERT_TRUE(il.BuildDeferredTree(source)) << ctx.ErrorMessage;
  TrvsXMLItem& root = *il.Tree().Root();
  const size_t all = il.HeldLines();
  // The held amount must exceed 10000 for the 1000 generated statements; the ratios below are
  // measured against it.
  ASSERT_GT(all, 1000u * 10);
  // The declarations first, then the main block's statements, as a compiler
  // takes them: expanded, then freed.
  il.Expand(*root.Items(0));
  ExpandAll(il, *root.Items(1));
  EXPECT_EQ(root.Items(1)->Name, "procedure");
  EXPECT_GT(root.Items(1)->Count(), 0);
  TrvsXMLItem& main = *root.Items(root.Find("compoundstmt"));
  // 1000 assignments plus the if statement.
  ASSERT_EQ(main.Count(), 1001);
  // Expanding then deleting the first 500 statements mimics a compiler consuming them; afterwards
  // between 2/5 and 3/5 of the starting amount is held, roughly half.
  for (int k = 0; k < 500; ++k) {
    il.Expand(*main.Items(0));
    EXPECT_EQ(main.Items(0)->Count(), 2) << "target and value";
    // Deleting the first item makes the next statement Items(0).
    main.Delete(0);
  }
  EXPECT_LT(il.HeldLines(), all * 3 / 5) << "the lines of the first half are given back";
  EXPECT_GT(il.HeldLines(), all * 2 / 5);
  ExpandAll(il, root);
  EXPECT_EQ(il.HeldLines(), 0u);
  const TrvsXMLItem& ifstmt = *main.Items(main.Count() - 1);
  EXPECT_EQ(ifstmt.Name, "ifstmt");
  EXPECT_EQ(ifstmt.Prop("pos"), "1004:3");
  // Expanding twice, or an item of another tree, changes nothing.
  TrvsXMLItem other;
  // other points at a real item of this tree but is not part of it; Expand must leave it empty.
  other.Data = root.Items(0);
  il.Expand(other);
  il.Expand(main);
  EXPECT_EQ(other.Count(), 0);
}

TEST(ILParser, SyntaxErrorsGiveTheGrammarsMessageAndPosition) {
  // Each message is "line:col: message". Example: "begin x := 1 end" is 16 characters, so '.'
  // expected is reported at column 17, just past the end.
  struct Case { const char* lang; const char* source; const char* error; } cases[] = {
      {"PascalScript", "begin x := 1 end", "1:17: '.' expected"},
      {"PascalScript", "begin if a < > b then x := 1 end.", "1:12: 'THEN' expected"},
      {"PascalScript", "begin x := ; end.", "1:12: Expression expected"},
      {"PascalScript", "var a: ; begin end.", "1:8: Identifier expected"},
      {"PascalScript", "begin for i = 1 to 2 do ; end.", "1:13: ':' expected"},
      {"PascalScript", "begin x := 'abc\n'; end.", "1:12: Expression expected"},
      {"PascalScript", "begin x := (1 + 2; end.", "1:18: ')' expected"},
      {"PascalScript", "begin repeat x := 1; end.", "1:22: 'UNTIL' expected"},
      {"PascalScript", "", "1:1: 'BEGIN' expected"},
      // a constant list ends cleanly at the first non-identifier, a wrong declaration keeps its message
      {"PascalScript", "const a = 1; b 2; begin end.", "1:16: '=' expected"},
      {"PascalScript", "var a: Integer; b Integer; begin end.", "1:19: ':' expected"},
      {"C++Script", "{ If (x) y = 1; }", "1:10: ';' expected"},
      {"C++Script", "{ x = = 1; }", "1:7: Expression expected"},
      {"C++Script", "{ if x) y = 1; }", "1:6: '(' expected"},
      {"C++Script", "{ do { } while (x) }", "1:20: ';' expected"},
      {"BasicScript", "x = 1", "1:6: End of line expected"},
      {"BasicScript", "If a Then\n b = 1\n", "3:1: 'END' expected"},
      {"BasicScript", "For i = 1 To 3\n x = 1\n", "3:1: 'NEXT' expected"},
      {"BasicScript", "x = remainder\n", "1:14: Expression expected"},
      {"BasicScript", "x = 1 Rem 2\n", "1:7: End of line expected"},
      {"BasicScript", "Sub P\n x = 1\nEnd Function\n", "3:5: 'SUB' expected"},
      {"BasicScript", ")\n", "1:1: End of line expected"},
      {"JScript", "x = 1; )", "1:8: Statement expected"},
      {"JScript", "if (x { }", "1:7: ')' expected"},
      {"JScript", "switch (x) { case 1 y = 2; }", "1:21: ':' expected"},
      {"JScript", "x = 1 y = 2 +", "1:13: Statement expected"},
  };
  // Every case must fail and give exactly this message and position.
  for (const auto& c : cases) {
    TBuild b = Build(c.lang, c.source);
    EXPECT_FALSE(b.ok) << c.lang << ": " << c.source;
    EXPECT_EQ(b.error, c.error) << c.lang << ": " << c.source;
  }
}

TEST(ILParser, LanguageEdgeCases) {
  // Expected substrings are in saved form: '<' and '>' appear as &#60; and &#62;. C++ != becomes
  // the same "<>" operator as Pascal, and && || ! become and, or, not. Report references such as
  // <Total> become a Get call with the quoted name as its argument.
  struct Case { const char* lang; const char* source; const char* contains; } cases[] = {
      // text after "end." and after the C++ main block is ignored
      {"PascalScript", "begin x := 1 end. anything", "<number text=\"1\""},
      {"C++Script", "{ x = 1; } anything", "<number text=\"1\""},
      {"PascalScript", "const a = 1; b = 2; begin end.", "<const pos=\"1:14\"><ident text=\"b\""},
      // two-character operators
      {"PascalScript", "begin x := a <> b end.", "<op text=\"&#60;&#62;\""},
      {"PascalScript", "begin x := a >= b end.", "<op text=\"&#62;=\""},
      {"C++Script", "{ x += 1; }", "<modificator text=\"+\" pos=\"1:6\"/><expr"},
      {"C++Script", "{ x++; }", "<callstmt pos=\"1:3\"><dsgn pos=\"1:3\"><node text=\"x\" pos=\"1:4\"/></dsgn><modificator text=\"+\""},
      {"C++Script", "{ x = a != b; }", "<op text=\"&#60;&#62;\""},
      {"C++Script", "{ x = a && b || !c; }", "<op text=\"and\" pos=\"1:11\"/><dsgn pos=\"1:12\"><node text=\"b\" pos=\"1:13\"/></dsgn><op text=\"or\" pos=\"1:16\"/><op text=\"not\""},
      // BasicScript lines, separators and continuation
      {"BasicScript", "x = 1 : y = 2\n", "</assignstmt><assignstmt pos=\"1:9\">"},
      {"BasicScript", "x = 1 + _\n 2\n", "<number text=\"2\" pos=\"2:3\"/>"},
      {"BasicScript", "x = a & 1 \\ 2\n", "<op text=\"strcat\" pos=\"1:8\"/><number text=\"1\" pos=\"1:10\"/><op text=\"div\""},
      {"BasicScript", "Do\n i = 1\nLoop While i < 5\n", "<inverse text=\"\""},
      // JScript by-reference parameter, call before the declaration
      {"JScript", "f(1); function f(a, &b) { return a; }",
       "<var pos=\"1:21\"><varparam text=\"&#38;\" pos=\"1:22\"/><ident text=\"b\""},
      // report references in operand positions become Get calls
      {"PascalScript", "begin x := <Total> end.", "<node text=\"Get\" pos=\"1:18\"/><expr pos=\"1:18\" pos1=\"1:18\"><string text=\"'Total'\""},
      {"C++Script", "{ x = a < <Sum(1)>; }", "<op text=\"&#60;\" pos=\"1:10\"/><dsgn pos=\"1:18\"><node text=\"Get\""},
      {"BasicScript", "x = <Page#>\n", "<string text=\"'Page#'\""},
      {"JScript", "x = <[a]>;", "<string text=\"'[a]'\""},
      // a literal ampersand survives the tree
      {"PascalScript", "begin x := '&#65;&quot;' end.", "<string text=\"'&#38;#65;&#38;quot;'\""},
      // a single count in an array bound gives one expression, not a repeat of a failed range
      {"PascalScript", "var a: array[5] of Integer; begin end.",
       "<dim pos=\"1:14\"><expr pos=\"1:14\" pos1=\"1:15\"><number text=\"5\" pos=\"1:15\"/></expr></dim>"},
  };
  for (const auto& c : cases) {
    TBuild b = Build(c.lang, c.source);
    // The build must succeed and the tree contain the fragment.
    EXPECT_TRUE(b.ok) << c.lang << ": " << c.source << " -> " << b.error;
    EXPECT_NE(b.tree.find(c.contains), std::string::npos) << c.lang << ": " << c.source << "\n" << b.tree;
  }
  // Empty text: BasicScript fails without a message (an empty program), JScript builds an empty block.
  TBuild empty = Build("BasicScript", "");
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(Build("BasicScript", "\n' only a comment\n\n").error, "");
  EXPECT_EQ(Build("JScript", "").tree, "<program><compoundstmt pos=\"1:1\"/></program>");
  // Keywords of C++Script are case-sensitive; the other languages ignore case.
  EXPECT_FALSE(Build("C++Script", "{ If (x) y = 1; }").ok);
  // JScript accepts the upper-case IF that C++Script rejects.
  EXPECT_TRUE(Build("JScript", "IF (x) y = 1;").ok);
  EXPECT_TRUE(Build("PascalScript", "BEGIN IF x THEN y := 1 END.").ok);
}

TEST(ILParser, TreeKeepsTheGrammarsTypes) {
  RegisterBuiltInLanguages();
  TrvsILContext ctx;
  TrvsILParser il(ctx);
  // The lower-case spelling still finds C++Script, so language names are matched without case.
  il.SelectLanguage("c++script");
  ASSERT_TRUE(il.BuildTree("{}"));
  TrvsXMLItem* root = il.Tree().Root();
  TrvsXMLItem* types = root->Items(root->Count() - 1);
  EXPECT_EQ(types->Name, "types");
  // The C++Script grammar maps float to extended.
  EXPECT_EQ(types->Items(types->Find("float"))->Prop("type"), "extended");
  EXPECT_FALSE(il.DeclareVars() == false);
  il.SelectLanguage("JScript");
  EXPECT_FALSE(il.DeclareVars()) << "declarevars 0";
  // An unknown name throws instead of returning an error flag; the next call catches it to check
  // the message.
  EXPECT_THROW(il.SelectLanguage("Cobol"), Exception);
  try {
    il.SelectLanguage("Cobol");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Language 'Cobol' not found");
  }
  std::vector<std::string> names = LanguageNames();
  // Exactly the four built-in languages, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"PascalScript", "C++Script", "BasicScript", "JScript"}));
}

// Name bytes outside ASCII are refused with a plain context and accepted with ExtendedCharset,
// where they reach the node text unchanged.
TEST(ILParser, ExtendedCharsetAllowsNamesInAnyScript) {
  const std::string source = "begin \xE5\xA7\x93\xE5\x90\x8D := 1 end.";
  TrvsILContext plain;
  EXPECT_FALSE(Build("PascalScript", source, &plain).ok);
  TrvsILContext extended;
  extended.ExtendedCharset = true;
  TBuild b = Build("PascalScript", source, &extended);
  EXPECT_TRUE(b.ok) << b.error;
  EXPECT_NE(b.tree.find("<node text=\"\xE5\xA7\x93\xE5\x90\x8D\""), std::string::npos) << b.tree;
}

TEST(ILParser, LanguageDirectiveOnTheFirstCharacterOnly) {
  TrvsILContext ctx;
  RegisterBuiltInLanguages();
  TrvsILParser il(ctx);
  il.SelectLanguage("PascalScript");
  ASSERT_TRUE(il.BuildTree("#language JScript \nx = 1;\n")) << ctx.ErrorMessage;
  EXPECT_EQ(il.Language(), "JScript");
  EXPECT_EQ(il.Tree().Root()->Items(0)->Items(0)->Prop("pos"), "2:1") << "matching starts on the next line";
  il.SelectLanguage("PascalScript");
  // With a blank before '#', the text stays PascalScript and fails to parse.
  EXPECT_FALSE(il.BuildTree(" #language JScript\nx = 1;\n")) << "a blank before # disables the directive";
  il.SelectLanguage("PascalScript");
  // The upper-case directive still reaches the language lookup, which throws for an unknown name
  // rather than returning false.
  EXPECT_THROW(il.BuildTree("#LANGUAGE Cobol\n"), Exception);
}

namespace {
// A grammar of our own, to pin the interpreter's rules one by one.
const char* kMiniGrammar = R"(<?xml version="1.0"?>
<language text="Mini">
  <parser>
    <keywords><end/></keywords>
    <errors><err1 text="Identifier expected"/><err2 text="';' expected"/><err3 text="Trailing text"/></errors>
  </parser>
  <types><num type="integer"/></types>
  <empty/>
  <program><optionalswitch><listprog/><termprog/><skipprog/><missing/></optionalswitch></program>
  <listprog><keyword text="list"/><loop text=","><item/></loop><char text=";" err="err2"/></listprog>
  <item node="item"><ident add="name"/></item>
  <termprog><keyword text="term"/><loop><ident add="name" err="err1" term="1"/><char text=";" err="err2"/></loop>
    <keyword text="end"/></termprog>
  <skipprog><keyword text="skip"/><loop skip="1"><ident add="name" err="err1"/><char text=";" err="err2"/></loop>
    <keyword text="end"/></skipprog>
  <missing><keyword text="missing"/><nowhere/></missing>
</language>)";

TBuild Mini(const std::string& source) {
  // The grammar is registered again on every call; it is selected as "@mini", a different case
  // from its registered name.
  RegisterLanguage("@Mini", kMiniGrammar);
  TrvsILContext ctx;
  TrvsILParser il(ctx);
  il.SelectLanguage("@mini");
  TBuild b;
  b.ok = il.BuildTree(source);
  // Unlike Build, the types element is kept, so the expected trees end with it.
  if (b.ok) b.tree = il.Tree().SaveToString().substr(21);
  if (!ctx.ErrorMessage.empty()) b.error = ctx.ErrorPosition + ": " + ctx.ErrorMessage;
  return b;
}
}  // namespace

TEST(ILParser, InterpreterRules) {
  // Separator loops: a trailing separator before something that does not match is consumed.
  TBuild list = Mini("list a, b,;");
  EXPECT_TRUE(list.ok) << list.error;
  EXPECT_EQ(list.tree,
            "<program><item pos=\"1:6\"><name text=\"a\" pos=\"1:7\"/></item><item pos=\"1:9\"><name text=\"b\" "
            "pos=\"1:10\"/></item><types><num type=\"integer\"/></types></program>");
  // Column 8 is b, where ';' is expected after the item a with no separator.
  EXPECT_EQ(Mini("list a b;").error, "1:8: ';' expected");
  // The term flag clears the error of a failed last repetition; without it the error stays.
  EXPECT_TRUE(Mini("term a; b; end").ok);
  // Column 11 is "end", where ';' should follow b; term clears only an identifier failing, not the
  // missing ';'.
  EXPECT_EQ(Mini("term a; b end").error, "1:11: ';' expected");
  // skip="1" clears whatever the last repetition recorded.
  EXPECT_TRUE(Mini("skip a; b end").ok);
  // A single failed repetition of a loop keeps its error.
  EXPECT_EQ(Mini("term end").error, "1:6: Identifier expected");
  // A reference to a rule that does not exist.
  EXPECT_THROW(Mini("missing"), Exception);
  // The registry hides names beginning with '@'.
  for (const std::string& n : LanguageNames()) EXPECT_NE(n[0], '@');
}

// Units are read through OnGetUnit. Expected order: empty.pas, then b.pas, whose own uses reads
// a.pas and skips itself; the main program's a.pas is not asked for again.
TEST(ILParser, IncludedUnitsAreSplicedOnceInReverseOrder) {
  RegisterBuiltInLanguages();
  std::map<std::string, std::string> units = {
      {"a.pas", "var a: Integer; begin end."},
      {"b.pas", "uses 'a.pas', 'b.pas'; var b: Integer; begin end."},  // includes itself and a
      {"bad.pas", "var x: ; begin end."},
      {"empty.pas", ""},
  };
  std::vector<std::string> asked;
  TrvsILContext ctx;
  ctx.OnGetUnit = [&](const std::string& name) {
    asked.push_back(name);
    return units.at(name);
  };
  TrvsILParser il(ctx);
  il.SelectLanguage("PascalScript");
  ASSERT_TRUE(il.BuildTree("uses 'a.pas', 'b.pas', 'empty.pas'; begin end.")) << ctx.ErrorMessage;
  EXPECT_EQ(asked, (std::vector<std::string>{"empty.pas", "b.pas", "a.pas"})) << "each unit is read once, last first";
  TrvsXMLItem* root = il.Tree().Root();
  EXPECT_EQ(root->Items(0)->Prop("unit"), "empty.pas");
  EXPECT_EQ(root->Items(0)->Count(), 0);
  EXPECT_EQ(root->Items(1)->Prop("unit"), "b.pas");
  // The spliced units come first: index 0 is the first item named uses.
  EXPECT_EQ(root->Find("uses"), 0);
  // empty.pas, b.pas (holding a.pas), the main block and types.
  EXPECT_EQ(root->Count(), 4) << "empty.pas, b.pas (holding a.pas), the main block, types";

  // An error inside an included unit is reported at its position within that unit, column 8 of
  // "var x: ;", with ErrorUnitName naming the unit.
  TrvsILParser bad(ctx);
  bad.SelectLanguage("PascalScript");
  EXPECT_FALSE(bad.BuildTree("uses 'bad.pas'; begin end."));
  EXPECT_EQ(ctx.ErrorMessage, "Identifier expected");
  EXPECT_EQ(ctx.ErrorPosition, "1:8");
  EXPECT_EQ(ctx.ErrorUnitName, "bad.pas");

  // Without a hook units come from the include path; a missing file is an error out of BuildTree.
  TrvsILContext files;
  // The first folder does not exist; unit_a.pas is found in the second.
  files.IncludePath = {"/nonexistent", std::string(LUMENO_TEST_DATA) + "/script/pascal/"};
  TrvsILParser fromPath(files);
  fromPath.SelectLanguage("PascalScript");
  EXPECT_TRUE(fromPath.BuildTree("uses 'unit_a.pas'; begin end.")) << files.ErrorMessage;
  // A unit found in no folder throws EStreamError instead of returning false.
  EXPECT_THROW(fromPath.BuildTree("uses 'no_such_unit.pas'; begin end."), EStreamError);
}

// 5000 nested parentheses and 3000 nested if statements must fail with an error rather than
// exhaust the stack, while 40 levels still build.
TEST(ILParser, DeepNestingIsAnErrorNotACrash) {
  std::string deep = "begin x := ";
  for (int i = 0; i < 5000; ++i) deep += "(";
  deep += "1";
  for (int i = 0; i < 5000; ++i) deep += ")";
  deep += " end.";
  TBuild b = Build("PascalScript", deep);
  EXPECT_FALSE(b.ok);
  EXPECT_NE(b.error.find("Program nested too deeply"), std::string::npos) << b.error;
  std::string ifs = "{";
  for (int i = 0; i < 3000; ++i) ifs += "if (x) ";
  ifs += "y = 1; }";
  EXPECT_FALSE(Build("C++Script", ifs).ok);
  std::string fine = "begin x := ";
  for (int i = 0; i < 40; ++i) fine += "(";
  fine += "1";
  for (int i = 0; i < 40; ++i) fine += ")";
  EXPECT_TRUE(Build("PascalScript", fine + " end.").ok) << "ordinary nesting is fine";
}
