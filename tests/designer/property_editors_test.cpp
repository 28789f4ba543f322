// The designer's property editors in the inspector: lengths in the
// designer's unit, paper and printer lists, data sources and fields, hidden
// rows, dialog rows and the event rows that make handler procedures.
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "../preview/fake_print_system.h"
#include "designer_fixture.h"
#include "rvlCodeUtils.h"
#include "rvlDBSet.h"
#include "rvlObjectInspector.h"
#include "rvlPrinter.h"
#include "rvlPropertyEditors.h"
#include "rvlRes.h"
#include "rvlSyntaxMemo.h"

namespace {

// The expected texts imply 96 stored units per inch: 96 shows as 2.54 cm, 1 inch, 96 pixels and,
// across, 10 chars (9.6 each). Down the page a char is 17, so 34 shows as 2. Whole results drop
// their decimals, while 37.7953, just under 1 cm, keeps two and shows as 1.00.
TEST(LengthUnits, ShownAndTypedInTheDesignersUnit) {
  struct Case {
    double stored;
    int unit;
    bool y;
    const char* shown;
  } cases[] = {
      {96, duCM, false, "2.54"}, {96, duInches, false, "1"}, {96, duPixels, false, "96"}, {96, duChars, false, "10"},
      {34, duChars, true, "2"},  {37.7953, duCM, false, "1.00"},
  };
  // On a mismatch the stored value and the unit are printed so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(LengthToText(c.stored, c.unit, c.y), c.shown) << c.stored << " " << c.unit;
  // One centimetre back to stored units: 96 / 2.54 ≈ 37.795.
  EXPECT_NEAR(TextToLength("1", duCM, false), 96 / 2.54, 1e-9);
  // A comma is read as the decimal point too: 1.5 in × 96 = 144.
  EXPECT_NEAR(TextToLength("1,5", duInches, false), 144, 1e-9) << "either separator";
  // Down the page a char is 17 units, so 2 chars give 34.
  EXPECT_NEAR(TextToLength("2", duChars, true), 34, 1e-9);
  // Paper lengths are stored in millimetres: 210 mm shows as 21 cm, and 210 / 25.4 = 8.2677 shows
  // as 8.27 in.
  EXPECT_EQ(PaperLengthToText(210, duCM, false), "21");
  EXPECT_EQ(PaperLengthToText(210, duInches, false), "8.27");
  // The way back starts from the rounded text, so 8.27 × 25.4 gives 210.058, not 210.
  EXPECT_NEAR(TextToPaperLength("8.27", duInches, false), 210.058, 1e-9);
  // 96 pixels are one inch, which is 25.4 mm.
  EXPECT_NEAR(TextToPaperLength("96", duPixels, false), 25.4, 1e-9);
  // Text that is no finite length in range is refused.
  for (const char* bad : {"nan", "inf", "-inf", "1e300", "abc", ""})
    EXPECT_THROW(TextToLength(bad, duCM, false), Exception) << bad;
  // 1e307 in × 25.4 exceeds the largest double (about 1.8e308), so the millimetre value could not
  // be held.
  EXPECT_THROW(TextToPaperLength("1e307", duInches, false), Exception);
}

// Each test gets a fake print system with two printers and a report. Office is the default, with
// papers 9 A4 and 11 A5, and Label has A4 only. The report has one page and a master band holding
// Memo1 and Memo2, plus a user data set shown as Customers with the fields Name and City. Open()
// starts the designer on that report, and the inspector pointer is taken from the form only after
// that.
class PropertyEditorTest : public DesignerTest {
 protected:
  void SetUp() override {
    auto state = std::make_shared<FakePrintState>();
    FakeQueue office;
    office.Name = "Office";
    office.Papers = {{9, "A4"}, {11, "A5"}};
    state->Printers.push_back(office);
    FakeQueue label;
    label.Name = "Label";
    label.Papers = {{9, "A4"}};
    state->Printers.push_back(label);
    state->Default = "Office";
    // TearDown passes nullptr here again so later tests do not meet this fake.
    UsePrintSystem(std::make_unique<FakePrintSystem>(state));
    page = AddPage(report);
    master = AddBand<TrvlMasterData>(page, "MasterData1", 20, 100);
    memo1 = AddMemo(master, "Memo1", 20, 20, 96, 20, "Hello");
    memo2 = AddMemo(master, "Memo2", 120, 20, 80, 20, "World");
    // The inspector lists and binds it by the user name Customers, as the tests below expect,
    // while its component name is CustomersSet.
    customers = new TrvlUserDataSet(report.Objects().front());
    customers->SetName("CustomersSet");
    customers->SetUserName("Customers");
    customers->Fields = {"Name", "City"};
    // A bare main block; the event tests expect new handler procedures to be put in front of it.
    report.ScriptText = "begin\r\n\r\nend.";
    Open();
    insp = form->Inspector();
  }
  void TearDown() override { UsePrintSystem(nullptr); }
  // Commits `text` into the inspector row at `path` through the shared fixture helper.
  void Type(const std::string& path, const QString& text) { TypeIntoRow(insp, path, text); }
  // The row is selected first because the list box read here is the one the inspector shows for
  // the selected row. A row without a list yields an empty list.
  QStringList ListOf(const std::string& path) {
    insp->SelectRow(path);
    QStringList out;
    if (QComboBox* box = insp->ListBox())
      for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }

  TrvlReportPage* page = nullptr;
  TrvlMasterData* master = nullptr;
  TrvlMemoView* memo1 = nullptr;
  TrvlMemoView* memo2 = nullptr;
  TrvlUserDataSet* customers = nullptr;
  TrvlObjectInspector* insp = nullptr;
};

// Memo1 is 96 units wide, shown as 2.54 in centimetres; typing 1 stores 96 / 2.54 ≈ 37.795.
TEST_F(PropertyEditorTest, LengthsFollowTheUnitAndBadTextKeepsTheValue) {
  form->Select({memo1});
  form->ChooseUnits(ruCM);
  EXPECT_EQ(insp->ValueText("Width"), "2.54");
  Type("Width", QStringLiteral("1"));
  EXPECT_NEAR(memo1->Width(), 37.795, 1e-3);
  for (const QString& bad : {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("1e300")}) {
    // Cleared each round so the count checks exactly one message per bad input, with the width
    // left as it was.
    messages.asked.clear();
    Type("Width", bad);
    EXPECT_EQ(messages.asked.size(), 1u) << bad.toStdString();
    EXPECT_NEAR(memo1->Width(), 37.795, 1e-3) << bad.toStdString();
  }
  form->ChooseUnits(ruChars);
  // The width is set past the inspector, so Memo1 is selected again before the row is read: 96 /
  // 9.6 = 10 chars.
  memo1->SetWidth(96);
  form->Select({memo1});
  EXPECT_EQ(insp->ValueText("Width"), "10");
  // The page's paper width is in millimetres: A4's 210 mm shows as 8.27 in.
  form->Select({page});
  form->ChooseUnits(ruInches);
  EXPECT_EQ(insp->ValueText("PaperWidth"), "8.27");
}

// The paper list belongs to the current printer, Office by default. It is led by a custom-size
// entry with code 256.
TEST_F(PropertyEditorTest, PaperAndPrinterComeFromThePrinterList) {
  form->Select({page});
  EXPECT_EQ(insp->ValueText("PaperSize"), "A4");
  // The printer's papers, the custom size first.
  const TrvlNameCodeList& papers = Printers().Printer().PaperList();
  ASSERT_EQ(papers.Count(), 3);
  EXPECT_EQ(papers.Code(0), 256);
  EXPECT_EQ(ListOf("PaperSize"), QStringList({QString::fromStdString(papers.Name(0)), "A4", "A5"}));
  // Choosing A5 stores its code 11 and the A5 width of 148 mm.
  Type("PaperSize", QStringLiteral("A5"));
  EXPECT_EQ(page->PaperSize(), 11);
  EXPECT_DOUBLE_EQ(page->PaperWidth(), 148);
  Type("PaperSize", QStringLiteral("No such paper"));
  EXPECT_EQ(page->PaperSize(), 256) << "an unknown paper takes the first one";
  // 12345 is a code neither printer has. It is set directly, so the page is selected again before
  // the row is read.
  page->SetPaperSize(12345);
  form->Select({page});
  EXPECT_EQ(insp->ValueText("PaperSize"), papers.Name(0)) << "a code the printer lacks shows as the custom size";

  form->Select({&report});
  // The printer row lists the resource's default entry first, then the queues in the fake's order.
  insp->SelectRow("PrintOptions.Printer");
  EXPECT_EQ(ListOf("PrintOptions.Printer"), QStringList({QString::fromStdString(TrvlResources::Instance().Get("prDefault")),
                                                         "Office", "Label"}));
  Type("PrintOptions.Printer", QStringLiteral("Label"));
  EXPECT_EQ(report.PrintOptions.Printer, "Label");
  messages.asked.clear();
  // A name that is no queue is refused with prInvProp, and the printer stays Label.
  Type("PrintOptions.Printer", QStringLiteral("Nowhere"));
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, TrvlResources::Instance().Get("prInvProp"));
  EXPECT_EQ(report.PrintOptions.Printer, "Label");
}

// Before binding, the row shows the prNotAssigned text. Binding the set makes its Fields the
// DataField list. Picking a field rewrites the memo text as the set's user name plus the quoted
// field name.
TEST_F(PropertyEditorTest, DataSourceAndFieldBindTheText) {
  form->Select({memo1});
  EXPECT_EQ(insp->ValueText("DataSet"), TrvlResources::Instance().Get("prNotAssigned"));
  EXPECT_TRUE(ListOf("DataSet").contains("Customers"));
  Type("DataSet", QStringLiteral("Customers"));
  EXPECT_EQ(memo1->DataSet.get(), customers);
  EXPECT_EQ(ListOf("DataField"), QStringList({"Name", "City"}));
  Type("DataField", QStringLiteral("Name"));
  EXPECT_EQ(memo1->Text(), "[Customers.\"Name\"]");
  // An unknown source is refused and nothing changes.
  messages.asked.clear();
  // Suppliers is no set of this report, so prInvProp is shown, and both the binding and the text
  // stay.
  Type("DataSet", QStringLiteral("Suppliers"));
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, TrvlResources::Instance().Get("prInvProp"));
  EXPECT_EQ(memo1->DataSet.get(), customers);
  EXPECT_EQ(memo1->Text(), "[Customers.\"Name\"]");
}

// Two Add() calls give the default names Style1 and Style2, and the list is still offered with two
// memos selected.
TEST_F(PropertyEditorTest, StyleRowsOfferTheReportsStyles) {
  report.Styles().Add();
  report.Styles().Add();
  form->Select({memo1, memo2});
  EXPECT_EQ(ListOf("Style"), QStringList({"Style1", "Style2"}));
}

// For a memo, DataSetName, GroupIndex and FirstParaBreak are hidden. Memo and DataField need every
// selected object to be a memo, and Memo also needs exactly one. Vertical is absent on the master
// band, and ScriptLanguage and Name on the report.
TEST_F(PropertyEditorTest, HiddenAndSingleObjectRows) {
  form->Select({memo1});
  EXPECT_NE(insp->Item("Memo"), nullptr);
  EXPECT_NE(insp->Item("DataField"), nullptr);
  EXPECT_EQ(insp->Item("DataSetName"), nullptr);
  EXPECT_EQ(insp->Item("GroupIndex"), nullptr);
  EXPECT_EQ(insp->Item("FirstParaBreak"), nullptr);
  form->Select({memo1, master});
  EXPECT_EQ(insp->Item("Memo"), nullptr);
  EXPECT_EQ(insp->Item("DataField"), nullptr);
  form->Select({memo1, memo2});
  EXPECT_EQ(insp->Item("Memo"), nullptr) << "the text editor serves one object";
  EXPECT_NE(insp->Item("DataField"), nullptr);
  form->Select({master});
  EXPECT_EQ(insp->Item("Vertical"), nullptr);
  form->Select({&report});
  EXPECT_EQ(insp->Item("ScriptLanguage"), nullptr);
  EXPECT_EQ(insp->Item("Name"), nullptr);
}

// The inspector's dialog hooks stand in for the real dialogs; an accepted frame change reaches
// every selected memo.
TEST_F(PropertyEditorTest, FrameAndFormatRowsOpenTheirEditors) {
  form->Select({memo1, memo2});
  insp->FrameDialog = [](TrvlFrame& frame) {
    frame.SetWidth(3);
    return true;
  };
  insp->SelectRow("Frame");
  ASSERT_NE(insp->DialogButton(), nullptr);
  QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(memo1->Frame.Width(), 3);
  EXPECT_DOUBLE_EQ(memo2->Frame.Width(), 3);
  // This is set after the frame step, so only the format change meets the restriction: Memo2 keeps
  // its format while Memo1 takes #,##0.00.
  memo2->Restrictions = rfDontModify;
  insp->FormatDialog = [](TrvlFormatData& format) {
    format.FormatStr = "#,##0.00";
    return true;
  };
  insp->SelectRow("DisplayFormat");
  EXPECT_EQ(insp->ValueText("DisplayFormat"), "");
  ASSERT_NE(insp->DialogButton(), nullptr);
  QTest::mouseClick(insp->DialogButton(), Qt::LeftButton);
  EXPECT_EQ(memo1->DisplayFormat.Data.FormatStr, "#,##0.00");
  EXPECT_NE(memo2->DisplayFormat.Data.FormatStr, "#,##0.00");
}

// Double-clicking the value of an event row.
class EventRowTest : public PropertyEditorTest {
 protected:
  // Tab 1 holds the event rows. The double-click goes to the row's edit box, and processEvents
  // lets the posted work it starts finish before the test checks.
  void DoubleClickEvent(const std::string& path) {
    insp->Tabs()->setCurrentIndex(1);
    insp->SelectRow(path);
    QLineEdit* edit = insp->EditBox();
    ASSERT_NE(edit, nullptr);
    QTest::mouseDClick(edit, Qt::LeftButton);
    QApplication::processEvents();
  }
};

TEST_F(EventRowTest, AnEmptyEventGetsAProcedureAndTheCaretGoesInside) {
  form->Select({memo1});
  DoubleClickEvent("OnBeforePrint");
  EXPECT_EQ(memo1->OnBeforePrint, "Memo1OnBeforePrint");
  EXPECT_EQ(form->Page(), nullptr) << "the code page is shown";
  EXPECT_EQ(form->GetCode(),
            "procedure Memo1OnBeforePrint(Sender: TrvlComponent);\r\nbegin\r\n\r\nend;\r\n\r\nbegin\r\n\r\nend.");
  EXPECT_EQ(form->CodeEditor()->CaretPos().Line, 3);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Column, 3);
  EXPECT_TRUE(form->Modified());
  // Again: only the caret moves, to column 1 of that line.
  form->SetPage(page);
  form->Select({memo1});
  DoubleClickEvent("OnBeforePrint");
  EXPECT_EQ(form->Page(), nullptr);
  // The code keeps 8 lines (procedure, begin, blank, end;, blank, begin, blank, end.), so no
  // second procedure was added.
  EXPECT_EQ(rvlcode::SplitLines(form->GetCode()).size(), 8u);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Line, 3);
  EXPECT_EQ(form->CodeEditor()->CaretPos().Column, 1);
  // The event's list offers the procedure.
  form->SetPage(page);
  // Memo2's empty event offers the procedures already in the code.
  form->Select({memo2});
  insp->Tabs()->setCurrentIndex(1);
  EXPECT_EQ(ListOf("OnBeforePrint"), QStringList({"Memo1OnBeforePrint"}));
}

// With JScript and no code at all, the dsCantFindProc message is shown, the event stays empty and
// the design page stays up.
TEST_F(EventRowTest, AJScriptWithoutProgramRefusesAndLeavesTheEventEmpty) {
  report.ScriptLanguage = "JScript";
  form->ReloadReport();
  form->CodeEditor()->SetText(QString());
  // Memo1 is looked up by name after the reload rather than through the fixture pointer.
  form->Select({Find("Memo1")});
  messages.asked.clear();
  DoubleClickEvent("OnBeforePrint");
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, TrvlResources::Instance().Get("dsCantFindProc"));
  EXPECT_EQ(static_cast<TrvlMemoView*>(Find("Memo1"))->OnBeforePrint, "");
  EXPECT_NE(form->Page(), nullptr);
}

}  // namespace
