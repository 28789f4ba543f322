// The printer settings dialog and the widget message boxes, driven through
// the core's hooks the way the printer objects use them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

#include "preview/fake_print_system.h"
#include "rvlMessageBox.h"
#include "rvlPrinter.h"
#include "rvlPrinterSettingsDialog.h"

namespace {

// Runs `act` on the modal window once it is up (the caller then blocks in exec()).
void WhenModal(std::function<void(QWidget*)> act) {
  // Polls every 10 ms because the modal window exists only once the caller has entered exec(). The
  // timer is stopped before act runs so that a nested event loop inside act cannot fire it again,
  // and deleteLater frees the parentless timer after this slot returns.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

// Only paper size and orientation are marked in Fields, so any further flag that Mode() sets shows
// up as a difference from this record.
TrvlDevMode A4Record() {
  TrvlDevMode m;
  m.PaperSize = 9;
  m.Orientation = 1;
  m.Copies = 1;
  m.DefaultSource = kAutoBin;
  m.Duplex = ddSimplex;
  m.Fields = dmfPaperSize | dmfOrientation;
  return m;
}

// Untouched, the dialog hands back the record unchanged; each of the five controls changed
// afterwards adds its own flag to Fields.
TEST(PrinterSettingsDialog, ShowsTheRecordAndMarksWhatChanged) {
  TrvlPrinterSettingsDialog dialog("Office Laser", A4Record(), {{9, "A4"}, {11, "A5"}}, {{1, "Upper"}, {2, "Lower"}});
  EXPECT_EQ(dialog.PaperBox()->currentText(), "A4");
  EXPECT_EQ(dialog.BinBox()->currentText(), "预设");
  EXPECT_EQ(dialog.Mode(), A4Record());  // nothing touched, nothing marked

  dialog.PaperBox()->setCurrentIndex(dialog.PaperBox()->findData(11));
  dialog.LandscapeButton()->setChecked(true);
  dialog.CopiesBox()->setValue(3);
  dialog.BinBox()->setCurrentIndex(dialog.BinBox()->findData(2));
  dialog.DuplexBox()->setCurrentIndex(dialog.DuplexBox()->findData(ddHorizontal));
  TrvlDevMode m = dialog.Mode();
  EXPECT_EQ(m.PaperSize, 11);
  // Checking the landscape button gives 2, against the record's 1.
  EXPECT_EQ(m.Orientation, 2);
  EXPECT_EQ(m.Copies, 3);
  EXPECT_EQ(m.DefaultSource, 2);
  EXPECT_EQ(m.Duplex, ddHorizontal);
  EXPECT_EQ(m.Fields, static_cast<unsigned>(dmfPaperSize | dmfOrientation | dmfCopies | dmfDefaultSource | dmfDuplex));
}

TEST(PrinterSettingsDialog, KeepsASettingThePrinterDoesNotList) {
  TrvlDevMode record = A4Record();
  // Neither value is in the lists given to the dialog: only paper 9 is listed, and there are no
  // bins. The paper box shows "自定" and Mode() keeps both values as they were.
  record.PaperSize = 256;
  record.DefaultSource = 300;
  TrvlPrinterSettingsDialog dialog("Office Laser", record, {{9, "A4"}}, {});
  EXPECT_EQ(dialog.PaperBox()->currentText(), "自定");
  EXPECT_EQ(dialog.Mode(), record);
}

TEST(PrinterSettingsDialog, PropertiesDialogOfAPrinterGoesThroughTheWidget) {
  auto state = std::make_shared<FakePrintState>();
  FakeQueue queue;
  queue.Name = "Office Laser";
  queue.Mode = A4Record();
  queue.Papers = {{9, "A4"}, {11, "A5"}};
  queue.Bins = {{1, "Upper"}, {2, "Lower"}};
  state->Printers = {queue};
  UsePrintSystem(std::make_unique<FakePrintSystem>(state));
  // The hooks send the printer's PropertiesDlg through the widget dialog. WhenModal is armed
  // before each call because PropertiesDlg blocks until the dialog closes.
  InstallPrinterGuiHooks();
  TrvlCustomPrinter& printer = Printers().Printer();

  WhenModal([](QWidget* w) {
    auto* dialog = dynamic_cast<TrvlPrinterSettingsDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->BinBox()->setCurrentIndex(dialog->BinBox()->findText("Lower"));
    dialog->DuplexBox()->setCurrentIndex(dialog->DuplexBox()->findData(ddVertical));
    dialog->accept();
  });
  // Accepting copies the chosen bin (2) and vertical duplex into the printer.
  ASSERT_TRUE(printer.PropertiesDlg());
  EXPECT_EQ(printer.Bin(), 2);
  EXPECT_EQ(printer.Duplex(), ddVertical);

  WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(printer.PropertiesDlg());

  // Undone here so that later tests do not see the fake print system or the hooks.
  RemovePrinterGuiHooks();
  UsePrintSystem(nullptr);
}

// The adjustment for pre-printed paper: shown from the user's settings, kept
// when the dialog is confirmed, left alone when it is cancelled.
TEST(PrinterSettingsDialog, KeepsThePrintersOffsetAndScale) {
  TrvlPrinterAdjust kept;
  kept.OffsetX = 1.5;
  kept.OffsetY = -2;
  kept.Scale = 0.99;
  // Stored under the printer's name; the scale box shows it as a percentage, so 0.99 reads 99.
  SavePrinterAdjust("Certificate Laser", kept);
  {
    TrvlPrinterSettingsDialog dialog("Certificate Laser", A4Record(), {{9, "A4"}}, {});
    EXPECT_DOUBLE_EQ(dialog.OffsetXBox()->value(), 1.5);
    EXPECT_DOUBLE_EQ(dialog.OffsetYBox()->value(), -2);
    EXPECT_DOUBLE_EQ(dialog.ScaleBox()->value(), 99);
    EXPECT_EQ(dialog.Mode(), A4Record());  // the adjustment is no part of the record
    dialog.OffsetXBox()->setValue(3);
    dialog.ScaleBox()->setValue(100);
    dialog.reject();
  }
  // Cancelling leaves the stored adjustment as it was, despite the edited boxes.
  EXPECT_EQ(LoadPrinterAdjust("Certificate Laser"), kept);
  {
    TrvlPrinterSettingsDialog dialog("Certificate Laser", A4Record(), {{9, "A4"}}, {});
    dialog.OffsetXBox()->setValue(3);
    dialog.OffsetYBox()->setValue(0);
    dialog.ScaleBox()->setValue(100);
    dialog.accept();
  }
  TrvlPrinterAdjust now;
  now.OffsetX = 3;
  // With OffsetY 0 and scale 100, the saved value equals a default adjustment with only OffsetX
  // set, so a box value of 100 stands for the default scale.
  EXPECT_EQ(LoadPrinterAdjust("Certificate Laser"), now);
  EXPECT_TRUE(LoadPrinterAdjust("Other Laser").IsIdentity());
  // Resets the stored adjustment so it does not carry over into other runs.
  SavePrinterAdjust("Certificate Laser", TrvlPrinterAdjust{});
}

TEST(WidgetMessageBoxes, AnswerWithTheClickedButton) {
  InstallPrinterGuiHooks();
  struct Case {
    int buttons;
    QString click;  // empty: close with Escape
    int answer;
  } cases[] = {{mbYes | mbNo, "否", mrNo}, {mbYes | mbNo, "是", mrYes}, {mbOK, "确定", mrOk},
               {mbOK | mbCancel, "", mrCancel}};
  for (const Case& c : cases) {
    QString caption, text;
    // Caption and text are captured by reference; the button is then found by its displayed text.
    WhenModal([&](QWidget* w) {
      auto* box = dynamic_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      caption = box->windowTitle();
      text = box->text();
      // An empty click closes the box by reject(), which for OK|Cancel answers mrCancel.
      if (c.click.isEmpty()) {
        box->reject();
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == c.click) b->click();
    });
    // ShowMessageBox blocks in the box's event loop until the WhenModal action answers it.
    EXPECT_EQ(ShowMessageBox(TrvlMsgKind::mkError, "错误", "Printer selected is not valid", c.buttons), c.answer)
        << c.click.toStdString();
    EXPECT_EQ(caption, "错误");
    EXPECT_EQ(text, "Printer selected is not valid");
  }
  RemovePrinterGuiHooks();
}

}  // namespace
