// rvl script FILE and rvl eval: the example programs of every language with
// their committed output, and the exit codes (2 compile error, 1 run-time error).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_run.h"

TEST(ScriptRunCli, ExampleProgramsPrintTheirExpectedOutput) {
  for (const char* name : {"statements.pas", "statements.vb", "statements.js", "statements.cpp"}) {
    std::string file = std::string(LUMENO_TEST_DATA) + "/scripts/" + name;
    TRun r = Rvl("script " + file);
    EXPECT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, Slurp(file + ".out")) << name;
  }
}

TEST(ScriptRunCli, ExitCodes) {
  TRun r = Rvl("script " + WriteTemp("rvl_run_bad.pas", "begin\n  x := 1;\nend.\n"));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "2:4: Undeclared identifier: 'x'\n");
  r = Rvl("script " + WriteTemp("rvl_run_fail.pas", "var i: Integer;\nbegin\n  ShowMessage('before');\n  i := 1 div 0;\n  ShowMessage('after');\nend.\n"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.err, "Division by zero\n");
}

TEST(ScriptRunCli, Eval) {
  TRun r = Rvl("eval '1 + 2 * 3'");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "7\n");
  r = Rvl("eval --lang BasicScript '6 * 7'");
  EXPECT_EQ(r.out, "42\n");
  r = Rvl("eval '1 +'");
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(r.err.empty());
}

TEST(ScriptRunCli, HostClassesAndTheCatalog) {
  TRun r = Rvl("script " + WriteTemp("rvl_run_list.pas",
                                     "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.CommaText := 'b,a';\n"
                                     "  L.Sort;\n  ShowMessage(L[0] + IntToStr(L.Count));\n  L.Free;\nend.\n"));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "a2\n");
  r = Rvl("script --catalog");
  EXPECT_EQ(r.code, 0);
  for (const char* line : {"\n  TDuplicates: (dupAccept,dupError,dupIgnore)\n", "\n  TStringList = class(TStrings)\n",
                           "\n  TrvlCustomMemoView = class(TrvlStretcheable)\n", "\n    function DayOf(Date: TDateTime): Integer\n",
                           "\n  TMemIniFile = class(TCustomIniFile)\n", "\n    index property Strings(Index: Integer): String\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  r = Rvl("script --catalog --functions");
  EXPECT_EQ(r.out.find("TStringList"), std::string::npos);
  EXPECT_NE(r.out.find("function Copy("), std::string::npos);
}
