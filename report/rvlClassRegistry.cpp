/*
 * Implements lookups in the class registry. The registry singleton owns classes and enumerations
 * through unique_ptr and indexes classes by name without regard to case. A generation counter
 * rises on each new registration, each removal and each Clear, and objects compare it against
 * their cached class entry to know when the entry may be stale. A class entry keeps only its own
 * properties and lazily merges them with its parent's list into a flat vector plus a name map.
 * That merge is redone once the class or its direct parent gains a property. Inheritance checks
 * walk the parent chain.
 */
#include "rvlClassRegistry.h"
#include "rvs_unicode.h"

#include <algorithm>
#include <cstring>

#include "rvlUnicodeUtils.h"
#include "rvs_exception.h"

const TrvlClassInfo* TrvlPersistent::ClassInfo() const {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  // The object's cached generation starts at 0 and the registry's at 1, so the first call always
  // resolves. After that, any Register, Unregister or Clear forces a fresh lookup, so no stale
  // entry is returned.
  if (classInfoGeneration_ != registry.Generation()) {
    // New objects of a class (and their fonts and frames) come in runs: the
    // last entries found are kept by name, so that they cost a comparison
    // of the name instead of hashing it into the registry.
    struct Recent {
      char name[48];
      size_t size = 0;
      const TrvlClassInfo* info = nullptr;
      uint64_t generation = 0;
    };
    thread_local Recent recent[8];
    std::string_view name = ClassName();
    // Names longer than the 48-byte buffer bypass the slot cache, and so do empty names, which
    // would have no last character to index with.
    if (name.empty() || name.size() > sizeof(Recent::name)) {
      classInfo_ = registry.Find(name);
    } else {
      // The slot mixes length and last byte. For example, "TFont" gives 5 + 't' (116) = 121, and
      // 121 & 7 = 1, so it uses slot 1. Two names sharing a slot simply evict each other.
      Recent& r = recent[(name.size() + static_cast<unsigned char>(name.back())) & 7];
      // A slot is trusted only if it was filled under the current generation and holds the same
      // bytes; otherwise it is refilled. A failed Find is cached as null too.
      if (r.generation != registry.Generation() || r.size != name.size() ||
          std::memcmp(r.name, name.data(), name.size()) != 0) {
        std::memcpy(r.name, name.data(), name.size());
        r.size = name.size();
        r.info = registry.Find(name);
        r.generation = registry.Generation();
      }
      classInfo_ = r.info;
    }
    classInfoGeneration_ = registry.Generation();
  }
  return classInfo_;
}

bool TrvlPersistent::InheritsFrom(std::string_view className) const {
  const TrvlClassInfo* info = ClassInfo();
  return info && info->InheritsFrom(className);
}

// Linear scan comparing names with case folded; the first match wins, so duplicate names resolve
// to the lower ordinal.
int TrvlEnumInfo::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < names.size(); ++i)
    if (SameTextFolded(names[i], name)) return static_cast<int>(i);
  return -1;
}

bool TrvlPropInfo::IsOrdinal() const {
  // Booleans and sets count as ordinal alongside integers, chars, colours and enums, since all are
  // held as integer values.
  switch (kind) {
    case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
    case TrvlPropKind::pkEnum: case TrvlPropKind::pkBoolean: case TrvlPropKind::pkSet:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- TrvlClassInfo

void TrvlClassInfo::AddMethod(std::string declaration, TrvsMethodHandler handler) {
  // Script members are appended as given, with no check for duplicate declarations, and they do
  // not affect the merged property list.
  TrvlScriptMember m;
  m.declaration = std::move(declaration);
  m.handler = std::move(handler);
  members_.push_back(std::move(m));
}

void TrvlClassInfo::AddScriptProperty(std::string name, std::string typeName, TrvsMethodHandler getter,
                                      TrvsMethodHandler setter) {
  TrvlScriptMember m;
  m.isProperty = true;
  m.declaration = std::move(name);
  m.typeName = std::move(typeName);
  m.handler = std::move(getter);
  m.setter = std::move(setter);
  members_.push_back(std::move(m));
}

bool TrvlClassInfo::InheritsFrom(const TrvlClassInfo* other) const {
  // Compares entries by identity along the parent chain, so a class inherits from itself and a
  // null argument never matches.
  for (const TrvlClassInfo* c = this; c; c = c->parent_)
    if (c == other) return true;
  return false;
}

bool TrvlClassInfo::InheritsFrom(std::string_view className) const {
  for (const TrvlClassInfo* c = this; c; c = c->parent_)
    if (SameTextFolded(c->name_, className)) return true;
  return false;
}

TrvlPropInfo& TrvlClassInfo::AddProperty(TrvlPropInfo info) {
  // Clearing built_ makes the next Properties call on this class, and on any direct child, rebuild
  // the merged list.
  own_.push_back(std::make_unique<TrvlPropInfo>(std::move(info)));
  built_ = false;
  return *own_.back();
}

// Base class first; a redeclared name takes the slot of the base declaration.
void TrvlClassInfo::Build() const {
  // The parent's list is copied first, which builds it recursively if needed. Own properties then
  // either replace a same-named slot or are appended, so all_ holds each folded name at most once.
  all_.clear();
  byName_.clear();
  if (parent_) all_ = parent_->Properties();
  for (const auto& p : own_) {
    auto same = std::find_if(all_.begin(), all_.end(), [&](const TrvlPropInfo* q) { return SameTextFolded(q->name, p->name); });
    // If own_ has two properties of the same name, the later one ends up in the slot.
    if (same != all_.end()) *same = p.get();
    else all_.push_back(p.get());
  }
  for (const TrvlPropInfo* p : all_) byName_.emplace(p->name, p);
  built_ = true;
}

const std::vector<const TrvlPropInfo*>& TrvlClassInfo::Properties() const {
  // A child rebuilds when its direct parent is unbuilt, so a property added to the parent after
  // the child was built still appears.
  if (!built_ || (parent_ && !parent_->built_)) Build();
  return all_;
}

const TrvlPropInfo* TrvlClassInfo::FindProperty(std::string_view name) const {
  // Called for its side effect of building byName_ before the lookup.
  Properties();
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// ------------------------------------------------------------ TrvlClassRegistry

TrvlClassRegistry& TrvlClassRegistry::Instance() {
  // Function-local static, constructed on first use.
  static TrvlClassRegistry registry;
  return registry;
}

TrvlClassInfo& TrvlClassRegistry::Register(const std::string& name, std::string_view parent,
                                           TrvlClassInfo::Factory factory) {
  // Re-registering an existing name returns the existing entry unchanged: the parent and factory
  // given are ignored and the generation does not move.
  auto it = byName_.find(std::string_view(name));
  if (it != byName_.end()) return *it->second;
  const TrvlClassInfo* base = nullptr;
  if (!parent.empty()) {
    base = Find(parent);
    // Parents must be registered before their children; otherwise registration throws and nothing
    // is added.
    if (!base) throw Exception("Class " + name + ": parent class " + std::string(parent) + " is not registered");
  }
  classes_.push_back(std::make_unique<TrvlClassInfo>(name, base, std::move(factory)));
  byName_[name] = classes_.back().get();
  ++generation_;
  return *classes_.back();
}

void TrvlClassRegistry::Unregister(std::string_view name) {
  // Unknown names are ignored. Removing a class that is still the direct parent of another throws
  // before anything changes.
  const TrvlClassInfo* info = Find(name);
  if (!info) return;
  for (const auto& c : classes_)
    if (c->Parent() == info) throw Exception("Class " + info->Name() + " still has registered descendants");
  // The name map entry is erased while info is still alive, because erasing from classes_ destroys
  // the entry whose Name() is used here.
  byName_.erase(info->Name());
  ++generation_;
  classes_.erase(std::find_if(classes_.begin(), classes_.end(), [&](const auto& c) { return c.get() == info; }));
}

const TrvlClassInfo* TrvlClassRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TrvlClassInfo*> TrvlClassRegistry::Classes() const {
  std::vector<const TrvlClassInfo*> out;
  for (const auto& c : classes_) out.push_back(c.get());
  return out;
}

const TrvlEnumInfo& TrvlClassRegistry::RegisterEnum(const std::string& typeName, std::vector<std::string> names) {
  // The first registration of a type name wins; names passed later are discarded and the existing
  // entry is returned.
  if (const TrvlEnumInfo* e = FindEnum(typeName)) return *e;
  enums_.push_back(std::make_unique<TrvlEnumInfo>(TrvlEnumInfo{typeName, std::move(names)}));
  return *enums_.back();
}

const TrvlEnumInfo* TrvlClassRegistry::FindEnum(std::string_view typeName) const {
  for (const auto& e : enums_)
    if (SameTextFolded(e->typeName, typeName)) return e.get();
  return nullptr;
}

void TrvlClassRegistry::Clear() {
  // Bumping the generation makes every object drop its cached class pointer, which would otherwise
  // point into the destroyed entries.
  ++generation_;
  byName_.clear();
  classes_.clear();
  enums_.clear();
}
