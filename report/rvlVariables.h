#pragma once
// Report variables: named values in an ordered collection. An entry whose
// name begins with a space is a category heading; the variables after it, up
// to the next heading, belong to that category. The report owns one
// collection; a second, process-wide one holds the global variables.
//
// Files (".rvd"): top element "variables", one child "item" per entry with
// the entry's attributes (Name, Value) as the template serializer writes them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvlClassRegistry.h"
#include "rvs_variant.h"

class TStream;
class TrvlXMLItem;
class TrvlPropDataWriter;
struct TrvlPropValue;

class TrvlVariable : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlVariable"; }
  std::string Name;
  Variant Value = Variant::Null();
  bool IsCategory() const { return !Name.empty() && Name[0] == ' '; }
};

class TrvlVariables {
 public:
  TrvlVariables() = default;
  TrvlVariables(const TrvlVariables& other) { Assign(other); }
  TrvlVariables& operator=(const TrvlVariables& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  void Assign(const TrvlVariables& other);

  int Count() const { return static_cast<int>(items_.size()); }
  // Raises for an index outside 0..Count-1.
  TrvlVariable& Items(int index) const;
  TrvlVariable& Add();
  TrvlVariable& Insert(int index);
  void Delete(int index);
  void Clear() { items_.clear(); }

  // Index of the entry named `name` ignoring case, or -1 (headings included,
  // with their leading space).
  int IndexOf(std::string_view name) const;
  // Variables[name]: the value, or null for a missing name.
  Variant Get(std::string_view name) const;
  // Assigns, appending a new variable when the name is missing.
  void Set(std::string_view name, const Variant& value);

  // Adds a variable to a category (see the .cpp); an existing variable of
  // that name anywhere only takes the value.
  void AddVariable(std::string_view category, std::string_view name, const Variant& value);
  void DeleteVariable(std::string_view name);
  // Removes the heading and every entry up to the next heading.
  void DeleteCategory(std::string_view category);
  // Category names, without their leading space.
  std::vector<std::string> Categories() const;
  // The variables of a category; "" gives the entries before the first heading.
  std::vector<std::string> CategoryVariables(std::string_view category) const;

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  // Loading clears the collection first. A top element other than
  // "variables" loads nothing; children other than "item" are skipped.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // The same on an XML item (the report keeps its variables in templates).
  void LoadFromXMLItem(const TrvlXMLItem& item, bool legacyEncoding);
  void SaveToXMLItem(TrvlXMLItem& item, bool legacyEncoding) const;
  // Templates keep the report's variables as the PropData record
  // "Variables" (see WriteCollectionRecord). Reading clears the collection.
  void WriteRecord(TrvlPropDataWriter& writer, bool legacyEncoding) const;
  void ReadRecord(const TrvlPropValue& value, bool legacyEncoding);

 private:
  int HeadingIndex(std::string_view category) const;
  std::vector<std::unique_ptr<TrvlVariable>> items_;
};

// A collection used as a map keyed by the text form of a variant: reading a
// missing key gives null, writing one appends it.
// The process-wide global variables (rvlGlobalVariables in scripts); report
// expressions read them after the report's own variables. Guarded by the
// caller: reports use them from the thread that owns them.
TrvlVariables& rvlGlobalVariables();

class TrvlArray {
 public:
  Variant Get(const Variant& key) const;
  void Set(const Variant& key, const Variant& value);
  int Count() const { return items_.Count(); }
  void Clear() { items_.Clear(); }
  const TrvlVariables& Items() const { return items_; }

 private:
  static std::string KeyText(const Variant& key);
  TrvlVariables items_;
};

// Resolves variables whose values are expressions. `evaluate` computes an
// expression and may ask this resolver for further variables on the way. A
// variable that is reached again while its own value is being computed
// (directly or through others) raises an error naming the chain, instead of
// recursing without end.
class TrvlVariableResolver {
 public:
  using Evaluate = std::function<Variant(const std::string& expression)>;
  // The value of the variable `name` of `variables`: a string without a line
  // break is an expression and evaluated; other values are returned as they
  // are; a missing name gives null.
  Variant Resolve(const TrvlVariables& variables, std::string_view name, const Evaluate& evaluate);
  bool Resolving() const { return !chain_.empty(); }

 private:
  std::vector<std::string> chain_;  // names being computed, outermost first
};

// Whether a variable's value is an expression: a string without a line break.
bool IsExpressionValue(const Variant& value);

// PropData records of collections (the report's Variables, Style and
// Datasets): a list holding, per item, a list with one long string, the
// item's attribute text as the serializer writes it.
void WriteCollectionRecord(TrvlPropDataWriter& writer, std::string_view name, const std::vector<std::string>& texts);
// The item texts of such a record; another shape raises EConvertError.
std::vector<std::string> ReadCollectionRecord(const TrvlPropValue& value);

// Registers TrvlVariable.
void RegisterVariableClasses(TrvlClassRegistry& registry);
