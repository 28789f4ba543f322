/*
 * Keeps named styles of colour, font and optional frame, grouped into collections and ordered
 * sheets of collections, and moves them between XML documents, template records and a report's
 * text views. Each item reaches its collection through collection_ so that names stay unique
 * within it. Each item gets its frame from the process-wide maker set by SetStyleFrameMaker, so
 * the maker must be set before items are made. Reading goes through TrvlXMLSerializer, which
 * gathers attribute problems in its Errors list, and each load raises them in one exception at the
 * end.
 */
#include "rvlStyles.h"
#include "rvs_unicode.h"

#include "rvlClassBuilder.h"
#include "rvlCodePage.h"
#include "rvlUnicodeUtils.h"
#include "rvlVariables.h"
#include "rvlXML.h"
#include "rvlXMLSerializer.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
// A function-local static, so the maker exists before the first item is built whatever the order
// of static initialisation; it stays empty until SetStyleFrameMaker is called.
TrvlStyleFrameMaker& FrameMaker() {
  static TrvlStyleFrameMaker maker;
  return maker;
}

// Problems of single attributes do not stop a load; they are raised together
// once everything readable is in.
void RaiseErrors(const TrvsErrorList& errors) {
  if (errors.Lines().empty()) return;
  std::string text;
  // Lines are joined with "\n" and no trailing break: ["a", "b"] gives "a\nb".
  for (const auto& line : errors.Lines()) text += (text.empty() ? "" : "\n") + line;
  throw Exception(text);
}

void SaveDocument(TStream& stream, const std::function<void(TrvlXMLItem&)>& fill) {
  TrvlXMLDocument doc;
  doc.Indented = true;
  fill(*doc.Root());
  doc.SaveToStream(stream);
}
}  // namespace

void SetStyleFrameMaker(TrvlStyleFrameMaker maker) { FrameMaker() = std::move(maker); }

// Default values are written too, so a source property at its default still overwrites a changed
// value on the target, which would otherwise keep it. With legacy encoding off, strings skip the
// system code page and keep characters that page cannot hold. Read problems are raised after the
// copy.
void CopyPersistent(const TrvlPersistent& source, TrvlPersistent& target) {
  TrvlXMLSerializer s;
  s.LegacyEncoding = false;
  s.SerializeDefaultValues = true;
  std::string text = s.WriteProperties(source);
  s.ReadPersistentText(target, text);
  RaiseErrors(s.Errors);
}

// ---------------------------------------------------------------- TrvlStyleItem

TrvlStyleItem::TrvlStyleItem(TrvlStyles* collection) : collection_(collection) {
  // Without a maker frame_ stays null, and Frame() returns null for this item.
  if (FrameMaker()) frame_ = FrameMaker()();
}

void TrvlStyleItem::SetName(const std::string& name) {
  // An item without a collection accepts any name. Find ignores case, so renaming an item to
  // another spelling of its own name passes, while a name that another item already has in any
  // case raises.
  if (collection_) {
    TrvlStyleItem* other = collection_->Find(name);
    if (other && other != this) throw Exception("Duplicate name");
  }
  name_ = name;
}

void TrvlStyleItem::Assign(const TrvlStyleItem& other) {
  // The name goes first, so when it raises "Duplicate name" the colour, font and frame stay
  // unchanged.
  if (this == &other) return;
  SetName(other.name_);
  Color = other.Color;
  Font.Assign(other.Font);
  if (frame_ && other.frame_) CopyPersistent(*other.frame_, *frame_);
}

// ------------------------------------------------------------------- TrvlStyles

void TrvlStyles::Assign(const TrvlStyles& other) {
  if (this == &other) return;
  Clear();
  Name = other.Name;
  for (const auto& item : other.items_) Add().Assign(*item);
}

TrvlStyleItem& TrvlStyles::Items(int index) const {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

TrvlStyleItem& TrvlStyles::Add() {
  auto item = std::make_unique<TrvlStyleItem>(this);
  // The new item is not in items_ yet, so Find sees only existing items: with "Style1" and
  // "style3" present, Style1 is taken and "Style2" is chosen. name_ is set directly because the
  // name is known to be free.
  for (int n = 1;; ++n) {
    std::string name = "Style" + std::to_string(n);
    if (!Find(name)) {
      item->name_ = name;
      break;
    }
  }
  items_.push_back(std::move(item));
  return *items_.back();
}

void TrvlStyles::Delete(int index) {
  // Called only for its bounds check, so a bad index raises before erase runs.
  Items(index);
  items_.erase(items_.begin() + index);
}

TrvlStyleItem* TrvlStyles::Find(std::string_view name) const {
  for (const auto& item : items_)
    if (SameTextFolded(item->name_, name)) return item.get();
  return nullptr;
}

std::vector<std::string> TrvlStyles::GetList() const {
  std::vector<std::string> out;
  for (const auto& item : items_) out.push_back(item->name_);
  return out;
}

void TrvlStyles::Apply() {
  TrvlComponent* report = report_.get();
  if (!report) return;
  for (TrvlComponent* c : report->AllObjects()) {
    auto* view = dynamic_cast<TrvlStyledView*>(c);
    if (!view) continue;
    std::string name = view->StyleName();
    if (name.empty()) continue;
    // The frame may be null when no maker was set. A name with no item clears the view's Style, so
    // the view stops pointing at a missing style.
    if (const TrvlStyleItem* style = Find(name)) view->ApplyStyle(style->Color, style->Font, style->Frame());
    else view->SetStyleName("");
  }
}

void TrvlStyles::SaveToXMLItem(TrvlXMLItem& item, bool legacyEncoding) const {
  item.Name = "style";
  item.SetAttribute("Name", legacyEncoding ? Utf8ToCodePage(Name, SystemCodePage()) : Name);
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (const auto& style : items_) {
    TrvlXMLItem* child = item.Add();
    child->Name = "item";
    child->Text = s.WriteProperties(*style);
  }
}

void TrvlStyles::LoadFromXMLItem(const TrvlXMLItem& item, bool legacyEncoding) {
  Clear();
  std::string name = item.GetAttribute("Name");
  Name = legacyEncoding ? CodePageToUtf8(name, SystemCodePage()) : name;
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (int i = 0; i < item.Count(); ++i) {
    const TrvlXMLItem& child = *item.Items(i);
    // Children with other names are skipped. Each Add gives a "StyleN" name that the item's Name
    // attribute then replaces, and one serializer reads every item so its Errors list covers all
    // of them.
    if (SameTextFolded(child.Name, "item")) s.ReadPersistentText(Add(), child.Text);
  }
  // Apply runs before the errors are raised, so views still get every style that did load.
  Apply();
  RaiseErrors(s.Errors);
}

void TrvlStyles::WriteRecord(TrvlPropDataWriter& writer, bool legacyEncoding) const {
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  std::vector<std::string> texts;
  for (const auto& style : items_) texts.push_back(s.WriteProperties(*style));
  WriteCollectionRecord(writer, "Style", texts);
}

void TrvlStyles::ReadRecord(const TrvlPropValue& value, bool legacyEncoding) {
  // The record is parsed before Clear, so a malformed record raises EConvertError and leaves the
  // collection as it was; nothing is applied here.
  std::vector<std::string> texts = ReadCollectionRecord(value);
  Clear();
  TrvlXMLSerializer s;
  s.LegacyEncoding = legacyEncoding;
  for (const std::string& text : texts) s.ReadPersistentText(Add(), text);
  RaiseErrors(s.Errors);
}

void TrvlStyles::SaveToStream(TStream& stream) const {
  SaveDocument(stream, [this](TrvlXMLItem& root) { SaveToXMLItem(root, true); });
}

void TrvlStyles::LoadFromStream(TStream& stream) {
  TrvlXMLDocument doc;
  doc.LoadFromStream(stream);
  // Parsing happens before Clear, so a document that fails to parse leaves the collection
  // untouched; any other top element leaves it empty.
  Clear();
  if (SameTextFolded(doc.Root()->Name, "style")) LoadFromXMLItem(*doc.Root(), doc.LegacyEncoding);
}

void TrvlStyles::SaveToFile(const std::string& fileName) const {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

void TrvlStyles::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

// --------------------------------------------------------------- TrvlStyleSheet

TrvlStyles& TrvlStyleSheet::Items(int index) const {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

TrvlStyles& TrvlStyleSheet::Add() {
  // Names are not checked, so a sheet can hold several collections of one name; IndexOf and Find
  // return the first of them.
  items_.push_back(std::make_unique<TrvlStyles>());
  return *items_.back();
}

void TrvlStyleSheet::Delete(int index) {
  Items(index);
  items_.erase(items_.begin() + index);
}

int TrvlStyleSheet::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameTextFolded(items_[static_cast<size_t>(i)]->Name, name)) return i;
  return -1;
}

TrvlStyles* TrvlStyleSheet::Find(std::string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

std::vector<std::string> TrvlStyleSheet::GetList() const {
  std::vector<std::string> out;
  for (const auto& s : items_) out.push_back(s->Name);
  return out;
}

void TrvlStyleSheet::SaveToStream(TStream& stream) const {
  SaveDocument(stream, [this](TrvlXMLItem& root) {
    root.Name = "stylesheet";
    for (const auto& s : items_) s->SaveToXMLItem(*root.Add(), true);
  });
}

void TrvlStyleSheet::LoadFromStream(TStream& stream) {
  TrvlXMLDocument doc;
  doc.LoadFromStream(stream);
  Clear();
  if (!SameTextFolded(doc.Root()->Name, "stylesheet")) return;
  std::string errors;
  for (int i = 0; i < doc.Root()->Count(); ++i) {
    const TrvlXMLItem& child = *doc.Root()->Items(i);
    if (!SameTextFolded(child.Name, "style")) continue;
    // Each collection loads on its own, so one failure does not stop the rest. The failed
    // collection stays in the sheet with what it read, because Add runs before the load.
    try {
      Add().LoadFromXMLItem(child, doc.LegacyEncoding);
    } catch (const Exception& e) {
      errors += (errors.empty() ? "" : "\n") + e.Message();
    }
  }
  if (!errors.empty()) throw Exception(errors);
}

void TrvlStyleSheet::SaveToFile(const std::string& fileName) const {
  SaveFileSafely(fileName, [this](TStream& s) { SaveToStream(s); });
}

void TrvlStyleSheet::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

// ------------------------------------------------------------------ registration

void RegisterStyleClasses(TrvlClassRegistry& registry) {
  // Name is read back through SetName, so names that come from a file pass the duplicate check.
  TrvlClassBuilder<TrvlStyleItem> b(registry.Register("TrvlStyleItem", "TPersistent"));
  b.String("Name", &TrvlStyleItem::Name, &TrvlStyleItem::SetName);
  b.Color("Color", [](const TrvlStyleItem& s) { return s.Color; }, [](TrvlStyleItem& s, int64_t v) { s.Color = v; });
  b.Object("Font", "TFont", [](TrvlStyleItem& s) -> TrvlPersistent& { return s.Font; });
  b.Object("Frame", "TrvlFrame", [](TrvlStyleItem& s) { return s.Frame(); });
}
