/*
 * Gives scripts objects of another program through providers kept in a registry by name, guarded
 * by a mutex. CreateAutomationObject copies the providers under the lock, asks each one in name
 * order, and wraps the first non-null dispatch it gets as a TrvsOleObject handle. Member steps
 * made by NewAutomationMember send method calls, property reads and property writes through Call.
 * Call checks the argument count, reverses the arguments and wraps any object the dispatch gives
 * back.
 */
#include "rvs_automation.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "rvs_messages.h"

TrvsDispatch::~TrvsDispatch() = default;

namespace {
// Replaces only the first "%s" with the name; a message without one comes back unchanged.
std::string WithName(std::string text, const std::string& name) {
  size_t k = text.find("%s");
  if (k != std::string::npos) text.replace(k, 2, name);
  return text;
}

// The code is written as eight upper-case hex digits: code 0x1A gives "OLE error 0000001A: name:
// description".
std::string OleErrorText(uint32_t code, const std::string& name, const std::string& description) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", code);
  return "OLE error " + std::string(hex) + ": " + name + ": " + description;
}

struct Providers {
  std::mutex lock;
  std::map<std::string, TrvsAutomationProvider> byName;
};
// A function-local static, so the registry exists before the first registration, whatever order
// static objects start in.
Providers& All() {
  static Providers p;
  return p;
}

class TrvsOleObject : public TrvsObject {
 public:
  explicit TrvsOleObject(std::shared_ptr<TrvsDispatch> d) : Dispatch(std::move(d)) {}
  std::string ScriptClassName() const override { return "TrvsOleObject"; }
  std::shared_ptr<TrvsDispatch> Dispatch;
};

Variant Call(TrvsCall& c, TrvsDispatch::TInvokeKind kind) {
  auto* obj = dynamic_cast<TrvsOleObject*>(c.Object());
  if (!obj || !obj->Dispatch) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  // A put needs one slot for the new value, so it allows 63 arguments of the 64 slots.
  size_t limit = kind == TrvsDispatch::ikPut ? kAutomationArgSlots - 1 : kAutomationArgSlots;
  if (c.Args.size() > limit)
    throw EScriptError(WithName(RvsMessage("SOleTooManyArgs"), c.Method->Name));
  std::vector<Variant> reversed;
  reversed.reserve(c.Args.size() + 1);
  // The new value goes first and the arguments follow from the last: a put of v with arguments (a,
  // b) sends [v, b, a].
  if (kind == TrvsDispatch::ikPut) reversed.push_back(c.Value);
  for (auto it = c.Args.rbegin(); it != c.Args.rend(); ++it) reversed.push_back(*it);
  std::shared_ptr<TrvsDispatch> object;
  Variant result = obj->Dispatch->Invoke(c.Method->Name, kind, reversed, object);
  // When the dispatch returns an object, that object is the result and the returned value is not
  // used.
  if (object) return AutomationToVariant(std::move(object), c.Script);
  // Only ikMethodGet hands the value back; plain calls and puts give an empty Variant.
  return kind == TrvsDispatch::ikMethodGet ? result : Variant();
}
}  // namespace

EAutomationError::EAutomationError(uint32_t code, const std::string& name, const std::string& description)
    : EScriptError(OleErrorText(code, name, description)) {}

void RegisterAutomationProvider(const std::string& providerName, TrvsAutomationProvider provider) {
  std::lock_guard g(All().lock);
  All().byName[providerName] = std::move(provider);
}

void UnregisterAutomationProvider(const std::string& providerName) {
  std::lock_guard g(All().lock);
  All().byName.erase(providerName);
}

Variant AutomationToVariant(std::shared_ptr<TrvsDispatch> object, TrvsScript* adopter) {
  auto* o = new TrvsOleObject(std::move(object));
  // The handle is owned by a script: the adopter frees it with itself, and without an adopter the
  // caller's Free does.
  o->ScriptOwned = true;
  if (adopter) adopter->Adopt(o);
  return ObjectToVariant(o);
}

Variant CreateAutomationObject(const std::string& programName, TrvsScript* adopter) {
  CheckScriptMayUseFiles("CreateOleObject('" + programName + "')");
  std::vector<TrvsAutomationProvider> providers;
  {
    std::lock_guard g(All().lock);
    // The providers are copied so they run outside the lock; a provider that registers or
    // unregisters cannot deadlock on the mutex.
    for (auto& [n, p] : All().byName) providers.push_back(p);
  }
  for (auto& p : providers)
    if (auto d = p(programName)) return AutomationToVariant(std::move(d), adopter);
  throw EScriptError(WithName(RvsMessage("SOleNotAvailable"), programName));
}

void AddAutomationClass(TrvsScript& script) {
  // A script that already has the class is left as it is.
  if (script.FindLocal("TrvsOleObject")) return;
  if (TrvsClassVariable* c = script.AddClass("TrvsOleObject", "TObject")) c->IsAutomation = true;
}

std::unique_ptr<TrvsMethodVariable> NewAutomationMember(const std::string& name) {
  auto m = std::make_unique<TrvsMethodVariable>();
  m->Name = name;
  m->UpperName = name;
  m->VarType = svtVariant;
  m->TypeName = "TrvsOleObject";
  m->IsAutomation = true;
  // A call whose result is read becomes ikMethodGet, any other call ikMethod.
  m->Handler = [](TrvsCall& c) { return Call(c, c.ResultNeeded ? TrvsDispatch::ikMethodGet : TrvsDispatch::ikMethod); };
  m->Setter = [](TrvsCall& c) { return Call(c, TrvsDispatch::ikPut); };
  return m;
}
