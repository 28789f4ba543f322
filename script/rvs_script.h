#pragma once
// The script program: symbols (variables, constants, types, routines, host
// routines and classes), the compiler from the syntax tree, expressions,
// designators and statements. A TrvsScript is both the main program and, with
// a ParentScript, the body of a routine. See docs/architecture.md "Script
// engine" for frames, the handle table and the hooks.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rvs_exception.h"
#include "rvs_ilparser.h"
#include "rvs_object.h"
#include "rvs_variant.h"
#include "rvs_vartype.h"
#include "rvs_xml.h"

class TrvsScript;
class TrvsStatement;
struct TrvsHostServices;
class TrvsExpression;
class TrvsClassVariable;
struct TrvsParamItem;
class TrvsCustomEvent;
class TrvsRTTIModule;

// A run-time error raised by the engine itself (stale handle, recursion bound,
// script-raised exceptions without a class of their own).
class EScriptError : public Exception {
 public:
  using Exception::Exception;
};

// ---------------------------------------------------------------- symbols
struct TrvsCustomVariable {
  virtual ~TrvsCustomVariable();
  // What the designator walk needs to know without a dynamic_cast.
  enum TSymKind : uint8_t { skPlain, skString, skProc, skMethod, skClass } SymKind = skPlain;
  std::string Name, UpperName, TypeName, SourcePos, SourceUnit;
  TrvsVarType VarType = svtVariant;
  Variant Value = Variant::Null();
  bool ReadOnly = false;
  bool PassesSource = false;
  bool ResultNeeded = true;
  TrvsCustomVariable* LinkedItem = nullptr;
  intptr_t OwnerTag = 0;
  // Formal parameters, in order (routines and host members).
  std::vector<TrvsParamItem*> Params;
  std::vector<std::unique_ptr<TrvsParamItem>> OwnedParams;

  virtual void SetValue(const Variant& v) {
    if (!ReadOnly) Value = v;
  }
  virtual Variant GetValue() { return Value; }
  int RequiredParamCount() const;
};

using TrvsGetVarValueHook = std::function<Variant(const std::string& name, TrvsVarType type,
                                                  const Variant& oldValue)>;

struct TrvsVariable : TrvsCustomVariable {
  TrvsGetVarValueHook* OnGetValueHook = nullptr;  // the script's hook, when set at creation
  bool Hooked() const { return OnGetValueHook && *OnGetValueHook; }
  void SetValue(const Variant& v) override;
  // SetValue for a value the caller no longer needs (no copy of text).
  void TakeValue(Variant&& v);
  Variant GetValue() override;
  // Stores without conversion or read-only check (for-loop counters).
  void StoreRaw(Variant v) { Value = std::move(v); }
};

struct TrvsStringVariable : TrvsVariable {
  TrvsStringVariable() { SymKind = skString; }
  std::string Str;
  void SetValue(const Variant& v) override { Str = v.AsString(); }
  Variant GetValue() override;
};

struct TrvsTypeVariable : TrvsCustomVariable {};

struct TrvsParamItem : TrvsCustomVariable {
  bool ByRef = false;
  bool Optional = false;
  Variant DefaultValue = Variant::Null();
};

// A script procedure or function; its Body is a script of its own.
struct TrvsProcVariable : TrvsCustomVariable {
  TrvsProcVariable();
  ~TrvsProcVariable() override;
  bool IsFunction = false;
  bool Executing = false;
  std::unique_ptr<TrvsScript> Body;
  Variant GetValue() override;  // the call; arguments are already in the parameters
  // A call with its own frame: stores the arguments into the parameters, runs
  // the body and writes by-reference parameters back into args. The previous
  // values of the body's symbols are restored on every exit path, so
  // re-entrant and recursive calls never see each other's values.
  // argsBusy, when given, is cleared once the arguments are stored. With
  // takeArgs the values are moved into the parameters (the caller reads back
  // only by-reference arguments, which are written afresh).
  Variant Invoke(std::vector<Variant>& args, bool* argsBusy = nullptr, bool takeArgs = false);
  // Invoke for count argument values in an array (the caller's own storage,
  // so a call needs no heap allocation).
  Variant InvokeArgs(Variant* args, size_t count, bool* argsBusy = nullptr, bool takeArgs = false);
  bool HasByRefParams() {
    if (!planned_) Plan();
    return anyByRef_;
  }

 private:
  // Saved frames of the active re-entrant calls, one after the other below
  // frameTop_. The vector only grows: deep recursion reuses its elements
  // (left empty by the restore) instead of allocating per call.
  std::vector<Variant> frameStack_;
  size_t frameTop_ = 0;
  friend struct TrvsCallFrame;
  // Moves the values the body's symbols hold before a re-entrant call onto
  // the frame stack and returns how many; RestoreFrame moves them back.
  // Parameters and the result are given new values by the call, so their old
  // values are moved rather than copied.
  size_t SaveFrame();
  void RestoreFrame(size_t base, size_t count);
  // The body's symbols as a frame holds them, worked out again whenever the
  // body's symbol count changes.
  struct TFrameSlot {
    TrvsCustomVariable* Sym;
    bool IsString;  // a TrvsStringVariable: the value is its Str
    bool Renewed;   // a parameter or the result
  };
  std::vector<TFrameSlot> slots_;
  bool textSlots_ = false;  // any slot IsString
  // Counts kept beside the vectors: the call path compares them every call.
  size_t slotCount_ = 0, frameCap_ = 0;
  unsigned slotsVersion_ = ~0u;  // the body's ItemsVersion() slots_ was built for
  void BuildSlots();
  // Worked out on the first call: parameters that take values as they are,
  // whether any is by reference, a result variable without conversions of its own.
  bool planned_ = false, plainParams_ = false, anyByRef_ = false, plainResult_ = false;
  int* callDepth_ = nullptr;  // the body's CallDepth(), which never moves
  Variant resultReset_;
  void Plan();
  void ResetResult();
  Variant ResultValue();
};

// What a host routine or member receives.
struct TrvsCall {
  TrvsScript* Script;
  TrvsCustomVariable* Method;   // the symbol being called (UpperName, Params)
  std::vector<Variant>& Args;   // one per parameter; by-reference ones are written back
  const Variant& Instance;      // the object value for class members (null for globals)
  bool Setting;                 // property write: the value is Value
  const Variant& Value;
  // The class named before a constructor (TStringList in TStringList.Create).
  TrvsClassVariable* Class = nullptr;
  // False when the call is a statement whose result nobody reads.
  bool ResultNeeded = true;
  TrvsObject* Object() const;   // Instance as an object (raises on a stale handle)
  // Argument i; for an indexed property being written, the argument after
  // the last index is the value assigned.
  Variant Arg(size_t i) const;
};
using TrvsMethodHandler = std::function<Variant(TrvsCall&)>;

// Scripts of templates from outside (a server's): while a refusal is set,
// host members that read or write files, start programs or reach automation
// objects raise it as a run-time error. Process-wide; empty allows them.
void SetScriptSandbox(const std::string& refusal);
bool ScriptSandboxed();
// Raises the refusal, naming the member called, when scripts are sandboxed.
void CheckScriptMayUseFiles(const TrvsCall& call);
void CheckScriptMayUseFiles(const std::string& what);

// A host routine, class method or property.
struct TrvsMethodVariable : TrvsCustomVariable {
  TrvsMethodVariable() { SymKind = skMethod; }
  TrvsMethodHandler Handler;
  TrvsMethodHandler Setter;      // properties only
  std::string Category, Description;
  bool IsProperty = false;
  bool IsIndexProperty = false;  // a property that takes "[" arguments
  bool IsConstructor = false;    // builds an object of the class named before it
  bool IsEvent = false;          // OnClick := 'ProcName' binds an event adapter
  bool IsAutomation = false;     // a member name of an automation object
  std::string Syntax;            // the declaration as registered (catalog)
  // The handler may run script code (it evaluates expressions), so it may
  // change script variables while an expression that calls it is evaluated.
  bool RunsScript = false;
  // For a call whose arguments are all constants: what the handler would
  // give for them, bound once (an empty function: no binding, the handler
  // runs). The report's Get binds a data field's name to the field.
  std::function<std::function<Variant()>(const std::vector<Variant>& args)> Bind;
  TrvsClassVariable* OwnerClass = nullptr;
  // Set by the designator before GetValue/SetValue.
  Variant ParentValue = Variant::Null();
  TrvsScript* CallScript = nullptr;
  std::vector<Variant> ArgValues;
  Variant GetValue() override;
  void SetValue(const Variant& v) override;
  // Runs the handler or the setter. Whatever the host code throws reaches the
  // script as an ordinary run-time error with the host's message, so
  // try/except catches it in every language.
  Variant Call(TrvsCall& call) const;
  // A bound call, with the handler's conversion of what the host throws.
  Variant CallBound(const std::function<Variant()>& bound) const;
  void Set(TrvsCall& call) const;
};

// A host object that owns named components (a form and its controls): what
// TrvsScript::AddForm puts before scripts.
class TrvsComponentOwner {
 public:
  virtual ~TrvsComponentOwner() = default;
  virtual std::string ComponentName() const = 0;
  // The components it owns, in ownership order, each with its name.
  virtual std::vector<std::pair<std::string, TrvsObject*>> OwnedComponents() const = 0;
  // Whether its host class derives from `hostClass` ("TForm", "TDataModule", "TFrame").
  virtual bool DerivesFromHostClass(const std::string& hostClass) const = 0;
};

// A registered host class: its members, its ancestor and default property.
// Reading the class symbol yields its typecast argument (TStrings(x) is x) or
// null: objects are built only by a constructor member, which receives the
// class symbol so the object is always of the class named in the script.
class TrvsClassVariable : public TrvsCustomVariable {
 public:
  TrvsClassVariable();
  ~TrvsClassVariable() override;
  TrvsClassVariable* Ancestor = nullptr;
  std::string AncestorName;  // as given at registration (need not be registered)
  TrvsMethodVariable* DefaultProperty = nullptr;
  TrvsScript* Program = nullptr;  // the script that registered the class
  // Builds a new object of this class for a constructor (args: the
  // constructor's). Null: the nearest ancestor's factory is used.
  std::function<TrvsObject*(TrvsCall&)> Factory;
  // Objects of this class are automation objects: every member name is
  // passed on to the object (see rvs_automation.h).
  bool IsAutomation = false;
  // Adds a member; declaration as for TrvsScript::AddMethod.
  TrvsMethodVariable* AddMethod(TrvsScript& script, const std::string& declaration,
                                TrvsMethodHandler handler);
  // "constructor Create(AOwner: TComponent)": a function of type Constructor.
  TrvsMethodVariable* AddConstructor(TrvsScript& script, const std::string& declaration,
                                     TrvsMethodHandler handler);
  TrvsMethodVariable* AddProperty(const std::string& name, const std::string& typeName,
                                  TrvsMethodHandler getter, TrvsMethodHandler setter = nullptr);
  // An indexed property: parameters declared as in a routine ("Items(Index: Integer): Variant").
  TrvsMethodVariable* AddIndexProperty(TrvsScript& script, const std::string& declaration,
                                       TrvsMethodHandler getter, TrvsMethodHandler setter,
                                       bool isDefault);
  // A read-only member `name` that yields `component` (an owned component).
  TrvsMethodVariable* AddComponentMember(const std::string& name, TrvsObject* component);
  // An event property served by an adapter of `adapterClass` (TrvsNotifyEvent ...).
  TrvsMethodVariable* AddEvent(const std::string& name, const std::string& adapterClass);
  TrvsMethodVariable* FindMember(const std::string& name) const;
  bool InheritsFrom(const TrvsClassVariable* other) const;
  // The members in registration order.
  const std::vector<TrvsMethodVariable*>& Members() const { return order_; }
  // The factory of this class or its nearest ancestor that has one.
  TrvsObject* Construct(TrvsCall& call);

 private:
  TrvsMethodVariable* Keep(std::unique_ptr<TrvsMethodVariable> m);
  std::map<std::string, std::unique_ptr<TrvsMethodVariable>> members_;  // upper-case name
  std::vector<TrvsMethodVariable*> order_;
};

// An expression compiled once and evaluated many times (the report's
// per-record expressions): no parsing, no name lookup per evaluation.
class TrvsPreparedExpression {
 public:
  TrvsPreparedExpression(std::unique_ptr<TrvsScript> script, TrvsProcVariable* func);
  ~TrvsPreparedExpression();
  Variant Value();
  // Whether Value evaluates the expression without running the function.
  bool EvaluatesDirectly() const { return direct_ != nullptr; }

 private:
  std::unique_ptr<TrvsScript> script_;
  TrvsProcVariable* func_;
  TrvsExpression* direct_;  // the returned expression, when that is all the body does
  std::vector<Variant> noArgs_;
};

// ---------------------------------------------------------------- the script
struct TrvsItem {
  std::string Upper;  // case-insensitive key
  TrvsCustomVariable* Symbol;
};

class TrvsScript {
 public:
  explicit TrvsScript(TrvsScript* parent = nullptr);
  ~TrvsScript();
  TrvsScript(const TrvsScript&) = delete;
  TrvsScript& operator=(const TrvsScript&) = delete;

  // Source and language.
  std::vector<std::string> Lines;
  // Sets Lines from a text with LF or CR LF breaks (a final break ends the
  // last line rather than starting an empty one).
  void SetText(const std::string& text);
  std::string SyntaxType = "PascalScript";
  std::vector<std::string> IncludePath{std::string()};
  bool ExtendedCharset = false;
  bool UseClassLateBinding = false;
  std::function<std::string(TrvsScript&, const std::string& unitName)> OnGetUnit;
  std::function<std::string(TrvsScript&, const std::string& unitName)> OnGetILUnit;
  std::function<void(TrvsScript& sender, const std::string& unit, const std::string& pos)> OnRunLine;
  TrvsGetVarValueHook OnGetVarValue;
  // Called every IdleInterval statements (on the main program); may call
  // Terminate. AddRTTI installs one that asks Host->Idle.
  std::function<void(TrvsScript&)> OnIdle;
  // Dialogs and the idle hook of the built-in routines (DefaultHostServices
  // unless the host sets its own before AddRTTI).
  TrvsHostServices* Host = nullptr;
  int IdleInterval = 10000;

  // Compile error state.
  std::string ErrorMessage, ErrorPosition, ErrorUnitName;
  bool EvaluateFailed = false;

  // Run state.
  TrvsScript* ParentScript = nullptr;
  bool IsRunning = false, IsMainProgram = false;
  TrvsScript* ActiveProgram = nullptr;
  bool BreakFlag = false, ContinueFlag = false, ExitFlag = false, TerminateFlag = false;
  intptr_t CurrentOwner = 0;
  static constexpr intptr_t ModuleOwner = 1;
  // Nesting bound for script routine calls and Evaluate (an error, not a crash).
  static constexpr int MaxCallDepth = 400;

  // Registration.
  TrvsCustomVariable* AddType(const std::string& name, TrvsVarType type);
  TrvsClassVariable* AddClass(const std::string& name, const std::string& ancestor);
  TrvsCustomVariable* AddConst(const std::string& name, const std::string& typeName, const Variant& value);
  TrvsCustomVariable* AddVariable(const std::string& name, const std::string& typeName, const Variant& value);
  TrvsCustomVariable* AddObject(const std::string& name, TrvsObject* obj);
  // Puts a component owner (a TrvsComponentOwner) before scripts: its class
  // is registered under the first of TForm, TDataModule, TFrame it derives
  // from (an owner of any other unregistered class is ignored: null), one
  // member per owned component is added to the class, and the owner itself
  // is added as an object under its name.
  TrvsCustomVariable* AddForm(TrvsObject* component);
  TrvsCustomVariable* AddComponent(TrvsObject* component) { return AddForm(component); }
  void AddEnum(const std::string& typeName, const std::string& names);
  void AddEnumSet(const std::string& typeName, const std::string& names);
  TrvsMethodVariable* AddMethod(const std::string& declaration, TrvsMethodHandler handler,
                                const std::string& category = "", const std::string& description = "");
  // Takes ownership; stamps OwnerTag.
  void AddItem(const std::string& name, TrvsCustomVariable* item);
  // Registers the built-in library: types, enumerations, constants,
  // variables (ExceptionClassName, ExceptionMessage) and routines, then one
  // instance of every module of the module list (rvs_rtti.h), in list order.
  // Does nothing the second time.
  void AddRTTI();
  // An object a constructor of this script built: freed with the script
  // unless the script freed it (or gave it away) before.
  void Adopt(TrvsObject* obj);
  // Frees the module instances and everything registered with the module tag.
  void ClearRTTI();
  bool HasRTTI() const { return hasRTTI_; }

  TrvsCustomVariable* FindLocal(const std::string& name) const;
  TrvsCustomVariable* Find(const std::string& name) const;
  TrvsClassVariable* FindClass(const std::string& name) const;
  // Parses a Pascal-syntax routine declaration into item (name, type, parameters).
  void ParseDeclaration(const std::string& declaration, TrvsCustomVariable& item);
  TrvsVarType TypeOfName(const std::string& name, const TrvsXMLItem* types = nullptr) const;
  TrvsVarType DeclaredTypeOf(const std::string& name) const;

  bool Compile();
  void Execute();
  void Terminate();
  Variant CallFunction(const std::string& name, const Variant& args = Variant::Null());
  Variant CallFunctionByRef(const std::string& name, Variant& args);
  Variant Evaluate(const std::string& expression);
  // Compiles an expression for repeated evaluation; nullptr when it does not
  // compile (ErrorMessage of this script then holds the message). The result
  // refers to this script's symbols and must not outlive it. The expression
  // becomes the body of a function named `functionName` of a child script.
  std::unique_ptr<TrvsPreparedExpression> PrepareExpression(const std::string& expression,
                                                            const std::string& functionName = "rvsEvaluateFUNC");
  void SetVariable(const std::string& name, const Variant& value);
  void Clear();
  void ClearItems(intptr_t owner);
  void RemoveItems(intptr_t owner);
  bool IsExecutableLine(int line, const std::string& unit = "") const;
  void RunLine(TrvsScript& sender, const std::string& unit, const std::string& pos);
  // Whether RunLine has a hook to call (OnRunLine here or in a parent).
  bool HasRunLineHook() const {
    for (const TrvsScript* s = this; s; s = s->ParentScript)
      if (s->OnRunLine) return true;
    return false;
  }
  void AddCodeLine(const std::string& unit, const std::string& pos);

  TrvsStatement* MainStatement() { return main_.get(); }
  const std::map<std::string, std::vector<int>>& CodeLines() const { return codeLines_; }
  const std::vector<TrvsItem>& Items() const { return items_; }
  unsigned ItemsVersion() const { return itemsVersion_; }  // changes whenever Items() does
  TrvsScript* MainProgram() {  // the nearest script running as a main program
    for (TrvsScript* s = this; s; s = s->ParentScript)
      if (s->IsMainProgram) return s;
    return nullptr;
  }
  TrvsScript* Root() { return root_; }
  // Whether undeclared names are auto-declared (the language's setting).
  bool DeclareVars() const;
  int& CallDepth() { return root_->callDepth_; }  // shared by the outermost script
  void Tick() {  // statement counter for the idle hook
    TrvsScript* root = root_;
    if (root->OnIdle && ++root->tick_ >= root->IdleInterval) root->Idle();
  }

 private:
  // A named value of a declared type, not yet added (constants and variables).
  TrvsVariable* NewNamedValue(const std::string& name, const std::string& typeName, const Variant& value);
  friend class TrvsCompiler;
  std::vector<TrvsItem> items_;  // most recent first among equal names
  unsigned itemsVersion_ = 0;
  std::vector<std::unique_ptr<TrvsCustomVariable>> owned_;
  std::unique_ptr<TrvsStatement> main_;
  std::map<std::string, std::vector<int>> codeLines_;
  bool declareVars_ = true;
  bool hasRTTI_ = false;
  std::vector<uint32_t> created_;  // handles of the objects Adopt took
  std::vector<std::unique_ptr<TrvsRTTIModule>> modules_;
  TrvsScript* root_ = this;
  int callDepth_ = 0;
  int tick_ = 0;
  void Remove(TrvsCustomVariable* sym);
  void Idle();  // Tick's call of OnIdle (kept out of line)
  void AddCoreTypes();
};
