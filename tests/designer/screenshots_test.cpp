// Pictures of the designer for people to look at: with LUMENO_DESIGNER_SHOTS
// set to a folder, the window on the certificate and on a report with several
// bands is saved there as PNG files (run under a display server to see the
// real window decorations; the offscreen platform works too). Skipped
// otherwise.
#include <QDir>
#include <QFile>

#include "designer_fixture.h"

namespace {

QString ShotsFolder() { return qEnvironmentVariable("LUMENO_DESIGNER_SHOTS"); }

void Save(QWidget* w, const QString& name) {
  QApplication::processEvents();
  w->grab().save(QDir(ShotsFolder()).filePath(name));
}

TEST_F(DesignerTest, ScreenshotsForReview) {
  if (ShotsFolder().isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  report.IniFile = dir.filePath(QStringLiteral("designer.ini")).toStdString();
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  Open();
  form->resize(1400, 900);
  form->SetScale(0.75);
  Click(ws, CentreOf(report.FindObject("Memo2")));
  Save(form.get(), QStringLiteral("designer-certificate.png"));
  form.reset();

  report.Clear();
  report.SetFileName("");
  TrvlReportPage* page = AddPage(report);
  page->TitleBeforeHeader = false;
  auto* title = AddBand<TrvlReportTitle>(page, "ReportTitle1", 0, 40);
  AddMemo(title, "Title", 0, 8, 300, 24, "Names and places")->Font().SetSize(14);
  AddMemo(AddBand<TrvlPageHeader>(page, "PageHeader1", 0, 24), "Head", 0, 2, 200, 20, "Name");
  auto* group = AddBand<TrvlGroupHeader>(page, "GroupHeader1", 200, 24);
  group->Condition = "[Names.\"City\"]";
  auto* master = AddBand<TrvlMasterData>(page, "MasterData1", 300, 24);
  master->SetDataSetName("Names");
  auto* memo = AddMemo(master, "Name", 0, 2, 200, 20, "[Names.\"Name\"]");
  memo->Frame.SetTyp(15);
  AddMemo(master, "Place", 220, 2, 200, 20, "[Names.\"City\"]");
  AddBand<TrvlChild>(page, "Child1", 400, 20);
  master->SetChild(static_cast<TrvlChild*>(report.FindObject("Child1")));
  AddBand<TrvlGroupFooter>(page, "GroupFooter1", 500, 24);
  AddBand<TrvlReportSummary>(page, "ReportSummary1", 600, 30);
  AddMemo(AddBand<TrvlPageFooter>(page, "PageFooter1", 700, 24), "PageNo", 500, 2, 180, 20, "[Page#]");
  page->HGuides = {"300"};
  Open();
  form->resize(1400, 900);
  Click(ws, CentreOf(memo));
  Click(ws, CentreOf(report.FindObject("Place")), Qt::ShiftModifier);
  Save(form.get(), QStringLiteral("designer-bands.png"));
  form->SetScale(2);
  Save(form.get(), QStringLiteral("designer-bands-200.png"));
}

}  // namespace
