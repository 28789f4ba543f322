#pragma once
// Automation objects: objects of another program that a script drives by
// member names (xl := CreateOleObject('Excel.Application'); xl.Visible :=
// True). The script engine talks to them through TrvsDispatch; providers
// registered by name make them. No system provider exists on this platform:
// a program or a test registers its own, and CreateOleObject of a name no
// provider serves raises "Automation object 'X' is not available on this
// system".
//
// Calling rules, the same for every provider: a member name, resolved by
// the object; the arguments in reverse order (last argument first); a
// property put passes the new value as an extra last argument, so it comes
// first in the list. At most 64 argument slots exist (63 arguments for a
// put); longer calls are refused before they reach the object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvs_script.h"

class TrvsDispatch {
 public:
  virtual ~TrvsDispatch();
  enum TInvokeKind {
    ikMethod,     // a call whose result nobody reads
    ikMethodGet,  // a method call or a property read; the result is wanted
    ikPut,        // a property write
  };
  // reversedArgs: the arguments, last first. An automation object given back
  // as the result is returned in `object` (the result value is then ignored).
  // A failure raises EAutomationError.
  virtual Variant Invoke(const std::string& name, TInvokeKind kind, const std::vector<Variant>& reversedArgs,
                         std::shared_ptr<TrvsDispatch>& object) = 0;
};

// A failing automation call: the failure code and the object's description.
class EAutomationError : public EScriptError {
 public:
  EAutomationError(uint32_t code, const std::string& name, const std::string& description);
};

constexpr size_t kAutomationArgSlots = 64;

using TrvsAutomationProvider = std::function<std::shared_ptr<TrvsDispatch>(const std::string& programName)>;
// A provider answers the program names it serves and null for the others.
void RegisterAutomationProvider(const std::string& providerName, TrvsAutomationProvider provider);
void UnregisterAutomationProvider(const std::string& providerName);

// The script's value of an automation object (a handle of a host object of
// class TrvsOleObject; the script frees it with itself, or `adopter` null:
// the caller's Free does).
Variant AutomationToVariant(std::shared_ptr<TrvsDispatch> object, TrvsScript* adopter);
// CreateOleObject: raises when no provider serves the name.
Variant CreateAutomationObject(const std::string& programName, TrvsScript* adopter);

// The class symbol scripts see automation objects as; every member name
// written after such an object becomes an automation call.
void AddAutomationClass(TrvsScript& script);
// An automation member step named `name` (created by the designator compiler).
std::unique_ptr<TrvsMethodVariable> NewAutomationMember(const std::string& name);
