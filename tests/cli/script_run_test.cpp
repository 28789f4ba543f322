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
