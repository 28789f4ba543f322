// The script program: Evaluate per language, compile errors, statements,
// calls, hooks and host objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"
#include "rvs_exception.h"
#include "rvs_languages.h"
#include "rvs_script.h"

namespace {
struct Fixture : ::testing::Test {
  void SetUp() override { RegisterBuiltInLanguages(); }
};

Variant Eval(const std::string& lang, const std::string& text, bool* failed = nullptr) {
  TrvsScript s;
  s.SyntaxType = lang;
  s.AddRTTI();
  s.AddVariable("v", "Variant", Variant("a"));
  Variant r = s.Evaluate(text);
  if (failed) *failed = s.EvaluateFailed;
  return r;
}
}  // namespace

using ScriptTest = Fixture;

TEST_F(ScriptTest, EvaluateTablePerLanguage) {
  struct Case { const char* lang; const char* expr; const char* want; };
  const Case cases[] = {
      {"PascalScript", "1 + 2 * 3", "7"},   {"PascalScript", "(1 + 2) * 3", "9"},
      {"PascalScript", "2 - 3 - 4", "-5"},  {"PascalScript", "7 / 2", "3.5"},
      {"PascalScript", "7 div 2", "3"},     {"PascalScript", "-7 mod 2", "-1"},
      {"PascalScript", "not 1 = 2", "False"}, {"PascalScript", "4 in [1, 3..5]", "True"},
      {"PascalScript", "2 in [1, 3..5]", "False"}, {"BasicScript", "6 * 7", "42"},
      {"BasicScript", "v & 1", "a1"},       {"BasicScript", "1 & 2", "3"},
      {"C++Script", "7 % 4 + 1", "4"},      {"JScript", "(2 + 3) * 4", "20"},
  };
  for (const auto& c : cases) {
    bool failed = true;
    EXPECT_EQ(Eval(c.lang, c.expr, &failed).AsString(), c.want) << c.lang << ": " << c.expr;
    EXPECT_FALSE(failed) << c.expr;
  }
}

TEST_F(ScriptTest, EvaluateFailuresAndRunTimeErrors) {
  bool failed = false;
  Variant r = Eval("PascalScript", "1 +", &failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(r.AsString().empty());
  EXPECT_EQ(Eval("PascalScript", "'a' + 1", &failed).AsString(), "Incompatible types");
  EXPECT_TRUE(failed);
  EXPECT_EQ(Eval("BasicScript", "\"a\" & 1", &failed).AsString(), "Incompatible types");
  EXPECT_THROW(Eval("PascalScript", "v + 1"), Exception);  // typed only at run time
  EXPECT_THROW(Eval("BasicScript", "v + 1"), Exception);
}

TEST_F(ScriptTest, CompileErrorMessages) {
  struct Case { const char* text; const char* message; };
  const Case cases[] = {
      {"begin x := 1; end.", "Undeclared identifier: 'x'"},
      {"var a: Integer; a: String; begin end.", "Identifier redeclared: 'a'"},
      {"var a: TNoSuch; begin end.", "Unknown type: 'TNoSuch'"},
      // The routine's entry is made before its result type is looked up.
      {"function F: TNoSuch; begin end; begin end.", "Unknown type: 'TNoSuch'"},
      {"var a: Integer; begin a := 'x'; end.", "Incompatible types: 'Integer', 'String'"},
      {"var a: Integer; begin a := 1.5; end.", "Incompatible types: 'Integer', 'Extended'"},
      {"procedure P(a, b: Integer); begin end; begin P(1); end.", "Not enough actual parameters"},
      {"procedure P(a: Integer); begin end; begin P(1, 2); end.", "Too many actual parameters"},
      {"const c = 1; begin c := 2; end.", "Left side cannot be assigned to"},
      {"const c = 1; var i: Integer; begin for c := 1 to 2 do i := 1; end.", "Left side cannot be assigned to"},
      {"var s: String; begin s.Length := 1; end.", "Strings doesn't have properties or methods"},
  };
  for (const auto& c : cases) {
    TrvsScript s;
    s.Lines = {c.text};
    EXPECT_FALSE(s.Compile()) << c.text;
    EXPECT_EQ(s.ErrorMessage, c.message) << c.text;
    EXPECT_FALSE(s.ErrorPosition.empty()) << c.text;
  }
}

// The compiler takes a statement list's elements out of the syntax tree and
// frees each once it is compiled: the statements keep their order (in
// nested blocks and routines too), an error anywhere in a long list reports
// its own position, and the elements not compiled yet are freed with the
// tree (LeakSanitizer).
TEST_F(ScriptTest, LongStatementListsKeepOrderAndErrorPositions) {
  std::string body, want;
  for (int k = 0; k < 300; ++k) {
    body += "  s := s + '" + std::to_string(k % 7) + "';\n";
    want += std::to_string(k % 7);
  }
  const std::string routine = "procedure P;\nbegin\n  s := s + '-';\n  s := s + '+';\nend;\n";
  Program ok("PascalScript", "var s: String;\n" + routine + "begin\n" + body +
                                 "  begin\n    P;\n    s := s + 'x';\n  end;\n  Print(s);\nend.");
  EXPECT_EQ(ok.Run(), want + "-+x;");

  // Line 3 + k holds statement k (lines 1 and 2: var and begin); the column
  // is the one after the value, as for every type error.
  const std::string bad = "  s := 1;\n";
  struct Case { int at; const char* position; };
  const Case cases[] = {{0, "3:9"}, {150, "153:9"}, {299, "302:9"}};
  for (const auto& c : cases) {
    std::string text = "var s: String;\nbegin\n";
    for (int k = 0; k < 300; ++k) text += k == c.at ? bad : "  s := s + 'a';\n";
    Program p("PascalScript", text + "end.");
    EXPECT_EQ(p.Run(), "error Incompatible types: 'String', 'Integer'") << c.at;
    EXPECT_EQ(p.s.ErrorPosition, c.position) << c.at;
  }
  // In a nested block, after statements of the outer list.
  Program nested("PascalScript", "var s: String;\nbegin\n  s := 'a';\n  begin\n    s := 'b';\n    s := 2;\n    s := 'c';\n  end;\n  s := 'd';\nend.");
  EXPECT_EQ(nested.Run(), "error Incompatible types: 'String', 'Integer'");
  EXPECT_EQ(nested.s.ErrorPosition, "6:11");
}

TEST_F(ScriptTest, RedeclaredPositionIsTheSecond) {
  TrvsScript s;
  s.Lines = {"var a: Integer;", "var a: Integer;", "begin end."};
  EXPECT_FALSE(s.Compile());
  EXPECT_EQ(s.ErrorPosition.substr(0, 2), "2:");
}

TEST_F(ScriptTest, LoopsFlagsAndExceptions) {
  Program p("PascalScript",
            "var i, n: Integer; s: String;"
            "function F(k: Integer): Integer; begin if k < 2 then Result := 1 else Result := k * F(k - 1); end;"
            "function G: Integer; begin Result := 1; try exit; finally Result := 2; end; Result := 3; end;"
            "begin for i := 1 to 0 do Print('never'); Print(i);"
            "for i := 3 downto 1 do n := n + 1; Print(i); Print(n);"
            "n := 0; for i := 1 to 3 do begin i := 10; n := n + 1; end; Print(n);"
            "try n := 1 div 0; except Print(ExceptionMessage); end;"
            "Print(F(12)); Print(G); s := 'abc'; s[2] := 'X'; Print(s); end.");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage << " " << p.s.ErrorPosition;
  p.s.Execute();
  EXPECT_EQ(p.out, "0;1;3;3;Division by zero;479001600;2;aXc;");
}

TEST_F(ScriptTest, CppContinueRunsTheStep) {
  Program p("C++Script", "int i, n = 0; { for (i = 0; i < 5; i++) { if (i == 2) continue; n = n + 1; } Print(n); Print(i); }");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  p.s.Execute();
  EXPECT_EQ(p.out, "4;5;");
}

TEST_F(ScriptTest, ValueHookAndTerminate) {
  Program p("PascalScript", "var x: Integer; begin x := 3; Print(x); Print('after'); Print('late'); end.");
  ASSERT_TRUE(p.s.Compile());
  int reads = 0;
  p.s.OnGetVarValue = [&](const std::string&, TrvsVarType, const Variant&) {
    ++reads;
    return reads == 1 ? Variant::Null() : Variant(5);
  };
  int lines = 0;
  p.s.OnRunLine = [&](TrvsScript& s, const std::string&, const std::string&) {
    if (++lines == 3) s.Root()->Terminate();
  };
  p.s.Execute();
  EXPECT_EQ(p.out, "3;");  // null from the hook keeps the stored value; the third statement never runs
}

TEST_F(ScriptTest, RecursionBoundAndNestingAreErrors) {
  Program p("PascalScript", "function F(k: Integer): Integer; begin Result := F(k + 1); end; begin F(0); end.");
  ASSERT_TRUE(p.s.Compile());
  EXPECT_THROW(p.s.Execute(), Exception);
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  bool failed = false;
  Eval("PascalScript", deep, &failed);
  EXPECT_TRUE(failed);
}

TEST_F(ScriptTest, CallFunctionAndReentrantEvaluate) {
  Program p("PascalScript",
            "function Add(a, b: Integer): Integer; var t: Integer; begin t := a + b; Result := t; end;"
            "procedure P(var x: Integer); begin x := x * 10; end; begin end.");
  ASSERT_TRUE(p.s.Compile());
  EXPECT_EQ(p.s.CallFunction("Add", Variant::FromArray({Variant(2), Variant(3)})).AsInteger(), 5);
  Variant args = Variant::FromArray({Variant(4)});
  p.s.CallFunctionByRef("P", args);
  EXPECT_EQ(args.Items()[0].AsInteger(), 40);
  EXPECT_TRUE(p.s.CallFunction("Print").IsNull());
  EXPECT_EQ(p.s.Evaluate("Add(1, Add(2, 3))").AsInteger(), 6);
}

TEST_F(ScriptTest, EnumsAndDefaults) {
  TrvsScript s;
  s.AddEnum("TKind", " a , b,c");
  s.AddEnumSet("TSet", "x, y, z");
  s.AddMethod("function Inc2(i: Integer; by: Integer = 2): Integer", [](TrvsCall& c) {
    return Variant(c.Args[0].AsInteger() + c.Args[1].AsInteger());
  });
  EXPECT_EQ(s.Evaluate("c").AsString(), "2");
  EXPECT_EQ(s.Evaluate("z").AsString(), "4");
  EXPECT_EQ(s.Evaluate("Inc2(1)").AsString(), "3");
  EXPECT_EQ(s.Evaluate("Inc2(1)").AsInteger(), 3);
  EXPECT_EQ(s.Evaluate("Inc2(1, 5)").AsInteger(), 6);
  s.CurrentOwner = 7;
  s.AddVariable("Mine", "Integer", Variant(1));
  s.RemoveItems(7);
  EXPECT_EQ(s.Find("Mine"), nullptr);
}

// A host routine that binds constant arguments: a call of constants runs the
// bound function (the binding happens once per place of the call), a call
// with anything else runs the handler, and what a bound function throws is
// an ordinary run-time error.
TEST_F(ScriptTest, HostCallsOfConstantsRunWhatTheRoutineBound) {
  Program p("PascalScript",
            "var i, n, k: Integer;"
            "begin n := 0; k := 0;"
            "for i := 1 to 5 do begin n := n + Twice(21); k := k + Twice(i); end;"
            "n := n + Twice(13);"
            "try Twice(0); except n := n + 1000; Print(ExceptionMessage); end;"
            "Print(n); Print(k); end.");
  int handled = 0, binds = 0, bound = 0;
  TrvsMethodVariable* twice = p.s.AddMethod("function Twice(x: Variant): Variant", [&](TrvsCall& c) {
    ++handled;
    return Variant(c.Args[0].AsInteger() * 2);
  });
  twice->Bind = [&](const std::vector<Variant>& args) -> std::function<Variant()> {
    ++binds;
    if (args[0].AsInteger() == 13) return {};  // no binding: the handler runs
    if (args[0].AsInteger() == 0) return []() -> Variant { throw Exception("no zero"); };
    const int64_t v = args[0].AsInt64();
    return [&bound, v] {
      ++bound;
      return Variant(v * 2);
    };
  };
  EXPECT_EQ(p.Run(), "no zero;1236;30;");
  EXPECT_EQ(binds, 3) << "Twice(21), Twice(13) and Twice(0); never Twice(i)";
  EXPECT_EQ(bound, 5);
  EXPECT_EQ(handled, 5 + 1) << "Twice(i) five times and Twice(13)";
}

namespace {
struct Font : TrvsObject {
  int Size = 8;
  std::string ScriptClassName() const override { return "TFont"; }
};
struct Memo : TrvsObject {
  Font F;
  std::string ScriptClassName() const override { return "TMemo"; }
};
}  // namespace

TEST_F(ScriptTest, HostObjectsThroughHandles) {
  TrvsScript s;
  s.AddRTTI();
  auto* font = s.AddClass("TFont", "TObject");
  font->AddProperty("Size", "Integer",
                    [](TrvsCall& c) { return Variant(static_cast<Font*>(c.Object())->Size); },
                    [](TrvsCall& c) { static_cast<Font*>(c.Object())->Size = c.Value.AsInteger(); return Variant(); });
  auto* memo = s.AddClass("TMemo", "TObject");
  memo->AddProperty("Font", "TFont", [](TrvsCall& c) { return ObjectToVariant(&static_cast<Memo*>(c.Object())->F); });
  auto m = std::make_unique<Memo>();
  s.AddObject("Memo1", m.get());
  s.Lines = {"begin Memo1.Font.Size := 10; end."};
  ASSERT_TRUE(s.Compile()) << s.ErrorMessage;
  s.Execute();
  EXPECT_EQ(m->F.Size, 10);
  EXPECT_EQ(s.Evaluate("Memo1.Font.Size + 1").AsInteger(), 11);
  m.reset();  // the handle in Memo1 is now stale
  EXPECT_THROW(s.Execute(), Exception);
}

TEST_F(ScriptTest, FormsPutTheirOwnedComponentsBeforeScripts) {
  struct Part : TrvsObject {
    int Size = 0;
    std::string ScriptClassName() const override { return "TPart"; }
  };
  struct Owner : TrvsObject, TrvsComponentOwner {
    std::string className, name, derives;
    std::vector<std::pair<std::string, TrvsObject*>> owned;
    std::string ScriptClassName() const override { return className; }
    std::string ComponentName() const override { return name; }
    std::vector<std::pair<std::string, TrvsObject*>> OwnedComponents() const override { return owned; }
    bool DerivesFromHostClass(const std::string& host) const override { return host == derives; }
  };
  TrvsScript s;
  s.AddRTTI();
  s.AddClass("TForm", "TObject");
  s.AddClass("TDataModule", "TObject");
  auto* part = s.AddClass("TPart", "TObject");
  part->AddProperty("Size", "Integer", [](TrvsCall& c) { return Variant(static_cast<Part*>(c.Object())->Size); },
                    [](TrvsCall& c) {
                      static_cast<Part*>(c.Object())->Size = c.Value.AsInteger();
                      return Variant();
                    });
  auto first = std::make_unique<Part>(), second = std::make_unique<Part>();
  Owner form;
  form.className = "TTitleForm";
  form.name = "TitleForm";
  form.derives = "TDataModule";
  form.owned = {{"Width1", first.get()}, {"Width2", second.get()}};
  Owner stray;
  stray.className = "TStray";
  stray.name = "Stray";

  ASSERT_NE(s.AddForm(&form), nullptr);
  EXPECT_EQ(s.AddComponent(&stray), nullptr) << "an unregistered class that is no form is ignored";
  EXPECT_EQ(s.Find("Stray"), nullptr);
  ASSERT_NE(s.FindClass("TTitleForm"), nullptr);
  EXPECT_EQ(s.FindClass("TTitleForm")->AncestorName, "TDataModule");
  EXPECT_EQ(s.AddForm(nullptr), nullptr);
  s.Lines = {"begin TitleForm.Width1.Size := 3; TitleForm.Width2.Size := TitleForm.Width1.Size + 4; end."};
  ASSERT_TRUE(s.Compile()) << s.ErrorMessage;
  s.Execute();
  EXPECT_EQ(first->Size, 3);
  EXPECT_EQ(second->Size, 7);
  second.reset();  // a component freed afterwards raises instead of being reached
  EXPECT_THROW(s.Execute(), Exception);
}

TEST_F(ScriptTest, ShortCircuitOnlyBetweenBooleans) {
  Program p("PascalScript",
            "var b: Boolean; v: Variant; function F: Boolean; begin Print('called'); Result := True; end;"
            "begin b := False; if b and F then Print('x'); v := False; if v and F then Print('y'); end.");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  p.s.Execute();
  EXPECT_EQ(p.out, "called;");
}

TEST_F(ScriptTest, HookValueReplacesEveryRead) {
  Program p("PascalScript", "var x: Integer; begin x := 3; Print(x); end.");
  ASSERT_TRUE(p.s.Compile());
  p.s.OnGetVarValue = [](const std::string&, TrvsVarType, const Variant&) { return Variant(5); };
  p.s.Execute();
  EXPECT_EQ(p.out, "5;");
}

// A plain variable operand is kept as the variable itself: a value hook set
// after compiling is honoured wherever it is read (an operand, an argument),
// and a by-reference argument is written back into it.
TEST_F(ScriptTest, PlainVariablesFollowHooksAndReferencesSetAfterCompile) {
  struct Case {
    const char* lang;
    const char* text;
    const char* out;
  };
  // Reads of x give 100 more than it holds: y = 103 + 1; Twice gets 103 and
  // stores 206 into x, read as 306; x += 1 reads 306 and stores 307.
  const Case cases[] = {
      {"PascalScript",
       "procedure Twice(var v: Integer); begin v := v * 2; end;"
       "var x, y: Integer; begin x := 3; y := x + 1; Print(y); Twice(x); Print(x); end.",
       "104;306;"},
      {"BasicScript",
       "Sub Twice(ByRef v)\n v = v * 2\nEnd Sub\nDim x, y\nx = 3\ny = x + 1\nPrint(y)\nTwice(x)\nPrint(x)\n"
       "x += 1\nPrint(x)\n",
       "104;306;407;"},
  };
  for (const Case& c : cases) {
    Program p(c.lang, c.text);
    ASSERT_TRUE(p.s.Compile()) << c.lang << ": " << p.s.ErrorMessage;
    p.s.OnGetVarValue = [](const std::string& name, TrvsVarType, const Variant& old) {
      return name == "x" ? Variant(old.AsInteger() + 100) : Variant::Null();  // null: the stored value
    };
    p.s.Execute();
    EXPECT_EQ(p.out, c.out) << c.lang;
  }
}

// Only an if or a case that has an else part keeps an else list; without
// one, a false condition or a selector no label matches runs nothing.
TEST_F(ScriptTest, ElsePartsOnlyWhereWritten) {
  struct Case {
    const char* lang;
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {"PascalScript",
       "var i: Integer; begin i := 9; if i > 10 then Print('big'); if i > 10 then Print('big') else Print('small');"
       "case i of 1: Print('one'); end; case i of 1: Print('one'); else Print('other'); end; Print('done'); end.",
       "small;other;done;"},
      {"C++Script",
       "int i = 9; { if (i > 10) Print(\"big\"); if (i > 10) Print(\"big\"); else Print(\"small\");"
       "switch (i) { case 1: Print(\"one\"); } switch (i) { case 1: Print(\"one\"); default: Print(\"other\"); }"
       "Print(\"done\"); }",
       "small;other;done;"},
  };
  for (const Case& c : cases) {
    Program p(c.lang, c.text);
    EXPECT_EQ(p.Run(), c.out) << c.lang;
  }
}

// The line hook is told the unit and the position of each statement as it
// runs, as the syntax tree gives them (a unit's tree from the host may give
// positions of its own form).
TEST_F(ScriptTest, LineHookGetsUnitsAndPositions) {
  Program p("PascalScript", "uses 'u.pas';\nvar i: Integer;\nbegin\n  i := 1;\n  if i > 0 then\n    Shout;\nend.");
  p.s.OnGetUnit = [](TrvsScript&, const std::string&) {
    return std::string("procedure Shout;\nbegin\n  Print('!');\nend;\nbegin\nend.");
  };
  std::vector<std::string> lines;
  p.s.OnRunLine = [&](TrvsScript&, const std::string& unit, const std::string& pos) {
    lines.push_back(unit + "@" + pos);
  };
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  p.s.Execute();
  EXPECT_EQ(p.out, "!;");
  EXPECT_EQ(lines, (std::vector<std::string>{"@4:3", "@5:3", "@6:5", "u.pas@3:3"}));

  // A unit's tree from the host: its positions come back as it wrote them.
  Program q("PascalScript", "uses 'u.pas';\nbegin\n  Print(0);\nend.");
  q.s.OnGetUnit = [](TrvsScript&, const std::string&) { return std::string("begin end."); };
  q.s.OnGetILUnit = [](TrvsScript&, const std::string&) {
    std::string text = "<?xml version=\"1.0\"?><program>";
    for (const char* pos : {"L7", "07:02", "4294967296:1", ""})
      text += std::string("<callstmt pos=\"") + pos + "\"><dsgn><node text=\"Print\"/><expr><number text=\"1\"/></expr></dsgn></callstmt>";
    return text + "</program>";
  };
  lines.clear();
  q.s.OnRunLine = p.s.OnRunLine;
  ASSERT_TRUE(q.s.Compile()) << q.s.ErrorMessage;
  q.s.Execute();
  EXPECT_EQ(q.out, "1;1;1;1;0;");
  EXPECT_EQ(lines, (std::vector<std::string>{"u.pas@L7", "u.pas@07:02", "u.pas@4294967296:1", "u.pas@", "@3:3"}));
}

TEST_F(ScriptTest, BreakOutsideLoopAndErrorsInHandlers) {
  Program p("PascalScript",
            "procedure P; begin Print('p'); break; Print('not'); end;"
            "begin P; P;"
            "try try raise Exception.Create('first'); except raise Exception.Create('second'); end;"
            "except Print(ExceptionMessage); end;"
            "try try Print(1 div 0); finally Print('fin'); end; except Print(ExceptionMessage); end; end.");
  if (!p.s.Compile()) {
    // Without RaiseException in the grammar's library: division errors only.
    p.s.Lines = {"procedure P; begin Print('p'); break; Print('not'); end;"
                 "begin P; P;"
                 "try try Print(1 div 0); except Print(2 div 0); end; except Print(ExceptionMessage); end;"
                 "try try Print(1 div 0); finally Print('fin'); end; except Print(ExceptionMessage); end; end."};
    ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  }
  p.s.Execute();
  EXPECT_EQ(p.out.substr(0, 4), "p;p;");
  EXPECT_NE(p.out.find("fin;Division by zero;"), std::string::npos) << p.out;
}

// A member of a variable that holds nothing at compile time is looked up
// again on every run, and is an error each time while it stays unknown.
TEST_F(ScriptTest, MembersResolvedLateFailEachRunWhileUnknown) {
  Program p("BasicScript", "Print(1)\nx = Later.Value\nPrint(3)");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  for (int run = 0; run < 2; ++run) {
    try {
      p.s.Execute();
      ADD_FAILURE() << "no error on run " << run;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.Message()), "Undeclared identifier: 'Later.Value'");
    }
  }
  EXPECT_EQ(p.out, "1;1;");
}

TEST_F(ScriptTest, LateBoundVariantMember) {
  TrvsScript s;
  s.AddRTTI();
  s.UseClassLateBinding = true;
  auto* font = s.AddClass("TLateFont", "TObject");
  struct F : TrvsObject {
    int Size = 8;
    std::string ScriptClassName() const override { return "TLateFont"; }
  } f;
  font->AddProperty("Size", "Integer", [](TrvsCall& c) { return Variant(static_cast<F*>(c.Object())->Size); });
  s.AddVariable("Obj", "Variant", Variant::Null());  // unknown until the run
  s.AddMethod("procedure Print(x: Variant)", [](TrvsCall&) { return Variant(); });
  s.AddVariable("Out", "Variant", Variant::Null());
  s.Lines = {"begin Out := Obj.Size; end."};
  ASSERT_TRUE(s.Compile()) << s.ErrorMessage;
  s.SetVariable("Obj", ObjectToVariant(&f));
  s.Execute();
  EXPECT_EQ(s.Find("Out")->Value.AsInteger(), 8);
}

TEST_F(ScriptTest, CodeLinesAndDeclarations) {
  TrvsScript s;
  s.Lines = {"var i: Integer;", "begin", "  i := 1;", "", "  i := 2;", "end."};
  ASSERT_TRUE(s.Compile());
  EXPECT_TRUE(s.IsExecutableLine(3));
  EXPECT_FALSE(s.IsExecutableLine(4));
  EXPECT_TRUE(s.IsExecutableLine(5));
  TrvsCustomVariable m;
  s.AddConst("Five", "Integer", Variant(5));
  s.ParseDeclaration("macrofunction M(var a, b: Integer; const c: String = 'x'; d: Integer = -2; e: Integer = Five): Boolean", m);
  EXPECT_TRUE(m.PassesSource);
  EXPECT_EQ(m.VarType, svtBool);
  ASSERT_EQ(m.Params.size(), 5u);
  EXPECT_TRUE(m.Params[0]->ByRef && m.Params[1]->ByRef && !m.Params[2]->ByRef);
  EXPECT_FALSE(m.Params[0]->Optional);
  EXPECT_EQ(m.Params[2]->DefaultValue.AsString(), "x");
  EXPECT_EQ(m.Params[3]->DefaultValue.AsInteger(), -2);
  EXPECT_EQ(m.Params[4]->DefaultValue.AsInteger(), 5);
}

TEST_F(ScriptTest, CppIntRefusesFloat) {
  TrvsScript s;
  s.SyntaxType = "C++Script";
  s.Lines = {"int x; { x = 1.5; }"};
  EXPECT_FALSE(s.Compile());
  EXPECT_EQ(s.ErrorMessage, "Incompatible types: 'Integer', 'Extended'");
  s.Clear();
  s.Lines = {"float f; { f = 1; }"};
  EXPECT_TRUE(s.Compile()) << s.ErrorMessage;
}

TEST_F(ScriptTest, IdleHookCanStopAnEndlessLoop) {
  Program p("PascalScript", "begin while True do ; end.");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  int calls = 0;
  p.s.IdleInterval = 1000;
  p.s.OnIdle = [&](TrvsScript& s) {
    if (++calls == 5) s.Terminate();
  };
  p.s.Execute();
  EXPECT_EQ(calls, 5);
}

// A macro function receives the text of each argument, exactly as written.
TEST_F(ScriptTest, MacroFunctionsGetTheirArgumentsAsText) {
  struct Case {
    const char* language;
    const char* program;
    const char* expected;
  };
  const Case cases[] = {
      {"PascalScript", "begin Print(Src(1 + 2, 'a,b', (3))); end.", "1 + 2|'a,b'|(3);"},
      {"C++Script", "{ Print(Src(1 + 2, \"a,b\", (3))); }", "1 + 2|\"a,b\"|(3);"},
      {"BasicScript", "Print(Src(1 + 2, \"a,b\", (3)))", "1 + 2|\"a,b\"|(3);"},
      {"JScript", "Print(Src(1 + 2, \"a,b\", (3)));", "1 + 2|\"a,b\"|(3);"},
  };
  for (const Case& c : cases) {
    Program p(c.language, c.program);
    p.s.AddMethod("macrofunction Src(A, B, C: Variant): String", [](TrvsCall& call) {
      return Variant(call.Args[0].AsString() + "|" + call.Args[1].AsString() + "|" + call.Args[2].AsString());
    });
    ASSERT_TRUE(p.s.Compile()) << c.language << ": " << p.s.ErrorMessage;
    p.s.Execute();
    EXPECT_EQ(p.out, c.expected) << c.language;
  }
}

// Recursive calls keep each call's parameters, locals and result (text ones
// too) apart, and by-reference parameters still write back.
TEST_F(ScriptTest, RecursionKeepsEachCallsValues) {
  struct Case { const char* lang; const char* text; const char* want; };
  const Case cases[] = {
      {"PascalScript",
       "function Walk(s: String; k: Integer): String; var t: String; begin t := s + IntToStr(k);"
       " if k > 0 then Result := Walk(t, k - 1) + '|' + t + ',' + s else Result := t; end;"
       "procedure Twice(var x: Integer; k: Integer); begin x := x * 2; if k > 0 then Twice(x, k - 1); end;"
       "var n: Integer; begin Print(Walk('a', 2)); n := 3; Twice(n, 2); Print(n); end.",
       "a210|a21,a2|a2,a;24;"},
      {"C++Script",
       "string Walk(string s, int k) { string t = s + IntToStr(k); if (k > 0) return Walk(t, k - 1) + \"|\" + t; return t; }"
       "{ Print(Walk(\"a\", 2)); }",
       "a210|a21|a2;"},
      {"BasicScript",
       "Function Fib(n)\n If n < 2 Then\n  Return n\n End If\n Return Fib(n - 1) + Fib(n - 2)\nEnd Function\n"
       "Print(Fib(15))\n",
       "610;"},
      {"JScript",
       "function Len(s) { if (s == \"\") return 0; return 1 + Len(Copy(s, 2, 100)); } Print(Len(\"hello\"));",
       "5;"},
  };
  for (const auto& c : cases) {
    Program p(c.lang, c.text);
    ASSERT_TRUE(p.s.Compile()) << c.lang << ": " << p.s.ErrorMessage << " " << p.s.ErrorPosition;
    p.s.Execute();
    EXPECT_EQ(p.out, c.want) << c.lang;
  }
}

// Operands read in place must still be read in order: a call on the right
// that changes the left's variable comes after the left was read.
TEST_F(ScriptTest, OperandsAreReadBeforeLaterCalls) {
  Program p("PascalScript",
            "var x, y: Integer; s: Variant;"
            "function Bump: Integer; begin x := x + 10; Result := 1; end;"
            "begin x := 1; y := x + Bump; Print(y); y := Bump * 100 + x; Print(y);"
            "s := 'ab'; s := s + s; Print(s); end.");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  p.s.Execute();
  EXPECT_EQ(p.out, "2;121;abab;");
}

// s := s + x appends in place only while x cannot run script code: a call
// that changes s comes after s was read, in every language; host routines
// with values keep the in-place append.
TEST_F(ScriptTest, AppendingACallThatChangesTheTarget) {
  struct Case { const char* lang; const char* text; };
  const Case cases[] = {
      {"PascalScript",
       "var s: String; function F: String; begin s := 'changed'; Result := '!'; end;"
       "begin s := 'a'; s := s + F; Print(s); s := s + IntToStr(Length(s)); Print(s); end."},
      {"C++Script",
       "string s; string F() { s = \"changed\"; return \"!\"; }"
       "{ s = \"a\"; s = s + F(); Print(s); s = s + IntToStr(Length(s)); Print(s); }"},
      {"BasicScript",
       "Dim s\nFunction F()\n s = \"changed\"\n Return \"!\"\nEnd Function\n"
       "s = \"a\"\ns = s & F()\nPrint(s)\ns = s & IntToStr(Length(s))\nPrint(s)\n"},
      {"JScript",
       "var s; function F() { s = \"changed\"; return \"!\"; }"
       "s = \"a\"; s = s + F(); Print(s); s = s + IntToStr(Length(s)); Print(s);"},
  };
  for (const auto& c : cases) {
    Program p(c.lang, c.text);
    ASSERT_TRUE(p.s.Compile()) << c.lang << ": " << p.s.ErrorMessage << " " << p.s.ErrorPosition;
    p.s.Execute();
    EXPECT_EQ(p.out, "a!;a!2;") << c.lang;
  }
}

// Integer counting on the fast paths: a step that leaves 32 bits, increments
// at the 32-bit limit (an error for an Integer, 64-bit for a variant).
TEST_F(ScriptTest, IntegerCountingAtTheLimits) {
  Program basic("BasicScript",
                "n = 0\nFor i = 2147483640 To 2147483647 Step 5\n n = n + 1\nNext\nPrint(n)\nPrint(i)\n"
                "For k = 3 To 1 Step -1\n n = n + 10\nNext\nPrint(n)\n");
  ASSERT_TRUE(basic.s.Compile()) << basic.s.ErrorMessage;
  basic.s.Execute();
  EXPECT_EQ(basic.out, "2;2147483645;32;");

  Program js("JScript", "var i = 2147483646; i++; Print(i); i++; Print(i); i--; i--; Print(i);");
  ASSERT_TRUE(js.s.Compile()) << js.s.ErrorMessage;
  js.s.Execute();
  EXPECT_EQ(js.out, "2147483647;2147483648;2147483646;");

  Program cpp("C++Script", "int i = 2147483647; { i--; Print(i); i++; Print(i); i++; Print(i); }");
  ASSERT_TRUE(cpp.s.Compile()) << cpp.s.ErrorMessage;
  EXPECT_THROW(cpp.s.Execute(), Exception);
  EXPECT_EQ(cpp.out, "2147483646;2147483647;");
}

// A prepared expression is evaluated without running its wrapper function in
// every language, sees the current values, and an expression that reaches
// itself stops with an error instead of exhausting the stack.
TEST_F(ScriptTest, PreparedExpressionsEvaluateDirectly) {
  for (const char* lang : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    Program p(lang, "");
    p.s.AddVariable("X", "Integer", Variant(2));
    std::unique_ptr<TrvsPreparedExpression> e = p.s.PrepareExpression("X * 10 + 1");
    ASSERT_TRUE(e) << lang << ": " << p.s.ErrorMessage;
    EXPECT_TRUE(e->EvaluatesDirectly()) << lang;
    EXPECT_EQ(e->Value().AsInteger(), 21) << lang;
    p.s.SetVariable("X", Variant(3));
    EXPECT_EQ(e->Value().AsInteger(), 31) << lang;

    TrvsPreparedExpression* self = nullptr;
    p.s.AddMethod("function Again: Integer", [&self](TrvsCall&) { return self->Value(); });
    std::unique_ptr<TrvsPreparedExpression> loop = p.s.PrepareExpression("Again + 1");
    ASSERT_TRUE(loop) << lang << ": " << p.s.ErrorMessage;
    self = loop.get();
    EXPECT_THROW(loop->Value(), EScriptError) << lang;
  }
}

// What a call saves for the running call of the same routine comes back on
// every way out: a nested routine reads its outer routine's current locals
// after a recursive call returned, an exception raised deep down leaves the
// handling call's values as they were, and calls through the general path
// (more than a few arguments, by-reference parameters) keep them apart too.
TEST_F(ScriptTest, RecursiveCallsRestoreTheCallersValues) {
  struct Case { const char* lang; const char* text; const char* want; };
  const Case cases[] = {
      {"PascalScript",
       "function Outer(k: Integer): Integer; var t: Integer;"
       " function Inner(d: Integer): Integer; begin Result := t * 10 + d; end;"
       "begin t := k; if k > 0 then Result := Outer(k - 1) + Inner(k) else Result := Inner(0); Print(t); end;"
       "begin Print(Outer(3)); end.",
       "0;1;2;3;66;"},
      {"JScript",
       "function Outer(k) { var t = k * 2; function Inner(d) { return t + d; }"
       " if (k > 0) return Outer(k - 1) + Inner(k); return Inner(0); } Print(Outer(3));",
       "18;"},
      {"PascalScript",
       "function G(k: Integer): Integer; begin Result := k;"
       " if k = 0 then Result := 1 div k"
       " else try Result := G(k - 1); except Result := k * 100 + Result; end; end;"
       "begin Print(G(2)); Print(G(3)); end.",
       "101;101;"},
      {"C++Script",
       "int G(int k) { int r = k; if (k == 0) { r = 10 div k; return r; }"
       " try { r = G(k - 1); } except { r = k * 100 + r; } return r; } { Print(G(2)); }",
       "101;"},
      {"C++Script",
       "int Five(int a, int b, int c, int d, int e) { if (a == 0) return b + c + d + e;"
       " int r = Five(a - 1, b * 2, c, d, e) + a; Print(a); return r; } { Print(Five(3, 1, 2, 3, 4)); }",
       "1;2;3;23;"},
      {"BasicScript",
       "Function Sum(k, ByRef acc)\n If k > 0 Then\n  acc = acc + k\n  Sum(k - 1, acc)\n End If\n Return acc\n"
       "End Function\nDim x\nx = 0\nPrint(Sum(4, x))\nPrint(x)\n",
       "10;10;"},
  };
  for (const auto& c : cases) {
    Program p(c.lang, c.text);
    ASSERT_TRUE(p.s.Compile()) << c.lang << ": " << p.s.ErrorMessage << " " << p.s.ErrorPosition;
    p.s.Execute();
    EXPECT_EQ(p.out, c.want) << c.lang << ": " << c.text;
  }
}

// Leaving deep recursion early (the nesting bound, Terminate from the line
// hook) leaves nothing behind: the next run counts and recurses afresh.
TEST_F(ScriptTest, RecursionLeftEarlyLeavesNoTrace) {
  Program p("PascalScript",
            "function Depth(k: Integer): Integer; begin if k = 0 then Result := 0 else Result := Depth(k - 1) + 1; end;"
            "var r: Integer; begin r := Depth(10); Print(r); end.");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  EXPECT_THROW(p.s.CallFunction("Depth", Variant::FromArray({Variant(1000)})), EScriptError);
  EXPECT_EQ(p.s.CallFunction("Depth", Variant::FromArray({Variant(300)})).AsInteger(), 300);

  int lines = 0;
  p.s.OnRunLine = [&](TrvsScript& s, const std::string&, const std::string&) {
    if (++lines == 8) s.Root()->Terminate();
  };
  p.s.Execute();
  EXPECT_EQ(p.out, "");  // stopped inside the recursion: the Print never runs
  p.s.OnRunLine = nullptr;
  p.s.Execute();
  EXPECT_EQ(p.out, "10;");
  EXPECT_EQ(p.s.CallFunction("Depth", Variant::FromArray({Variant(7)})).AsInteger(), 7);
}

// BasicScript's Set introduces an ordinary assignment (the syntax tree holds
// it inside one more assignstmt), compound forms included.
TEST_F(ScriptTest, BasicSetAssigns) {
  Program p("BasicScript",
            "Dim x\nSet x = 5\nPrint(x)\nSet x += 2\nPrint(x)\nDim s As String\nSet s = \"a\" & x\nPrint(s)\n");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage << " " << p.s.ErrorPosition;
  p.s.Execute();
  EXPECT_EQ(p.out, "5;7;a7;");

  Program bad("BasicScript", "Dim n As Integer\nSet n = \"a\"\n");
  EXPECT_FALSE(bad.s.Compile());
  EXPECT_EQ(bad.s.ErrorMessage, "Incompatible types: 'Integer', 'String'");
  EXPECT_EQ(bad.s.ErrorPosition.substr(0, 2), "2:");
}

// Indexes of a declared array are counted like the arguments of a routine:
// one per dimension, all of them, checked when the program compiles.
TEST_F(ScriptTest, ArrayIndexesAreCountedAtCompileTime) {
  struct Case { const char* lang; const char* text; const char* message; };
  const Case cases[] = {
      {"PascalScript", "var m: array[0..1, 0..1] of Integer; x: Variant; begin x := m[1]; end.",
       "Not enough actual parameters"},
      {"PascalScript", "var a: array[0..1] of Integer; begin a[1, 0, 0, 0] := 1; end.", "Too many actual parameters"},
      {"PascalScript", "var a: array[3] of Variant; begin a[1][0] := 1; end.", "Too many actual parameters"},
      {"PascalScript", "var s: String; begin s[1, 2] := 'x'; end.", "Too many actual parameters"},
      {"C++Script", "int m[2][3]; { m[1] = 1; }", "Not enough actual parameters"},
      {"C++Script", "int a[3]; { a[1][2] = 1; }", "Too many actual parameters"},
      {"BasicScript", "Dim m[2, 2]\nPrint(m[1])\n", "Not enough actual parameters"},
      {"JScript", "var a[3]; Print(a[1, 2]);", "Too many actual parameters"},
  };
  for (const Case& c : cases) {
    Program p(c.lang, c.text);
    EXPECT_FALSE(p.s.Compile()) << c.text;
    EXPECT_EQ(p.s.ErrorMessage, c.message) << c.text;
  }
  Program ok("PascalScript",
             "var m: array[1..2, 0..2] of Integer; begin m[2, 1] := 5; m[1][2] := 6; Print(m[2, 1] + m[1, 2]); end.");
  ASSERT_TRUE(ok.s.Compile()) << ok.s.ErrorMessage;
  ok.s.Execute();
  EXPECT_EQ(ok.out, "11;");
}

// A variant array takes one to three indexes; one of more dimensions reads as
// null and ignores writes, while arrays of up to three dimensions (and an
// array that merely holds a deeper one) work as before.
TEST_F(ScriptTest, VariantArraysOfMoreThanThreeDimensions) {
  Program p("BasicScript",
            "v = VarArrayCreate([0, 1, 0, 1, 0, 1, 0, 1], 12)\n"
            "Print(VarType(v[1, 1, 1]))\nv[1, 1, 1] = 5\nPrint(VarType(v[1]))\n"
            "w = VarArrayCreate([0, 1, 0, 2, 0, 3], 12)\nw[1, 2, 3] = 7\nPrint(w[1, 2, 3])\n"
            "u = VarArrayCreate([0, 1], 12)\nu[0] = v\nu[1] = 8\nPrint(u[1])\nPrint(VarType(u[0]))\n");
  ASSERT_TRUE(p.s.Compile()) << p.s.ErrorMessage;
  p.s.Execute();
  EXPECT_EQ(p.out, "1;1;7;8;8204;");
  const Variant& v = p.s.Find("v")->Value;
  EXPECT_TRUE(v.Items()[1].Items()[1].Items()[1].IsArray());  // the write was ignored

  Program four("BasicScript", "v = VarArrayCreate([0, 1, 0, 1, 0, 1, 0, 1], 12)\nPrint(v[1, 1, 1, 1])\n");
  ASSERT_TRUE(four.s.Compile()) << four.s.ErrorMessage;  // v is known to be an array only when it runs
  try {
    four.s.Execute();
    ADD_FAILURE() << "four indexes were accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()), "Too many actual parameters");
  }
}

// Array bounds are evaluated when the program compiles; a bound that raises
// is a compile error and leaves nothing behind (the sanitizer build checks
// for leaks), in every declaration form.
TEST_F(ScriptTest, ArrayBoundsThatRaiseAreCompileErrors) {
  struct Case { const char* lang; const char* text; const char* message; };
  const Case cases[] = {
      {"PascalScript", "var a: array[1 div 0] of Integer; begin end.", "Division by zero"},
      {"PascalScript", "var a: array[1..n] of String; begin end.", "Undeclared identifier: 'n'"},
      {"PascalScript", "var a: array[100000000] of Integer; begin end.", "Array too large"},
      {"PascalScript", "var a: array[-2147483647..2147483647, 2] of Integer; begin end.", "Array too large"},
      {"PascalScript", "var a: array[4000, 4000] of Integer; begin end.", "Array too large"},
      {"PascalScript", "procedure P(a: array[1 div 0] of Integer); begin end; begin end.", "Division by zero"},
      {"C++Script", "int a[1 div 0]; {}", "Division by zero"},
      {"BasicScript", "Dim s[100000, 100000] As String\n", "Array too large"},
      {"JScript", "var a[1 % 0];", "Division by zero"},
  };
  for (const Case& c : cases) {
    Program p(c.lang, c.text);
    EXPECT_FALSE(p.s.Compile()) << c.text;
    EXPECT_EQ(p.s.ErrorMessage, c.message) << c.text;
  }
  Program empty("PascalScript", "var a: array[-2147483648..-2147483648] of Integer; begin Print(Length(a)); end.");
  ASSERT_TRUE(empty.s.Compile()) << empty.s.ErrorMessage;
  empty.s.Execute();
  EXPECT_EQ(empty.out, "1;");
}

// nil is a variant holding the integer 0, the handle of no object, so it
// compares equal to an empty object reference and unequal to a live one.
TEST_F(ScriptTest, NilIsTheIntegerZero) {
  for (const char* lang : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
    EXPECT_EQ(Eval(lang, "VarType(nil)").AsInteger(), 3) << lang;
  }
  TrvsScript s;
  s.AddRTTI();
  auto memo = std::make_unique<Memo>();
  s.AddClass("TMemo", "TObject");
  s.AddObject("Memo1", memo.get());
  s.AddVariable("None", "TMemo", Variant(0));
  EXPECT_EQ(s.Evaluate("Memo1 = nil").AsString(), "False");
  EXPECT_EQ(s.Evaluate("Memo1 <> nil").AsString(), "True");
  EXPECT_EQ(s.Evaluate("None = nil").AsString(), "True");
}
