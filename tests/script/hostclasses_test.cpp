// Host classes: constructors, typecasts, default and indexed properties,
// events with by-reference arguments, the catalog and stale handles.
#include <gtest/gtest.h>

#include <map>

#include "program_fixture.h"
#include "rvs_automation.h"
#include "rvs_iclasses.h"
#include "rvs_rtti.h"

namespace {

// Tests how scripts in the four languages reach host classes: a registered TTestButton with events
// and an indexed property, the built-in string list, stream and XML classes, automation objects
// served by a provider, and the symbol catalog. Each test builds a HostProgram, optionally
// registers classes and objects on p.s, then calls Run, which returns every printed value followed
// by ";" or an "error ..." text. Event tests let the script bind handlers during Run, then fire
// the events from C++ through TTestButton::Fire and read back the arguments the handler changed.
// Automation tests install a provider for the life of an AutomationScope and compare its log of
// dispatch calls.
struct HostProgram : Program {
  // Returns an empty string only so the call can sit inside the comma expression of the
  // constructor below.
  static const char* Register() {
    RegisterScriptModules();
    return "";
  }
  // The comma expression runs Register() before the Program base receives the text, so the script
  // modules are registered before any base construction; Register's own return value is discarded.
  HostProgram(const std::string& lang, const std::string& text) : Program(lang, (Register(), text)) {}
};

// A host object with two events and an indexed property served by one handler.
class TTestButton : public TrvsObject {
 public:
  std::string ScriptClassName() const override { return "TTestButton"; }
  // One adapter per bound event name; the tests treat a null entry as unbound. operator[] in Fire
  // and in the tests inserts a null entry for any name not yet bound.
  std::map<std::string, TrvsCustomEvent*> events;
  // Accepts only these four event names and returns false for any other, refusing the binding. The
  // map keeps the adapter pointer without owning it: the script that bound it owns it and clears
  // the entry when it goes.
  bool BindEvent(const std::string& name, TrvsCustomEvent* adapter) override {
    if (name != "OnClick" && name != "OnKeyPress" && name != "OnCloseQuery" && name != "OnKeyDown") return false;
    events[name] = adapter;
    return true;
  }
  // Fires an event; returns the arguments as the handler left them.
  std::vector<Variant> Fire(const std::string& name, std::vector<Variant> rest = {}) {
    // The button itself goes first, as the Sender argument, and the caller's values follow.
    // Example: Fire("OnKeyPress", {"a"}) passes [button, "a"], so a handler's Key is args[1].
    std::vector<Variant> args{ObjectToVariant(this)};
    args.insert(args.end(), rest.begin(), rest.end());
    // An unbound name finds a null entry, so firing it does nothing. The adapter writes
    // by-reference results back into args, which is why the vector is returned to the caller.
    if (TrvsCustomEvent* a = events[name]) a->Fire(args);
    return args;
  }
  // Values stored by the Cells setter, keyed "col,row".
  std::map<std::string, Variant> cells;
  // One entry per Cells access, "GET c,r" or "SET c,r", in the order the script made them.
  std::vector<std::string> calls;
};

// Must run after the HostProgram is built and before Run, since Run compiles the text and needs
// the class. Each event is declared with the handler type that fixes its parameters, e.g.
// TrvsKeyPressEvent for OnKeyPress.
void RegisterTestButton(TrvsScript& s) {
  TrvsClassVariable* c = s.AddClass("TTestButton", "TPersistent");
  for (const char* n : {"OnClick"}) c->AddEvent(n, "TrvsNotifyEvent");
  c->AddEvent("OnKeyPress", "TrvsKeyPressEvent");
  c->AddEvent("OnKeyDown", "TrvsKeyEvent");
  c->AddEvent("OnCloseQuery", "TrvsCloseQueryEvent");
  // Caption has a getter only, so an assignment from script fails with "Left side cannot be
  // assigned to", as the second half of the indexed-property test shows.
  c->AddProperty("Caption", "String", [](TrvsCall&) { return Variant(std::string("fixed")); });
  // One handler serves both reading and writing; k.Setting tells them apart. The indexes come
  // first and the assigned value last. Example: B.Cells[1, 2] := 'x' gives Args[0] = 1, Args[1] =
  // 2, Arg(2) = 'x', key "1,2", and logs "SET 1,2".
  auto cell = [](TrvsCall& k) {
    auto* b = dynamic_cast<TTestButton*>(k.Object());
    std::string key = k.Args[0].AsString() + "," + k.Args[1].AsString();
    b->calls.push_back(std::string(k.Setting ? "SET " : "GET ") + key);
    if (k.Setting) b->cells[key] = k.Arg(2);
    // A read of a key never set inserts and returns an empty Variant; a write returns the value
    // just stored.
    return b->cells[key];
  };
  // With the final true, the script can also reach Cells without its name, as B[1, 2], which the
  // indexed-property test reads.
  c->AddIndexProperty(s, "Cells(Col, Row: Integer): Variant", cell, cell, true);
}

// Runs one program in every language over a string list. Trace: Add b, a, c gives Count 3, SL[0] =
// b, Strings[2] = c; SL[0] := 'z' gives z,a,c; Sorted sorts to a,c,z; Find('c') gives True with i
// = 1.
TEST(HostClasses, StringListsInEveryLanguage) {
  struct Case {
    const char* lang;
    const char* text;
  } cases[] = {
      {"PascalScript",
       "var SL: TStringList; i: Integer; begin SL := TStringList.Create; SL.Add('b'); SL.Add('a');"
       " TStrings(SL).Add('c'); Print(SL.Count); Print(SL[0]); Print(SL.Strings[2]); SL[0] := 'z';"
       " SL.Sorted := True; Print(SL.CommaText); Print(SL.Find('c', i)); Print(i); Print(SL.ClassName); SL.Free; end."},
      {"C++Script",
       "TStringList SL; int i; { SL = new TStringList; SL.Add(\"b\"); SL.Add(\"a\"); TStrings(SL).Add(\"c\");"
       " Print(SL.Count); Print(SL[0]); Print(SL.Strings[2]); SL[0] = \"z\"; SL.Sorted = true;"
       " Print(SL.CommaText); Print(SL.Find(\"c\", i)); Print(i); Print(SL.ClassName); SL.Free; }"},
      {"BasicScript",
       "Dim SL, i\nSL = TStringList.Create\nSL.Add(\"b\")\nSL.Add(\"a\")\nTStrings(SL).Add(\"c\")\n"
       "Print(SL.Count)\nPrint(SL[0])\nPrint(SL.Strings[2])\nSL[0] = \"z\"\nSL.Sorted = True\nPrint(SL.CommaText)\n"
       "Print(SL.Find(\"c\", i))\nPrint(i)\nPrint(SL.ClassName)\nSL.Free\n"},
      {"JScript",
       "var SL = new TStringList, i; SL.Add(\"b\"); SL.Add(\"a\"); TStrings(SL).Add(\"c\"); Print(SL.Count);"
       " Print(SL[0]); Print(SL.Strings[2]); SL[0] = \"z\"; SL.Sorted = true; Print(SL.CommaText);"
       " Print(SL.Find(\"c\", i)); Print(i); Print(SL.ClassName); SL.Free;"},
  };
  // A fresh HostProgram per language, so nothing one script declares reaches the next.
  for (const Case& c : cases) {
    HostProgram p(c.lang, c.text);
    EXPECT_EQ(p.Run(), "3;b;c;a,c,z;True;1;TStringList;") << c.lang;
  }
}

// What a script built and forgot is freed with the script; a bare class name
// builds nothing (the leak checker sees both).
TEST(HostClasses, ForgottenObjectsGoWithTheScriptAndBareClassNamesBuildNothing) {
  // b receives a bare class name and holds no object; a.Count is 1 after one Add; Add on a list
  // that is never stored returns its index 0. Neither list is freed by the script itself.
  HostProgram p("PascalScript",
                "var a, b: Variant; begin a := TStringList.Create; a.Add('x'); b := TStringList;"
                " Print(VarType(b)); Print(a.Count); Print(TStringList.Create.Add('y')); end.");
  EXPECT_EQ(p.Run(), "1;1;0;");
}

// Freed, doubly freed, forged and nil handles, creating a class that refuses it, an index past the
// end, and assigning a read-only property.
TEST(HostClasses, FreedObjectsAndForgedHandlesRaiseOnEveryMember) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"var SL: TStringList; begin SL := TStringList.Create; SL.Free; SL.Add('x'); end.", "Invalid object reference"},
      {"var SL: TStringList; begin SL := TStringList.Create; SL.Free; Print(SL.Count); end.", "Invalid object reference"},
      {"var SL: TStringList; begin SL := TStringList.Create; SL.Free; SL.Free; end.", "Invalid object reference"},
      {"var SL: TStringList; v: Variant; begin v := 123456; SL := v; Print(SL.Count); end.", "Invalid object reference"},
      {"var SL: TStringList; begin SL := nil; SL.Sorted := True; end.", "Invalid object reference"},
      {"var S: TStrings; begin S := TStrings.Create; end.", "cannot be created"},
      {"var SL: TStringList; begin SL := TStringList.Create; Print(SL[3]); end.", "List index out of bounds (3)"},
      {"var SL: TStringList; begin SL := TStringList.Create; SL.Count := 3; end.", "Left side cannot be assigned to"},
  };
  for (const Case& c : cases) {
    HostProgram p("PascalScript", c.text);
    std::string error;
    // Some of these fail at compile time and others only while running, so the message is taken
    // from whichever step reports it.
    if (!p.s.Compile()) error = p.s.ErrorMessage;
    else
      try {
        p.s.Execute();
      } catch (const Exception& e) {
        error = e.Message();
      }
    // Only a substring is matched, so prefixes such as a position may surround the expected text.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

// Expected trace: one SET from the assignment, then two GETs, one through Cells and one through
// the default form B[1, 2]; Caption's getter does not touch calls.
TEST(HostClasses, IndexedPropertiesCallGetAndSetWithTheAssignedValueLast) {
  HostProgram p("PascalScript", "begin B.Cells[1, 2] := 'x'; Print(B.Cells[1, 2]); Print(B[1, 2]); Print(B.Caption); end.");
  // Class and object are added after the program is built; Run compiles later, so both are known
  // by then.
  RegisterTestButton(p.s);
  TTestButton b;
  p.s.AddObject("B", &b);
  EXPECT_EQ(p.Run(), "x;x;fixed;");
  EXPECT_EQ(b.calls, (std::vector<std::string>{"SET 1,2", "GET 1,2", "GET 1,2"}));
  // A second program on the same button checks that the getter-only Caption refuses assignment.
  HostProgram ro("PascalScript", "begin B.Caption := 'y'; end.");
  RegisterTestButton(ro.s);
  ro.s.AddObject("B", &b);
  // Run reports a failure as its message prefixed with "error ".
  EXPECT_EQ(ro.Run(), "error Left side cannot be assigned to");
}

// Language name and script text; the automation test reuses it.
struct EventCase {
  const char* lang;
  const char* text;
};

// x is C: whether the object in x is of class C or of a descendant. A right
// side that names no class gives False, a name bound late inside a with
// block included (it is never evaluated).
TEST(HostClasses, IsTestsTheClassOfAnObject) {
  // Trace: x is TStringList True; x is TStrings True, since TStringList descends from it; x is
  // TMemoryStream False; v holds no class name, giving False; Unknown inside the with block gives
  // False.
  HostProgram p("PascalScript",
                "var v, x: Variant; L: TStringList; b: Boolean; begin L := TStringList.Create; x := L;"
                "Print(x is TStringList); Print(x is TStrings); Print(x is TMemoryStream); Print(x is v);"
                "v := L; with v do b := x is Unknown; Print(b); L.Free; end.");
  EXPECT_EQ(p.Run(), "True;True;False;False;False;");
}

// Each script binds handlers by assigning procedure names as strings; the events fire from C++
// after Run, and the handlers change by-reference arguments.
TEST(HostClasses, EventsRunTheProcedureAndReadBackByReferenceArguments) {
  const EventCase cases[] = {
      {"PascalScript",
       "procedure Click(Sender: TObject); begin Print('click'); end;"
       "procedure KeyPress(Sender: TObject; var Key: Char); begin Print(Key); Key := #0; end;"
       "procedure CloseQuery(Sender: TObject; var CanClose: Boolean); begin CanClose := False; end;"
       "begin B.OnClick := 'Click'; B.OnKeyPress := 'KeyPress'; B.OnCloseQuery := 'CloseQuery'; end."},
      {"C++Script",
       "void Click(TObject Sender) { Print(\"click\"); }"
       "void KeyPress(TObject Sender, Char &Key) { Print(Key); Key = #0; }"
       "void CloseQuery(TObject Sender, bool &CanClose) { CanClose = false; }"
       "{ B.OnClick = \"Click\"; B.OnKeyPress = \"KeyPress\"; B.OnCloseQuery = \"CloseQuery\"; }"},
      {"BasicScript",
       "Sub Click(Sender)\n Print(\"click\")\nEnd Sub\nSub KeyPress(Sender, ByRef Key)\n Print(Key)\n Key = Chr(0)\nEnd Sub\n"
       "Sub CloseQuery(Sender, ByRef CanClose)\n CanClose = False\nEnd Sub\n"
       "B.OnClick = \"Click\"\nB.OnKeyPress = \"KeyPress\"\nB.OnCloseQuery = \"CloseQuery\"\n"},
      {"JScript",
       "function Click(Sender) { Print(\"click\"); } function KeyPress(Sender, Key) { Print(Key); Key = Chr(0); }"
       "function CloseQuery(Sender, CanClose) { CanClose = false; }"
       "B.OnClick = \"Click\"; B.OnKeyPress = \"KeyPress\"; B.OnCloseQuery = \"CloseQuery\";"},
  };
  for (const EventCase& c : cases) {
    // b is declared before p, so p is destroyed first and unbinds its adapters while b still
    // exists.
    TTestButton b;
    HostProgram p(c.lang, c.text);
    RegisterTestButton(p.s);
    p.s.AddObject("B", &b);
    // The main program only binds, so nothing is printed; ErrorPosition is shown to locate a
    // failure.
    ASSERT_EQ(p.Run(), "") << c.lang << " " << p.s.ErrorPosition;
    b.Fire("OnClick");
    std::vector<Variant> key = b.Fire("OnKeyPress", {Variant(std::string("a"))});
    std::vector<Variant> close = b.Fire("OnCloseQuery", {Variant(true)});
    // OnCloseQuery prints nothing, so only the click and the key appear.
    EXPECT_EQ(p.out, "click;a;") << c.lang;
    // Key := #0 (or Chr(0)) comes back as a one-character string holding a NUL.
    EXPECT_EQ(key[1].AsString(), std::string(1, '\0')) << c.lang;
    EXPECT_FALSE(close[1].AsBoolean()) << c.lang;
  }
}

// Covers a handler that fires its own event again, unbinding with nil, binding names that are no
// procedure, and a handler missing a parameter its event requires.
TEST(HostClasses, EventAssignmentsNilUnknownNamesAndMissingParameters) {
  TTestButton b;
  // Click declares Extra, which OnClick does not supply, so Print(Extra) prints an empty value. On
  // its first run n becomes 1 and FireAgain fires OnClick from inside the handler.
  HostProgram p("PascalScript",
                "var n: Integer; procedure Click(Sender: TObject; Extra: Integer); begin n := n + 1; Print(Extra);"
                " if n = 1 then B.FireAgain; end;"
                "procedure NoKey(Sender: TObject); begin end;"
                "procedure Unbind; begin B.OnClick := nil; end;"
                "procedure BindBad; begin B.OnClick := 'NoSuchProc'; end;"
                "procedure BindVar; begin B.OnClick := 'n'; end;"
                "procedure BindNoKey; begin B.OnKeyPress := 'NoKey'; end;"
                "begin B.OnClick := 'Click'; end.");
  RegisterTestButton(p.s);
  // Added after RegisterTestButton, so FindClass finds the class; the method fires OnClick on the
  // same button while its handler is running.
  p.s.FindClass("TTestButton")->AddMethod(p.s, "procedure FireAgain", [](TrvsCall& c) {
    dynamic_cast<TTestButton*>(c.Object())->Fire("OnClick");
    return Variant();
  });
  p.s.AddObject("B", &b);
  ASSERT_EQ(p.Run(), "");
  b.Fire("OnClick");  // the handler fires the event again: not delivered twice
  // A single ";" means the handler ran once, printing an empty Extra.
  EXPECT_EQ(p.out, ";");
  // Unbind is a procedure, so the call returns a null Variant.
  EXPECT_EQ(p.s.CallFunction("Unbind").IsNull(), true);
  EXPECT_EQ(b.events["OnClick"], nullptr);
  // The inner try checks the message, then rethrows so EXPECT_THROW still sees the exception type.
  EXPECT_THROW(
      try { p.s.CallFunction("BindBad"); } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Event handler must be a procedure");
        throw;
      },
      Exception);
  // 'n' names a variable, not a procedure; only that an Exception is raised is checked.
  EXPECT_THROW(p.s.CallFunction("BindVar"), Exception);
  // Binding a procedure without Key succeeds; the missing parameter is reported only when the
  // event fires.
  p.s.CallFunction("BindNoKey");
  try {
    b.Fire("OnKeyPress", {Variant(std::string("a"))});
    ADD_FAILURE() << "a key-press handler without Key must not run";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("must declare the parameter 'Key'"), std::string::npos) << e.Message();
  }
}

// The adapter goes with the script: the host object is unbound, never left
// pointing at freed memory.
TEST(HostClasses, AFreedScriptUnbindsItsAdapters) {
  // b lives outside the block so it outlives the script bound to it.
  TTestButton b;
  {
    HostProgram p("PascalScript", "procedure Click(Sender: TObject); begin end; begin B.OnClick := 'Click'; end.");
    RegisterTestButton(p.s);
    p.s.AddObject("B", &b);
    ASSERT_EQ(p.Run(), "");
    ASSERT_NE(b.events["OnClick"], nullptr);
  }
  // Destroying the script reset the entry the adapter had occupied.
  EXPECT_EQ(b.events["OnClick"], nullptr);
}

// A catalog built with false lists classes, members, enumerations, constants and functions as
// indented text: two spaces for top-level symbols, four for members.
TEST(HostClasses, CatalogListsClassesMembersAndEnumerations) {
  HostProgram p("PascalScript", "begin end.");
  RegisterTestButton(p.s);
  TrvsXMLItem root;
  BuildSymbolCatalog(p.s, root, false);
  std::string text = CatalogText(root);
  // The spacing and trailing newline must match CatalogText exactly.
  EXPECT_NE(text.find("  TDuplicates: (dupAccept,dupError,dupIgnore)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  TStringList = class(TStrings)\n    function Find(s: String; var Index: Integer): Boolean\n"),
            std::string::npos);
  EXPECT_NE(text.find("    property Count: Integer\n"), std::string::npos);
  EXPECT_NE(text.find("    index property Strings(Index: Integer): String\n"), std::string::npos);
  EXPECT_NE(text.find("    event OnClick\n"), std::string::npos);
  EXPECT_NE(text.find("    function Create: Constructor\n"), std::string::npos);
  EXPECT_NE(text.find("  fmCreate: Integer = 65535\n"), std::string::npos);
  EXPECT_NE(text.find("function Copy("), std::string::npos);
  TrvsXMLItem functions;
  // With true, the catalog leaves TStringList out.
  BuildSymbolCatalog(p.s, functions, true);
  EXPECT_EQ(CatalogText(functions).find("TStringList"), std::string::npos);
  TrvsXMLItem members;
  // Members of a single class, looked up by name.
  BuildClassMembers(p.s, "TStringList", members);
  std::string m = CatalogText(members);
  EXPECT_NE(m.find("procedure Sort"), std::string::npos);
  EXPECT_NE(m.find("function Add(const S: string): Integer"), std::string::npos);
  EXPECT_NE(m.find("procedure Free"), std::string::npos);
}

// Trace: Write of 'abcdef' with a count of 99 writes 6 bytes; from position 1, Read 3 gives "bcd";
// Seek to the end returns 6; Read 5 there reads 0 and leaves s empty.
TEST(HostClasses, StreamsReadWriteAndNeverPastTheText) {
  HostProgram p("PascalScript",
                "var M: TMemoryStream; s: String; begin M := TMemoryStream.Create; Print(M.Write('abcdef', 99));"
                " M.Position := 1; Print(M.Read(s, 3)); Print(s); Print(M.Seek(0, soFromEnd)); Print(M.Read(s, 5));"
                " Print(s = ''); M.Free; end.");
  EXPECT_EQ(p.Run(), "6;3;bcd;6;0;True;");
}

}  // namespace

namespace {
// An automation object that records its calls: "Name kind args" (args as
// received, last first). Workbooks and Workbooks.Add give objects back.
class TRecordingDispatch : public TrvsDispatch {
 public:
  // Keeps a reference to the log, so every recorder it hands out writes to the same vector, which
  // must outlive them all.
  explicit TRecordingDispatch(std::vector<std::string>& log) : log_(log) {}
  Variant Invoke(const std::string& name, TInvokeKind kind, const std::vector<Variant>& args,
                 std::shared_ptr<TrvsDispatch>& object) override {
    // Any kind other than a method call or a get is logged as "put".
    std::string line = name + (kind == ikMethod ? " call" : kind == ikMethodGet ? " get" : " put");
    for (const Variant& a : args) line += " " + a.AsString();
    log_.push_back(line);
    // Throws after logging, so the failed call still shows in the log.
    if (name == "Fail") throw EAutomationError(0x80020006, name, "Unknown name.");
    // Only Workbooks fills the out-parameter with a new recorder, so a chained call such as
    // xl.Workbooks.Add logs "Add call" in the same log; every call returns 42.
    if (name == "Workbooks") object = std::make_shared<TRecordingDispatch>(log_);
    return Variant(42);
  }

 private:
  std::vector<std::string>& log_;
};

// Registers provider "test" for the scope's life; the destructor unregisters it, so the next case
// starts without it. The lambda captures this, so the scope must stay in place while registered.
struct AutomationScope {
  std::vector<std::string> log;
  AutomationScope() {
    RegisterAutomationProvider("test", [this](const std::string& name) -> std::shared_ptr<TrvsDispatch> {
      // Names other than Sheet.Application get no object, which CreateOleObject reports as not
      // available.
      if (name != "Sheet.Application") return nullptr;
      return std::make_shared<TRecordingDispatch>(log);
    });
  }
  ~AutomationScope() { UnregisterAutomationProvider("test"); }
};
}  // namespace

// PascalScript writes the put as Cells(3, 4) := 'v' while the others use brackets; all four must
// give the same log. Print shows the 42 every call returns.
TEST(HostClasses, AutomationCallsFollowTheCallingRules) {
  const EventCase cases[] = {
      {"PascalScript",
       "var xl: Variant; begin xl := CreateOleObject('Sheet.Application'); xl.Workbooks.Add; xl.Visible := True;"
       " Print(xl.Cells[1, 2]); xl.Cells(3, 4) := 'v'; end."},
      {"C++Script",
       "Variant xl; { xl = CreateOleObject(\"Sheet.Application\"); xl.Workbooks.Add; xl.Visible = true;"
       " Print(xl.Cells[1, 2]); xl.Cells[3, 4] = \"v\"; }"},
      {"BasicScript",
       "Dim xl\nxl = CreateOleObject(\"Sheet.Application\")\nxl.Workbooks.Add\nxl.Visible = True\n"
       "Print(xl.Cells[1, 2])\nxl.Cells[3, 4] = \"v\"\n"},
      {"JScript",
       "var xl = CreateOleObject(\"Sheet.Application\"); xl.Workbooks.Add; xl.Visible = true;"
       " Print(xl.Cells[1, 2]); xl.Cells[3, 4] = \"v\";"},
  };
  for (const EventCase& c : cases) {
    AutomationScope scope;
    HostProgram p(c.lang, c.text);
    EXPECT_EQ(p.Run(), "42;") << c.lang;
    // Arguments are logged last first: Cells[1, 2] becomes "2 1", and the put lists the value
    // before its indexes, "v 4 3".
    EXPECT_EQ(scope.log, (std::vector<std::string>{"Workbooks get", "Add call", "Visible put True", "Cells get 2 1",
                                                   "Cells put v 4 3"}))
        << c.lang;
  }
}

TEST(HostClasses, AutomationRefusesUnknownObjectsFailuresAndTooManyArguments) {
  AutomationScope scope;
  // Returns the printed output, or the message of an exception raised while running.
  auto run = [](const std::string& text) {
    HostProgram p("PascalScript", text);
    try {
      return p.Run();
    } catch (const Exception& e) {
      return e.Message();
    }
  };
  EXPECT_EQ(run("begin CreateOleObject('No.Such'); end."), "Automation object 'No.Such' is not available on this system");
  // The automation error text carries the code in hex, the member name and the object's message.
  EXPECT_EQ(run("var x: Variant; begin x := CreateOleObject('Sheet.Application'); x.Fail; end."),
            "OLE error 80020006: Fail: Unknown name.");
  std::string args63, args64;
  for (int i = 0; i < 64; ++i) (i < 63 ? args63 : args64) += (i ? "," : "") + std::to_string(i);
  // args63 holds 0..62 (63 numbers) and args64 holds 0..63 (64 numbers). A call with 64 arguments
  // passes and 65 fails; an indexed put with 64 indexes plus its value (65) fails, while 63
  // indexes plus the value (64) pass.
  args64 = args63 + ",63";
  EXPECT_EQ(run("var x: Variant; begin x := CreateOleObject('Sheet.Application'); x.M(" + args64 + "); end."), "");
  EXPECT_NE(run("var x: Variant; begin x := CreateOleObject('Sheet.Application'); x.M(" + args64 + ",64); end.")
                .find("Too many arguments for the automation call 'M'"),
            std::string::npos);
  EXPECT_NE(run("var x: Variant; begin x := CreateOleObject('Sheet.Application'); x.P[" + args64 + "] := 1; end.")
                .find("Too many arguments"),
            std::string::npos);
  EXPECT_EQ(run("var x: Variant; begin x := CreateOleObject('Sheet.Application'); x.P[" + args63 + "] := 1; end."), "");
}

TEST(HostClasses, GraphicsConstants) {
  HostProgram p("PascalScript", "begin Print(clRed); Print(clBlue); Print(clBtnFace); Print(fsItalic + fsStrikeout); Print(bsClear); end.");
  // Print shows each constant as an integer; the sum checks that the two font-style constants add
  // as plain integers.
  EXPECT_EQ(p.Run(), "255;16711680;-16777201;10;1;");
}

// Trace: Add makes page the root's only child; AddItem moves J under page; Prop's '&' is saved as
// &#38;; Find returns index 0. Adding page under its own child J fails, as does moving the root;
// freeing D also frees J, which now sits in its tree, so J.Name raises.
TEST(HostClasses, XmlTreesAndTheirSoundLimits) {
  HostProgram p("PascalScript",
                "var D: TrvsXMLDocument; I, J: TrvsXMLItem; M: TMemoryStream; s: String;"
                "begin D := TrvsXMLDocument.Create; D.Root.Name := 'report'; I := D.Root.Add; I.Name := 'page';"
                " I.Prop['name'] := 'P&1'; J := TrvsXMLItem.Create; J.Name := 'band'; I.AddItem(J);"
                " Print(D.Root.Count); Print(D.Root[0].Prop['name']); Print(J.Parent.Name); Print(J.Root.Name);"
                " Print(D.Root.Find('page')); M := TMemoryStream.Create; D.SaveToStream(M); M.Position := 0;"
                " M.Read(s, 1000); Print(s);"
                " try J.AddItem(I); except Print(ExceptionMessage); end;"
                " try J.AddItem(D.Root); except Print(ExceptionMessage); end;"
                " D.Free; try Print(J.Name); except Print(ExceptionMessage); end; M.Free; end.");
  EXPECT_EQ(p.Run(),
            "1;P&1;page;report;0;<?xml version=\"1.0\"?><report><page name=\"P&#38;1\"><band/></page></report>;"
            "An XML item cannot contain itself;The root of a document cannot be moved;Invalid object reference;");
}

// The modules' symbols go with ClearRTTI; the language's own types stay, and
// AddRTTI registers everything again.
TEST(HostClasses, ClearRTTIRemovesTheModulesAndAddRTTIBringsThemBack) {
  // After ClearRTTI the module classes and functions such as Copy are gone while Integer stays;
  // AddRTTI restores them but not Print, which the test adds back in the same form Run's output
  // expects.
  HostProgram p("PascalScript", "var L: TStringList; begin L := TStringList.Create; Print(L.Count); L.Free; end.");
  ASSERT_TRUE(p.s.HasRTTI());
  p.s.ClearRTTI();
  EXPECT_FALSE(p.s.HasRTTI());
  EXPECT_EQ(p.s.FindClass("TStringList"), nullptr);
  EXPECT_EQ(p.s.Find("Copy"), nullptr);
  EXPECT_NE(p.s.Find("Integer"), nullptr);
  p.s.AddRTTI();
  p.s.AddMethod("procedure Print(x: Variant)", [&p](TrvsCall& c) {
    p.out += c.Args[0].AsString() + ";";
    return Variant();
  });
  EXPECT_EQ(p.Run(), "0;");
}

// A second script binding the same event keeps its handler when the first
// script goes.
TEST(HostClasses, AFreedScriptLeavesAnotherScriptsBindingAlone) {
  // second is bound first but runs after first, so its adapter is the one left on the button when
  // first is destroyed.
  TTestButton b;
  HostProgram second("PascalScript", "procedure Click(Sender: TObject); begin Print('second'); end; begin B.OnClick := 'Click'; end.");
  RegisterTestButton(second.s);
  second.s.AddObject("B", &b);
  {
    HostProgram first("PascalScript", "procedure Click(Sender: TObject); begin end; begin B.OnClick := 'Click'; end.");
    RegisterTestButton(first.s);
    first.s.AddObject("B", &b);
    ASSERT_EQ(first.Run(), "");
    // second runs last, so its binding replaces first's on the same button.
    ASSERT_EQ(second.Run(), "");
  }
  // Firing after first is gone reaches second's handler only.
  b.Fire("OnClick");
  EXPECT_EQ(second.out, "second;");
}
