/*
 * Builds the object inspector's rows from the class registry's property info and converts each
 * row's value between text and the stored value. BuildPropertyRows calls BuildInto, which sorts
 * the first object's properties, keeps those every selected object shares with the same row kind,
 * asks the editor registry for each row's editor and drops hidden ones; AddChildren then expands
 * sets into element rows and nested objects into rows of their own. Reading goes through TextOf
 * per object, and writing goes through SetText, which parses the text before touching any object.
 * The editor hooks EditorText, EditorSetText and EditorValueList are tried first, so a registered
 * editor overrides the basic conversions.
 */
#include "rvlPropertyRows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "rvlClass.h"
#include "rvlClassRegistry.h"
#include "rvlCodeUtils.h"
#include "rvlDesignerLimits.h"
#include "rvlRes.h"
#include "rvs_colornames.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {

std::string InvalidValue() { return TrvlResources::Instance().Get("prInvProp"); }

// The string table's text of `key` with the typed text in place of "%s".
std::string Message(const char* key, const std::string& text) {
  std::string m = TrvlResources::Instance().Get(key);
  // Only the first "%s" is replaced; a message without one comes back unchanged.
  const size_t at = m.find("%s");
  if (at != std::string::npos) m.replace(at, 2, text);
  return m;
}

// The cast to unsigned char keeps isspace defined for bytes above 127; all-space text gives an
// empty string.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Compares byte by byte after tolower, so only ASCII letters fold; texts of different lengths
// never match.
bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "$" marks hexadecimal, anything else is decimal, and the whole trimmed text must be consumed:
// "$1F" gives 31, while "12ab" stops after two of four characters and throws. stoll's own failures
// (empty, no digits, overflow) end in the same exception, whose message quotes the untrimmed text.
int64_t ReadInteger(const std::string& text) {
  const std::string t = Trim(text);
  try {
    size_t used = 0;
    long long v = 0;
    // used counts the digits after "$", so it is raised by one to compare with the full length.
    if (!t.empty() && t[0] == '$') v = std::stoll(t.substr(1), &used, 16), ++used;
    else v = std::stoll(t, &used, 10);
    if (used == t.size()) return v;
  } catch (const std::exception&) {
  }
  throw Exception(Message("dsNotInteger", text));
}

// A colour as templates keep it: system colours 80000000 plus their index.
long long TemplateValue(const TrvsColorName& c) { return c.System ? 0x80000000LL | c.Value : c.Value; }

// Variants are shown and typed as strings; a kind not listed falls back to a string row.
TrvlRowKind KindOf(const TrvlPropInfo& p) {
  switch (p.kind) {
    case TrvlPropKind::pkInteger: return TrvlRowKind::rkInteger;
    case TrvlPropKind::pkChar: return TrvlRowKind::rkChar;
    case TrvlPropKind::pkColor: return TrvlRowKind::rkColor;
    case TrvlPropKind::pkEnum: return TrvlRowKind::rkEnum;
    case TrvlPropKind::pkBoolean: return TrvlRowKind::rkBoolean;
    case TrvlPropKind::pkSet: return TrvlRowKind::rkSet;
    case TrvlPropKind::pkFloat: return TrvlRowKind::rkFloat;
    case TrvlPropKind::pkString: case TrvlPropKind::pkVariant: return TrvlRowKind::rkString;
    case TrvlPropKind::pkReference: return TrvlRowKind::rkReference;
    // TFont is the only object type that gets a row kind of its own.
    case TrvlPropKind::pkObject: return p.typeName == "TFont" ? TrvlRowKind::rkFont : TrvlRowKind::rkObject;
    case TrvlPropKind::pkStrings: return TrvlRowKind::rkStrings;
    case TrvlPropKind::pkWideStrings: return TrvlRowKind::rkMemo;
    case TrvlPropKind::pkEvent: case TrvlPropKind::pkCallback: return TrvlRowKind::rkEvent;
  }
  return TrvlRowKind::rkString;
}

// Declared ahead because AddChildren and BuildInto call each other for nested objects.
void BuildInto(TrvlPropertyRows& out, const std::vector<TrvlPersistent*>& objects, int level, const std::string& prefix,
               int units);

void AddChildren(TrvlPropertyRow& row) {
  if (row.Kind == TrvlRowKind::rkSet) {
    const TrvlEnumInfo* names = row.Props[0]->enumInfo;
    // A set whose type has no name list gets no element rows.
    if (!names) return;
    for (size_t i = 0; i < names->names.size(); ++i) {
      auto child = std::make_unique<TrvlPropertyRow>();
      child->Name = names->names[i];
      child->Path = row.Path + "." + child->Name;
      child->Kind = TrvlRowKind::rkSetElement;
      child->Level = row.Level + 1;
      child->Element = static_cast<int>(i);
      // Element rows share the parent's owners and props: they read and write the whole set value
      // and change only bit Element.
      child->Owners = row.Owners;
      child->Props = row.Props;
      row.Children.push_back(std::move(child));
    }
  } else if (row.Kind == TrvlRowKind::rkObject || row.Kind == TrvlRowKind::rkFont) {
    std::vector<TrvlPersistent*> nested;
    for (size_t i = 0; i < row.Owners.size(); ++i) {
      TrvlPersistent* n = row.Props[i]->getObject ? row.Props[i]->getObject(*row.Owners[i]) : nullptr;
      // The row then gets no children at all, not rows for the objects that do hold one.
      if (!n) return;  // some object holds none: nothing to expand
      nested.push_back(n);
    }
    // Nested rows keep the units and extend the path, so a frame's rows read "Frame.Typ" and so
    // on.
    BuildInto(row.Children, nested, row.Level + 1, row.Path + ".", row.Units);
  }
}

void BuildInto(TrvlPropertyRows& out, const std::vector<TrvlPersistent*>& objects, int level, const std::string& prefix,
               int units) {
  // Only the first object's class info is consulted here; without it the selection yields no rows.
  if (objects.empty() || !objects[0]->ClassInfo()) return;
  std::vector<const TrvlPropInfo*> props = objects[0]->ClassInfo()->Properties();
  // Case-insensitive order; names equal apart from case keep the registry's order.
  std::stable_sort(props.begin(), props.end(), [](const TrvlPropInfo* a, const TrvlPropInfo* b) {
    return std::lexicographical_compare(a->name.begin(), a->name.end(), b->name.begin(), b->name.end(),
                                        [](char x, char y) { return std::tolower(x) < std::tolower(y); });
  });
  for (const TrvlPropInfo* p : props) {
    if (p->kind == TrvlPropKind::pkCallback) continue;
    // A name is one object's own: not offered for several at once.
    if (objects.size() > 1 && level == 0 && p->name == "Name") continue;
    auto row = std::make_unique<TrvlPropertyRow>();
    row->Name = p->name;
    row->Path = prefix + p->name;
    row->Kind = KindOf(*p);
    row->Level = level;
    // A row survives only if every object has a property of that name with the same row kind; each
    // object's own property info is kept so each is written through its own setter. A Float on one
    // object and an Integer on another drops the row.
    bool common = true;
    for (TrvlPersistent* o : objects) {
      const TrvlPropInfo* q = o->ClassInfo() ? o->ClassInfo()->FindProperty(p->name) : nullptr;
      if (!q || KindOf(*q) != row->Kind || q->kind == TrvlPropKind::pkCallback) {
        common = false;
        break;
      }
      row->Owners.push_back(o);
      row->Props.push_back(q);
    }
    if (!common) continue;
    row->Units = units;
    // Event rows skip the registry, so they are never hidden nor dropped for a multi-selection.
    if (row->Kind == TrvlRowKind::rkEvent) {
      row->Editor = TrvlPropertyEditorKind::peEvent;
    } else {
      // Hidden when any object hides it; the first object chooses the editor.
      row->Editor = FindPropertyEditor(p->typeName, *objects[0], p->name);
      bool hidden = false;
      for (TrvlPersistent* o : objects)
        if (FindPropertyEditor(p->typeName, *o, p->name) == TrvlPropertyEditorKind::peHidden) hidden = true;
      // A row hidden by any one object is dropped for the whole selection.
      if (hidden || (objects.size() > 1 && !EditorAllowsMultiSelect(row->Editor))) continue;
    }
    // Children are built only for rows that survived the filters.
    AddChildren(*row);
    out.push_back(std::move(row));
  }
}

}  // namespace

// ------------------------------------------------------------------ colours

const std::vector<std::string>& ColorNames() {
  // Built once on first call, in the order of the colour-name table.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const TrvsColorName& c : ColorNameTable()) v.push_back(c.Name);
    return v;
  }();
  return names;
}

// Compares only the low 32 bits of both values; an unnamed colour prints as "$" and eight hex
// digits, e.g. 255 gives "$000000FF", which TextToColor reads back.
std::string ColorToText(long long color) {
  for (const TrvsColorName& c : ColorNameTable())
    if ((TemplateValue(c) & 0xFFFFFFFF) == (color & 0xFFFFFFFF)) return c.Name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08llX", color & 0xFFFFFFFFLL);
  return buf;
}

// Names are matched case-insensitively first; otherwise the text must be a whole integer, decimal
// or "$" hex. Failure returns false rather than throwing.
bool TextToColor(const std::string& text, long long& color) {
  const std::string t = Trim(text);
  for (const TrvsColorName& c : ColorNameTable())
    if (SameTextAscii(t, c.Name)) {
      color = TemplateValue(c);
      return true;
    }
  try {
    color = ReadInteger(t);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool ReadLocalFloat(const std::string& text, double& value) { return TryTextToFloat(Trim(text), value); }

// --------------------------------------------------------------------- rows

std::string TrvlPropertyRow::TypeName() const { return Props.empty() ? std::string() : Props[0]->typeName; }

std::string TrvlPropertyRow::TextOf(size_t i) const {
  const TrvlPropInfo& p = *Props[i];
  const TrvlPersistent& o = *Owners[i];
  // A registered editor's own text wins over every basic conversion below.
  if (std::string own; EditorText(*this, i, own)) return own;
  switch (Kind) {
    // Nested objects show only their type, e.g. "(TFont)"; their values live in the child rows.
    case TrvlRowKind::rkObject: case TrvlRowKind::rkFont: return "(" + p.typeName + ")";
    case TrvlRowKind::rkReference: {
      // A reference shows the target component's Name; no target, or one that is not a component,
      // shows empty.
      TrvlPersistent* target = p.getObject ? p.getObject(o) : nullptr;
      auto* comp = dynamic_cast<TrvlComponent*>(target);
      return comp ? comp->Name() : std::string();
    }
    default: break;
  }
  // A property without a getter shows empty.
  if (!p.get) return {};
  const Variant v = p.get(o);
  switch (Kind) {
    case TrvlRowKind::rkInteger: return std::to_string(v.AsInt64());
    case TrvlRowKind::rkFloat: return FloatToText(v.AsDouble());
    case TrvlRowKind::rkChar: {
      const int64_t code = v.AsInt64();
      // Codes below 33 (controls and space) show as "#" and the number, e.g. tab gives "#9", so
      // they stay visible.
      if (code < 33) return "#" + std::to_string(code);
      return std::string(1, static_cast<char>(code));
    }
    case TrvlRowKind::rkColor: return ColorToText(v.AsInt64());
    case TrvlRowKind::rkEnum: case TrvlRowKind::rkBoolean: {
      // A Boolean variant's True is -1 as an integer: read it as a Boolean.
      const int64_t n = Kind == TrvlRowKind::rkBoolean ? (v.AsBoolean() ? 1 : 0) : v.AsInt64();
      // An index outside the name list shows as the bare number.
      if (p.enumInfo && n >= 0 && n < static_cast<int64_t>(p.enumInfo->names.size()))
        return p.enumInfo->names[static_cast<size_t>(n)];
      return std::to_string(n);
    }
    case TrvlRowKind::rkSet: {
      const uint64_t bits = static_cast<uint64_t>(v.AsInt64());
      std::string out = "[";
      if (p.enumInfo)
        for (size_t b = 0; b < p.enumInfo->names.size() && b < 64; ++b)
          if (bits & (uint64_t{1} << b)) out += (out.size() > 1 ? "," : "") + p.enumInfo->names[b];
      return out + "]";
    }
    case TrvlRowKind::rkSetElement:
      // An element row reads bit Element of the whole set value.
      return (static_cast<uint64_t>(v.AsInt64()) >> Element) & 1 ? "True" : "False";
    default: return v.AsString();
  }
}

// Compares shown texts, not raw values, so values that print alike count as equal; one object
// never differs.
bool TrvlPropertyRow::Differs() const {
  for (size_t i = 1; i < Owners.size(); ++i)
    if (TextOf(i) != TextOf(0)) return true;
  return false;
}

std::string TrvlPropertyRow::Text() const {
  // No owners or differing values both give empty text.
  if (Owners.empty() || Differs()) return {};
  return TextOf(0);
}

// Only the first object's setter is checked.
bool TrvlPropertyRow::ReadOnly() const {
  if (Kind == TrvlRowKind::rkSet || Kind == TrvlRowKind::rkObject || Kind == TrvlRowKind::rkFont ||
      Kind == TrvlRowKind::rkStrings)
    return true;
  if (Kind == TrvlRowKind::rkReference) return !Props[0]->setObject;
  return !Props[0]->set;
}

// Editors with their own lists take precedence over the row kind.
bool TrvlPropertyRow::HasValueList() const {
  switch (Editor) {
    case TrvlPropertyEditorKind::pePaper: case TrvlPropertyEditorKind::pePrinter: case TrvlPropertyEditorKind::peStyle:
    case TrvlPropertyEditorKind::peDataSet: case TrvlPropertyEditorKind::peDataField:
      return true;
    default: break;
  }
  switch (Kind) {
    case TrvlRowKind::rkEnum: case TrvlRowKind::rkBoolean: case TrvlRowKind::rkSetElement: case TrvlRowKind::rkColor:
    case TrvlRowKind::rkReference: case TrvlRowKind::rkEvent:
      return true;
    default:
      return false;
  }
}

bool TrvlPropertyRow::HasDialog() const {
  switch (Editor) {
    case TrvlPropertyEditorKind::peMemo: case TrvlPropertyEditorKind::pePicture: case TrvlPropertyEditorKind::peBitmap:
    case TrvlPropertyEditorKind::peFrame: case TrvlPropertyEditorKind::peDisplayFormat:
      return true;
    // A string list gets its lines editor only when it can be written.
    case TrvlPropertyEditorKind::peStrings: return Props[0]->set != nullptr;
    default: break;
  }
  return Kind == TrvlRowKind::rkFont || Kind == TrvlRowKind::rkColor || Kind == TrvlRowKind::rkMemo ||
         (Kind == TrvlRowKind::rkStrings && Props[0]->set) ||
         (Kind == TrvlRowKind::rkObject && Props[0]->typeName == "TPicture");
}

std::vector<std::string> TrvlPropertyRow::ValueList() const {
  std::vector<std::string> out;
  if (EditorValueList(*this, out)) return out;
  switch (Kind) {
    case TrvlRowKind::rkEnum: case TrvlRowKind::rkBoolean:
      if (Props[0]->enumInfo) out = Props[0]->enumInfo->names;
      // Sorted alphabetically, not in the enumeration's order.
      std::sort(out.begin(), out.end());
      break;
    case TrvlRowKind::rkSetElement: out = {"False", "True"}; break;
    case TrvlRowKind::rkColor: out = ColorNames(); break;
    case TrvlRowKind::rkReference: {
      // Objects of the property's class on the edited object's page.
      auto* comp = dynamic_cast<TrvlComponent*>(Owners[0]);
      TrvlComponent* scope = comp ? comp->Page() : nullptr;
      if (!scope) break;
      for (TrvlComponent* c : scope->Report() ? scope->Report()->AllObjects() : scope->AllObjects())
        if (c != comp && !c->Name().empty() && c->InheritsFrom(Props[0]->objectClass)) out.push_back(c->Name());
      std::sort(out.begin(), out.end());
      break;
    }
    case TrvlRowKind::rkEvent:
      // The procedures whose parameters are those of the event.
      out = rvlcode::ListProcedures(rvlcode::SplitLines(ScriptText), ScriptLanguage, rvlcode::ScriptEventType(TypeName()));
      std::sort(out.begin(), out.end());
      break;
    default: break;
  }
  return out;
}

void TrvlPropertyRow::SetText(const std::string& text) const {
  // A string list cannot be typed into its one-line box, but its lines
  // editor writes it whole.
  if (ReadOnly() && !(Kind == TrvlRowKind::rkStrings && Props[0]->set)) return;
  if (EditorSetText(*this, text)) return;
  Variant value;
  TrvlComponent* reference = nullptr;
  switch (Kind) {
    case TrvlRowKind::rkInteger: value = Variant(ReadInteger(text)); break;
    case TrvlRowKind::rkFloat: {
      double d = 0;
      if (!ReadLocalFloat(text, d)) throw Exception(Message("dsNotFloat", text));
      // The range message quotes the trimmed text.
      if (!IsSaneLength(d)) throw Exception(Message("dsValueOutOfRange", Trim(text)));
      value = Variant(d);
      break;
    }
    case TrvlRowKind::rkChar:
      // Empty text stores 0, one character its byte, "#65" stores 65; "#" alone is one character
      // and stores 35, not a prefix.
      if (text.empty()) value = Variant(int64_t{0});
      else if (text.size() == 1) value = Variant(static_cast<int64_t>(static_cast<unsigned char>(text[0])));
      else if (text[0] == '#') value = Variant(ReadInteger(text.substr(1)));
      else throw Exception(InvalidValue());
      break;
    case TrvlRowKind::rkColor: {
      long long c = 0;
      if (!TextToColor(text, c)) throw Exception(Message("dsNotInteger", text));
      value = Variant(static_cast<int64_t>(c));
      break;
    }
    case TrvlRowKind::rkEnum: case TrvlRowKind::rkBoolean: {
      // The trimmed text must be one of the type's names; for Booleans any index other than 0
      // stores true.
      const int n = Props[0]->enumInfo ? Props[0]->enumInfo->IndexOf(Trim(text)) : -1;
      if (n < 0) throw Exception(InvalidValue());
      value = Kind == TrvlRowKind::rkBoolean ? Variant(n != 0) : Variant(static_cast<int64_t>(n));
      break;
    }
    case TrvlRowKind::rkSetElement: {
      const std::string t = Trim(text);
      if (!SameTextAscii(t, "True") && !SameTextAscii(t, "False")) throw Exception(InvalidValue());
      const bool on = SameTextAscii(t, "True");
      // Each object keeps its other elements.
      for (size_t i = 0; i < Owners.size(); ++i) {
        // Owners without getter or setter are skipped; e.g. bits 0b101 with Element 1 turned on
        // become 0b111.
        if (!Props[i]->set || !Props[i]->get) continue;
        uint64_t bits = static_cast<uint64_t>(Props[i]->get(*Owners[i]).AsInt64());
        const uint64_t bit = uint64_t{1} << Element;
        bits = on ? (bits | bit) : (bits & ~bit);
        Props[i]->set(*Owners[i], Variant(static_cast<int64_t>(bits)));
      }
      return;
    }
    case TrvlRowKind::rkReference: {
      const std::string name = Trim(text);
      // Empty text clears the reference; a name is looked up in the first owner's report (or the
      // owner itself) and checked against the class once, before any object is written.
      if (!name.empty()) {
        auto* comp = dynamic_cast<TrvlComponent*>(Owners[0]);
        TrvlComponent* root = comp && comp->Report() ? comp->Report() : comp;
        reference = root ? root->FindObject(name) : nullptr;
        if (!reference || !reference->InheritsFrom(Props[0]->objectClass)) throw Exception(InvalidValue());
      }
      for (size_t i = 0; i < Owners.size(); ++i)
        if (Props[i]->setObject) Props[i]->setObject(*Owners[i], reference);
      return;
    }
    default: value = Variant(text); break;
  }
  // The one parsed value goes to every owner; owners without a setter are skipped silently.
  for (size_t i = 0; i < Owners.size(); ++i)
    if (Props[i]->set) Props[i]->set(*Owners[i], value);
}

// Without `events` the event rows stay in the result; with it they are moved out, both lists
// keeping the sorted order.
TrvlPropertyRows BuildPropertyRows(const std::vector<TrvlPersistent*>& objects, TrvlPropertyRows* events, int units) {
  TrvlPropertyRows rows;
  BuildInto(rows, objects, 0, "", units);
  if (!events) return rows;
  TrvlPropertyRows kept;
  for (auto& r : rows) (r->Kind == TrvlRowKind::rkEvent ? *events : kept).push_back(std::move(r));
  return kept;
}
