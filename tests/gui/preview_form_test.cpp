// The preview window, its dialogs and the report's window hooks on the
// offscreen platform, driven through their real controls.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QComboBox>
#include <QStatusBar>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "preview_fixture.h"
#include "rvlExportDialog.h"
#include "rvlImageExport.h"
#include "rvlPrintDialog.h"
#include "rvlPreviewForm.h"
#include "rvlPreviewPageSettings.h"
#include "rvlExportFilter.h"
#include "rvlPrinter.h"
#include "rvlProgress.h"
#include "rvlSearchDialog.h"

namespace {

// A minimal export filter that has only a class name and a description. Start always succeeds and
// Finish does nothing, so registering one only changes which export controls the form offers.
struct Filter : TrvlCustomExportFilter {
  Filter(const char* cls, const char* text) : cls_(cls), text_(text) {}
  std::string_view ClassName() const override { return cls_; }
  std::string Description() const override { return text_; }
  bool Start() override { return true; }
  void Finish() override {}
  std::string cls_, text_;
};

// Each test gets a new preview form over the fixture's report. messages_ is built with the
// fixture, before SetUp, so any message box raised during the test is recorded in it.
class PreviewFormTest : public PreviewReportTest {
 protected:
  void SetUp() override {
    PreviewReportTest::SetUp();
    form_ = std::make_unique<TrvlPreviewForm>();
  }
  // Destroys the form before the base class drops the report and unregisters the classes, so the
  // window goes while the report it was initialised with still exists.
  void TearDown() override {
    form_.reset();
    PreviewReportTest::TearDown();
  }
  // Sets the record count, then initialises, shows and builds. Building after the window is
  // exposed means the pages are produced into a visible preview. A failed ASSERT here returns only
  // from Show, not from the calling test.
  void Show(int pages) {
    SetNames(pages);
    form_->InitForm(*report_);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->BuildNow();
  }
  // Status bar panel i. In these tests panel 0 holds the page position, as in "页 3 / 12", and
  // panel 1 holds notices about exports and cancelled builds.
  QString Panel(int i) { return form_->Panels[i]->text(); }
  void Dump() {
    for (auto& l : report_->Errors.Lines()) std::fprintf(stderr, "ERR %s\n", l.c_str());
    for (auto& l : messages_.shown) std::fprintf(stderr, "MSG %s\n", l.c_str());
    std::fprintf(stderr, "runs %d pages %d\n", runs, report_->PreviewPages().Count());
  }

  std::unique_ptr<TrvlPreviewForm> form_;
  RecordingMessages messages_;
};

TEST_F(PreviewFormTest, ButtonsFollowPreviewOptions) {
  // Clearing pbZoom hides the zoom plus and minus buttons and the zoom box. It also hides the
  // full-screen button and the separator next to them.
  report_->PreviewOptions.Buttons = kDefaultPreviewButtons & ~pbZoom;
  Show(2);
  for (QWidget* w : std::initializer_list<QWidget*>{form_->ZoomPlusB, form_->ZoomMinusB, form_->ZoomCB,
                                                     form_->FullScreenBtn})
    EXPECT_FALSE(form_->ButtonShown(w)) << w->objectName().toStdString();
  EXPECT_FALSE(form_->Sep1->isVisible());
  EXPECT_TRUE(form_->ButtonShown(form_->PrintB));
  EXPECT_TRUE(form_->ButtonShown(form_->FirstB));
  // No export filter registered: no export button, no quick buttons.
  EXPECT_FALSE(form_->ButtonShown(form_->ExportB));
  EXPECT_FALSE(form_->ButtonShown(form_->PdfB));
  // Texts from the string table.
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("预览"));
  EXPECT_EQ(form_->PrintB->toolTip(), QString::fromUtf8("打印"));
  EXPECT_EQ(form_->CancelB->text(), QString::fromUtf8("关闭(&X)"));
  // The second half starts with a newly made form, not one whose controls the first InitForm has
  // already hidden.
  form_.reset();

  report_->PreviewOptions.Buttons = kDefaultPreviewButtons | pbNoFullScreen;
  // With a report name set, the window title shows that name instead of the string-table title.
  report_->ReportOptions.Name = "荣誉证书";
  form_ = std::make_unique<TrvlPreviewForm>();
  Show(2);
  EXPECT_TRUE(form_->ButtonShown(form_->ZoomCB));
  EXPECT_FALSE(form_->ButtonShown(form_->FullScreenBtn));
  EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("荣誉证书"));
}

TEST_F(PreviewFormTest, ExportMenuOnlyWithRegisteredFilters) {
  // This program registers no filters of its own.
  TrvlExportFilterCollection& filters = ExportFilters();
  // The filter collection is global. This check needs every earlier test to have unregistered its
  // filters, as this test does at the end.
  ASSERT_EQ(filters.Count(), 0);
  // Only the dot-matrix filter: still no export button.
  TrvlCustomExportFilter* dmp = &filters.Register(std::make_unique<Filter>("TrvlDotMatrixExport", "Dot matrix"));
  Show(2);
  EXPECT_FALSE(form_->ButtonShown(form_->ExportB));
  TrvlCustomExportFilter* pdf = &filters.Register(std::make_unique<Filter>("TrvlPDFExport", "PDF 文件"));
  TrvlCustomExportFilter* mail = &filters.Register(std::make_unique<Filter>("TrvlMailExport", "E-mail"));
  // InitForm is called again on the same form so it reads the filters registered since the first
  // build.
  form_->InitForm(*report_);
  EXPECT_TRUE(form_->ButtonShown(form_->ExportB));
  EXPECT_TRUE(form_->ButtonShown(form_->PdfB));
  EXPECT_TRUE(form_->ButtonShown(form_->EmailB));
  // Only the PDF and e-mail filters appear in the popup, not the dot-matrix one. Each item's text
  // is the filter's description followed by "...".
  ASSERT_EQ(form_->ExportPopup->actions().size(), 2);
  EXPECT_EQ(form_->ExportPopup->actions()[0]->text(), QString::fromUtf8("PDF 文件..."));
  // pbNoEmail hides only the e-mail quick button. The PDF button stays.
  report_->PreviewOptions.Buttons = kDefaultPreviewButtons | pbNoEmail;
  form_->InitForm(*report_);
  EXPECT_TRUE(form_->ButtonShown(form_->PdfB));
  EXPECT_FALSE(form_->ButtonShown(form_->EmailB));
  for (TrvlCustomExportFilter* f : {dmp, pdf, mail}) filters.Unregister(f);
}

TEST_F(PreviewFormTest, ZoomBoxReadsTypedValuesAndRefusesOthers) {
  Show(3);
  QLineEdit* edit = form_->ZoomCB->lineEdit();
  edit->selectAll();
  QTest::keyClicks(edit, "150 %");
  QTest::keyClick(edit, Qt::Key_Return);
  // Lets the events raised by Return be handled before the zoom is read.
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(form_->Preview->Zoom(), 1.5);
  EXPECT_EQ(form_->ZoomCB->currentText(), QStringLiteral("150%"));
  // A comma is a decimal separator as well.
  edit->selectAll();
  // "62,5%" is read as 62.5%, a zoom of 0.625. The box then shows it rounded to a whole percent,
  // "63%".
  QTest::keyClicks(edit, "62,5%");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(form_->ZoomCB->currentText(), QStringLiteral("63%"));
  EXPECT_DOUBLE_EQ(form_->Preview->Zoom(), 0.625);
  // Not a number: a message, the zoom stays.
  edit->selectAll();
  QTest::keyClicks(edit, "abc");
  QTest::keyClick(edit, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(form_->Preview->Zoom(), 0.625);
  // The refused text appears in the one recorded message.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].find("abc"), std::string::npos);
  // The page-width item; the buttons step by a quarter.
  form_->ZoomCB->setCurrentIndex(6);
  // Called directly so the item chosen by setCurrentIndex takes effect. Index 6 is the page-width
  // entry.
  form_->ZoomBoxChanged();
  EXPECT_EQ(form_->Preview->ZoomMode(), zmPageWidth);
  form_->Preview->SetZoom(1);
  // From a zoom of 1, plus gives 1.25. The two minus clicks then give 1.25 − 0.25 − 0.25 = 0.75.
  form_->ZoomPlusB->click();
  EXPECT_DOUBLE_EQ(form_->Preview->Zoom(), 1.25);
  form_->ZoomMinusB->click();
  form_->ZoomMinusB->click();
  EXPECT_DOUBLE_EQ(form_->Preview->Zoom(), 0.75);
}

TEST_F(PreviewFormTest, NavigationButtonsPageBoxAndStatusText) {
  Show(12);
  EXPECT_EQ(Panel(0), QString::fromUtf8("页 1 / 12"));
  form_->NextB->click();
  form_->NextB->click();
  EXPECT_EQ(Panel(0), QString::fromUtf8("页 3 / 12"));
  EXPECT_EQ(form_->PageE->text(), QStringLiteral("3"));
  form_->LastB->click();
  EXPECT_EQ(form_->Preview->CurrentPage(), 12);
  form_->PageE->setFocus();
  form_->PageE->selectAll();
  QTest::keyClicks(form_->PageE, "5");
  QTest::keyClick(form_->PageE, Qt::Key_Return);
  EXPECT_EQ(form_->Preview->CurrentPage(), 5);
  form_->PageE->selectAll();
  // A page past the end is clamped to the last page, 12.
  QTest::keyClicks(form_->PageE, "999");
  QTest::keyClick(form_->PageE, Qt::Key_Return);
  EXPECT_EQ(form_->Preview->CurrentPage(), 12);
  form_->FirstB->click();
  EXPECT_EQ(form_->Preview->CurrentPage(), 1);
}

TEST_F(PreviewFormTest, StatusShowsTheFirstPassWhileADoublePassReportBuilds) {
  // With passes at 2, the fixture's OnBeginDoc turns on DoublePass. The hook records panel 0 only
  // while FinalPass is false, that is, during the first pass.
  passes = 2;
  std::vector<QString> firstPass;
  BeforeBand = [&](int) {
    if (!report_->Engine().FinalPass) firstPass.push_back(Panel(0));
  };
  Show(12);
  ASSERT_FALSE(firstPass.empty());
  // The page count of the first pass after the pages it produced so far.
  EXPECT_TRUE(firstPass.back().startsWith(QString::fromUtf8("第一次处理过程: 页 ")));
  EXPECT_EQ(form_->Preview->PageCount(), 12);
  form_->Preview->GoToPage(3);
  // Once the build is done, the status returns to the plain "page of total" form, with the final
  // count.
  EXPECT_EQ(Panel(0), QString::fromUtf8("页 3 / 12"));
}

TEST_F(PreviewFormTest, RightMenuHasDrillEntriesOnlyWithDrillDownGroups) {
  Show(2);
  form_->UpdateControls();
  EXPECT_FALSE(form_->CollapseMI->isVisible());
  EXPECT_FALSE(form_->ExpandMI->isVisible());
  // The toolbar's commands are in the menu, with their hints as captions.
  QStringList texts;
  for (QAction* a : form_->RightMenu->actions()) texts << a->text();
  EXPECT_TRUE(texts.contains(QString::fromUtf8("打印")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("寻找")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("放大")));
  // The first-page command follows the second separator of the toolbar, so it is not copied into
  // the menu.
  EXPECT_FALSE(texts.contains(QString::fromUtf8("首页")));  // past the second separator

  // Adds a drill-down group header to the template's page. UpdateControls then finds a drill-down
  // group and shows the collapse and expand items.
  auto* header = new TrvlGroupHeader(static_cast<TrvlReportPage*>(report_->FindObject("Page1")));
  header->SetName("GroupHeader1");
  header->DrillDown = true;
  form_->UpdateControls();
  EXPECT_TRUE(form_->CollapseMI->isVisible());
  EXPECT_TRUE(form_->ExpandMI->isVisible());
  // Expand all marks every drill-down group and rebuilds.
  const int before = runs;
  form_->ExpandMI->trigger();
  // Expanding rebuilds the report once. passes is 1 here, so OnBeginDoc fires exactly once.
  EXPECT_EQ(runs, before + 1);
  EXPECT_TRUE(static_cast<TrvlGroupHeader*>(report_->FindObject("GroupHeader1"))->ExpandDrillDown);
}

TEST_F(PreviewFormTest, ClosingWhileBuildingStopsTheBuildThenCloses) {
  // 500 records give a build long enough to be interrupted at record 30.
  SetNames(500);
  form_->InitForm(*report_);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  bool closedDuringBuild = false;
  QString cancelText;
  BeforeBand = [&](int i) {
    if (i == 30) {
      cancelText = form_->CancelB->text();
      // A close asked for during a build leaves the window visible. Meanwhile the cancel button
      // reads "取消" instead of the close caption.
      form_->close();  // refused for now: the build is asked to stop
      closedDuringBuild = !form_->isVisible();
    }
  };
  form_->BuildNow();
  EXPECT_EQ(cancelText, QString::fromUtf8("取消"));
  EXPECT_FALSE(closedDuringBuild);
  EXPECT_TRUE(report_->Terminated());
  EXPECT_LT(form_->Preview->PageCount(), 500);
  // The deferred close happens only after the stopped build returns and the event loop runs. The
  // short wait gives it that chance.
  QTest::qWait(20);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Preview->Building());
  // Esc during a build cancels it instead of closing.
  form_ = std::make_unique<TrvlPreviewForm>();
  form_->InitForm(*report_);
  form_->show();
  // The report's pages are cleared so the count checked below holds only the pages of this second
  // build.
  report_->PreviewPages().Clear();
  BeforeBand = [&](int i) {
    if (i == 10) QTest::keyClick(form_.get(), Qt::Key_Escape);
  };
  form_->BuildNow();
  // Esc arrives while record 10 is read. That page is still finished, giving pages for records 0
  // to 10, which is 11. The window stays open.
  EXPECT_EQ(form_->Preview->PageCount(), 11);
  EXPECT_TRUE(form_->isVisible());
  // The close caption comes back once the build is no longer running.
  EXPECT_EQ(Panel(1), QString::fromUtf8("已取消生成，只有前 11 页")) << "a cut-short report says so";
  EXPECT_EQ(form_->CancelB->text(), QString::fromUtf8("关闭(&X)"));
}

TEST_F(PreviewFormTest, FullScreenHidesBarsAndADoubleClickLeavesIt) {
  Show(2);
  // F11 enters full screen and hides both the toolbar and the status bar.
  QTest::keyClick(form_.get(), Qt::Key_F11);
  EXPECT_TRUE(form_->FullScreen());
  EXPECT_FALSE(form_->ToolBar->isVisible());
  EXPECT_FALSE(form_->StatusBar->isVisible());
  // A double click on the page workspace leaves full screen and shows the bars again.
  QTest::mouseDClick(form_->Preview->Workspace()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(form_->FullScreen());
  EXPECT_TRUE(form_->ToolBar->isVisible());
}

// An export says when it is done, and the word stays while the pointer
// moves over the pages; a new build forgets it.
TEST_F(PreviewFormTest, ExportSaysWhenItIsDone) {
  Show(2);
  struct Recorder : TrvlCustomExportFilter {
    std::string_view ClassName() const override { return "TrvlRecordExport"; }
    std::string Description() const override { return "record"; }
    bool WholePages() const override { return true; }
    bool Start() override { return true; }
    // WholePages is true, so the exporter is handed whole pages. Here each page only increments
    // the count, which makes 2 for this two-page report.
    void ExportPage(TrvlCustomPreviewPages&, int) override { ++pages; }
    void Finish() override {}
    int pages = 0;
  } recorder;
  // ShowDialog false exports at once, with no export dialog, so no modal window blocks the test.
  recorder.ShowDialog = false;
  EXPECT_TRUE(form_->Preview->ExportReport(recorder));
  EXPECT_EQ(recorder.pages, 2);
  // With no file name, the notice only says the export is done. With one, it names the file.
  EXPECT_EQ(Panel(1), QString::fromUtf8("导出完成"));
  recorder.FileName = "/tmp/证书.pdf";
  EXPECT_TRUE(form_->Preview->ExportReport(recorder));
  EXPECT_EQ(Panel(1), QString::fromUtf8("已导出到 /tmp/证书.pdf"));
  QWidget* viewport = form_->Preview->Workspace()->viewport();
  QTest::mouseMove(viewport, viewport->rect().center());
  // Moving the pointer over the pages would normally update the status. The export notice must
  // survive two moves.
  QTest::mouseMove(viewport, viewport->rect().center() + QPoint(3, 3));
  EXPECT_EQ(Panel(1), QString::fromUtf8("已导出到 /tmp/证书.pdf"));
  form_->BuildNow();
  EXPECT_EQ(Panel(1), QString());
}

// One file per record from the preview: the export dialog's choice and name
// pattern, the report built again (here in two passes, of which only the last
// counts) and each person's page in a file of their own; names met again are
// numbered. The pictures filter takes its resolution from the same dialog.
TEST_F(PreviewFormTest, ExportOneFilePerRecordThroughTheDialog) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  passes = 2;
  SetNames(3);
  // The third record repeats the first name. The per-record export must therefore number it, which
  // gives 名1_2.png.
  names_[2] = "名1";
  form_->InitForm(*report_);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->BuildNow();
  ASSERT_EQ(report_->PreviewPages().Count(), 3);
  // Installs the print and export dialogs, so ExportReport opens a TrvlExportDialog. The dialogs
  // are removed at the end of the test.
  InstallPrintDialogs();
  const QString pattern = dir.path() + QStringLiteral("/证书/[<rvlDBDataset1.\"姓名\">].png");
  bool seen = false;
  // The dialog runs modally inside ExportReport, so a timer polls every 10 ms for it. The timer
  // stops after the first find so the dialog is filled in only once. Parenting it to the form ties
  // its lifetime to the window.
  auto* timer = new QTimer(form_.get());
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TrvlExportDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    seen = true;
    // The name-pattern box is disabled until one-file-per-record is chosen. Choosing it disables
    // the single file-name box instead.
    EXPECT_FALSE(dialog->PatternE->isEnabled());
    dialog->PerRecordCB->click();
    EXPECT_TRUE(dialog->PatternE->isEnabled());
    EXPECT_FALSE(dialog->FileE->isEnabled());
    // The certificate's data source gives the default pattern.
    EXPECT_TRUE(dialog->PatternE->text().endsWith(QStringLiteral("/[<rvlDBDataset1.\"姓名\">].png")))
        << dialog->PatternE->text().toStdString();
    dialog->PatternE->setText(pattern);
    ASSERT_NE(dialog->ResolutionE, nullptr);
    // 20 dpi is set so the size of the written pictures is small and easy to predict.
    dialog->ResolutionE->setValue(20);
    dialog->accept();
  });
  timer->start(10);
  TrvlImageExport images(TrvlImageExport::ifPNG);
  const int runsBefore = runs;
  EXPECT_TRUE(form_->Preview->ExportReport(images));
  EXPECT_TRUE(seen);
  // The per-record export builds the report again once. OnBeginDoc counts one run for it, though
  // that build has two passes.
  EXPECT_EQ(runs, runsBefore + 1);
  for (const char* name : {"名1.png", "名2.png", "名1_2.png"}) {
    const QImage image(dir.path() + QStringLiteral("/证书/") + QString::fromUtf8(name));
    EXPECT_FALSE(image.isNull()) << name;
    // 340 mm is 340 / 25.4 ≈ 13.386 inches. At 20 dpi that is ≈ 267.7 pixels, rounded to 268.
    EXPECT_EQ(image.width(), 268) << name;  // 340 mm at 20 dpi
  }
  EXPECT_EQ(QDir(dir.path() + QStringLiteral("/证书")).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(Panel(1), QString::fromUtf8("已导出 3 个文件"));
  // The preview still holds its 3 pages after the export's own build.
  EXPECT_EQ(report_->PreviewPages().Count(), 3);
  RemovePrintDialogs();
}

// Shown modally, as the certificate tool shows it: full screen and back keep
// the window up and the modal run going, which ends only when the window is
// closed.
TEST_F(PreviewFormTest, FullScreenKeepsTheModalRun) {
  SetNames(2);
  form_->InitForm(*report_);
  struct Seen {
    bool visible, fullScreen, stateFull;
  };
  std::vector<Seen> seen;
  auto note = [&] {
    seen.push_back({form_->isVisible(), form_->FullScreen(), (form_->windowState() & Qt::WindowFullScreen) != 0});
  };
  // singleShot(0) fires only once exec below has started the modal loop. The nested 20 ms shots
  // give the window state time to settle between snapshots.
  QTimer::singleShot(0, form_.get(), [&] {
    QTest::keyClick(form_.get(), Qt::Key_F11);
    note();
    QTimer::singleShot(20, form_.get(), [&] {
      note();
      form_->FullScreenBtn->click();
      note();
      QTimer::singleShot(20, form_.get(), [&] {
        note();
        // done(42) ends the modal run with a code that only this call can produce. An exec that
        // stopped earlier would return something else.
        form_->done(42);
      });
    });
  });
  EXPECT_EQ(form_->exec(), 42) << "the modal run ended before the window was closed";
  ASSERT_EQ(seen.size(), 4u);
  // The window stays visible in all four snapshots. Entering and leaving full screen must not
  // close the modal window.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen[i].visible) << i;
  EXPECT_TRUE(seen[0].fullScreen && seen[0].stateFull);
  EXPECT_TRUE(seen[1].fullScreen && seen[1].stateFull);
  EXPECT_FALSE(seen[2].fullScreen || seen[2].stateFull);
  EXPECT_FALSE(seen[3].fullScreen || seen[3].stateFull);
  // isVisibleTo checks the toolbar relative to the form, which restores the toolbar after full
  // screen.
  EXPECT_TRUE(form_->ToolBar->isVisibleTo(form_.get()));
}

// ------------------------------------------------------------------ the report's hooks

TEST_F(PreviewFormTest, ShowReportOpensTheWindowAndBuildsIntoIt) {
  // Installs the preview windows used by the report's ShowReport. They are removed at the end of
  // the test.
  InstallPreviewWindows();
  SetNames(7);
  report_->PreviewOptions.Modal = true;
  int shownPages = -1, pagesWhenShown = -1;
  bool visibleWhileBuilding = false;
  // A visible preview form found at record 3 shows the window opens before the build ends.
  BeforeBand = [&](int i) {
    if (i == 3)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TrvlPreviewForm*>(w); f && f->isVisible()) visibleWhileBuilding = true;
  };
  // The modal window closes itself once the build has finished.
  QTimer closer;
  closer.setInterval(10);
  // ShowReport runs a modal loop and does not return until the window closes. This timer closes
  // the window, but only once the build has finished with pages. It records the page count at
  // first sight and the page being shown.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TrvlPreviewForm*>(w); f && f->isVisible() && !f->Preview->Building() &&
                                                         f->Preview->PageCount() > 0) {
        if (pagesWhenShown < 0) pagesWhenShown = f->Preview->PageCount();
        shownPages = f->Preview->CurrentPage();
        f->close();
      }
  });
  closer.start();
  report_->ShowReport();
  closer.stop();
  EXPECT_TRUE(visibleWhileBuilding);
  EXPECT_EQ(pagesWhenShown, 7);
  EXPECT_EQ(shownPages, 1);
  // The window is gone and the report no longer points at its preview.
  EXPECT_EQ(report_->PreviewControl(), nullptr);
  UninstallPreviewWindows();
}

TEST_F(PreviewFormTest, OldStyleProgressShowsTheProgressWindowAndCancels) {
  InstallPreviewWindows();
  SetNames(50);
  // With OldStyleProgress, the build reports through a separate TrvlProgress window.
  report_->OldStyleProgress = true;
  QString message;
  bool shown = false;
  BeforeBand = [&](int i) {
    if (i != 5) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<TrvlProgress*>(w); p && p->isVisible()) {
        shown = true;
        message = p->LMessage->text();
        p->CancelB->click();
      }
  };
  report_->ShowReport();  // cancelled: nothing is shown afterwards
  EXPECT_TRUE(shown);
  // The message shown while the record at index 5 is read.
  EXPECT_EQ(message, QString::fromUtf8("准备页 5"));
  // The window's cancel reaches the report at the next page: the page begun
  // then is the last one.
  EXPECT_EQ(report_->PreviewPages().Count(), 7);
  EXPECT_EQ(report_->PreviewControl(), nullptr);
  UninstallPreviewWindows();
}

// ------------------------------------------------------------------ dialogs

TEST(PreviewDialogs, SearchDialogRemembersTheConfirmedText) {
  // LastText is static and outlives a dialog. It is cleared so text from earlier tests cannot
  // prefill the box.
  TrvlSearchDialog::LastText() = "";
  std::string text;
  bool cs = false, top = false;
  // Ask runs the dialog modally, so the dialog is driven from a zero-delay timer. An ASSERT inside
  // the lambda leaves only the lambda.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TrvlSearchDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("寻找文本"));
    d->TextE->setText(QString::fromUtf8("证书"));
    d->CaseCB->setChecked(true);
    d->TopCB->setChecked(true);
    d->OkB->click();
  });
  ASSERT_TRUE(TrvlSearchDialog::Ask(nullptr, text, cs, top));
  EXPECT_EQ(text, "证书");
  EXPECT_TRUE(cs);
  EXPECT_TRUE(top);
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TrvlSearchDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The second dialog opens with the last confirmed text, fully selected.
    EXPECT_EQ(d->TextE->text(), QString::fromUtf8("证书"));
    EXPECT_EQ(d->TextE->selectedText(), QString::fromUtf8("证书"));
    d->CancelB->click();
  });
  // Cancel makes Ask return false.
  EXPECT_FALSE(TrvlSearchDialog::Ask(nullptr, text, cs, top));
}

TEST(PreviewDialogs, LengthsAreShownAndReadAsTheBoxesDo) {
  // A whole value is shown without decimals. Any other value is shown with two decimals, so 2.5
  // becomes "2.50".
  EXPECT_EQ(TrvlPageSettingsForm::FormatLength(21), QStringLiteral("21"));
  EXPECT_EQ(TrvlPageSettingsForm::FormatLength(2.5), QStringLiteral("2.50"));
  double v = 0;
  // Spaces around the value are ignored, and a comma counts as a decimal point.
  EXPECT_TRUE(TrvlPageSettingsForm::ReadLength(QStringLiteral(" 2,5 "), v));
  EXPECT_DOUBLE_EQ(v, 2.5);
  // Trailing characters and empty text are refused.
  EXPECT_FALSE(TrvlPageSettingsForm::ReadLength(QStringLiteral("2x"), v));
  EXPECT_FALSE(TrvlPageSettingsForm::ReadLength(QString(), v));
}

TEST_F(PreviewFormTest, PageSettingsDialogWritesThePageOnOkOnly) {
  auto* page = static_cast<TrvlReportPage*>(report_->FindObject("Page1"));
  const double width = page->PaperWidth(), height = page->PaperHeight();
  {
    TrvlPageSettingsForm dialog(nullptr, *report_, *page);
    // The width box shows a tenth of the page's PaperWidth value.
    EXPECT_EQ(dialog.WidthE->text(), TrvlPageSettingsForm::FormatLength(width / 10));
    EXPECT_TRUE(dialog.LandscapeRB->isChecked());
    // A value typed into a box is not written when the dialog is rejected. LeftMargin keeps its
    // 10.
    dialog.MarginLeftE->setText(QStringLiteral("1,5"));
    dialog.reject();
  }
  EXPECT_EQ(page->LeftMargin, 10);
  {
    TrvlPageSettingsForm dialog(nullptr, *report_, *page);
    dialog.MarginLeftE->setText(QStringLiteral("1,5"));
    dialog.MarginTopE->setText(QStringLiteral("x"));
    // Apply checks every box before writing. A bad top margin gives one message and leaves the
    // left margin unwritten too.
    EXPECT_FALSE(dialog.Apply());  // a message, nothing written
    EXPECT_EQ(page->LeftMargin, 10);
    ASSERT_EQ(messages_.shown.size(), 1u);
    dialog.MarginTopE->setText(QStringLiteral("2"));
    EXPECT_TRUE(dialog.Apply());
  }
  // "1,5" in the box becomes 15 in LeftMargin, and "2" becomes a TopMargin of 20. That is ten
  // times the typed value, the same factor as the width box above.
  EXPECT_DOUBLE_EQ(page->LeftMargin, 15);
  EXPECT_DOUBLE_EQ(page->TopMargin, 20);
  // The paper size is left unchanged by Apply.
  EXPECT_DOUBLE_EQ(page->PaperWidth(), width);
  EXPECT_DOUBLE_EQ(page->PaperHeight(), height);
}

TEST(PreviewDialogs, ProgressWindowCancelAndDisabledOwner) {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  // The owner is made the active window, because the progress window disables the window active
  // when it is made.
  QApplication::setActiveWindow(&owner);
  {
    TrvlProgress progress;
    EXPECT_FALSE(owner.isEnabled());
    progress.Execute(10, "准备页 1", true, true);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.size(), QSize(271, 101));
    // With both flags true, the window has a fixed size of 271×101 and the message sits at y 15.
    EXPECT_EQ(progress.LMessage->y(), 15);
    progress.SetPosition(4);
    EXPECT_EQ(progress.Bar->value(), 4);
    progress.Execute(0, "x", false, false);
    // With both flags false, the message moves down to y 35 and the cancel button is hidden. The
    // last flag alone brings the button back for the click below.
    EXPECT_EQ(progress.LMessage->y(), 35);
    EXPECT_FALSE(progress.CancelB->isVisible());
    progress.Execute(0, "x", false, true);
    progress.CancelB->click();
    // Cancel sets Terminated, hides the window and enables the owner again.
    EXPECT_TRUE(progress.Terminated);
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(owner.isEnabled());
  }
  // The owner stays enabled after the progress window is destroyed.
  EXPECT_TRUE(owner.isEnabled());
}

}  // namespace

namespace {

// Pictures of the window for a person to look at: written only when
// LUMENO_SCREENSHOT_DIR names a folder (run under Xvfb for real windows).
TEST_F(PreviewFormTest, Screenshots) {
  const QString dir = qEnvironmentVariable("LUMENO_SCREENSHOT_DIR");
  // Skipped unless the variable names a folder to write into.
  if (dir.isEmpty()) GTEST_SKIP() << "LUMENO_SCREENSHOT_DIR is not set";
  // Each name read also becomes an outline entry, calling LevelUp after each AddItem. This fills
  // the outline panel pictured below.
  BeforeBand = [this](int i) {
    report_->Outline().AddItem(names_[static_cast<size_t>(i)], 0);
    report_->Outline().LevelUp();
  };
  names_ = {"张三", "李四", "王五", "赵六", "孙七", "周八"};
  // Set directly because these names are not the numbered ones that SetNames makes.
  names_source_.RangeEndCount = static_cast<int>(names_.size());
  form_->InitForm(*report_);
  form_->resize(1200, 800);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->BuildNow();
  auto save = [&](const char* name) {
    QApplication::processEvents();
    QTest::qWait(50);
    form_->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name));
  };
  save("preview-100.png");
  // Index 7 of the zoom box is applied the same way as the page-width item in the zoom test.
  form_->ZoomCB->setCurrentIndex(7);
  form_->ZoomBoxChanged();
  save("preview-wholepage.png");
  form_->Preview->SetZoom(0.25);
  save("preview-manypages.png");
  form_->OutlineB->click();
  form_->Preview->SetZoom(0.5);
  save("preview-outline.png");
  form_->ThumbB->click();
  save("preview-thumbnails.png");
  form_->Preview->StartSearch("李四", false, true);
  form_->Preview->SetZoom(1);
  form_->Preview->StartSearch("李四", false, true);
  save("preview-found.png");

  TrvlSearchDialog search(nullptr);
  search.TextE->setText(QString::fromUtf8("证书"));
  search.show();
  QTest::qWait(50);
  search.grab().save(dir + "/search-dialog.png");
  // The settings dialog is opened on the first built preview page, not on the template's page.
  TrvlPageSettingsForm settings(nullptr, *report_, *Pages().GetPage(0));
  settings.show();
  QTest::qWait(50);
  settings.grab().save(dir + "/page-settings.png");
  TrvlProgress progress(nullptr);
  progress.Execute(100, "准备页 5000", true, true);
  // 50 of 100 shows a half-full bar in the picture.
  progress.SetPosition(50);
  QTest::qWait(50);
  progress.grab().save(dir + "/progress.png");
  progress.hide();

  // 10,000 names building into the window: a picture while it runs.
  form_->close();
  form_ = std::make_unique<TrvlPreviewForm>();
  // The old window is closed and the preview pages cleared, so the second build starts empty.
  // BeforeBand is replaced, so this run adds no outline entries.
  report_->PreviewPages().Clear();
  SetNames(10000);
  BeforeBand = [&](int i) {
    // The pictures are taken partway through the build, at record 4000. Page 1200 is already built
    // by then, so the jump to it can be shown.
    if (i == 4000) {
      form_->grab().save(dir + "/building-10000.png");
      form_->Preview->GoToPage(1200);
      QApplication::processEvents();
      form_->grab().save(dir + "/building-10000-scrolled.png");
    }
  };
  form_->InitForm(*report_);
  form_->resize(1200, 800);
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  form_->BuildNow();
  save("built-10000.png");
}

}  // namespace
