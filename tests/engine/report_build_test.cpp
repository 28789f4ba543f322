// Building a report: the script it prepares (objects, Get, Set, IIF,
// aggregates), the expression cache in every language, the build pipeline
// (missing data sources, compile and run-time errors, stopping, putting the
// template back) and the window hooks.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <filesystem>
#include <thread>

#include "rvlClassRegistry.h"
#include "rvlEngine.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_languages.h"
#include "rvs_script.h"
#include "rvs_stream.h"

namespace {

class ReportBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    RegisterBuiltInLanguages();
    report_ = std::make_unique<TrvlReport>();
    report_->EngineOptions.NewSilentMode = simSilent;
    auto* page = new TrvlReportPage(report_.get());
    page->SetName("Page1");
    memo_ = new TrvlMemoView(page);
    memo_->SetName("Memo1");
    memo_->SetText("原文");
    names_.SetName("rvlDBDataset1");
    names_.Fields = {"姓名", "分数"};
    names_.OnGetValue = [this](const std::string& field, Variant& v) {
      if (field == "姓名") v = Variant(std::string("张三"));
      else if (field == "分数") v = Variant(score_);
    };
    report_->AddDataSet(&names_);
  }
  void TearDown() override { report_.reset(); }

  Variant Calc(const std::string& e) { return report_->Calc(e); }
  bool Build(const std::string& language, const std::string& script) {
    report_->ScriptLanguage = language;
    report_->ScriptText = script;
    return report_->BuildReport();
  }

  TrvlUserDataSet names_;
  int score_ = 7;
  std::unique_ptr<TrvlReport> report_;
  TrvlMemoView* memo_ = nullptr;
};

TEST_F(ReportBuildTest, ExpressionsInEveryLanguage) {
  struct Case {
    const char* language;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"PascalScript", "IIF(1 > 0, 'a', 1/0)", "a"},
      {"PascalScript", "<rvlDBDataset1.\"分数\"> * 2", "14"},
      {"PascalScript", "<Line#> mod 2 = 0", "True"},
      {"PascalScript", "Memo1.Memo + '!'", "原文!"},
      {"PascalScript", "Report.ScriptLanguage", "PascalScript"},
      {"PascalScript", "IIF(<rvlDBDataset1.\"分数\"> > 5, 'hoch', 'tief')", "hoch"},
      {"PascalScript", "FormatFloat('0.00', <rvlDBDataset1.\"分数\"> * 1.5)", "10.50"},
      // Literals are taken as they are; escaped quotes still compile.
      {"PascalScript", "'it''s'", "it's"},
      {"PascalScript", " -12 ", "-12"},
      {"C++Script", "\"q\"", "q"},
      {"C++Script", "IIF(1 > 0, \"a\", 1/0)", "a"},
      {"C++Script", "<Line#> % 2 == 0", "True"},
      {"BasicScript", "IIF(1 > 0, \"a\", 1/0)", "a"},
      {"BasicScript", "<rvlDBDataset1.\"分数\"> + 1", "8"},
      {"JScript", "IIF(1 > 0, \"a\", 1/0)", "a"},
      {"JScript", "Memo1.Left + 1", "1"},
  };
  for (const Case& c : cases) {
    report_->ScriptLanguage = c.language;
    std::string lang = c.language;
    report_->ScriptText = lang == "PascalScript" ? "begin end." : lang == "C++Script" ? "{}" : "";
    report_->PrepareScript();
    report_->Counters.LineTotal = 4;
    Variant v;
    ASSERT_NO_THROW(v = Calc(c.expression)) << c.language << ": " << c.expression << "\n" << report_->ErrorsText();
    EXPECT_EQ(v.AsString(), c.expected) << c.language << ": " << c.expression;
  }
  EXPECT_TRUE(report_->Errors.Empty()) << report_->ErrorsText();
}

TEST_F(ReportBuildTest, ExpressionsFollowTheCurrentRecordAndTheirSources) {
  // A field goes straight to the data source: the next record's value,
  // without compiling anything.
  EXPECT_EQ(Calc("rvlDBDataset1.\"分数\"").AsInt64(), 7);
  score_ = 8;
  EXPECT_EQ(Calc("rvlDBDataset1.\"分数\"").AsInt64(), 8);
  // A compiled expression sees the current values on every call.
  EXPECT_EQ(Calc("<rvlDBDataset1.\"分数\"> + 1").AsInt64(), 9);
  score_ = 1;
  EXPECT_EQ(Calc("<rvlDBDataset1.\"分数\"> + 1").AsInt64(), 2);
  // A data source that goes away is no longer used.
  {
    TrvlUserDataSet other;
    other.SetName("Other");
    other.Fields = {"f"};
    other.OnGetValue = [](const std::string&, Variant& v) { v = Variant(1); };
    report_->AddDataSet(&other);
    EXPECT_EQ(Calc("Other.\"f\"").AsInt64(), 1);
  }
  EXPECT_THROW(Calc("Other.\"f\""), Exception);
  // Nor one taken off the list (the next build resolves again).
  report_->DataSets.clear();
  report_->PrepareScript();
  EXPECT_THROW(Calc("rvlDBDataset1.\"分数\""), Exception);
}

TEST_F(ReportBuildTest, GetSetAndUnknownNames) {
  report_->ScriptText = "begin Set('Total', 5); end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  EXPECT_EQ(Calc("Get('Total') + 1").AsInt64(), 6);
  EXPECT_EQ(Calc("<Total>").AsInt64(), 5);
  // Get of a name nobody knows: one line and null, no exception.
  EXPECT_TRUE(Calc("Get('NoSuchThing')").IsNull());
  ASSERT_EQ(report_->Errors.Count(), 1);
  EXPECT_EQ(report_->Errors[0], "未知的变量或数据库字段: NoSuchThing");
  // Global variables come after the report's own.
  rvlGlobalVariables().Set("CopyName0", Variant(std::string("副本")));
  EXPECT_EQ(Calc("CopyName#").AsString(), "副本");
  rvlGlobalVariables().Clear();
}

TEST_F(ReportBuildTest, ScriptVariablesAndTheHostsValues) {
  report_->ScriptText = "var Counter: Integer;\r\nbegin\r\n  Counter := 41;\r\nend.";
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  // The script outlives the build: its variables stay readable.
  EXPECT_EQ(Calc("Counter + 1").AsInt64(), 42);
  EXPECT_EQ(Calc("Counter").AsInt64(), 41);
  report_->OnGetValue = [](const std::string& name, Variant& v) {
    if (name == "Host") v = Variant(std::string("宿主"));
  };
  EXPECT_EQ(Calc("Host").AsString(), "宿主");
  EXPECT_EQ(Calc("<Host> + '!'").AsString(), "宿主!");
}

// Get of a variable whose value is an expression runs script code, so
// s := s + Get(...) reads s before the routine the expression calls changes it.
TEST_F(ReportBuildTest, AppendingAVariableThatRunsTheScript) {
  report_->Variables.Set("Mark", Variant(std::string("Bang")));
  report_->ScriptText =
      "var s: String;\r\nfunction Bang: String; begin s := 'changed'; Result := '!'; end;\r\n"
      "begin\r\n  s := 'a';\r\n  s := s + Get('Mark');\r\nend.";
  ASSERT_TRUE(report_->BuildReport()) << report_->ErrorsText();
  EXPECT_EQ(Calc("s").AsString(), "a!");
}

TEST_F(ReportBuildTest, AScriptsOwnCalc) {
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build("PascalScript", "begin Set('V', Report.Calc('2 * 21')); end.")) << report_->ErrorsText();
  EXPECT_EQ(report_->Variables.Get("V").AsInt64(), 42);
  // Its errors reach the script with their prefix; the list gets the run-time
  // error only.
  EXPECT_FALSE(Build("PascalScript", "begin Set('V', Report.Calc('1 +')); end."));
  ASSERT_EQ(report_->Errors.Count(), 1) << report_->ErrorsText();
  EXPECT_NE(report_->Errors[0].find("Error in Calc expression: 运算式错误 '1 +': "), std::string::npos)
      << report_->Errors[0];
}

TEST_F(ReportBuildTest, MissingDataSourceBlocksTheBuild) {
  int begun = 0;
  report_->OnBeginDoc = [&](TrvlReport&) { ++begun; };
  auto item = std::make_unique<TrvlDataSetItem>();
  item->DataSetRef = "x";
  report_->DataSets.push_back(std::move(item));
  EXPECT_FALSE(Build("PascalScript", "begin end."));
  EXPECT_EQ(begun, 0);
  ASSERT_EQ(report_->Errors.Count(), 1);
  EXPECT_EQ(report_->Errors[0], "数据库 \"x\" 不存在");
}

TEST_F(ReportBuildTest, ScriptFailuresBecomeErrorLines) {
  int ended = 0;
  report_->OnEndDoc = [&](TrvlReport&) { ++ended; };
  EXPECT_FALSE(Build("PascalScript", "begin\r\n  x := ;\r\nend."));
  ASSERT_EQ(report_->Errors.Count(), 1);
  EXPECT_EQ(report_->Errors[0].rfind("Script 错误在 2:", 0), 0u) << report_->Errors[0];

  EXPECT_FALSE(Build("PascalScript", "var i: Integer; begin i := 0; Set('x', 1 div i); end."));
  ASSERT_EQ(report_->Errors.Count(), 1);
  EXPECT_NE(report_->Errors[0].find("zero"), std::string::npos) << report_->Errors[0];
  EXPECT_EQ(ended, 0);

  // simReThrow raises the heading and the lines.
  report_->EngineOptions.NewSilentMode = simReThrow;
  try {
    Build("PascalScript", "begin x := ; end.");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("发生下列的错误:\r\n", 0), 0u) << e.Message();
  }
}

TEST_F(ReportBuildTest, StoppingTheReport) {
  int ended = 0;
  report_->OnEndDoc = [&](TrvlReport&) { ++ended; };
  EXPECT_FALSE(Build("PascalScript", "var i: Integer;\r\nbegin\r\n  Engine.StopReport;\r\n  i := 1;\r\n  Set('After', i);\r\nend."));
  EXPECT_TRUE(report_->Terminated());
  EXPECT_TRUE(report_->Errors.Empty()) << report_->ErrorsText();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(Build("PascalScript", "begin end."));
  EXPECT_FALSE(report_->Terminated());
  EXPECT_EQ(ended, 1);
}

TEST_F(ReportBuildTest, TheTemplateIsPutBackAfterTheBuild) {
  report_->ReportOptions.Password = "geheim";
  report_->ReportOptions.PrevPassword = "geheim";
  std::string seen;
  report_->OnEndDoc = [&](TrvlReport& r) { seen = static_cast<TrvlMemoView*>(r.FindObject("Memo1"))->Text(); };
  ASSERT_TRUE(Build("PascalScript", "begin Memo1.Memo := 'geändert'; Memo1.Left := 33; end.")) << report_->ErrorsText();
  EXPECT_EQ(seen, "geändert");
  auto* memo = dynamic_cast<TrvlMemoView*>(report_->FindObject("Memo1"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text(), "原文");
  EXPECT_EQ(memo->Left(), 0);
  EXPECT_EQ(report_->ReportOptions.Password, "geheim");
  // The script's names refer to the objects now in the tree.
  EXPECT_EQ(Calc("Memo1.Memo").AsString(), "原文");

  // The same through a file in TempDir, which is removed afterwards.
  QTemporaryDir dir;
  report_->EngineOptions.UseFileCache = true;
  report_->EngineOptions.TempDir = dir.path().toStdString();
  ASSERT_TRUE(Build("PascalScript", "begin Memo1.Memo := 'wieder'; end.")) << report_->ErrorsText();
  EXPECT_EQ(static_cast<TrvlMemoView*>(report_->FindObject("Memo1"))->Text(), "原文");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path().toStdString()));
}

TEST_F(ReportBuildTest, ScriptObjectsAndEvents) {
  report_->EngineOptions.RestoreAfterRun = false;
  const char* script =
      "procedure Clicked(X: Integer);\r\n"
      "begin\r\n"
      "  Set('Clicked', X * 2);\r\n"
      "end;\r\n"
      "begin\r\n"
      "  Outline.AddItem('Kapitel');\r\n"
      "  Set('Y', Engine.CurY);\r\n"
      "  Set('Name', Page1.Name + '/' + Memo1.Name);\r\n"
      "  Memo1.Frame.Width := 3;\r\n"
      "end.";
  ASSERT_TRUE(Build("PascalScript", script)) << report_->ErrorsText();
  EXPECT_EQ(report_->Variables.Get("Name").AsString(), "Page1/Memo1");
  EXPECT_EQ(memo_->Frame.Width(), 3);
  TrvlCustomOutline& outline = report_->Outline();
  outline.LevelRoot();
  ASSERT_EQ(outline.OutlineCount(), 1);
  std::string text;
  int page = -1, top = -1;
  outline.GetItem(0, text, page, top);
  EXPECT_EQ(text, "Kapitel");
  EXPECT_EQ(top, 0);
  // Events run only while the engine runs, unless forced.
  report_->DoParamEvent("Clicked", {Variant(4)});
  EXPECT_LT(report_->Variables.IndexOf("Clicked"), 0);
  report_->DoParamEvent("Clicked", {Variant(4)}, true);
  EXPECT_EQ(report_->Variables.Get("Clicked").AsInt64(), 8);
}

// Scripts reach published properties through the class registry: nested
// objects, enumerations and sets by their value names, references.
TEST_F(ReportBuildTest, PublishedPropertiesInScripts) {
  auto* second = new TrvlMemoView(memo_->Parent());
  second->SetName("Memo2");
  report_->EngineOptions.RestoreAfterRun = false;
  const char* script =
      "begin\r\n"
      "  Memo1.HAlign := haCenter;\r\n"
      "  Memo1.Frame.Typ := ftLeft + ftTop;\r\n"
      "  Memo1.Font.Size := 20;\r\n"
      "  Memo1.FlowTo := Memo2;\r\n"
      "  Set('Flow', Memo1.FlowTo.Name);\r\n"
      "  Set('Unit', rv1cm);\r\n"
      "end.";
  ASSERT_TRUE(Build("PascalScript", script)) << report_->ErrorsText();
  EXPECT_EQ(memo_->HAlign, 2);
  EXPECT_EQ(memo_->Frame.Typ(), 5u);
  EXPECT_EQ(memo_->Font().Size(), 20);
  EXPECT_EQ(memo_->FlowTo.get(), second);
  EXPECT_EQ(report_->Variables.Get("Flow").AsString(), "Memo2");
  EXPECT_DOUBLE_EQ(report_->Variables.Get("Unit").AsDouble(), rv1cm);
  // A read-only property stays as it is and says so.
  EXPECT_FALSE(Build("PascalScript", "begin Engine.DoublePass := True; end."));
  EXPECT_FALSE(report_->Errors.Empty());
  // A reference to something that is no report object is refused.
  EXPECT_FALSE(Build("PascalScript", "begin Memo1.FlowTo := Engine; end."));
  EXPECT_EQ(memo_->FlowTo.get(), second);
}

// Reports on several threads at once: each builds with its own script while
// the others create and destroy script objects.
TEST_F(ReportBuildTest, ReportsBuildOnSeveralThreads) {
  std::atomic<int> failures{0};
  auto work = [&failures] {
    for (int i = 0; i < 15; ++i) {
      TrvlReport report;
      report.EngineOptions.NewSilentMode = simSilent;
      report.EngineOptions.ThreadSafe = true;
      auto* page = new TrvlReportPage(&report);
      page->SetName("Page1");
      auto* memo = new TrvlMemoView(page);
      memo->SetName("Memo1");
      report.ScriptText = "begin Memo1.Left := Memo1.Left + 5; Set('L', Memo1.Left); end.";
      report.EngineOptions.RestoreAfterRun = false;
      if (!report.BuildReport() || report.Calc("Memo1.Left * 2").AsInt64() != 10) ++failures;
    }
  };
  std::thread a(work), b(work);
  work();
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

class TRecordingWindows : public TrvlReportWindows {
 public:
  void ShowPreview(TrvlReport&) override { ++previews; }
  bool OpenDesigner(TrvlReport&, bool modal, bool) override {
    ++designers;
    return modal;
  }
  int previews = 0, designers = 0;
};

TEST_F(ReportBuildTest, WindowsGoThroughTheInstalledHooks) {
  // No windows: showing only builds, the designer is not available.
  report_->ShowReport();
  EXPECT_FALSE(report_->DesignReportModal());
  TRecordingWindows windows;
  TrvlReportWindows* previous = SetReportWindows(&windows);
  report_->ShowReport();
  EXPECT_EQ(windows.previews, 1);
  EXPECT_TRUE(report_->DesignReportModal());
  report_->OpenDesigner();
  EXPECT_EQ(windows.designers, 2);
  // A build that fails shows nothing.
  report_->ScriptText = "begin x := ; end.";
  report_->ShowReport();
  EXPECT_EQ(windows.previews, 1);
  SetReportWindows(previous);
}

}  // namespace
