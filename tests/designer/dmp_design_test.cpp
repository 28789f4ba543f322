// Designing a dot-matrix report: File › New offers an empty one, its page
// offers the dot-matrix objects only, and what is drawn lands on the cells.
#include <QAction>

#include "designer_fixture.h"
#include "rvlDMPClass.h"

namespace {

class DMPDesignTest : public DesignerTest {};

TEST_F(DMPDesignTest, EmptyDotMatrixReportOffersItsObjectsOnItsCells) {
  AddPage(report);
  Open();
  // A report page offers the report objects.
  EXPECT_TRUE(form->Action("InsertMemo")->isVisible());
  for (const char* name : {"InsertDMPMemo", "InsertDMPLine", "InsertDMPCommand"}) {
    ASSERT_NE(form->Action(name), nullptr) << name;
    EXPECT_FALSE(form->Action(name)->isVisible()) << name;
  }

  QAction* newDmp = form->Action("NewDMPReportCmd");
  ASSERT_NE(newDmp, nullptr);
  EXPECT_EQ(newDmp->text(), QString::fromUtf8("点矩阵报表"));
  newDmp->trigger();
  EXPECT_TRUE(report.DotMatrixReport);
  auto* page = dynamic_cast<TrvlDMPPage*>(form->Page());
  ASSERT_NE(page, nullptr) << "the new report shows its dot-matrix page";
  EXPECT_EQ(page->Name(), "Page1");
  EXPECT_NEAR(page->PaperWidth() * rv01cm, 82 * rv1CharX, 1e-6) << "page defaults: whole cells";
  EXPECT_NEAR(page->LeftMargin * rv01cm, rv1CharX, 1e-9);

  for (const char* name : {"InsertMemo", "InsertPicture", "InsertLine", "InsertShape", "InsertBarCode"})
    EXPECT_FALSE(form->Action(name)->isVisible()) << name;
  for (const char* name : {"InsertDMPMemo", "InsertDMPLine", "InsertDMPCommand"}) {
    EXPECT_TRUE(form->Action(name)->isVisible()) << name;
    EXPECT_FALSE(form->Action(name)->toolTip().isEmpty()) << name;
  }
  EXPECT_TRUE(form->Action("BandTool")->isVisible());

  // A band, then a text drawn on it, snapped to whole cells.
  auto* band = new TrvlMasterData(page);
  band->SetName("MasterData1");
  band->SetBounds(0, 34, page->PrintableWidth(), 68);
  form->ReloadPages(-2);
  form->SetPage(page);
  form->Action("InsertDMPMemo")->trigger();
  Drag(ws, At(101, 40), At(190, 60), Qt::NoModifier, 4);
  ASSERT_EQ(form->SelectedObjects.size(), 1u);
  auto* memo = dynamic_cast<TrvlDMPMemoView*>(form->SelectedObjects[0]);
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), band);
  for (double v : {memo->Left(), memo->Width()}) EXPECT_NEAR(std::remainder(v / rv1CharX, 1), 0, 1e-9) << v;
  for (double v : {memo->Top(), memo->Height()}) EXPECT_NEAR(std::remainder(v / rv1CharY, 1), 0, 1e-9) << v;
  EXPECT_EQ(memo->Font().Name(), "Courier New");

  // A new page of a dot-matrix report is a dot-matrix page.
  form->Action("NewPageCmd")->trigger();
  EXPECT_NE(dynamic_cast<TrvlDMPPage*>(form->Page()), nullptr);
}

}  // namespace
