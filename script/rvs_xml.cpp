/*
 * Provides an owning tree of XML items and a document that reads and writes it. Each item owns its
 * children through raw pointers and keeps a parent link. InsertItem, Extract, Clear and the
 * destructor keep both sides of that link consistent. Attributes stay as raw start-tag text, and
 * values are found and rewritten in it through FindXMLAttributeValue. Parsing runs TTagReader over
 * the text, SplitTag over each tag and an explicit stack of open items; saving walks the tree
 * recursively through WriteItem.
 */
#include "rvs_xml.h"

#include <algorithm>

#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"
#include "rvs_xmltext.h"

namespace {
// Every control byte counts as blank, as well as the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

[[noreturn]] void InvalidFormat() { throw EStreamError("Invalid file format"); }
}  // namespace

// Only a parentless item that is not ScriptOwned refuses; any other item is deleted, and the
// destructor detaches it.
void TrvsXMLItem::ScriptFree() {
  if (!parent_ && !ScriptOwned) throw Exception("The root of an XML document cannot be freed; free the document");
  delete this;
}

// Clear runs first and nulls each child's parent, so the children do not search this item's list
// while it is being emptied.
TrvsXMLItem::~TrvsXMLItem() {
  Clear();
  if (parent_) {
    auto& list = parent_->children_;
    // Removing this pointer keeps the parent from later deleting an item that is already freed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

TrvsXMLItem* TrvsXMLItem::Items(int index) const {
  return index >= 0 && index < Count() ? children_[static_cast<size_t>(index)] : nullptr;
}

TrvsXMLItem* TrvsXMLItem::Add() {
  auto* item = new TrvsXMLItem;
  AddItem(item);
  return item;
}

TrvsXMLItem* TrvsXMLItem::Add(std::string_view name) {
  TrvsXMLItem* item = Add();
  item->Name = name;
  return item;
}

void TrvsXMLItem::AddItem(TrvsXMLItem* item) { InsertItem(Count(), item); }

// The ancestor walk stops cycles: inserting a grandparent under its grandchild does nothing.
void TrvsXMLItem::InsertItem(int index, TrvsXMLItem* item) {
  if (!item || item == this) return;
  for (TrvsXMLItem* p = this; p; p = p->parent_)
    if (p == item) return;  // an item cannot become its own descendant
  // When the item is already this item's child, Count drops before the clamp. Moving child 0 of 3
  // to index 3 therefore clamps to 2, the last place.
  if (item->parent_) item->parent_->Extract(item->parent_->IndexOf(item));
  index = std::clamp(index, 0, Count());
  children_.insert(children_.begin() + index, item);
  item->parent_ = this;
}

// The caller then owns the item.
TrvsXMLItem* TrvsXMLItem::Extract(int index) {
  TrvsXMLItem* item = Items(index);
  if (!item) return nullptr;
  children_.erase(children_.begin() + index);
  item->parent_ = nullptr;
  return item;
}

// An index outside the range gives nullptr, and deleting it does nothing.
void TrvsXMLItem::Delete(int index) { delete Extract(index); }

int TrvsXMLItem::IndexOf(const TrvsXMLItem* child) const {
  auto it = std::find(children_.begin(), children_.end(), child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

int TrvsXMLItem::Find(std::string_view name) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (SameText(children_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

// A missing child is appended with exactly the asked name.
TrvsXMLItem* TrvsXMLItem::FindItem(std::string_view name) {
  int i = Find(name);
  return i >= 0 ? Items(i) : Add(name);
}

TrvsXMLItem* TrvsXMLItem::Root() {
  TrvsXMLItem* p = this;
  while (p->parent_) p = p->parent_;
  return p;
}

// Swapping first leaves children_ empty while the children are deleted.
void TrvsXMLItem::Clear() {
  std::vector<TrvsXMLItem*> list;
  list.swap(children_);
  for (TrvsXMLItem* c : list) {
    c->parent_ = nullptr;
    delete c;
  }
}

// Data is copied as a pointer value; only the item structure is duplicated.
void TrvsXMLItem::Assign(const TrvsXMLItem& source) {
  if (&source == this) return;
  // Copy first: the source may be one of our own descendants.
  std::vector<TrvsXMLItem*> copies;
  for (const TrvsXMLItem* c : source.children_) {
    auto* copy = new TrvsXMLItem;
    copy->Assign(*c);
    copies.push_back(copy);
  }
  Name = source.Name;
  Text = source.Text;
  Data = source.Data;
  // Clear may free the source when it is a descendant, which is why the copies were built
  // beforehand.
  Clear();
  for (TrvsXMLItem* c : copies) AddItem(c);
}

size_t TrvsXMLItem::FindValue(std::string_view name) const { return FindXMLAttributeValue(Text, name); }

// With Text ` a="x&#38;y"`, Prop("a") gives "x&y".
std::string TrvsXMLItem::Prop(std::string_view name) const {
  size_t v = FindValue(name);
  if (v == std::string::npos) return std::string();
  size_t end = Text.find('"', v);
  if (end == std::string::npos) end = Text.size();
  return UnescapeXMLText(std::string_view(Text).substr(v, end - v), TrvsXMLRefs::Exact, true);
}

bool TrvsXMLItem::HasProp(std::string_view name) const { return FindValue(name) != std::string::npos; }

// Exact encoding turns a double quote into &#34;, so the value holds no raw quote and the next
// quote still ends it. A missing attribute is appended as ` name="value"`.
void TrvsXMLItem::SetProp(std::string_view name, std::string_view value) {
  std::string encoded = EscapeXMLText(value, TrvsXMLRefs::Exact);
  size_t v = FindValue(name);
  if (v == std::string::npos) {
    Text += " ";
    Text += name;
    Text += "=\"" + encoded + "\"";
    return;
  }
  size_t end = Text.find('"', v);
  if (end == std::string::npos) end = Text.size();
  Text.replace(v, end - v, encoded);
}

// ---------------------------------------------------------------- document

TrvsXMLDocument::TrvsXMLDocument() = default;

namespace {
// Reads tags one by one from the text; character data between tags is skipped.
class TTagReader {
 public:
  explicit TTagReader(std::string_view data) : data_(data) {}
  // The text between < and > of the next tag that is not a comment; false at the end of the data.
  bool Next(std::string_view& tag);
  size_t Position() const { return pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// A comment may contain '<' or '>'; a comment without "-->" raises. The returned text excludes
// both brackets, so "<?xml version="1.0"?>" gives `?xml version="1.0"?`.
bool TTagReader::Next(std::string_view& tag) {
  for (;;) {
    size_t open = data_.find('<', pos_);
    if (open == std::string_view::npos) {
      pos_ = data_.size();
      return false;
    }
    size_t start = open + 1;
    // When '<' is the last byte, substr yields empty text, and the scan below then raises.
    if (data_.substr(start, 3) == "!--") {
      size_t end = data_.find("-->", start + 3);
      if (end == std::string_view::npos) InvalidFormat();
      pos_ = end + 3;
      continue;
    }
    size_t i = start;
    while (i < data_.size() && data_[i] != '>') {
      if (data_[i] == '<') InvalidFormat();
      ++i;
    }
    if (i >= data_.size()) InvalidFormat();
    tag = data_.substr(start, i - start);
    pos_ = i + 1;
    return true;
  }
}

// Splits a tag into the item's name and attribute text; true for an empty element.
bool SplitTag(std::string_view tag, TrvsXMLItem& item) {
  // `a b="1"/` gives name "a", text ` b="1"` and true; `a/` gives name "a" and true. Only one
  // trailing space is dropped before the slash test.
  size_t blank = 0;
  while (blank < tag.size() && !IsBlank(tag[blank])) ++blank;
  item.Name = tag.substr(0, blank);
  std::string_view rest = tag.substr(blank);
  if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  item.Text = rest;
  bool empty = false;
  if (!item.Name.empty() && item.Name.back() == '/') {
    item.Name.pop_back();
    empty = true;
  } else if (!item.Text.empty() && item.Text.back() == '/') {
    item.Text.pop_back();
    while (!item.Text.empty() && IsBlank(item.Text.back())) item.Text.pop_back();
    empty = true;
  }
  return empty;
}
}  // namespace

// document = "<?xml" ... ">" item ; item = "<" name attrs "/>" | "<" name attrs ">" {item} "</" name ">"
size_t TrvsXMLDocument::Parse(std::string_view data) {
  // The root is emptied before the rest is read, so a failure part way leaves the items read so
  // far.
  TTagReader reader(data);
  std::string_view tag;
  if (!reader.Next(tag) || tag.substr(0, 4) != "?xml") InvalidFormat();
  root_.Clear();
  root_.Name.clear();
  root_.Text.clear();
  if (!reader.Next(tag) || tag.empty() || tag[0] == '/') InvalidFormat();
  // An explicit stack instead of recursion: nesting depth is checked, not trusted.
  std::vector<TrvsXMLItem*> open;
  if (!SplitTag(tag, root_)) open.push_back(&root_);
  while (!open.empty()) {
    if (!reader.Next(tag)) InvalidFormat();
    // An empty tag "<>" is taken as an end tag with an empty name. End names match
    // case-insensitively once trailing blanks are trimmed.
    if (tag.empty() || tag[0] == '/') {
      std::string_view name = tag.empty() ? tag : tag.substr(1);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      if (!SameText(name, open.back()->Name)) InvalidFormat();
      open.pop_back();
      continue;
    }
    TrvsXMLItem* item = open.back()->Add();
    if (!SplitTag(tag, *item)) {
      // The root counts in open, so the root plus 999 nested open items make 1000, and the next
      // start tag raises.
      if (static_cast<int>(open.size()) >= MaxDepth) InvalidFormat();
      open.push_back(item);
    }
  }
  // This is the position just after the root's end tag; anything after it is not read.
  return reader.Position();
}

// Seeking to start + used leaves any bytes after the root unread in the stream.
void TrvsXMLDocument::LoadFromStream(TStream& stream) {
  int64_t start = stream.Position();
  std::string data = stream.ReadRest();
  size_t used = Parse(data);
  stream.SetPosition(start + static_cast<int64_t>(used));
}

void TrvsXMLDocument::LoadFromString(std::string_view text) { Parse(text); }

void TrvsXMLDocument::LoadFromFile(const std::string& fileName) { Parse(ReadFileBytes(fileName)); }

namespace {
// A blank is added only when Text does not already start with a space. A parsed tag's text may
// start with a tab, which then gets a space before it. An item without children is always written
// self-closing.
void WriteItem(const TrvsXMLItem& item, int level, bool indent, std::string& out) {
  if (indent) out.append(static_cast<size_t>(level) * 2, ' ');
  out += '<';
  out += item.Name;
  if (!item.Text.empty() && item.Text[0] != ' ') out += ' ';
  out += item.Text;
  if (item.Count() == 0) {
    out += "/>";
    if (indent) out += "\r\n";
    return;
  }
  out += '>';
  if (indent) out += "\r\n";
  for (int i = 0; i < item.Count(); ++i) WriteItem(*item.Items(i), level + 1, indent, out);
  if (indent) out.append(static_cast<size_t>(level) * 2, ' ');
  out += "</" + item.Name + ">";
  if (indent) out += "\r\n";
}
}  // namespace

// The tree is written through WriteItem, indented by two spaces per level with CRLF line ends.
std::string TrvsXMLDocument::SaveToString() const {
  std::string out = "<?xml version=\"1.0\"?>";
  if (AutoIndent) out += "\r\n";
  WriteItem(root_, 0, AutoIndent, out);
  return out;
}

void TrvsXMLDocument::SaveToStream(TStream& stream) const { stream.WriteString(SaveToString()); }

// The whole text is built before SaveFileSafely is called; its callback only writes that string.
void TrvsXMLDocument::SaveToFile(const std::string& fileName) const {
  std::string text = SaveToString();
  SaveFileSafely(fileName, [&text](TStream& s) { s.WriteString(text); });
}
