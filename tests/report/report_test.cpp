// The report object: defaults and clearing, loading and saving templates
// (kept options, password, data page, collections, ancestors) and how errors
// are shown.
#include <gtest/gtest.h>

#include <memory>

#include <QTemporaryDir>
#include <fstream>

#include "rvlClassRegistry.h"
#include "rvlCsvCursor.h"
#include "rvlDBSet.h"
#include "rvlBand.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_languages.h"
#include "rvs_stream.h"

namespace {

// Saves the whole report into an in-memory stream and returns the written text, so tests can
// search the template text without touching disk.
std::string SaveText(TrvlReport& r) {
  TMemoryStream m;
  r.SaveToStream(m);
  return m.Data();
}

// Feeds the text to LoadFromStream through an in-memory stream; what goes wrong lands in r.Errors,
// or is shown or thrown according to EngineOptions.NewSilentMode, as the tests below check.
void LoadText(TrvlReport& r, const std::string& text) {
  TMemoryStream m(text);
  r.LoadFromStream(m);
}

// Binary mode keeps "\r\n" and UTF-8 bytes unchanged; the temporary ofstream flushes and closes at
// the end of the statement, before the file is read back.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Builds a minimal template: the XML declaration, then a TrvlReport root whose attribute string
// must begin with a space (callers pass " Name=..."), then optional child elements. Template("")
// gives an empty root element.
std::string Template(const std::string& attributes, const std::string& children = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TrvlReport" + attributes + ">" + children + "</TrvlReport>";
}

// Records every message box instead of showing it.
class TRecordingHook : public TrvlMessageBoxHook {
 public:
  // Installs itself as the message box hook and keeps the previous hook, which the destructor puts
  // back, so boxes are recorded exactly while this object lives.
  TRecordingHook() { previous_ = SetMessageBoxHook(this); }
  ~TRecordingHook() override { SetMessageBoxHook(previous_); }
  // Records kind, caption and text, ignores the last argument and always answers mrOk, so any code
  // waiting on a reply carries on as if confirmed.
  int Show(TrvlMsgKind kind, const std::string& caption, const std::string& text, int) override {
    Shown.push_back({kind, caption, text});
    return mrOk;
  }
  struct Box {
    TrvlMsgKind kind;
    std::string caption, text;
  };
  // Boxes in the order they were shown; tests count them to check that a load shows its errors in
  // one box.
  std::vector<Box> Shown;

 private:
  TrvlMessageBoxHook* previous_;
};

class ReportTest : public ::testing::Test {
 protected:
  // Unregistering and registering again gives each test the same class registry whatever earlier
  // tests left, and clearing the prompt stops an earlier test's callback from answering.
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    ASSERT_TRUE(dir_.isValid());
    SetPasswordPrompt(nullptr);
  }
  // The prompt is cleared again because the test lambdas capture locals such as prompts, answer
  // and pw by reference, and those die with the test body.
  void TearDown() override {
    SetPasswordPrompt(nullptr);
    UnregisterAll();
  }
  // Maps a file name into this test's temporary folder; Path("") gives the folder itself, which is
  // used to create subfolders.
  std::string Path(const std::string& name) const { return dir_.filePath(QString::fromStdString(name)).toStdString(); }
  // The folder and everything in it are removed when the fixture is destroyed.
  QTemporaryDir dir_;
  // A member, so for every test of this fixture no real message box appears and hook_.Shown holds
  // what would have been shown.
  TRecordingHook hook_;
};

TEST_F(ReportTest, NewReportHasTheDocumentedDefaults) {
  TrvlReport r;
  EXPECT_EQ(r.Version, "4.8.27");
  EXPECT_EQ(r.IniFile, "\\Software\\Ravelsoft");
  EXPECT_EQ(r.ScriptLanguage, "PascalScript");
  EXPECT_EQ(r.ScriptText, "begin\r\n\r\nend.");
  EXPECT_EQ(r.PrintOptions.Printer, "预设");
  EXPECT_EQ(r.PreviewOptions.Buttons, 4095u);
  EXPECT_EQ(r.EngineOptions.MaxMemSize, 10);
  EXPECT_EQ(r.EngineOptions.NewSilentMode, simMessageBoxes);
  // Nine system variables, the last being "CopyName#".
  EXPECT_EQ(r.SystemVariables().size(), 9u);
  EXPECT_EQ(r.SystemVariables().back(), "CopyName#");
  // Values equal to their defaults are left out (floats are always written).
  std::string text = SaveText(r);
  // The Version attribute is written even though it equals the default.
  EXPECT_NE(text.find("<TrvlReport Version=\"4.8.27\""), std::string::npos) << text;
  EXPECT_EQ(text.find("EngineOptions."), std::string::npos) << text;
  EXPECT_EQ(text.find("PreviewOptions.Buttons"), std::string::npos) << text;
  EXPECT_EQ(text.find("ParentReport"), std::string::npos) << text;
}

// Clear empties the objects and resets most options, but not all: MaxMemSize 77 and Zoom 2
// survive, while OutlineWidth returns to 120, Copies to 1 and the script text to its default.
TEST_F(ReportTest, ClearResetsOnlyWhatItOwns) {
  TrvlReport r;
  r.EngineOptions.DoublePass = true;
  r.EngineOptions.ConvertNulls = false;
  r.EngineOptions.MaxMemSize = 77;
  r.PreviewOptions.OutlineWidth = 300;
  r.PreviewOptions.Zoom = 2;
  r.PrintOptions.Copies = 4;
  r.ReportOptions.Author = "me";
  r.ReportOptions.Password = "pw";
  r.ScriptText = "x";
  r.DotMatrixReport = true;
  r.Variables.Set("v", Variant(1));
  // The page joins r through its constructor argument; Clear has to remove it, so Objects() ends
  // up empty.
  new TrvlReportPage(&r);
  r.Clear();
  EXPECT_TRUE(r.Objects().empty());
  EXPECT_FALSE(r.EngineOptions.DoublePass);
  EXPECT_TRUE(r.EngineOptions.ConvertNulls);
  EXPECT_EQ(r.EngineOptions.MaxMemSize, 77);
  EXPECT_EQ(r.PreviewOptions.OutlineWidth, 120);
  EXPECT_EQ(r.PreviewOptions.Zoom, 2);
  EXPECT_EQ(r.PrintOptions.Copies, 1);
  EXPECT_EQ(r.ReportOptions.Author, "");
  EXPECT_EQ(r.ReportOptions.Password, "");
  EXPECT_EQ(r.ScriptText, "begin\r\n\r\nend.");
  EXPECT_FALSE(r.DotMatrixReport);
  EXPECT_EQ(r.Variables.Count(), 0);
}

// A failed load returns false, still empties the report (the page added before is gone) and adds
// no error line; with the second argument true the same failure throws Exception instead.
TEST_F(ReportTest, LoadFromFileOfAMissingFile) {
  TrvlReport r;
  new TrvlReportPage(&r);
  EXPECT_FALSE(r.LoadFromFile(Path("none.rvt")));
  EXPECT_TRUE(r.Objects().empty());
  EXPECT_TRUE(r.Errors.Empty());
  EXPECT_THROW(r.LoadFromFile(Path("none.rvt"), true), Exception);
}

// A template may change only some options: the file's MaxMemSize 99, NewSilentMode simReThrow,
// Zoom 3, IniFile and ShowProgress are ignored, while DoublePass, ConvertNulls, the outline
// settings and Copies are taken.
TEST_F(ReportTest, TemplateChangesOnlyTheOptionsItMay) {
  TrvlReport r;
  r.IniFile = "my.ini";
  r.ShowProgress = false;
  LoadText(r, Template(" IniFile=\"other.ini\" ShowProgress=\"True\" EngineOptions.MaxMemSize=\"99\""
                       " EngineOptions.DoublePass=\"True\" EngineOptions.ConvertNulls=\"False\""
                       " EngineOptions.NewSilentMode=\"simReThrow\" PreviewOptions.OutlineWidth=\"200\""
                       " PreviewOptions.OutlineVisible=\"True\" PreviewOptions.Zoom=\"3\" PrintOptions.Copies=\"2\""));
  EXPECT_TRUE(r.Errors.Empty()) << r.ErrorsText();
  EXPECT_EQ(r.EngineOptions.MaxMemSize, 10);
  EXPECT_EQ(r.EngineOptions.NewSilentMode, simMessageBoxes);
  EXPECT_TRUE(r.EngineOptions.DoublePass);
  EXPECT_FALSE(r.EngineOptions.ConvertNulls);
  EXPECT_EQ(r.PreviewOptions.OutlineWidth, 200);
  EXPECT_TRUE(r.PreviewOptions.OutlineVisible);
  EXPECT_EQ(r.PreviewOptions.Zoom, 1);
  EXPECT_EQ(r.PrintOptions.Copies, 2);
  EXPECT_EQ(r.IniFile, "my.ini");
  EXPECT_FALSE(r.ShowProgress);
}

// In the saved text each character of "abc" appears ten code points lower, as "WXY", while the
// password in memory stays as it was.
TEST_F(ReportTest, PasswordIsShiftedInTheFileAndAskedFor) {
  TrvlReport r;
  r.ReportOptions.Password = "abc";
  std::string text = SaveText(r);
  EXPECT_NE(text.find("ReportOptions.Password=\"WXY\""), std::string::npos) << text;
  EXPECT_EQ(r.ReportOptions.Password, "abc");

  // The report that saved it knows the password: no prompt.
  int prompts = 0;
  // The prompt receives the entered password by reference and returns whether an answer was given.
  SetPasswordPrompt([&](std::string& p) {
    ++prompts;
    p = "abc";
    return true;
  });
  // The report already holds the matching password, so reloading its own text needs no prompt and
  // prompts stays 0.
  LoadText(r, text);
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(r.ReportOptions.Password, "abc");

  // A fresh report holds no password, so the load asks exactly once and the answer "abc" matches
  // the file.
  TrvlReport fresh;
  fresh.EngineOptions.NewSilentMode = simSilent;
  LoadText(fresh, text);
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(fresh.Errors.Empty());
  EXPECT_EQ(fresh.ReportOptions.Password, "abc");

  // A wrong entry, and no one to ask: the report stays empty.
  for (bool answer : {true, false}) {
    // Both a wrong answer and a refused prompt give exactly one "Invalid password" error, load no
    // objects (the page child is dropped) and leave the password empty.
    SetPasswordPrompt([&](std::string& p) {
      p = "wrong";
      return answer;
    });
    TrvlReport other;
    other.EngineOptions.NewSilentMode = simSilent;
    LoadText(other, Template(" ReportOptions.Password=\"WXY\"", "<TrvlReportPage Name=\"Page1\"/>"));
    ASSERT_EQ(other.Errors.Count(), 1);
    EXPECT_EQ(other.Errors[0], "Invalid password");
    EXPECT_TRUE(other.Objects().empty());
    EXPECT_EQ(other.ReportOptions.Password, "");
  }
}

// A template without a data page gets one inserted at index 0; because the report page already
// took "Data", the new one gets another non-empty name. The two datasets go onto it at Left 60 and
// 124, the second at Top 20.
TEST_F(ReportTest, DataPageIsCreatedFirstWhenMissing) {
  TrvlReport r;
  LoadText(r, Template("", "<TrvlReportPage Name=\"Data\"/><TrvlDBDataset Name=\"A\"/><TrvlDBDataset Name=\"B\"/>"));
  ASSERT_GE(r.Objects().size(), 2u);
  auto* data = dynamic_cast<TrvlDataPage*>(r.Objects()[0]);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data->Name(), "Data");  // the name was taken
  EXPECT_FALSE(data->Name().empty());
  ASSERT_EQ(data->Objects().size(), 2u);
  EXPECT_EQ(data->Objects()[0]->Left(), 60);
  EXPECT_EQ(data->Objects()[1]->Left(), 124);
  EXPECT_EQ(data->Objects()[1]->Top(), 20);

  // With nothing in the template, the one object created is the data page, and it takes the free
  // name "Data".
  TrvlReport plain;
  LoadText(plain, Template(""));
  ASSERT_EQ(plain.Objects().size(), 1u);
  EXPECT_EQ(plain.Objects()[0]->Name(), "Data");
}

// Datasets, variables and styles saved as property data come back: the dataset entry is matched to
// the live object, GetDataset finds it by its user name regardless of case ("names" for "Names"),
// and saving again is repeatable.
TEST_F(ReportTest, CollectionsRoundTripAsPropertyData) {
  TrvlUserDataSet names;
  names.SetName("Names1");
  names.SetUserName("Names");
  TrvlReport r;
  r.AddDataSet(&names);
  r.Variables.Set("Total", Variant("1+1"));
  // Stored with a null value; the count of 2 below shows it survives the round trip beside Total.
  r.Variables.Set(" Cat", Variant::Null());
  r.Styles().Add().SetName("Head");
  std::string text = SaveText(r);

  TrvlReport back;
  LoadText(back, text);
  EXPECT_TRUE(back.Errors.Empty()) << back.ErrorsText();
  ASSERT_EQ(back.DataSets.size(), 1u);
  // The entry points at the very object names, not a copy made on load.
  EXPECT_EQ(back.DataSets[0]->DataSet.get(), &names);
  EXPECT_EQ(back.DataSets[0]->DataSetName, "Names");
  EXPECT_EQ(back.GetDataset("names"), &names);
  ASSERT_EQ(back.Variables.Count(), 2);
  EXPECT_EQ(back.Variables.Get("Total").AsString(), "1+1");
  ASSERT_EQ(back.Styles().Count(), 1);
  EXPECT_EQ(back.Styles().Items(0).Name(), "Head");
  // A data source that does not exist here keeps its name for the next save.
  std::string again = SaveText(back);
  // Two saves of the same report give identical text, and PropData sits at the same offset as in
  // the first save.
  EXPECT_EQ(again, SaveText(back));
  EXPECT_EQ(again.find("PropData"), text.find("PropData"));
}

// The dataset and report exist only inside the block, so by load time the saved source is gone:
// the entry survives with a null DataSet and saving writes exactly the original text.
TEST_F(ReportTest, UnknownDataSourceNameSurvivesASave) {
  std::string text;
  {
    TrvlUserDataSet gone;
    gone.SetName("Gone1");
    TrvlReport r;
    (new TrvlDataPage(&r))->SetName("Data");
    r.AddDataSet(&gone);
    text = SaveText(r);
  }
  TrvlReport back;
  LoadText(back, text);
  ASSERT_EQ(back.DataSets.size(), 1u);
  EXPECT_EQ(back.DataSets[0]->DataSet.get(), nullptr);
  EXPECT_EQ(SaveText(back), text);
}

// CheckDataSets returns false with one error naming "x", the destroyed source still listed; once a
// live dataset named "x" exists, the check passes and GetDataset finds it by name without
// AddDataSet.
TEST_F(ReportTest, MissingDataSourcesAreNamedBeforeBuilding) {
  TrvlReport r;
  TrvlUserDataSet here;
  here.SetName("Here1");
  {
    // Destroyed at the end of the block while r still lists it.
    TrvlUserDataSet gone;
    gone.SetName("x");
    r.AddDataSet(&gone);
  }
  r.AddDataSet(&here);
  EXPECT_FALSE(r.CheckDataSets());
  ASSERT_EQ(r.Errors.Count(), 1);
  EXPECT_EQ(r.Errors[0], "数据库 \"x\" 不存在");
  // A data source of that name appearing later is found by its name.
  TrvlUserDataSet again;
  again.SetName("x");
  r.Errors.Clear();
  EXPECT_TRUE(r.CheckDataSets());
  EXPECT_EQ(r.GetDataset("x"), &again);
}

// One load with two unknown classes shows one error box holding all lines under a header, while
// Errors keeps two lines. simSilent shows nothing; simReThrow throws an Exception carrying
// ErrorsText(), also without a box.
TEST_F(ReportTest, ErrorsAreShownOncePerLoadBySilentMode) {
  std::string bad = Template("", "<TrvlNoSuchView Name=\"X\"/><TrvlOtherView Name=\"Y\"/>");
  TrvlReport r;
  LoadText(r, bad);
  ASSERT_EQ(hook_.Shown.size(), 1u);
  EXPECT_EQ(hook_.Shown[0].kind, TrvlMsgKind::mkError);
  EXPECT_EQ(hook_.Shown[0].caption, "错误");
  // rfind at position 0 returning 0 tests that the text starts with the header.
  EXPECT_EQ(hook_.Shown[0].text.rfind("发生下列的错误:\r\n", 0), 0u) << hook_.Shown[0].text;
  EXPECT_NE(hook_.Shown[0].text.find("不明的类别 TrvlNoSuchView"), std::string::npos);
  EXPECT_EQ(r.Errors.Count(), 2) << r.ErrorsText();

  // Errors is 2 again, not 4: each load starts from an empty list.
  r.EngineOptions.NewSilentMode = simSilent;
  LoadText(r, bad);
  EXPECT_EQ(hook_.Shown.size(), 1u);
  EXPECT_EQ(r.Errors.Count(), 2);

  r.EngineOptions.NewSilentMode = simReThrow;
  try {
    LoadText(r, bad);
    // Reached only when LoadText did not throw.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), r.ErrorsText());
  }
  EXPECT_EQ(hook_.Shown.size(), 1u);
}

TEST_F(ReportTest, BrokenXMLBecomesAnErrorLine) {
  TrvlReport r;
  r.EngineOptions.NewSilentMode = simSilent;
  // Malformed XML becomes a single error line rather than an exception while silent.
  LoadText(r, "<TrvlReport <<<");
  EXPECT_EQ(r.Errors.Count(), 1);
}

// Saves to a file, loads it back (recording FileName and the UTF-8 author), and checks that saving
// the loaded copy gives byte-identical contents.
TEST_F(ReportTest, SaveToFileGoesThroughTheSafeSaveAndRoundTrips) {
  TrvlReport r;
  (new TrvlDataPage(&r))->SetName("Data");
  auto* page = new TrvlReportPage(&r);
  page->SetName("Page1");
  r.ReportOptions.Author = "作者";
  std::string file = Path("a.rvt");
  r.SaveToFile(file);
  TrvlReport back;
  ASSERT_TRUE(back.LoadFromFile(file));
  EXPECT_EQ(back.FileName(), file);
  EXPECT_EQ(back.ReportOptions.Author, "作者");
  std::string second = Path("b.rvt");
  back.SaveToFile(second);
  EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(file));
}

// The child names its ancestor with a backslash path relative to its own folder. The inherited
// page is marked FromAncestor, keeps LeftMargin 33 from the base and takes TopMargin 12 from the
// child; saving writes only what the child changed.
TEST_F(ReportTest, ParentReportObjectsAreInheritedAndOnlyDifferencesStored) {
  // Creates the base subfolder inside the temporary folder.
  QDir(QString::fromStdString(Path(""))).mkdir("base");
  {
    TrvlReport base;
    auto* page = new TrvlReportPage(&base);
    page->SetName("Page1");
    page->LeftMargin = 33;
    base.SaveToFile(Path("base/base.rvt"));
  }
  // Backslashes, relative to the child's own folder.
  WriteFile(Path("child.rvt"), Template(" ParentReport=\"base\\base.rvt\"",
                                        "<inherited Name=\"Page1\" TopMargin=\"12\"/>"));
  TrvlReport child;
  child.EngineOptions.NewSilentMode = simSilent;
  ASSERT_TRUE(child.LoadFromFile(Path("child.rvt")));
  EXPECT_TRUE(child.Errors.Empty()) << child.ErrorsText();
  auto* page = dynamic_cast<TrvlReportPage*>(child.FindObject("Page1"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->FromAncestor);
  EXPECT_EQ(page->LeftMargin, 33);
  EXPECT_EQ(page->TopMargin, 12);
  std::string text = SaveText(child);
  EXPECT_NE(text.find("<inherited Name=\"Page1\""), std::string::npos) << text;
  EXPECT_EQ(text.find("LeftMargin"), std::string::npos) << text;
  EXPECT_NE(text.find("TopMargin=\"12\""), std::string::npos) << text;

  // Loading another template releases the ancestor and its objects.
  LoadText(child, Template(""));
  // Loading a plain template clears ParentReport and drops the ancestor together with the
  // inherited page.
  EXPECT_EQ(child.ParentReport(), "");
  EXPECT_EQ(child.ParentReportObject(), nullptr);
  EXPECT_EQ(child.FindObject("Page1"), nullptr);
}

// A file naming itself and the pair a.rvt → b.rvt → a.rvt each still load (true) but record
// exactly one "Circular ParentReport reference" error.
TEST_F(ReportTest, ParentReportCyclesAreRefused) {
  WriteFile(Path("self.rvt"), Template(" ParentReport=\"self.rvt\""));
  WriteFile(Path("a.rvt"), Template(" ParentReport=\"b.rvt\""));
  WriteFile(Path("b.rvt"), Template(" ParentReport=\"a.rvt\""));
  for (const char* name : {"self.rvt", "a.rvt"}) {
    TrvlReport r;
    r.EngineOptions.NewSilentMode = simSilent;
    ASSERT_TRUE(r.LoadFromFile(Path(name)));
    EXPECT_EQ(r.Errors.Count(), 1) << r.ErrorsText();
    EXPECT_NE(r.ErrorsText().find("Circular ParentReport reference"), std::string::npos) << r.ErrorsText();
  }
}

// Unknown classes in both ancestor and child go into one box; an ancestor file that cannot be
// found gives exactly one error line.
TEST_F(ReportTest, AncestorProblemsAreShownOnceWithTheChild) {
  WriteFile(Path("base.rvt"), Template("", "<TrvlNoSuch Name=\"A\"/>"));
  WriteFile(Path("child.rvt"), Template(" ParentReport=\"base.rvt\"", "<TrvlAlsoNot Name=\"B\"/>"));
  TrvlReport r;
  ASSERT_TRUE(r.LoadFromFile(Path("child.rvt")));
  ASSERT_EQ(hook_.Shown.size(), 1u);
  EXPECT_NE(hook_.Shown[0].text.find("不明的类别 TrvlNoSuch"), std::string::npos) << hook_.Shown[0].text;
  EXPECT_NE(hook_.Shown[0].text.find("不明的类别 TrvlAlsoNot"), std::string::npos) << hook_.Shown[0].text;

  TrvlReport missing;
  missing.EngineOptions.NewSilentMode = simSilent;
  LoadText(missing, Template(" ParentReport=\"/nonexistent/base.rvt\""));
  EXPECT_EQ(missing.Errors.Count(), 1) << missing.ErrorsText();
}

TEST_F(ReportTest, AbsoluteParentReportIsSavedRelativeToTheTarget) {
  // The path becomes relative to the target file's folder: "/t/x/base.rvt" from "/t/child.rvt" is
  // "x/base.rvt", a sibling folder gets "../", and a relative path or a drive-letter path is
  // returned unchanged.
  EXPECT_EQ(MakeRelativeToFile("/t/x/base.rvt", "/t/child.rvt"), "x/base.rvt");
  EXPECT_EQ(MakeRelativeToFile("/u/base.rvt", "/t/child.rvt"), "../u/base.rvt");
  EXPECT_EQ(MakeRelativeToFile("base.rvt", "/t/child.rvt"), "base.rvt");
  EXPECT_EQ(MakeRelativeToFile("C:\\a\\b.rvt", "/t/child.rvt"), "C:\\a\\b.rvt");
}

}  // namespace

namespace {

// Adds a user dataset whose values come from OnGetValue: the name field gives a fixed string and
// the score field returns score_, null at first, which tests change between calls.
class ReportCalcTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    RegisterBuiltInLanguages();
    names_.SetName("rvlDBDataset1");
    names_.Fields = {"姓名", "分数"};
    // score_ is read on every call through the captured this, so each Calc sees the value set just
    // before it.
    names_.OnGetValue = [this](const std::string& field, Variant& v) {
      if (field == "姓名") v = Variant(std::string("张三"));
      else if (field == "分数") v = score_;
    };
    report_.AddDataSet(&names_);
    report_.EngineOptions.NewSilentMode = simSilent;
  }
  TrvlUserDataSet names_;
  Variant score_ = Variant::Null();
  TrvlReport report_;
};

// A data source the host owns has no report above it: the report that runs
// it hears of the fields it does not have, each run the one running it.
TEST_F(ReportTest, AHostOwnedSourceTellsTheReportRunningItOfMissingFields) {
  // One test-owned dataset is added to two reports in turn; each StartRun ties it to the report
  // running it, so the missing field "姓" is reported in that report's Errors, prefixed by its
  // CurrentObject.
  RegisterBuiltInLanguages();
  // The cursor is declared before names, so it outlives the dataset whose DataSource hands out its
  // raw pointer.
  auto cursor = CreateCsvCursor(std::string(LUMENO_TEST_DATA) + "/csv/names.csv");
  TrvlDBDataset names;
  names.SetName("rvlDBDataset1");
  names.DataSource = [&] { return cursor.get(); };
  TrvlReport first, second;
  for (TrvlReport* r : {&first, &second}) {
    r->EngineOptions.NewSilentMode = simSilent;
    r->AddDataSet(&names);
    ASSERT_TRUE(r->StartRun()) << r->ErrorsText();
    r->CurrentObject = "Memo1";
    // Reads happen between BeginUse and EndUse, after First moves to the first row.
    names.BeginUse();
    names.First();
    // An unknown field reads as null and adds one error line.
    EXPECT_TRUE(names.Value("姓").IsNull());
    EXPECT_EQ(names.Value("姓名").AsString(), "张三");
    names.EndUse();
  }
  const std::vector<std::string> missing{"Memo1: 字段不存在: rvlDBDataset1.\"姓\""};
  EXPECT_EQ(first.Errors.Lines(), missing);
  EXPECT_EQ(second.Errors.Lines(), missing) << "the second run's report, not the first one's";
}

TEST_F(ReportCalcTest, DataSourceFieldsAndNulls) {
  EXPECT_EQ(report_.Calc("rvlDBDataset1.\"姓名\"").AsString(), "张三");
  // Source names match regardless of case.
  EXPECT_EQ(report_.Calc("RVLDBDATASET1.\"姓名\"").AsString(), "张三");
  // A null numeric field reads 0 while ConvertNulls is set.
  EXPECT_EQ(report_.Calc("rvlDBDataset1.\"分数\"").AsInt64(), 0);
  report_.EngineOptions.ConvertNulls = false;
  EXPECT_TRUE(report_.Calc("rvlDBDataset1.\"分数\"").IsNull());
  // Through a memo's bracketed expression, as the certificate uses it.
  auto* memo = new TrvlMemoView(&report_);
  memo->SetText("获奖人：[rvlDBDataset1.\"姓名\"]");
  memo->BeforePrint();
  memo->FetchData();
  EXPECT_EQ(memo->Text(), "获奖人：张三");
  memo->AfterPrint();
  EXPECT_EQ(memo->Text(), "获奖人：[rvlDBDataset1.\"姓名\"]");
  EXPECT_TRUE(report_.Errors.Empty()) << report_.ErrorsText();
}

// <Source."Field"> and <Line#> in an expression are found once and read on
// every evaluation; a source destroyed since is looked for again by name.
TEST_F(ReportCalcTest, FieldReferencesReadTheCurrentValueEachTime) {
  for (int score : {10, 20, 35}) {
    score_ = Variant(score);
    report_.Counters.LineTotal = score;
    // For score 10: 10 * 2 + 10 = 30, that is score * 3, with the field and Line# reread on each
    // pass.
    EXPECT_EQ(report_.Calc("<rvlDBDataset1.\"分数\"> * 2 + <Line#>").AsInt64(), score * 3);
  }
  auto extra = std::make_unique<TrvlUserDataSet>();
  extra->SetName("Extra");
  extra->Fields = {"x"};
  extra->OnGetValue = [](const std::string&, Variant& v) { v = Variant(1); };
  report_.AddDataSet(extra.get());
  EXPECT_EQ(report_.Calc("<Extra.\"x\"> + 100").AsInt64(), 101);
  // After the first Extra is destroyed, the next Calc looks the name up again and finds the
  // second, giving 2 + 100 = 102.
  extra.reset();
  TrvlUserDataSet second;
  second.SetName("Extra");
  second.Fields = {"x"};
  second.OnGetValue = [](const std::string&, Variant& v) { v = Variant(2); };
  report_.AddDataSet(&second);
  EXPECT_EQ(report_.Calc("<Extra.\"x\"> + 100").AsInt64(), 102);
  EXPECT_TRUE(report_.Errors.Empty()) << report_.ErrorsText();
}

TEST_F(ReportCalcTest, SystemAndReportVariables) {
  report_.Counters.Page = 2;
  report_.Counters.PageShown = 1;
  // Here Page 2 gives Page# 3, while Page gives PageShown, 1.
  EXPECT_EQ(report_.Calc("Page#").AsInt64(), 3);
  EXPECT_EQ(report_.Calc("Page").AsInt64(), 1);
  // Variable values are expressions evaluated on use: "1+1" gives 2, while the two-line value
  // comes back as its own text.
  report_.Variables.Set("Sum", Variant("1+1"));
  report_.Variables.Set("Lines", Variant("1+1\r\n2"));
  EXPECT_EQ(report_.Calc("Sum").AsInt64(), 2);
  EXPECT_EQ(report_.Calc("Lines").AsString(), "1+1\r\n2");
  EXPECT_EQ(report_.Calc("2 * 3 + 1").AsInt64(), 7);
  EXPECT_TRUE(report_.Errors.Empty()) << report_.ErrorsText();

  // Variables that refer to each other stop with an error, not a hang.
  report_.Variables.Set("A", Variant("B"));
  report_.Variables.Set("B", Variant("A"));
  EXPECT_THROW(report_.Calc("A"), Exception);
  EXPECT_EQ(report_.Errors.Count(), 1) << report_.ErrorsText();
}

TEST_F(ReportCalcTest, ExpressionErrorsAreOneLineEach) {
  report_.CurrentObject = "Memo1";
  // The same failing expression twice still leaves one error line, starting with CurrentObject,
  // the message and the expression.
  EXPECT_THROW(report_.Calc("1 +"), Exception);
  EXPECT_THROW(report_.Calc("1 +"), Exception);
  ASSERT_EQ(report_.Errors.Count(), 1) << report_.ErrorsText();
  EXPECT_EQ(report_.Errors[0].rfind("Memo1: 运算式错误 '1 +': ", 0), 0u) << report_.Errors[0];
  // A data source that is not in DataSets is no field.
  report_.Errors.Clear();
  // "x" is not among DataSets, so the reference throws and logs one line.
  EXPECT_THROW(report_.Calc("x.\"姓名\""), Exception);
  EXPECT_EQ(report_.Errors.Count(), 1);
}

}  // namespace

namespace {

TEST_F(ReportTest, PasswordsSurviveTheShift) {
  // Each literal is copied into a std::string so the prompt lambda captures a string; covered are
  // space, punctuation, tilde and multi-byte characters.
  for (const std::string pw : {"a b!~", "密码1"}) {
    TrvlReport r;
    r.ReportOptions.Password = pw;
    std::string text = SaveText(r);
    SetPasswordPrompt([&](std::string& p) {
      p = pw;
      return true;
    });
    TrvlReport back;
    back.EngineOptions.NewSilentMode = simSilent;
    LoadText(back, text);
    EXPECT_TRUE(back.Errors.Empty()) << pw << ": " << back.ErrorsText();
    EXPECT_EQ(back.ReportOptions.Password, pw);
  }
}

}  // namespace
