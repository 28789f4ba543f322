// The stepping debugger of the code page on the real window: runs from the
// code page are driven by a timer that acts each time the debugger stands at
// a line (the designer then waits in its nested event loop).
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <deque>

#include "designer_fixture.h"
#include "rvlDBSet.h"
#include "rvlEvaluateForm.h"
#include "rvlPreviewForm.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlScriptDebugger.h"
#include "rvlSyntaxMemo.h"
#include "rvlWatchForm.h"
#include "rvs_script.h"

namespace {

// Lines of the script below, as the editor numbers them.
const char* const kScript =
    "var i: Integer;\r\n"                                  // 1
    "procedure Bump;\r\n"                                  // 2
    "begin\r\n"                                            // 3
    "  i := i + 1;\r\n"                                    // 4
    "  Memo1.Left := 300;\r\n"                             // 5
    "end;\r\n"                                             // 6
    "procedure Never;\r\n"                                 // 7
    "begin\r\n"                                            // 8
    "  i := 100;\r\n"                                      // 9
    "end;\r\n"                                             // 10
    "procedure Memo1OnBeforePrint(Sender: TObject);\r\n"  // 11
    "begin\r\n"                                            // 12
    "  i := i + 1;\r\n"                                    // 13
    "end;\r\n"                                             // 14
    "begin\r\n"                                            // 15
    "  i := 0;\r\n"                                        // 16
    "  Bump;\r\n"                                          // 17
    "  i := i * 10;\r\n"                                   // 18
    "end.";                                                // 19


// Acts once per pause: records the line the debugger stands at, then runs
// the next step (which must go on: Run, Step or Stop). With no step left,
// or after too many pauses, it stops the run, so a wrong test ends.
class PauseDriver {
 public:
  explicit PauseDriver(TrvlDesignerForm& form) : form_(form) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(5);
  }
  std::deque<std::function<void()>> steps;
  std::vector<int> lines;

 private:
  void Tick() {
    TrvlScriptDebugger* d = form_.Debugger();
    if (busy_ || !d->Paused()) return;
    busy_ = true;
    struct Done {
      bool& b;
      ~Done() { b = false; }
    } done{busy_};
    lines.push_back(form_.CodeEditor()->Model().ActiveLine());
    if (steps.empty() || lines.size() > 40) {
      d->Stop();
      return;
    }
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  }
  TrvlDesignerForm& form_;
  QTimer timer_;
  bool busy_ = false;  // a step's own dialog runs the event loop
};

class DebuggerTest : public DesignerTest {
 protected:
  void SetUp() override {
    page = AddPage(report);
    auto* band = AddBand<TrvlMasterData>(page, "MasterData1", 20, 80);
    band->SetRowCount(2);
    memo = AddMemo(band, "Memo1", 10, 10, 100, 20, "[i + 1]");
    memo->OnBeforePrint = "Memo1OnBeforePrint";
    report.ScriptText = kScript;
    Open();
    form->SetPage(nullptr);
  }
  TrvlSyntaxModel& Model() { return form->CodeEditor()->Model(); }
  TrvlScriptDebugger& Debugger() { return *form->Debugger(); }
  void Trigger(const char* name) {
    QAction* a = form->Action(name);
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
  }
  std::function<void()> Run() {
    return [this] { Debugger().Run(); };
  }
  std::function<void()> Step() {
    return [this] { Debugger().Step(); };
  }
  TrvlMemoView* memo = nullptr;
  TrvlReportPage* page = nullptr;
};

// Where a run pauses, from the breakpoints it starts with; each pause
// continues with Run.
TEST_F(DebuggerTest, RunPausesOnlyOnBreakpointsThatAreReached) {
  const struct {
    const char* name;
    std::vector<std::pair<int, std::u16string>> breakpoints;
    std::vector<int> pauses;
  } cases[] = {
      {"no breakpoints", {}, {}},
      {"a line never run", {{9, u""}}, {}},
      {"a routine line run twice by the engine", {{13, u""}}, {13, 13}},
      {"a line of the main program and one of a routine", {{5, u""}, {18, u""}}, {5, 18}},
      {"a condition true once", {{13, u"i = 11"}}, {13}},
      {"a condition that does not compile", {{13, u"i ="}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const TrvlBreakpoint& bp : std::vector<TrvlBreakpoint>(Model().Breakpoints())) Model().RemoveBreakpoint(bp.Line);
    for (const auto& [line, condition] : c.breakpoints) Model().AddBreakpoint(line, condition);
    PauseDriver driver(*form);
    for (size_t i = 0; i < c.pauses.size(); ++i) driver.steps.push_back(Run());
    Trigger("RunScriptB");
    EXPECT_EQ(driver.lines, c.pauses);
    EXPECT_FALSE(Debugger().Running());
    EXPECT_EQ(Model().ActiveLine(), -1);
    EXPECT_FALSE(report.Script().OnRunLine) << "the hook goes with the run";
  }
}

// Step stops on every statement of the report's script and its routines,
// into the called procedure and into the event handler the engine calls;
// the child scripts of the text object's expression never stop.
TEST_F(DebuggerTest, StepFollowsTheLinesThroughACall) {
  PauseDriver driver(*form);
  for (int i = 0; i < 7; ++i) driver.steps.push_back(Step());
  Trigger("StepScriptB");
  EXPECT_EQ(driver.lines, (std::vector<int>{16, 17, 4, 5, 18, 13, 13}));
  EXPECT_FALSE(Debugger().Running());
}

// After stepping through one run, a later Run stops only at a breakpoint;
// the executable marks are drawn at the first pause of a run only.
TEST_F(DebuggerTest, MarksAreDrawnOnTheFirstPauseAndStepModeEndsWithTheRun) {
  {
    PauseDriver driver(*form);
    driver.steps.push_back([this] {
      EXPECT_TRUE(Model().ExecutableMark(4));
      EXPECT_TRUE(Model().ExecutableMark(9)) << "executable even if never run";
      EXPECT_FALSE(Model().ExecutableMark(3));
      EXPECT_FALSE(Model().ExecutableMark(1));
      Model().SetExecutableMark(4, false);
      Debugger().Step();
    });
    driver.steps.push_back([this] {
      EXPECT_FALSE(Model().ExecutableMark(4)) << "not drawn again at a later pause";
      Debugger().Run();
    });
    Trigger("StepScriptB");
    EXPECT_EQ(driver.lines, (std::vector<int>{16, 17}));
  }

  // The preview command while paused goes on with the run.
  Model().AddBreakpoint(18);
  PauseDriver second(*form);
  second.steps.push_back([this] { form->Preview(); });
  Trigger("RunScriptB");
  EXPECT_EQ(second.lines, (std::vector<int>{18}));
}

TEST_F(DebuggerTest, RunToCursorRemovesItsTemporaryBreakpoint) {
  // Reached: removed at the stop, the run goes on to its end.
  form->CodeEditor()->SetCaretPos(3, 5);
  {
    PauseDriver driver(*form);
    driver.steps.push_back([this] {
      EXPECT_FALSE(Model().HasBreakpoint(5));
      Debugger().Run();
    });
    Trigger("RunToCursorB");
    EXPECT_EQ(driver.lines, (std::vector<int>{5}));
    EXPECT_TRUE(Model().Breakpoints().empty());
  }

  // Never reached: removed when the run ends; a user's breakpoint stays.
  Model().AddBreakpoint(18);
  form->CodeEditor()->SetCaretPos(3, 9);
  PauseDriver unreached(*form);
  unreached.steps.push_back(Run());
  Trigger("RunToCursorB");
  EXPECT_EQ(unreached.lines, (std::vector<int>{18}));
  ASSERT_EQ(Model().Breakpoints().size(), 1u);
  EXPECT_EQ(Model().Breakpoints()[0].Line, 18);
}

TEST_F(DebuggerTest, StopEndsTheRunAndPutsTheReportBack) {
  CountingWindows windows;
  Model().AddBreakpoint(18);
  {
    PauseDriver driver(*form);
    driver.steps.push_back([this] {
      EXPECT_EQ(EvaluateInScript(report.Script(), "Memo1.Left"), "300") << "the script moved it";
      EXPECT_FALSE(form->Action("NewReportCmd")->isEnabled()) << "the run owns the report";
      EXPECT_FALSE(form->Tabs()->isEnabled());
      EXPECT_TRUE(form->Action("StopScriptB")->isEnabled());
      Trigger("StopScriptB");
    });
    Trigger("RunScriptB");
    EXPECT_EQ(driver.lines, (std::vector<int>{18}));
    EXPECT_FALSE(Debugger().Running());
    ASSERT_NE(Find("Memo1"), nullptr);
    EXPECT_EQ(Find("Memo1")->Left(), 10) << "the template as it was before the run";
    EXPECT_TRUE(form->Action("NewReportCmd")->isEnabled());
    EXPECT_FALSE(form->Action("StopScriptB")->isEnabled());
    EXPECT_EQ(windows.shown, 0) << "a stopped build shows nothing";
  }

  // Stopping while idle only clears the hook; a new run works.
  Debugger().Stop();
  Model().RemoveBreakpoint(18);
  PauseDriver again(*form);
  Trigger("RunScriptB");
  EXPECT_TRUE(again.lines.empty());
  EXPECT_EQ(windows.shown, 1);
  EXPECT_EQ(windows.pages, 1);
}

// Values while paused, as the evaluate dialog and the watch list show them.
TEST_F(DebuggerTest, EvaluateAndWatchTextsWhilePaused) {
  Model().AddBreakpoint(18);
  TrvlWatchForm* watches = form->WatchList();
  watches->SetWatchText("i\r\ni * 2\r\n");
  EXPECT_EQ(watches->RowText(0), "i: disabled") << "restored watches start disabled";
  watches->List()->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(watches->RowText(0), "i: not accessible");
  PauseDriver driver(*form);
  driver.steps.push_back([&] {
    TrvsScript& s = report.Script();
    const struct {
      const char* expression;
      const char* text;
    } values[] = {{"i", "1"}, {"'abc'", "'abc'"}, {"i > 0", "True"}, {"i < 0", "False"}, {"Null", "Null"}};
    for (const auto& v : values) EXPECT_EQ(EvaluateInScript(s, v.expression), v.text) << v.expression;
    EXPECT_EQ(EvaluateInScript(s, "1 +"), "';' expected") << "the message itself, not as a string value";
    EXPECT_EQ(watches->List()->item(0)->text(), "i: 1");
    EXPECT_EQ(watches->List()->item(1)->text(), "i * 2: disabled");
    EXPECT_EQ(watches->List()->item(1)->checkState(), Qt::Unchecked);
    const int errors = report.Errors.Count();
    watches->AddWatch("NoSuchThing + 1");
    EXPECT_EQ(report.Errors.Count(), errors) << "watching adds nothing to the error list";

    // The evaluate dialog: Enter evaluates the selected text of the editor.
    form->CodeEditor()->Model().Select({18, 3}, {18, 4});
    OnNextDialog([](QDialog* dialog) {
      auto* form = static_cast<TrvlEvaluateForm*>(dialog);
      EXPECT_EQ(form->Expression(), "i");
      QTest::keyClick(form->ExpressionBox(), Qt::Key_Return);
      EXPECT_EQ(form->ResultBox()->text(), "1");
      EXPECT_TRUE(form->isVisible()) << "Enter evaluates, it does not close";
      dialog->reject();
    });
    Trigger("EvaluateB");
    Debugger().Run();
  });
  Trigger("RunScriptB");
  EXPECT_EQ(driver.lines, (std::vector<int>{18}));
  EXPECT_EQ(watches->List()->item(0)->text(), "i: not accessible");
}

// Watches live with the designer's settings and come back switched off.
TEST_F(DebuggerTest, WatchesAreKeptWithTheSettings) {
  form->WatchList()->AddWatch("i");
  form->WatchList()->AddWatch("Copy('a,b', 1, 1)");
  ASSERT_TRUE(form->close());
  form.reset();
  Open();
  const std::vector<TrvlWatch>& watches = form->WatchList()->Watches();
  ASSERT_EQ(watches.size(), 2u);
  EXPECT_EQ(watches[1].Expression, "Copy('a,b', 1, 1)");
  EXPECT_FALSE(watches[0].Enabled || watches[1].Enabled);
  EXPECT_EQ(form->WatchList()->RowText(1), "Copy('a,b', 1, 1): disabled");
}

// Closing the window while paused stops the run; the window closes when the
// run has ended, and nothing is left running.
TEST_F(DebuggerTest, ClosingTheDesignerWhilePausedStopsTheRun) {
  Model().AddBreakpoint(16);
  PauseDriver driver(*form);
  driver.steps.push_back([this] { EXPECT_FALSE(form->close()) << "the run ends first"; });
  Trigger("RunScriptB");
  EXPECT_EQ(driver.lines, (std::vector<int>{16}));
  EXPECT_FALSE(Debugger().Running());
  QTRY_VERIFY(!form->isVisible());
  EXPECT_EQ(Find("Memo1")->Left(), 10);
}

// With the real preview window: stopping closes the preview of the run, and
// closing the preview while paused stops the run.
TEST_F(DebuggerTest, ThePreviewOfTheRunClosesWithIt) {
  InstallPreviewWindows();
  struct Uninstall {
    ~Uninstall() { UninstallPreviewWindows(); }
  } uninstall;
  for (bool closePreview : {false, true}) {
    SCOPED_TRACE(closePreview ? "the preview closed" : "Stop");
    Model().AddBreakpoint(13);
    QPointer<QWidget> preview;
    PauseDriver driver(*form);
    driver.steps.push_back([&] {
      preview = Debugger().PreviewWindow();
      ASSERT_NE(preview, nullptr);
      EXPECT_TRUE(preview->isVisible());
      if (closePreview) preview->close();
      else Debugger().Stop();
      EXPECT_FALSE(Debugger().Paused());
    });
    Trigger("RunScriptB");
    EXPECT_EQ(driver.lines, (std::vector<int>{13}));
    EXPECT_FALSE(Debugger().Running());
    EXPECT_TRUE(preview.isNull()) << "the preview went with the run";
    EXPECT_EQ(Find("Memo1")->Left(), 10);
  }
}

// The certificate template with a handler on the name's text object: a
// breakpoint in it stops at each certificate with the name to look at.
class CertificateDebugTest : public DesignerTest {
 protected:
  void SetUp() override {
    names.SetName("rvlDBDataset1");
    names.Fields = {"姓名"};
    names.RangeEnd = reCount;
    names.RangeEndCount = 2;
    names.OnGetValue = [this](const std::string& field, Variant& v) {
      if (field == "姓名") v = Variant(std::string(names.RecNo == 0 ? "张三" : "李四"));
    };
    report.LoadFromFile(LUMENO_SOURCE_DIR "/tests/data/templates/certificate_debug.rvt", true);
    report.AddDataSet(&names);
    Open();
    form->SetPage(nullptr);
  }
  TrvlUserDataSet names;
};

TEST_F(CertificateDebugTest, BreakpointInBeforePrintEvaluateStepAndStop) {
  TrvlSyntaxModel& model = form->CodeEditor()->Model();
  ASSERT_EQ(model.Line(3), u"  if Length(Memo2.Text) > 12 then");
  model.AddBreakpoint(3);
  std::vector<std::string> shown;
  PauseDriver driver(*form);
  // Before printing, the text object still holds its expression; the
  // report evaluates it for the record at hand.
  auto look = [&] {
    shown.push_back(EvaluateInScript(report.Script(), "Memo2.Text"));
    shown.push_back(EvaluateInScript(report.Script(), "Report.Calc('<rvlDBDataset1.\"姓名\">')"));
  };
  driver.steps.push_back([&] {
    look();
    form->Debugger()->Step();
  });
  driver.steps.push_back([&] { form->Debugger()->Step(); });
  driver.steps.push_back([&] {
    look();
    form->Debugger()->Stop();
  });
  form->Action("RunScriptB")->trigger();
  EXPECT_EQ(driver.lines, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(shown, (std::vector<std::string>{"'[rvlDBDataset1.\"姓名\"]\r\n'", "'张三'",
                                             "'[rvlDBDataset1.\"姓名\"]\r\n'", "'张三'"}));
  EXPECT_FALSE(form->Debugger()->Running());
  EXPECT_EQ(model.ActiveLine(), -1);
}

}  // namespace
