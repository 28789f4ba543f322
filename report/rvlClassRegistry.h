#pragma once
// The one registry of storable and scriptable classes. For every class it
// holds the class name (as in templates), the parent class, a factory, the
// published properties in declaration order (base class first), each with its
// kind, type name as scripts write it, declared default, stored-condition, getter and
// setter, and the methods and script-only properties scripts call. The
// template serializer, the script engine's host classes and the designer's
// inspector all read it; no other place lists a class's members.
//
// It is filled by RegisterAll() at start-up and emptied at shut-down; classes
// are looked up by name ignoring case.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rvs_script.h"
#include "rvs_variant.h"

class TrvlClassInfo;
class TrvlComponent;

// Base of everything the registry describes: components and the nested
// persistent objects they own (font, frame, options). Each is also a script
// host object: scripts reach it by handle, and destroying it retires the
// handle, so a script holding a deleted object gets an error.
class TrvlPersistent : public TrvsObject {
 public:
  TrvlPersistent() = default;
  TrvlPersistent(const TrvlPersistent&) : TrvsObject() {}
  TrvlPersistent& operator=(const TrvlPersistent&) { return *this; }
  ~TrvlPersistent() override = default;
  // The registered class name, e.g. "TrvlMemoView", "TFont".
  virtual std::string_view ClassName() const = 0;
  std::string ScriptClassName() const override { return std::string(ClassName()); }
  // The registry entry of ClassName(), or null when it is not registered.
  // Cached per object until the registry changes.
  const TrvlClassInfo* ClassInfo() const;
  bool InheritsFrom(std::string_view className) const;

 private:
  mutable const TrvlClassInfo* classInfo_ = nullptr;
  mutable uint64_t classInfoGeneration_ = 0;
};

// Hash and equality of names ignoring ASCII case, for lookups that must not
// allocate (names of classes and properties are ASCII).
struct TrvlNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept {
    size_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return h;
  }
};
struct TrvlNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x != y && !(((x | 0x20) == (y | 0x20)) && (x | 0x20) >= 'a' && (x | 0x20) <= 'z')) return false;
    }
    return true;
  }
};

enum class TrvlPropKind {
  pkInteger,      // 32-bit integer
  pkChar,         // one character, stored as its code
  pkColor,        // 32-bit colour value
  pkEnum,         // enumeration: value names in TrvlEnumInfo
  pkBoolean,      // enumeration False/True
  pkSet,          // bit mask: element names in TrvlEnumInfo
  pkFloat,        // double
  pkString,       // UTF-8 text
  pkVariant,      // any Variant
  pkReference,    // non-owning reference to another object (by name in files)
  pkObject,       // owned nested persistent object (font, frame, options)
  pkStrings,      // list of 8-bit strings, read and written as its text
  pkWideStrings,  // TWideStrings; not written by the generic rule
  pkEvent,        // script event: the name of a script procedure (stored)
  pkCallback,     // host program callback (never stored)
};

// Value names of an enumeration, or element names of a set.
struct TrvlEnumInfo {
  std::string typeName;            // e.g. "TrvlHAlign", "TrvlFrameTypes"
  std::vector<std::string> names;  // ordinal order; bit n of a set is names[n]
  // Ordinal of a name ignoring case, or -1.
  int IndexOf(std::string_view name) const;
};

using TrvlGetter = std::function<Variant(const TrvlPersistent&)>;
using TrvlSetter = std::function<void(TrvlPersistent&, const Variant&)>;
using TrvlObjectGetter = std::function<TrvlPersistent*(const TrvlPersistent&)>;
using TrvlObjectSetter = std::function<void(TrvlPersistent&, TrvlPersistent*)>;
using TrvlStoredFn = std::function<bool(const TrvlPersistent&)>;

struct TrvlPropInfo {
  std::string name;
  TrvlPropKind kind = TrvlPropKind::pkInteger;
  std::string typeName;                   // as scripts write it: "Extended", "Boolean", "TColor", "TFont"
  const TrvlEnumInfo* enumInfo = nullptr;  // pkEnum, pkBoolean, pkSet
  bool hasDefault = false;                // declared default (ordinal kinds)
  int64_t defaultValue = 0;
  TrvlStoredFn stored;                    // null: always stored
  // Scalar kinds, events, strings and string lists (as their text): the value
  // as a Variant. For sets the bit mask, for enumerations the ordinal.
  TrvlGetter get;
  TrvlSetter set;                         // null: read-only
  // pkObject and pkReference: the object; the setter only for references.
  TrvlObjectGetter getObject;
  TrvlObjectSetter setObject;
  std::string objectClass;                // class of the nested object / referenced object

  bool ReadOnly() const {
    return kind == TrvlPropKind::pkObject ? !getObject : kind == TrvlPropKind::pkReference ? !setObject : !set;
  }
  bool IsStored(const TrvlPersistent& obj) const { return !stored || stored(obj); }
  bool IsOrdinal() const;

  TrvlPropInfo& Default(int64_t value) {
    hasDefault = true;
    defaultValue = value;
    return *this;
  }
  TrvlPropInfo& StoredIf(TrvlStoredFn fn) {
    stored = std::move(fn);
    return *this;
  }
};

// A member only scripts see: a method, declared in Pascal syntax as
// TrvsScript::AddMethod takes it, or a property that is not persistent state
// (never stored, not in the inspector), with handlers over the script call.
struct TrvlScriptMember {
  bool isProperty = false;
  std::string declaration;   // method: "function Calc(const Expr: String): Variant"; property: its name
  std::string typeName;      // property type
  TrvsMethodHandler handler;  // the method, or the property's getter
  TrvsMethodHandler setter;   // property setter; null: read-only
};

class TrvlClassInfo {
 public:
  using Factory = std::function<TrvlComponent*(TrvlComponent* owner)>;

  TrvlClassInfo(std::string name, const TrvlClassInfo* parent, Factory factory)
      : name_(std::move(name)), parent_(parent), factory_(std::move(factory)) {}

  const std::string& Name() const { return name_; }
  const TrvlClassInfo* Parent() const { return parent_; }
  bool InheritsFrom(const TrvlClassInfo* other) const;
  bool InheritsFrom(std::string_view className) const;
  // Creates an instance with `owner` as its parent; null for classes without
  // a factory (abstract classes, nested persistent objects).
  TrvlComponent* Create(TrvlComponent* owner) const { return factory_ ? factory_(owner) : nullptr; }
  bool CanCreate() const { return static_cast<bool>(factory_); }

  // Declares a published property of this class. A name that a base class
  // already publishes is redeclared in place (new default, new accessors).
  TrvlPropInfo& AddProperty(TrvlPropInfo info);
  // Published properties, base class first, in declaration order.
  const std::vector<const TrvlPropInfo*>& Properties() const;
  // A published property by name ignoring case, or null.
  const TrvlPropInfo* FindProperty(std::string_view name) const;

  // Members scripts call beside the published properties; this class's own,
  // in declaration order (a script class inherits its ancestors').
  void AddMethod(std::string declaration, TrvsMethodHandler handler);
  void AddScriptProperty(std::string name, std::string typeName, TrvsMethodHandler getter,
                         TrvsMethodHandler setter = nullptr);
  const std::vector<TrvlScriptMember>& ScriptMembers() const { return members_; }

 private:
  void Build() const;

  std::string name_;
  const TrvlClassInfo* parent_;
  Factory factory_;
  std::vector<std::unique_ptr<TrvlPropInfo>> own_;
  std::vector<TrvlScriptMember> members_;
  mutable bool built_ = false;
  mutable std::vector<const TrvlPropInfo*> all_;
  mutable std::unordered_map<std::string, const TrvlPropInfo*, TrvlNameHash, TrvlNameEqual> byName_;
};

class TrvlClassRegistry {
 public:
  static TrvlClassRegistry& Instance();

  // Registers a class; the parent must be registered already (or empty for a
  // root). Registering a name again replaces nothing and returns the entry.
  TrvlClassInfo& Register(const std::string& name, std::string_view parent, TrvlClassInfo::Factory factory = {});
  void Unregister(std::string_view name);
  const TrvlClassInfo* Find(std::string_view name) const;
  // Registration order.
  std::vector<const TrvlClassInfo*> Classes() const;

  const TrvlEnumInfo& RegisterEnum(const std::string& typeName, std::vector<std::string> names);
  const TrvlEnumInfo* FindEnum(std::string_view typeName) const;

  // Empties the registry (shut-down, test fixtures).
  void Clear();
  // Changes whenever a class is registered or removed.
  uint64_t Generation() const { return generation_; }

 private:
  std::vector<std::unique_ptr<TrvlClassInfo>> classes_;
  std::unordered_map<std::string, TrvlClassInfo*, TrvlNameHash, TrvlNameEqual> byName_;
  uint64_t generation_ = 1;
  std::vector<std::unique_ptr<TrvlEnumInfo>> enums_;
};


// Fills the registry with every class of the library; called once at start-up.
void RegisterAll();
// Empties it again at shut-down.
void UnregisterAll();
