#include "rvlXMLSerializer.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

#include "rvlCodePage.h"
#include "rvlRes.h"
#include "rvs_hex.h"
#include "rvlUnicodeUtils.h"
#include "rvlXML.h"
#include "rvlXMLValues.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
// Texts of the error lines, from the localized string table.
std::string CantFindClassText() { return TrvlResources::Instance().Get("xrCantFindClass"); }
std::string DuplicateNameText() { return TrvlResources::Instance().Get("prDupl"); }

// Keywords and object names compared ignoring case.
bool SameText(std::string_view a, std::string_view b) { return SameTextFolded(a, b); }
bool SameAscii(std::string_view a, std::string_view b) { return TrvlNameEqual()(a, b); }

uint32_t Crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A decimal integer of at most 32 bits; anything else is a conversion error.
size_t CountItems(const TrvlXMLItem& item) {
  size_t n = static_cast<size_t>(item.Count());
  for (int i = 0; i < item.Count(); ++i) n += CountItems(*item.Items(i));
  return n;
}

// The text between the quotes of an attribute, as it stands: " NAME=\"" in
// " " + text, ignoring ASCII case.
std::string_view RawAttribute(std::string_view text, std::string_view name) {
  const size_t need = name.size() + 2;
  for (size_t p = 0; p + need <= text.size(); ++p) {
    if ((p > 0 && text[p - 1] != ' ') || text[p + name.size()] != '=' || text[p + name.size() + 1] != '"') continue;
    if (!TrvlNameEqual()(text.substr(p, name.size()), name)) continue;
    size_t close = text.find('"', p + need);
    return close == std::string_view::npos ? std::string_view() : text.substr(p + need, close - p - need);
  }
  return {};
}

// Position of `c` in `text`, or text.size(). Most attribute texts are a few
// bytes: those are scanned in place, longer ones with memchr.
size_t FindByte(std::string_view text, size_t from, char c) {
  const size_t n = text.size();
  const size_t shortEnd = std::min(n, from + 24);
  for (size_t i = from; i < shortEnd; ++i)
    if (text[i] == c) return i;
  if (shortEnd == n) return n;
  const void* p = std::memchr(text.data() + shortEnd, c, n - shortEnd);
  return p ? static_cast<size_t>(static_cast<const char*>(p) - text.data()) : n;
}

// Equal bytes; names of attributes are short, so without a call.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The unescaped value; the text itself when it holds no reference.
// `lowBytes`: the text is code-page bytes (a legacy-header file), where a
// reference stands for one byte and keeps the low 8 bits of its code.
std::string_view Unescaped(std::string_view value, std::string& buffer, bool lowBytes = false) {
  if (FindByte(value, 0, '&') == value.size()) return value;
  buffer = UnescapeXMLText(value, TrvsXMLRefs::Files, lowBytes);
  return buffer;
}

// A float attribute: plain decimals directly, anything else (blanks,
// exponents, references) through TextToFloat.
double ReadFloat(std::string_view value, std::string& buffer) {
  double v = 0;
  if (ReadPlainDecimal(value, v)) return v;
  return TextToFloat(Unescaped(value, buffer));
}

int64_t ParseInt32(std::string_view text) {
  std::string_view t = text;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// The lines joined with CR LF as UTF-8, converted line by line: a surrogate
// pair never spans the break between two lines, so this is Utf16ToUtf8 of
// the joined text (unpaired surrogates as U+FFFD).
std::string JoinLines(const TWideStrings& lines) {
  std::string out;
  for (int k = 0; k < lines.Count(); ++k) {
    if (k > 0) out += "\r\n";
    AppendUtf16AsUtf8(out, lines.LineView(k));
  }
  return out;
}

std::string ObjectName(const TrvlPersistent* p) {
  auto* c = dynamic_cast<const TrvlComponent*>(p);
  return c ? c->Name() : std::string();
}

std::string Describe(const TrvlPersistent& object, const TrvlPropInfo& prop) {
  std::string owner = ObjectName(&object);
  return (owner.empty() ? std::string(object.ClassName()) : owner) + "." + prop.name;
}
}  // namespace

// -------------------------------------------------------------------- writing

void TrvlXMLSerializer::WriteComponent(TrvlComponent* object, bool saveChildren, bool forceClassNames,
                                       TrvlXMLItem* item) {
  if (item) {
    FillItem(*item, *object, true, saveChildren, forceClassNames);
    return;
  }
  TrvlXMLDocument doc;
  doc.Indented = true;
  FillItem(*doc.Root(), *object, true, saveChildren, forceClassNames);
  if (stream_) doc.SaveToStream(*stream_);
}

void TrvlXMLSerializer::FillItem(TrvlXMLItem& item, TrvlComponent& object, bool top, bool saveChildren,
                                 bool forceClassNames) {
  item.Name = !forceClassNames && object.FromAncestor ? "inherited" : std::string(object.ClassName());
  // Names are identifiers, written unescaped, in the file's code page like
  // every other string.
  item.Text = top ? std::string() : "Name=\"" + EncodeString(object.Name(), false) + "\"";
  item.Text += WriteProperties(object, "", nullptr);
  if (!saveChildren) return;
  for (TrvlComponent* child : object.Objects())
    FillItem(*item.Add(), *child, false, true, forceClassNames);
}

std::string TrvlXMLSerializer::WriteProperties(const TrvlPersistent& object, const std::string& prefix,
                                               const TrvlPersistent* ancestor) {
  const TrvlClassInfo* cls = object.ClassInfo();
  if (!cls) return {};
  auto* comp = const_cast<TrvlComponent*>(dynamic_cast<const TrvlComponent*>(&object));
  if (comp && !ancestor && OnGetAncestor && prefix.empty()) ancestor = OnGetAncestor(comp->Name());
  auto* ancComp = const_cast<TrvlComponent*>(dynamic_cast<const TrvlComponent*>(ancestor));
  bool wasWriting = comp && comp->Writing, ancWasWriting = ancComp && ancComp->Writing;
  if (comp) comp->Writing = true;
  if (ancComp) ancComp->Writing = true;
  std::string out;
  try {
    for (const TrvlPropInfo* prop : cls->Properties())
      if (prop->IsStored(object)) WriteProperty(out, object, *prop, prefix, ancestor);
    if (comp) WriteMemoAndPropData(out, *comp, prefix, ancComp);
  } catch (...) {
    if (comp) comp->Writing = wasWriting;
    if (ancComp) ancComp->Writing = ancWasWriting;
    throw;
  }
  if (comp) comp->Writing = wasWriting;
  if (ancComp) ancComp->Writing = ancWasWriting;
  return out;
}

namespace {
void Append(std::string& out, const std::string& prefix, std::string_view name, std::string_view value) {
  out += ' ';
  out += prefix;
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

// Booleans as 0 and 1 (a true Variant converts to -1).
int64_t Ordinal(const TrvlPropInfo& prop, const Variant& v) {
  return prop.kind == TrvlPropKind::pkBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64();
}

std::string OrdinalText(const TrvlPropInfo& prop, int64_t v) {
  if ((prop.kind == TrvlPropKind::pkEnum || prop.kind == TrvlPropKind::pkBoolean) && prop.enumInfo && v >= 0 &&
      v < static_cast<int64_t>(prop.enumInfo->names.size()))
    return prop.enumInfo->names[static_cast<size_t>(v)];
  return std::to_string(v);
}
}  // namespace

// The value of one property by its kind, written when it differs from the
// ancestor's value or the declared default (or always with
// SerializeDefaultValues).
void TrvlXMLSerializer::WriteProperty(std::string& out, const TrvlPersistent& object, const TrvlPropInfo& prop,
                                      const std::string& prefix, const TrvlPersistent* ancestor) {
  const TrvlPropInfo* anc = nullptr;
  if (ancestor)
    if (const TrvlClassInfo* ac = ancestor->ClassInfo()) anc = ac->FindProperty(prop.name);
  const bool all = SerializeDefaultValues;
  switch (prop.kind) {
    case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
    case TrvlPropKind::pkEnum: case TrvlPropKind::pkBoolean: case TrvlPropKind::pkSet: {
      if (!prop.get) return;
      int64_t v = Ordinal(prop, prop.get(object));
      bool same = anc && anc->get ? Ordinal(*anc, anc->get(*ancestor)) == v : !anc && prop.hasDefault && prop.defaultValue == v;
      if (all || !same) Append(out, prefix, prop.name, OrdinalText(prop, v));
      return;
    }
    case TrvlPropKind::pkFloat: {
      if (!prop.get) return;
      double v = prop.get(object).AsDouble();
      if (all || !(anc && anc->get && anc->get(*ancestor).AsDouble() == v)) Append(out, prefix, prop.name, FloatToText(v));
      return;
    }
    case TrvlPropKind::pkString: case TrvlPropKind::pkEvent: case TrvlPropKind::pkVariant: case TrvlPropKind::pkStrings: {
      if (!prop.get) return;
      std::string v = prop.get(object).AsString();
      std::string ref = anc && anc->get ? anc->get(*ancestor).AsString() : std::string();
      // Empty values are written only when everything is (copies); variants
      // are written whenever there is no ancestor.
      bool variantAlways = prop.kind == TrvlPropKind::pkVariant && !anc;
      if (v.empty() && !all) return;
      if (!all && !variantAlways && v == ref) return;
      std::string name = prop.kind == TrvlPropKind::pkStrings ? prop.name + ".Text" : prop.name;
      Append(out, prefix, name, EncodeString(v, true));
      return;
    }
    case TrvlPropKind::pkObject: {
      TrvlPersistent* nested = prop.getObject ? prop.getObject(object) : nullptr;
      if (!nested) return;
      const TrvlPersistent* ancNested = anc && anc->getObject ? anc->getObject(*ancestor) : nullptr;
      out += WriteProperties(*nested, prefix + prop.name + ".", ancNested);
      return;
    }
    case TrvlPropKind::pkReference: {
      std::string v = ObjectName(prop.getObject ? prop.getObject(object) : nullptr);
      if (anc && anc->getObject) {
        std::string ref = ObjectName(anc->getObject(*ancestor));
        if (SameText(v, ref) && !all) return;
        if (v.empty() && !ref.empty()) v = "nil";
      }
      if (v.empty() && all) v = "nil";
      if (!v.empty()) Append(out, prefix, prop.name, EncodeString(v, true));
      return;
    }
    case TrvlPropKind::pkWideStrings: case TrvlPropKind::pkCallback: return;
  }
}

void TrvlXMLSerializer::WriteMemoAndPropData(std::string& out, const TrvlComponent& object, const std::string& prefix,
                                             const TrvlComponent* ancestor) {
  if (const TWideStrings* lines = object.MemoLines()) {
    const TWideStrings* ancLines = ancestor ? ancestor->MemoLines() : nullptr;
    if (!(ancLines && *ancLines == *lines)) {
      std::string text = JoinLines(*lines);
      if (!text.empty() || SerializeDefaultValues) Append(out, prefix, "Text", EscapeXMLText(text));
    }
  }
  TrvlPropDataWriter data;
  object.WritePropData(data);
  if (data.Empty()) return;
  if (ancestor) {
    TrvlPropDataWriter ancData;
    ancestor->WritePropData(ancData);
    if (Crc32(ancData.Data()) == Crc32(data.Data())) return;
  }
  Append(out, prefix, "PropData", HexEncode(data.Data()));
}

std::string TrvlXMLSerializer::WriteObjectText(const TrvlComponent& object) {
  std::string text = "<" + std::string(object.ClassName()) + WriteProperties(object, "", nullptr) + "/>";
  if (stream_) stream_->WriteString(text);
  return text;
}

// -------------------------------------------------------------------- reading

void TrvlXMLSerializer::ReadRootComponent(TrvlComponent* object, TrvlXMLItem* item) {
  std::unique_ptr<TrvlXMLDocument> doc;
  if (!item) {
    doc = std::make_unique<TrvlXMLDocument>();
    doc->LoadFromStream(*stream_);
    LegacyEncoding = doc->LegacyEncoding;
    item = doc->Root();
  }
  // The top element is read like any other: a class nobody registered is
  // reported and its subtree skipped.
  if (!SameAscii(item->Name, "inherited") && !TrvlClassRegistry::Instance().Find(item->Name)) {
    Errors.Add(CantFindClassText() + " " + item->Name);
    return;
  }
  if (!Owner) Owner = object;
  // Names of the whole report, kept current while objects are created, so
  // that each lookup is one hash probe.
  names_.Clear();
  std::vector<TrvlComponent*> all = Owner->AllObjects();
  names_.Reserve(all.size() + CountItems(*item) + 1);
  names_.Insert(Owner->Name(), Owner);
  for (TrvlComponent* c : all) names_.Insert(c->Name(), c);
  indexed_ = true;
  read_.clear();

  object->Loading = true;
  read_.push_back(object);
  ApplyProperties(item->Text, *object, object, object->IsReport());
  ReadChildren(*item, *object);
  FixupReferences();
  AfterLoading();
  indexed_ = false;
  names_.Clear();
  nextSuffix_.clear();
}

void TrvlXMLSerializer::AfterLoading() {
  for (TrvlComponent* c : read_) {
    c->Loading = false;
    if (c->IsReport()) continue;
    try {
      c->Loaded();
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

void TrvlXMLSerializer::ReadChildren(const TrvlXMLItem& item, TrvlComponent& parent) {
  if (item.Count() == 0) return;
  // Existing children that an element of the same name and class updates in
  // place (objects of the ancestor report).
  std::unordered_map<std::string, TrvlComponent*> existing;
  for (TrvlComponent* c : parent.Objects())
    if (!c->Name().empty()) existing.emplace(FoldCase(c->Name()), c);
  for (int i = 0; i < item.Count(); ++i) ReadChild(*item.Items(i), parent, existing);
}

void TrvlXMLSerializer::ReadChild(const TrvlXMLItem& item, TrvlComponent& parent,
                                  const std::unordered_map<std::string, TrvlComponent*>& existing) {
  const bool inherited = SameAscii(item.Name, "inherited");
  const TrvlClassInfo* cls = inherited ? nullptr : ChildClass(item.Name);
  if (!inherited && !cls) {
    Errors.Add(CantFindClassText() + " " + item.Name);
    return;
  }
  std::string name;
  try {
    name = DecodeString(RawAttribute(item.Text, "Name"));
  } catch (const Exception& e) {
    Errors.Add(e.Message());
  }
  TrvlComponent* target = nullptr;
  auto it = name.empty() || existing.empty() ? existing.end() : existing.find(FoldCase(name));
  // Objects read in this load still carry Loading, so one name is never read twice.
  if (it != existing.end() && !it->second->Loading && (inherited || it->second->ClassInfo() == cls))
    target = it->second;
  if (!target) {
    if (inherited) return;
    target = CreateChild(*cls, name, parent);
    if (!target) return;
  }
  target->Loading = true;
  read_.push_back(target);
  ApplyProperties(item.Text, *target, target, true);
  ReadChildren(item, *target);
}

// The class of a child element, or null for a class that cannot be created
// there (unknown, abstract, or a report: a report is never created below the
// top element). Siblings are mostly of one class, so the last answer is kept.
const TrvlClassInfo* TrvlXMLSerializer::ChildClass(const std::string& name) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  if (registry.Generation() != childClassGeneration_ || name != childClassName_) {
    const TrvlClassInfo* cls = registry.Find(name);
    childClass_ = cls && cls->CanCreate() && !cls->InheritsFrom("TrvlReport") ? cls : nullptr;
    childClassName_ = name;
    childClassGeneration_ = registry.Generation();
  }
  return childClass_;
}

// A new object named as the element says, or, when the report already has
// that name, with a unique name and a duplicate-name line.
TrvlComponent* TrvlXMLSerializer::CreateChild(const TrvlClassInfo& cls, const std::string& name, TrvlComponent& parent) {
  TrvlComponent* obj = nullptr;
  try {
    obj = cls.Create(&parent);
  } catch (const Exception& e) {
    Errors.Add(e.Message());
    return nullptr;
  }
  if (!obj) return nullptr;
  if (obj->IsReport()) {  // a report is never created below the top element
    delete obj;
    Errors.Add(CantFindClassText() + " " + cls.Name());
    return nullptr;
  }
  if (obj->Parent() != &parent) obj->SetParent(&parent);
  if (name.empty()) return obj;
  // One probe for a valid name: inserted unless the report has it.
  if (TrvlComponent::IsValidName(name) && names_.Insert(name, obj)) {
    obj->SetNameUnchecked(name);
    return obj;
  }
  if (names_.Contains(name)) Errors.Add(DuplicateNameText() + " " + name);
  else Errors.Add("'" + name + "' is not a valid component name");
  names_.Insert(GiveUniqueName(*obj), obj);
  return obj;
}

// CreateUniqueName against the load's name index. Names are only added while
// loading, so the smallest free number of a stem never decreases and each
// stem's search goes on from where it stopped: a template full of duplicate
// names stays linear.
std::string TrvlXMLSerializer::GiveUniqueName(TrvlComponent& object) {
  std::string stem = object.NameStem();
  std::string folded = FoldCase(stem);
  size_t& n = nextSuffix_[folded];
  if (n == 0) n = 1;
  while (names_.Contains(folded + std::to_string(n))) ++n;
  object.SetNameUnchecked(stem + std::to_string(n));
  return folded + std::to_string(n++);
}

void TrvlXMLSerializer::ReadProperties(std::string_view text, TrvlPersistent& object) {
  ApplyProperties(text, object, false);
}

void TrvlXMLSerializer::ApplyProperties(std::string_view text, TrvlPersistent& object, bool skipName) {
  ApplyProperties(text, object, dynamic_cast<TrvlComponent*>(&object), skipName);
}

// attributes := { ' ' } { name [ ' ' ] '=' ... '"' value '"' }
void TrvlXMLSerializer::ApplyProperties(std::string_view text, TrvlPersistent& object, TrvlComponent* comp,
                                        bool skipName) {
  ClassPlan* plan = PlanOf(object.ClassInfo());
  size_t prev = AttributePlan::npos;
  // Names and the bytes up to a value's opening quote are short: scanned in
  // place. Values can be long (memo text): their end is searched.
  const char* const s = text.data();
  const size_t n = text.size();
  size_t p = 0;
  while (p < n) {
    while (p < n && s[p] == ' ') ++p;
    // The attribute that followed the previous one last time is checked in
    // place first: its name (which holds no '=' and ends in no blank) right
    // before an '=' is exactly what the scan would find.
    const AttributePlan* expected = plan ? plan->Expected(prev) : nullptr;
    size_t eq = expected ? p + expected->name.size() : n;
    if (eq < n && s[eq] == '=' && SameBytes(expected->name, std::string_view(s + p, eq - p))) {
      prev = static_cast<size_t>(expected - plan->attributes.data());
    } else {
      expected = nullptr;
      eq = p;
      while (eq < n && s[eq] != '=') ++eq;
    }
    if (eq == n) break;
    size_t nameEnd = eq;
    while (nameEnd > p && s[nameEnd - 1] == ' ') --nameEnd;
    if (nameEnd == p) break;
    std::string_view name(s + p, nameEnd - p);
    size_t q1 = eq + 1;
    while (q1 < n && s[q1] != '"') ++q1;
    if (q1 == n) break;
    size_t q2 = FindByte(text, q1 + 1, '"');
    std::string_view value(s + q1 + 1, q2 - q1 - 1);
    p = q2 == n ? n : q2 + 1;
    try {
      if (expected) ApplyPlanned(*expected, object, comp, value, skipName);
      else if (plan) ApplyPlanned(FindPlan(*plan, prev, object, name), object, comp, value, skipName);
      else ApplyAttribute(object, comp, name, value, skipName);
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

// The general rule, for attributes without a plan (objects of unregistered
// classes, nested objects that may be missing).
void TrvlXMLSerializer::ApplyAttribute(TrvlPersistent& object, TrvlComponent* comp, std::string_view name,
                                       std::string_view value, bool skipName) {
  // Dotted names follow owned nested objects only, never references.
  TrvlPersistent* cur = &object;
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos;) {
    const TrvlClassInfo* cls = cur->ClassInfo();
    const TrvlPropInfo* prop = cls ? cls->FindProperty(name.substr(0, dot)) : nullptr;
    if (prop && prop->kind == TrvlPropKind::pkObject && prop->getObject) {
      if (TrvlPersistent* next = prop->getObject(*cur)) {
        cur = next;
        name.remove_prefix(dot + 1);
        continue;
      }
    }
    if (prop && (prop->kind == TrvlPropKind::pkStrings || prop->kind == TrvlPropKind::pkWideStrings) && prop->set &&
        SameAscii(name.substr(dot + 1), "Text")) {
      prop->set(*cur, Variant(DecodeString(value)));
      return;
    }
    break;  // the rest is taken as one name
  }
  if (cur == &object && comp) {
    if (ApplySpecial(*comp, name, value)) return;
    if (skipName && SameAscii(name, "Name")) return;
  }
  const TrvlClassInfo* cls = cur->ClassInfo();
  const TrvlPropInfo* prop = cls ? cls->FindProperty(name) : nullptr;
  if (prop && !prop->ReadOnly()) SetProperty(*cur, *prop, value);
}

// The plans of a class, or null for an object of no registered class. Plans
// hold property pointers, so a registry change drops them all.
TrvlXMLSerializer::ClassPlan* TrvlXMLSerializer::PlanOf(const TrvlClassInfo* cls) {
  if (!cls) return nullptr;
  uint64_t generation = TrvlClassRegistry::Instance().Generation();
  if (generation != plansGeneration_) {
    plans_.clear();
    plansGeneration_ = generation;
    lastPlanClass_ = nullptr;
  }
  if (cls != lastPlanClass_) {
    lastPlan_ = &plans_[cls];
    lastPlanClass_ = cls;
  }
  return lastPlan_;
}

// Objects of one class mostly list the same attributes in the same order, so
// the attribute that followed the previous one last time is tried first.
// `prev` is the previous attribute's plan, npos before the first.
const TrvlXMLSerializer::AttributePlan& TrvlXMLSerializer::FindPlan(ClassPlan& plan, size_t& prev,
                                                                    TrvlPersistent& object, std::string_view name) {
  constexpr size_t npos = AttributePlan::npos;
  size_t at = prev == npos ? plan.first : plan.attributes[prev].next;
  if (at >= plan.attributes.size() || !SameBytes(plan.attributes[at].name, name)) {
    auto it = plan.index.find(name);
    if (it != plan.index.end()) {
      at = it->second;
    } else {
      at = plan.attributes.size();
      plan.attributes.push_back(MakePlan(object, name));
      plan.index.emplace(std::string(name), at);
    }
    (prev == npos ? plan.first : plan.attributes[prev].next) = at;
  }
  prev = at;
  return plan.attributes[at];
}

// The compact keys of built pages, PropData, memo text and the name.
TrvlXMLSerializer::AttributePlan::Special TrvlXMLSerializer::SpecialOf(std::string_view name) {
  using Special = AttributePlan::Special;
  if (name.size() == 1) {
    switch (name[0]) {
      case 'l': return Special::spLeft;
      case 't': return Special::spTop;
      case 'w': return Special::spWidth;
      case 'h': return Special::spHeight;
      case 'u': return Special::spMemoUtf8;
      case 'x': return Special::spMemoLegacy;
      default: return Special::spNone;
    }
  }
  if (name.size() == 8 && SameAscii(name, "PropData")) return Special::spPropData;
  if (name.size() == 4 && SameAscii(name, "Text")) return Special::spText;
  if (name.size() == 4 && SameAscii(name, "Name")) return Special::spName;
  return Special::spNone;
}

// The general rule of ApplyAttribute, worked out for this object's class. A
// name whose outcome would depend on the object itself (a nested object that
// is missing) is marked generic.
TrvlXMLSerializer::AttributePlan TrvlXMLSerializer::MakePlan(TrvlPersistent& object, std::string_view name) const {
  AttributePlan plan;
  plan.name = name;
  TrvlPersistent* cur = &object;
  const TrvlClassInfo* cls = object.ClassInfo();
  for (size_t dot; (dot = name.find('.')) != std::string_view::npos;) {
    const TrvlPropInfo* prop = cls ? cls->FindProperty(name.substr(0, dot)) : nullptr;
    if (prop && prop->kind == TrvlPropKind::pkObject && prop->getObject) {
      TrvlPersistent* next = prop->getObject(*cur);
      if (!next) {
        plan.generic = true;
        return plan;
      }
      cur = next;
      cls = next->ClassInfo();
      plan.path.emplace_back(prop, cls);
      name.remove_prefix(dot + 1);
      continue;
    }
    if (prop && (prop->kind == TrvlPropKind::pkStrings || prop->kind == TrvlPropKind::pkWideStrings) && prop->set &&
        SameAscii(name.substr(dot + 1), "Text")) {
      plan.prop = prop;
      plan.stringsText = true;
      return plan;
    }
    break;
  }
  plan.special = SpecialOf(name);
  const TrvlPropInfo* prop = cls ? cls->FindProperty(name) : nullptr;
  if (prop && !prop->ReadOnly()) plan.prop = prop;
  return plan;
}

void TrvlXMLSerializer::ApplyPlanned(const AttributePlan& plan, TrvlPersistent& object, TrvlComponent* comp,
                                     std::string_view value, bool skipName) {
  if (plan.generic) return ApplyAttribute(object, comp, plan.name, value, skipName);
  TrvlPersistent* cur = &object;
  for (const auto& [prop, cls] : plan.path) {
    TrvlPersistent* next = prop->getObject(*cur);
    // Another object than the plan was made with: the general rule decides.
    if (!next || next->ClassInfo() != cls) return ApplyAttribute(object, comp, plan.name, value, skipName);
    cur = next;
  }
  if (plan.stringsText) {
    plan.prop->set(*cur, Variant(DecodeString(value)));
    return;
  }
  if (cur == &object && comp && plan.special != AttributePlan::spNone) {
    if (plan.special == AttributePlan::spName) {
      if (skipName) return;
    } else if (ApplySpecial(*comp, plan.special, value)) {
      return;
    }
  }
  if (plan.prop) SetProperty(*cur, *plan.prop, value);
}

bool TrvlXMLSerializer::ApplySpecial(TrvlComponent& object, std::string_view name, std::string_view value) {
  AttributePlan::Special special = SpecialOf(name);
  return special != AttributePlan::spName && ApplySpecial(object, special, value);
}

bool TrvlXMLSerializer::ApplySpecial(TrvlComponent& object, AttributePlan::Special special, std::string_view value) {
  TrvlComponent* comp = &object;
  std::string buffer;
  switch (special) {
    case AttributePlan::spLeft: comp->SetLeft(ReadFloat(value, buffer)); return true;
    case AttributePlan::spTop: comp->SetTop(ReadFloat(value, buffer)); return true;
    case AttributePlan::spWidth: comp->SetWidth(ReadFloat(value, buffer)); return true;
    case AttributePlan::spHeight: comp->SetHeight(ReadFloat(value, buffer)); return true;
    case AttributePlan::spMemoUtf8: case AttributePlan::spMemoLegacy:
      if (TWideStrings* lines = comp->MemoLines()) {
        if (special == AttributePlan::spMemoUtf8 && DecodeXMLMemoText(value, wide_)) {
          lines->SetText(wide_);
          return true;
        }
        const bool legacy = special == AttributePlan::spMemoLegacy;
        std::string bytes = UnescapeXMLText(value, TrvsXMLRefs::Files, legacy);
        lines->SetText(Utf8ToUtf16(legacy ? CodePageToUtf8(bytes, SystemCodePage()) : bytes));
        return true;
      }
      return false;
    case AttributePlan::spPropData:
      ReadPropData(*comp, value);
      return true;
    case AttributePlan::spText:
      if (TWideStrings* lines = comp->MemoLines()) {
        if (DecodeXMLMemoText(value, wide_)) lines->SetText(wide_);
        else lines->SetText(Utf8ToUtf16(UnescapeXMLText(value)));
        return true;
      }
      return false;
    case AttributePlan::spName: case AttributePlan::spNone:
      return false;
  }
  return false;
}

void TrvlXMLSerializer::ReadPropData(TrvlComponent& object, std::string_view hex) {
  std::vector<std::pair<std::string, TrvlPropValue>> records;
  try {
    records = ParsePropData(HexDecode(hex, "PropData"));
  } catch (const Exception& e) {
    Errors.Add((object.Name().empty() ? std::string(object.ClassName()) : object.Name()) + ": " + e.Message());
    return;
  }
  for (const auto& [name, value] : records) {
    if (!object.ReadPropData(name, value))
      Errors.Add((object.Name().empty() ? std::string(object.ClassName()) : object.Name()) +
                 ": unknown property data " + name);
  }
}

std::string TrvlXMLSerializer::EncodeString(const std::string& utf8, bool escape) {
  std::string bytes = LegacyEncoding ? EncodeLegacy(utf8) : utf8;
  return escape ? EscapeXMLText(bytes) : bytes;
}

namespace {
constexpr size_t kCachedLength = 64, kCachedCount = 1024;

bool AllAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

// The conversions of short strings are kept per code page: a change of the
// system code page drops them.
int TrvlXMLSerializer::LegacyCodePage() {
  const int codePage = SystemCodePage();
  if (codePage != legacyCodePage_) {
    legacyCache_.clear();
    encodeCache_.clear();
    legacyCodePage_ = codePage;
    asciiKept_ = codePage != 1200 && IsKnownCodePage(codePage);
  }
  return codePage;
}

// A short string converted once per code page: ASCII stays as it is in every
// code page but UTF-16 (1200), and other strings up to kCachedLength bytes
// are kept in `cache` with their conversion.
std::string TrvlXMLSerializer::Converted(TextCache& cache, std::string_view text,
                                         std::string (*convert)(std::string_view, int)) {
  const int codePage = LegacyCodePage();
  if (asciiKept_ && AllAscii(text)) return std::string(text);
  if (text.size() > kCachedLength) return convert(text, codePage);
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  std::string result = convert(text, codePage);
  if (cache.size() < kCachedCount) cache.emplace(std::string(text), result);
  return result;
}

// UTF-8 as code-page bytes, the way back of DecodeLegacy.
std::string TrvlXMLSerializer::EncodeLegacy(std::string_view utf8) { return Converted(encodeCache_, utf8, Utf8ToCodePage); }

std::string TrvlXMLSerializer::DecodeString(std::string_view value) {
  std::string buffer;
  std::string_view bytes = Unescaped(value, buffer, LegacyEncoding);
  if (LegacyEncoding) return DecodeLegacy(bytes);
  return IsValidUtf8(bytes) ? std::string(bytes) : Utf16ToUtf8(Utf8ToUtf16(bytes));
}

// Code-page bytes as UTF-8.
std::string TrvlXMLSerializer::DecodeLegacy(std::string_view bytes) { return Converted(legacyCache_, bytes, CodePageToUtf8); }

void TrvlXMLSerializer::SetProperty(TrvlPersistent& object, const TrvlPropInfo& prop, std::string_view value) {
  std::string buffer;
  switch (prop.kind) {
    case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
      prop.set(object, Variant(ParseInt32(Unescaped(value, buffer))));
      return;
    case TrvlPropKind::pkEnum: case TrvlPropKind::pkBoolean: {
      std::string_view text = Unescaped(value, buffer);
      int count = prop.enumInfo ? static_cast<int>(prop.enumInfo->names.size()) : 0;
      int64_t ord = -1;
      if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '+'))
        ord = ParseInt32(text);
      else if (prop.enumInfo)
        ord = prop.enumInfo->IndexOf(text);
      if (ord < 0 || ord >= count)
        throw EConvertError(Describe(object, prop) + ": '" + std::string(text) + "' is not a valid " + prop.typeName + " value");
      prop.set(object, prop.kind == TrvlPropKind::pkBoolean ? Variant(ord != 0) : Variant(ord));
      return;
    }
    case TrvlPropKind::pkSet: {
      std::string_view text = Unescaped(value, buffer);
      int64_t mask = ParseInt32(text);
      size_t bits = prop.enumInfo ? prop.enumInfo->names.size() : 32;
      if (mask < 0 || (bits < 32 && (mask >> bits) != 0))
        throw EConvertError(Describe(object, prop) + ": '" + std::string(text) + "' is not a valid " + prop.typeName + " value");
      prop.set(object, Variant(mask));
      return;
    }
    case TrvlPropKind::pkFloat:
      prop.set(object, Variant(ReadFloat(value, buffer)));
      return;
    case TrvlPropKind::pkString: case TrvlPropKind::pkEvent: case TrvlPropKind::pkVariant: case TrvlPropKind::pkStrings:
      prop.set(object, Variant(DecodeString(value)));
      return;
    case TrvlPropKind::pkReference: {
      std::string name = DecodeString(value);
      if (name.empty() || SameText(name, "nil")) prop.setObject(object, nullptr);
      else fixups_.push_back(TrvlFixupItem{&object, &prop, std::move(name)});
      return;
    }
    case TrvlPropKind::pkObject: case TrvlPropKind::pkWideStrings: case TrvlPropKind::pkCallback:
      return;
  }
}

// InheritsFrom by name, the named class looked up once: references of one
// property all name the same class.
bool TrvlXMLSerializer::IsA(const TrvlComponent& object, const std::string& className) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  if (registry.Generation() != isAGeneration_ || className != isAName_) {
    bool ascii = std::all_of(className.begin(), className.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    isAClass_ = ascii ? registry.Find(className) : nullptr;
    isAName_ = className;
    isAGeneration_ = registry.Generation();
  }
  if (!isAClass_) return object.InheritsFrom(className);
  const TrvlClassInfo* cls = object.ClassInfo();
  return cls && cls->InheritsFrom(isAClass_);
}

TrvlComponent* TrvlXMLSerializer::Lookup(const std::string& name) const {
  if (indexed_) {
    return names_.Find(name);
  }
  if (!Owner) return nullptr;
  if (SameText(Owner->Name(), name)) return Owner;
  return Owner->FindObject(name);
}

// Each reference is resolved on its own: a failed lookup or setter is one
// error line and the others still run.
void TrvlXMLSerializer::FixupReferences() {
  std::vector<TrvlFixupItem> pending;
  pending.swap(fixups_);
  for (const TrvlFixupItem& f : pending) {
    try {
      // Objects of other forms ("Form.Component") do not exist in this system.
      if (f.name.find('.') != std::string::npos) throw Exception("Missing " + f.name);
      TrvlComponent* target = Lookup(f.name);
      if (!target) continue;
      if (!f.property->objectClass.empty() && !IsA(*target, f.property->objectClass))
        throw Exception(Describe(*f.object, *f.property) + ": " + f.name + " is not a " + f.property->objectClass);
      f.property->setObject(*f.object, target);
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
}

TrvlComponent* TrvlXMLSerializer::ReadObjectText(TrvlComponent* owner, std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '<')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '>' || text.back() == '/')) text.remove_suffix(1);
  size_t sp = text.find(' ');
  std::string className(text.substr(0, sp));
  std::string_view attrs = sp == std::string_view::npos ? std::string_view() : text.substr(sp + 1);
  const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(className);
  if (!cls || !cls->CanCreate()) {
    Errors.Add(CantFindClassText() + " " + className);
    return nullptr;
  }
  std::unique_ptr<TrvlComponent> obj(cls->Create(owner));
  if (!obj) return nullptr;
  if (!Owner) Owner = owner ? (owner->Report() ? owner->Report() : owner) : obj.get();
  obj->Loading = true;
  ApplyProperties(attrs, *obj, false);
  FixupReferences();
  obj->Loading = false;
  if (!obj->IsReport()) {
    try {
      obj->Loaded();
    } catch (const Exception& e) {
      Errors.Add(e.Message());
    }
  }
  if (Owner == obj.get()) Owner = nullptr;
  return obj.release();
}

void TrvlXMLSerializer::ReadPersistentText(TrvlPersistent& object, std::string_view text) {
  ApplyProperties(text, object, false);
  FixupReferences();
}
