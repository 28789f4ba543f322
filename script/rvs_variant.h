#pragma once
// The one variant type of scripts and reports. Kinds and numbering follow the
// classic variant type codes, so VarType in scripts answers what templates and
// scripts expect. Host objects travel as 32-bit handles (varDispatch), looked
// up in a handle table by whoever owns them; never as pointers.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

enum TVarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varDispatch = 0x0009,
  varError = 0x000A,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varUnknown = 0x000D,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varString = 0x0100,
  varArray = 0x2000,
};

class Variant {
 public:
  Variant() {}  // empty
  Variant(int v) : type_(varInteger), i_(v) {}
  Variant(int64_t v) : type_(varInt64), i_(v) {}
  Variant(double v) : type_(varDouble), d_(v) {}
  Variant(bool v) : type_(varBoolean), i_(v ? 1 : 0) {}
  Variant(const char* v) : type_(varString), owns_(true) { new (&s_) std::string(v); }
  Variant(std::string v) : type_(varString), owns_(true) { new (&s_) std::string(std::move(v)); }
  ~Variant() {
    if (HasPayload()) Release();
  }

  static Variant Null();
  static Variant FromInteger(TVarType type, int64_t v);  // the integer kinds
  static Variant FromSingle(float v);
  static Variant FromCurrency(int64_t scaledBy10000);
  static Variant FromDate(double daysSince18991230);
  static Variant FromOleStr(std::string utf8);
  static Variant FromDispatch(uint32_t handle);
  static Variant FromArray(std::vector<Variant> items);

  // Numbers copy and move as three words; only text and arrays own storage.
  Variant(const Variant& o) : type_(o.type_), owns_(o.owns_), i_(o.i_) {
    if (HasPayload()) CopyPayload(o);
  }
  Variant& operator=(const Variant& o) {
    if (owns_ | o.owns_) return AssignPayload(o);
    type_ = o.type_;
    i_ = o.i_;
    return *this;
  }
  Variant(Variant&& o) noexcept : type_(o.type_), owns_(o.owns_), i_(o.i_) {
    if (HasPayload()) MovePayload(o);
  }
  Variant& operator=(Variant&& o) noexcept {
    if (owns_ | o.owns_) return MoveAssignPayload(std::move(o));
    type_ = o.type_;
    i_ = o.i_;
    return *this;
  }

  TVarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == varEmpty; }
  bool IsNull() const { return type_ == varNull; }
  bool IsEmptyOrNull() const { return type_ == varEmpty || type_ == varNull; }
  bool IsOrdinal() const;   // integer kinds and boolean
  bool IsInteger() const;   // integer kinds only
  bool IsFloat() const;     // single, double, currency, date
  bool IsNumeric() const { return IsInteger() || IsFloat(); }
  bool IsString() const { return type_ == varString || type_ == varOleStr; }
  bool IsArray() const { return type_ == varArray; }

  // Raw access to the stored value (no conversion).
  int64_t RawInt() const { return i_; }          // integer kinds, boolean (0/1), currency (scaled), dispatch
  double RawDouble() const { return d_; }        // single, double, date
  const std::string& RawString() const { return IsString() ? s_ : EmptyText(); }
  // The stored text for in-place edits (string kinds only; appending to a
  // script variable must not copy the whole text each time). Any other kind
  // becomes an empty string first.
  std::string& MutableString();
  std::vector<Variant>& Items();                 // array elements (raises when not an array)
  const std::vector<Variant>& Items() const;

  // Conversions with the usual coercions; they raise EVariantError (or
  // EConvertError for unconvertible text) where no conversion exists.
  int64_t AsInt64() const { return type_ == varInteger ? i_ : ConvertInt64(); }
  int32_t AsInteger() const {
    return type_ == varInteger && static_cast<int32_t>(i_) == i_ ? static_cast<int32_t>(i_) : ConvertInteger();
  }
  double AsDouble() const;
  bool AsBoolean() const { return type_ == varBoolean ? i_ != 0 : ConvertBoolean(); }
  std::string AsString() const;  // the text a user sees; empty and null give ""
  uint32_t AsDispatch() const;

  // Same kind and same value (arrays element by element); no coercion.
  bool Identical(const Variant& o) const;

 private:
  // The kinds that own storage: text (s_) and arrays (items_). Every other
  // kind keeps the union unconstructed.
  bool HasPayload() const { return owns_; }
  // Every change of kind goes through here, so owns_ always follows type_.
  void SetType(TVarType t) {
    type_ = t;
    owns_ = t == varString || t == varOleStr || t == varArray;
  }
  void CopyPayload(const Variant& o) {  // type_ is o's, nothing constructed yet
    if (type_ == varArray) CopyArray(o);
    else new (&s_) std::string(o.s_);
  }
  void CopyArray(const Variant& o);
  // The conversions beyond the kind itself (integers, Booleans).
  int64_t ConvertInt64() const;
  int32_t ConvertInteger() const;
  bool ConvertBoolean() const;
  Variant& AssignPayload(const Variant& o);
  Variant& MoveAssignPayload(Variant&& o) noexcept;
  void MovePayload(Variant& o) noexcept {  // type_ is o's; o is left empty
    if (type_ == varArray) items_ = o.items_;
    else {
      new (&s_) std::string(std::move(o.s_));
      o.s_.~basic_string();
    }
    o.SetType(varEmpty);
  }
  void Release() noexcept {
    if (type_ == varArray) delete items_;
    else s_.~basic_string();
  }
  static const std::string& EmptyText();

  TVarType type_ = varEmpty;
  // type_ owns storage (text or an array): tested by every copy, move and
  // destruction, so it is kept as a flag rather than worked out from type_.
  bool owns_ = false;
  // One number: integer kinds, Booleans, currency and handles use i_; the
  // float kinds d_. Copies take the whole word through i_.
  union {
    int64_t i_ = 0;
    double d_;
  };
  union {
    std::string s_;                  // varString, varOleStr
    std::vector<Variant>* items_;    // varArray (owned)
  };
};

