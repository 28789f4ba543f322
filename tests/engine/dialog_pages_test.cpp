// Dialog pages and their controls as the engine and scripts use them, with
// the window replaced by a stand-in that answers like a user would.
#include "engine_fixture.h"

#include "rvlDialogControls.h"
#include "rvs_stream.h"

namespace {

// A window that "types" an answer into Edit1 and closes with a result.
class AnsweringWindow : public TrvlDialogWindow {
 public:
  // Each window created adds one to the caller's counter, so a test can tell how many windows the
  // engine made across builds; the page is held by reference, so the window must not outlive its
  // page.
  AnsweringWindow(TrvlDialogPage& page, std::string answer, int result, int& made)
      : page_(page), answer_(std::move(answer)), result_(result) {
    ++made;
  }
  // Edit1 is filled before the result comes back, so anything that reads Edit1.Text after the
  // modal call (Memo1's expression) sees the answer; a page without Edit1 only gets the result.
  int ShowModal() override {
    ++shown;
    if (auto* edit = dynamic_cast<TrvlDialogEdit*>(page_.FindObject("Edit1"))) edit->Text = answer_;
    // With tryAgain the page is asked to show itself again while this window is still modal; the
    // exception it throws is kept in nestedError instead of escaping, so the outer call still
    // returns result_.
    if (tryAgain) {
      try {
        page_.ShowModal();
      } catch (const Exception& e) {
        nestedError = e.Message();
      }
    }
    return result_;
  }
  // Closing and focusing do nothing, because the answer and result are already fixed when
  // ShowModal returns.
  void Close(int) override {}
  void Focus(const TrvlComponent&) override {}
  // Counts ShowModal calls on this window only; APageAlreadyShownIsNotShownAgain expects 1 even
  // after the nested attempt.
  int shown = 0;
  bool tryAgain = false;
  std::string nestedError;

 private:
  TrvlDialogPage& page_;
  std::string answer_;
  int result_;
};

// Gives every dialog page a new AnsweringWindow set up from the public fields below; preview does
// nothing and the designer is refused.
class AnsweringWindows : public TrvlReportWindows {
 public:
  void ShowPreview(TrvlReport&) override {}
  bool OpenDesigner(TrvlReport&, bool, bool) override { return false; }
  // answer, result and tryAgain are read when the window is made, so changing them affects only
  // windows made afterwards; last points into a window the caller owns and is valid only while
  // that window exists.
  std::unique_ptr<TrvlDialogWindow> CreateDialogWindow(TrvlDialogPage& page) override {
    auto w = std::make_unique<AnsweringWindow>(page, answer, result, made);
    w->tryAgain = tryAgain;
    last = w.get();
    return w;
  }
  std::string answer = "张𠮷";
  int result = 1;
  // Raised by each AnsweringWindow constructor through a reference, so it counts windows created,
  // not times shown.
  int made = 0;
  bool tryAgain = false;
  AnsweringWindow* last = nullptr;
};

// DialogPage1 holds Edit1, with its designed text, and an OK button returning 1; the title's Memo1
// prints [Edit1.Text], so the built text shows which value the dialog left in Edit1.
class DialogPageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dialog_ = new TrvlDialogPage(report_.get());
    dialog_->SetName("DialogPage1");
    edit_ = new TrvlDialogEdit(dialog_);
    edit_->SetName("Edit1");
    edit_->Text = "默认标题";
    auto* ok = new TrvlDialogButton(dialog_);
    ok->SetName("OkButton");
    ok->ModalResult = 1;
    Memo(Band<TrvlReportTitle>("Title", 0, 20), "Memo1", "[Edit1.Text]");
    // The objects above stay the same objects across builds.
    report_->EngineOptions.RestoreAfterRun = false;
  }
  // previous_ stays nullptr when neither UseWindows nor the test swapped the windows, so restoring
  // it then sets no windows.
  void TearDown() override {
    SetReportWindows(previous_);
    EngineTest::TearDown();
  }
  // SetReportWindows returns the windows it replaces; keeping them lets TearDown put them back.
  void UseWindows() { previous_ = SetReportWindows(&windows_); }

  TrvlDialogPage* dialog_ = nullptr;
  TrvlDialogEdit* edit_ = nullptr;
  AnsweringWindows windows_;
  TrvlReportWindows* previous_ = nullptr;
};

TEST_F(DialogPageTest, WithoutAWindowTheDesignedValuesAreTaken) {
  // A server or the command line shows nothing and builds with the values as
  // designed; a script asking for the page is told OK.
  previous_ = SetReportWindows(nullptr);
  report_->ScriptText =
      "begin Report.Variables['R'] := DialogPage1.ShowModal; Report.Variables['M'] := DialogPage1.ModalResult; end.";
  ASSERT_TRUE(Build());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 默认标题"}));
  // R and M are both 1, so 1 * 10 + 1 = 11 checks both values at once.
  EXPECT_EQ(report_->Calc("<R> * 10 + <M>").AsInt64(), 11);
}

TEST_F(DialogPageTest, TheAnswerReachesThePagesAndCancelStopsTheRun) {
  UseWindows();
  ASSERT_TRUE(Build());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 张𠮷"}));
  EXPECT_EQ(dialog_->ModalResult(), 1);

  // A result of 2 is not the OK button's 1, so the run stops and leaves no pages; the old window
  // is destroyed first because the result is only read when a new window is made.
  windows_.result = 2;
  dialog_->DestroyWindow();
  EXPECT_FALSE(report_->BuildReport());
  EXPECT_EQ(Pages().Count(), 0);
  EXPECT_EQ(dialog_->ModalResult(), 2);
}

// With DestroyForms the window is dropped after each run, so two builds make 2 windows; without it
// the first window is reused and only 1 is made.
TEST_F(DialogPageTest, DestroyFormsDecidesWhetherTheWindowOutlivesTheRun) {
  UseWindows();
  struct Case {
    bool destroy;
    int windowsMade;
  } cases[] = {{true, 2}, {false, 1}};
  for (const Case& c : cases) {
    windows_.made = 0;
    // This clears any window kept by the previous case, so the count starts from no window.
    dialog_->DestroyWindow();
    report_->EngineOptions.DestroyForms = c.destroy;
    ASSERT_TRUE(Build());
    EXPECT_EQ(dialog_->Window() != nullptr, !c.destroy);
    ASSERT_TRUE(Build());
    EXPECT_EQ(windows_.made, c.windowsMade) << c.destroy;
  }
  report_->ScriptText = "begin Report.Variables['D'] := Report.EngineOptions.DestroyForms; end.";
  // The last case left DestroyForms false, so setting it true here makes the script's read-back
  // meaningful.
  report_->EngineOptions.DestroyForms = true;
  ASSERT_TRUE(Build());
  EXPECT_TRUE(report_->Calc("<D>").AsBoolean());
}

// The nested show is refused with an error naming the page, the outer call still returns 1, and
// afterwards the page no longer reports Showing.
TEST_F(DialogPageTest, APageAlreadyShownIsNotShownAgain) {
  UseWindows();
  windows_.tryAgain = true;
  EXPECT_EQ(dialog_->ShowModal(), 1);
  ASSERT_NE(windows_.last, nullptr);
  EXPECT_EQ(windows_.last->shown, 1);
  EXPECT_NE(windows_.last->nestedError.find("DialogPage1"), std::string::npos) << windows_.last->nestedError;
  EXPECT_FALSE(dialog_->Showing());
}

TEST_F(DialogPageTest, ControlsKeepTheirPropertiesInTheTemplate) {
  auto* combo = new TrvlDialogComboBox(dialog_);
  combo->SetName("Kind");
  // Items is one CRLF-separated string; ItemList splits it, and index 1 selects the second entry,
  // which Text then reports.
  combo->Items = "一等奖\r\n二等奖\r\n三等奖";
  combo->SetItemIndex(1);
  auto* check = new TrvlDialogCheckBox(dialog_);
  check->SetName("Check1");
  check->Caption = "加盖公章";
  check->Checked = true;
  edit_->PasswordChar = '*';
  edit_->MaxLength = 20;
  edit_->TabOrder = 0;
  edit_->OnChange = "Edit1Change";

  // The whole report goes through a stream into a separate TrvlReport, so every property checked
  // below must survive saving and loading.
  TMemoryStream saved;
  report_->SaveToStream(saved);
  TMemoryStream in(saved.Data());
  TrvlReport copy;
  copy.LoadFromStream(in);
  ASSERT_EQ(copy.Errors.Count(), 0) << saved.Data();
  auto* e = dynamic_cast<TrvlDialogEdit*>(copy.FindObject("Edit1"));
  auto* k = dynamic_cast<TrvlDialogComboBox*>(copy.FindObject("Kind"));
  auto* b = dynamic_cast<TrvlDialogCheckBox*>(copy.FindObject("Check1"));
  ASSERT_TRUE(e && k && b);
  EXPECT_EQ(e->Text, "默认标题");
  EXPECT_EQ(e->PasswordChar, '*');
  EXPECT_EQ(e->MaxLength, 20);
  EXPECT_EQ(e->TabOrder, 0);
  EXPECT_EQ(e->OnChange, "Edit1Change");
  EXPECT_EQ(k->ItemList(), (std::vector<std::string>{"一等奖", "二等奖", "三等奖"}));
  EXPECT_EQ(k->ItemIndex(), 1);
  EXPECT_EQ(k->Text, "二等奖");
  EXPECT_EQ(b->Caption, "加盖公章");
  EXPECT_TRUE(b->Checked);
  EXPECT_EQ(e->Parent(), copy.FindObject("DialogPage1"));
  // Choosing outside the list chooses nothing.
  k->SetItemIndex(7);
  // Index 7 is past the three items, so the choice is cleared rather than kept at item 1.
  EXPECT_EQ(k->ItemIndex(), -1);
  EXPECT_EQ(k->Text, "");
}

TEST_F(EngineTest, ATemplateAsksForItsTitleAndDrawsItsChart) {
  // The script shows the page itself (ShowModal, ModalResult) and draws a
  // chart into a bitmap when the check box is ticked.
  report_->LoadFromFile(LUMENO_TEST_DATA "/templates/title_dialog.rvt", true);
  ASSERT_EQ(report_->Errors.Count(), 0) << report_->ErrorsText();
  report_->EngineOptions.NewSilentMode = simSilent;
  struct Case {
    bool chart;
    int windowResult;
    bool built;
  } cases[] = {{true, 1, true}, {false, 1, true}, {true, 2, false}};
  for (const Case& c : cases) {
    auto* check = dynamic_cast<TrvlDialogCheckBox*>(report_->FindObject("ShowChart"));
    auto* edit = dynamic_cast<TrvlDialogEdit*>(report_->FindObject("Edit1"));
    ASSERT_TRUE(check && edit);
    // Every case starts from the template's designed title, so an answer typed in an earlier run
    // must not stay in Edit1.
    EXPECT_EQ(edit->Text, "荣誉证书");
    check->Checked = c.chart;
    // These windows live only for one case and are restored right after the build.
    AnsweringWindows windows;
    windows.answer = "优秀学员";
    windows.result = c.windowResult;
    TrvlReportWindows* previous = SetReportWindows(&windows);
    const bool built = report_->BuildReport();
    SetReportWindows(previous);
    EXPECT_EQ(built, c.built) << report_->ErrorsText();
    EXPECT_EQ(windows.made, 1);
    if (!c.built) continue;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1 优秀学员"}));
    auto* chart = dynamic_cast<TrvlPictureView*>(Pages().GetPage(0)->FindObject("Chart1"));
    EXPECT_EQ(chart != nullptr, c.chart);
    if (chart) {
      const TrvlPicture& p = chart->Picture.Picture;
      ASSERT_EQ(p.Width(), 300);
      // Pixels are row-major with width 300, so 120 * 300 + 50 is column 50 of row 120; the mask
      // drops the top byte before comparing the colour.
      EXPECT_EQ(p.Image().Pixels[120 * 300 + 50] & 0xFFFFFF, 0x000080u) << "a navy bar";
    }
  }
}

TEST_F(EngineTest, OverflowTellsAPageHeaderThatABandGoesOnFromTheLastPage) {
  Data("D", {"n"}, {{Variant(1)}});
  auto* header = Band<TrvlPageHeader>("Header1", 0, 20);
  Memo(header, "Head", "");
  header->OnBeforePrint = "HeaderBeforePrint";
  auto* data = Band<TrvlMasterData>("Data1", 40, 40);
  data->SetDataSetName("D");
  data->AllowSplit = true;
  data->Stretched = true;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
  // Sixty lines stretched to their real height cannot fit one 100 mm page, so the splitting band
  // runs on over at least three pages.
  Memo(data, "Long", text, 0, 20, 0, 200)->StretchMode = smActualHeight;
  report_->ScriptText =
      "procedure HeaderBeforePrint(Sender: TrvlComponent);\r\n"
      "begin\r\n"
      "  if Data1.Overflow then Head.Text := 'continued' else Head.Text := 'first';\r\n"
      "end;\r\n"
      "begin\r\nend.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  ASSERT_GE(Pages().Count(), 3);
  std::vector<std::string> heads;
  for (const std::string& t : Texts())
    if (t.find("first") != std::string::npos || t.find("continued") != std::string::npos) heads.push_back(t);
  // Exactly one header text per page keeps heads aligned with the page numbers.
  ASSERT_EQ(heads.size(), static_cast<size_t>(Pages().Count()));
  EXPECT_EQ(heads[0], "1 first");
  EXPECT_EQ(heads[1], "2 continued");
  EXPECT_EQ(heads[2], "3 continued");
  // RestoreAfterRun is off, so this is the state the run itself left the band in.
  EXPECT_FALSE(data->Overflow);
}

}  // namespace
