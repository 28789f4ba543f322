// The report's objects as scripts see them: variables by name, memo lines,
// the engine and the outline, objects made by scripts, the date parts.
#include "engine_fixture.h"

#include <QTemporaryDir>

#include "rvlMessageBox.h"
#include "rvlVariables.h"
#include "rvs_stream.h"

namespace {

// Pairs a script language with source text written in that language.
struct LangText {
  const char* lang;
  const char* text;
};

// For each language, the script sets Total to 5 and Copy to the global X plus 1, so Calc gives 5 +
// 1 = 6 and 41 + 1 = 42.
TEST_F(EngineTest, ScriptsSetReportVariablesAndReadGlobalOnesInEveryLanguage) {
  const LangText cases[] = {
      {"PascalScript", "begin Report.Variables['Total'] := 5; Report.Variables['Copy'] := rvlGlobalVariables['X'] + 1; end."},
      {"C++Script", "{ Report.Variables[\"Total\"] = 5; Report.Variables[\"Copy\"] = rvlGlobalVariables[\"X\"] + 1; }"},
      {"BasicScript", "Report.Variables[\"Total\"] = 5\nReport.Variables[\"Copy\"] = rvlGlobalVariables[\"X\"] + 1\n"},
      {"JScript", "Report.Variables[\"Total\"] = 5; Report.Variables[\"Copy\"] = rvlGlobalVariables[\"X\"] + 1;"},
  };
  rvlGlobalVariables().Set("X", Variant(41));
  for (const LangText& c : cases) {
    // Each language gets a new report through SetUp, with X set again right after it, and TearDown
    // closes that report before the next language runs.
    SetUp();
    rvlGlobalVariables().Set("X", Variant(41));
    report_->ScriptLanguage = c.lang;
    report_->ScriptText = c.text;
    report_->EngineOptions.RestoreAfterRun = false;
    ASSERT_TRUE(Build()) << c.lang;
    EXPECT_EQ(report_->Calc("<Total> + 1").AsInt64(), 6) << c.lang;
    EXPECT_EQ(report_->Calc("<Copy>").AsInt64(), 42) << c.lang;
    TearDown();
  }
  // Clears the globals so X does not carry over into later tests.
  rvlGlobalVariables().Clear();
}

// 'abc' makes a single line, so N is 1; adding a line makes two. Feb 29, 2004 gives 29 * 1000000 +
// 2 * 10000 + 2004 = 29022004.
TEST_F(EngineTest, MemoTextLinesAndDateParts) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 20);
  Memo(band, "Memo1", "old");
  report_->ScriptText =
      "var n: Integer; begin Memo1.Text := 'abc'; n := Memo1.Lines.Count; Memo1.Lines.Add('第二');"
      " Report.Variables['N'] := n; Report.Variables['L'] := Length(Memo1.Lines[1]) * 10 + Memo1.Lines.Count;"
      " Report.Variables['D'] := DayOf(EncodeDate(2004, 2, 29)) * 1000000 + MonthOf(EncodeDate(2004, 2, 29)) * 10000"
      "   + YearOf(EncodeDate(2004, 2, 29)); end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  EXPECT_EQ(report_->Calc("<N>").AsInt64(), 1);
  EXPECT_EQ(report_->Calc("<L>").AsInt64(), 62);  // two characters of three bytes, two lines
  EXPECT_EQ(report_->Calc("<D>").AsInt64(), 29022004);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 abc\r\n第二"}));
}

// After Data1 prints, the handler adds an outline item, makes a memo on Child1, and shows Child1,
// so the child follows directly under the 20-high data band.
TEST_F(EngineTest, ShowBandOutlineAndObjectsMadeByTheScript) {
  Data("D", {"n"}, {{Variant(1)}});
  auto* data = Band<TrvlMasterData>("Data1", 0, 20);
  data->SetDataSetName("D");
  data->OnAfterPrint = "Data1AfterPrint";
  Band<TrvlChild>("Child1", 100, 30);
  report_->ScriptText =
      "procedure Data1AfterPrint(Sender: TrvlComponent);\r\n"
      "var m: TrvlMemoView;\r\n"
      "begin\r\n"
      "  Outline.AddItem('Section 1');\r\n"
      "  m := TrvlMemoView.Create(Child1);\r\n"
      "  m.Text := 'made';\r\n"
      "  m.Width := 50; m.Height := 20;\r\n"
      "  Engine.ShowBand(Child1);\r\n"
      "end;\r\n"
      "begin\r\nend.";
  ASSERT_TRUE(Build());
  EXPECT_EQ(Layout(), (std::vector<std::string>{"1 Data1 0", "1 Child1 20"}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 made"}));
  TrvlCustomOutline& o = Pages().Outline();
  o.LevelRoot();
  ASSERT_EQ(o.OutlineCount(), 1);
  std::string text;
  int page = 0, top = 0;
  o.GetItem(0, text, page, top);
  EXPECT_EQ(text, "Section 1");
  EXPECT_EQ(top, 20);  // where the engine writes after Data1
}

}  // namespace

namespace {
// Answers input boxes with a fixed text, or cancels them; records message boxes.
class TAnsweringHook : public TrvlMessageBoxHook {
 public:
  // Decides whether InputQuery accepts ("entered") or cancels, in which case the caller's text is
  // left as it was.
  bool confirm = true;
  std::vector<std::string> shown;
  // Records the text and buttons, and always answers mrYes, so R is 6 in both rounds.
  int Show(TrvlMsgKind, const std::string&, const std::string& text, int buttons) override {
    shown.push_back(text + "/" + std::to_string(buttons));
    return mrYes;
  }
  // Records the value before changing it, so the log shows the 'start' that the script passed in.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    shown.push_back(caption + ":" + prompt + ":" + value);
    if (confirm) value = "entered";
    return confirm;
  }
};

TEST_F(EngineTest, ScriptDialogsGoThroughTheMessageBoxHook) {
  TAnsweringHook hook;
  // The hook that was active before is kept and put back once both rounds have finished.
  TrvlMessageBoxHook* previous = SetMessageBoxHook(&hook);
  for (bool confirm : {true, false}) {
    SetUp();
    hook.confirm = confirm;
    hook.shown.clear();
    report_->ScriptText =
        "var s: String; begin s := 'start'; Report.Variables['Ok'] := InputQuery('T', 'P', s);"
        " Report.Variables['Len'] := Length(s); Report.Variables['R'] := MessageDlg('Sure?', mtConfirmation, mbYes + mbNo, 0); end.";
    report_->EngineOptions.RestoreAfterRun = false;
    ASSERT_TRUE(Build());
    EXPECT_EQ(report_->Calc("<Ok>").AsBoolean(), confirm);
    EXPECT_EQ(report_->Calc("<Len>").AsInt64(), confirm ? 7 : 5);  // "entered" or "start" kept
    EXPECT_EQ(report_->Calc("<R>").AsInt64(), 6);
    EXPECT_EQ(hook.shown, (std::vector<std::string>{"T:P:start", "Sure?/" + std::to_string(mbYes | mbNo)}));
    TearDown();
  }
  SetMessageBoxHook(previous);
}

TEST_F(EngineTest, IniFilesWriteAndReadStringListsThroughTheSettingsStore) {
  QTemporaryDir dir;
  std::string ini = dir.filePath("s.ini").toStdString();
  report_->ScriptText =
      "var f: TIniFile; m: TMemIniFile; L, L2: TStringList; begin L := TStringList.Create; L.Add('a'); L.Add('b');"
      " L.Add('c'); f := TIniFile.Create('" + ini + "'); f.WriteTStrings('S', L); f.WriteString('X', 'k', 'v'); f.Free;"
      " m := TMemIniFile.Create('" + ini + "'); L2 := TStringList.Create; m.ReadTStrings('S', L2);"
      " Report.Variables['Lines'] := L2.Count * 100 + Length(L2.Text); Report.Variables['K'] := Length(m.ReadString('X', 'k', ''));"
      " m.ReadSectionValuesEx('X', L2); Report.Variables['V'] := L2.Count; m.Free; L.Free; L2.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  // Three one-letter lines, each ending in a two-character break, give 3 * 100 + 9 = 309.
  EXPECT_EQ(report_->Calc("<Lines>").AsInt64(), 309);
  EXPECT_EQ(report_->Calc("<K>").AsInt64(), 1);
  EXPECT_EQ(report_->Calc("<V>").AsInt64(), 1);
  std::string text = ReadFileBytes(ini);
  // WriteTStrings stores the list under numbered Items keys plus a Count key, in its own section.
  for (const char* line : {"[S]", "Items0=a", "Items1=b", "Items2=c", "Count=3", "[X]", "k=v"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}
}  // namespace

namespace {
// Published properties served by the class registry: sets take their
// constants, Booleans read as Booleans, nested objects as objects, and a
// write through nil raises instead of reaching memory.
TEST_F(EngineTest, PublishedPropertiesSetsBooleansAndNil) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 20);
  Memo(band, "Memo1", "x");
  report_->ScriptText =
      "var m: TrvlMemoView; begin Memo1.Font.Style := fsBold + fsItalic; Report.Variables['S'] := Memo1.Font.Style;"
      " Report.Variables['V'] := Memo1.Visible; Memo1.Visible := False; Report.Variables['H'] := Memo1.Visible;"
      " m := nil; try m.Visible := True; Report.Variables['Nil'] := 1; except Report.Variables['Nil'] := 2; end; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  // Set members are stored as bits: fsBold is 1 and fsItalic is 2, giving 3.
  EXPECT_EQ(report_->Calc("<S>").AsInt64(), 3);
  EXPECT_EQ(report_->Calc("<V>").AsString(), "True");
  EXPECT_EQ(report_->Calc("<H>").AsString(), "False");
  // Writing through a nil object raises an error the script can catch, so Nil ends as 2, never 1.
  EXPECT_EQ(report_->Calc("<Nil>").AsInt64(), 2);
}
}  // namespace

namespace {
// The report-script fuzz seeds that call the host classes must compile, or
// the fuzzer never reaches the modules from them.
TEST_F(EngineTest, HostClassFuzzSeedsCompile) {
  static const char* const kLanguages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
  for (const char* name : {"hostclasses_pascal", "hostclasses_cpp", "hostclasses_basic", "hostclasses_js"}) {
    std::string seed = ReadFileBytes(std::string(LUMENO_SOURCE_DIR) + "/fuzz/corpus/reportscript/" + name);
    ASSERT_FALSE(seed.empty());
    auto* band = Band<TrvlReportTitle>("Title", 0, 20);
    Memo(band, "Memo1", "x");
    // The seed's first byte picks the language: for example, 65 % 4 = 1 selects C++Script. The
    // rest of the seed is the script.
    report_->ScriptLanguage = kLanguages[static_cast<unsigned char>(seed[0]) % 4];
    report_->ScriptText = seed.substr(1);
    EXPECT_TRUE(report_->PrepareScript()) << name << ": " << report_->ErrorsText();
    // Each seed compiles on its own fresh report; the framework tears down the last report after
    // the loop ends.
    TearDown();
    SetUp();
  }
}
}  // namespace

namespace {
TEST_F(EngineTest, ScriptsWalkADataSourceThroughTheReport) {
  Data("D", {"n", "name"}, {{Variant(1), Variant(std::string("a"))}, {Variant(2), Variant(std::string("b"))}});
  report_->ScriptText =
      "var ds: TrvlDataSet; L: TStringList; total: Integer; begin ds := Report.GetDataset('D'); L := TStringList.Create;"
      " ds.GetFieldList(L); ds.Open; ds.First; while not ds.Eof do begin total := total + ds.Value['n']; ds.Next; end;"
      " Report.Variables['Sum'] := total; Report.Variables['Fields'] := L.Count; Report.Variables['Found'] := Report.FindObject('Page1') <> nil;"
      " L.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  // The rows hold n = 1 and 2, so the sum is 3; the field list has n and name, so Fields is 2.
  EXPECT_EQ(report_->Calc("<Sum>").AsInt64(), 3);
  EXPECT_EQ(report_->Calc("<Fields>").AsInt64(), 2);
  EXPECT_EQ(report_->Calc("<Found>").AsString(), "True");
}
}  // namespace

namespace {
// Page1 holds three objects: Title, Memo1 and Child1. Moving Memo1 onto Child1 works, as does
// taking a new memo in and out of Title. Placing a band under a memo is refused (+1), and so is
// placing the report under a band (+10), which gives 11.
TEST_F(EngineTest, ObjectTreeMembersAndSafeMoves) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 40);
  Memo(band, "Memo1", "x", 5, 20, 7);
  Band<TrvlChild>("Child1", 100, 30);
  report_->ScriptText =
      "var L: TList; m: TrvlMemoView; r: Integer;"
      "begin L := Title.Objects; Report.Variables['N'] := L.Count; Report.Variables['Top'] := Memo1.AbsTop;"
      " Report.Variables['All'] := Page1.AllObjects.Count; Memo1.Parent := Child1; Report.Variables['Moved'] := Child1.Objects.Count;"
      " m := TrvlMemoView.Create(nil); m.Parent := Title; m.Parent := nil;"
      " r := 0; try Child1.Parent := Memo1; except r := r + 1; end; try Report.Parent := Title; except r := r + 10; end;"
      " Report.Variables['Refused'] := r; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build());
  EXPECT_EQ(report_->Calc("<N>").AsInt64(), 1);
  EXPECT_EQ(report_->Calc("<Top>").AsInt64(), 5);
  EXPECT_EQ(report_->Calc("<All>").AsInt64(), 3);
  EXPECT_EQ(report_->Calc("<Moved>").AsInt64(), 1);
  EXPECT_EQ(report_->Calc("<Refused>").AsInt64(), 11);
}
}  // namespace
