// Pages and bands: paper geometry, columns, alignment, child chains, kind
// numbers, and reading and writing them in templates.
#include <gtest/gtest.h>

#include <cmath>

#include "component_fixture.h"
#include "paper_fixture.h"
#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlFrame.h"
#include "rvlRecordingCanvas.h"
#include "rvlPage.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {

// Load prepends this XML declaration because the bodies given to it start at the root element.
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// Serialises the whole component tree into a memory stream and returns the bytes, so tests can
// compare templates text for text or search them for attributes.
std::string Save(TrvlComponent& c) {
  TMemoryStream s;
  c.SaveToStream(s);
  return s.Data();
}

// Reads a template from memory after putting the declaration in front of the body; read problems
// are expected in the report's Errors rather than as exceptions, as the later template test shows.
void Load(TrvlComponent& c, const std::string& body) {
  TMemoryStream s(kHeader + body);
  c.LoadFromStream(s);
}

// Tests that install a default paper source rely on this tear-down to remove it, so pages made by
// later tests start from A4 again; it runs before the base fixture's tear-down.
class PageTest : public ComponentTest {
 protected:
  void TearDown() override {
    SetDefaultPaperSource(nullptr);
    ComponentTest::TearDown();
  }
};

// Pixel sizes are millimetres times 3.77953, rounded: 210 x 3.77953 = 793.7 gives 794, and 297 x
// 3.77953 = 1122.5 gives 1123.
TEST_F(PageTest, NewPageIsA4Portrait) {
  TrvlReportPage page;
  EXPECT_EQ(page.PaperSize(), 9);
  EXPECT_EQ(page.Orientation(), poPortrait);
  EXPECT_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.PaperHeight(), 297);
  EXPECT_EQ(page.Width(), 794);
  EXPECT_EQ(page.Height(), 1123);
  EXPECT_EQ(page.LeftMargin + page.RightMargin + page.TopMargin + page.BottomMargin, 0);
  EXPECT_EQ(page.PageCount(), 1);
  EXPECT_EQ(page.ClassDescription(), "报表页面");
}

// Landscape swaps the paper's sides and turns the margins a quarter: the new left is the old top
// (30), top the old right (20), right the old bottom (40), bottom the old left (10), while the
// paper code stays 9.
TEST_F(PageTest, OrientationTurnsPaperAndMargins) {
  TrvlReportPage page;
  page.LeftMargin = 10, page.RightMargin = 20, page.TopMargin = 30, page.BottomMargin = 40;
  page.SetOrientation(poLandscape);
  EXPECT_EQ(page.PaperWidth(), 297);
  EXPECT_EQ(page.PaperHeight(), 210);
  EXPECT_EQ(page.Width(), 1123);
  EXPECT_EQ(page.Height(), 794);
  EXPECT_EQ(page.LeftMargin, 30);
  EXPECT_EQ(page.RightMargin, 40);
  EXPECT_EQ(page.TopMargin, 20);
  EXPECT_EQ(page.BottomMargin, 10);
  EXPECT_EQ(page.PaperSize(), 9);

  // Setting the orientation the page already has must not rotate the margins again; only a real
  // change turns them.
  page.SetOrientation(poLandscape);  // again: nothing changes
  EXPECT_EQ(page.PaperWidth(), 297);
  EXPECT_EQ(page.LeftMargin, 30);

  // Turning back to portrait gives the original margins, so the two turns are inverses.
  page.SetOrientation(poPortrait);
  EXPECT_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.LeftMargin, 10);
  EXPECT_EQ(page.RightMargin, 20);
  EXPECT_EQ(page.TopMargin, 30);
  EXPECT_EQ(page.BottomMargin, 40);
}

// Each case gives a setter call and the resulting code and size; changing a dimension alone, or
// giving an unknown code, leaves code 256 with the millimetres kept, while NaN or negative values
// change nothing and code 9 stays.
TEST_F(PageTest, PaperSizesAndCodes) {
  struct Case {
    const char* what;
    void (*apply)(TrvlReportPage&);
    int code;
    double width, height;
  } cases[] = {
      {"width rounds to 8 decimals", [](TrvlReportPage& p) { p.SetPaperWidth(100.123456789); }, 256, 100.12345679, 297},
      {"height makes it custom", [](TrvlReportPage& p) { p.SetPaperHeight(150); }, 256, 210, 150},
      {"code 12", [](TrvlReportPage& p) { p.SetPaperSize(12); }, 12, 250, 354},
      {"code 11 landscape",
       [](TrvlReportPage& p) {
         p.SetOrientation(poLandscape);
         p.SetPaperSize(11);
       },
       11, 210, 148},
      {"unknown code 48 keeps the size",
       [](TrvlReportPage& p) {
         p.SetPaperWidth(100);
         p.SetPaperSize(48);
       },
       256, 100, 297},
      {"code 500 keeps the size", [](TrvlReportPage& p) { p.SetPaperSize(500); }, 256, 210, 297},
      {"not a number is ignored", [](TrvlReportPage& p) { p.SetPaperWidth(std::nan("")); }, 9, 210, 297},
      {"negative is ignored", [](TrvlReportPage& p) { p.SetPaperHeight(-5); }, 9, 210, 297},
      {"huge stays finite", [](TrvlReportPage& p) { p.SetPaperWidth(1e301); }, 256, 1e301, 297},
      {"all three at once", [](TrvlReportPage& p) { p.SetSizeAndDimensions(256, 80.000000004, 60); }, 256, 80, 60},
  };
  // Each case uses a fresh A4 page, and the pixel width is always the rounded millimetre width,
  // e.g. code 12 gives 250 x 3.77953 = 944.9, that is 945.
  for (const Case& c : cases) {
    TrvlReportPage page;
    c.apply(page);
    EXPECT_EQ(page.PaperSize(), c.code) << c.what;
    EXPECT_DOUBLE_EQ(page.PaperWidth(), c.width) << c.what;
    EXPECT_DOUBLE_EQ(page.PaperHeight(), c.height) << c.what;
    EXPECT_EQ(page.Width(), std::round(c.width * 3.77953)) << c.what;
  }
}

// The printable width is 210 - 10 - 10 = 190 mm, so three columns are 63.33 mm each, and the
// positions are stored as text with 15 significant digits.
TEST_F(PageTest, ColumnsDivideThePrintableWidth) {
  TrvlReportPage page;
  page.LeftMargin = page.RightMargin = 10;
  page.SetColumns(3);
  EXPECT_DOUBLE_EQ(page.ColumnWidth, 190.0 / 3);
  EXPECT_EQ(page.ColumnPositions, (std::vector<std::string>{"0", "63.3333333333333", "126.666666666667"}));
  // Counts below zero or above kMaxColumns are ignored, so the page keeps its three columns.
  for (int ignored : {-1, TrvlReportPage::kMaxColumns + 1, 2000000000}) {
    page.SetColumns(ignored);
    EXPECT_EQ(page.Columns(), 3) << ignored;
  }
  // Zero columns is accepted and leaves no column positions.
  page.SetColumns(0);
  EXPECT_TRUE(page.ColumnPositions.empty());

  // A page count below one is raised to one.
  page.SetPageCount(0);
  EXPECT_EQ(page.PageCount(), 1);
  page.SetPageCount(4);
  EXPECT_EQ(page.PageCount(), 4);

  // Margins wider than the paper leave no room, never a negative width.
  page.LeftMargin = 150, page.RightMargin = 100;
  // With 150 + 100 mm of margins on 210 mm of paper, the printable width and the column width
  // clamp to zero.
  page.SetColumns(2);
  EXPECT_EQ(page.ColumnWidth, 0);
  EXPECT_EQ(page.PrintableWidth(), 0);
}

// A source that answers true with a real size decides the new page's paper. Answering false, or
// giving zero dimensions, falls back to A4 portrait.
TEST_F(PageTest, DefaultsComeFromTheInstalledPaperSource) {
  struct Case {
    bool answers;
    TrvlPaperChoice paper;
    ExpectedPaper expected;
  } cases[] = {{true, {1, 279, 216, poLandscape}, {1, poLandscape, 279, 216}},
               {false, {1, 279, 216, poLandscape}, {9, poPortrait, 210, 297}},  // no answer: A4
               {true, {1, 0, 0, poLandscape}, {9, poPortrait, 210, 297}}};       // no paper: A4
  for (const Case& c : cases) {
    // The installed source stays in place until the next iteration replaces it or the fixture's
    // tear-down removes it.
    SetDefaultPaperSource([&c](TrvlPaperChoice& paper) {
      paper = c.paper;
      return c.answers;
    });
    ExpectNewPagePaper(c.expected);
  }
}

// With 10 mm margins the printable area is 190 x 277 mm. Page bands span all 190 mm, data bands on
// a two-column page span one 95 mm column, a band moved 10 pixels right loses those 10 pixels, and
// a vertical band takes the printable height less its top.
TEST_F(PageTest, AlignChildrenSizesBands) {
  TTestReport report;
  auto* page = new TrvlReportPage(&report);
  page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
  page->SetColumns(2);
  auto* header = new TrvlPageHeader(page);
  auto* master = new TrvlMasterData(page);
  auto* title = new TrvlReportTitle(page);
  title->SetLeft(10);
  auto* vertical = new TrvlMasterData(page);
  vertical->Vertical = true;
  vertical->SetTop(20);
  vertical->SetWidth(50);
  page->AlignChildren();
  const double printable = 190 * 3.77953;
  EXPECT_DOUBLE_EQ(header->Width(), printable);
  EXPECT_DOUBLE_EQ(master->Width(), 95 * 3.77953);  // a column band: the column width
  EXPECT_DOUBLE_EQ(title->Width(), printable - 10);
  EXPECT_DOUBLE_EQ(vertical->Height(), 277 * 3.77953 - 20);
  EXPECT_EQ(vertical->Width(), 50);
  EXPECT_EQ(page->Width(), 794);
  EXPECT_EQ(page->Height(), 1123);

  // With one column the data band is no longer a column band and gets the full printable width.
  page->SetColumns(1);  // one column: every band is full width
  page->AlignChildren();
  EXPECT_DOUBLE_EQ(master->Width(), printable);

  // Margins of 200 + 10 mm exceed the paper, and a stored negative column width also gives zero,
  // so no band is ever sized negative.
  page->LeftMargin = 200;  // no printable width left: zero, never negative
  page->SetColumns(2);
  page->ColumnWidth = -30;  // as a broken template may store it
  page->AlignChildren();
  EXPECT_EQ(header->Width(), 0);
  EXPECT_EQ(title->Width(), 0);
  EXPECT_EQ(master->Width(), 0);
  // FindBand matches by class name including base classes, since the master band is found as
  // TrvlDataBand; a kind the page lacks gives nullptr.
  EXPECT_EQ(page->FindBand("TrvlDataBand"), master);
  EXPECT_EQ(page->FindBand("TrvlFooter"), nullptr);
}

// The chain master, a, b is legal; linking b back to a, or a to itself, would close a circle, so
// SetChild throws and the old link stays as it was.
TEST_F(PageTest, CircularChildIsRefused) {
  TTestReport report;
  auto* page = new TrvlReportPage(&report);
  auto* master = new TrvlMasterData(page);
  auto* a = new TrvlChild(page);
  auto* b = new TrvlChild(page);
  master->SetChild(a);
  a->SetChild(b);
  try {
    b->SetChild(a);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Circular child reference is not allowed");
  }
  EXPECT_EQ(b->Child(), nullptr);
  EXPECT_THROW(a->SetChild(a), Exception);
  EXPECT_EQ(a->Child(), b);
  // Deleting the target band clears the reference that points at it, so a never holds a dangling
  // child.
  delete b;  // the reference clears itself
  EXPECT_EQ(a->Child(), nullptr);
}

// Every creatable band class is made through the registry with no owner and checked for its kind
// number (0 to 17, the null band -1) and short name; the description depends only on whether the
// class derives from TrvlDataBand.
TEST_F(PageTest, KindNumbersAndShortNames) {
  struct Case {
    const char* cls;
    int number;
    const char* shortName;
  } cases[] = {{"TrvlReportTitle", 0, "ReportTitle"},   {"TrvlReportSummary", 1, "ReportSummary"},
               {"TrvlPageHeader", 2, "PageHeader"},     {"TrvlPageFooter", 3, "PageFooter"},
               {"TrvlHeader", 4, "Header"},             {"TrvlFooter", 5, "Footer"},
               {"TrvlMasterData", 6, "MasterData"},     {"TrvlDetailData", 7, "DetailData"},
               {"TrvlSubdetailData", 8, "SubdetailData"}, {"TrvlDataBand4", 9, "Data4"},
               {"TrvlDataBand5", 10, "Data5"},          {"TrvlDataBand6", 11, "Data6"},
               {"TrvlGroupHeader", 12, "GroupHeader"},  {"TrvlGroupFooter", 13, "GroupFooter"},
               {"TrvlChild", 14, "Child"},              {"TrvlColumnHeader", 15, "ColumnHeader"},
               {"TrvlColumnFooter", 16, "ColumnFooter"}, {"TrvlOverlay", 17, "Overlay"},
               {"TrvlNullBand", -1, "Null"}};
  for (const Case& c : cases) {
    const TrvlClassInfo* info = TrvlClassRegistry::Instance().Find(c.cls);
    ASSERT_NE(info, nullptr) << c.cls;
    std::unique_ptr<TrvlComponent> obj(info->Create(nullptr));
    auto* band = dynamic_cast<TrvlBand*>(obj.get());
    ASSERT_NE(band, nullptr) << c.cls;
    EXPECT_EQ(band->ClassName(), c.cls);
    EXPECT_EQ(band->BandNumber(), c.number) << c.cls;
    EXPECT_EQ(band->BandName(), c.shortName) << c.cls;
    EXPECT_EQ(band->ClassDescription(), dynamic_cast<TrvlDataBand*>(band) ? "数据对象" : "Band对象") << c.cls;
  }
  // The two base classes are registered but cannot be created.
  EXPECT_FALSE(TrvlClassRegistry::Instance().Find("TrvlBand")->CanCreate());
  EXPECT_FALSE(TrvlClassRegistry::Instance().Find("TrvlDataBand")->CanCreate());
}

// A column from 1 to Columns is taken as is, and Left is (index - 1) x (width + gap): column 3
// gives 2 x 110 = 220. Columns outside that range (0, 4) fall back to column 1 with Left 0. Only
// column 1 resets ColumnBottom to zero.
TEST_F(PageTest, DataBandColumns) {
  TrvlMasterData band;
  band.Columns = 3;
  band.ColumnWidth = 100;
  band.ColumnGap = 10;
  struct Case {
    int column, index;
    double left;
  } cases[] = {{2, 2, 110}, {3, 3, 220}, {4, 1, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    band.ColumnBottom = 50;
    band.SetCurrentColumn(c.column);
    EXPECT_EQ(band.ColumnIndex(), c.index) << c.column;
    EXPECT_EQ(band.Left(), c.left) << c.column;
    EXPECT_EQ(band.ColumnBottom, c.index == 1 ? 0 : 50) << c.column;
  }
}

// Name lookup ignores case, and a linked band or page reports the source's current user name
// rather than the text it was given.
TEST_F(PageTest, DataSourcesByReferenceAndByName) {
  TTestReport report;
  auto* dataPage = new TrvlDataPage(&report);
  auto* names = new TrvlUserDataSet(dataPage);
  names->SetName("Names");
  auto* page = new TrvlReportPage(&report);
  auto* band = new TrvlMasterData(page);

  band->SetDataSetName("names");  // found ignoring case
  EXPECT_EQ(band->DataSet(), names);
  page->SetDataSet(names);
  EXPECT_EQ(page->DataSetName(), "Names");
  names->SetUserName("Recipients");  // the name follows the source
  EXPECT_EQ(band->DataSetName(), "Recipients");
  EXPECT_EQ(page->DataSetName(), "Recipients");

  // After the source is deleted, each holder falls back to the text stored when it linked: the
  // band keeps "names" as typed, the page keeps "Names" as the source was then called.
  delete names;  // references clear, the texts stored when linking stay
  EXPECT_EQ(band->DataSet(), nullptr);
  EXPECT_EQ(page->DataSet(), nullptr);
  EXPECT_EQ(band->DataSetName(), "names");
  EXPECT_EQ(page->DataSetName(), "Names");
  band->SetDataSet(nullptr);
  EXPECT_EQ(band->DataSetName(), "");
}

// A band's row source ends by count, so SetRowCount(3) yields exactly three rows; the loop stops
// at 100 so a source that never reaches Eof fails the test instead of hanging.
TEST_F(PageTest, RowSourceCountsRowCountRecords) {
  TrvlMasterData band;
  EXPECT_EQ(band.RowSource().RangeEnd, reCount);
  band.SetRowCount(3);
  EXPECT_EQ(band.RowSource().RangeEndCount, 3);
  int rows = 0;
  band.RowSource().Open();
  for (band.RowSource().First(); !band.RowSource().Eof() && rows < 100; band.RowSource().Next()) ++rows;
  EXPECT_EQ(rows, 3);
  // A negative row count clamps to zero in the band and in its row source.
  band.SetRowCount(-4);
  EXPECT_EQ(band.RowCount(), 0);
  EXPECT_EQ(band.RowSource().RangeEndCount, 0);
}

// The background fill is drawn when the picture is visible and the page is either previewing or
// printable.
TEST_F(PageTest, BackgroundDrawsAtTheMargins) {
  TrvlReportPage page;
  page.LeftMargin = 10;
  page.TopMargin = 20;
  page.RightMargin = page.BottomMargin = 10;
  page.SetColor(clRed);
  struct Case {
    const char* what;
    bool visible, printable, printing;
    bool drawn;
  } cases[] = {{"shown", true, true, false, true},
               {"hidden", false, true, false, false},
               {"printing a printable one", true, true, true, true},
               {"printing one that is not printable", true, false, true, false},
               {"previewing one that is not printable", true, false, false, true}};
  // The fill starts at the offset plus the scaled margin (5 + 2 x 10 mm in pixels) and covers the
  // scaled printable area, 190 x 267 mm, because the right and bottom margins are 10 and the top
  // is 20.
  for (const Case& c : cases) {
    page.BackPictureVisible = c.visible;
    page.BackPicturePrintable = c.printable;
    page.Printing = c.printing;
    TrvlRecordingCanvas canvas;
    page.DrawBackground(&canvas, 2, 2, 5, 7);
    auto fills = canvas.OpsOf(TrvlCanvasOp::opFillRect);
    ASSERT_EQ(fills.size(), c.drawn ? 1u : 0u) << c.what;
    if (!c.drawn) continue;
    EXPECT_NEAR(fills[0]->Rect.Left, 5 + 2 * 10 * 3.77953, 1) << c.what;
    EXPECT_NEAR(fills[0]->Rect.Top, 7 + 2 * 20 * 3.77953, 1) << c.what;
    EXPECT_NEAR(fills[0]->Rect.Width(), 2 * 190 * 3.77953, 1) << c.what;
    EXPECT_NEAR(fills[0]->Rect.Height(), 2 * 267 * 3.77953, 1) << c.what;
  }
}

// A dot-matrix page places bands on whole character cells.
class TDotPage : public TrvlReportPage {
 public:
  using TrvlReportPage::TrvlReportPage;
  // Overriding only this answer turns the page into a dot-matrix page for its bands.
  bool IsDotMatrixPage() const override { return true; }
};

// The same position and height are given to a band on each page. The dot-matrix band ends at
// different values, while the band on the plain page keeps exactly what was set.
TEST_F(PageTest, BandsSnapToCharacterCellsOnDotMatrixPages) {
  TDotPage dot;
  TrvlReportPage plain;
  auto* snapped = new TrvlMasterData(&dot);
  auto* free = new TrvlMasterData(&plain);
  for (TrvlBand* b : {static_cast<TrvlBand*>(snapped), static_cast<TrvlBand*>(free)}) {
    b->SetLeft(15);
    b->SetTop(25);
    b->SetHeight(40);
  }
  EXPECT_DOUBLE_EQ(snapped->Left(), 19.2);
  EXPECT_EQ(snapped->Top(), 17);
  EXPECT_EQ(snapped->Height(), 34);
  EXPECT_EQ(free->Left(), 15);
  EXPECT_EQ(free->Top(), 25);
}

// One page of each kind and one band of each kind, with values off their defaults.
void BuildAllKinds(TTestReport& report) {
  auto* data = new TrvlDataPage(&report);
  data->SetName("Data");
  auto* dialog = new TrvlDialogPage(&report);
  dialog->SetName("DialogPage1");
  dialog->Caption = "选择";
  dialog->SetBounds(100, 80, 320, 240);
  auto* page = new TrvlReportPage(&report);
  page->SetName("Page1");
  page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
  page->SetOrientation(poLandscape);
  page->SetColumns(2);
  page->Duplex = dmVertical;
  page->HGuides = {"10", "20.5"};
  page->OnBeforePrint = "Page1OnBeforePrint";
  page->SetColor(clSilver);
  page->Frame().SetTyp(15);
  int n = 0;
  TrvlChild* child = nullptr;
  // Bands are named Band1 to Band18 in this list order at tops n x 30.5, so Band7 is the master,
  // Band8 the detail and Band15 the child that later assertions look up.
  for (const char* cls : {"TrvlReportTitle", "TrvlReportSummary", "TrvlPageHeader", "TrvlPageFooter", "TrvlHeader",
                          "TrvlFooter", "TrvlMasterData", "TrvlDetailData", "TrvlSubdetailData", "TrvlDataBand4",
                          "TrvlDataBand5", "TrvlDataBand6", "TrvlGroupHeader", "TrvlGroupFooter", "TrvlChild",
                          "TrvlColumnHeader", "TrvlColumnFooter", "TrvlOverlay"}) {
    auto* band = static_cast<TrvlBand*>(TrvlClassRegistry::Instance().Find(cls)->Create(page));
    band->SetName(std::string("Band") + std::to_string(++n));
    band->SetBounds(0, n * 30.5, 700, 22.67718);
    if (auto* c = dynamic_cast<TrvlChild*>(band)) child = c;
  }
  // Linking master to child is what makes the saved text carry Child="Band15".
  static_cast<TrvlBand*>(page->FindBand("TrvlMasterData"))->SetChild(child);
  static_cast<TrvlGroupHeader*>(page->FindBand("TrvlGroupHeader"))->Condition = "[Names.\"姓名\"]";
  static_cast<TrvlPageFooter*>(page->FindBand("TrvlPageFooter"))->PrintOnLastPage = false;
  auto* names = new TrvlUserDataSet(data);
  names->SetName("Names");
  static_cast<TrvlDataBand*>(page->FindBand("TrvlMasterData"))->SetDataSet(names);
  // The detail band names a data set that does not exist; only the name text is kept, and the
  // round trip must keep it unchanged.
  static_cast<TrvlDataBand*>(page->FindBand("TrvlDetailData"))->SetDataSetName("Elsewhere");
  page->SetDataSet(names);
}

// Saving, loading and saving again must give identical text, with every link (child, data set)
// resolved again by name after the load.
TEST_F(PageTest, TemplateWithEveryKindRoundTrips) {
  TTestReport report;
  BuildAllKinds(report);
  std::string saved = Save(report);
  EXPECT_NE(saved.find("Orientation=\"poLandscape\""), std::string::npos);
  EXPECT_NE(saved.find("RowCount=\"0\""), std::string::npos);  // written even at its default value
  EXPECT_NE(saved.find("Child=\"Band15\""), std::string::npos);
  EXPECT_NE(saved.find("PaperSize=\"9\""), std::string::npos);  // else an A4 page would load as custom

  TTestReport again;
  // Cutting through the first '>' removes the saved declaration, because Load puts its own header
  // in front.
  Load(again, saved.substr(saved.find('>') + 1));
  EXPECT_TRUE(again.Errors.Empty()) << again.Errors.Text();
  EXPECT_EQ(Save(again), saved);
  auto* page = dynamic_cast<TrvlReportPage*>(again.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Orientation(), poLandscape);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_EQ(page->Color(), clSilver);
  EXPECT_EQ(page->Frame().Typ(), 15u);
  EXPECT_EQ(page->LeftMargin, 10);
  EXPECT_EQ(page->Columns(), 2);
  EXPECT_EQ(page->ColumnPositions.size(), 2u);
  auto* master = dynamic_cast<TrvlDataBand*>(again.FindObject("Band7"));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->Child(), again.FindObject("Band15"));
  EXPECT_EQ(master->DataSet(), again.FindObject("Names"));
  EXPECT_EQ(page->DataSet(), again.FindObject("Names"));
  EXPECT_EQ(dynamic_cast<TrvlDataBand*>(again.FindObject("Band8"))->DataSetName(), "Elsewhere");
}

// The attributes are applied in the order written, so landscape with 297 x 210 and then code 9
// ends as A4 landscape. Page2's unknown code 48 becomes 256 and keeps its stored size.
TEST_F(PageTest, TemplateReadsPaperInOrderAndReportsBadChildren) {
  TTestReport report;
  Load(report,
       "<TrvlTestReport Name=\"\">"
       "<TrvlReportPage Name=\"Page1\" Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\""
       " PaperSize=\"9\" LeftMargin=\"10\" PageCount=\"0\">"
       "<TrvlChild Name=\"A\" Child=\"B\"/><TrvlChild Name=\"B\" Child=\"A\"/>"
       "</TrvlReportPage>"
       "<TrvlReportPage Name=\"Page2\" PaperWidth=\"123.5\" PaperHeight=\"80\" PaperSize=\"48\"/>"
       "</TrvlTestReport>");
  auto* page1 = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
  auto* page2 = dynamic_cast<TrvlReportPage*>(report.FindObject("Page2"));
  ASSERT_TRUE(page1 && page2);
  EXPECT_EQ(page1->PaperSize(), 9);
  EXPECT_EQ(page1->PaperWidth(), 297);
  EXPECT_EQ(page1->PaperHeight(), 210);
  // A stored page count of 0 is raised to 1 while loading, as it is by the setter.
  EXPECT_EQ(page1->PageCount(), 1);
  // The unknown code keeps the stored size.
  EXPECT_EQ(page2->PaperSize(), 256);
  EXPECT_EQ(page2->PaperWidth(), 123.5);
  EXPECT_EQ(page2->PaperHeight(), 80);
  // One of the two child links closes a circle: refused and reported.
  auto* a = dynamic_cast<TrvlBand*>(report.FindObject("A"));
  auto* b = dynamic_cast<TrvlBand*>(report.FindObject("B"));
  ASSERT_TRUE(a && b);
  // Either of the two links may be the one refused, depending on the order they are resolved; the
  // test requires only that one is missing and that the error was recorded while the load carried
  // on.
  EXPECT_TRUE(a->Child() == nullptr || b->Child() == nullptr);
  EXPECT_NE(report.Errors.Text().find("Circular child reference is not allowed"), std::string::npos)
      << report.Errors.Text();
}

// Unique names count per kind within the report: report pages become Page1 and Page2, the band
// takes its short name MasterData, and a data page DataPage.
TEST_F(PageTest, NewNamesOfPagesAndBands) {
  TTestReport report;
  auto* first = new TrvlReportPage(&report);
  first->CreateUniqueName();
  auto* second = new TrvlReportPage(&report);
  second->CreateUniqueName();
  auto* band = new TrvlMasterData(second);
  band->CreateUniqueName();
  auto* data = new TrvlDataPage(&report);
  data->CreateUniqueName();
  EXPECT_EQ(first->Name(), "Page1");
  EXPECT_EQ(second->Name(), "Page2");
  EXPECT_EQ(band->Name(), "MasterData1");
  EXPECT_EQ(data->Name(), "DataPage1");
}

// A data page is a fixed 1000 x 1000 surface, and a dialog page starts with an 8-point Tahoma font
// and the button-face colour.
TEST_F(PageTest, DataAndDialogPages) {
  TrvlDataPage data;
  EXPECT_EQ(data.Width(), 1000);
  EXPECT_EQ(data.Height(), 1000);
  EXPECT_EQ(data.ClassDescription(), "数据页");
  TrvlDialogPage dialog;
  EXPECT_EQ(dialog.Font().Name(), "Tahoma");
  EXPECT_EQ(dialog.Font().Size(), 8);
  EXPECT_EQ(dialog.ClassDescription(), "对话框表单");
  EXPECT_TRUE(dialog.IsDialogPage());
  EXPECT_EQ(dialog.Color, clBtnFace);
}

}  // namespace
