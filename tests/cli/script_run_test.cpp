// rvl script FILE and rvl eval: the example programs of every language with
// their committed output, and the exit codes (2 compile error, 1 run-time error).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_run.h"

TEST(ScriptRunCli, ExampleProgramsPrintTheirExpectedOutput) {
  // One example per language; each is compared to the committed output in the file beside it with
  // ".out" appended.
  for (const char* name : {"statements.pas", "statements.vb", "statements.js", "statements.cpp"}) {
    std::string file = std::string(LUMENO_TEST_DATA) + "/scripts/" + name;
    // No --lang is given, so the language follows the file's extension.
    TRun r = Rvl("script " + file);
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, Slurp(file + ".out")) << name;
  }
}

TEST(ScriptRunCli, ExitCodes) {
  // The script assigns a variable it never declared, which is a compile error: exit 2, with
  // LINE:COL: MESSAGE on standard error.
  TRun r = Rvl("script " + WriteTemp("rvl_run_bad.pas", "begin\n  x := 1;\nend.\n"));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "2:4: Undeclared identifier: 'x'\n");
  // Division by zero happens at run time: the first message is already printed, the second never
  // is, and the run exits with 1.
  r = Rvl("script " + WriteTemp("rvl_run_fail.pas", "var i: Integer;\nbegin\n  ShowMessage('before');\n  i := 1 div 0;\n  ShowMessage('after');\nend.\n"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.err, "Division by zero\n");
}

TEST(ScriptRunCli, Eval) {
  // The default language evaluates the expression with multiplication first, 1 + 6, so it prints
  // 7.
  TRun r = Rvl("eval '1 + 2 * 3'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "7\n");
  // --lang picks the language by name before the expression.
  r = Rvl("eval --lang BasicScript '6 * 7'");
  EXPECT_EQ(r.out, "42\n");
  // An incomplete expression fails to compile, giving exit 2 and some text on standard error.
  r = Rvl("eval '1 +'");
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.err.empty());
}

TEST(ScriptRunCli, HostClassesAndTheCatalog) {
  // CommaText 'b,a' makes two items, Sort puts 'a' first, so L[0] + IntToStr(L.Count) prints "a2".
  TRun r = Rvl("script " + WriteTemp("rvl_run_list.pas",
                                     "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.CommaText := 'b,a';\n"
                                     "  L.Sort;\n  ShowMessage(L[0] + IntToStr(L.Count));\n  L.Free;\nend.\n"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "a2\n");
  r = Rvl("script --catalog");
  EXPECT_EQ(r.code, 0);
  // Each entry is searched with its newline and indentation, so it must be a whole line: types at
  // two spaces, members at four.
  for (const char* line : {"\n  TDuplicates: (dupAccept,dupError,dupIgnore)\n", "\n  TStringList = class(TStrings)\n",
                           "\n  TrvlCustomMemoView = class(TrvlStretcheable)\n", "\n    function DayOf(Date: TDateTime): Integer\n",
                           "\n  TMemIniFile = class(TCustomIniFile)\n", "\n    index property Strings(Index: Integer): String\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  // --functions leaves out classes such as TStringList and lists only functions.
  r = Rvl("script --catalog --functions");
  EXPECT_EQ(r.out.find("TStringList"), std::string::npos);
  EXPECT_NE(r.out.find("function Copy("), std::string::npos);
}

// Under --safe a script may not touch files or automation objects: the call
// is a run-time error naming the switch, which the script may catch.
TEST(ScriptRunCli, SafeModeRefusesFilesAndAutomation) {
  std::string target = UniqueTempName("rvl_safe") + ".txt";
  // --safe comes before the subcommand.
  TRun r = Rvl("--safe script " + WriteTemp("rvl_safe.pas",
                                            "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('x');\n"
                                            "  try L.LoadFromFile('/etc/hostname'); except ShowMessage(ExceptionMessage); end;\n"
                                            "  try CreateOleObject('Any.Application'); except ShowMessage('ole'); end;\n"
                                            "  L.SaveToFile('" + target + "');\nend.\n"));
  // The two caught refusals are printed by the script itself; the uncaught SaveToFile ends the run
  // with exit 1 and its message on standard error.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "TStrings.LoadFromFile: refused because rvl runs with --safe (scripts may not read or write files, start "
            "programs or use automation objects)\nole\n");
  EXPECT_NE(r.err.find("TStrings.SaveToFile: refused because rvl runs with --safe"), std::string::npos) << r.err;
  // The refusal comes before any file is created.
  EXPECT_FALSE(std::filesystem::exists(target));
  // Without the switch the same program writes its file.
  r = Rvl("script " + WriteTemp("rvl_unsafe.pas", "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('x');\n"
                                                  "  L.SaveToFile('" + target + "');\nend.\n"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(target));
  // Removed so a later run starts without the file.
  std::filesystem::remove(target);
}
