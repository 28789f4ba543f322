/*
 * Keeps an ordered list of named Variant variables, grouped by heading entries, and stores it in
 * XML documents and template records. It also resolves expression variables with a guard against
 * self-reference. A heading is the entry named by a blank followed by the category. A category's
 * variables are the entries after its heading up to the next heading, so the order of items_
 * carries the grouping. Names are looked up ignoring case, and the first match wins.
 * TrvlVariableResolver keeps the chain of names under evaluation across nested Resolve calls.
 */
#include "rvlVariables.h"
#include "rvs_unicode.h"

#include "rvlClassBuilder.h"
#include "rvlRes.h"
#include "rvlUnicodeUtils.h"
#include "rvlXML.h"
#include "rvlXMLSerializer.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
std::string Heading(std::string_view category) {
  // "Totals" gives " Totals", the name of that category's heading entry.
  std::string h(1, ' ');
  h.append(category);
  return h;
}

// "%s" of a table text replaced by the arguments in turn.
std::string FormatText(std::string text, std::initializer_list<std::string> args) {
  // Each "%s", left to right, takes the next argument. The search resumes after the inserted text,
  // so a "%s" inside an argument stays. Extra arguments are ignored and surplus "%s" stay in the
  // text.
  size_t from = 0;
  for (const std::string& a : args) {
    size_t p = text.find("%s", from);
    if (p == std::string::npos) break;
    text.replace(p, 2, a);
    from = p + a.size();
  }
  return text;
}
}  // namespace

// ---------------------------------------------------------------- TrvlVariables

void TrvlVariables::Assign(const TrvlVariables& other) {
  // Only Name and Value are copied into new objects. The copy is built first and then swapped in,
  // so no item is shared with other.
  std::vector<std::unique_ptr<TrvlVariable>> copy;
  for (const auto& v : other.items_) {
    auto n = std::make_unique<TrvlVariable>();
    n->Name = v->Name;
    n->Value = v->Value;
    copy.push_back(std::move(n));
  }
  items_ = std::move(copy);
}

TrvlVariable& TrvlVariables::Items(int index) const {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

TrvlVariable& TrvlVariables::Add() { return Insert(Count()); }

TrvlVariable& TrvlVariables::Insert(int index) {
  if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  auto it = items_.insert(items_.begin() + index, std::make_unique<TrvlVariable>());
  return **it;
}

void TrvlVariables::Delete(int index) {
  Items(index);
  items_.erase(items_.begin() + index);
}

int TrvlVariables::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextFolded(items_[static_cast<size_t>(i)]->Name, name)) return i;
  return -1;
}

Variant TrvlVariables::Get(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? Variant::Null() : items_[static_cast<size_t>(i)]->Value;
}

void TrvlVariables::Set(std::string_view name, const Variant& value) {
  int i = IndexOf(name);
  // An existing variable keeps its spelling and position. A new one is appended at the end, which
  // puts it in the last category when the list has headings.
  TrvlVariable& v = i < 0 ? Add() : Items(i);
  if (i < 0) v.Name = std::string(name);
  v.Value = value;
}

int TrvlVariables::HeadingIndex(std::string_view category) const { return IndexOf(Heading(category)); }

// Insertion point: after the last variable of the category; a category that
// does not exist means the end of the collection.
void TrvlVariables::AddVariable(std::string_view category, std::string_view name, const Variant& value) {
  // An existing name keeps its place, even under another category; only its value changes.
  int existing = IndexOf(name);
  if (existing >= 0) {
    Items(existing).Value = value;
    return;
  }
  int at = HeadingIndex(category);
  if (at < 0) {
    at = Count();
  } else {
    // With [" A", x, y, " B", z], adding w to A starts after index 0 and passes x and y. It stops
    // at " B" and inserts at 3. A missing category appends at the end without creating a heading.
    for (++at; at < Count() && !Items(at).IsCategory(); ++at) {
    }
  }
  TrvlVariable& v = Insert(at);
  v.Name = std::string(name);
  v.Value = value;
}

void TrvlVariables::DeleteVariable(std::string_view name) {
  int i = IndexOf(name);
  // Headings are never removed this way; DeleteCategory removes a heading together with its
  // variables.
  if (i >= 0 && !Items(i).IsCategory()) Delete(i);
}

void TrvlVariables::DeleteCategory(std::string_view category) {
  int at = HeadingIndex(category);
  if (at < 0) return;
  int end = at + 1;
  while (end < Count() && !Items(end).IsCategory()) ++end;
  items_.erase(items_.begin() + at, items_.begin() + end);
}

std::vector<std::string> TrvlVariables::Categories() const {
  std::vector<std::string> out;
  for (const auto& v : items_)
    if (v->IsCategory()) out.push_back(v->Name.substr(1));
  return out;
}

std::vector<std::string> TrvlVariables::CategoryVariables(std::string_view category) const {
  std::vector<std::string> out;
  int i = 0;
  // An empty category means the variables before the first heading. An unknown category gives an
  // empty list.
  if (!category.empty()) {
    i = HeadingIndex(category);
    if (i < 0) return out;
    ++i;
  }
  for (; i < Count() && !Items(i).IsCategory(); ++i) out.push_back(Items(i).Name);
  return out;
}

void TrvlVariables::SaveToXMLItem(TrvlXMLItem& item, bool legacyEncoding) const {
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (const auto& v : items_) {
    TrvlXMLItem* child = item.Add();
    child->Name = "item";
    child->Text = s.WriteProperties(*v);
  }
}

void TrvlVariables::LoadFromXMLItem(const TrvlXMLItem& item, bool legacyEncoding) {
  Clear();
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (int i = 0; i < item.Count(); ++i) {
    const TrvlXMLItem& child = *item.Items(i);
    if (!SameTextFolded(child.Name, "item")) continue;
    TrvlVariable& v = Add();
    s.ReadPersistentText(v, child.Text);
  }
}

void TrvlVariables::SaveToStream(TStream& stream) const {
  TrvlXMLDocument doc;
  doc.Indented = true;
  doc.Root()->Name = "variables";
  // Documents are written with the classic header, so attribute strings are
  // in the system code page like those of templates.
  SaveToXMLItem(*doc.Root(), true);
  doc.SaveToStream(stream);
}

void TrvlVariables::LoadFromStream(TStream& stream) {
  TrvlXMLDocument doc;
  doc.LoadFromStream(stream);
  Clear();
  // Parsing comes before Clear, so a document that fails to parse leaves the list untouched; any
  // other top element leaves it empty.
  if (SameTextFolded(doc.Root()->Name, "variables")) LoadFromXMLItem(*doc.Root(), doc.LegacyEncoding);
}

void TrvlVariables::SaveToFile(const std::string& fileName) const {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

void TrvlVariables::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

void TrvlVariables::WriteRecord(TrvlPropDataWriter& writer, bool legacyEncoding) const {
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  std::vector<std::string> texts;
  for (const auto& v : items_) texts.push_back(s.WriteProperties(*v));
  WriteCollectionRecord(writer, "Variables", texts);
}

void TrvlVariables::ReadRecord(const TrvlPropValue& value, bool legacyEncoding) {
  // Parsed before Clear, so a malformed record raises EConvertError and keeps the current
  // variables.
  std::vector<std::string> texts = ReadCollectionRecord(value);
  Clear();
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (const std::string& text : texts) s.ReadPersistentText(Add(), text);
}

// Layout: the record name, an outer list, then one inner list per item holding a single LString;
// ReadCollectionRecord accepts only this shape.
void WriteCollectionRecord(TrvlPropDataWriter& writer, std::string_view name, const std::vector<std::string>& texts) {
  writer.Record(name);
  writer.BeginList();
  for (const std::string& text : texts) {
    writer.BeginList();
    writer.WriteLString(text);
    writer.EndList();
  }
  writer.EndList();
}

std::vector<std::string> ReadCollectionRecord(const TrvlPropValue& value) {
  if (value.type != TrvlPropValue::vaList) throw EConvertError("A collection record must be a list");
  std::vector<std::string> out;
  for (const TrvlPropValue& item : value.items) {
    if (item.type != TrvlPropValue::vaList || item.items.size() != 1 || !item.items[0].IsString())
      throw EConvertError("A collection item must be a list holding one string");
    out.push_back(item.items[0].bytes);
  }
  return out;
}

// -------------------------------------------------------------------- TrvlArray

std::string TrvlArray::KeyText(const Variant& key) { return key.IsEmptyOrNull() ? std::string() : key.AsString(); }

// Keys go through KeyText: an empty or null key becomes the empty name, and any other key is
// converted with AsString.
Variant TrvlArray::Get(const Variant& key) const { return items_.Get(KeyText(key)); }

void TrvlArray::Set(const Variant& key, const Variant& value) { items_.Set(KeyText(key), value); }

// --------------------------------------------------------- TrvlVariableResolver

bool IsExpressionValue(const Variant& value) {
  // Only string variants count. A string holding CR or LF is a plain value and is returned without
  // evaluation.
  if (value.Type() != varString && value.Type() != varOleStr) return false;
  std::string s = value.AsString();
  return s.find('\r') == std::string::npos && s.find('\n') == std::string::npos;
}

Variant TrvlVariableResolver::Resolve(const TrvlVariables& variables, std::string_view name,
                                      const Evaluate& evaluate) {
  int i = variables.IndexOf(name);
  if (i < 0) return Variant::Null();
  const TrvlVariable& var = variables.Items(i);
  if (!IsExpressionValue(var.Value)) return var.Value;
  // With chain [A, B, C], asking for B again matches at k = 1 and gives the path "B -> C -> B".
  for (size_t k = 0; k < chain_.size(); ++k) {
    if (!SameTextFolded(chain_[k], var.Name)) continue;
    std::string path;
    for (size_t j = k; j < chain_.size(); ++j) path += chain_[j] + " -> ";
    path += var.Name;
    throw Exception(FormatText(TrvlResources::Instance().Get("clVarSelfRef"), {var.Name, path}));
  }
  chain_.push_back(var.Name);
  // Pop removes the name on every exit, also when evaluate raises, so the chain stays balanced for
  // later calls.
  struct Pop {
    std::vector<std::string>& c;
    ~Pop() { c.pop_back(); }
  } pop{chain_};
  return evaluate(var.Value.AsString());
}

// ------------------------------------------------------------------ registration

void RegisterVariableClasses(TrvlClassRegistry& registry) {
  TrvlClassBuilder<TrvlVariable> v(registry.Register("TrvlVariable", "TPersistent"));
  v.String("Name", [](const TrvlVariable& x) { return x.Name; }, [](TrvlVariable& x, const std::string& s) { x.Name = s; });
  v.VariantProp("Value", [](const TrvlVariable& x) { return x.Value; },
                [](TrvlVariable& x, const Variant& s) { x.Value = s; });
}

TrvlVariables& rvlGlobalVariables() {
  // Created on first call and shared by every caller.
  static TrvlVariables variables;
  return variables;
}
