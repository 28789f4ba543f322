// The shipped certificate template through the designer: the name text is
// dragged down with the mouse, the template saved, and the pages built from
// the saved file show the name where it was dropped.
#include <QFile>

#include "designer_fixture.h"
#include "rvlDBSet.h"
#include "rvlPreviewPagesIntf.h"

namespace {

TEST_F(DesignerTest, MovingTheNameOnTheCertificateChangesTheBuiltPage) {
  const std::string file = dir.filePath(QStringLiteral("zhengshu.rvt")).toStdString();
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMENO_SOURCE_DIR "/app/zhengshu.rvt"), QString::fromStdString(file)));
  report.IniFile = dir.filePath(QStringLiteral("designer.ini")).toStdString();

  TrvlUserDataSet names;
  names.SetName("rvlDBDataset1");
  names.Fields = {"姓名"};
  names.RangeEnd = reCount;
  names.RangeEndCount = 1;
  names.OnGetValue = [](const std::string&, Variant& v) { v = Variant("张三"); };

  report.LoadFromFile(file, true);
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "Ravelle - zhengshu.rvt");
  auto* name = report.FindObject("Memo2");
  ASSERT_NE(name, nullptr);
  const double top0 = name->Top(), left0 = name->Left();
  Drag(ws, CentreOf(name), CentreOf(name) + QPointF(0, 60), Qt::NoModifier, 5);
  EXPECT_EQ(name->Top(), top0 + 60);
  EXPECT_EQ(name->Left(), left0);
  EXPECT_TRUE(form->Modified());
  ASSERT_TRUE(form->Save(false));
  EXPECT_FALSE(form->Modified());
  form.reset();

  TrvlReport saved;
  saved.EngineOptions.NewSilentMode = simSilent;
  saved.LoadFromFile(file, true);
  ASSERT_NE(saved.FindObject("Memo2"), nullptr);
  EXPECT_EQ(saved.FindObject("Memo2")->Top(), top0 + 60);
  saved.AddDataSet(&names);
  ASSERT_TRUE(saved.BuildReport()) << saved.ErrorsText();
  ASSERT_EQ(saved.PreviewPages().Count(), 1);
  TrvlReportPage* built = saved.PreviewPages().GetPage(0);
  ASSERT_NE(built, nullptr);
  bool found = false;
  for (TrvlComponent* c : built->AllObjects())
    if (auto* memo = dynamic_cast<TrvlMemoView*>(c); memo && memo->Text() == "张三") {
      found = true;
      EXPECT_NEAR(memo->AbsTop(), top0 + 60, 0.01);
    }
  EXPECT_TRUE(found) << "the name is on the built page";
}

}  // namespace
