// rvl xml: the library's reader and writer through the command line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rvlXML.h"
#include "rvs_stream.h"

namespace fs = std::filesystem;

namespace {
// code is -1 when the child did not exit normally.
struct RunResult {
  int code;
  std::string out, err;
};

class XmlCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test runs from sharing the folder.
    dir_ = fs::temp_directory_path() / ("rvl_xml_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // Removes every file the test wrote, including the captured output.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs rvl with the arguments (a shell fragment) and collects its output.
  RunResult Rvl(const std::string& args) const {
    // Both streams go to files in the test folder and are read back as raw bytes; each call
    // overwrites the last. Paths are wrapped in single quotes, so a path containing one would
    // break the command.
    std::string cmd = std::string("'") + RVL_EXE + "' " + args + " >'" + Path("out") + "' 2>'" + Path("err") + "'";
    int status = std::system(cmd.c_str());
    return RunResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileBytes(Path("out")), ReadFileBytes(Path("err"))};
  }

  // A small file of built pages, written by the library; pages from the third
  // on are unloadable.
  std::string WritePages(const std::string& name, bool indented) const {
    TrvlXMLDocument doc;
    doc.Indented = indented;
    TrvlXMLItem* r = doc.Root();
    r->Name = "previewpages";
    r->SetAttribute("Version", "1");
    // Five pages with three memos each; pages 2 to 4 are marked unloadable.
    for (int i = 0; i < 5; ++i) {
      TrvlXMLItem* page = r->Add();
      page->Name = "page" + std::to_string(i);
      page->Unloadable = i >= 2;
      for (int k = 0; k < 3; ++k) {
        TrvlXMLItem* obj = page->Add();
        obj->Name = "TrvlMemoView";
        obj->SetAttribute("Name", "Memo" + std::to_string(k));
        obj->SetAttribute("Left", "37.7953");
        // The text mixes Chinese, markup characters, quotes and a CRLF, so the writer's escaping
        // is part of the bytes compared.
        obj->SetAttribute("Text", "姓名 <" + std::to_string(i) + "> & \"x\"\r\n");
      }
    }
    doc.SaveToFile(Path(name));
    // The library's own bytes become the reference for the command's output.
    return ReadFileBytes(Path(name));
  }

  fs::path dir_;
};
}  // namespace

TEST_F(XmlCli, ReproducesLibraryFilesByteForByte) {
  std::string indented = WritePages("indented.rvp", true);
  std::string flat = WritePages("flat.rvp", false);
  // If indenting did not change the bytes, the flat and indented checks below would prove nothing.
  ASSERT_NE(indented, flat);

  // Output is indented by default.
  RunResult r = Rvl("xml '" + Path("indented.rvp") + "'");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, indented);
  EXPECT_EQ(Rvl("xml '" + Path("flat.rvp") + "' --flat").out, flat);
  // --partial reading must still produce the whole file.
  EXPECT_EQ(Rvl("xml --partial '" + Path("indented.rvp") + "'").out, indented);
  EXPECT_EQ(Rvl("xml --partial --flat '" + Path("flat.rvp") + "'").out, flat);
  // "-" reads the document from standard input.
  EXPECT_EQ(Rvl("xml - < '" + Path("indented.rvp") + "'").out, indented);
  EXPECT_EQ(Rvl("xml - --partial < '" + Path("indented.rvp") + "'").out, indented);
  // A flat file written back indented is the indented file.
  EXPECT_EQ(Rvl("xml '" + Path("flat.rvp") + "'").out, indented);
}

TEST_F(XmlCli, WritesToOutputFile) {
  std::string indented = WritePages("in.rvp", true);
  // -o sends the document to a file and leaves standard output empty; options may follow the file
  // name.
  RunResult r = Rvl("xml '" + Path("in.rvp") + "' -o '" + Path("copy.rvp") + "' --partial");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFileBytes(Path("copy.rvp")), indented);
}

TEST_F(XmlCli, FaultsExitTwo) {
  // The end tag does not match the open element, so reading fails.
  SaveFileSafely(Path("bad.rvt"), [](TStream& s) { s.WriteString("<?xml version=\"1.0\"?><a><b/></c>"); });
  RunResult r = Rvl("xml '" + Path("bad.rvt") + "'");
  EXPECT_EQ(r.code, 2);
  // A format fault gives exit 2, the message on standard error and nothing on standard output.
  EXPECT_EQ(r.err, "Invalid file format\n");
  EXPECT_EQ(r.out, "");

  r = Rvl("xml '" + Path("missing.rvt") + "'");
  EXPECT_EQ(r.code, 2);
  // A missing file reports the system's error text.
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;

  // Without arguments the usage text is shown and the exit code is 2.
  r = Rvl("xml");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("usage"), std::string::npos);
}
