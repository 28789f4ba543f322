// The shipped certificate template: the committed file is what the generator
// builds, and it loads without problems with the layout the tool expects.
#include <gtest/gtest.h>

#include "lumenoCertificateTemplate.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvs_stream.h"

namespace {

// Each test runs between RegisterAll and UnregisterAll, so building and loading a report both
// happen while the class registry is filled, and the registry is emptied again after every test.
class CertificateTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterAll(); }
  void TearDown() override { UnregisterAll(); }
  // The macro's string literal and the relative path join at compile time, so the test reads the
  // template in the source tree, not a copy made during the build.
  const std::string committed_ = LUMENO_SOURCE_DIR "/app/zhengshu.rvt";
};

TEST_F(CertificateTemplateTest, CommittedFileIsTheGeneratedOne) {
  TrvlReport report;
  // The template is built into a fresh report and saved to memory. Any change in the generator or
  // in the save format then differs from the committed bytes, and the failure message gives the
  // command that rewrites the file.
  lumeno::BuildCertificateTemplate(report);
  TMemoryStream m;
  report.SaveToStream(m);
  EXPECT_EQ(m.Data(), ReadFileBytes(committed_))
      << "regenerate with: rvl certificate app/zhengshu.rvt";
}

TEST_F(CertificateTemplateTest, LoadsWithTheCertificateLayout) {
  TrvlReport report;
  report.EngineOptions.NewSilentMode = simSilent;
  ASSERT_TRUE(report.LoadFromFile(committed_, true));
  EXPECT_TRUE(report.Errors.Empty()) << report.ErrorsText();

  ASSERT_EQ(report.DataSets.size(), 1u);
  // The dataset's shown text and its name both have to equal the name that the band and the memo
  // text refer to; otherwise the band binds no data.
  EXPECT_EQ(report.DataSets[0]->DataSetText(), "rvlDBDataset1");
  EXPECT_EQ(report.DataSets[0]->DataSetName, "rvlDBDataset1");

  auto* page = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Orientation(), poLandscape);
  EXPECT_EQ(page->PaperSize(), 256);
  EXPECT_EQ(page->PaperWidth(), 340);
  EXPECT_EQ(page->PaperHeight(), 240);
  for (double margin : {page->LeftMargin, page->RightMargin, page->TopMargin, page->BottomMargin})
    EXPECT_EQ(margin, 10);

  auto* band = dynamic_cast<TrvlMasterData*>(report.FindObject("MasterData1"));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->Parent(), page);
  EXPECT_EQ(band->DataSetName(), "rvlDBDataset1");
  EXPECT_TRUE(band->StartNewPage);

  auto* name = dynamic_cast<TrvlMemoView*>(report.FindObject("Memo2"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->Text(), "[rvlDBDataset1.\"姓名\"]");
  EXPECT_EQ(name->Font().Name(), "宋体");
  EXPECT_GE(name->Font().Size(), 36);
  // The tolerance covers round-off, since positions are stored with five decimals: a right edge of
  // 320.000004 still passes a printable width of 320.
  EXPECT_LE(name->Left() + name->Width(), page->PrintableWidth() + 0.01);  // written with 5 decimals
  // A long name is drawn smaller rather than cut or wrapped.
  EXPECT_TRUE(name->ShrinkToFit);
  EXPECT_FALSE(name->WordWrap);
  EXPECT_EQ(name->MinFontSize, 20);
  // The memo's centre must sit at half the printable width. For example, with a printable width of
  // 320, Left 20 and Width 280 put the centre at 160.
  EXPECT_NEAR(name->Left() + name->Width() / 2, page->PrintableWidth() / 2, 0.01);
}

}  // namespace
