// rvl export --jobs: the PDF written by several processes and joined with
// qpdf is the one a single process writes (pages, their order, their text,
// embedded fonts, the title), a bad --jobs is refused, and a job that fails
// leaves OUT as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cli_run.h"

namespace {

const std::string kTemplate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";
const std::string kCertificates = LUMENO_TEST_DATA "/prepared/certificates.rvp";

bool HaveTools() {
  return std::system("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null && command -v pdffonts "
                     ">/dev/null && command -v qpdf >/dev/null") == 0;
}

std::string Text(const std::string& pdf) { return Shell("pdftotext -enc UTF-8 '" + pdf + "' -"); }

std::string InfoLine(const std::string& pdf, const std::string& key) {
  const std::string info = "\n" + Shell("pdfinfo -enc UTF-8 '" + pdf + "'");
  const size_t at = info.find("\n" + key + ":");
  if (at == std::string::npos) return {};
  return info.substr(at + 1, info.find('\n', at + 1) - at - 1);
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExportJobsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = UniqueTempName("rvl_jobs");
    std::filesystem::create_directories(dir_ + "/out");
    // Seven people: three jobs share them 3, 2, 2.
    csv_ = dir_ + "/names.csv";
    std::ofstream(csv_) << "姓名\n张三\n李四\n王五\n赵六\n钱七\n孙八\n周九\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, csv_;
};

TEST_F(ExportJobsCli, JoinedPartsAreTheFileOneProcessWrites) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf are not installed";
  const std::string one = dir_ + "/out/one.pdf";
  TRun r = Rvl("export " + kTemplate + " --csv " + csv_ + " -o " + one);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = Text(one);
  ASSERT_NE(text.find("周九"), std::string::npos) << text;
  for (const char* jobs : {"2", "3", "64"}) {
    SCOPED_TRACE(jobs);
    const std::string pdf = dir_ + "/out/jobs" + jobs + ".pdf";
    r = Rvl("export " + kTemplate + " --csv " + csv_ + " -o " + pdf + " --jobs " + jobs);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(InfoLine(pdf, "Pages"), "Pages:           7");
    EXPECT_EQ(Text(pdf), text) << "every name, in order";
    EXPECT_NE(Shell("qpdf --check '" + pdf + "'").find("No syntax or stream encoding errors"), std::string::npos);
    // Every font embedded: no line of the list ends its "emb" column in "no".
    const std::string fonts = Shell("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
  }
  // A range: the pages named, split over the jobs.
  r = Rvl("export " + kTemplate + " --csv " + csv_ + " -o " + one + " --pages 2-3,6");
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string two = dir_ + "/out/range.pdf";
  r = Rvl("export " + kTemplate + " --csv " + csv_ + " -o " + two + " --pages 2-3,6 --jobs 2");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(InfoLine(two, "Pages"), "Pages:           3");
  EXPECT_EQ(Text(two), Text(one));
  EXPECT_EQ(FilesIn(dir_ + "/out"), (std::vector<std::string>{"jobs2.pdf", "jobs3.pdf", "jobs64.pdf", "one.pdf", "range.pdf"}))
      << "no part is left behind";
}

// The document information of the first part is the joined file's: the
// report's name as its title.
TEST_F(ExportJobsCli, TitleAsOneProcessWritesIt) {
  if (!HaveTools()) GTEST_SKIP() << "poppler-utils or qpdf are not installed";
  std::string text = Slurp(kTemplate);
  const std::string root = "<TrvlReport ";
  ASSERT_NE(text.find(root), std::string::npos);
  text.insert(text.find(root) + root.size(), "ReportOptions.Name=\"Honour roll 2026\" ");
  const std::string named = dir_ + "/named.rvt";
  std::ofstream(named, std::ios::binary) << text;
  const std::string one = dir_ + "/one.pdf", three = dir_ + "/three.pdf";
  TRun r = Rvl("export " + named + " --csv " + csv_ + " -o " + one);
  ASSERT_EQ(r.code, 0) << r.err;
  r = Rvl("export " + named + " --csv " + csv_ + " -o " + three + " --jobs 3");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(InfoLine(one, "Title"), "Title:           Honour roll 2026");
  for (const char* key : {"Title", "Creator", "Producer", "Pages", "Page size"})
    EXPECT_EQ(InfoLine(three, key), InfoLine(one, key)) << key;
  EXPECT_EQ(Text(three), Text(one));
}

// The characters no font has are reported as by one process: once, with
// the page they are on, whichever job wrote it.
TEST_F(ExportJobsCli, MissingGlyphWarningsAsFromOneProcess) {
  const std::string rare = LUMENO_TEST_DATA "/csv/names_rare.csv";
  const std::string one = dir_ + "/one.pdf", four = dir_ + "/four.pdf";
  TRun single = Rvl("export " + kTemplate + " --csv " + rare + " -o " + one);
  ASSERT_EQ(single.code, 0) << single.err;
  ASSERT_NE(single.err.find("rvl export: warning: page 20, Memo2"), std::string::npos) << single.err;
  TRun jobs = Rvl("export " + kTemplate + " --csv " + rare + " -o " + four + " --jobs 4");
  EXPECT_EQ(jobs.code, 0);
  EXPECT_EQ(jobs.err, single.err);
}

TEST_F(ExportJobsCli, BadJobsAreRefused) {
  const std::string pdf = dir_ + "/out/out.pdf";
  const std::string source = kTemplate + " --csv " + csv_;
  struct Case {
    std::string args;
    const char* message;
  } cases[] = {
      {"-o " + pdf + " --jobs 0", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs 65", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs -2", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs 2.5", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs ' 2'", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs two", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs ''", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs 99999999999", "--jobs wants a whole number from 1 to 64"},
      {"-o " + pdf + " --jobs", "usage: rvl export"},
      {"-o " + dir_ + "/out/out.png --jobs 2", "--jobs writes PDF files only"},
      {"-o " + dir_ + "/out/out.txt --jobs 1", "--jobs writes PDF files only"},
      {"--per-record -o '" + dir_ + "/out/[<rvlDBDataset1.\"姓名\">].pdf' --jobs 2",
       "--jobs and --per-record do not go together"},
  };
  for (const Case& c : cases) {
    TRun r = Rvl("export " + source + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_TRUE(FilesIn(dir_ + "/out").empty());
}

// The jobs cannot write their parts (a file size limit, which the parent
// exporting built pages never reaches before the join): killed by SIGXFSZ,
// or, with the signal ignored, ending with the writer's error, reported
// once for the three jobs. Either way the export fails, the old OUT keeps
// its content and the parts are gone.
TEST_F(ExportJobsCli, AFailingJobLeavesOutAsItWas) {
  const std::string pdf = dir_ + "/out/out.pdf";
  std::ofstream(pdf) << "the old file";
  struct Case {
    const char* shell;
    std::string message;
  } cases[] = {
      {"ulimit -f 4;", "was ended by signal"},
      {"trap '' XFSZ; ulimit -f 4;", "rvl export: Cannot write the PDF file " + pdf + ": File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shell);
    TRun r = Sh(std::string(c.shell) + " " + RVL_EXE + " export " + kCertificates + " -o " + pdf + " --jobs 3");
    EXPECT_EQ(r.code, 1) << r.err;
    const size_t at = r.err.find(c.message);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(c.message, at + 1), std::string::npos) << "once: " << r.err;
    EXPECT_NE(r.err.find("failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written to " + pdf), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(pdf), "the old file");
    EXPECT_EQ(FilesIn(dir_ + "/out"), std::vector<std::string>{"out.pdf"});
  }
}

}  // namespace
