// rvl script --tree: the syntax tree on standard output, syntax errors as
// LINE:COL: MESSAGE on standard error with exit code 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_run.h"

TEST(CliScriptTree, PrintsTheTreeOrTheSyntaxError) {
  std::string corpus = std::string(LUMENO_TEST_DATA) + "/script/";
  TRun ok = Rvl("script --tree " + corpus + "pascal/all_statements.pas");
  EXPECT_EQ(ok.code, 0) << ok.err;
  // The expected tree is kept next to the source with ".tree.xml" appended.
  EXPECT_EQ(ok.out, Slurp(corpus + "pascal/all_statements.pas.tree.xml")) << "units come from the file's folder";

  std::string js = WriteTemp("rvl_tree_test.js", "x = 1;");
  // The .js extension picks the language, and the assignment parses as the first statement at 1:1.
  TRun byExt = Rvl("script --tree " + js);
  EXPECT_EQ(byExt.code, 0) << byExt.err;
  EXPECT_NE(byExt.out.find("<assignstmt pos=\"1:1\">"), std::string::npos);
  // --lang overrides the extension, so the same text read as PascalScript fails at its first
  // token.
  TRun forced = Rvl("script --tree " + js + " --lang PascalScript");
  EXPECT_EQ(forced.code, 2);
  EXPECT_EQ(forced.err, "1:1: 'BEGIN' expected\n");

  std::string bad = WriteTemp("rvl_tree_test.vb", "x = 1\ny = \n");
  TRun err = Rvl("script --tree " + bad);
  EXPECT_EQ(err.code, 2);
  EXPECT_EQ(err.err, "2:5: Expression expected\n");
  // After a syntax error nothing goes to standard output.
  EXPECT_EQ(err.out, "");

  std::string empty = WriteTemp("rvl_tree_empty.vb", "");
  TRun none = Rvl("script --tree " + empty);
  EXPECT_EQ(none.code, 0) << "an empty BasicScript text is an empty program";
  EXPECT_NE(none.out.find("<program>"), std::string::npos);

  // Without a file name the command exits 2.
  EXPECT_EQ(Rvl("script").code, 2);
  EXPECT_EQ(Rvl("script --tree " + js + " --lang Cobol").err, "Language 'Cobol' not found\n");
  // An unreadable file exits 1, unlike a syntax error, which exits 2.
  EXPECT_EQ(Rvl("script --tree /nonexistent/x.pas").code, 1);
}
