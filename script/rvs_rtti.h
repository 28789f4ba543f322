#pragma once
// Host-class modules, event adapters and the symbol catalog.
//
// A module (a TrvsRTTIModule descendant) registers a vocabulary of host
// classes, constants, enumerations, objects and routines into one script.
// The process keeps one ordered list of module factories, filled at start-up
// by the libraries that offer modules and emptied at shut-down; AddRTTI of a
// script creates one instance of every module in list order, with the module
// tag as the owner of everything they register.
//
// An event adapter makes a script procedure the handler of a host object's
// event (Button1.OnClick := 'Button1Click'): the host object keeps a
// non-owning pointer to the adapter and calls Fire with the event's
// arguments; the adapter lives in the script's items and unbinds itself from
// the host object when it is freed, so a host object never calls into a
// script that is gone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rvs_script.h"

class TrvsRTTIModule {
 public:
  explicit TrvsRTTIModule(TrvsScript& script) : Script(script) {}
  virtual ~TrvsRTTIModule();
  TrvsRTTIModule(const TrvsRTTIModule&) = delete;
  TrvsRTTIModule& operator=(const TrvsRTTIModule&) = delete;
  TrvsScript& Script;
};

using TrvsModuleFactory = std::unique_ptr<TrvsRTTIModule> (*)(TrvsScript& script);

// The module list. The built-in library (TrvsSysFunctions) is always first;
// the known units keep their fixed order (rvs_iinirtti, rvs_iclassesrtti,
// rvs_idialogsrtti, rvs_igraphicsrtti, rvs_iformsrtti, rvlClassRTTI,
// rvlRichRTTI) whatever order they are registered in; other names follow.
// Registering a name again replaces its factory.
void RegisterRTTIModule(const std::string& unitName, TrvsModuleFactory factory);
void UnregisterRTTIModule(const std::string& unitName);
struct TrvsModuleEntry {
  std::string UnitName;
  TrvsModuleFactory Factory;
};
std::vector<TrvsModuleEntry> RTTIModules();

// The script engine's own modules: the string lists, lists and streams
// (rvs_iclassesrtti), colours and the font, pen and brush enumerations
// (rvs_igraphicsrtti). Called at start-up by every program.
void RegisterScriptModules();
void UnregisterScriptModules();

// ---------------------------------------------------------------- events
class TrvsCustomEvent : public TrvsCustomVariable {
 public:
  enum TKind { ekNotify, ekMouse, ekMouseMove, ekKey, ekKeyPress, ekClose, ekCloseQuery, ekCanResize };
  // The adapter kind of an adapter class name ("TrvsNotifyEvent" ...); -1 when unknown.
  static int KindOf(const std::string& adapterClass);

  TrvsCustomEvent(TKind kind, TrvsObject& instance, std::string eventName, TrvsProcVariable& handler);
  ~TrvsCustomEvent() override;

  // Called by the host object. args hold the event's arguments in the order
  // of the adapter (Sender first, as an object handle); the by-reference ones
  // (Key, Action, CanClose, NewWidth ...) are written back into args. An
  // event raised while its handler runs is not delivered again, and its
  // by-reference arguments come back unchanged.
  void Fire(std::vector<Variant>& args);
  TKind Kind() const { return kind_; }
  TrvsProcVariable* Handler() const { return handler_; }
  // The host object is gone (it will not be unbound again).
  void Detach() { instance_ = 0; }

 private:
  TKind kind_;
  uint32_t instance_;  // handle of the host object
  std::string eventName_;
  TrvsProcVariable* handler_;
};

// The setter of an event member: binds the procedure named by the value, or
// clears the event for nil (the text "0").
Variant BindEventMember(TrvsCall& call, int adapterKind);

// ---------------------------------------------------------------- catalog
// Fills root with the children Functions, Classes, Types, Variables and
// Constants for the code editor (items of the script's own symbols).
void BuildSymbolCatalog(TrvsScript& script, TrvsXMLItem& root, bool functionsOnly);
// Appends to root one item per member of every class of the script whose
// class is `className` or one of its ancestors.
void BuildClassMembers(TrvsScript& script, const std::string& className, TrvsXMLItem& root);
// The catalog as indented lines of text (what `rvl script --catalog` prints).
std::string CatalogText(const TrvsXMLItem& root);
