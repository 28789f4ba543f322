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

// One file per record of the certificate: named after the person, with the
// characters no file name may hold replaced, names met again numbered, and
// an empty name giving the record's number.
TEST(ExportCli, PerRecordWritesOneFileNamedAfterEachPerson) {
  if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) are not installed";
  const std::string dir = UniqueTempName("rvl_per_record");
  // A second column, so that a row with no name is still a record.
  const std::string csv = WriteTemp("names.csv", "姓名,部门\n张三,一\n李/四,二\n张三,三\n,四\n王:五*,五\n ..,六\n");
  const std::string tmpl = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";
  TRun r = Rvl("export " + tmpl + " --csv " + csv + " --per-record -o '" + dir + "/out/[<rvlDBDataset1.\"姓名\">].pdf'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"张三.pdf", "张三"}, {"李_四.pdf", "李/四"}, {"张三_2.pdf", "张三"}, {"4.pdf", ""}, {"王_五_.pdf", "王:五*"},
      {"6.pdf", ""},
  };
  std::string listed;
  for (const auto& [file, name] : expected) {
    SCOPED_TRACE(file);
    const std::string path = dir + "/out/" + file;
    listed += path + "\n";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_NE(Shell("pdfinfo '" + path + "'").find("Pages:           1\n"), std::string::npos);
    if (!name.empty()) {
      EXPECT_NE(Shell("pdftotext '" + path + "' -").find(name), std::string::npos);
    }
  }
  EXPECT_EQ(r.out, listed);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir + "/out"), std::filesystem::directory_iterator()),
            static_cast<long>(expected.size()));

  // Pictures: one per person at the resolution asked for (340 mm at 50 dpi).
  r = Rvl("export " + tmpl + " --csv " + csv + " --per-record --dpi 50 -o '" + dir + "/png/[rvlDBDataset1.\"姓名\"].png'");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string identify = Shell("command -v identify >/dev/null && identify -format '%w %h' '" + dir + "/png/张三_2.png'");
  if (!identify.empty()) {
    EXPECT_EQ(identify, "669 472");
  }
  EXPECT_TRUE(std::filesystem::exists(dir + "/png/4.png"));

  // A file of built pages has no records to name files after.
  r = Rvl("export " + kCertificates + " --per-record -o '" + dir + "/[x].pdf'");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("--per-record needs a template"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
  std::filesystem::remove(csv);
}

TEST(ExportCli, PicturesOfPagesAtAChosenResolution) {
  const std::string dir = UniqueTempName("rvl_export_png");
  std::filesystem::create_directories(dir);
  TRun r = Rvl("export " + kCertificates + " --pages 2-3 --dpi 30 -o " + dir + "/page.jpg");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/page_1.jpg"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/page_2.jpg"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/page.jpg"));
  EXPECT_EQ(Slurp(dir + "/page_1.jpg").substr(0, 2), "\xFF\xD8");
  r = Rvl("export " + kCertificates + " --pages 1 -o " + dir + "/one.png");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Slurp(dir + "/one.png").substr(1, 3), "PNG");
  for (const char* bad : {" --dpi 5 -o x.png", " --dpi 100 -o x.pdf", " --pages 1 --per-record -o x.pdf"}) {
    r = Rvl("export " + kCertificates + bad);
    EXPECT_EQ(r.code, 2) << bad;
  }
  std::filesystem::remove_all(dir);
}

// The 25 rare names: one file each, named after the person; names beyond the
// Basic Multilingual Plane go through import, build and export intact.
// The one character no installed font has (𪚥 U+2A6A5) is what rvl check
// reports, and export warns about it.
TEST(ExportCli, RareNamesOneFileEachAndTheCheckFindsTheMissingCharacter) {
  if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) are not installed";
  const std::string dir = UniqueTempName("rvl_rare");
  const std::string csv = LUMENO_TEST_DATA "/csv/names_rare.csv";
  const std::string tmpl = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";
  TRun r = Rvl("export " + tmpl + " --csv " + csv + " --per-record -o '" + dir + "/[<rvlDBDataset1.\"姓名\">].pdf'");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("rvl export: warning: record 20, page 20, Memo2 \"罗𪚥\": U+2A6A5 𪚥 is in no installed font"),
            std::string::npos)
      << r.err;
  // The fixture: a byte-order mark, the column name and one name a line (CR LF).
  std::string names = Slurp(csv).substr(3 + std::string("姓名\r\n").size());
  int files = 0;
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find("\r\n", at);
    const std::string name = names.substr(at, end - at);
    at = end == std::string::npos ? names.size() : end + 2;
    if (name.empty()) continue;
    ++files;
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name + ".pdf";
    ASSERT_TRUE(std::filesystem::exists(path));
    // Every name reads back whole: 𠮷 and 𬌗 beyond the Basic Multilingual
    // Plane, and 𪚥, which no font has, through its marked span.
    EXPECT_NE(Shell("pdftotext -enc UTF-8 '" + path + "' -").find(name), std::string::npos);
  }
  EXPECT_EQ(files, 25);
  const std::string rvp = dir + "/rare.rvp";
  r = Rvl("build " + tmpl + " --csv " + csv + " -o " + rvp);
  ASSERT_EQ(r.code, 0) << r.err;
  r = Rvl("pages " + rvp);
  EXPECT_NE(r.out.find("Memo2 226.7718 332.885393333333 755.906 82.1333333333333 张𠮷\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 欧阳𬌗\n"), std::string::npos);

  r = Rvl("check " + tmpl + " --csv " + csv);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "record 20, page 20, Memo2 \"罗𪚥\": U+2A6A5 𪚥 is in no installed font\n");
  // Without the name no character is missing.
  const std::string plain = WriteTemp("plain.csv", "姓名\n张三\n欧阳𬌗\n");
  r = Rvl("check " + tmpl + " --csv " + plain);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  r = Rvl("check " + tmpl + " --csv " + dir + "/missing.csv");
  EXPECT_EQ(r.code, 2);
  std::filesystem::remove(plain);
  std::filesystem::remove_all(dir);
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
