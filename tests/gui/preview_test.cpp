// The preview control on the offscreen platform: layout numbers, zoom,
// paging, clicks over built objects, search, page editing and building into
// the control while it is on screen. Pages come from the stand-in layout of
// preview_fixture.h.
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "preview_fixture.h"
#include "rvlExportFilter.h"
#include "rvlEngineIntf.h"
#include "rvlPreview.h"

namespace {

// ------------------------------------------------------------------ page list

TEST(PreviewPageList, RowsCentreAndShare) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> sizes;  // width, height at zoom 1
    int available;
    std::vector<QPoint> offsets;
    int maxWidth;
  };
  const std::vector<Case> cases = {
      // One page narrower than the space: 0 + (1000 - 510 + 10) div 2 + 10.
      {"centred", {{500, 700}}, 1000, {{260, 10}}, 510},
      // Two that fit with their gaps share a row; the row is as tall as the
      // taller page.
      {"two in a row", {{400, 500}, {400, 700}, {400, 500}}, 1000, {{105, 10}, {515, 10}, {310, 720}}, 820},
      // A page wider than the space still takes a row of its own.
      {"too wide", {{1200, 100}, {300, 100}}, 1000, {{10, 10}, {360, 120}}, 1210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrvlPageList list;
    for (auto [w, h] : c.sizes) list.AddPageItem(w, h, 1.0);
    list.CalcPageBounds(c.available);
    ASSERT_EQ(list.Count(), static_cast<int>(c.offsets.size()));
    for (int i = 0; i < list.Count(); ++i)
      EXPECT_EQ(QPoint(list.Items[i].OffsetX, list.Items[i].OffsetY), c.offsets[i]) << i;
    EXPECT_EQ(list.MaxWidth, c.maxWidth);
  }
}

TEST(PreviewPageList, FindsPagesByPosition) {
  TrvlPageList list;
  for (int i = 0; i < 5; ++i) list.AddPageItem(500, 1000, 1.0);
  list.CalcPageBounds(600);  // one page per row: tops 10, 1020, 2030 ...
  EXPECT_EQ(list.FindPageAt(0, 0), 0);
  // While scrolling, a page is current once its top is within a fifth of
  // its height below the view's top.
  EXPECT_EQ(list.FindPageAt(1020 - 200, 0), 1);
  EXPECT_EQ(list.FindPageAt(1020 - 201, 0), 0);
  // With a point: the page containing it, else the row's page.
  EXPECT_EQ(list.FindPageAt(1500, list.Items[1].OffsetX + 5), 1);
  EXPECT_EQ(list.FindPageAt(99999, 0), 4);
  TrvlPageList empty;
  EXPECT_EQ(empty.FindPageAt(50, 0), 0);
  // Outside the list: an A4 frame at the zoom, centred when it fits.
  EXPECT_EQ(empty.PageBounds(0, 1000, 1.0, false), QRect(QPoint(103, 10), QPoint(897, 1133)));
  EXPECT_EQ(empty.PageBounds(0, 500, 1.0, false).left(), 10);
}

// ------------------------------------------------------------------ the control

class PreviewTest : public PreviewReportTest {
 protected:
  void SetUp() override {
    PreviewReportTest::SetUp();
    preview_ = std::make_unique<TrvlPreview>();
    preview_->resize(900, 700);
    preview_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview_.get()));
    preview_->OnPageChanged = [this](int n) { changes.push_back(n); };
    preview_->OnOpenUrl = [this](const std::string& url) { opened.push_back(url); };
  }
  void TearDown() override {
    preview_.reset();
    PreviewReportTest::TearDown();
  }
  // Builds `count` certificates into the linked control.
  void Build(int count) {
    SetNames(count);
    preview_->SetReport(report_.get());
    ASSERT_TRUE(report_->BuildReport());
    report_->ShowBuiltReport();
  }
  // Clicks the main workspace at a point of a page (pixels at zoom 1 from
  // the page's paper corner).
  void ClickOnPage(int page, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    preview_->GoToPage(page);
    QApplication::processEvents();
    TrvlPreviewWorkspace* ws = preview_->Workspace();
    QRect bounds = ws->PageBounds(page - 1).translated(-ws->OffsetX(), -ws->OffsetY());
    QPoint p(bounds.left() + static_cast<int>(at.x() * ws->Zoom), bounds.top() + static_cast<int>(at.y() * ws->Zoom));
    QTest::mouseClick(ws->viewport(), button, Qt::NoModifier, p);
    QApplication::processEvents();
  }
  // Where Memo1 sits on a built page (its middle, at zoom 1).
  QPointF Memo1Middle() {
    TrvlReportPage* page = Pages().GetPage(0);
    auto* memo = static_cast<TrvlMemoView*>(page->FindObject("Memo1"));
    return {page->LeftMargin * 3.77953 + memo->AbsLeft() + memo->Width() / 2,
            page->TopMargin * 3.77953 + memo->AbsTop() + memo->Height() / 2};
  }

  std::unique_ptr<TrvlPreview> preview_;
  std::vector<int> changes;
  std::vector<std::string> opened;
  RecordingMessages messages_;
};

TEST_F(PreviewTest, ShowsBuiltPagesAndDrawsOnlyVisibleOnes) {
  Build(30);
  EXPECT_EQ(preview_->PageCount(), 30);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  EXPECT_EQ(preview_->Workspace()->PageList.Count(), 30);
  preview_->Workspace()->PagesDrawn = 0;
  preview_->Workspace()->viewport()->repaint();
  // A landscape certificate at 100% in a 900-pixel control: one page per
  // row, so one or two pages are visible, never all thirty.
  EXPECT_GE(preview_->Workspace()->PagesDrawn, 1);
  EXPECT_LE(preview_->Workspace()->PagesDrawn, 2);
  QImage shot = preview_->Workspace()->viewport()->grab().toImage();
  // Grey around the page, white paper, and the page's text in between.
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(0x80, 0x80, 0x80));
  QRect page = preview_->Workspace()->PageBounds(0);
  EXPECT_EQ(shot.pixelColor(page.left() + 3, page.top() + 3), QColor(Qt::white));
}

// A page painted once is drawn straight onto the view; painted again it is
// kept as an image. The two ways give the same picture.
TEST_F(PreviewTest, FirstPaintingAndTheCachedImageShowTheSamePage) {
  Build(5);
  preview_->GoToPage(3);
  QApplication::processEvents();
  QWidget* view = preview_->Workspace()->viewport();
  preview_->Workspace()->ClearImageCache();
  const QImage direct = view->grab().toImage();
  const QImage cached = view->grab().toImage();  // makes the images
  const QImage again = view->grab().toImage();   // shows them
  ASSERT_EQ(direct.size(), again.size());
  int differing = 0;
  for (int y = 0; y < direct.height(); ++y)
    for (int x = 0; x < direct.width(); ++x) differing += direct.pixel(x, y) != again.pixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(cached, again);
  // The name of page 3 is on the picture: dark pixels inside the page.
  const QRect page = preview_->Workspace()->PageBounds(2).translated(0, -preview_->Workspace()->OffsetY());
  int dark = 0;
  for (int y = std::max(0, page.top()); y < std::min(direct.height(), page.bottom()); ++y)
    for (int x = std::max(0, page.left()); x < std::min(direct.width(), page.right()); ++x)
      dark += qGray(direct.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);
}

TEST_F(PreviewTest, ZoomFloorsAndModes) {
  Build(3);
  preview_->SetZoom(0.1);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), 0.25);
  EXPECT_EQ(preview_->ZoomMode(), zmDefault);
  // Ctrl+wheel steps by a tenth and never below 0.3.
  preview_->SetZoom(0.35);
  preview_->WheelAction(-120, false, true);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), 0.3);
  preview_->WheelAction(-120, false, true);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), 0.3);
  preview_->WheelAction(120, false, true);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), 0.4);
  // The real wheel with Ctrl over the workspace.
  QWheelEvent wheel(QPointF(50, 50), preview_->Workspace()->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(preview_->Workspace()->viewport(), &wheel);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), 0.5);

  const TrvlPageSize size = Pages().GetPageSize(0);
  TrvlPreviewWorkspace* ws = preview_->Workspace();
  const int usableW = ws->width() - ws->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 26;
  preview_->SetZoomMode(zmPageWidth);
  EXPECT_DOUBLE_EQ(preview_->Zoom(), static_cast<double>(usableW) / size.Width);
  preview_->SetZoomMode(zmWholePage);
  const double whole = preview_->Zoom();
  EXPECT_LE(whole * size.Height, ws->height());
  EXPECT_LE(whole * size.Width, ws->width());
  // A window too small to show anything keeps the zoom it had.
  preview_->resize(10, 10);
  QApplication::processEvents();
  preview_->SetZoomMode(zmWholePage);
  EXPECT_GT(preview_->Zoom(), 0);
  preview_->SetZoomMode(zmPageWidth);
  EXPECT_GT(preview_->Zoom(), 0);
}

TEST_F(PreviewTest, PagingWithCommandsKeysAndScrolling) {
  Build(10);
  changes.clear();
  preview_->GoToPage(99);
  EXPECT_EQ(preview_->CurrentPage(), 10);
  preview_->GoToPage(-5);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  EXPECT_EQ(changes, (std::vector<int>{10, 1}));
  QWidget* ws = preview_->Workspace();
  ws->setFocus();
  QTest::keyClick(ws, Qt::Key_End);
  EXPECT_EQ(preview_->CurrentPage(), 10);
  QTest::keyClick(ws, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(preview_->CurrentPage(), 9);
  QTest::keyClick(ws, Qt::Key_Home);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  // The page's top stands 10 pixels below the view's top.
  preview_->GoToPage(4);
  EXPECT_EQ(preview_->Workspace()->OffsetY(), preview_->Workspace()->PageBounds(3).top() - 10);
  // Scrolling makes the page in view the current one.
  preview_->Workspace()->SetVertPosition(preview_->Workspace()->PageBounds(6).top());
  EXPECT_EQ(preview_->CurrentPage(), 7);
  const int before = preview_->Workspace()->OffsetY();
  QTest::keyClick(ws, Qt::Key_Down);
  EXPECT_EQ(preview_->Workspace()->OffsetY(), before + 8);
  QTest::keyClick(ws, Qt::Key_PageDown);
  EXPECT_EQ(preview_->Workspace()->OffsetY(), before + 308);
}

TEST_F(PreviewTest, ClicksOnLinksGoToPagesAnchorsAndOnlyWebAddresses) {
  struct Case {
    std::string url;
    int expectedPage;
    std::vector<std::string> opened;
  };
  const std::vector<Case> cases = {
      {"@3", 3, {}},
      {"@99", 10, {}},   // clamped to the last page
      {"@abc", 2, {}},   // no number: no jump
      {"#Total", 7, {}},
      {"#Missing", 2, {}},
      {"https://example.org/a", 2, {"https://example.org/a"}},
      {"mailto:a@example.org", 2, {"mailto:a@example.org"}},
      // Never handed to the desktop: files, programs, other schemes.
      {"/bin/sh", 2, {}},
      {"file:///etc/passwd", 2, {}},
      {"javascript:alert(1)", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SetUp();
    Memo("Memo1")->URL = c.url;
    // An anchor 40 pixels down the seventh page.
    BeforeBand = [this](int i) {
      if (i != 6) return;
      TrvlCustomEngine& engine = report_->Engine();
      const double y = engine.CurY;
      engine.CurY = 40;
      report_->PreviewPages().AddAnchor("Total");
      engine.CurY = y;
    };
    Build(10);
    opened.clear();
    ClickOnPage(2, Memo1Middle());
    EXPECT_EQ(preview_->CurrentPage(), c.expectedPage);
    EXPECT_EQ(opened, c.opened);
    if (c.url == "#Total") {
      // The view scrolls to the anchor's place on its page.
      TrvlReportPage* p = Pages().GetPage(6);
      const int y = preview_->Workspace()->PageBounds(6).top() +
                    static_cast<int>(std::lround((p->TopMargin * 3.77953 + 40) * preview_->Zoom())) - 10;
      EXPECT_EQ(preview_->Workspace()->OffsetY(), std::min(y, preview_->Workspace()->verticalScrollBar()->maximum()));
    }
    TearDown();
  }
  SetUp();
}

TEST_F(PreviewTest, HoverShowsTheHandOverLinksAndTheStatusText) {
  Memo("Memo1")->URL = "@2";
  Build(3);
  std::vector<std::pair<std::string, bool>> status;
  preview_->OnStatusText = [&](const std::string& t, bool hint) { status.emplace_back(t, hint); };
  const QPointF m = Memo1Middle();
  const double z = preview_->Zoom();
  TrvlPointerResult over = preview_->PointerAction(0, static_cast<int>(m.x() * z), static_cast<int>(m.y() * z),
                                                   false, false, Qt::NoButton);
  EXPECT_EQ(over.Cursor, Qt::PointingHandCursor);
  EXPECT_EQ(over.Link, "@2");
  EXPECT_EQ(status.back(), (std::pair<std::string, bool>{"@2", false}));
  TrvlPointerResult away = preview_->PointerAction(0, 2, 2, false, false, Qt::NoButton);
  EXPECT_EQ(away.Cursor, Qt::ArrowCursor);
  EXPECT_EQ(preview_->CurrentPage(), 1);  // hovering never navigates
}

TEST_F(PreviewTest, DrillDownHeaderTogglesAndRebuilds) {
  // A drill-down group per name, each on its own page; the certificate band
  // shows only under an opened group.
  auto* page = static_cast<TrvlReportPage*>(report_->FindObject("Page1"));
  auto* header = new TrvlGroupHeader(page);
  header->SetName("GroupHeader1");
  header->DrillDown = true;
  header->StartNewPage = true;
  header->Condition = "<rvlDBDataset1.\"姓名\">";
  header->SetBounds(0, 0, 500, 40);
  auto* band = static_cast<TrvlBand*>(report_->FindObject("MasterData1"));
  band->SetBounds(0, 50, band->Width(), 700);
  SetNames(4);
  preview_->SetReport(report_.get());
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  report_->ShowBuiltReport();
  const int built = runs;
  TrvlReportPage* shown = Pages().GetPage(0);
  auto* g = dynamic_cast<TrvlGroupHeader*>(shown->FindObject("GroupHeader1"));
  ASSERT_NE(g, nullptr);
  const QPointF at(shown->LeftMargin * 3.77953 + g->AbsLeft() + 10, shown->TopMargin * 3.77953 + g->AbsTop() + 10);
  const double z = preview_->Zoom();
  EXPECT_EQ(preview_->PointerAction(0, static_cast<int>(at.x() * z), static_cast<int>(at.y() * z), false, false,
                                    Qt::NoButton)
                .Cursor,
            Qt::PointingHandCursor);
  ClickOnPage(1, at);
  EXPECT_EQ(report_->DrillState, (std::set<std::string>{"GroupHeader1.1"}));
  EXPECT_EQ(runs, built + 1);
  EXPECT_EQ(preview_->PageCount(), 4);
  EXPECT_FALSE(preview_->Building());
  ClickOnPage(1, at);
  EXPECT_TRUE(report_->DrillState.empty());
  EXPECT_EQ(runs, built + 2);
  // The right button toggles nothing.
  ClickOnPage(1, at, Qt::RightButton);
  EXPECT_EQ(runs, built + 2);
}

TEST_F(PreviewTest, RemovePageAtTheEndAndOnOnePage) {
  Build(3);
  preview_->LastPage();
  changes.clear();
  preview_->RemovePage();
  EXPECT_EQ(preview_->PageCount(), 2);
  EXPECT_EQ(preview_->CurrentPage(), 2);
  EXPECT_FALSE(changes.empty());
  EXPECT_EQ(preview_->Workspace()->PageList.Count(), 2);
  preview_->RemovePage();
  EXPECT_EQ(preview_->PageCount(), 1);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  // The store keeps its last page.
  preview_->RemovePage();
  EXPECT_EQ(preview_->PageCount(), 1);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  preview_->InsertPage();
  EXPECT_EQ(preview_->PageCount(), 2);
}

TEST_F(PreviewTest, F3FindsTheSecondMatchOnThePageBeforeMovingOn) {
  // "荣誉" is in the title of every page and in the name on page 1 only.
  Build(3);
  SetUp();
  SetNames(3);
  names_[0] = "荣誉甲";
  preview_->SetReport(report_.get());
  ASSERT_TRUE(report_->BuildReport());
  report_->ShowBuiltReport();
  report_->PreviewOptions.Buttons = kDefaultPreviewButtons;
  preview_->OnSearchDialog = [](std::string& text, bool& cs, bool& top) {
    text = "荣誉";
    cs = false;
    top = true;
    return true;
  };
  preview_->FindText();
  EXPECT_TRUE(SearchState().Found);
  EXPECT_EQ(preview_->FoundPage(), 0);
  const int first = preview_->FoundIndex();
  QTest::keyClick(preview_->Workspace(), Qt::Key_F3);
  EXPECT_EQ(preview_->FoundPage(), 0);
  EXPECT_GT(preview_->FoundIndex(), first);
  QTest::keyClick(preview_->Workspace(), Qt::Key_F3);
  EXPECT_EQ(preview_->FoundPage(), 1);
  EXPECT_EQ(preview_->CurrentPage(), 2);
  // The match is shown inverted on its page.
  EXPECT_TRUE(preview_->Workspace()->FoundShown);
  EXPECT_GT(preview_->FoundRect().width(), 0);
  // Past the last page: "找不到文本", and the position stays.
  QTest::keyClick(preview_->Workspace(), Qt::Key_F3);
  QTest::keyClick(preview_->Workspace(), Qt::Key_F3);
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"找不到文本"}));
  EXPECT_EQ(preview_->CurrentPage(), 3);
  // Case-sensitive search of a Latin text that is not there in that case.
  messages_.shown.clear();
  preview_->StartSearch("X名", true, true);
  EXPECT_FALSE(SearchState().Found);
  EXPECT_EQ(messages_.shown.size(), 1u);
}

TEST_F(PreviewTest, OutlineAndThumbnails) {
  BeforeBand = [this](int i) {
    report_->Outline().AddItem("证书 " + std::to_string(i + 1), 20);
    report_->Outline().LevelUp();
  };
  Build(5);
  QTreeWidget* tree = preview_->OutlineTree();
  ASSERT_EQ(tree->topLevelItemCount(), 5);
  EXPECT_EQ(tree->topLevelItem(3)->text(0), QString::fromUtf8("证书 4"));
  preview_->SetOutlineVisible(true);
  QApplication::processEvents();
  EXPECT_TRUE(tree->isVisible());
  // Clicking an entry shows its page.
  QRect r = tree->visualItemRect(tree->topLevelItem(3));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  EXPECT_EQ(preview_->CurrentPage(), 4);
  // Thumbnails replace the outline; a click on one shows its page.
  preview_->SetThumbnailVisible(true);
  QApplication::processEvents();
  EXPECT_FALSE(tree->isVisible());
  TrvlPreviewWorkspace* thumbs = preview_->Thumbnails();
  ASSERT_TRUE(thumbs->isVisible());
  ASSERT_EQ(thumbs->PageList.Count(), 5);
  QRect t = thumbs->PageBounds(1).translated(-thumbs->OffsetX(), -thumbs->OffsetY());
  QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, Qt::NoModifier, t.center());
  EXPECT_EQ(preview_->CurrentPage(), 2);
}

TEST_F(PreviewTest, SavesAndOpensPreparedFilesAndSurvivesBadOnes) {
  Build(4);
  QTemporaryDir dir;
  const std::string file = dir.filePath("certs").toStdString();
  preview_->OnChooseFile = [&](bool, const std::string& filter) {
    EXPECT_NE(filter.find("*.rvp"), std::string::npos);
    return file;
  };
  preview_->SaveWithDialog();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(file + ".rvp")));
  preview_->ClearPages();
  EXPECT_EQ(preview_->PageCount(), 0);
  preview_->OnChooseFile = [&](bool, const std::string&) { return file + ".rvp"; };
  preview_->OpenWithDialog();
  EXPECT_EQ(preview_->PageCount(), 4);
  EXPECT_EQ(preview_->CurrentPage(), 1);
  EXPECT_FALSE(preview_->Frozen());
  // A file that is no prepared report: a message, not a crash; the preview
  // is thawed and on page 1.
  const std::string bad = dir.filePath("bad.rvp").toStdString();
  QFile f(QString::fromStdString(bad));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<preparedreport><previewpages><<<");
  f.close();
  preview_->OnChooseFile = [&](bool, const std::string&) { return bad; };
  preview_->Guarded([&] { preview_->OpenWithDialog(); });
  EXPECT_FALSE(preview_->Frozen());
  EXPECT_FALSE(preview_->NoticePanel()->isVisible());
  EXPECT_EQ(preview_->CurrentPage(), 1);
  preview_->Guarded([&] { preview_->OpenReportFile(dir.filePath("missing.rvp").toStdString()); });
  EXPECT_FALSE(messages_.shown.empty());
  EXPECT_FALSE(preview_->Frozen());
}

// ------------------------------------------------------------------ building into the control

TEST_F(PreviewTest, PagesAppearWhileBuildingAndTheBuildCanBeCancelled) {
  SetNames(300);
  preview_->SetReport(report_.get());
  int drawnWhileBuilding = 0, listedAt120 = 0, pageAt120 = 0;
  bool buildingSeen = false;
  preview_->Workspace()->OnPageDrawn = [&](int) {
    if (preview_->Building()) ++drawnWhileBuilding;
  };
  BeforeBand = [&](int i) {
    if (i == 120) {
      buildingSeen = preview_->Building();
      listedAt120 = preview_->Workspace()->PageList.Count();
      // The user scrolls to a page already built while the build runs.
      preview_->GoToPage(80);
      pageAt120 = preview_->CurrentPage();
    }
    if (i == 210) preview_->CancelBuild();
  };
  EXPECT_FALSE(report_->BuildReport());
  EXPECT_TRUE(buildingSeen);
  EXPECT_GT(drawnWhileBuilding, 0);
  EXPECT_GE(listedAt120, 100);
  EXPECT_EQ(pageAt120, 80);
  EXPECT_FALSE(preview_->Building());
  // Cancelled after the page being built: 211 pages, all laid out.
  EXPECT_EQ(preview_->PageCount(), 211);
  EXPECT_EQ(preview_->Workspace()->PageList.Count(), 211);
  EXPECT_EQ(preview_->Thumbnails()->PageList.Count(), 211);
}

TEST_F(PreviewTest, ControlAndReportMayGoInEitherOrder) {
  Build(2);
  report_.reset();  // the control forgets report and store
  EXPECT_EQ(preview_->Report(), nullptr);
  EXPECT_EQ(preview_->PageCount(), 0);
  preview_->Workspace()->viewport()->repaint();
  preview_->RemovePage();
  preview_->PrintReport();
  SetUp();
  Build(2);
  preview_.reset();  // the report forgets the control
  EXPECT_EQ(report_->PreviewControl(), nullptr);
  EXPECT_TRUE(report_->BuildReport());
}

TEST_F(PreviewTest, ExportGetsThePagesAndFailuresAreShown) {
  Build(3);
  // A whole-page filter that records what it is given.
  struct Recorder : TrvlCustomExportFilter {
    std::string_view ClassName() const override { return "TrvlRecordExport"; }
    std::string Description() const override { return "record"; }
    bool WholePages() const override { return true; }
    bool Start() override { return true; }
    void ExportPage(TrvlCustomPreviewPages& pages, int index) override {
      exported.push_back(index);
      shown = pages.ShownPage;
      if (fail) throw Exception("disk on fire");
    }
    void Finish() override {}
    std::vector<int> exported;
    int shown = 0;
    bool fail = false;
  } recorder;
  recorder.ShowDialog = false;
  preview_->GoToPage(2);
  preview_->ExportReport(recorder);
  EXPECT_EQ(recorder.exported, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(recorder.shown, 2);
  recorder.fail = true;
  recorder.exported.clear();
  messages_.shown.clear();
  report_->EngineOptions.NewSilentMode = simMessageBoxes;  // the failure is shown
  preview_->Guarded([&] { preview_->ExportReport(recorder); });
  ASSERT_FALSE(messages_.shown.empty());
  EXPECT_NE(messages_.shown.back().find("disk on fire"), std::string::npos);
  EXPECT_FALSE(preview_->Frozen());  // thawed although the export failed
}

TEST_F(PreviewTest, PageSetupChangesTheCurrentPageOnly) {
  Build(3);
  preview_->GoToPage(2);
  const TrvlPageSize before = Pages().GetPageSize(1);
  preview_->OnPageSettingsDialog = [](TrvlReportPage& page, bool& all) {
    page.SetOrientation(page.Orientation() == poLandscape ? poPortrait : poLandscape);
    all = false;
    return true;
  };
  preview_->EditPageSetup();
  const TrvlPageSize after = Pages().GetPageSize(1);
  EXPECT_EQ(after.Width, before.Height);
  EXPECT_EQ(after.Height, before.Width);
  EXPECT_EQ(Pages().GetPageSize(0), before);
  EXPECT_EQ(preview_->Workspace()->PageList.Items[1].Width, after.Width);
}

}  // namespace
