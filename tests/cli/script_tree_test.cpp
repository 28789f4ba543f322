// rvl script --tree: the syntax tree on standard output, syntax errors as
// LINE:COL: MESSAGE on standard error with exit code 2.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
struct TRun {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TRun Rvl(const std::string& args) {
  auto dir = std::filesystem::temp_directory_path();
  std::string out = (dir / "rvl_script_out.txt").string(), err = (dir / "rvl_script_err.txt").string();
  std::string cmd = std::string(RVL_EXE) + " " + args + " >" + out + " 2>" + err;
  int status = std::system(cmd.c_str());
  TRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}
}  // namespace

TEST(CliScriptTree, PrintsTheTreeOrTheSyntaxError) {
  std::string corpus = std::string(LUMENO_TEST_DATA) + "/script/";
  TRun ok = Rvl("script --tree " + corpus + "pascal/all_statements.pas");
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_EQ(ok.out, Slurp(corpus + "pascal/all_statements.pas.tree.xml")) << "units come from the file's folder";

  std::string js = WriteTemp("rvl_tree_test.js", "x = 1;");
  TRun byExt = Rvl("script --tree " + js);
  EXPECT_EQ(byExt.code, 0) << byExt.err;
  EXPECT_NE(byExt.out.find("<assignstmt pos=\"1:1\">"), std::string::npos);
  TRun forced = Rvl("script --tree " + js + " --lang PascalScript");
  EXPECT_EQ(forced.code, 2);
  EXPECT_EQ(forced.err, "1:1: 'BEGIN' expected\n");

  std::string bad = WriteTemp("rvl_tree_test.vb", "x = 1\ny = \n");
  TRun err = Rvl("script --tree " + bad);
  EXPECT_EQ(err.code, 2);
  EXPECT_EQ(err.err, "2:5: Expression expected\n");
  EXPECT_EQ(err.out, "");

  std::string empty = WriteTemp("rvl_tree_empty.vb", "");
  TRun none = Rvl("script --tree " + empty);
  EXPECT_EQ(none.code, 0) << "an empty BasicScript text is an empty program";
  EXPECT_NE(none.out.find("<program>"), std::string::npos);

  EXPECT_EQ(Rvl("script").code, 2);
  EXPECT_EQ(Rvl("script --tree " + js + " --lang Cobol").err, "Language 'Cobol' not found\n");
  EXPECT_EQ(Rvl("script --tree /nonexistent/x.pas").code, 1);
}
