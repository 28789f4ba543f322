// Pictures of the designer for people to look at: with LUMENO_DESIGNER_SHOTS
// set to a folder, the window on the certificate and on a report with several
// bands, and the page and report dialogs, are saved there as PNG files (run under a display server to see the
// real window decorations; the offscreen platform works too). Skipped
// otherwise.
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "designer_fixture.h"
#include "rvlConnEditor.h"
#include "rvlObjectInspector.h"
#include "rvlPageEditor.h"
#include "rvlReportEditor.h"
#include "rvlStyleEditor.h"
#include "rvlVarEditor.h"

namespace {

QString ShotsFolder() { return qEnvironmentVariable("LUMENO_DESIGNER_SHOTS"); }

// Save processes pending events first, so the layout and repaints caused by the clicks, resizes
// and scale changes just before it are in the grab. The name is joined to the shots folder as
// given, and the folder is not created here.
void Save(QWidget* w, const QString& name) {
  QApplication::processEvents();
  w->grab().save(QDir(ShotsFolder()).filePath(name));
}

// First picture: the certificate template from the source tree, shown at 75 % with Memo2 selected.
TEST_F(DesignerTest, ScreenshotsForReview) {
  // An empty or unset variable skips the whole test, so a normal test run writes no files.
  if (ShotsFolder().isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  // The ini file is put under the fixture's dir, so the designer settings written while the window
  // is open go there.
  report.IniFile = dir.filePath(QStringLiteral("designer.ini")).toStdString();
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  Open();
  form->resize(1400, 900);
  form->SetScale(0.75);
  // A click at the memo's centre selects it, so the picture shows a selected object.
  Click(ws, CentreOf(report.FindObject("Memo2")));
  Save(form.get(), QStringLiteral("designer-certificate.png"));
  // The window is dropped before the report is cleared and rebuilt, so the next Open starts a new
  // window on the new content.
  form.reset();

  // Clear plus an empty file name gives a fresh, unnamed report for the banded layout.
  report.Clear();
  report.SetFileName("");
  // The page gets one band of each kind: title, page header, group header, master data with its
  // child, group footer, summary and page footer. Their tops are spaced from 0 to 700 so that none
  // overlap.
  TrvlReportPage* page = AddPage(report);
  page->TitleBeforeHeader = false;
  auto* title = AddBand<TrvlReportTitle>(page, "ReportTitle1", 0, 40);
  AddMemo(title, "Title", 0, 8, 300, 24, "Names and places")->Font().SetSize(14);
  AddMemo(AddBand<TrvlPageHeader>(page, "PageHeader1", 0, 24), "Head", 0, 2, 200, 20, "Name");
  auto* group = AddBand<TrvlGroupHeader>(page, "GroupHeader1", 200, 24);
  // The group condition uses the same City field that the Place memo prints.
  group->Condition = "[Names.\"City\"]";
  auto* master = AddBand<TrvlMasterData>(page, "MasterData1", 300, 24);
  master->SetDataSetName("Names");
  auto* memo = AddMemo(master, "Name", 0, 2, 200, 20, "[Names.\"Name\"]");
  memo->Frame.SetTyp(15);
  AddMemo(master, "Place", 220, 2, 200, 20, "[Names.\"City\"]");
  AddBand<TrvlChild>(page, "Child1", 400, 20);
  // The child band is looked up by name and attached to the master band, so it draws as the
  // master's child.
  master->SetChild(static_cast<TrvlChild*>(report.FindObject("Child1")));
  AddBand<TrvlGroupFooter>(page, "GroupFooter1", 500, 24);
  AddBand<TrvlReportSummary>(page, "ReportSummary1", 600, 30);
  AddMemo(AddBand<TrvlPageFooter>(page, "PageFooter1", 700, 24), "PageNo", 500, 2, 180, 20, "[Page#]");
  // One guide is given, as text.
  page->HGuides = {"300"};
  Open();
  form->resize(1400, 900);
  Click(ws, CentreOf(memo));
  // Shift with the second click adds Place to the selection, so both memos are selected.
  Click(ws, CentreOf(report.FindObject("Place")), Qt::ShiftModifier);
  Save(form.get(), QStringLiteral("designer-bands.png"));
  // The same view is saved again at scale 2 for a zoomed picture.
  form->SetScale(2);
  Save(form.get(), QStringLiteral("designer-bands-200.png"));
  form.reset();

  // A fresh window as it opens (the scale box), then the menus, the
  // inspector after a click, and the dialogs a user meets.
  form = std::make_unique<TrvlDesignerForm>(report);
  form->resize(1400, 900);
  form->show();
  // ws has to be fetched again because the previous workspace belonged to the window that was
  // destroyed, and every Click targets ws.
  ws = form->Workspace();
  // Nothing has been clicked yet, so this is the window as it first appears.
  Save(form.get(), QStringLiteral("designer-opened.png"));
  Click(ws, CentreOf(memo));
  Click(ws, CentreOf(report.FindObject("Place")), Qt::ShiftModifier);
  Save(form.get(), QStringLiteral("designer-two-selected.png"));
  // The frame width is set on the object directly, not through the designer.
  static_cast<TrvlMemoView*>(memo)->Frame.SetWidth(3.77953);
  Click(ws, At(300, 1000));  // the page, then the memo alone
  Click(ws, CentreOf(memo));
  QTreeWidget* rows = form->Inspector()->Tree();
  // Item may return null, and then the inspector click is skipped. The row is scrolled into view
  // first, so its visual rect is on screen when the click lands at x = 10, at the row's vertical
  // centre.
  if (QTreeWidgetItem* top = form->Inspector()->Item("Top")) {
    rows->scrollToItem(top);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, rows->visualItemRect(top).center().y()));
  }
  Save(form.get(), QStringLiteral("designer-inspector-click.png"));
  // Only the menu bar's direct child menus are taken here; submenus are reached by the inner loop.
  // Each menu is hidden before the next one pops up.
  for (QMenu* menu : form->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
    menu->popup(form->mapToGlobal(QPoint(20, 40)));
    // The file name uses the menu's objectName, or its title when the objectName is empty.
    Save(menu, QStringLiteral("menu-%1.png").arg(menu->objectName().isEmpty() ? menu->title() : menu->objectName()));
    for (QAction* a : menu->actions())
      if (a->menu()) {
        a->menu()->popup(form->mapToGlobal(QPoint(220, 40)));
        Save(a->menu(), QStringLiteral("menu-%1-%2.png").arg(menu->objectName(), a->text()));
        a->menu()->hide();
      }
    menu->hide();
  }
  // The Insert Band menu with its vertical bands.
  if (auto* bands = form->findChild<QMenu*>(QStringLiteral("BandsPopup"))) {
    bands->popup(form->mapToGlobal(QPoint(40, 120)));
    Save(bands, QStringLiteral("menu-BandsPopup.png"));
    if (auto* vertical = bands->findChild<QMenu*>(QStringLiteral("VerticalBandsPopup"))) {
      vertical->popup(form->mapToGlobal(QPoint(200, 120)));
      Save(vertical, QStringLiteral("menu-VerticalBandsPopup.png"));
      vertical->hide();
    }
    bands->hide();
  }
  if (auto* standard = form->findChild<QWidget*>(QStringLiteral("StandardTB")))
    Save(standard, QStringLiteral("toolbar-standard.png"));
  // Triggering these actions opens a modal dialog and blocks in its event loop. So the single-shot
  // timer is armed first: it fires inside that loop, saves the active modal widget and rejects it,
  // which lets trigger return. Actions the form lacks are skipped.
  for (const char* name : {"FindCmd", "ReplaceCmd", "OptionsCmd"}) {
    if (!form->Action(name)) continue;
    QTimer::singleShot(100, form.get(), [name] {
      if (QWidget* dialog = QApplication::activeModalWidget()) {
        Save(dialog, QStringLiteral("dialog-%1.png").arg(QString::fromLatin1(name)));
        // The active modal widget is treated as a QDialog so that reject can end its loop.
        static_cast<QDialog*>(dialog)->reject();
      }
    });
    form->Action(name)->trigger();
  }
  // With FileDialog cleared, Open is expected to put up a modal dialog. The 300 ms timer saves
  // that dialog and rejects it, so Open returns.
  form->FileDialog = nullptr;
  QTimer::singleShot(300, form.get(), [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      Save(dialog, QStringLiteral("dialog-open.png"));
      static_cast<QDialog*>(dialog)->reject();
    }
  });
  form->Open();
}

}  // namespace

namespace {

// The page and report dialogs on the certificate, each tab once.
TEST_F(DesignerTest, DialogScreenshotsForReview) {
  // Same skip rule as above; the dialogs are built on the certificate template without opening the
  // designer window.
  if (ShotsFolder().isEmpty()) GTEST_SKIP() << "set LUMENO_DESIGNER_SHOTS to a folder";
  report.LoadFromFile(LUMENO_SOURCE_DIR "/app/zhengshu.rvt", true);
  // dynamic_cast gives null if Page1 is absent or is not a report page, and the assert stops the
  // test there.
  auto* page = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  TrvlPageEditorForm pageDialog(*page, ruCM);
  pageDialog.show();
  // Two columns are set before the shots, so the column settings show non-default values.
  pageDialog.ColumnsE->setValue(2);
  // Tab indexes 0 and 1 are saved, and 0 to 2 for the report dialog, each in its own numbered
  // file.
  for (int tab = 0; tab < 2; ++tab) {
    pageDialog.Tabs()->setCurrentIndex(tab);
    Save(&pageDialog, QStringLiteral("page-settings-%1.png").arg(tab));
  }
  // The description holds a CRLF, so the options dialog shows text on two lines.
  report.ReportOptions.Description = "学年表彰\r\n第二行";
  TrvlReportEditorForm reportDialog(report);
  reportDialog.show();
  for (int tab = 0; tab < 3; ++tab) {
    reportDialog.Tabs()->setCurrentIndex(tab);
    Save(&reportDialog, QStringLiteral("report-options-%1.png").arg(tab));
  }
  // The variables get a name with a leading blank and a value holding a quoted string. The tree
  // item two levels below the first top-level item is made current before the shot.
  report.Variables.Add().Name = " 证书";
  report.Variables.Set("颁发单位", Variant(std::string("'市教育局'")));
  TrvlVarEditorForm variables(report);
  variables.show();
  // topLevelItem(0)->child(0)->child(0) must exist, or this dereferences null.
  variables.Tree()->setCurrentItem(variables.Tree()->topLevelItem(0)->child(0)->child(0));
  Save(&variables, QStringLiteral("variables.png"));
  report.Styles().Add().SetName("标题");
  // The style's colour is set through Items(0) right after Add, which assumes the new style is the
  // first one.
  report.Styles().Items(0).Color = 0x80FFFF;
  TrvlStyleEditorForm styles(report);
  styles.show();
  Save(&styles, QStringLiteral("styles.png"));
  // The connection form is built from a full connection string, so its fields are filled in the
  // picture.
  TrvlSqlConnectionForm sql("Provider=QPSQL;Host=db.example;Port=5432;Database=zhengshu;User ID=lumeno;Password=pw");
  sql.show();
  Save(&sql, QStringLiteral("sql-connection.png"));
}

}  // namespace
