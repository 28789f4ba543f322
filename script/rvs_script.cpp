/*
 * Keeps the symbol table of a script and the process-wide table that gives host objects numeric
 * handles. Scripts carry objects in Variants as handles and resolve them through LookupObject, so
 * reaching a freed object raises a script error instead of following a stale pointer. TrvsScript
 * keeps its symbols sorted by upper-cased name, and Find walks ParentScript so a child script sees
 * its parent's symbols. Each symbol is tagged with CurrentOwner, which lets Clear drop the
 * script's own symbols while the module vocabulary stays. Class symbols hold members by upper name
 * along an ancestor chain, and host handlers are wrapped so standard exceptions reach the script
 * as script errors.
 */
#include "rvs_script.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <new>
#include <typeinfo>
#include <unordered_map>

#include "rvs_messages.h"
#include "rvs_parser.h"
#include "rvs_rtti.h"
#include "rvs_scriptexec.h"
#include "rvs_sysfunctions.h"
#include "rvs_sysutils.h"

// ---------------------------------------------------------------- handle table
namespace {
// Handles are never reused while the process lives, so a stale handle can
// never reach a newer object by accident.
// Reports may live on several threads; the table is shared by all of them.
struct HandleTable {
  // Guards both objects and next; Handle, LookupObject and ~TrvsObject each take it before
  // touching the table.
  std::mutex lock;
  // An entry lives from the first Handle() call until the object's destructor erases it, so a
  // missing key means the object is gone or the handle was never issued.
  std::unordered_map<uint32_t, TrvsObject*> objects;
  // Starts at 1 because 0 is the handle of no object (nil, ObjectToVariant(nullptr)); it only ever
  // increments.
  uint32_t next = 1;
};
// The function-local static is built on first call, so code that runs during static initialisation
// still finds the table ready.
HandleTable& Handles() {
  static HandleTable table;
  return table;
}

std::string Upper(const std::string& s) { return UpperCase(s); }
}  // namespace

TrvsObject::~TrvsObject() {
  // Objects that never got a handle were never entered, so they skip the lock.
  if (!handle_) return;
  std::lock_guard<std::mutex> guard(Handles().lock);
  Handles().objects.erase(handle_);
}

void TrvsObject::ScriptFree() {
  if (ScriptOwned) delete this;
}

// Handles are given lazily, so an object that never reaches a script never enters the table; the
// first object asked gets 1, the next 2, and so on.
uint32_t TrvsObject::Handle() {
  if (!handle_) {
    std::lock_guard<std::mutex> guard(Handles().lock);
    handle_ = Handles().next++;
    Handles().objects[handle_] = this;
  }
  return handle_;
}

Variant ObjectToVariant(TrvsObject* obj) { return Variant::FromDispatch(obj ? obj->Handle() : 0); }

TrvsObject* LookupObject(uint32_t handle) {
  // Zero is nil and gives nullptr; any other unknown handle, such as that of a deleted object,
  // raises.
  if (handle == 0) return nullptr;
  std::lock_guard<std::mutex> guard(Handles().lock);
  auto it = Handles().objects.find(handle);
  if (it == Handles().objects.end()) throw EScriptError("Invalid object reference");
  return it->second;
}

TrvsObject* VariantToObject(const Variant& v) {
  // Integers are accepted besides dispatch values because the constant nil is stored as
  // Variant(0), an integer.
  if (v.IsEmptyOrNull()) return nullptr;
  if (v.Type() != varDispatch && !v.IsInteger()) throw EScriptError("Invalid object reference");
  return LookupObject(static_cast<uint32_t>(v.RawInt()));
}

TrvsObject* TrvsCall::Object() const { return VariantToObject(Instance); }

// ---------------------------------------------------------------- symbols
TrvsCustomVariable::~TrvsCustomVariable() = default;

// A parameter counts as required unless ParseDeclaration marked it Optional, which it does only
// for the last name of a group that has a default.
int TrvsCustomVariable::RequiredParamCount() const {
  int n = 0;
  for (auto* p : Params)
    if (!p->Optional) ++n;
  return n;
}

void TrvsVariable::SetValue(const Variant& v) {
  // Writes to a read-only variable are dropped silently, not reported.
  if (ReadOnly) return;
  // An integer stored into an Int or Variant variable needs no conversion; every other case goes
  // through the As* conversion for the declared type.
  if (v.Type() == varInteger && (VarType == svtInt || VarType == svtVariant)) {
    Value = v;
    return;
  }
  switch (VarType) {
    case svtInt: Value = Variant(v.AsInteger()); break;
    case svtBool: Value = Variant(v.AsBoolean()); break;
    case svtFloat: Value = Variant(v.AsDouble()); break;
    case svtString: Value = Variant(v.AsString()); break;
    default: Value = v;
  }
}

// Moves the value when it already has the declared type; otherwise it falls back to SetValue,
// which copies and converts.
void TrvsVariable::TakeValue(Variant&& v) {
  if (ReadOnly) return;
  if (VarType == svtVariant || (VarType == svtString && v.Type() == varString) ||
      (VarType == svtInt && v.Type() == varInteger)) {
    Value = std::move(v);
    return;
  }
  SetValue(v);
}

Variant TrvsVariable::GetValue() {
  // The hook can override what is read, but a Null result means no override, so a hook cannot make
  // a variable read as Null.
  if (OnGetValueHook && *OnGetValueHook) {
    Variant r = (*OnGetValueHook)(Name, VarType, Value);
    if (!r.IsNull()) return r;
  }
  return Value;
}

Variant TrvsStringVariable::GetValue() {
  // Same rule as TrvsVariable::GetValue, except the stored text lives in Str and is wrapped into a
  // Variant for the hook.
  if (OnGetValueHook && *OnGetValueHook) {
    Variant r = (*OnGetValueHook)(Name, VarType, Variant(Str));
    if (!r.IsNull()) return r;
  }
  return Variant(Str);
}

TrvsProcVariable::TrvsProcVariable() {
  ReadOnly = true;
  SymKind = skProc;
}
TrvsProcVariable::~TrvsProcVariable() = default;

// Caches facts about the signature for later calls: all parameters exactly TrvsParamItem and
// writable, any by-reference parameter, and a plain writable TrvsVariable as result. Body must be
// set before this runs.
void TrvsProcVariable::Plan() {
  plainParams_ = std::all_of(Params.begin(), Params.end(), [](const TrvsParamItem* p) {
    return !p->ReadOnly && typeid(*p) == typeid(TrvsParamItem);
  });
  anyByRef_ = std::any_of(Params.begin(), Params.end(), [](const TrvsParamItem* p) { return p->ByRef; });
  plainResult_ = LinkedItem && !LinkedItem->ReadOnly && typeid(*LinkedItem) == typeid(TrvsVariable);
  if (plainResult_) {  // what SetValue(empty) stores, worked out once
    // The result's current value is saved and restored, so working out resultReset_ leaves the
    // item as it was.
    Variant saved = LinkedItem->Value;
    LinkedItem->SetValue(Variant());
    resultReset_ = LinkedItem->Value;
    LinkedItem->Value = saved;
  }
  callDepth_ = &Body->CallDepth();
  planned_ = true;
}

namespace {
// Host code may fail with a standard library exception (a folder that cannot
// be made, an index out of range); the script sees the same message as an
// error of its own. Running out of memory stays what it is.
[[noreturn]] void RethrowAsScriptError() {
  // A bare throw re-raises the exception being handled, so this must only be called from inside a
  // catch block, as every caller does.
  try {
    throw;
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::filesystem::filesystem_error& e) {
    // The system message plus the first path, e.g. the error text followed by ": " and the folder
    // that could not be made.
    std::string what = e.code().message();
    if (!e.path1().empty()) what += ": " + e.path1().string();
    throw EStreamError(what);
  } catch (const std::exception& e) {
    throw EScriptError(e.what());
  }
}

// An empty refusal means unsandboxed; otherwise the text is the reason added to each refused
// call's message.
std::string& SandboxRefusal() {
  static std::string refusal;
  return refusal;
}
}  // namespace

// Passing an empty string lifts the sandbox.
void SetScriptSandbox(const std::string& refusal) { SandboxRefusal() = refusal; }
bool ScriptSandboxed() { return !SandboxRefusal().empty(); }

void CheckScriptMayUseFiles(const std::string& what) {
  if (ScriptSandboxed()) throw EScriptError(what + ": " + SandboxRefusal());
}

void CheckScriptMayUseFiles(const TrvsCall& call) {
  if (!ScriptSandboxed()) return;
  auto* m = dynamic_cast<const TrvsMethodVariable*>(call.Method);
  // Class members are named as Class.Method, e.g. "TStringList.SaveToFile: " followed by the
  // refusal; free routines use their own name.
  std::string what = m && m->OwnerClass ? m->OwnerClass->Name + "." + call.Method->Name : call.Method->Name;
  CheckScriptMayUseFiles(what);
}

Variant TrvsMethodVariable::Call(TrvsCall& call) const {
  // A member without a handler reads as Null rather than raising.
  if (!Handler) return Variant::Null();
  try {
    return Handler(call);
  } catch (...) {
    RethrowAsScriptError();
  }
}

// For host calls whose arguments are already bound into the closure; errors are translated as in
// Call.
Variant TrvsMethodVariable::CallBound(const std::function<Variant()>& bound) const {
  try {
    return bound();
  } catch (...) {
    RethrowAsScriptError();
  }
}

void TrvsMethodVariable::Set(TrvsCall& call) const {
  // No setter means the member cannot be assigned to.
  if (!Setter) throw EScriptError(RvsMessage("SLeftCantAssigned"));
  try {
    Setter(call);
  } catch (...) {
    RethrowAsScriptError();
  }
}

Variant TrvsMethodVariable::GetValue() {
  Variant none;
  // Builds a reading call (Setting false) from the arguments and parent instance stored on the
  // item.
  TrvsCall call{CallScript, this, ArgValues, ParentValue, false, none};
  return Call(call);
}

void TrvsMethodVariable::SetValue(const Variant& v) {
  // With Setting true the assigned value becomes the extra argument that TrvsCall::Arg returns at
  // index Args.size().
  TrvsCall call{CallScript, this, ArgValues, ParentValue, true, v};
  Set(call);
}

// A class symbol is callable with one optional Variant argument, which is how a typecast like
// TStrings(x) is parsed.
TrvsClassVariable::TrvsClassVariable() {
  SymKind = skClass;
  VarType = svtClass;
  ReadOnly = true;
  // The typecast argument: TStrings(x).
  auto p = std::make_unique<TrvsParamItem>();
  p->VarType = svtVariant;
  p->TypeName = "Variant";
  p->Optional = true;
  Params.push_back(p.get());
  OwnedParams.push_back(std::move(p));
}
TrvsClassVariable::~TrvsClassVariable() = default;

// A member with the same upper name replaces the old one: the old entry leaves order_ and is
// destroyed when the slot is overwritten, and the new one goes to the end of order_.
TrvsMethodVariable* TrvsClassVariable::Keep(std::unique_ptr<TrvsMethodVariable> m) {
  m->OwnerClass = this;
  auto* raw = m.get();
  auto& slot = members_[m->UpperName];
  if (slot) std::erase(order_, slot.get());
  slot = std::move(m);
  order_.push_back(raw);
  return raw;
}

TrvsMethodVariable* TrvsClassVariable::AddMethod(TrvsScript& script, const std::string& declaration,
                                                 TrvsMethodHandler handler) {
  // ParseDeclaration fills the name, result type and parameters; Handler does the work when the
  // script calls it.
  auto m = std::make_unique<TrvsMethodVariable>();
  script.ParseDeclaration(declaration, *m);
  m->Syntax = declaration;
  m->Handler = std::move(handler);
  m->ReadOnly = true;
  return Keep(std::move(m));
}

TrvsMethodVariable* TrvsClassVariable::AddConstructor(TrvsScript& script, const std::string& declaration,
                                                      TrvsMethodHandler handler) {
  // "constructor X(...)" is registered as "function X(...): Constructor".
  std::string decl = Trim(declaration);
  // "constructor Create(AOwner: TComponent)" keeps " Create(AOwner: TComponent)" after the first
  // blank and becomes "function Create(AOwner: TComponent): Constructor"; with no blank the rest
  // is empty.
  size_t blank = decl.find(' ');
  std::string rest = blank == std::string::npos ? std::string() : decl.substr(blank);
  TrvsMethodVariable* m = AddMethod(script, "function" + rest + ": Constructor", std::move(handler));
  m->Syntax = "function" + rest + ": Constructor";
  // The parsed type came from DeclaredTypeOf("Constructor"), so the constructor kind and type are
  // set here explicitly.
  m->IsConstructor = true;
  m->VarType = svtConstructor;
  m->TypeName = "Constructor";
  return m;
}

TrvsMethodVariable* TrvsClassVariable::AddComponentMember(const std::string& name, TrvsObject* component) {
  // The handle, not the pointer: a component freed later raises when read.
  const Variant value = ObjectToVariant(component);
  return AddProperty(name, component ? component->ScriptClassName() : "TObject",
                     [value](TrvsCall&) { return value; });
}

TrvsMethodVariable* TrvsClassVariable::AddProperty(const std::string& name, const std::string& typeName,
                                                   TrvsMethodHandler getter, TrvsMethodHandler setter) {
  auto m = std::make_unique<TrvsMethodVariable>();
  m->Name = name;
  m->UpperName = Upper(name);
  m->TypeName = typeName;
  // The type is resolved only when the class belongs to a script; Int, Float and similar types get
  // a canonical TypeName from VarTypeName, while class and enum names stay as given.
  if (Program) {
    try {
      m->VarType = Program->TypeOfName(typeName);
    } catch (const Exception&) {
      m->VarType = svtClass;  // a class no module registers
    }
    if (m->VarType != svtClass && m->VarType != svtEnum) m->TypeName = VarTypeName(m->VarType, typeName);
  }
  m->IsProperty = true;
  m->ReadOnly = !setter;
  m->Handler = std::move(getter);
  m->Setter = std::move(setter);
  return Keep(std::move(m));
}

TrvsMethodVariable* TrvsClassVariable::AddIndexProperty(TrvsScript& script, const std::string& declaration,
                                                        TrvsMethodHandler getter, TrvsMethodHandler setter,
                                                        bool isDefault) {
  // The text is parsed as a function, so its parameters and result type come from the same parser
  // as methods.
  auto* m = AddMethod(script, "function " + declaration, std::move(getter));
  m->IsProperty = m->IsIndexProperty = true;
  m->Setter = std::move(setter);
  m->ReadOnly = !m->Setter;
  // Classes added after this copy DefaultProperty from their ancestor in AddClass; classes added
  // earlier do not see it.
  if (isDefault) DefaultProperty = m;
  return m;
}

TrvsMethodVariable* TrvsClassVariable::AddEvent(const std::string& name, const std::string& adapterClass) {
  // An unknown adapter class fails at registration, not when the event is first assigned.
  int kind = TrvsCustomEvent::KindOf(adapterClass);
  if (kind < 0) throw EScriptError("Unknown event adapter " + adapterClass);
  auto m = std::make_unique<TrvsMethodVariable>();
  m->Name = name;
  m->UpperName = Upper(name);
  m->VarType = svtString;
  m->IsProperty = m->IsEvent = true;
  // Reading an event always gives an empty string; assigning one calls BindEventMember with the
  // adapter kind captured here.
  m->Handler = [](TrvsCall&) { return Variant(std::string()); };
  m->Setter = [kind](TrvsCall& c) { return BindEventMember(c, kind); };
  return Keep(std::move(m));
}

TrvsMethodVariable* TrvsClassVariable::FindMember(const std::string& name) const {
  std::string up = Upper(name);
  // The class itself is searched before its ancestors, so a descendant's member hides an
  // ancestor's member of the same name.
  for (const TrvsClassVariable* c = this; c; c = c->Ancestor) {
    auto it = c->members_.find(up);
    if (it != c->members_.end()) return it->second.get();
  }
  return nullptr;
}

bool TrvsClassVariable::InheritsFrom(const TrvsClassVariable* other) const {
  // A class counts as inheriting from itself.
  for (const TrvsClassVariable* c = this; c; c = c->Ancestor)
    if (c == other) return true;
  return false;
}

TrvsObject* TrvsClassVariable::Construct(TrvsCall& call) {
  // The nearest class with a Factory builds the object, so a descendant without its own factory
  // gets an instance made by an ancestor's factory.
  for (TrvsClassVariable* c = this; c; c = c->Ancestor)
    if (c->Factory) {
      TrvsObject* obj = c->Factory(call);
      // Adopt records the new object so the script deletes it at the end if the script owns it and
      // never freed it.
      if (call.Script) call.Script->Adopt(obj);
      return obj;
    }
  throw EScriptError("Class " + Name + " cannot be created by a script");
}

Variant TrvsCall::Arg(size_t i) const {
  // The value being assigned follows the arguments: for Items[2] := 'x', Arg(0) is 2, Arg(1) is
  // 'x' and Arg(2) is Null.
  if (i < Args.size()) return Args[i];
  if (Setting && i == Args.size()) return Value;
  return Variant::Null();
}

// ---------------------------------------------------------------- the script
TrvsScript::TrvsScript(TrvsScript* parent) : ParentScript(parent), root_(parent ? parent->root_ : this) {
  main_ = std::make_unique<TrvsStatement>(this, TrvsSourcePos(), TrvsAtom());
  if (parent) {
    UseClassLateBinding = parent->UseClassLateBinding;
    ExtendedCharset = parent->ExtendedCharset;
    declareVars_ = parent->declareVars_;
  } else {
    AddCoreTypes();
  }
}

// "a\r\nb\n" gives the lines "a" and "b": the empty piece after the final newline is dropped, but
// an empty line between two newlines is kept, and empty text gives no lines.
void TrvsScript::SetText(const std::string& text) {
  Lines.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (nl < text.size() || !line.empty()) Lines.push_back(std::move(line));
    start = nl + 1;
  }
}

void TrvsScript::Adopt(TrvsObject* obj) {
  // Handles, not pointers, are recorded, in the main program's list or the root's when there is
  // none; objects the script does not own are never tracked.
  if (!obj || !obj->ScriptOwned) return;
  TrvsScript* holder = MainProgram();
  (holder ? holder : root_)->created_.push_back(obj->Handle());
}

TrvsScript::~TrvsScript() {
  // What the script built and did not free (last built first).
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    TrvsObject* obj = nullptr;
    try {
      obj = LookupObject(*it);
    } catch (const Exception&) {
      continue;  // freed already
    }
    if (obj && obj->ScriptOwned) delete obj;
  }
  // Statements go before items because they point at them; items_ holds only raw pointers, and
  // owned_ deletes the symbols afterwards.
  main_.reset();  // statements refer to items
  items_.clear();
  owned_.clear();
}

void TrvsScript::AddCoreTypes() {
  // Core types are tagged ModuleOwner so Clear keeps them; the caller's owner is restored
  // afterwards.
  intptr_t saved = CurrentOwner;
  CurrentOwner = ModuleOwner;
  static const std::pair<const char*, TrvsVarType> kTypes[] = {
      {"Integer", svtInt},   {"Byte", svtInt},       {"Word", svtInt},        {"Cardinal", svtInt},
      {"LongInt", svtInt},   {"SmallInt", svtInt},   {"ShortInt", svtInt},    {"Int64", svtInt},
      {"Longword", svtInt},  {"Boolean", svtBool},   {"Extended", svtFloat},  {"Double", svtFloat},
      {"Single", svtFloat},  {"Real", svtFloat},     {"Currency", svtFloat},  {"TDateTime", svtFloat},
      {"TDate", svtFloat},   {"TTime", svtFloat},    {"Char", svtChar},       {"String", svtString},
      {"WideString", svtString}, {"AnsiString", svtString}, {"Variant", svtVariant},
      {"Pointer", svtVariant}, {"Array", svtArray}, {"TColor", svtInt}};
  for (const auto& [name, type] : kTypes) AddType(name, type);
  AddClass("TObject", "");
  AddConst("True", "Boolean", Variant(true));
  AddConst("False", "Boolean", Variant(false));
  AddConst("Null", "Variant", Variant::Null());
  AddConst("nil", "Variant", Variant(0));  // the handle of no object
  CurrentOwner = saved;
}

// owned_ takes ownership. itemsVersion_ is bumped on every insert and removal so readers can tell
// the table changed.
void TrvsScript::AddItem(const std::string& name, TrvsCustomVariable* item) {
  item->OwnerTag = CurrentOwner;
  owned_.emplace_back(item);
  TrvsItem entry{Upper(name), item};
  // Most recent first among equal names: insert before the first equal key.
  auto it = std::lower_bound(items_.begin(), items_.end(), entry.Upper,
                             [](const TrvsItem& a, const std::string& key) { return a.Upper < key; });
  items_.insert(it, std::move(entry));
  ++itemsVersion_;
}

// A binary search over the sorted names; lower_bound lands on the first of equal names, which is
// the most recently added one.
TrvsCustomVariable* TrvsScript::FindLocal(const std::string& name) const {
  std::string key = Upper(name);
  auto it = std::lower_bound(items_.begin(), items_.end(), key,
                             [](const TrvsItem& a, const std::string& k) { return a.Upper < k; });
  return it != items_.end() && it->Upper == key ? it->Symbol : nullptr;
}

TrvsCustomVariable* TrvsScript::Find(const std::string& name) const {
  // The nearest script wins, so a local symbol hides one of the same name in a parent.
  for (const TrvsScript* s = this; s; s = s->ParentScript)
    if (auto* v = s->FindLocal(name)) return v;
  return nullptr;
}

TrvsClassVariable* TrvsScript::FindClass(const std::string& name) const {
  return dynamic_cast<TrvsClassVariable*>(Find(name));
}

TrvsCustomVariable* TrvsScript::AddType(const std::string& name, TrvsVarType type) {
  // An existing symbol of that name is returned whatever its kind, and no type is added.
  if (auto* v = FindLocal(name)) return v;
  auto* t = new TrvsTypeVariable;
  t->Name = name;
  t->UpperName = Upper(name);
  t->VarType = type;
  t->TypeName = name;
  AddItem(name, t);
  return t;
}

TrvsClassVariable* TrvsScript::AddClass(const std::string& name, const std::string& ancestor) {
  // Returns nullptr when a class of that name is already visible, including in a parent script.
  if (FindClass(name)) return nullptr;
  auto* c = new TrvsClassVariable;
  c->Name = c->TypeName = name;
  c->UpperName = Upper(name);
  c->VarType = svtClass;
  c->ReadOnly = true;
  c->AncestorName = ancestor;
  c->Program = this;
  // The ancestor is resolved now: an ancestor not yet registered leaves Ancestor null and only
  // AncestorName kept. DefaultProperty is copied at this moment.
  c->Ancestor = ancestor.empty() ? nullptr : FindClass(ancestor);
  if (c->Ancestor) c->DefaultProperty = c->Ancestor->DefaultProperty;
  AddItem(name, c);
  return c;
}

// Builds the symbol without adding it to the table; TypeOfName raises for an unknown type name.
TrvsVariable* TrvsScript::NewNamedValue(const std::string& name, const std::string& typeName, const Variant& value) {
  auto* c = new TrvsVariable;
  c->Name = name;
  c->UpperName = Upper(name);
  c->TypeName = typeName;
  c->VarType = TypeOfName(typeName);
  c->Value = value;
  return c;
}

TrvsCustomVariable* TrvsScript::AddConst(const std::string& name, const std::string& typeName,
                                         const Variant& value) {
  // An existing local name is returned unchanged, and the new value is ignored.
  if (auto* v = FindLocal(name)) return v;
  TrvsVariable* c = NewNamedValue(name, typeName, value);
  c->ReadOnly = true;
  AddItem(name, c);
  return c;
}

TrvsCustomVariable* TrvsScript::AddVariable(const std::string& name, const std::string& typeName,
                                            const Variant& value) {
  if (auto* v = FindLocal(name)) return v;
  TrvsVariable* c = NewNamedValue(name, typeName, value);
  // Points at the script's OnGetVarValue so every read of the variable asks that hook first.
  c->OnGetValueHook = &OnGetVarValue;
  AddItem(name, c);
  return c;
}

TrvsCustomVariable* TrvsScript::AddObject(const std::string& name, TrvsObject* obj) {
  return AddVariable(name, obj ? obj->ScriptClassName() : "TObject", ObjectToVariant(obj));
}

TrvsCustomVariable* TrvsScript::AddForm(TrvsObject* component) {
  // Only component owners qualify. A new class derives from the first of TForm, TDataModule,
  // TFrame the host object derives from, and each owned component becomes a read-only member
  // holding its handle.
  auto* owner = dynamic_cast<TrvsComponentOwner*>(component);
  if (!owner) return nullptr;
  const std::string className = component->ScriptClassName();
  TrvsClassVariable* cls = FindClass(className);
  if (!cls) {
    for (const char* host : {"TForm", "TDataModule", "TFrame"})
      if (owner->DerivesFromHostClass(host)) {
        cls = AddClass(className, host);
        break;
      }
    if (!cls) return nullptr;
  }
  for (const auto& [name, owned] : owner->OwnedComponents()) cls->AddComponentMember(name, owned);
  return AddObject(owner->ComponentName(), component);
}

namespace {
// " a, ,b " gives "a" and "b": names are trimmed and empty ones skipped, so an empty string gives
// none.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    std::string n = Trim(names.substr(start, comma - start));
    if (!n.empty()) out.push_back(n);
    start = comma + 1;
  }
  return out;
}
}  // namespace

void TrvsScript::AddEnum(const std::string& typeName, const std::string& names) {
  auto* t = new TrvsVariable;
  t->Name = t->TypeName = typeName;
  t->UpperName = Upper(typeName);
  t->VarType = svtEnum;
  AddItem(typeName, t);
  // Ordinals count from 0, so "Red,Green" gives Red = 0 and Green = 1; a name already present is
  // not added again, but the counter still advances.
  int value = 0;
  for (const auto& n : SplitNames(names)) {
    auto* c = AddConst(n, typeName, Variant(value++));
    c->VarType = svtEnum;
  }
}

void TrvsScript::AddEnumSet(const std::string& typeName, const std::string& names) {
  auto* t = new TrvsVariable;
  t->Name = t->TypeName = typeName;
  t->UpperName = Upper(typeName);
  t->VarType = svtEnum;
  AddItem(typeName, t);
  // Each name gets the next bit: "a,b,c" gives 1, 2 and 4.
  int value = 1;
  for (const auto& n : SplitNames(names)) {
    auto* c = AddConst(n, typeName, Variant(value));
    c->VarType = svtEnum;
    value <<= 1;
  }
}

TrvsMethodVariable* TrvsScript::AddMethod(const std::string& declaration, TrvsMethodHandler handler,
                                          const std::string& category, const std::string& description) {
  auto* m = new TrvsMethodVariable;
  ParseDeclaration(declaration, *m);
  m->Syntax = declaration;
  m->Handler = std::move(handler);
  m->Category = category;
  // The description falls back to the routine's name, which is also its key in the table.
  m->Description = description.empty() ? m->Name : description;
  m->ReadOnly = true;
  AddItem(m->Name, m);
  return m;
}

TrvsVarType TrvsScript::TypeOfName(const std::string& name, const TrvsXMLItem* types) const {
  std::string n = name;
  // types is an optional alias table: when it lists the name, that entry's "type" property is
  // looked up instead.
  if (types) {
    int i = types->Find(n);
    if (i >= 0) n = types->Items(i)->Prop("type");
  }
  if (n.empty()) return svtClass;
  if (auto* v = Find(n)) return v->VarType;
  // Raises SUnknownType with the name as first given, before any alias lookup.
  if (!FindClass(n)) throw EScriptError(RvsMessage("SUnknownType") + "'" + name + "'");
  return svtClass;
}

// A type named in a host declaration: a class no module registers is
// still a class (resolved when the member is used).
TrvsVarType TrvsScript::DeclaredTypeOf(const std::string& name) const {
  // Unlike TypeOfName this never raises; an unknown name counts as a class.
  if (name.empty()) return svtClass;
  if (auto* v = Find(name)) return v->VarType;
  return svtClass;
}

// declaration: ["macro"] ("function"|"procedure"|"constructor") name ["(" group {";" group} ")"] [":" type]
// group: ["var"|"const"] name {"," name} ":" type ["=" default]
void TrvsScript::ParseDeclaration(const std::string& declaration, TrvsCustomVariable& item) {
  TrvsParser p;
  p.SetExtendedCharset(ExtendedCharset);
  p.SetText(declaration);
  std::string word = Upper(p.ReadWord());
  // A leading word beginning with MACRO marks the routine as one that receives its source text.
  if (word.rfind("MACRO", 0) == 0) {
    item.PassesSource = true;
    word = word.substr(5);
  }
  bool isFunction = word == "FUNCTION";
  item.Name = p.ReadWord();
  item.UpperName = Upper(item.Name);
  if (isFunction) {
    // The result type is whatever follows the last colon of the whole text, minus trailing
    // semicolons: "function Copy(S: string; I, C: Integer): string;" gives "string".
    size_t colon = declaration.rfind(':');
    item.TypeName = colon == std::string::npos ? "" : Trim(declaration.substr(colon + 1));
    while (!item.TypeName.empty() && (item.TypeName.back() == ';')) item.TypeName.pop_back();
  } else if (word == "CONSTRUCTOR") {
    item.VarType = svtConstructor;
  }
  // Functions take their declared result type, procedures Variant, and constructors keep
  // svtConstructor.
  if (word != "CONSTRUCTOR") item.VarType = isFunction ? DeclaredTypeOf(item.TypeName) : svtClass;
  if (!isFunction && word != "CONSTRUCTOR") item.VarType = svtVariant;
  int save = p.Cursor();
  // Without "(" there are no parameters; the cursor is put back.
  if ((p.SkipBlanks(), p.ReadPunct()) != "(") {
    p.SetCursor(save);
    return;
  }
  // Each pass reads one ";"-separated group, with at most 1000 groups.
  for (int guard = 0; guard < 1000; ++guard) {
    bool byRef = false;
    std::vector<std::string> names;
    std::string w;
    // Names are collected until ":"; "var" makes the whole group by-reference and "const" is
    // skipped. A ")" reached first, as in "()", ends parsing.
    while (true) {
      save = p.Cursor();
      w = p.ReadWord();
      if (w.empty()) {
        std::string punct = (p.SkipBlanks(), p.ReadPunct());
        if (punct == ",") continue;
        if (punct == ":" || punct.empty()) break;
        if (punct == ")") return;
        continue;
      }
      std::string up = Upper(w);
      if (up == "VAR") byRef = true;
      else if (up != "CONST") names.push_back(w);
    }
    std::string typeName = p.ReadWord();
    Variant def = Variant::Null();
    std::string punct = (p.SkipBlanks(), p.ReadPunct());
    // The default is tried in turn as a number (integer unless it holds ".", "e" or "E"), a quoted
    // string with its quotes dropped, a minus sign and a number ("= -1" gives the integer -1), and
    // finally the name of a known symbol whose Value is taken.
    if (punct == "=") {
      save = p.Cursor();
      std::string tok = p.ReadNumber();
      if (!tok.empty()) def = Variant(StrToFloat(tok));
      if (!tok.empty() && tok.find_first_of(".eE") == std::string::npos) def = Variant(static_cast<int>(StrToInt64(tok)));
      if (tok.empty()) {
        p.SetCursor(save);
        tok = p.ReadString();
        if (!tok.empty()) def = Variant(tok.substr(1, tok.size() >= 2 ? tok.size() - 2 : 0));
      }
      if (tok.empty()) {
        p.SetCursor(save);
        if ((p.SkipBlanks(), p.ReadPunct()) == "-") {
          tok = p.ReadNumber();
          def = tok.find_first_of(".eE") == std::string::npos ? Variant(-static_cast<int>(StrToInt64(tok)))
                                                                : Variant(-StrToFloat(tok));
        } else {
          p.SetCursor(save);
          std::string cname = p.ReadWord();
          if (auto* c = Find(cname)) def = c->Value;
        }
      }
      punct = (p.SkipBlanks(), p.ReadPunct());
    }
    for (size_t i = 0; i < names.size(); ++i) {
      auto prm = std::make_unique<TrvsParamItem>();
      prm->Name = names[i];
      prm->UpperName = Upper(names[i]);
      prm->TypeName = typeName;
      prm->VarType = DeclaredTypeOf(typeName);
      prm->ByRef = byRef;
      // Only the group's last name gets the default: "A, B: Integer = 0" makes B optional and
      // leaves A required; a Null default also leaves the parameter required.
      if (i + 1 == names.size()) {
        prm->DefaultValue = def;
        prm->Optional = !def.IsNull();
      }
      item.Params.push_back(prm.get());
      item.OwnedParams.push_back(std::move(prm));
    }
    // Anything but ";" after a group, normally ")", ends the list.
    if (punct != ";") return;
  }
}

void TrvsScript::Remove(TrvsCustomVariable* sym) {
  // The index entry is removed before owned_ deletes the symbol, so the table never holds a
  // pointer to a freed symbol.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const TrvsItem& i) { return i.Symbol == sym; }),
               items_.end());
  ++itemsVersion_;
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(), [&](const auto& p) { return p.get() == sym; }),
               owned_.end());
}

void TrvsScript::RemoveItems(intptr_t owner) {
  // The symbols are collected first because Remove edits items_, which the loop would otherwise be
  // walking.
  std::vector<TrvsCustomVariable*> doomed;
  for (const auto& i : items_)
    if (i.Symbol->OwnerTag == owner) doomed.push_back(i.Symbol);
  for (auto* s : doomed) Remove(s);
}

void TrvsScript::ClearItems(intptr_t owner) {
  // Unlike Clear, this removes only the given owner's symbols and keeps the error fields.
  main_->Clear();
  RemoveItems(owner);
  codeLines_.clear();
}

void TrvsScript::Clear() {
  main_->Clear();
  std::vector<TrvsCustomVariable*> doomed;
  // Everything not tagged ModuleOwner goes: the module vocabulary and the core types stay.
  for (const auto& i : items_)
    if (i.Symbol->OwnerTag != ModuleOwner) doomed.push_back(i.Symbol);
  for (auto* s : doomed) Remove(s);
  codeLines_.clear();
  ErrorMessage.clear();
  ErrorPosition.clear();
  ErrorUnitName.clear();
}

void TrvsScript::SetVariable(const std::string& name, const Variant& value) {
  // A symbol found here or in a parent is assigned through SetValue, so conversion and read-only
  // rules apply; a new name becomes a local Variant variable.
  if (auto* v = Find(name)) v->SetValue(value);
  else AddVariable(name, "Variant", value);
}

void TrvsScript::AddCodeLine(const std::string& unit, const std::string& pos) {
  // pos has the form line:column; the text before the colon is the line, e.g. "12:5" gives 12.
  // Text with no colon or a leading colon is ignored.
  size_t colon = pos.find(':');
  if (colon == std::string::npos || colon == 0) return;
  int line = std::atoi(pos.substr(0, colon).c_str());
  // Recorded on the root script in a sorted list per unit, without duplicates.
  auto& lines = Root()->codeLines_[unit];
  auto it = std::lower_bound(lines.begin(), lines.end(), line);
  if (it == lines.end() || *it != line) lines.insert(it, line);
}

bool TrvsScript::IsExecutableLine(int line, const std::string& unit) const {
  // Reads this script's own table, while AddCodeLine fills the root's, so the answer comes from
  // the root script.
  auto it = codeLines_.find(unit);
  return it != codeLines_.end() && std::binary_search(it->second.begin(), it->second.end(), line);
}


bool TrvsScript::DeclareVars() const { return declareVars_; }

