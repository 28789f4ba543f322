// A dialog page shown as a real window before the report is built: typed
// answers reach the pages, buttons close with their results, Esc cancels,
// and the controls' script events run while the window is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "rvlBand.h"
#include "rvlDialogControls.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlPreviewForm.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_languages.h"
#include "preview_fixture.h"
#include "type_text.h"

namespace {

// Each test gets a fresh report and a dialog page shown as a real modal window. The report has one
// page whose title band holds a memo that reads the page's three answers. The dialog page has an
// edit, a check box, a combo box and two buttons. A test queues its actions with WhenShown, runs
// BuildReport and then checks the built text and the control objects.
class DialogPageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The class registry is emptied and filled again before any report object is made, so each
    // test starts from the same registrations.
    UnregisterAll();
    RegisterAll();
    InstallEngine();
    RegisterBuiltInLanguages();
    InstallPreviewWindows();
    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    report_->EngineOptions.RestoreAfterRun = false;  // the pointers below stay valid across builds
    auto* page = new TrvlReportPage(report_.get());
    page->SetName("Page1");
    auto* title = new TrvlReportTitle(page);
    title->SetName("Title");
    title->SetHeight(40);
    auto* memo = new TrvlMemoView(title);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 300, 20);
    // The three answers are joined by '|': the edit's text, 'seal' or 'none' from the check box,
    // and the combo's chosen item, so a full answer reads like "优秀学员|seal|二等奖".
    memo->SetText("[Edit1.Text]|[IIF(Check1.Checked, 'seal', 'none')]|[Kind.Text]");

    // The controls' SetName names are the ones the tests later pass to findChild on the open
    // QDialog.
    dialog_ = new TrvlDialogPage(report_.get());
    dialog_->SetName("DialogPage1");
    dialog_->Caption = "证书标题";
    dialog_->SetBounds(0, 0, 320, 200);
    edit_ = Add<TrvlDialogEdit>("Edit1", 10, 10);
    edit_->Text = "默认标题";
    check_ = Add<TrvlDialogCheckBox>("Check1", 10, 40);
    check_->Caption = "加盖公章";
    combo_ = Add<TrvlDialogComboBox>("Kind", 10, 70);
    combo_->Items = "一等奖\r\n二等奖";
    // Index 0 preselects the first item, so one Down key in the first test lands on "二等奖".
    combo_->SetItemIndex(0);
    ok_ = Add<TrvlDialogButton>("OkButton", 60, 150);
    ok_->Caption = "确定";
    // The tests read 1 or 2 back from dialog_->ModalResult() after the build; the cancel test
    // expects 2 for Esc and for closing the window too, not only for this button.
    ok_->ModalResult = 1;
    ok_->Default = true;
    cancel_ = Add<TrvlDialogButton>("CancelButton", 150, 150);
    cancel_->Caption = "取消";
    cancel_->ModalResult = 2;
    cancel_->Cancel = true;
  }
  void TearDown() override {
    // The report is destroyed before the preview windows are uninstalled.
    report_.reset();
    UninstallPreviewWindows();
  }

  template <class T>
  T* Add(const char* name, double left, double top) {
    // The dialog page is passed as the owner argument; the fixture keeps only raw pointers to the
    // control.
    auto* c = new T(dialog_);
    c->SetName(name);
    c->SetLeft(left);
    c->SetTop(top);
    return c;
  }

  // Runs `act` on the dialog once it is open; fails when it never opens.
  void WhenShown(std::function<void(QDialog&)> act) {
    // The flag is reset on every call because the cancel test loops, and a true value from an
    // earlier pass would otherwise hide a dialog that never opened.
    opened_ = false;
    // A zero-delay timer fires only once an event loop runs, and here that is the modal loop
    // inside BuildReport, so WhenShown must be called before BuildReport. If no modal window
    // exists when it fires, the failure is recorded and opened_ stays false.
    QTimer::singleShot(0, [this, act] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        ADD_FAILURE() << "no dialog open";
        return;
      }
      opened_ = true;
      act(*dialog);
    });
  }

  // "(no pages)" and "(no text)" make an empty build show up plainly in a failed EXPECT_EQ,
  // instead of as an empty string.
  std::string BuiltText() {
    auto& pages = static_cast<TrvlPreviewPages&>(report_->PreviewPages());
    if (pages.Count() == 0) return "(no pages)";
    for (TrvlComponent* band : pages.GetPage(0)->Objects())
      for (TrvlComponent* c : band->Objects())
        if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c)) return memo->Text();
    return "(no text)";
  }

  // The script test expects this to stay empty, meaning no message box appeared during the run.
  RecordingMessages messages_;
  std::unique_ptr<TrvlReport> report_;
  TrvlDialogPage* dialog_ = nullptr;
  TrvlDialogEdit* edit_ = nullptr;
  TrvlDialogCheckBox* check_ = nullptr;
  TrvlDialogComboBox* combo_ = nullptr;
  TrvlDialogButton *ok_ = nullptr, *cancel_ = nullptr;
  bool opened_ = false;
};

TEST_F(DialogPageWindowTest, TypedAnswersReachThePages) {
  WhenShown([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("证书标题"));
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("默认标题"));
    // With everything selected, the typed text replaces "默认标题" instead of being appended to it.
    edit->selectAll();
    TypeText(edit, QStringLiteral("优秀学员"));
    // The click toggles the unchecked box on, which the memo's IIF turns into 'seal'.
    QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("Check1")), Qt::LeftButton, {}, QPoint(5, 8));
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("Kind"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    // The list's own keys choose the second item, as a user would.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
  });
  // BuildReport blocks while the dialog is open, and it returns true only after the OK button's
  // result.
  ASSERT_TRUE(report_->BuildReport());
  EXPECT_TRUE(opened_);
  EXPECT_EQ(BuiltText(), "优秀学员|seal|二等奖");
  EXPECT_EQ(dialog_->ModalResult(), 1);
  // The typed answer is written back to the dialog control object itself, not only to the Qt
  // widget.
  EXPECT_EQ(edit_->Text, "优秀学员");
}

TEST_F(DialogPageWindowTest, EscapeAndTheCancelButtonStopTheRun) {
  struct Case {
    const char* name;
    std::function<void(QDialog&)> act;
  } cases[] = {
      {"Esc", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"Cancel button",
       [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton); }},
      {"window closed", [](QDialog& d) { d.close(); }},
  };
  // The same report is built again in each pass, so every closing path is checked against a report
  // with the same state.
  for (const Case& c : cases) {
    WhenShown(c.act);
    // Cancelling ends the build with false and leaves no preview pages.
    EXPECT_FALSE(report_->BuildReport()) << c.name;
    EXPECT_TRUE(opened_) << c.name;
    EXPECT_EQ(report_->PreviewPages().Count(), 0) << c.name;
    EXPECT_EQ(dialog_->ModalResult(), 2) << c.name;
  }
}

TEST_F(DialogPageWindowTest, ScriptEventsRunWhileTheWindowIsOpen) {
  // The button has no result of its own: its OnClick checks the answer,
  // shows the fix in the edit box and closes the page by ModalResult.
  ok_->ModalResult = 0;
  ok_->OnClick = "OkClick";
  // Putting the check box first means focus found on the edit at show time proves that
  // DialogShow's SetFocus ran.
  check_->TabOrder = 0;  // the check box comes first unless the script says otherwise
  edit_->TabOrder = 1;
  dialog_->OnShow = "DialogShow";
  // DialogShow focuses Edit1. OkClick writes a hint into an empty or blank edit and otherwise sets
  // mrOk. The final begin/end is the script's empty main block.
  report_->ScriptText =
      "procedure DialogShow(Sender: TrvlComponent);\r\n"
      "begin\r\n"
      "  Edit1.SetFocus;\r\n"
      "end;\r\n"
      "procedure OkClick(Sender: TrvlComponent);\r\n"
      "begin\r\n"
      "  if Trim(Edit1.Text) = '' then\r\n"
      "    Edit1.Text := '（请填写）'\r\n"
      "  else\r\n"
      "    DialogPage1.ModalResult := mrOk;\r\n"
      "end;\r\n"
      "begin\r\nend.";
  WhenShown([](QDialog& d) {
    auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* ok = d.findChild<QPushButton*>(QStringLiteral("OkButton"));
    ASSERT_TRUE(edit && ok);
    EXPECT_EQ(d.focusWidget(), edit);
    edit->selectAll();
    // Backspace on the full selection empties the box, so the first OK click finds
    // Trim(Edit1.Text) = ''.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Still open: the script wrote its hint into the box.
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("（请填写）"));
    edit->selectAll();
    TypeText(edit, QStringLiteral("张三"));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  ASSERT_TRUE(report_->BuildReport());
  EXPECT_TRUE(opened_);
  // The part of the built text before the first '|' is the edit's field.
  EXPECT_EQ(BuiltText().substr(0, BuiltText().find('|')), "张三");
  EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
