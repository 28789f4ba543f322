// rvl export and rvl print: the PDF a prepared report file gives (pdfinfo,
// pdftotext), and the exit codes of bad command lines, ranges and files.
// Printing on a real queue is checked by the private CUPS server test
// (tests/cups).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli_run.h"

namespace {

const std::string kCertificates = LUMENO_TEST_DATA "/prepared/certificates.rvp";

bool HavePoppler() { return std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null") == 0; }

std::string Shell(const std::string& command) {
  std::string out = UniqueTempName("rvl_sh");
  std::system((command + " >" + out + " 2>&1").c_str());
  std::string text = Slurp(out);
  std::filesystem::remove(out);
  return text;
}

TEST(ExportCli, WritesThePagesAsPdfWithTheirText) {
  if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) are not installed";
  const std::string pdf = UniqueTempName("rvl_export") + ".pdf";
  TRun r = Rvl("export " + kCertificates + " -o " + pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  std::string info = Shell("pdfinfo " + pdf);
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       964 x 680 pts"), std::string::npos) << info;  // 340 x 240 mm
  EXPECT_EQ(Shell("pdftotext " + pdf + " - | grep -E '张三|李四|王五'"), "张三\n李四\n王五\n");

  // A range replaces the file with only those pages.
  r = Rvl("export " + kCertificates + " -o " + pdf + " --pages '3, 1'");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(Shell("pdfinfo " + pdf).find("Pages:           2\n"), std::string::npos);
  EXPECT_EQ(Shell("pdftotext " + pdf + " - | grep -E '张三|李四|王五'"), "张三\n王五\n");
  std::filesystem::remove(pdf);
}

TEST(ExportCli, BadInputGivesAReasonAndAnExitCode) {
  const std::string dir = UniqueTempName("rvl_export_dir");
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/out.pdf";
  const std::string broken = WriteTemp("broken.rvp", "<preparedreport><previewpages><page0");
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"export " + kCertificates, 2, "usage: rvl export"},
      {"export -o " + pdf, 2, "usage: rvl export"},
      {"export " + kCertificates + " -o " + dir + "/out.xyz", 2, "no export filter writes .xyz files"},
      {"export " + kCertificates + " -o " + pdf + " --pages 1-x", 2, "'x' is not a valid page number"},
      {"export " + kCertificates + " -o " + pdf + " --csv names.csv", 2, "none with a .rvp file"},
      {"export " + dir + "/missing.rvp -o " + pdf, 2, "missing.rvp"},
      {"export " + broken + " -o " + pdf, 2, "Invalid file format"},
      {"export " + kCertificates + " -o " + pdf + " --pages 9", 1, "names no page"},
      {"export " + kCertificates + " -o " + dir + "/no/such/folder/out.pdf", 1, "rvl export: "},
  };
  for (const Case& c : cases) {
    TRun r = Rvl(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "no file for a failed export";
  std::filesystem::remove_all(dir);
  std::filesystem::remove(broken);
}

TEST(PrintCli, WithoutPrintersNothingIsPrinted) {
  // No print server: the report sees only the virtual printer.
  setenv("CUPS_SERVER", "/nonexistent/lumeno-cups.sock", 1);
  TRun r = Rvl("print " + kCertificates);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("在你的系统没有安装打印机"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  for (const char* bad : {"--copies 0", "--copies x", "--mode sideways", "--odd --even", "--pages 2-y", "--bogus"}) {
    r = Rvl("print " + kCertificates + " " + bad);
    EXPECT_EQ(r.code, 2) << bad << "\n" << r.err;
  }
  unsetenv("CUPS_SERVER");
}

}  // namespace
