/*
 * Keeps a process-wide, ordered list of RTTI module factories, one per unit name, with the
 * built-in library always first. AddRTTI runs these factories against a script to fill it with
 * host types and routines. Event adapters let a host object's event call a script procedure and
 * copy by-reference arguments back, while a shared map records which adapter each event is bound
 * to. The catalog functions walk a script's items into an XML tree of functions, classes, types,
 * variables and constants, and render such a tree as indented text.
 */
#include "rvs_rtti.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "rvs_automation.h"
#include "rvs_messages.h"
#include "rvs_sysfunctions.h"
#include "rvs_sysutils.h"
#include "rvs_vartype.h"

TrvsRTTIModule::~TrvsRTTIModule() = default;

// ---------------------------------------------------------------- the list
namespace {
// The built-in library: types, enumerations, constants, variables and routines.
class TrvsSysFunctions : public TrvsRTTIModule {
 public:
  explicit TrvsSysFunctions(TrvsScript& s) : TrvsRTTIModule(s) {
    // The default host is set before routines are wrapped, because each wrapper captures the host
    // pointer as it is now; a later change of s.Host does not reach them.
    if (!s.Host) s.Host = &DefaultHostServices();
    for (const auto& t : BuiltinTypes()) s.AddType(t.Name, static_cast<TrvsVarType>(t.VarType));
    for (const auto& e : BuiltinEnums()) {
      // An enumeration whose type name the script already knows is left as it is.
      if (s.FindLocal(e.TypeName)) continue;
      if (e.IsSet) s.AddEnumSet(e.TypeName, e.Names);
      else s.AddEnum(e.TypeName, e.Names);
    }
    for (const auto& c : BuiltinConstants()) s.AddConst(c.Name, c.Type, c.Value);
    // Variables start as empty strings whatever their declared type.
    for (const auto& v : BuiltinVariables()) s.AddVariable(v.Name, v.Type, Variant(std::string()));
    TrvsHostServices* host = s.Host;
    for (const auto& r : BuiltinRoutines()) {
      auto call = r.Call;
      s.AddMethod(r.Declaration, [call, host](TrvsCall& c) { return call(c.Args, *host); }, r.Category);
    }
    // Automation objects are freed with the script that made them.
    if (auto* ole = dynamic_cast<TrvsMethodVariable*>(s.FindLocal("CreateOleObject")))
      ole->Handler = [](TrvsCall& c) { return CreateAutomationObject(c.Args[0].AsString(), c.Script); };
    AddAutomationClass(s);
    // A handler set beforehand is kept. The default one stops the script when the host has an Idle
    // callback and it returns false.
    if (!s.OnIdle)
      s.OnIdle = [host](TrvsScript& sc) {
        if (host->Idle && !host->Idle()) sc.Terminate();
      };
    TrvsClassVariable* obj = s.FindClass("TObject");
    // Without a TObject class, or when it already has Free, neither Free nor ClassName is added,
    // so building the module again on the same script adds no duplicates.
    if (!obj || obj->FindMember("Free")) return;
    obj->AddMethod(s, "procedure Free", [](TrvsCall& c) {
      // A nil receiver makes Free do nothing.
      if (TrvsObject* o = c.Object()) o->ScriptFree();
      return Variant();
    });
    obj->AddMethod(s, "function ClassName: String", [](TrvsCall& c) {
      TrvsObject* o = c.Object();
      return Variant(o ? o->ScriptClassName() : std::string());
    });
  }
};

std::unique_ptr<TrvsRTTIModule> NewSysFunctions(TrvsScript& s) { return std::make_unique<TrvsSysFunctions>(s); }

struct ModuleList {
  std::mutex lock;
  // The list is seeded with the built-in library, so every script's RTTI starts with it.
  std::vector<TrvsModuleEntry> entries{{"rvs_sysfunctions", &NewSysFunctions}};
};
ModuleList& Modules() {
  static ModuleList list;
  return list;
}

// A unit's position in a fixed load order; units not in it rank 8, after all of those.
int Rank(const std::string& unit) {
  static const char* const kOrder[] = {"rvs_sysfunctions", "rvs_iinirtti",   "rvs_iclassesrtti", "rvs_idialogsrtti",
                                       "rvs_igraphicsrtti", "rvs_iformsrtti", "rvlClassRTTI",     "rvlRichRTTI"};
  for (int i = 0; i < 8; ++i)
    if (CompareText(unit, kOrder[i]) == 0) return i;
  return 8;
}
}  // namespace

void RegisterRTTIModule(const std::string& unitName, TrvsModuleFactory factory) {
  ModuleList& m = Modules();
  std::lock_guard guard(m.lock);
  for (auto& e : m.entries)
    if (CompareText(e.UnitName, unitName) == 0) {
      e.Factory = factory;
      return;
    }
  int rank = Rank(unitName);
  // The new entry goes before the first entry of higher rank, so equal ranks keep registration
  // order. For example, rvs_iformsrtti (5) lands ahead of an unlisted unit (8) but after
  // rvs_idialogsrtti (3).
  auto at = std::find_if(m.entries.begin(), m.entries.end(), [&](const TrvsModuleEntry& e) { return Rank(e.UnitName) > rank; });
  m.entries.insert(at, {unitName, factory});
}

void UnregisterRTTIModule(const std::string& unitName) {
  if (Rank(unitName) == 0) return;  // the built-in library stays
  ModuleList& m = Modules();
  std::lock_guard guard(m.lock);
  std::erase_if(m.entries, [&](const TrvsModuleEntry& e) { return CompareText(e.UnitName, unitName) == 0; });
}

std::vector<TrvsModuleEntry> RTTIModules() {
  ModuleList& m = Modules();
  std::lock_guard guard(m.lock);
  // Returning a copy lets factories run without the lock held, so a factory that calls
  // RegisterRTTIModule does not block on it.
  return m.entries;
}

void TrvsScript::AddRTTI() {
  // Runs at most once until ClearRTTI.
  if (hasRTTI_) return;
  hasRTTI_ = true;
  intptr_t saved = CurrentOwner;
  // Every item the factories add is tagged with ModuleOwner, which is what lets ClearRTTI remove
  // them together. Restore puts the previous owner back even when a factory throws.
  CurrentOwner = ModuleOwner;
  struct Restore {
    TrvsScript& s;
    intptr_t owner;
    ~Restore() { s.CurrentOwner = owner; }
  } restore{*this, saved};
  for (const TrvsModuleEntry& e : RTTIModules()) modules_.push_back(e.Factory(*this));
}

void TrvsScript::ClearRTTI() {
  if (!hasRTTI_) return;
  modules_.clear();
  RemoveItems(ModuleOwner);
  hasRTTI_ = false;
  AddCoreTypes();  // the language's own names are not the modules'
}

// ---------------------------------------------------------------- events
namespace {
// Argument counts include Sender at index 0; WriteBack lists the argument indexes copied back to
// the host after the handler runs.
struct TAdapterInfo {
  const char* Name;
  int Args;                  // arguments passed, Sender first
  std::vector<int> WriteBack;  // indexes of by-reference arguments
};
// Rows are in TKind order. KindOf returns the row index, and Fire uses kind_ to index both this
// table and kWriteBackNames, whose rows name the WriteBack parameters for error texts.
const TAdapterInfo kAdapters[] = {
    {"TrvsNotifyEvent", 1, {}},    {"TrvsMouseEvent", 5, {}},     {"TrvsMouseMoveEvent", 4, {}},
    {"TrvsKeyEvent", 3, {1}},      {"TrvsKeyPressEvent", 2, {1}}, {"TrvsCloseEvent", 2, {1}},
    {"TrvsCloseQueryEvent", 2, {1}}, {"TrvsCanResizeEvent", 4, {1, 2, 3}},
};
const char* const kWriteBackNames[][3] = {{}, {}, {}, {"Key"}, {"Key"}, {"Action"}, {"CanClose"},
                                          {"NewWidth", "NewHeight", "Resize"}};

// The value a by-reference argument goes back to the host as.
Variant Normalised(TrvsCustomEvent::TKind kind, int index, const Variant& v) {
  switch (kind) {
    case TrvsCustomEvent::ekKeyPress: {
      // The first character, all bytes of it.
      std::string t = v.AsString();
      // An empty result still sends one NUL byte.
      if (t.empty()) return Variant(std::string(1, '\0'));
      unsigned char lead = static_cast<unsigned char>(t[0]);
      // Length of a UTF-8 sequence from its lead byte: below 0xC0 one byte, below 0xE0 two, below
      // 0xF0 three, else four. A lead byte of 0xC3 keeps two bytes.
      size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      return Variant(t.substr(0, std::min(n, t.size())));
    }
    case TrvsCustomEvent::ekCloseQuery: return Variant(v.AsBoolean());
    // Resize (index 3) goes back as a boolean and NewWidth and NewHeight as integers; Key and
    // Action take the default integer form.
    case TrvsCustomEvent::ekCanResize: return index == 3 ? Variant(v.AsBoolean()) : Variant(v.AsInteger());
    default: return Variant(v.AsInteger());
  }
}
}  // namespace

int TrvsCustomEvent::KindOf(const std::string& adapterClass) {
  for (int i = 0; i < 8; ++i)
    if (CompareText(adapterClass, kAdapters[i].Name) == 0) return i;
  // -1 when the name is not one of the adapter classes.
  return -1;
}

TrvsCustomEvent::TrvsCustomEvent(TKind kind, TrvsObject& instance, std::string eventName, TrvsProcVariable& handler)
    : kind_(kind), instance_(instance.Handle()), eventName_(std::move(eventName)), handler_(&handler) {
  ReadOnly = true;
}

namespace {
// The adapter each host event is bound to now, so a freed adapter unbinds
// the event only while it is still the one bound (a later assignment from
// another script keeps its own).
struct BoundEvents {
  std::mutex lock;
  std::map<std::pair<uint32_t, std::string>, TrvsCustomEvent*> current;
};
BoundEvents& Bound() {
  static BoundEvents b;
  return b;
}
void SetBound(uint32_t host, const std::string& name, TrvsCustomEvent* adapter) {
  std::lock_guard g(Bound().lock);
  // Binding a new adapter overwrites the record of the old one, which then will not unbind the
  // event when it is freed.
  if (adapter) Bound().current[{host, name}] = adapter;
  else Bound().current.erase({host, name});
}
}  // namespace

TrvsCustomEvent::~TrvsCustomEvent() {
  if (!instance_) return;
  {
    std::lock_guard g(Bound().lock);
    auto it = Bound().current.find({instance_, eventName_});
    // Only the adapter currently bound clears the binding; a replaced one leaves the newer binding
    // alone.
    if (it == Bound().current.end() || it->second != this) return;
    Bound().current.erase(it);
  }
  // The lock is released before calling into the host, so host code that binds or clears events
  // does not block on it.
  try {
    if (TrvsObject* host = LookupObject(instance_)) host->BindEvent(eventName_, nullptr);
  } catch (const Exception&) {
    // The host object is gone already: nothing points at this adapter.
  }
}

void TrvsCustomEvent::Fire(std::vector<Variant>& args) {
  const TAdapterInfo& info = kAdapters[kind_];
  // Missing arguments are padded with empty values and extra ones dropped, so write-back indexes
  // are always within args.
  args.resize(static_cast<size_t>(info.Args));
  // For example, a TrvsCanResizeEvent handler with three parameters fails the check below, because
  // index 3 (Resize) is not below 3.
  TrvsProcVariable& proc = *handler_;
  // A by-reference argument the procedure does not declare cannot come back.
  for (size_t k = 0; k < info.WriteBack.size(); ++k)
    if (static_cast<size_t>(info.WriteBack[k]) >= proc.Params.size())
      throw EScriptError("Event handler '" + proc.Name + "' must declare the parameter '" +
                         kWriteBackNames[kind_][k] + "' of " + info.Name);
  // The declaration check comes first, so a handler missing a by-reference parameter raises even
  // when a re-entrant call would be skipped.
  if (proc.Executing) return;  // raised by its own handler: not delivered again
  // One value per declared parameter; parameters beyond the adapter's keep their defaults.
  std::vector<Variant> values(proc.Params.size());
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = i < args.size() ? args[i] : proc.Params[i]->DefaultValue;
  proc.Invoke(values);
  // The parameters keep the values the procedure left in them (the call was
  // not re-entrant, so no frame was restored).
  for (int k : info.WriteBack) args[static_cast<size_t>(k)] = Normalised(kind_, k, proc.Params[static_cast<size_t>(k)]->Value);
}

// The base class has no events, so every binding fails unless a subclass overrides this.
bool TrvsObject::BindEvent(const std::string&, TrvsCustomEvent*) { return false; }

Variant BindEventMember(TrvsCall& call, int adapterKind) {
  TrvsObject* host = call.Object();
  if (!host) throw EScriptError("Access to '" + call.Method->Name + "' of a nil object");
  std::string text = call.Value.AsString();
  // A value of "0", empty or null unbinds the event and removes its record.
  if (text == "0" || call.Value.IsEmptyOrNull()) {
    host->BindEvent(call.Method->Name, nullptr);
    SetBound(host->Handle(), call.Method->Name, nullptr);
    return Variant();
  }
  // The procedure, and the script that holds it: the adapter lives as long as it.
  TrvsScript* owner = nullptr;
  TrvsProcVariable* proc = nullptr;
  // The search climbs ParentScript and stops at the first script with a local of that name. If
  // that local is not a procedure, SEventError is raised.
  for (TrvsScript* s = call.Script; s && !owner; s = s->ParentScript)
    if (TrvsCustomVariable* v = s->FindLocal(text)) {
      owner = s;
      proc = dynamic_cast<TrvsProcVariable*>(v);
    }
  if (!proc) throw EScriptError(RvsMessage("SEventError"));
  auto* adapter = new TrvsCustomEvent(static_cast<TrvsCustomEvent::TKind>(adapterKind), *host, call.Method->Name, *proc);
  intptr_t saved = owner->CurrentOwner;
  // Owner 0 keeps the adapter out of the ModuleOwner items, so ClearRTTI's
  // RemoveItems(ModuleOwner) leaves it in place.
  owner->CurrentOwner = 0;
  owner->AddItem("", adapter);
  owner->CurrentOwner = saved;
  // On failure the adapter is detached and an error names the class and event; the record is set
  // only after binding succeeds.
  if (!host->BindEvent(call.Method->Name, adapter)) {
    adapter->Detach();
    throw EScriptError("Class " + host->ScriptClassName() + " has no event " + call.Method->Name);
  }
  SetBound(host->Handle(), call.Method->Name, adapter);
  return Variant();
}

// ---------------------------------------------------------------- catalog
namespace {
std::string TypeText(const TrvsCustomVariable& v) {
  // Class and enumeration variables show their own type name; other types go through VarTypeName.
  if (v.VarType == svtClass || v.VarType == svtEnum) return v.TypeName;
  return VarTypeName(v.VarType, v.TypeName);
}

std::string Quoted(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

std::string MemberText(const TrvsMethodVariable& m) {
  if (m.IsEvent) return "event " + m.Name;
  if (m.IsIndexProperty) {
    size_t blank = m.Syntax.find(' ');
    // Keeps Syntax from its first blank on, so only the leading word is replaced; the rest is
    // capped at 255 characters.
    return "index property" + (blank == std::string::npos ? std::string() : m.Syntax.substr(blank, 255));
  }
  if (m.IsProperty) return "property " + m.Name + ": " + TypeText(m);
  return m.Syntax;
}

// Item text is stored as attribute text with a leading blank, for example ` text="X"`.
void AddItemText(TrvsXMLItem& parent, const std::string& text) { parent.Add("item")->Text = Quoted("text", text); }
}  // namespace

void BuildSymbolCatalog(TrvsScript& script, TrvsXMLItem& root, bool functionsOnly) {
  TrvsXMLItem* functions = root.FindItem("Functions");
  TrvsXMLItem* classes = root.FindItem("Classes");
  TrvsXMLItem* types = root.FindItem("Types");
  TrvsXMLItem* variables = root.FindItem("Variables");
  TrvsXMLItem* constants = root.FindItem("Constants");
  std::vector<std::pair<TrvsXMLItem*, std::string>> typeNames;
  for (const TrvsItem& item : script.Items()) {
    TrvsCustomVariable* v = item.Symbol;
    if (auto* m = dynamic_cast<TrvsMethodVariable*>(v)) {
      // Class methods are listed under their class, not as functions.
      if (m->OwnerClass) continue;
      TrvsXMLItem* cat = functions->FindItem(m->Category);
      // The category node's caption is set again for every method of that category, always to the
      // same value.
      cat->Text = Quoted("text", m->Category);
      cat->Add("item")->Text = Quoted("text", m->Syntax) + Quoted("description", m->Description);
      continue;
    }
    // With functionsOnly, only global routines are listed.
    if (functionsOnly) continue;
    if (auto* c = dynamic_cast<TrvsClassVariable*>(v)) {
      TrvsXMLItem* entry = classes->Add("item");
      entry->Text = Quoted("text", c->Name + " = class(" + c->AncestorName + ")");
      for (TrvsMethodVariable* m : c->Members()) AddItemText(*entry, MemberText(*m));
    } else if (auto* var = dynamic_cast<TrvsVariable*>(v)) {
      if (var->VarType == svtEnum) {
        TrvsXMLItem* type = types->FindItem(var->TypeName);
        auto it = std::find_if(typeNames.begin(), typeNames.end(), [&](const auto& p) { return p.first == type; });
        if (it == typeNames.end()) {
          typeNames.emplace_back(type, std::string());
          it = typeNames.end() - 1;
        }
        // Enumeration values are gathered by type name. The variable named like its type stands
        // for the type itself and is not listed as a value.
        if (CompareText(var->Name, var->TypeName) != 0) it->second += (it->second.empty() ? "" : ",") + var->Name;
      } else if (var->ReadOnly) {
        AddItemText(*constants, var->Name + ": " + TypeText(*var) + " = " + var->Value.AsString());
      } else {
        AddItemText(*variables, var->Name + ": " + TypeText(*var));
      }
    }
  }
  // Renaming waits until all values are gathered, because FindItem looks the type node up by its
  // name during the loop. Afterwards each node becomes an item such as "T: (A,B)".
  for (auto& [type, names] : typeNames) {
    // A node already named item is left as it is.
    if (type->Name == "item") continue;
    type->Text = Quoted("text", type->Name + ": (" + names + ")");
    type->Name = "item";
  }
}

void BuildClassMembers(TrvsScript& script, const std::string& className, TrvsXMLItem& root) {
  TrvsClassVariable* target = script.FindClass(className);
  if (!target) return;
  for (const TrvsItem& item : script.Items()) {
    auto* c = dynamic_cast<TrvsClassVariable*>(item.Symbol);
    // Lists the members of every class that InheritsFrom accepts for the target, in the order the
    // classes appear among the script's items.
    if (!c || !target->InheritsFrom(c)) continue;
    for (TrvsMethodVariable* m : c->Members()) AddItemText(root, MemberText(*m));
  }
}

namespace {
void CatalogLines(const TrvsXMLItem& item, int depth, std::string& out) {
  for (int i = 0; i < item.Count(); ++i) {
    const TrvsXMLItem& c = *item[i];
    // Item nodes, and others with a text property, show that text; an empty text falls back to the
    // node name.
    std::string text = c.Name == "item" || c.HasProp("text") ? c.Prop("text") : c.Name;
    if (text.empty()) text = c.Name;
    // Two spaces of indent per level, with children written right after their parent.
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + text + "\n";
    CatalogLines(c, depth + 1, out);
  }
}
}  // namespace

std::string CatalogText(const TrvsXMLItem& root) {
  std::string out;
  CatalogLines(root, 0, out);
  return out;
}
