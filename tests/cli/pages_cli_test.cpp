// rvl pages and rvl render over the prepared report files of tests/data.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "cli_run.h"

namespace {

// The certificates file holds three pages: the tests below find PAGE 3 but no PAGE 4, and render
// refuses --page 4.
const std::string kCertificates = LUMENO_TEST_DATA "/prepared/certificates.rvp";
const std::string kFramed = LUMENO_TEST_DATA "/prepared/framed.rvp";

TEST(PagesCli, OneBlockPerPage) {
  TRun r = Rvl("pages " + kCertificates);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Only the first page is compared whole; pages 2 and 3 are checked by spot lines, such as 王五 in
  // Memo2.
  const std::string first =
      "PAGE 1 340x240\n"
      "  TrvlMasterData MasterData1 0 20 925.98485 340\n"
      "    TrvlMemoView Memo1 0 0 925.98485 60 荣誉证书\n"
      "    TrvlMemoView Memo2 0 80 925.98485 110 张三\n"
      "    TrvlMemoView Memo3 0 210 925.98485 110 在本年度工作中表现突出，成绩优异，特发此证，以资鼓励。\n"
      "PAGE 2 340x240\n";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  EXPECT_NE(r.out.find("PAGE 3 340x240\n  TrvlMasterData MasterData1 0 20 925.98485 340\n"), std::string::npos);
  EXPECT_NE(r.out.find("Memo2 0 80 925.98485 110 王五\n"), std::string::npos);
  EXPECT_EQ(r.out.find("PAGE 4"), std::string::npos);
}

TEST(PagesCli, LineBreaksAndProblems) {
  // The file is edited as text. The span u="张三" is 10 bytes (3 for u=", 6 for the two UTF-8
  // characters, 1 for the closing quote), and name="Page0.Memo3" is 18, so each replace swaps
  // exactly that attribute.
  std::string text = Slurp(kCertificates);
  text.replace(text.find("u=\"张三\""), 10, "u=\"一&#13;&#10;二\"");
  text.replace(text.find("name=\"Page0.Memo3\""), 18, "name=\"Page0.Memo9\"");
  std::string file = WriteTemp("odd.rvp", text);
  TRun r = Rvl("pages " + file);
  std::filesystem::remove(file);
  // Exit code 1 means the file loaded with errors, yet the pages are still listed: the CR LF
  // prints as \n, and the object whose source is missing is dropped.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Memo2 0 80 925.98485 110 一\\n二\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Memo3"), std::string::npos) << "an object without its source is left out";
  EXPECT_NE(r.err.find("no source object Page0.Memo9"), std::string::npos) << r.err;
}

// Code 2 is for unreadable files and bad command lines, and code 1 is for a request the file or
// disk cannot meet. So --page 4 of three pages and an unwritable folder give 1, while --page 0, a
// missing -o and --dpi 5 are usage errors.
TEST(PagesCli, UnreadableFiles) {
  std::string broken = WriteTemp("broken.rvp", "<?xml version=\"1.0\"?><preparedreport><previewpages><page0 <");
  std::string empty = WriteTemp("empty.rvp", "");
  struct Case {
    std::string args;
    int code;
    std::string err;
  } cases[] = {
      {"pages /no/such/file.rvp", 2, "/no/such/file.rvp"},
      {"pages " + broken, 2, "Invalid file format"},
      {"pages " + empty, 2, "Invalid file format"},
      {"pages", 2, "usage: rvl pages"},
      {"pages a.rvp b.rvp", 2, "usage: rvl pages"},
      {"render " + broken + " --page 1 -o /tmp/x.png", 2, "Invalid file format"},
      {"render " + kCertificates + " --page 4 -o /tmp/x.png", 1, "has 3 pages"},
      {"render " + kCertificates + " --page 0 -o /tmp/x.png", 2, "usage: rvl render"},
      {"render " + kCertificates + " --page 1", 2, "usage: rvl render"},
      {"render " + kCertificates + " --page 1 --dpi 5 -o /tmp/x.png", 2, "usage: rvl render"},
      {"render " + kCertificates + " --page 1 -o /no/such/dir/x.png", 1, "cannot write"},
  };
  for (const Case& c : cases) {
    TRun r = Rvl(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
  }
  std::filesystem::remove(broken);
  std::filesystem::remove(empty);
}

// Page 1 at 192 dpi comes out 2570 x 1814, exactly twice the 1285 x 907 of page 2 at the default
// resolution.
TEST(RenderCli, DrawsAPageAtTheResolution) {
  std::string png = UniqueTempName("render") + ".png";
  TRun r = Rvl("render " + kFramed + " --page 2 -o " + png);
  ASSERT_EQ(r.code, 0) << r.err;
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 1285);
  EXPECT_EQ(image.height(), 907);
  // The page frame (colour 0x2060A0, 3 pixels) runs round the printable area
  // from (189, 321); outside it the paper is white.
  EXPECT_EQ(image.pixel(189, 500) & 0xFFFFFF, 0xA06020u);
  // Point (100, 100) lies above and to the left of the frame's corner at (189, 321), on the paper
  // outside the frame.
  EXPECT_EQ(image.pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu);
  // The first text's background.
  EXPECT_EQ(image.pixel(300, 370) & 0xFFFFFF, 0xFFF0E0u);  // left of the title's text

  r = Rvl("render " + kFramed + " --page 1 --dpi 192 -o " + png);
  ASSERT_EQ(r.code, 0) << r.err;
  image.load(QString::fromStdString(png));
  EXPECT_EQ(image.width(), 2570);
  EXPECT_EQ(image.height(), 1814);
  EXPECT_EQ(image.pixel(600, 740) & 0xFFFFFF, 0xFFF0E0u);
  std::filesystem::remove(png);
}

}  // namespace
