/*
 * Turns the class registry into script classes. AddRegistryClasses adds the library's constants
 * once and then passes every registry class to AddClassOf, which registers a class's parents
 * before the class itself, so an ancestor's script class exists before a descendant names it. Each
 * registered property becomes a script property whose handlers hold the TrvlPropInfo pointer and
 * call its getter or setter on the call's self object. Object values are checked against the
 * declared class, and colour values pass through TemplateColor and ScriptColor. Classes already in
 * the script are returned untouched, so repeated calls add nothing twice.
 */
#include "rvlScriptClasses.h"

#include <cmath>

#include "rvlBand.h"
#include "rvlClass.h"
#include "rvlClassBuilder.h"
#include "rvlClassRegistry.h"
#include "rvs_script.h"

namespace {

TrvlPersistent& Target(TrvsCall& call) { return ScriptSelf<TrvlPersistent>(call); }

std::string JoinNames(const TrvlEnumInfo& info) {
  std::string names;
  for (const std::string& n : info.names) names += (names.empty() ? "" : ",") + n;
  return names;
}

// The script type of a property: its class for objects, its enumeration or
// set type, otherwise the plain type its value travels as.
std::string ScriptTypeName(TrvsScript& script, const TrvlPropInfo& prop) {
  // Enumeration and set types are added to the script the first time a property uses them. An
  // enumeration property without value names is typed Integer.
  switch (prop.kind) {
    case TrvlPropKind::pkObject:
    case TrvlPropKind::pkReference: return prop.objectClass;
    case TrvlPropKind::pkEnum:
      if (prop.enumInfo && !script.FindLocal(prop.enumInfo->typeName))
        script.AddEnum(prop.enumInfo->typeName, JoinNames(*prop.enumInfo));
      return prop.enumInfo ? prop.enumInfo->typeName : "Integer";
    case TrvlPropKind::pkSet:
      if (prop.enumInfo && !script.FindLocal(prop.typeName)) script.AddEnumSet(prop.typeName, JoinNames(*prop.enumInfo));
      return prop.typeName;
    case TrvlPropKind::pkBoolean: return "Boolean";
    case TrvlPropKind::pkFloat: return prop.typeName == "TDateTime" ? "TDateTime" : "Extended";
    case TrvlPropKind::pkVariant: return "Variant";
    case TrvlPropKind::pkInteger:
    case TrvlPropKind::pkChar:
    case TrvlPropKind::pkColor: return "Integer";
    default: return "String";
  }
}

void AddProperty(TrvsScript& script, TrvsClassVariable& cls, const TrvlPropInfo* prop) {
  // Callback properties and properties without a getter are left out entirely. Without a setter,
  // set stays empty when the property is added.
  if (prop->kind == TrvlPropKind::pkCallback) return;
  std::string type = ScriptTypeName(script, *prop);
  TrvsMethodHandler get, set;
  if (prop->kind == TrvlPropKind::pkObject || prop->kind == TrvlPropKind::pkReference) {
    if (!prop->getObject) return;
    get = [prop](TrvsCall& c) { return ObjectToVariant(prop->getObject(Target(c))); };
    if (prop->setObject)
      set = [prop](TrvsCall& c) {
        TrvsObject* value = VariantToObject(c.Value);
        auto* persistent = dynamic_cast<TrvlPersistent*>(value);
        // nil passes through as a null object; anything else must be a TrvlPersistent of the
        // declared class or a descendant.
        if (value && (!persistent || !persistent->InheritsFrom(prop->objectClass)))
          throw EScriptError("'" + prop->name + "' takes an object of class " + prop->objectClass);
        prop->setObject(Target(c), persistent);
        return Variant();
      };
  } else if (prop->kind == TrvlPropKind::pkColor) {
    if (!prop->get) return;
    // Colours are stored in template form and handed to scripts in script form, so system colours
    // compare equal to the script's constants.
    get = [prop](TrvsCall& c) { return Variant(ScriptColor(prop->get(Target(c)).AsInt64())); };
    if (prop->set)
      set = [prop](TrvsCall& c) {
        prop->set(Target(c), Variant(static_cast<int64_t>(TemplateColor(c.Value.AsInt64()))));
        return Variant();
      };
  } else {
    if (!prop->get) return;
    get = [prop](TrvsCall& c) { return prop->get(Target(c)); };
    if (prop->set)
      set = [prop](TrvsCall& c) {
        prop->set(Target(c), c.Value);
        return Variant();
      };
  }
  cls.AddProperty(prop->name, type, std::move(get), std::move(set));
}

TrvsClassVariable* AddClassOf(TrvsScript& script, const TrvlClassInfo& info) {
  if (auto* existing = script.FindClass(info.Name())) return existing;
  std::string ancestor = info.Parent() ? info.Parent()->Name() : "TObject";
  if (info.Name() == "TrvlComponent") ancestor = "TComponent";  // Create(AOwner) comes from there
  // Items of the report's collections (variables, styles) are collection items.
  if (info.Name() == "TrvlVariable" || info.Name() == "TrvlStyleItem") ancestor = "TCollectionItem";
  // Parents come first, so AddClass finds the ancestor. The recursion ends at the root or at a
  // class already present.
  if (info.Parent()) AddClassOf(script, *info.Parent());
  TrvsClassVariable* cls = script.AddClass(info.Name(), ancestor);
  if (!cls) return nullptr;
  // The factory holds a reference to info, so the registry entry has to outlive the script class.
  if (info.CanCreate())
    cls->Factory = [&info](TrvsCall& c) -> TrvsObject* {
      // Create(AOwner): a component made with an owner belongs to it.
      auto* owner = c.Args.empty() ? nullptr : dynamic_cast<TrvlComponent*>(VariantToObject(c.Args[0]));
      TrvlComponent* made = info.Create(owner);
      if (!made) throw EScriptError("Class " + info.Name() + " cannot be created by a script");
      // Only an object made without an owner is marked ScriptOwned.
      made->ScriptOwned = !owner;
      return made;
    };
  // Only the properties this class declares or redeclares; the rest come
  // from the ancestor's script class.
  for (const TrvlPropInfo* prop : info.Properties()) {
    // Compared by pointer: a property the parent resolves to the very same TrvlPropInfo is
    // inherited, and a redeclared one is added here.
    const TrvlPropInfo* inherited = info.Parent() ? info.Parent()->FindProperty(prop->name) : nullptr;
    if (inherited != prop) AddProperty(script, *cls, prop);
  }
  for (const TrvlScriptMember& m : info.ScriptMembers()) {
    if (m.isProperty) cls->AddProperty(m.declaration, m.typeName, m.handler, m.setter);
    else cls->AddMethod(script, m.declaration, m.handler);
  }
  return cls;
}

void AddConstants(TrvsScript& script) {
  if (script.FindLocal("rv1cm")) return;
  const std::pair<const char*, double> units[] = {{"rv01cm", rv01cm}, {"rv1cm", rv1cm},       {"rv01in", rv01in},
                                                  {"rv1in", rv1in},   {"rv1CharX", rv1CharX}, {"rv1CharY", rv1CharY}};
  for (const auto& [name, value] : units) script.AddConst(name, "Extended", Variant(value));
  const std::pair<const char*, int64_t> ints[] = {
      {"clTransparent", clTransparent}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}};
  for (const auto& [name, value] : ints) script.AddConst(name, "Integer", Variant(value));
}

}  // namespace

// Scripts write a system colour as FF000000 + index (clBtnFace is FF00000F
// as a 32-bit Integer); templates keep it as 80000000 + index. Colour
// properties translate between the two, so Color := clBtnFace stores what
// the designer stores and reading it back compares equal to clBtnFace.
int32_t TemplateColor(int64_t scriptValue) {
  // Example: clBtnFace from a script, FF00000F (or -16777201 as a 64-bit value), becomes 8000000F.
  // Only the low byte of the index is kept, and values without FF in the top byte are returned
  // unchanged.
  auto v = static_cast<uint32_t>(scriptValue);
  if ((v & 0xFF000000u) == 0xFF000000u) v = 0x80000000u | (v & 0xFFu);
  return static_cast<int32_t>(v);
}
int64_t ScriptColor(int64_t templateValue) {
  // The reverse: 8000000F becomes FF00000F, returned sign-extended as -16777201 so it equals the
  // script's 32-bit constant.
  auto v = static_cast<uint32_t>(templateValue);
  if ((v & 0xFF000000u) == 0x80000000u) v = 0xFF000000u | (v & 0xFFu);
  return static_cast<int32_t>(v);
}

void AddRegistryClasses(TrvsScript& script) {
  AddConstants(script);
  for (const TrvlClassInfo* info : TrvlClassRegistry::Instance().Classes()) AddClassOf(script, *info);
}

void AddReportLibrary(TrvsScript& script) {
  // The modules are put in the list before AddRTTI runs, so it finds the report's own among them.
  RegisterReportScriptModules();
  script.AddRTTI();
}
