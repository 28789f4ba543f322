// The page settings dialog on real widgets: lengths in the designer's units,
// the column reaction, named papers from the printer, OK applying to the page
// and its subreports, refused input that changes nothing, and the designer's
// command as one undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "../preview/fake_print_system.h"
#include "designer_fixture.h"
#include "rvlPageEditor.h"
#include "rvlPageEditorRules.h"
#include "rvlRes.h"
#include "rvs_stream.h"

namespace {

// Serializes the whole report, so comparing two results shows whether anything at all changed.
std::string Text(TrvlReport& report) {
  TMemoryStream m;
  report.SaveToStream(m);
  return m.Data();
}

// A piece of a message that does not depend on what fills its "%s".
std::string MessageTail(const char* key) {
  // Takes up to nine bytes of the message after %s, or from its start when there is none; for a
  // text "Value %s is wrong" that is " is wrong". The piece matches the message whatever value
  // fills %s.
  const std::string text = TrvlResources::Instance().Get(key);
  const size_t at = text.find("%s");
  return (at == std::string::npos ? text : text.substr(at + 2)).substr(0, 9);
}

void Type(QLineEdit* box, const QString& text) {
  // Selecting all first makes the typed text replace the box's content instead of adding to it.
  box->selectAll();
  QTest::keyClicks(box, text);
}

TEST(PageEditorRules, UnitsConvertAsTheDesignerShowsThem) {
  struct Case {
    double mm;
    int units;
    bool vertical;
    double shown;
  } cases[] = {
      {210, 0, false, 21},   {25.4, 1, false, 1},  {25.4, 2, false, 96},
      {210, 3, false, 83},   {297, 3, true, 66},   {0, 3, true, 0},
  };
  // Each case converts millimetres to the shown value: 210 mm shows as 21 in unit 0, 25.4 mm as 1
  // in unit 1 and as 96 in unit 2, and in unit 3 the vertical flag picks the cell size, so 210 mm
  // across gives 83 while 297 mm down gives 66.
  for (const Case& c : cases) {
    EXPECT_NEAR(PageMmToUnit(c.mm, c.units, c.vertical), c.shown, 1e-9) << c.mm << " in unit " << c.units;
    // Unit 3 is not converted back here because it rounds to whole cells, and 83 cells do not give
    // back exactly 210 mm.
    if (c.units != 3) {
      EXPECT_NEAR(PageUnitToMm(c.shown, c.units, c.vertical), c.mm, 1e-9);
    }
  }
  // Characters go back as whole cells.
  EXPECT_NEAR(PageUnitToMm(83.4, 3, false), 83 * 9.6 / 3.77953, 1e-9);
  EXPECT_NEAR(PageUnitToMm(66, 3, true), 66 * 17 / 3.77953, 1e-9);
}

TEST(PageEditorRules, OutOfRangeSettingsAreNamed) {
  // good has 10 mm margins on every side and otherwise default settings, and CheckPageSettings
  // answers an empty string for it.
  TrvlPageSettings good;
  good.LeftMargin = good.RightMargin = good.TopMargin = good.BottomMargin = 10;
  EXPECT_EQ(CheckPageSettings(good), "");
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<void(TrvlPageSettings&)> change;
    const char* key;
  } cases[] = {
      {"negative width", [](TrvlPageSettings& s) { s.PaperWidth = -5; }, "pgBadPaper"},
      {"zero width", [](TrvlPageSettings& s) { s.PaperWidth = 0; }, "pgBadPaper"},
      {"NaN height", [nan](TrvlPageSettings& s) { s.PaperHeight = nan; }, "pgBadPaper"},
      {"huge height", [](TrvlPageSettings& s) { s.PaperHeight = 1e9; }, "pgBadPaper"},
      {"negative margin", [](TrvlPageSettings& s) { s.TopMargin = -1; }, "pgBadMargins"},
      {"NaN margin", [nan](TrvlPageSettings& s) { s.LeftMargin = nan; }, "pgBadMargins"},
      {"margins wider than the paper", [](TrvlPageSettings& s) { s.LeftMargin = s.RightMargin = 105; }, "pgBadMargins"},
      {"margins taller than the paper", [](TrvlPageSettings& s) { s.BottomMargin = 290; }, "pgBadMargins"},
      {"too many columns", [](TrvlPageSettings& s) { s.Columns = 257; }, "pgBadColumns"},
      {"negative columns", [](TrvlPageSettings& s) { s.Columns = -1; }, "pgBadColumns"},
      {"zero column width", [](TrvlPageSettings& s) { s.Columns = 2, s.ColumnWidth = 0; }, "pgBadColumnWidth"},
      {"NaN position", [nan](TrvlPageSettings& s) { s.Columns = 1, s.ColumnWidth = 5, s.ColumnPositions = {nan}; },
       "pgBadColumnWidth"},
  };
  for (const Case& c : cases) {
    // Each case changes one copy of good, so a single setting is out of range and the message must
    // carry the tail of that setting's key.
    TrvlPageSettings s = good;
    c.change(s);
    const std::string message = CheckPageSettings(s);
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_NE(message.find(MessageTail(c.key)), std::string::npos) << c.what;
  }
}

class PageEditorTest : public DesignerTest {
 protected:
  void SetUp() override {
    // One fake printer, Office, is the default; its papers and bins carry numeric ids, A4 being 9
    // and Upper being 1, the values the tests later find on the page.
    auto state = std::make_shared<FakePrintState>();
    FakeQueue queue;
    queue.Name = "Office";
    queue.Papers = {{9, "A4"}, {11, "A5"}, {1, "Letter"}};
    queue.Bins = {{7, "Auto"}, {1, "Upper"}, {2, "Lower"}};
    state->Printers.push_back(queue);
    state->Default = "Office";
    UsePrintSystem(std::make_unique<FakePrintSystem>(state));
    page = AddPage(report);
    AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
  }
  // TearDown undoes the UsePrintSystem call made in SetUp.
  void TearDown() override { UsePrintSystem(nullptr); }
  TrvlReportPage* page = nullptr;
};

TEST_F(PageEditorTest, ThreeColumnsOnA4PortraitInCentimetres) {
  TrvlPageEditorForm dialog(*page, ruCM);
  dialog.show();
  EXPECT_EQ(dialog.SizeCB->currentText(), QStringLiteral("A4"));
  EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("21"));
  EXPECT_EQ(dialog.LeftE->text(), QStringLiteral("1"));
  dialog.ColumnsE->setValue(3);
  // Three columns on paper 21 cm wide show a column width of 6.33 cm and positions 0, 6.33 and
  // 12.67.
  EXPECT_EQ(dialog.ColumnWidthE->text(), QStringLiteral("6.33"));
  EXPECT_EQ(dialog.PositionsM->toPlainText(), QStringLiteral("0\n6.33\n12.67"));
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkB")), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(page->Columns(), 3);
  // The page gets the shown two-decimal values in millimetres, 6.33 cm as 63.3 and 12.67 cm as
  // 126.7, not an unrounded third of the width.
  EXPECT_NEAR(page->ColumnWidth, 63.3, 1e-9);
  EXPECT_EQ(page->ColumnPositions, (std::vector<std::string>{"0", "63.3", "126.7"}));
}

TEST_F(PageEditorTest, CharacterUnitShowsCellsAcrossAndDown) {
  TrvlPageEditorForm dialog(*page, ruChars);
  // In the character unit the A4 page shows 83 cells across and 66 down, as in the rules test.
  EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("83"));
  EXPECT_EQ(dialog.HeightE->text(), QStringLiteral("66"));
}

TEST_F(PageEditorTest, UnknownPaperShowsCustomAndANamedSizeTakesThePrintersSize) {
  page->SetSizeAndDimensions(kCustomPaper, 100, 150);
  TrvlPageEditorForm dialog(*page, ruCM);
  // A size the printer does not name shows as custom, and 100 by 150 mm appear as 10 and 15 cm.
  EXPECT_EQ(dialog.SizeCB->currentData().toInt(), kCustomPaper);
  EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("10"));
  EXPECT_EQ(dialog.HeightE->text(), QStringLiteral("15"));
  dialog.SizeCB->setCurrentIndex(dialog.SizeCB->findText(QStringLiteral("A5")));
  // Picking A5 fills in its lengths from the printer, shown with two decimals unless whole: 14.80
  // and 21.
  EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("14.80"));
  EXPECT_EQ(dialog.HeightE->text(), QStringLiteral("21"));
  // Typing a length makes the size custom again.
  Type(dialog.WidthE, QStringLiteral("12"));
  EXPECT_EQ(dialog.SizeCB->currentData().toInt(), kCustomPaper);
}

TEST_F(PageEditorTest, LandscapeWithFifteenMillimetreMarginsReachesThePageAndItsSubreport) {
  auto* sub = new TrvlSubreport(page->FindBand("TrvlMasterData"));
  sub->SetName("Subreport1");
  auto* subPage = new TrvlReportPage(&report);
  subPage->SetName("Page2");
  subPage->SetPaperSize(9);
  sub->SetPage(subPage);
  TrvlPageEditorForm dialog(*page, ruCM);
  dialog.show();
  // Landscape swaps the lengths, so the width becomes 29.70.
  QTest::mouseClick(dialog.LandscapeRB, Qt::LeftButton);
  EXPECT_EQ(dialog.WidthE->text(), QStringLiteral("29.70"));
  // "1,5" with a comma is read as 1.5 cm, which reaches the page as 15 mm.
  for (QLineEdit* box : {dialog.LeftE, dialog.TopE, dialog.RightE, dialog.BottomE}) Type(box, QStringLiteral("1,5"));
  dialog.FirstBinCB->setCurrentIndex(dialog.FirstBinCB->findText(QStringLiteral("Upper")));
  dialog.DuplexCB->setCurrentIndex(1);
  dialog.MirrorCB->setChecked(true);
  // Apply answers true and writes to the page and also to the subreport's page, which had its own
  // paper set to 9 beforehand.
  ASSERT_TRUE(dialog.Apply());
  for (TrvlReportPage* p : {page, subPage}) {
    EXPECT_EQ(p->Orientation(), poLandscape) << p->Name();
    EXPECT_EQ(p->PaperSize(), 9) << p->Name();
    EXPECT_DOUBLE_EQ(p->PaperWidth(), 297) << p->Name();
    EXPECT_DOUBLE_EQ(p->PaperHeight(), 210) << p->Name();
    EXPECT_DOUBLE_EQ(p->LeftMargin, 15) << p->Name();
    EXPECT_DOUBLE_EQ(p->BottomMargin, 15) << p->Name();
    // Upper has bin id 1 in the fake printer, and duplex entry 1 becomes dmVertical.
    EXPECT_EQ(p->Bin, 1) << p->Name();
    EXPECT_EQ(p->Duplex, dmVertical) << p->Name();
    EXPECT_TRUE(p->MirrorMargins) << p->Name();
  }
  EXPECT_TRUE(messages.asked.empty());
}

// Whatever is wrong, nothing reaches the page and the message says why.
TEST_F(PageEditorTest, RefusedInputChangesNothing) {
  struct Case {
    const char* box;
    const char* text;
    const char* key;
  } cases[] = {
      {"WidthE", "abc", "clBadNumber"},   {"WidthE", "-5", "pgBadPaper"},   {"HeightE", "0", "pgBadPaper"},
      {"WidthE", "nan", "clBadNumber"},   {"LeftE", "30", "pgBadMargins"},  {"TopE", "-1", "pgBadMargins"},
      {"BottomE", "1e400", "clBadNumber"}, {"ColumnWidthE", "x", "clBadNumber"},
  };
  // The report's text before any case is the reference every refused case is compared with.
  const std::string before = Text(report);
  for (const Case& c : cases) {
    messages.asked.clear();
    TrvlPageEditorForm dialog(*page, ruCM);
    dialog.show();
    QTest::mouseClick(dialog.LandscapeRB, Qt::LeftButton);  // something to apply, were it allowed
    // Each case types one bad value: text, nan and 1e400, which overflows a double, are no
    // numbers; a negative or zero paper length and margins of 30 cm or -1 are out of range.
    Type(dialog.findChild<QLineEdit*>(QString::fromLatin1(c.box)), QString::fromLatin1(c.text));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkB")), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << c.box << " " << c.text << ": the dialog stays open";
    ASSERT_EQ(messages.asked.size(), 1u) << c.box << " " << c.text;
    // The single message must carry the tail of the key named by the case.
    EXPECT_NE(messages.asked[0].text.find(MessageTail(c.key)), std::string::npos) << c.box << " " << c.text;
    EXPECT_EQ(Text(report), before) << c.box << " " << c.text;
  }
}

TEST_F(PageEditorTest, DesignerCommandIsOneUndoStepAndCancelChangesNothing) {
  Open();
  const int undoBefore = form->UndoBuffer().UndoCount();
  const std::string before = Text(report);
  // Cancel.
  QTimer::singleShot(0, form.get(), [] {
    auto* dialog = dynamic_cast<TrvlPageEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->LandscapeRB, Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CancelB")), Qt::LeftButton);
  });
  form->Action("PageSettingsCmd")->trigger();
  // Cancel leaves the report text, the undo count and the modified flag as they were.
  EXPECT_EQ(Text(report), before);
  EXPECT_EQ(form->UndoBuffer().UndoCount(), undoBefore);
  EXPECT_FALSE(form->Modified());
  // OK.
  QTimer::singleShot(0, form.get(), [] {
    auto* dialog = dynamic_cast<TrvlPageEditorForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->LandscapeRB, Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OkB")), Qt::LeftButton);
  });
  form->Action("PageSettingsCmd")->trigger();
  EXPECT_EQ(page->Orientation(), poLandscape);
  // OK with Landscape is a single undo step and marks the designer modified.
  EXPECT_EQ(form->UndoBuffer().UndoCount(), undoBefore + 1);
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->Workspace()->width() > form->Workspace()->height(), true) << "the workspace shows the new paper";
  form->Undo();
  // Undo brings back portrait; the page is looked up again by name rather than used through page.
  auto* again = dynamic_cast<TrvlReportPage*>(report.FindObject("Page1"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Orientation(), poPortrait);
}

}  // namespace
