// Dot-matrix templates through the command line: the cell grid holds when a
// template is read, saved again, built and its pages listed; an invoice-like
// report over a CSV file builds onto the grid, renders, and is written as the
// characters a character printer prints.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

namespace {

const std::string kData = LUMENO_TEST_DATA "/dmp/";

// The attribute text of the element named `name` in a saved template.
std::string ElementOf(const std::string& text, const std::string& name) {
  size_t at = text.find("Name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  size_t start = text.rfind('<', at), end = text.find('>', at);
  return text.substr(start, end - start);
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DotMatrixCli : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& f : {saved_, again_, built_, png_, text_}) std::filesystem::remove(f);
  }
  std::string saved_ = UniqueTempName("dmp") + ".rvt", again_ = UniqueTempName("dmp") + ".rvt",
              built_ = UniqueTempName("dmp") + ".rvp", png_ = UniqueTempName("dmp") + ".png",
              text_ = UniqueTempName("dmp") + ".txt";
};

TEST_F(DotMatrixCli, GridHoldsThroughResaveBuildAndPages) {
  TRun r = Rvl("resave " + kData + "edges.rvt " + saved_);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = Slurp(saved_);
  const std::string page = ElementOf(text, "Page1");
  EXPECT_NE(page.find(" FontStyle=\"1\""), std::string::npos) << page;
  // 210 mm = 82.68 cells, set: 83 cells = 796.8 px.
  EXPECT_NE(page.find(" PaperWidth=\"210.81"), std::string::npos) << page;
  const std::string moved = ElementOf(text, "Moved");
  EXPECT_NE(moved.find(" Left=\"96\" Top=\"34\" Width=\"48\" Height=\"17\""), std::string::npos) << moved;
  EXPECT_EQ(moved.find("FontStyle"), std::string::npos) << "it follows the page: " << moved;
  const std::string own = ElementOf(text, "Own");
  EXPECT_NE(own.find(" Width=\"9.6\""), std::string::npos) << "a sliver keeps one cell: " << own;
  EXPECT_NE(own.find(" FontStyle=\"0\""), std::string::npos) << own;
  const std::string line = ElementOf(text, "Dropped");
  EXPECT_NE(line.find(" Left=\"100.8\" Top=\"25.5\""), std::string::npos) << line;
  // Saving what was saved changes nothing.
  r = Rvl("resave " + saved_ + " " + again_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Slurp(again_), text);

  r = Rvl("build " + saved_ + " -o " + built_);
  ASSERT_EQ(r.code, 0) << r.err;
  TRun pages = Rvl("pages " + built_);
  ASSERT_EQ(pages.code, 0) << pages.err;
  EXPECT_NE(pages.out.find("PAGE 1 210.81"), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlDMPMemoView Moved 96 34 48 17 follows"), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlDMPLineView Dropped 100.8 25.5 48 0"), std::string::npos) << pages.out;
}

TEST_F(DotMatrixCli, InvoiceBuildsOnTheGridAndRenders) {
  TRun r = Rvl("build " + kData + "invoice.rvt --csv " + kData + "invoice.csv -o " + built_);
  ASSERT_EQ(r.code, 0) << r.err;
  TRun pages = Rvl("pages " + built_);
  ASSERT_EQ(pages.code, 0) << pages.err;
  EXPECT_EQ(CountOf(pages.out, "PAGE "), 1u);
  EXPECT_EQ(CountOf(pages.out, "TrvlMasterData MasterData1 "), 30u);
  // Rows follow each other a line apart, under a title of four lines and a
  // header of three; the summary closes the table with the total.
  EXPECT_NE(pages.out.find("TrvlMasterData MasterData1 0 119 "), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlMasterData MasterData1 0 612 "), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlReportSummary ReportSummary1 0 629 "), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlDMPMemoView Total 422.4 17 105.6 17 38061.70"), std::string::npos) << pages.out;
  EXPECT_NE(pages.out.find("TrvlDMPLineView RowV1 52.8 8.5 0 17"), std::string::npos) << pages.out;

  r = Rvl("render " + built_ + " --page 1 -o " + png_);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_GT(std::filesystem::file_size(png_), 1000u);

  // As characters: one per cell, the lines between the columns joined, the
  // printer command where the title row starts, a form feed after the page.
  r = Rvl("export " + built_ + " -o " + text_);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = Slurp(text_);
  for (const char* row : {"\r\n \x1b@                       发　货　单\r\n",
                          "\r\n +----+--------------------+------+---------+-----------+\r\n"
                          " |序号|        品名        | 数量 |  单价   |   金额    |\r\n"
                          " +----+--------------------+------+---------+-----------+\r\n"
                          " |   1|螺丝刀              |     3|    47.87|     143.61|\r\n",
                          "\r\n |  30|锯条（大）          |    22|    87.65|    1928.30|\r\n"
                          " +----+--------------------+------+---------+-----------+\r\n"
                          " |     合计                                     38061.70|\r\n"
                          " +------------------------------------------------------+\r\n\f"})
    EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
  EXPECT_EQ(CountOf(text, "\f"), 1u);
  EXPECT_EQ(text.back(), '\f');
}

}  // namespace
