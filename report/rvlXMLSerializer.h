#pragma once
// TrvlXMLSerializer turns a tree of report objects into XML items and back by
// walking the published properties of the class registry. Templates, copies
// (Assign), designer snapshots and the attribute texts of built pages all go
// through it. Property problems never stop a load: each becomes one line of
// Errors; structural XML faults raise "Invalid file format".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rvlClass.h"
#include "rvlXMLNameIndex.h"
#include "rvs_errorlist.h"

class TStream;
class TrvlXMLItem;

// One value of binary property data (PropData).
struct TrvlPropValue {
  enum Type : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaString = 6, vaBinary = 10, vaLString = 12,
    vaCollection = 14,
  };
  Type type = vaNull;
  int64_t integer = 0;                // vaInt8, vaInt16, vaInt32
  std::string bytes;                  // vaString, vaLString, vaBinary
  std::vector<TrvlPropValue> items;   // vaList
  bool IsInteger() const { return type == vaInt8 || type == vaInt16 || type == vaInt32; }
  bool IsString() const { return type == vaString || type == vaLString; }
};

// Writes property records: a length-prefixed name, then one value.
class TrvlPropDataWriter {
 public:
  void Record(std::string_view name);
  // In the smallest of the 8-, 16- and 32-bit forms that holds it.
  void WriteInteger(int32_t value);
  void WriteString(std::string_view s);  // short form up to 255 bytes, else long
  void WriteLString(std::string_view s);
  void WriteBinary(std::string_view bytes);
  void BeginList();
  void EndList();
  const std::string& Data() const { return data_; }
  bool Empty() const { return data_.empty(); }

 private:
  void Length32(size_t n);
  std::string data_;
};

// Reads every record of a PropData buffer. Every length is checked against
// the buffer and lists nest at most 32 deep; a broken buffer raises
// EConvertError. Nothing is allocated beyond the buffer's own size.
std::vector<std::pair<std::string, TrvlPropValue>> ParsePropData(std::string_view data);

struct TrvlFixupItem {
  TrvlPersistent* object = nullptr;
  const TrvlPropInfo* property = nullptr;
  std::string name;
};

class TrvlXMLSerializer {
 public:
  explicit TrvlXMLSerializer(TStream* stream = nullptr) : stream_(stream) {}

  TrvsErrorList Errors;
  // The report names are resolved in; defaults to the object being read.
  TrvlComponent* Owner = nullptr;
  bool SerializeDefaultValues = false;
  bool LegacyEncoding = true;
  std::function<TrvlComponent*(const std::string& name)> OnGetAncestor;

  // Writes the object (and, with saveChildren, its descendants) into `item`,
  // or, without an item, as an indented document to the stream.
  void WriteComponent(TrvlComponent* object, bool saveChildren, bool forceClassNames, TrvlXMLItem* item = nullptr);
  // Reads the tree of `item` (or of a document read from the stream) into
  // `object`, resolves references and runs the after-loading steps.
  void ReadRootComponent(TrvlComponent* object, TrvlXMLItem* item = nullptr);
  // The attribute text of the published properties, each attribute preceded
  // by one space, names prefixed with `prefix`.
  std::string WriteProperties(const TrvlPersistent& object, const std::string& prefix = "",
                              const TrvlPersistent* ancestor = nullptr);
  void ReadProperties(std::string_view text, TrvlPersistent& object);
  void FixupReferences();
  // "<Class attributes/>" without header or line break; also written to the
  // stream when there is one.
  std::string WriteObjectText(const TrvlComponent& object);
  // Creates the object a WriteObjectText text describes. With an owner the
  // object is created in it (the owner's tree owns it); without one the
  // caller owns the result. Null when the class is unknown (an error line).
  TrvlComponent* ReadObjectText(TrvlComponent* owner, std::string_view text);
  // Reads the attributes of one collection item (or any persistent object).
  void ReadPersistentText(TrvlPersistent& object, std::string_view text);
  void CopyFixupsTo(std::vector<TrvlFixupItem>& list) const { list.insert(list.end(), fixups_.begin(), fixups_.end()); }
  const std::vector<TrvlFixupItem>& Fixups() const { return fixups_; }

 private:
  void FillItem(TrvlXMLItem& item, TrvlComponent& object, bool top, bool saveChildren, bool forceClassNames);
  void WriteProperty(std::string& out, const TrvlPersistent& object, const TrvlPropInfo& prop,
                     const std::string& prefix, const TrvlPersistent* ancestor);
  void WriteMemoAndPropData(std::string& out, const TrvlComponent& object, const std::string& prefix,
                            const TrvlComponent* ancestor);
  void ReadChildren(const TrvlXMLItem& item, TrvlComponent& parent);
  void ReadChild(const TrvlXMLItem& item, TrvlComponent& parent,
                 const std::unordered_map<std::string, TrvlComponent*>& existing);
  TrvlComponent* CreateChild(const TrvlClassInfo& cls, const std::string& name, TrvlComponent& parent);
  // How one attribute name applies to the objects of one class: the owned
  // nested objects its dotted name follows, then a compact key of components
  // or a property. Worked out on the first object of the class and replayed
  // on the others, so a template of many like objects looks each name up
  // once per load.
  struct AttributePlan {
    enum Special : uint8_t { spNone, spLeft, spTop, spWidth, spHeight, spMemoUtf8, spMemoLegacy, spPropData, spText, spName };
    std::string name;  // as it stands in the file
    Special special = spNone;
    bool generic = false;      // depends on more than the class: always the general rule
    bool stringsText = false;  // "List.Text" of a string list property
    std::vector<std::pair<const TrvlPropInfo*, const TrvlClassInfo*>> path;  // nested object, its class
    const TrvlPropInfo* prop = nullptr;  // set at the end of the path; null: nothing to set
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t next = npos;  // the plan of the attribute that followed this one last time
  };
  struct ExactHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
  };
  struct ClassPlan {
    std::vector<AttributePlan> attributes;  // in the order first met
    size_t first = AttributePlan::npos;     // the plan of the first attribute last time
    std::unordered_map<std::string, size_t, ExactHash, std::equal_to<>> index;
    // The plan that followed `prev` last time (the first one for npos), or null.
    const AttributePlan* Expected(size_t prev) const {
      size_t at = prev == AttributePlan::npos ? first : attributes[prev].next;
      return at < attributes.size() ? &attributes[at] : nullptr;
    }
  };

  void ApplyProperties(std::string_view text, TrvlPersistent& object, bool skipName);
  void ApplyProperties(std::string_view text, TrvlPersistent& object, TrvlComponent* comp, bool skipName);
  void ApplyAttribute(TrvlPersistent& object, TrvlComponent* comp, std::string_view name, std::string_view value,
                      bool skipName);
  ClassPlan* PlanOf(const TrvlClassInfo* cls);
  const AttributePlan& FindPlan(ClassPlan& plan, size_t& prev, TrvlPersistent& object, std::string_view name);
  static AttributePlan::Special SpecialOf(std::string_view name);
  AttributePlan MakePlan(TrvlPersistent& object, std::string_view name) const;
  void ApplyPlanned(const AttributePlan& plan, TrvlPersistent& object, TrvlComponent* comp, std::string_view value,
                    bool skipName);
  bool ApplySpecial(TrvlComponent& object, std::string_view name, std::string_view value);
  bool ApplySpecial(TrvlComponent& object, AttributePlan::Special special, std::string_view value);
  void SetProperty(TrvlPersistent& object, const TrvlPropInfo& prop, std::string_view value);
  void ReadPropData(TrvlComponent& object, std::string_view hex);
  std::string DecodeString(std::string_view value);
  std::string DecodeLegacy(std::string_view bytes);
  std::string EncodeString(const std::string& utf8, bool escape);
  std::string EncodeLegacy(std::string_view utf8);
  using TextCache = std::unordered_map<std::string, std::string, ExactHash, std::equal_to<>>;
  std::string Converted(TextCache& cache, std::string_view text, std::string (*convert)(std::string_view, int));
  int LegacyCodePage();
  const TrvlClassInfo* ChildClass(const std::string& name);
  bool IsA(const TrvlComponent& object, const std::string& className);
  TrvlComponent* Lookup(const std::string& name) const;
  std::string GiveUniqueName(TrvlComponent& object);
  void AfterLoading();

  TStream* stream_;
  std::vector<TrvlFixupItem> fixups_;
  std::vector<TrvlComponent*> read_;                  // objects read, in document order
  TrvlNameIndex names_;  // the report's names while loading a tree
  std::unordered_map<std::string, size_t> nextSuffix_;      // folded stem -> next number to try
  bool indexed_ = false;
  // Attribute plans of the classes met, valid for one registry generation.
  std::unordered_map<const TrvlClassInfo*, ClassPlan> plans_;
  uint64_t plansGeneration_ = 0;
  const TrvlClassInfo* lastPlanClass_ = nullptr;
  ClassPlan* lastPlan_ = nullptr;
  // Short legacy strings already converted, read and written (font names,
  // field names repeat in every object), for the code page of the moment.
  TextCache legacyCache_, encodeCache_;
  int legacyCodePage_ = 0;
  std::u16string wide_;  // memo text being decoded
  // The last class asked for by ChildClass and by IsA.
  std::string childClassName_, isAName_;
  const TrvlClassInfo* childClass_ = nullptr;
  const TrvlClassInfo* isAClass_ = nullptr;
  uint64_t childClassGeneration_ = 0, isAGeneration_ = 0;
  bool asciiKept_ = false;  // ASCII stays as it is in legacyCodePage_
};
