// rvl check and rvl resave on the shipped certificate template and on broken
// templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

namespace {

// LUMENO_SOURCE_DIR is a string literal, so the path is joined at compile time.
const std::string kCertificate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";

TEST(ReportCli, CheckOfTheCertificateTemplateFindsNothing) {
  // A template without problems prints nothing and exits 0.
  TRun r = Rvl("check " + kCertificate);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");

  TRun tree = Rvl("check " + kCertificate + " --tree");
  EXPECT_EQ(tree.code, 0);
  // Class, name, left, top, width, height, indented by depth.
  EXPECT_NE(tree.out.find("TrvlReport\n  TrvlDataPage Data 0 0 1000 1000\n  TrvlReportPage Page1 "), std::string::npos)
      << tree.out;
  // Four spaces put MasterData1 one level below the page line, i.e. as a child of Page1.
  EXPECT_NE(tree.out.find("\n    TrvlMasterData MasterData1 0 0 "), std::string::npos) << tree.out;
}

TEST(ReportCli, CheckReportsProblemsAndUnreadableFiles) {
  // The template names a class that no registry knows.
  std::string bad = WriteTemp("bad.rvt",
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport><TrvlNoSuch Name=\"A\"/></TrvlReport>");
  TRun r = Rvl("check " + bad);
  EXPECT_EQ(r.code, 1);
  // A problem is reported on standard output, and exit code 1 means problems were found.
  EXPECT_EQ(r.out, "不明的类别 TrvlNoSuch\n");
  std::filesystem::remove(bad);

  // A missing path, a directory and a device all fail to load; each gives exit 2 and a message on
  // standard error, which keeps them apart from exit 1 for a readable template with problems.
  for (const char* unreadable : {"/nonexistent/x.rvt", "/tmp", "/dev/zero"}) {
    TRun missing = Rvl(std::string("check ") + unreadable);
    EXPECT_EQ(missing.code, 2) << unreadable;
    EXPECT_NE(missing.err, "") << unreadable;
  }
}

TEST(ReportCli, ResaveGivesIdenticalBytes) {
  // UniqueTempName only supplies a name; the extension is appended here.
  std::string out = UniqueTempName("resave") + ".rvt";
  TRun r = Rvl("resave " + kCertificate + " " + out);
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  // Resave must reproduce the shipped file byte for byte, not just an equivalent document.
  EXPECT_EQ(Slurp(out), Slurp(kCertificate));
  std::filesystem::remove(out);
}

TEST(ReportCli, ResaveDoesNotWriteATemplateWithProblems) {
  std::string bad = WriteTemp("bad.rvt",
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport><TrvlNoSuch Name=\"A\"/></TrvlReport>");
  std::string out = UniqueTempName("resave") + ".rvt";
  TRun r = Rvl("resave " + bad + " " + out);
  // Resave runs the same check and exits 1 like check does.
  EXPECT_EQ(r.code, 1);
  // No output file may be created when the check fails.
  EXPECT_FALSE(std::filesystem::exists(out));
  std::filesystem::remove(bad);
}

}  // namespace
