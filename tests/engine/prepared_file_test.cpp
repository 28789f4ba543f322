// The prepared report file: the ld rule, identical bytes through a load and
// a save, partial loading, saving over the file a lazy store reads from, and
// files from elsewhere that do not fit.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "pages_fixture.h"
#include "rvlRecordingCanvas.h"
#include "rvs_exception.h"

namespace {

std::string Fixture() { return ReadFileBytes(std::string(LUMENO_TEST_DATA) + "/prepared/certificates.rvp"); }

// The fixture with the first `from` replaced by `to` ("" when there is no
// `from`). A page element renamed gets its end tag renamed too.
std::string Edited(const std::string& fixture, std::string_view from, std::string_view to) {
  std::string text = fixture;
  const size_t at = text.find(from);
  if (at == std::string::npos) return {};
  text.replace(at, from.size(), to);
  const std::string_view name = to.substr(1, to.find_first_of(" >") - 1);
  if (from.substr(0, 6) == "<page0" && name != "page0") {
    const size_t end = text.find("</page0>", at);
    text.replace(end, 8, "</" + std::string(name) + ">");
  }
  return text;
}

TEST_F(PagesTest, FromTheThirdPageOnPagesMayStayInTheFile) {
  Build({"甲", "乙", "丙", "丁"});
  std::string saved = Saved();
  size_t p0 = saved.find("<page0>"), p1 = saved.find("<page0>", p0 + 1), p2 = saved.find("<page0  ld=\"0\">");
  ASSERT_NE(p0, std::string::npos);
  ASSERT_NE(p1, std::string::npos);
  ASSERT_NE(p2, std::string::npos);
  EXPECT_LT(p1, p2);
  EXPECT_EQ(saved.find("<page0>", p1 + 1), std::string::npos) << "only the first two pages lack the mark";
  EXPECT_NE(saved.find("<page0  ld=\"0\">", p2 + 1), std::string::npos);
}

TEST_F(PagesTest, SaveLoadSaveGivesTheSameBytes) {
  const std::string fixture = Fixture();
  for (bool partial : {false, true}) {
    TMemoryStream in(fixture);
    Pages().LoadFromStream(in, partial);
    EXPECT_EQ(Pages().Count(), 3);
    EXPECT_EQ(Saved(), fixture) << (partial ? "partial" : "whole");
    // Reading pages in between changes nothing either.
    Pages().GetPage(2);
    EXPECT_EQ(Saved(), fixture);
    EXPECT_TRUE(report_->Errors.Empty()) << report_->ErrorsText();
  }
}

TEST_F(PagesTest, PartialLoadingReadsAPageWhenAskedFor) {
  TMemoryStream in(Fixture());
  Pages().LoadFromStream(in, true);
  EXPECT_TRUE(Pages().LazyPages);
  EXPECT_FALSE(Pages().PageInMemory(2));
  EXPECT_TRUE(Pages().PageInMemory(0)) << "the first two pages are never left in the file";
  EXPECT_EQ(Pages().GetPageSize(2), (TrvlPageSize{1285, 907}));
  EXPECT_FALSE(Pages().PageInMemory(2)) << "the size comes from the source page";
  TrvlReportPage* page = Pages().GetPage(2);
  EXPECT_FALSE(Pages().PageInMemory(2)) << "the page object is built from the file, its XML is not kept";
  EXPECT_EQ(static_cast<TrvlMemoView*>(page->FindObject("Memo2"))->Text(), "王五");
  // The outline and the anchors came along.
  Pages().Outline().LevelRoot();
  EXPECT_EQ(Pages().Outline().OutlineCount(), 3);
  EXPECT_EQ(Pages().GetAnchorPage("李四"), 2);
}

// The safe save renames a new file over the old one; the store goes on
// reading the pages it left in the old file.
TEST_F(PagesTest, SavingOverTheFileALazyStoreReads) {
  QTemporaryDir dir;
  const std::string file = dir.path().toStdString() + "/a.rvp";
  const std::string fixture = Fixture();
  SaveFileSafely(file, [&](TStream& s) { s.WriteString(fixture); });
  ASSERT_TRUE(Pages().LoadFromFile(file, false, true));
  Pages().SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), fixture);
  EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(2)->FindObject("Memo2"))->Text(), "王五");
  Pages().SaveToFile(file);
  EXPECT_EQ(ReadFileBytes(file), fixture);
  EXPECT_FALSE(Pages().LoadFromFile(dir.path().toStdString() + "/missing.rvp"));
  // A file that cannot be opened leaves the pages as they were.
  EXPECT_THROW(Pages().LoadFromFile(dir.path().toStdString() + "/missing.rvp", true), Exception);
  EXPECT_EQ(Pages().Count(), 3);
}

// A file from elsewhere: what does not fit becomes an error line and a
// default; every page can still be asked for, measured, drawn and saved.
TEST_F(PagesTest, FilesThatDoNotFit) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* error;  // part of an error line; "" for none
  };
  const Case cases[] = {
      {"page index -1", "<page0  ld=\"0\">", "<page-1  ld=\"0\">", "no source page page-1"},
      {"page index past the source pages", "<page0  ld=\"0\">", "<page7  ld=\"0\">", "no source page page7"},
      {"page index too large for a number", "<page0>", "<page99999999999999999999>", "no source page"},
      {"unknown page element", "<page0>", "<chapter0>", "unknown page element chapter0"},
      {"dictionary names a missing page", "name=\"Page0.Memo2\"", "name=\"Page5.Memo2\"", "no source object Page5.Memo2"},
      {"dictionary names a missing object", "name=\"Page0.Memo2\"", "name=\"Page0.Memo9\"", "no source object"},
      {"dictionary name without a page", "name=\"Page0.Memo2\"", "name=\"Memo2\"", "no source object Memo2"},
      {"broken picture text", "<picturecache/>", "<picturecache><item stream=\"0G1\"/><item/></picturecache>",
       "Picture 1"},
      {"a band inside a band", "<m1 u=\"荣誉证书\"/>", "<b1 t=\"3\"/>", "misplaced b1"},
      {"a report on a page", "<m1 u=\"荣誉证书\"/>", "<TrvlReport/>", "misplaced TrvlReport"},
      {"a page on a page", "<m1 u=\"荣誉证书\"/>", "<TrvlReportPage Name=\"P\"/>", "misplaced TrvlReportPage"},
      {"a data source on a page", "<m1 u=\"荣誉证书\"/>", "<TrvlDBDataset Name=\"D\"/>", "misplaced TrvlDBDataset"},
      {"unknown class", "<m1 u=\"荣誉证书\"/>", "<TrvlNoSuchView/>", "unknown object TrvlNoSuchView"},
      {"bad values", "<m1 u=\"荣誉证书\"/>", "<m1 l=\"x\" t=\"1e999\" u=\"&#99999999999;\" HAlign=\"9\"/>", "HAlign"},
      {"huge position", "<m1 u=\"荣誉证书\"/>", "<m1 l=\"1e300\" t=\"-1e300\" w=\"1e300\"/>", ""},
      {"bad report attributes", "ReportOptions.Name=\"\"", "ReportOptions.Name=\"&#x;\"", "Report:"},
      {"outline entry without numbers", "<item text=\"张三\" page=\"0\" top=\"20\"/>", "<item text=\"&#1;\" page=\"zz\"/>",
       ""},
      {"sections marked to stay in the file", "<outline>", "<outline ld=\"0\">", ""},
  };
  const std::string fixture = Fixture();
  for (const Case& c : cases) {
    for (bool partial : {false, true}) {
      const std::string text = Edited(fixture, c.from, c.to);
      ASSERT_FALSE(text.empty()) << c.what;
      report_ = MakeReport();
      TMemoryStream in(text);
      ASSERT_NO_THROW(Pages().LoadFromStream(in, partial)) << c.what;
      TrvlRecordingCanvas canvas;
      for (int i = 0; i < Pages().Count(); ++i) {
        Pages().GetPageSize(i);
        Pages().DrawPage(i, &canvas, 1, 1, 0, 0);
      }
      Pages().Outline().LevelRoot();
      EXPECT_EQ(Pages().Outline().OutlineCount(), 3) << c.what;
      std::string t;
      int page = 0, top = 0;
      for (int i = 0; i < Pages().Outline().OutlineCount(); ++i) Pages().Outline().GetItem(i, t, page, top);
      EXPECT_NO_THROW(Saved()) << c.what;
      const std::string errors = report_->ErrorsText();
      if (*c.error) EXPECT_NE(errors.find(c.error), std::string::npos) << c.what << ":\n" << errors;
      else EXPECT_TRUE(report_->Errors.Empty()) << c.what << ":\n" << errors;
    }
  }
}

// Pages and logical numbers live in the store's page table, not in the tree:
// odd but readable files still load, save back as they were and draw.
TEST_F(PagesTest, PageTableTakesWhatFilesHold) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"page section marked to stay in the file", "<previewpages>", "<previewpages  ld=\"0\">"},
      {"numbers section marked to stay in the file", "<logicalpagenumbers>", "<logicalpagenumbers  ld=\"0\">"},
      {"a page in the file with attributes of its own", "<page0  ld=\"0\">", "<page0 x=\"1\"  ld=\"0\">"},
      {"a page in the file with an upper-case name", "<page0  ld=\"0\">", "<Page0  ld=\"0\">"},
      {"numbers with totals", "<page n=\"2\"/>", "<page n=\"2\" t=\"3\"/>"},
      {"a number without n", "<page n=\"2\"/>", "<page t=\"3\"/>"},
  };
  const std::string fixture = Fixture();
  for (const Case& c : cases) {
    const std::string text = Edited(fixture, c.from, c.to);
    ASSERT_FALSE(text.empty()) << c.what;
    for (bool partial : {false, true}) {
      report_ = MakeReport();
      TMemoryStream in(text);
      ASSERT_NO_THROW(Pages().LoadFromStream(in, partial)) << c.what;
      ASSERT_EQ(Pages().Count(), 3) << c.what;
      EXPECT_EQ(Pages().LogicalNumberCount(), 3) << c.what;
      EXPECT_EQ(Saved(), text) << c.what << (partial ? " partial" : " whole");
      EXPECT_EQ(static_cast<TrvlMemoView*>(Pages().GetPage(2)->FindObject("Memo2"))->Text(), "王五") << c.what;
      EXPECT_EQ(Saved(), text) << c.what << " after reading a page";
      EXPECT_TRUE(report_->Errors.Empty()) << c.what << ":\n" << report_->ErrorsText();
    }
  }
}

// Logical numbers a file gives: what is not a number in int's range counts
// as not given, and the page's own place numbers it.
TEST_F(PagesTest, LogicalNumbersFromFiles) {
  std::string text = Fixture();
  text.replace(text.find("<page n=\"1\"/>"), 14, "<page n=\"1e300\" t=\"-1e300\"/>");
  text.replace(text.find("<page n=\"2\"/>"), 14, "<page n=\"7\" t=\"9\"/>");
  TMemoryStream in(text);
  Pages().LoadFromStream(in, true);
  const int expected[][2] = {{1, 0}, {7, 9}, {3, 0}};
  for (int i = 0; i < 3; ++i) {
    Pages().WritePage = i;
    EXPECT_EQ(Pages().LogicalPageNo(), expected[i][0]) << i;
    EXPECT_EQ(Pages().LogicalTotalPages(), expected[i][1]) << i;
  }
  const std::string saved = Saved();
  EXPECT_NE(saved.find("<page/>"), std::string::npos) << "numbers out of range are dropped";
  EXPECT_NE(saved.find("<page n=\"7\" t=\"9\"/>"), std::string::npos);
}

TEST_F(PagesTest, BrokenFilesLeaveTheStoreEmpty) {
  const std::string fixture = Fixture();
  const std::string cases[] = {
      fixture.substr(0, fixture.find("<m2") + 5),                             // ends inside a tag
      std::string(fixture).replace(fixture.find("preparedreport"), 14, "TrvlReport"),  // a template
      "<?xml version=\"1.0\"?>",                                              // no element
      "not xml at all",
      std::string("<?xml version=\"1.0\"?><preparedreport>") + std::string(2000, '<').replace(1, 1999, ""),
      [] {
        std::string deep = "<?xml version=\"1.0\"?><preparedreport><previewpages><page0>";
        for (int i = 0; i < 600; ++i) deep += "<m1>";
        return deep;
      }(),
  };
  for (const std::string& text : cases) {
    Build({"甲"});
    TMemoryStream in(text);
    EXPECT_THROW(Pages().LoadFromStream(in), Exception) << text.substr(0, 60);
    EXPECT_EQ(Pages().Count(), 0);
    EXPECT_EQ(Pages().Dictionary().Count(), 0);
    EXPECT_TRUE(Pages().SourceCopies().empty());
  }
}

}  // namespace
