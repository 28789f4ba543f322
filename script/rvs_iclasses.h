#pragma once
// Host objects of the general classes scripts create for their own use:
// string lists, object lists and streams. Other modules (ini files, the
// report's classes) take and fill these objects.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rvs_script.h"
#include "rvs_stream.h"

// TStringList: lines with an object handle each; sorted lists keep their
// order on Add and answer Find by binary search.
class TrvsStringList : public TrvsObject {
 public:
  std::string ScriptClassName() const override { return "TStringList"; }
  enum TDuplicates { dupIgnore, dupAccept, dupError };

  std::vector<std::pair<std::string, uint32_t>> Items;  // text, object handle
  bool Sorted = false;
  int Duplicates = dupIgnore;

  int Count() const { return static_cast<int>(Items.size()); }
  const std::string& Get(int index) const;
  void Put(int index, const std::string& s);
  int Add(const std::string& s, uint32_t object = 0);
  void Insert(int index, const std::string& s, uint32_t object = 0);
  void Delete(int index);
  void Clear() { Items.clear(); }
  int IndexOf(const std::string& s) const;
  int IndexOfName(const std::string& name) const;
  // Whether s is in the sorted list; index: its position or where it would go.
  bool Find(const std::string& s, int& index) const;
  void Sort();
  std::string Text() const;  // lines joined with CR LF, a break after each
  void SetText(const std::string& text);
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  std::string Name(int index) const;
  std::string Value(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);
  // Raises "List index out of bounds (i)" outside 0 .. Count-1.
  void Check(int index) const;
};

// TList: object handles.
class TrvsObjectList : public TrvsObject {
 public:
  std::string ScriptClassName() const override { return "TList"; }
  std::vector<Variant> Items;
  size_t Check(const Variant& index) const;  // raises outside the list
};

// What TCollection's members reach: a host collection of items (a report's
// variables or styles). Items are host objects the collection owns.
class TrvsCollection {
 public:
  virtual ~TrvsCollection() = default;
  virtual int CollectionCount() = 0;
  // Raises outside 0 .. Count-1.
  virtual TrvsObject* CollectionItem(int index) = 0;
  virtual void CollectionClear() = 0;
};

// A stream a script reads and writes (TMemoryStream, TFileStream).
class TrvsStreamObject : public TrvsObject {
 public:
  TrvsStreamObject(std::unique_ptr<TStream> stream, std::string className)
      : Stream(std::move(stream)), className_(std::move(className)) {}
  std::string ScriptClassName() const override { return className_; }
  std::unique_ptr<TStream> Stream;

 private:
  std::string className_;
};

// The object a member was called on as the host class T; nil or an object
// of another class raises "Access to 'Name' of a nil object".
template <class T>
T& CallObject(TrvsCall& c) {
  auto* o = dynamic_cast<T*>(c.Object());
  if (!o) throw EScriptError("Access to '" + c.Method->Name + "' of a nil object");
  return *o;
}

// The string list or stream an argument names; raises for nil and for an
// object of another class.
TrvsStringList& StringListArg(const Variant& v);
TStream& StreamArg(const Variant& v);
