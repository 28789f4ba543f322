// The print dialog on the offscreen platform, driven with synthetic mouse and
// key events: it shows the report's print options, writes them back on OK,
// keeps a bad range open with a message, and printing asks it first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "engine/pages_fixture.h"
#include "preview/captured_messages.h"
#include "preview/fake_print_system.h"
#include "rvlEngine.h"
#include "rvlMessageBox.h"
#include "rvlPrint.h"
#include "rvlPrintDialog.h"
#include "rvlPrinter.h"

namespace {

class PrintDialogTest : public PagesTest {
 protected:
  void SetUp() override {
    InstallEngine();
    PagesTest::SetUp();
    previous_ = SetMessageBoxHook(&messages_);
    FakeQueue office, basement;
    office.Name = "Office";
    office.Port = "ipp://printers/office";
    office.Papers = {{9, "A4"}, {11, "A5"}, {8, "A3"}};
    basement = office;
    basement.Name = "Basement";
    basement.Port = "ipp://printers/basement";
    basement.Papers = {{9, "A4"}, {1, "Letter"}};
    state_->Printers = {office, basement};
    state_->Default = "Office";
    UsePrintSystem(std::make_unique<FakePrintSystem>(state_));
  }
  void TearDown() override {
    RemovePrintDialogs();
    UsePrintSystem(nullptr);
    SetMessageBoxHook(previous_);
    PagesTest::TearDown();
    SetEngineFactory(nullptr);
  }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }
  // Check boxes and radio buttons react on their mark and text, which sit at
  // the left of a widget that may be wider.
  static void Tick(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2)); }
  // Picks an entry of a combo box the way a user does: open it, then keys.
  static void Choose(QComboBox* box, int index) {
    box->setFocus();
    while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
  }

  std::shared_ptr<FakePrintState> state_ = std::make_shared<FakePrintState>();
  CapturedMessages messages_;
  TrvlMessageBoxHook* previous_ = nullptr;
};

TEST_F(PrintDialogTest, ShowsTheOptions) {
  TrvlPrintOptions& o = report_->PrintOptions;
  o.Copies = 3;
  o.Collate = false;
  o.PageNumbers = "2-3";
  o.PrintPages = ppEven;
  o.Reverse = true;
  o.PrintMode = pmJoin;
  o.PrintOnSheet = 11;
  TrvlPrintDialog d(*report_);
  d.SetDuplexMode(dmHorizontal);
  d.show();
  EXPECT_EQ(d.windowTitle(), "打印");
  EXPECT_EQ(d.PrintersCB->currentText(), "Office");
  EXPECT_EQ(d.WhereL1->text(), "ipp://printers/office");
  EXPECT_EQ(d.CopiesE->value(), 3);
  EXPECT_FALSE(d.CollateCB->isChecked());
  EXPECT_TRUE(d.PageNumbersRB->isChecked());
  EXPECT_EQ(d.PageNumbersE->text(), "2-3");
  EXPECT_EQ(d.PrintPagesCB->currentText(), "偶数页");
  EXPECT_EQ(d.OrderCB->currentText(), "反转 (9-1)");
  EXPECT_EQ(d.PrintModeCB->currentText(), "连接小页");
  EXPECT_EQ(d.DuplexCB->currentText(), "水平");
  EXPECT_TRUE(d.PagPageSizeCB->isEnabled());
  EXPECT_EQ(d.PagPageSizeCB->currentText(), "A5");
  // The sheet list: the default entry, then the printer's papers.
  EXPECT_EQ(d.PagPageSizeCB->itemText(0), "默认");
  EXPECT_EQ(d.PagPageSizeCB->count(), 4);
}

TEST_F(PrintDialogTest, ControlsFollowEachOther) {
  TrvlPrintDialog d(*report_);
  d.show();
  // Default mode: no sheet to choose.
  EXPECT_EQ(d.PrintModeCB->currentIndex(), pmDefault);
  EXPECT_FALSE(d.PagPageSizeCB->isEnabled());
  Choose(d.PrintModeCB, pmSplit);
  EXPECT_TRUE(d.PagPageSizeCB->isEnabled());
  EXPECT_EQ(d.PagPageSizeCB->currentData().toInt(), 9) << "A4 unless another sheet was chosen";
  // Typing a range selects it.
  EXPECT_TRUE(d.AllRB->isChecked());
  QTest::keyClicks(d.PageNumbersE, "1,3");
  EXPECT_TRUE(d.PageNumbersRB->isChecked());
  // The collate picture follows the box, and clicking it toggles the box.
  const QImage before = d.CollateImage->pixmap().toImage();
  Click(d.CollateImage);
  EXPECT_FALSE(d.CollateCB->isChecked());
  EXPECT_NE(d.CollateImage->pixmap().toImage(), before);
  // Another printer: its port and papers; the chosen sheet stays when it has it.
  Choose(d.PrintersCB, 1);
  EXPECT_EQ(Printers().Printer().Name(), "Basement");
  EXPECT_EQ(d.WhereL1->text(), "ipp://printers/basement");
  EXPECT_EQ(d.PagPageSizeCB->currentData().toInt(), 9);
  EXPECT_GE(d.PagPageSizeCB->findText("Letter"), 0);
  // Cancel selects the printer of before again.
  Click(d.CancelB);
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(Printers().Printer().Name(), "Office");
}

TEST_F(PrintDialogTest, OkWritesTheOptionsAndABadRangeStaysOpen) {
  TrvlPrintDialog d(*report_);
  d.show();
  QTest::keyClicks(d.PageNumbersE, "1-x");
  Click(d.OKB);
  EXPECT_TRUE(d.isVisible()) << "a range that cannot be read keeps the dialog open";
  ASSERT_EQ(messages_.Shown.size(), 1u);
  EXPECT_EQ(messages_.Shown[0], "页码范围 '1-x' 无效: 请输入页码或页码范围, 例如 1,3,5-12");
  EXPECT_EQ(report_->PrintOptions.PageNumbers, "");

  d.PageNumbersE->clear();
  QTest::keyClicks(d.PageNumbersE, "2-");
  d.CopiesE->selectAll();
  QTest::keyClicks(d.CopiesE, "4");
  Tick(d.CollateCB);
  Choose(d.PrintPagesCB, 1);
  Choose(d.OrderCB, 1);
  Choose(d.DuplexCB, 1);
  Choose(d.PrintModeCB, pmScale);
  Choose(d.PagPageSizeCB, d.PagPageSizeCB->findData(11));
  Click(d.OKB);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const TrvlPrintOptions& o = report_->PrintOptions;
  EXPECT_EQ(o.PageNumbers, "2-");
  EXPECT_EQ(o.Copies, 4);
  EXPECT_FALSE(o.Collate);
  EXPECT_EQ(o.PrintPages, ppOdd);
  EXPECT_TRUE(o.Reverse);
  EXPECT_EQ(o.Duplex, dmVertical);
  EXPECT_EQ(o.PrintMode, pmScale);
  EXPECT_EQ(o.PrintOnSheet, 11);
  EXPECT_EQ(o.Printer, "Office");

  // The current page; print to file, whose dialog's Cancel cancels it all.
  TrvlPrintDialog again(*report_);
  report_->PreviewPages().ShownPage = 2;
  again.show();
  Tick(again.CurPageRB);
  Tick(again.FileCB);
  again.AskFileName = [] { return QString(); };
  Click(again.OKB);
  EXPECT_EQ(again.result(), QDialog::Rejected);
  again.show();
  again.AskFileName = [] { return QString("/tmp/lumeno-print"); };
  Click(again.OKB);
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(o.PageNumbers, "2");
  EXPECT_EQ(o.OutputFileName, "/tmp/lumeno-print.prn");
}

// A range that names no page of the report (past its end, or only pages of
// the other parity) would print nothing: the dialog says so and stays open.
TEST_F(PrintDialogTest, ARangeWithoutPagesStaysOpen) {
  Build({"甲", "乙", "丙"});
  struct Case {
    const char* range;
    int parity;
    bool refused;
  };
  const Case cases[] = {{"5-9", ppAll, true}, {"0", ppAll, true},  {"2", ppOdd, true},
                        {"1,3", ppEven, true}, {"3-9", ppAll, false}, {"2", ppEven, false}};
  for (const Case& c : cases) {
    messages_.Shown.clear();
    TrvlPrintDialog d(*report_);
    d.show();
    Tick(d.PageNumbersRB);
    d.PageNumbersE->clear();
    QTest::keyClicks(d.PageNumbersE, c.range);
    Choose(d.PrintPagesCB, c.parity);
    Click(d.OKB);
    EXPECT_EQ(d.isVisible(), c.refused) << c.range;
    if (c.refused) {
      ASSERT_EQ(messages_.Shown.size(), 1u) << c.range;
      EXPECT_EQ(messages_.Shown[0], "所选范围内没有要打印的页（报表共 3 页）");
    } else {
      EXPECT_TRUE(messages_.Shown.empty()) << c.range;
    }
  }
}

TEST_F(PrintDialogTest, PrintingAsksTheDialogFirst) {
  Build({"甲", "乙", "丙"});
  InstallPrintDialogs();
  report_->PrintOptions.ShowDialog = true;
  // Once the dialog is up: ask for page 3 only and confirm.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<TrvlPrintDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    QTest::keyClicks(d->PageNumbersE, "3");
    QTest::mouseClick(d->OKB, Qt::LeftButton);
  });
  EXPECT_TRUE(PrintPages(report_->PreviewPages()));
  ASSERT_EQ(state_->Pages.size(), 1u);
  EXPECT_NE(state_->Pages[0]->AllText().find("丙"), std::string::npos);
  EXPECT_EQ(report_->PrintOptions.PageNumbers, "") << "the dialog's choices hold for that run only";
  // Cancelled: nothing printed, and false.
  state_->Pages.clear();
  QTimer::singleShot(0, [] {
    if (auto* d = dynamic_cast<TrvlPrintDialog*>(QApplication::activeModalWidget()))
      QTest::mouseClick(d->CancelB, Qt::LeftButton);
  });
  EXPECT_FALSE(PrintPages(report_->PreviewPages()));
  EXPECT_TRUE(state_->Pages.empty());
}

}  // namespace
