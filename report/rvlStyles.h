#pragma once
// Styles: named sets of colour, font and frame that text views refer to by
// name (their Style property). TrvlStyles is one named collection, belonging
// to a report or to none; TrvlStyleSheet is an ordered list of collections.
//
// Files: a collection (".rvy") is a document with the top element "style"
// (attribute Name) and one child "item" per style with the style's
// attributes (Name, Color, Font.*, Frame.*); a style sheet has the top
// element "stylesheet" with one "style" child per collection.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvlClass.h"

class TStream;
class TrvlXMLItem;
class TrvlStyles;
class TrvlPropDataWriter;
struct TrvlPropValue;

// The frame a style carries is the views' frame object. Styles sit below the
// views, so the unit that registers the frame class tells them how to make
// one; without a maker a style has no frame. Frames are copied through their
// published properties, so nothing else about the class is needed here.
using TrvlStyleFrameMaker = std::function<std::unique_ptr<TrvlPersistent>()>;
void SetStyleFrameMaker(TrvlStyleFrameMaker maker);

// What Apply needs of a text view: the name of its style, and taking a
// style's colour, font and frame (null when styles have no frame).
class TrvlStyledView {
 public:
  virtual ~TrvlStyledView() = default;
  virtual std::string StyleName() const = 0;
  virtual void SetStyleName(const std::string& name) = 0;
  virtual void ApplyStyle(int64_t color, const TrvlFont& font, const TrvlPersistent* frame) = 0;
};

class TrvlStyleItem : public TrvlPersistent {
 public:
  explicit TrvlStyleItem(TrvlStyles* collection = nullptr);
  std::string_view ClassName() const override { return "TrvlStyleItem"; }

  const std::string& Name() const { return name_; }
  // Raises "Duplicate name" when another item of the collection has it.
  void SetName(const std::string& name);
  int64_t Color = clTransparent;
  TrvlFont Font;
  TrvlPersistent* Frame() const { return frame_.get(); }
  // Copies name, colour, font and frame.
  void Assign(const TrvlStyleItem& other);

 private:
  friend class TrvlStyles;
  TrvlStyles* collection_;
  std::string name_;
  std::unique_ptr<TrvlPersistent> frame_;
};

class TrvlStyles {
 public:
  explicit TrvlStyles(TrvlComponent* report = nullptr) : report_(report) {}
  TrvlStyles(const TrvlStyles&) = delete;
  TrvlStyles& operator=(const TrvlStyles&) = delete;
  void Assign(const TrvlStyles& other);

  std::string Name;
  TrvlComponent* Report() const { return report_.get(); }

  int Count() const { return static_cast<int>(items_.size()); }
  TrvlStyleItem& Items(int index) const;
  // A new item named with the first free "Style" + n (n from 1).
  TrvlStyleItem& Add();
  void Delete(int index);
  void Clear() { items_.clear(); }
  // The item named `name` ignoring case, or null.
  TrvlStyleItem* Find(std::string_view name) const;
  std::vector<std::string> GetList() const;

  // For every text view of the report: a Style naming an item of this
  // collection gives the view that item's colour, font and frame; any other
  // Style is cleared.
  void Apply();

  // Loading clears the collection, reads the items and applies them.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromXMLItem(const TrvlXMLItem& item, bool legacyEncoding);
  void SaveToXMLItem(TrvlXMLItem& item, bool legacyEncoding) const;
  // Templates keep the report's styles as the PropData record "Style" (one
  // attribute text per item). Reading clears the collection and raises the
  // problems of single attributes together, like loading a file.
  void WriteRecord(TrvlPropDataWriter& writer, bool legacyEncoding) const;
  void ReadRecord(const TrvlPropValue& value, bool legacyEncoding);

 private:
  TrvlRef<TrvlComponent> report_;
  std::vector<std::unique_ptr<TrvlStyleItem>> items_;
};

class TrvlStyleSheet {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TrvlStyles& Items(int index) const;
  TrvlStyles& Add();
  void Delete(int index);
  void Clear() { items_.clear(); }
  // Index of the collection named `name` ignoring case, or -1.
  int IndexOf(std::string_view name) const;
  TrvlStyles* Find(std::string_view name) const;
  std::vector<std::string> GetList() const;

  // Loading clears the sheet; a top element other than "stylesheet" loads
  // nothing, children other than "style" are skipped.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

 private:
  std::vector<std::unique_ptr<TrvlStyles>> items_;
};

// Copies the published properties of one persistent object onto another of
// the same class (through the serializer's attribute text).
void CopyPersistent(const TrvlPersistent& source, TrvlPersistent& target);

// Registers TrvlStyleItem.
void RegisterStyleClasses(TrvlClassRegistry& registry);
