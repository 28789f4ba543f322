// The script procedure helpers without a window: descriptors from the string
// table, finding and listing procedures outside comments and strings, and
// the handler each language gets.
#include <gtest/gtest.h>

#include "rvlCodeUtils.h"
#include "rvlRes.h"

using namespace rvlcode;

namespace {

class CodeUtilsTest : public ::testing::Test {
 protected:
  // The descriptors are registered before each test, and every lookup below reads them.
  void SetUp() override { AddScriptDescriptors(); }
};

TEST_F(CodeUtilsTest, DescriptorsAndEventParametersComeFromTheStringTable) {
  // LanguageAttribute reads a named attribute of a language's descriptor, with names matched
  // without regard to case. An unknown attribute name or language gives "". "end." fails because
  // it is a value, not a name.
  EXPECT_EQ(LanguageAttribute("PascalScript", "proc"), "procedure");
  EXPECT_EQ(LanguageAttribute("PascalScript", "END"), "end;") << "attribute names ignore case";
  EXPECT_EQ(LanguageAttribute("PascalScript", "lastend"), "end.");
  EXPECT_EQ(LanguageAttribute("PascalScript", "end."), "") << "no such attribute";
  EXPECT_EQ(LanguageAttribute("BasicScript", "begin"), "");
  EXPECT_EQ(LanguageAttribute("BasicScript", "openquote"), "/\\");
  EXPECT_EQ(LanguageAttribute("NoSuchScript", "proc"), "");
  // EventParameters gives an event type's parameter list in a language's syntax, and "" for an
  // unknown language.
  EXPECT_EQ(EventParameters("TrvlNotifyEvent", "C++Script"), "(TrvlComponent Sender)");
  EXPECT_EQ(EventParameters("TrvlKeyEvent", "BasicScript"), "(Sender, byref Key, Shift)");
  EXPECT_EQ(EventParameters("TrvlNotifyEvent", "NoSuchScript"), "");
  // ScriptEventType maps a type to its Trvl-prefixed form and leaves an already prefixed name
  // alone.
  EXPECT_EQ(ScriptEventType("TNotifyEvent"), "TrvlNotifyEvent");
  EXPECT_EQ(ScriptEventType("TrvlPreviewClickEvent"), "TrvlPreviewClickEvent");
}

TEST_F(CodeUtilsTest, ProceduresInCommentsAreNeitherFoundNorListed) {
  // SplitLines splits on CRLF, and the indices that follow are 0-based. "Shown" is at index 2,
  // "After" at 7, and the main "begin" at 13.
  const std::vector<std::string> lines = SplitLines(
      "{ procedure Hidden(Sender: TrvlComponent);\r\n"
      "  begin end; }\r\n"
      "procedure Shown(Sender: TrvlComponent);\r\n"
      "begin\r\n"
      "  ShowMessage('{ not a comment');\r\n"  // a marker inside a string
      "end;\r\n"
      "// procedure InLineComment(Sender: TrvlComponent);\r\n"
      "procedure After(Sender: TrvlComponent);\r\n"
      "begin\r\n"
      "end;\r\n"
      "procedure Other(Sender: TrvlComponent; var Key: Char);\r\n"
      "begin\r\n"
      "end;\r\n"
      "begin\r\n"
      "end.");
  EXPECT_EQ(FindProcedure(lines, "PascalScript", "Hidden"), -1);
  EXPECT_EQ(FindProcedure(lines, "PascalScript", "Shown"), 2);
  EXPECT_EQ(FindProcedure(lines, "PascalScript", "after"), 7) << "names ignore case";
  EXPECT_EQ(FindProcedure(lines, "PascalScript", "InLineComment"), -1);
  // ListProcedures keeps only procedures whose parameters fit the event type. Other, with its Key
  // parameter, matches TrvlKeyPressEvent and not TrvlNotifyEvent.
  EXPECT_EQ(ListProcedures(lines, "PascalScript", "TrvlNotifyEvent"), (std::vector<std::string>{"Shown", "After"}));
  EXPECT_EQ(ListProcedures(lines, "PascalScript", "TrvlKeyPressEvent"), (std::vector<std::string>{"Other"}));
  EXPECT_EQ(FindInsertionLine(lines, "PascalScript"), 13);
}

TEST_F(CodeUtilsTest, ACommentEndInAStringDoesNotOpenTheScript) {
  const std::vector<std::string> lines =
      SplitLines("/* void Hidden(TrvlComponent Sender)\r\n  s = \"*/\";\r\n*/\r\nvoid Shown(TrvlComponent Sender)\r\n{\r\n}");
  EXPECT_EQ(FindProcedure(lines, "C++Script", "Hidden"), -1);
  EXPECT_EQ(FindProcedure(lines, "C++Script", "Shown"), 3);
}

// The handler each language gets in its empty program, and where the caret goes.
TEST_F(CodeUtilsTest, AddProcedureWritesEachLanguagesSyntax) {
  struct Case {
    const char* language;
    const char* before;
    const char* after;
    int line;
  } cases[] = {
      {"PascalScript", "begin\r\n\r\nend.",
       "procedure Memo1OnBeforePrint(Sender: TrvlComponent);\r\nbegin\r\n\r\nend;\r\n\r\nbegin\r\n\r\nend.", 3},
      {"C++Script", "{\r\n\r\n}", "void Memo1OnBeforePrint(TrvlComponent Sender)\r\n{\r\n\r\n}\r\n\r\n{\r\n\r\n}", 3},
      {"BasicScript", "x = 1\r\n", "x = 1\r\nsub Memo1OnBeforePrint(Sender)\r\n\r\n\r\nend sub\r\n\r\n", 4},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = SplitLines(c.before);
    EXPECT_EQ(AddProcedure(lines, c.language, "TrvlNotifyEvent", "Memo1OnBeforePrint"), c.line) << c.language;
    EXPECT_EQ(JoinLines(lines), c.after) << c.language;
    EXPECT_EQ(FindProcedure(lines, c.language, "Memo1OnBeforePrint") + 3, c.line) << c.language;
  }
}

TEST_F(CodeUtilsTest, NoPlaceForAProcedureLeavesTheLinesAlone) {
  std::vector<std::string> empty;
  // JScript has no template to insert into, so AddProcedure returns -1 and the empty vector is
  // left untouched.
  EXPECT_EQ(AddProcedure(empty, "JScript", "TrvlNotifyEvent", "Memo1OnBeforePrint"), -1);
  EXPECT_TRUE(empty.empty());
  // A Pascal script whose main program is missing, or is its first line.
  for (const char* text : {"procedure A(Sender: TrvlComponent);\r\nbegin\r\nend;", "end."}) {
    std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(AddProcedure(lines, "PascalScript", "TrvlNotifyEvent", "B"), -1) << text;
    EXPECT_EQ(JoinLines(lines), text);
  }
  // The main program's end inside a comment is not the main program's end.
  std::vector<std::string> commented = SplitLines("begin\r\nend.\r\n{ end. }");
  // The "end." inside the comment is ignored, so insertion goes before the real main "begin", at
  // index 0.
  EXPECT_EQ(FindInsertionLine(commented, "PascalScript"), 0);
}

TEST_F(CodeUtilsTest, EmptyProgramsPerLanguage) {
  std::vector<std::string> lines{"old"};
  // EmptyScriptTemplate replaces whatever lines were there. Languages without a template leave the
  // vector empty.
  EmptyScriptTemplate(lines, "PascalScript");
  EXPECT_EQ(lines, (std::vector<std::string>{"begin", "", "end."}));
  EmptyScriptTemplate(lines, "C++Script");
  EXPECT_EQ(lines, (std::vector<std::string>{"{", "", "}"}));
  for (const char* language : {"BasicScript", "JScript", "NoSuchScript"}) {
    EmptyScriptTemplate(lines, language);
    EXPECT_TRUE(lines.empty()) << language;
  }
}

}  // namespace
