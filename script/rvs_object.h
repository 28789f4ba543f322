#pragma once
// Host objects as scripts hold them: 32-bit handles in a process-wide table.
#include <cstdint>
#include <string>

#include "rvs_variant.h"

class TrvsCustomEvent;

// Host objects reach scripts as 32-bit handles. An object derived from
// TrvsObject gets a handle on first use; its destructor retires the handle so
// a script holding it gets an error instead of a dangling pointer.
class TrvsObject {
 public:
  TrvsObject() = default;
  TrvsObject(const TrvsObject&) = delete;
  TrvsObject& operator=(const TrvsObject&) = delete;
  virtual ~TrvsObject();
  // The registered class name this object answers to (must be registered with AddClass).
  virtual std::string ScriptClassName() const { return "TObject"; }
  uint32_t Handle();
  // The handle if one was handed out, else 0 (never creates one).
  uint32_t HandleIfAny() const { return handle_; }
  // Created by a script constructor: the script's Free deletes it.
  bool ScriptOwned = false;
  // What a script's Free does: deletes what the script built and leaves the
  // program's own objects (the application, the engine) alone. Objects that
  // live in a tree override it to leave their parent and go with their children.
  virtual void ScriptFree();
  // Makes `adapter` the handler of the event `name` (nullptr clears it);
  // false when the object has no such event. The object does not own the
  // adapter; an adapter detaches itself when it is freed.
  virtual bool BindEvent(const std::string& name, TrvsCustomEvent* adapter);

 private:
  uint32_t handle_ = 0;
};

// The handle of an object (0 for none) and back. LookupObject gives nullptr for
// 0 and raises EScriptError for a handle that names no living object.
Variant ObjectToVariant(TrvsObject* obj);
TrvsObject* LookupObject(uint32_t handle);
TrvsObject* VariantToObject(const Variant& v);

