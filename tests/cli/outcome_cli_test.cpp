// One rule for the exit codes of the commands that read a template or built
// pages and write something: 0 and nothing on standard error when all went
// well; 1 when the file loaded or built with errors (the output is written as
// far as it goes); 2 for a file that cannot be read or is of the wrong kind,
// and then nothing is written over an existing output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "cli_run.h"

namespace {

const std::string kCertificates = LUMENO_TEST_DATA "/prepared/certificates.rvp";
const std::string kCertificate = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";

// Runs rvl with a prefix (an environment change) in front of it.
TRun RvlWith(const std::string& prefix, const std::string& args) {
  return Sh(prefix + " " + std::string(RVL_EXE) + " " + args);
}

class OutcomeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = UniqueTempName("rvl_outcome");
    std::filesystem::create_directories(dir_);
    csv_ = Path("names.csv");
    std::ofstream(csv_) << "姓名\r\n甲\r\n乙\r\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  // The certificate template with a view of a class this version does not
  // know in front of its name: loads with an error, builds the rest.
  std::string TemplateWithUnknownClass() const {
    std::string text = Slurp(kCertificate);
    const size_t at = text.find("<TrvlMemoView");
    EXPECT_NE(at, std::string::npos);
    text.insert(at, "<TrvlHologramView Name=\"Hologram1\" Left=\"10\" Top=\"10\" Width=\"50\" Height=\"50\"/>");
    return Write("newer.rvt", text);
  }
  std::string dir_, csv_;
};

// A built-pages file given where a template belongs was read as an empty
// report, written out as zero pages and called a success; with the same file
// as output its pages were gone.
TEST_F(OutcomeCli, BuildRefusesBuiltPagesAndKeepsThem) {
  const std::string pages = Path("certificates.rvp");
  std::filesystem::copy_file(kCertificates, pages);
  const std::string before = Slurp(pages);
  const std::string renamed = Write("certificates.rvt", before);
  for (const std::string& source : {pages, renamed}) {
    SCOPED_TRACE(source);
    TRun r = Rvl("build " + source + " -o " + pages);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("is a file of built pages (.rvp), not a template"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(pages), before) << "the pages are untouched";
  }
  // And the other way round: a template named .rvp.
  const std::string misnamed = Write("template.rvp", Slurp(kCertificate));
  TRun r = Rvl("export " + misnamed + " -o " + Path("out.pdf"));
  EXPECT_EQ(r.code, 2) << r.err;
  EXPECT_NE(r.err.find("is a template, not a file of built pages (.rvp)"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.pdf")));
}

// Files that are no template: refused with exit code 2, an existing output
// stays as it was, and no empty report is written.
TEST_F(OutcomeCli, WhatIsNoTemplateWritesNothing) {
  const std::string cut = Slurp(kCertificate).substr(0, Slurp(kCertificate).find("Name=\"Memo1\"") + 9);
  struct Case {
    std::string name, text, message;
  } cases[] = {
      {"plain.rvt", "just some words\n", "Invalid file format"},
      {"cut.rvt", cut, "Invalid file format"},
      {"other.rvt", "<?xml version=\"1.0\"?><names><n>甲</n></names>", "names"},
  };
  const std::string out = Write("out.rvp", "old pages");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write(c.name, c.text);
    TRun r = Rvl("build " + file + " --csv " + csv_ + " -o " + out);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is not a template that can be read"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out), "old pages");
  }
  // A template without a report page builds nothing: an error, nothing written.
  const std::string dataOnly = Write("data.rvt",
                                     "<?xml version=\"1.0\" encoding=\"utf-8\"?><TrvlReport>"
                                     "<TrvlDataPage Name=\"Data\" Width=\"1000\" Height=\"1000\"/></TrvlReport>");
  for (const std::string command : {"build", "export"}) {
    TRun r = Rvl(command + " " + dataOnly + " -o " + (command == "build" ? out : Path("out.pdf")));
    EXPECT_EQ(r.code, 1) << command << "\n" << r.err;
    EXPECT_NE(r.err.find("has no pages"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Slurp(out), "old pages");
  EXPECT_FALSE(std::filesystem::exists(Path("out.pdf")));
}

// A class the template names but this version lacks was reported and dropped,
// and the run still ended with 0.
TEST_F(OutcomeCli, LoadErrorsOfATemplateGiveExitCodeOne) {
  const std::string newer = TemplateWithUnknownClass();
  TRun r = Rvl("build " + newer + " --csv " + csv_ + " -o " + Path("out.rvp"));
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("TrvlHologramView"), std::string::npos) << r.err;
  TRun pages = Rvl("pages " + Path("out.rvp"));
  EXPECT_NE(pages.out.find(" 乙\n"), std::string::npos) << "built as far as it goes: " << pages.out;

  r = Rvl("export " + newer + " --csv " + csv_ + " -o " + Path("out.pdf"));
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("TrvlHologramView"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(Path("out.pdf")));
}

// Built pages that load with errors were drawn blank with exit code 0 by
// export and render, where `rvl pages` said 1.
TEST_F(OutcomeCli, BuiltPagesWithErrorsGiveExitCodeOneEverywhere) {
  std::string text = Slurp(kCertificates);
  text.replace(text.find("name=\"Page0.Memo3\""), 18, "name=\"Page0.Memo9\"");
  const std::string damaged = Write("damaged.rvp", text);
  for (const std::string& args : {"pages " + damaged, "export " + damaged + " -o " + Path("out.pdf"),
                                  "render " + damaged + " --page 1 -o " + Path("out.png")}) {
    TRun r = Rvl(args);
    EXPECT_EQ(r.code, 1) << args << "\n" << r.err;
    EXPECT_NE(r.err.find("Page0.Memo9"), std::string::npos) << args << "\n" << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(Path("out.pdf")));
  EXPECT_TRUE(std::filesystem::exists(Path("out.png")));
}

// Every run printed the font table and Qt's notice about XDG_RUNTIME_DIR on
// standard error.
TEST_F(OutcomeCli, ASuccessfulRunSaysNothingOnStandardError) {
  const std::string pdf = Path("out.pdf");
  const std::vector<std::string> runs = {
      "export " + kCertificates + " -o " + pdf,
      "render " + kCertificates + " --page 1 -o " + Path("p.png"),
      "build " + kCertificate + " --csv " + csv_ + " -o " + Path("b.rvp"),
      "layout --width 100 甲乙丙",
  };
  for (const std::string& args : runs) {
    TRun r = RvlWith("env -u XDG_RUNTIME_DIR", args);
    EXPECT_EQ(r.code, 0) << args << "\n" << r.err;
    EXPECT_EQ(r.err, "") << args;
  }
  TRun r = RvlWith("env -u XDG_RUNTIME_DIR", "--verbose export " + kCertificates + " -o " + pdf);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("font: 宋体 -> "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR"), std::string::npos) << r.err;
  r = Rvl("export " + kCertificates + " -o " + pdf + " --verbose");
  EXPECT_NE(r.err.find("font: Arial -> "), std::string::npos) << "--verbose may stand anywhere\n" << r.err;
}

// A page range that names no page printed nothing and said it had printed.
TEST_F(OutcomeCli, PrintOfARangeNamingNoPageFails) {
  for (const char* range : {"--pages 0", "--pages 5-9", "--pages 2 --odd"}) {
    TRun r = RvlWith("CUPS_SERVER=/nonexistent/lumeno-cups.sock", "print " + kCertificates + " " + range);
    EXPECT_EQ(r.code, 1) << range << "\n" << r.err;
    EXPECT_NE(r.err.find("name no page"), std::string::npos) << range << "\n" << r.err;
    EXPECT_EQ(r.out, "") << range;
  }
}

// A PDF written over a private one came out world-readable, and the
// temporary files of an export that was killed stayed for ever.
TEST_F(OutcomeCli, ExportKeepsAPrivateFilePrivateAndClearsLeftovers) {
  const std::string pdf = Write("out.pdf", "old");
  chmod(pdf.c_str(), 0600);
  const std::string left = Write("out.pdf.tmpQw3rTy", "85 MB of a killed run");
  const std::string young = Write("out.pdf.tmpAbCdEf", "a run writing now");
  ASSERT_EQ(std::system(("touch -d '1 hour ago' " + left).c_str()), 0);
  TRun r = Rvl("export " + kCertificates + " -o " + pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat(pdf.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(Slurp(pdf), "old");
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(young)) << "a young file may belong to a run still going";
}

// On a full disk the old PNG was already replaced by a truncated one, and
// the PDF export said "Cannot start a new PDF page". Each output is written
// beside the old one and renamed only when complete, and the message names
// the full disk. Runs on a 256 KiB file system of its own (unshare -rm).
TEST_F(OutcomeCli, AFullDiskKeepsTheOldOutputAndSaysSo) {
  if (std::system("unshare -rm mount -t tmpfs tmpfs /mnt 2>/dev/null") != 0) GTEST_SKIP() << "no file system of its own here (unshare -rm mount)";
  const std::string png = Path("old.png"), pdf = Path("old.pdf");
  ASSERT_EQ(Rvl("render " + kCertificates + " --page 2 -o " + png).code, 0);
  ASSERT_EQ(Rvl("export " + kCertificates + " --pages 2 -o " + pdf).code, 0);
  const std::string full = Path("full");
  std::filesystem::create_directories(full);
  const std::string script = "mount -t tmpfs -o size=256k tmpfs " + full + " && cp " + png + " " + full +
                             "/out.png && cp " + pdf + " " + full + "/out.pdf && (dd if=/dev/zero of=" + full +
                             "/filler bs=4k >/dev/null 2>&1; true) && " + RVL_EXE + " render " + kCertificates +
                             " --page 1 --dpi 300 -o " + full + "/out.png; echo render $?; " + RVL_EXE + " export " +
                             kCertificates + " -o " + full + "/out.pdf; echo export $?; cmp " + png + " " + full +
                             "/out.png && echo png kept; cmp " + pdf + " " + full + "/out.pdf && echo pdf kept; ls " + full;
  std::ofstream(Path("full.sh")) << script;
  TRun r = Sh("unshare -rm sh " + Path("full.sh"));
  EXPECT_NE(r.out.find("render 1\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("export 1\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("png kept\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pdf kept\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("filler\nout.pdf\nout.png\n"), std::string::npos) << "no temporary file left\n" << r.out;
  EXPECT_NE(r.err.find("rvl render: cannot write " + full + "/out.png: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Cannot write the PDF file " + full + "/out.pdf: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Cannot start a new PDF page"), std::string::npos) << r.err;
}

// Files that are no regular files: /dev/zero as built pages spun until it
// was killed, as names it grew without end; a folder as names had "no header
// row".
TEST_F(OutcomeCli, DevicesAndFoldersAreRefusedAtOnce) {
  const std::string zero = Path("zero.rvp");
  std::filesystem::create_symlink("/dev/zero", zero);
  struct Case {
    std::string args, message;
  } cases[] = {
      {"pages " + zero, "is not a regular file"},
      {"export " + zero + " -o " + Path("out.pdf"), "is not a regular file"},
      {"render " + zero + " --page 1 -o " + Path("out.png"), "is not a regular file"},
      {"build " + kCertificate + " --csv /dev/zero -o " + Path("out.rvp"), "/dev/zero is not a regular file"},
      {"build " + kCertificate + " --csv " + dir_ + " -o " + Path("out.rvp"), dir_ + " is a folder, not a file"},
      {"xml " + zero + " -o " + Path("out.xml"), "is not a regular file"},
  };
  for (const Case& c : cases) {
    TRun r = RvlWith("timeout 120", c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  for (const char* name : {"out.pdf", "out.png", "out.rvp", "out.xml"}) EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
}

}  // namespace
