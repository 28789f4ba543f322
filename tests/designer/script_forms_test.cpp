// Forms a template's script builds for its own dialogs: real widgets, driven
// here by keys and clicks while the script waits in ShowModal. With
// LUMENO_SCRIPT_SHOTS set to a folder the dialog is also saved as a picture
// (run under Xvfb with QT_QPA_PLATFORM=xcb for a real window).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>

#include "rvlBand.h"
#include "rvlPage.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvlScriptForms.h"
#include "rvlViews.h"
#include "rvs_script.h"

namespace {

// Types text as key presses (any characters, one event each).
void Type(QWidget* w, const QString& text) {
  // Each character becomes a press and a release carrying it as the event text. '#' gets
  // Key_NumberSign as its key code; every other character, CJK included, is sent as Key_A with its
  // real text.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, ch == u'#' ? Qt::Key_NumberSign : Qt::Key_A, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, ch == u'#' ? Qt::Key_NumberSign : Qt::Key_A, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

// Runs `drive` on the modal dialog once it is up (polled; never blocks the loop).
void WhenDialogShows(std::function<void(QDialog&)> drive) {
  // The timer has no parent and frees itself with deleteLater once a dialog is found. Its 20 ms
  // polls run inside whatever modal loop ShowModal or Execute started. If no dialog ever shows, it
  // keeps polling.
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, drive] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The dialog must be both the active modal widget and visible, so drive always works on a
    // window that is shown.
    if (!d || !d->isVisible()) return;
    // The timer stops before drive runs, so a drive that waits (qWait) or re-arms WhenDialogShows
    // for a later dialog cannot re-enter this lambda.
    timer->stop();
    timer->deleteLater();
    drive(*d);
  });
  timer->start();
}

class ScriptFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration in SetUp and removal in TearDown are paired, so each test runs with the forms
    // vocabulary and leaves none behind.
    RegisterScriptForms();
    // The report holds one page, one title band and one memo, each created with its parent. The
    // memo pointer is kept so that tests can set the text to print.
    auto* page = new TrvlReportPage(&report_);
    page->SetName("Page1");
    auto* title = new TrvlReportTitle(page);
    title->SetName("Title");
    title->SetBounds(0, 0, 300, 30);
    memo_ = new TrvlMemoView(title);
    memo_->SetName("Memo1");
    memo_->SetBounds(0, 0, 200, 20);
    // RestoreAfterRun false keeps the report as the run left it. The tests rely on this when they
    // read script-set variables with Calc after BuildReport.
    report_.EngineOptions.NewSilentMode = simSilent;
    report_.EngineOptions.RestoreAfterRun = false;
  }
  void TearDown() override { UnregisterScriptForms(); }
  TrvlReport report_;
  TrvlMemoView* memo_ = nullptr;
};

// The template's own dialog: an edit box and an OK button, shown before the
// report is built; what the user types ends up on the page.
const char* kDialogScript =
    "var F: TForm; L: TLabel; E: TEdit; B: TButton;\r\n"
    "procedure OkClick(Sender: TObject);\r\n"
    "begin\r\n"
    "  Report.Variables['Clicks'] := Report.Variables['Clicks'] + 1;\r\n"
    "end;\r\n"
    "procedure EditKeyPress(Sender: TObject; var Key: Char);\r\n"
    "begin\r\n"
    "  if Key = '#' then Key := #0;\r\n"
    "end;\r\n"
    "begin\r\n"
    "  F := TForm.Create(nil);\r\n"
    "  F.Caption := '证书信息';\r\n"
    "  F.Width := 380; F.Height := 150;\r\n"
    "  L := TLabel.Create(F); L.Caption := '获奖人姓名：'; L.SetBounds(20, 24, 110, 24);\r\n"
    "  E := TEdit.Create(F); E.Name := 'NameEdit'; E.SetBounds(130, 22, 220, 28); E.Text := '张';\r\n"
    "  E.OnKeyPress := 'EditKeyPress';\r\n"
    "  B := TButton.Create(F); B.Caption := '确定'; B.ModalResult := mrOk; B.SetBounds(260, 80, 90, 30);\r\n"
    "  Report.Variables['Clicks'] := 0; B.OnClick := 'OkClick';\r\n"
    "  if F.ShowModal = mrOk then Report.Variables['Winner'] := '''' + E.Text + '''';\r\n"
    "  F.Free;\r\n"
    "  Application.ProcessMessages;\r\n"
    "  if Application.ExeName <> '' then Report.Variables['App'] := 1;\r\n"
    "end.";

// The driver is armed before BuildReport because the build runs the script, which blocks in
// ShowModal. The driver types into the edit and clicks OK, and the checks follow once the build
// returns.
TEST_F(ScriptFormsTest, TheTemplatesDialogRunsBeforeTheBuildAndFeedsThePage) {
  report_.ScriptText = kDialogScript;
  // The memo prints [Winner], so the name the script stores shows up on the built page.
  memo_->SetText("[Winner]");
  std::string title;
  WhenDialogShows([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    auto* edit = d.findChild<QLineEdit*>("NameEdit");
    ASSERT_TRUE(edit);
    edit->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed text follows the
    // initial character the script put in the edit.
    edit->end(false);
    Type(edit, QStringLiteral("三#丰"));  // the handler swallows '#'
    QString shots = qEnvironmentVariable("LUMENO_SCRIPT_SHOTS");
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      // The short wait lets the window paint before it is grabbed.
      QTest::qWait(100);
      d.grab().save(QDir(shots).filePath("script_dialog.png"));
    }
    QPushButton* ok = nullptr;
    // The script gives the button no name, so it is found by its caption; if several match, the
    // last one wins.
    for (auto* b : d.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("确定")) ok = b;
    ASSERT_TRUE(ok);
    // The click both runs OkClick, which adds 1 to Clicks, and ends ShowModal with mrOk because of
    // the button's ModalResult.
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  ASSERT_TRUE(report_.BuildReport()) << report_.ErrorsText();
  EXPECT_EQ(title, "证书信息");
  // App is set only when Application.ExeName is non-empty.
  EXPECT_EQ(report_.Calc("<App>").AsInt64(), 1);
  EXPECT_EQ(report_.Calc("<Clicks>").AsInt64(), 1) << "the button's OnClick ran the script procedure once";
  // The script stores the text wrapped in quotes, so it is a string expression, and Calc gives
  // back the bare text: the initial character followed by the two typed ones, with '#' dropped by
  // the handler.
  EXPECT_EQ(report_.Calc("<Winner>").AsString(), "张三丰");
  TrvlReportPage* built = report_.PreviewPages().GetPage(0);
  ASSERT_TRUE(built);
  std::string texts;
  // The texts of all memos on the first built page are joined, so the check fails if the name is
  // printed twice or not at all.
  for (TrvlComponent* c : built->AllObjects())
    if (auto* m = dynamic_cast<TrvlCustomMemoView*>(c)) texts += m->Text();
  EXPECT_EQ(texts, "张三丰");
  // After F.Free, no top-level widget may still carry the dialog's caption.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_NE(w->windowTitle(), QStringLiteral("证书信息")) << "F.Free frees the form";
}

TEST_F(ScriptFormsTest, CloseQueryKeepsTheFormOpenAndFreedControlsRaise) {
  report_.ScriptText =
      "var F: TForm; C: TCheckBox; B: TButton; Asked: Integer;\r\n"
      "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);\r\n"
      "begin\r\n"
      "  Asked := Asked + 1;\r\n"
      "  CanClose := C.Checked;\r\n"
      "end;\r\n"
      "begin\r\n"
      "  F := TForm.Create(nil); F.Caption := 'q';\r\n"
      "  C := TCheckBox.Create(F); C.Name := 'Agree'; C.Caption := 'agree';\r\n"
      "  F.OnCloseQuery := 'FormCloseQuery';\r\n"
      "  Report.Variables['R'] := F.ShowModal;\r\n"
      "  Report.Variables['Asked'] := Asked;\r\n"
      "  F.Free;\r\n"
      "  try C.Checked := True; Report.Variables['After'] := 1; except Report.Variables['After'] := 2; end;\r\n"
      "end.";
  bool stayed = false;
  WhenDialogShows([&](QDialog& d) {
    // On the first close, FormCloseQuery runs with the box unchecked, sets CanClose to false, and
    // the dialog stays visible.
    d.close();  // refused: the box is not checked
    stayed = d.isVisible();
    d.findChild<QCheckBox*>("Agree")->setChecked(true);
    // Once the box is checked, the second close is allowed; by then FormCloseQuery has run twice.
    d.close();
  });
  ASSERT_TRUE(report_.BuildReport()) << report_.ErrorsText();
  EXPECT_TRUE(stayed);
  EXPECT_EQ(report_.Calc("<Asked>").AsInt64(), 2);
  // ShowModal yields 0 because the form was closed, not ended through a modal result.
  EXPECT_EQ(report_.Calc("<R>").AsInt64(), 0);  // closed without a modal result
  // After is 2 because setting C.Checked raised once C had been freed together with F.
  EXPECT_EQ(report_.Calc("<After>").AsInt64(), 2) << "a control freed with its form raises";
}

}  // namespace

namespace {
TEST_F(ScriptFormsTest, OpenDialogExecutesAndGivesTheChosenFile) {
  // The file dialog keeps its state in the user's settings: a test folder instead.
  QStandardPaths::setTestModeEnabled(true);
  // The destructor turns test mode off again on every exit from the test, including early returns
  // from a failed ASSERT.
  struct Restore {
    ~Restore() { QStandardPaths::setTestModeEnabled(false); }
  } restore;
  QTemporaryDir dir;
  // An empty a.txt is created so the dialog has a real file to select; the temporary QFile closes
  // at the end of the statement.
  QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
  // The temporary folder is written into the script as InitialDir, and the chosen name is stored
  // quoted, so Calc returns it as a string.
  report_.ScriptText = "var D: TOpenDialog; begin D := TOpenDialog.Create(nil); D.Filter := 'Text|*.txt';"
                       " D.InitialDir := '" + dir.path().toStdString() + "';"
                       " if D.Execute then Report.Variables['F'] := '''' + D.FileName + ''''; D.Free; end.";
  WhenDialogShows([&](QDialog& d) {
    auto* fd = qobject_cast<QFileDialog*>(&d);
    ASSERT_TRUE(fd);
    // selectFile followed by accept stands in for the user picking the file, so Execute returns
    // true and FileName is the full path.
    fd->selectFile(dir.filePath("a.txt"));
    d.accept();  // as the Open button does
  });
  ASSERT_TRUE(report_.BuildReport()) << report_.ErrorsText();
  EXPECT_EQ(report_.Calc("<F>").AsString(), dir.filePath("a.txt").toStdString());
}
}  // namespace

namespace {
// The forms vocabulary's constants, enumerations and sets.
TEST_F(ScriptFormsTest, CursorKeyAndLayoutConstants) {
  // Several constants are packed into each variable. K = VK_F12 * 1000 + VK_NUMPAD5 = 123 * 1000 +
  // 101 = 123101, and C = crHourGlass * 100 + crSize = -11 * 100 - 22 = -1122.
  report_.ScriptText =
      "begin Report.Variables['K'] := VK_F12 * 1000 + VK_NUMPAD5; Report.Variables['C'] := crHourGlass * 100 + crSize;"
      " Report.Variables['A'] := alClient; Report.Variables['P'] := poScreenCenter; Report.Variables['B'] := bsDialog;"
      " Report.Variables['S'] := akLeft + akBottom; end.";
  ASSERT_TRUE(report_.BuildReport()) << report_.ErrorsText();
  EXPECT_EQ(report_.Calc("<K>").AsInt64(), 123101);
  EXPECT_EQ(report_.Calc("<C>").AsInt64(), -1122);
  // alClient, poScreenCenter and bsDialog are combined as digits, so 543 checks each one, assuming
  // each is below 10.
  EXPECT_EQ(report_.Calc("<A>").AsInt64() * 100 + report_.Calc("<P>").AsInt64() * 10 + report_.Calc("<B>").AsInt64(), 543);
  // akLeft + akBottom forms a set, which the variable holds as the integer 9.
  EXPECT_EQ(report_.Calc("<S>").AsInt64(), 9);
}
}  // namespace

namespace {
// The font dialog gives back the font the user accepted; the print dialog
// the copies and pages typed, and Cancel leaves the values as they were.
TEST_F(ScriptFormsTest, FontAndPrintDialogsGiveWhatTheUserChose) {
  report_.ScriptText =
      "var FD: TFontDialog; PD: TPrintDialog; begin FD := TFontDialog.Create(nil); FD.Font.Name := 'Arial';"
      " FD.Font.Size := 14; if FD.Execute then Report.Variables['F'] := FD.Font.Size;"
      " PD := TPrintDialog.Create(nil); PD.Copies := 2;"
      " if PD.Execute then Report.Variables['P'] := PD.Copies * 100 + PD.ToPage;"
      " if not PD.Execute then Report.Variables['Q'] := PD.Copies; FD.Free; PD.Free; end.";
  // shown counts the dialogs in order: the font dialog, then the print dialog accepted, then the
  // print dialog cancelled.
  int shown = 0;
  std::function<void(QDialog&)> next;
  // next re-arms itself for the following dialog before accepting or rejecting, because the script
  // opens the next dialog as soon as the current one returns.
  next = [&](QDialog& d) {
    ++shown;
    // The second dialog is the first print dialog: copies 3 and to-page 7 give P = 3 * 100 + 7 =
    // 307.
    if (shown == 2) {
      auto* copies = d.findChild<QSpinBox*>("Copies");
      auto* to = d.findChild<QSpinBox*>("ToPage");
      ASSERT_TRUE(copies && to);
      copies->setValue(3);
      to->setValue(7);
    }
    if (shown < 3) WhenDialogShows(next);
    // The third dialog is rejected, so Execute is false and Q gets PD.Copies, still the 3 accepted
    // before.
    if (shown == 3) d.reject();
    else d.accept();
  };
  WhenDialogShows(next);
  ASSERT_TRUE(report_.BuildReport()) << report_.ErrorsText();
  EXPECT_EQ(shown, 3);
  // The font dialog is accepted unchanged, so F is the preset size of 14.
  EXPECT_EQ(report_.Calc("<F>").AsInt64(), 14);
  EXPECT_EQ(report_.Calc("<P>").AsInt64(), 307);
  EXPECT_EQ(report_.Calc("<Q>").AsInt64(), 3);
}
}  // namespace
