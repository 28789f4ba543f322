// The barcode editor: the values it shows, the live sample, OK writing them
// into the view and Cancel (or Esc) leaving the view as it was. With
// LUMENO_SCRIPT_SHOTS set to a folder the dialog is also saved as a picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "rvlBarCodeEditor.h"
#include "rvlBarCodeView.h"

namespace {

// Dark pixels in the sample as it is drawn now.
int DarkPixels(QWidget* sample) {
  QImage image = sample->grab().toImage();
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 80) ++dark;
  return dark;
}

struct BarCodeEditorTest : ::testing::Test {
  void SetUp() override {
    view.SetBounds(20, 30, 150, 150);
    view.Text = "LM-2026-1";
  }
  TrvlBarCodeView view;
};

TEST_F(BarCodeEditorTest, OkWritesTheValuesAndTheSampleFollowsThem) {
  TrvlBarCodeEditorForm form(view);
  form.show();
  EXPECT_EQ(form.DataEdit->text(), "LM-2026-1");
  EXPECT_EQ(form.TypeBox->currentIndex(), bcCode128);
  const int bars = DarkPixels(form.Sample);
  EXPECT_GT(bars, 100) << "the sample draws the code";
  form.TypeBox->setCurrentIndex(bcQR);
  form.DataEdit->selectAll();
  QTest::keyClicks(form.DataEdit, "https://example.org/verify?name=[rvlDBDataset1.\"name\"]");
  QTest::mouseClick(form.ShowTextCB, Qt::LeftButton, {}, QPoint(8, form.ShowTextCB->height() / 2));
  const int modules = DarkPixels(form.Sample);
  EXPECT_GT(modules, 100);
  EXPECT_NE(modules, bars) << "the sample is drawn again for the new kind";
  EXPECT_EQ(view.BarType, bcCode128) << "nothing changes before OK";
  // With LUMENO_SCRIPT_SHOTS set to a folder the dialog is saved as a picture.
  if (QString shots = qEnvironmentVariable("LUMENO_SCRIPT_SHOTS"); !shots.isEmpty()) form.grab().save(shots + "/barcode_editor.png");
  QTest::keyClick(form.DataEdit, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(view.BarType, bcQR);
  EXPECT_EQ(view.Text, "https://example.org/verify?name=[rvlDBDataset1.\"name\"]");
  EXPECT_FALSE(view.ShowText);
}

TEST_F(BarCodeEditorTest, CancelAndEscapeChangeNothing) {
  for (bool escape : {false, true}) {
    TrvlBarCodeEditorForm form(view);
    form.show();
    form.TypeBox->setCurrentIndex(bcEAN13);
    form.DataEdit->setText("123");
    QTest::mouseClick(form.CheckSumCB, Qt::LeftButton, {}, QPoint(8, form.CheckSumCB->height() / 2));
    if (escape) QTest::keyClick(form.DataEdit, Qt::Key_Escape);
    else form.reject();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(view.BarType, bcCode128) << escape;
    EXPECT_EQ(view.Text, "LM-2026-1") << escape;
    EXPECT_FALSE(view.CalcCheckSum) << escape;
  }
}

}  // namespace

#include <QTimer>

#include "designer_fixture.h"

namespace {
class BarCodeInDesignerTest : public DesignerTest {};

// Double-clicking a barcode in the workspace opens its editor; OK is one
// change the designer can undo.
TEST_F(BarCodeInDesignerTest, DoubleClickEditsAndUndoRestores) {
  TrvlReportPage* page = AddPage(report);
  auto* band = AddBand<TrvlReportTitle>(page, "Title", 0, 200);
  auto* code = new TrvlBarCodeView(band);
  code->SetName("BarCode1");
  code->SetBounds(20, 20, 160, 120);
  code->Text = "LM-1";
  Open();
  const QPointF at = CentreOf(code);
  Click(ws, at);
  bool shown = false;
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TrvlBarCodeEditorForm*>(QApplication::activeModalWidget());
    ASSERT_TRUE(form);
    shown = true;
    form->TypeBox->setCurrentIndex(bcQR);
    form->DataEdit->setText("https://example.org/verify");
    form->accept();
  });
  SendMouse(ws, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(shown);
  auto* edited = dynamic_cast<TrvlBarCodeView*>(Find("BarCode1"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->BarType, bcQR);
  EXPECT_EQ(edited->Text, "https://example.org/verify");
  form->Undo();
  edited = dynamic_cast<TrvlBarCodeView*>(Find("BarCode1"));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->BarType, bcCode128);
  EXPECT_EQ(edited->Text, "LM-1");
}
}  // namespace
