// Host classes where they fail or meet their limits: errors of host code a
// script can catch, loads that leave the object as it was, settings that
// cannot be written, system colours, `with` over untyped objects, Free of
// objects inside a tree, lines read past the end and a report stopped on
// purpose.
#include "engine_fixture.h"

#include <QTemporaryDir>
#include <filesystem>

#include "rvlSettings.h"
#include "rvs_stream.h"
#include "script/program_fixture.h"

namespace {

// A program over the whole vocabulary (string lists, ini files, the report's
// classes); an error the program does not catch ends its output.
struct HostRun : Program {
  using Program::Program;
  std::string Run() {
    try {
      return Program::Run();
    } catch (const Exception& e) {
      return out + "uncaught " + e.Message();
    }
  }
};

struct LangCase {
  const char* lang;
  std::string text;
  std::string expected;
};

class HostErrorsTest : public EngineTest {
 protected:
  QTemporaryDir dir_;
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
};

// Whatever host code throws (a folder that cannot be made, a folder given as
// a file) is an ordinary run-time error that try/except catches in every
// language, and a failed load leaves the object as it was.
TEST_F(HostErrorsTest, HostErrorsAreCatchableAndLeaveObjectsAsTheyWere) {
  // A folder under a regular file can never be created.
  std::string blocker = Path("file");
  {
    TFileStream f(blocker, TFileStream::fmCreate);
  }
  std::string ini = blocker + "/sub/x.ini", folder = dir_.path().toStdString();
  const LangCase cases[] = {
      {"PascalScript",
       "var I: TIniFile; L: TStringList; W: TWideStrings; M: TMemoryStream;"
       "begin try I := TIniFile.Create('" + ini + "'); I.WriteString('a', 'b', 'c'); Print('no error');"
       " except Print(ExceptionMessage); end;"
       " L := TStringList.Create; L.Add('keep'); try L.LoadFromFile('" + folder + "'); except Print('L'); end; Print(L.Count);"
       " W := TWideStrings.Create; W.Add('keep'); try W.LoadFromFile('" + folder + "'); except Print('W'); end; Print(W.Count);"
       " M := TMemoryStream.Create; M.Write('abc', 3); try M.LoadFromFile('" + folder + "'); except Print('M'); end; Print(M.Size);"
       " end.",
       "Cannot create the folder " + blocker + "/sub: Not a directory;L;1;W;1;M;3;"},
      {"C++Script",
       "TIniFile I; TStringList L; { try { I = new TIniFile(\"" + ini + "\"); I.WriteString(\"a\", \"b\", \"c\"); }"
       " except { Print(ExceptionMessage); } L = new TStringList; L.Add(\"keep\");"
       " try { L.LoadFromFile(\"" + folder + "\"); } except { Print(\"L\"); } Print(L.Count); }",
       "Cannot create the folder " + blocker + "/sub: Not a directory;L;1;"},
      {"BasicScript",
       "Dim I, L\nTry\n I = TIniFile.Create(\"" + ini + "\")\n I.WriteString(\"a\", \"b\", \"c\")\nCatch\n Print(ExceptionMessage)\n"
       "End Try\nL = TStringList.Create\nL.Add(\"keep\")\nTry\n L.LoadFromFile(\"" + folder + "\")\nCatch\n Print(\"L\")\nEnd Try\n"
       "Print(L.Count)\n",
       "Cannot create the folder " + blocker + "/sub: Not a directory;L;1;"},
      {"JScript",
       "var I, L; try { I = new TIniFile(\"" + ini + "\"); I.WriteString(\"a\", \"b\", \"c\"); }"
       " except { Print(ExceptionMessage); } L = new TStringList; L.Add(\"keep\");"
       " try { L.LoadFromFile(\"" + folder + "\"); } except { Print(\"L\"); } Print(L.Count);",
       "Cannot create the folder " + blocker + "/sub: Not a directory;L;1;"},
  };
  for (const LangCase& c : cases) {
    HostRun p(c.lang, c.text);
    EXPECT_EQ(p.Run(), c.expected) << c.lang;
  }
}

// A settings file that cannot be written says so on UpdateFile and on Free;
// the changes are not dropped in silence.
TEST_F(HostErrorsTest, IniChangesThatCannotBeWrittenRaise) {
  std::string blocker = Path("file");
  {
    TFileStream f(blocker, TFileStream::fmCreate);
  }
  std::string ini = blocker + "/x.ini";
  HostRun p("PascalScript",
            "var M: TMemIniFile; begin M := TMemIniFile.Create('" + ini + "'); M.WriteString('a', 'b', 'c');"
            " Print(M.ReadString('a', 'b', '')); try M.UpdateFile; except Print('update'); end;"
            " try M.Free; except Print('free'); end; end.");
  EXPECT_EQ(p.Run(), "c;update;free;");

  // A file too large to read is never overwritten, and a write says why.
  std::string huge = Path("huge.ini");
  {
    TFileStream f(huge, TFileStream::fmCreate);
    f.Seek(17 * 1024 * 1024, TSeekOrigin::soBeginning);
    f.WriteString("x");
  }
  auto store = TrvlSettingsStore::Open(huge);
  store->WriteString("A", "B", "C");
  try {
    store->Flush();
    ADD_FAILURE() << "a settings file too large to read was written";
  } catch (const EStreamError& e) {
    EXPECT_NE(std::string(e.Message()).find("too large"), std::string::npos) << e.Message();
  }
}

// System colours are 32-bit Integers (FF000000 + index); a colour property
// stores them as a template keeps system colours and reads them back equal.
TEST_F(HostErrorsTest, SystemColoursAreIntegersAndRoundTripThroughColourProperties) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 20);
  TrvlMemoView* memo = Memo(band, "Memo1", "x");
  report_->ScriptText =
      "var c: Integer; t: TColor; begin c := clBtnFace; t := clWindow; Memo1.Color := clBtnFace;"
      " Memo1.Font.Color := clWindowText; Report.Variables['C'] := c; Report.Variables['T'] := t;"
      " Report.Variables['Same'] := (Memo1.Color = clBtnFace) and (Memo1.Font.Color = clWindowText); end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(report_->Calc("<C>").AsInt64(), static_cast<int32_t>(0xFF00000Fu));
  EXPECT_EQ(report_->Calc("<T>").AsInt64(), static_cast<int32_t>(0xFF000005u));
  EXPECT_TRUE(report_->Calc("<Same>").AsBoolean());
  EXPECT_EQ(memo->Color, clBtnFace);
  EXPECT_EQ(static_cast<uint32_t>(memo->Font().Color()), 0x80000008u);
}

// Inside `with v do` on an untyped v, a name that is no known symbol is
// v.name, in every language that has `with` (C++Script has none); in
// JScript it no longer makes a global.
TEST_F(HostErrorsTest, WithOverAnUntypedObjectReachesItsMembers) {
  const LangCase cases[] = {
      {"PascalScript",
       "var SL: Variant; begin SL := TStringList.Create; with SL do begin Sorted := True; Add('b'); Add('a');"
       " Print(CommaText); end; Print(SL.Count); end.",
       "a,b;2;"},
      {"BasicScript",
       "Dim SL\nSL = TStringList.Create\nWith SL\n Sorted = True\n Add(\"b\")\n Add(\"a\")\n Print(CommaText)\nEnd With\n"
       "Print(SL.Count)\n",
       "a,b;2;"},
      {"JScript",
       "var SL = new TStringList; with (SL) { Sorted = true; Add(\"b\"); Add(\"a\"); Print(CommaText); }"
       " Print(SL.Count); Print(SL.Sorted);",
       "a,b;2;True;"},
  };
  for (const LangCase& c : cases) {
    HostRun p(c.lang, c.text);
    EXPECT_EQ(p.Run(), c.expected) << c.lang;
  }
  // A name that is neither the object's nor the script's is an error naming it.
  HostRun bad("PascalScript", "var SL: Variant; begin SL := TStringList.Create; with SL do Sortedd := True; end.");
  std::string r = bad.Run();
  EXPECT_NE(r.find("Sortedd"), std::string::npos) << r;
}

// Free of an XML item inside a tree removes it with its children; a
// document's root refuses. Free of a child view of the template removes it
// from the template (after the build when the build is running).
TEST_F(HostErrorsTest, FreeRemovesItemsAndViewsFromTheirTrees) {
  HostRun p("PascalScript",
            "var D: TrvsXMLDocument; I, J: TrvsXMLItem; begin D := TrvsXMLDocument.Create; I := D.Root.Add;"
            " I.Name := 'a'; J := I.Add; J.Name := 'b'; D.Root.Add.Name := 'c'; Print(D.Root.Count);"
            " I.Free; Print(D.Root.Count); Print(D.Root[0].Name); try J.Name := 'x'; except Print('gone'); end;"
            " try D.Root.Free; except Print('root'); end; D.Free; end.");
  EXPECT_EQ(p.Run(), "2;1;c;gone;root;");

  auto* band = Band<TrvlReportTitle>("Title", 0, 60);
  Memo(band, "Memo1", "first");
  Memo(band, "Memo2", "second", 20);
  Memo(band, "Memo3", "third", 40);
  band->OnBeforePrint = "TitleBeforePrint";
  // The main body runs before the build: Memo3 goes at once. The event runs
  // while the band is being built: Memo2 is hidden now and goes afterwards.
  report_->ScriptText =
      "procedure TitleBeforePrint(Sender: TrvlComponent); begin Memo2.Free; Report.Variables['During'] := Title.Objects.Count; end;"
      "begin Memo3.Free; Report.Variables['Before'] := Title.Objects.Count; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"1 first"}));
  EXPECT_EQ(report_->Calc("<Before>").AsInt64(), 2);
  EXPECT_EQ(report_->Calc("<During>").AsInt64(), 2) << "kept, hidden, until the build ends";
  EXPECT_EQ(report_->FindObject("Memo2"), nullptr);
  EXPECT_EQ(report_->FindObject("Memo3"), nullptr);
  EXPECT_EQ(band->Objects().size(), 1u);
}

// Lines read past the end are empty text, as for any string list.
TEST_F(HostErrorsTest, LinesPastTheEndReadAsEmpty) {
  auto* band = Band<TrvlReportTitle>("Title", 0, 20);
  Memo(band, "Memo1", "one");
  report_->ScriptText =
      "var W: TWideStrings; begin W := TWideStrings.Create; W.Add('x');"
      " Report.Variables['S'] := Length('[' + W[5] + W[-1] + Memo1.Lines[3] + ']') * 10 + Length(Memo1.Lines[0]); W.Free; end.";
  report_->EngineOptions.RestoreAfterRun = false;
  ASSERT_TRUE(Build()) << report_->ErrorsText();
  EXPECT_EQ(report_->Calc("<S>").AsInt64(), 23);
}

}  // namespace
