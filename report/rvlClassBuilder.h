#pragma once
// Helpers for registration units: declare a class's published properties from
// its accessors. Getters and setters may be member functions or lambdas taking
// the class; a property without a setter is read-only.
//
//   TrvlClassBuilder<TrvlMemoView> b(registry.Register("TrvlMemoView", "TrvlView", factory));
//   b.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
//   b.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "rvlClassRegistry.h"
#include "rvs_exception.h"

// The object a script called a member of, as the member's class; a nil or
// foreign object is a script error.
template <class C>
C& ScriptSelf(TrvsCall& call) {
  auto* obj = dynamic_cast<C*>(call.Object());
  if (!obj) throw EScriptError("Access to '" + call.Method->Name + "' of a nil object");
  return *obj;
}

// Getter and setter of a plain data member, for the builder's slots:
//   b.Boolean("Stretched", Get(&TrvlBand::Stretched), Put(&TrvlBand::Stretched));
template <class C, class T>
auto Get(T C::*field) {
  return [field](const C& c) { return c.*field; };
}
template <class C, class T>
auto Put(T C::*field) {
  return [field](C& c, T v) { c.*field = v; };
}

template <class C>
class TrvlClassBuilder {
 public:
  explicit TrvlClassBuilder(TrvlClassInfo& info) : info_(info) {}
  TrvlClassInfo& Info() { return info_; }

  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Integer(std::string name, G get, S set = nullptr, std::string typeName = "Integer") {
    return Scalar<int64_t>(std::move(name), TrvlPropKind::pkInteger, std::move(typeName), get, set,
                           [](const Variant& v) { return v.AsInt64(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Color(std::string name, G get, S set = nullptr) {
    return Scalar<int64_t>(std::move(name), TrvlPropKind::pkColor, "TColor", get, set,
                           [](const Variant& v) { return v.AsInt64(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Char(std::string name, G get, S set = nullptr) {
    return Scalar<int64_t>(std::move(name), TrvlPropKind::pkChar, "Char", get, set,
                           [](const Variant& v) { return v.AsInt64(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Float(std::string name, G get, S set = nullptr, std::string typeName = "Extended") {
    return Scalar<double>(std::move(name), TrvlPropKind::pkFloat, std::move(typeName), get, set,
                          [](const Variant& v) { return v.AsDouble(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Boolean(std::string name, G get, S set = nullptr) {
    TrvlPropInfo& p = Scalar<bool>(std::move(name), TrvlPropKind::pkBoolean, "Boolean", get, set,
                                   [](const Variant& v) { return v.AsBoolean(); });
    p.enumInfo = BooleanNames();
    return p;
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& String(std::string name, G get, S set = nullptr, std::string typeName = "String") {
    return Scalar<std::string>(std::move(name), TrvlPropKind::pkString, std::move(typeName), get, set,
                               [](const Variant& v) { return v.AsString(); });
  }
  // A script event: the name of a script procedure, stored like a string.
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Event(std::string name, G get, S set = nullptr, std::string typeName = "TNotifyEvent") {
    return Scalar<std::string>(std::move(name), TrvlPropKind::pkEvent, std::move(typeName), get, set,
                               [](const Variant& v) { return v.AsString(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& VariantProp(std::string name, G get, S set = nullptr) {
    return Scalar<Variant>(std::move(name), TrvlPropKind::pkVariant, "Variant", get, set,
                           [](const Variant& v) { return v; });
  }
  // A list of strings, accessed as its text (lines joined with CR LF).
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Strings(std::string name, G get, S set = nullptr, std::string typeName = "TStrings") {
    return Scalar<std::string>(std::move(name), TrvlPropKind::pkStrings, std::move(typeName), get, set,
                               [](const Variant& v) { return v.AsString(); });
  }
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Enum(std::string name, const TrvlEnumInfo& names, G get, S set = nullptr) {
    TrvlPropInfo& p = Scalar<int64_t>(std::move(name), TrvlPropKind::pkEnum, names.typeName, get, set,
                                      [](const Variant& v) { return v.AsInt64(); });
    p.enumInfo = &names;
    return p;
  }
  // A set: getter and setter take the bit mask.
  template <class G, class S = std::nullptr_t>
  TrvlPropInfo& Set(std::string name, std::string typeName, const TrvlEnumInfo& elements, G get, S set = nullptr) {
    TrvlPropInfo& p = Scalar<int64_t>(std::move(name), TrvlPropKind::pkSet, std::move(typeName), get, set,
                                      [](const Variant& v) { return v.AsInt64(); });
    p.enumInfo = &elements;
    return p;
  }
  // An owned nested object; `get` returns a reference or pointer to it.
  template <class G>
  TrvlPropInfo& Object(std::string name, std::string className, G get) {
    TrvlPropInfo p;
    p.name = std::move(name);
    p.kind = TrvlPropKind::pkObject;
    p.typeName = className;
    p.objectClass = std::move(className);
    p.getObject = [get](const TrvlPersistent& o) -> TrvlPersistent* {
      return Ptr(std::invoke(get, const_cast<C&>(static_cast<const C&>(o))));
    };
    return info_.AddProperty(std::move(p));
  }
  // A reference to another object of class `className` (or a descendant).
  template <class T, class G, class S = std::nullptr_t>
  TrvlPropInfo& Reference(std::string name, std::string className, G get, S set = nullptr) {
    TrvlPropInfo p;
    p.name = std::move(name);
    p.kind = TrvlPropKind::pkReference;
    p.typeName = className;
    p.objectClass = std::move(className);
    p.getObject = [get](const TrvlPersistent& o) -> TrvlPersistent* {
      return std::invoke(get, static_cast<const C&>(o));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      p.setObject = [set](TrvlPersistent& o, TrvlPersistent* v) {
        std::invoke(set, static_cast<C&>(o), dynamic_cast<T*>(v));
      };
    return info_.AddProperty(std::move(p));
  }
  // A host callback: listed for the script engine, never stored.
  TrvlPropInfo& Callback(std::string name, std::string typeName) {
    TrvlPropInfo p;
    p.name = std::move(name);
    p.kind = TrvlPropKind::pkCallback;
    p.typeName = std::move(typeName);
    p.stored = [](const TrvlPersistent&) { return false; };
    return info_.AddProperty(std::move(p));
  }

  // A method scripts call: fn(C&, TrvsCall&) returns the result (a Variant).
  template <class F>
  void Method(std::string declaration, F fn) {
    info_.AddMethod(std::move(declaration), [fn](TrvsCall& c) { return Variant(fn(ScriptSelf<C>(c), c)); });
  }
  // A procedure scripts call: fn(C&, TrvsCall&) returns nothing.
  template <class F>
  void Procedure(std::string declaration, F fn) {
    info_.AddMethod(std::move(declaration), [fn](TrvsCall& c) {
      fn(ScriptSelf<C>(c), c);
      return Variant();
    });
  }
  // A property only scripts see: get(const C&) and set(C&, const Variant&).
  template <class G, class S>
  void ScriptProperty(std::string name, std::string typeName, G get, S set) {
    info_.AddScriptProperty(
        std::move(name), std::move(typeName), [get](TrvsCall& c) { return Variant(get(ScriptSelf<C>(c))); },
        [set](TrvsCall& c) {
          set(ScriptSelf<C>(c), c.Value);
          return Variant();
        });
  }

 private:
  template <class T>
  static TrvlPersistent* Ptr(T& obj) { return &obj; }
  template <class T>
  static TrvlPersistent* Ptr(T* obj) { return obj; }

  template <class V, class G, class S, class Conv>
  TrvlPropInfo& Scalar(std::string name, TrvlPropKind kind, std::string typeName, G get, S set, Conv conv) {
    TrvlPropInfo p;
    p.name = std::move(name);
    p.kind = kind;
    p.typeName = std::move(typeName);
    p.get = [get](const TrvlPersistent& o) { return Variant(static_cast<V>(std::invoke(get, static_cast<const C&>(o)))); };
    if constexpr (!std::is_null_pointer_v<S>)
      p.set = [set, conv](TrvlPersistent& o, const Variant& v) { std::invoke(set, static_cast<C&>(o), conv(v)); };
    return info_.AddProperty(std::move(p));
  }

  static const TrvlEnumInfo* BooleanNames() {
    static const TrvlEnumInfo names{"Boolean", {"False", "True"}};
    return &names;
  }

  TrvlClassInfo& info_;
};
