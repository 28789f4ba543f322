#pragma once
// The script engine's own small XML tree, used for grammars and syntax trees.
// Attributes are not parsed into a map: an item keeps everything of its start
// tag after the name as raw text and looks attributes up in it on demand.
#include <string>
#include <string_view>
#include <vector>

#include "rvs_object.h"

class TStream;

// Items are host objects too: a script holds them by handle, and a freed
// item's handle is retired.
class TrvsXMLItem : public TrvsObject {
 public:
  TrvsXMLItem() = default;
  // Frees the children and detaches the item from its parent.
  ~TrvsXMLItem() override;
  std::string ScriptClassName() const override { return "TrvsXMLItem"; }
  // An item in a tree leaves it with its children; a document's root stays.
  void ScriptFree() override;
  TrvsXMLItem(const TrvsXMLItem&) = delete;
  TrvsXMLItem& operator=(const TrvsXMLItem&) = delete;

  std::string Name;
  std::string Text;         // raw attribute text, e.g. ` text="//" err="err1"`
  void* Data = nullptr;     // for the owner's use; copied by Assign, never interpreted

  TrvsXMLItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TrvsXMLItem* Items(int index) const;  // nullptr outside 0 .. Count-1
  TrvsXMLItem* operator[](int index) const { return Items(index); }
  TrvsXMLItem* Add();                               // a new empty last child
  TrvsXMLItem* Add(std::string_view name);          // a new last child with that name
  void AddItem(TrvsXMLItem* item);                  // takes ownership; detaches from the old parent
  void InsertItem(int index, TrvsXMLItem* item);    // the same, at an index (clamped)
  // Detaches the child at index and hands it to the caller (nullptr outside the range).
  TrvsXMLItem* Extract(int index);
  void Delete(int index);
  int IndexOf(const TrvsXMLItem* child) const;
  int Find(std::string_view name) const;            // first child of that name (any case), or -1
  TrvsXMLItem* FindItem(std::string_view name);     // that child, created when missing
  TrvsXMLItem* Root();                              // the topmost ancestor
  void Clear();                                     // frees all children
  // Name, attribute text, Data and a copy of every child.
  void Assign(const TrvsXMLItem& source);

  // Attribute N: the text after ` N="` (any case) up to the next double quote,
  // decoded by the exact rules of rvs_xmltext.h (a reference keeps the low 8
  // bits of its code); empty when missing.
  std::string Prop(std::string_view name) const;
  bool HasProp(std::string_view name) const;
  void SetProp(std::string_view name, std::string_view value);

 private:
  // Index in Text of the first character of the value of `name`, or npos.
  size_t FindValue(std::string_view name) const;
  TrvsXMLItem* parent_ = nullptr;
  std::vector<TrvsXMLItem*> children_;
};

class TrvsXMLDocument {
 public:
  TrvsXMLDocument();
  TrvsXMLItem* Root() { return &root_; }
  const TrvsXMLItem* Root() const { return &root_; }
  bool AutoIndent = false;

  // Reading raises EStreamError "Invalid file format" for malformed text
  // (and for nesting deeper than MaxDepth); the stream is left just behind the
  // root's end tag.
  void LoadFromStream(TStream& stream);
  void LoadFromString(std::string_view text);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream) const;
  std::string SaveToString() const;
  void SaveToFile(const std::string& fileName) const;  // through the safe save

  static constexpr int MaxDepth = 1000;

 private:
  size_t Parse(std::string_view data);
  TrvsXMLItem root_;
};
