/*
 * Implements the variant's construction by kind, the copying and moving of its owned payloads, and
 * its conversions. Every change of kind goes through SetType, so owns_ tells whether s_ or items_
 * is live, and the payload code keeps the union and that flag in step. The assignments still work
 * when the source lives inside this variant's own array, because they copy or detach it before
 * anything is freed. The As conversions build on ConvertInt64, AsDouble and the sysutils text
 * parsers, and raise EVariantError or EConvertError where no conversion exists.
 */
#include "rvs_variant.h"

#include <cmath>
#include <cstdio>

#include "rvs_exception.h"
#include "rvs_datetime.h"
#include "rvs_sysutils.h"

namespace {
// The message carries the numeric kind code, e.g. "(8192)" for an array.
[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
  throw EVariantError("Could not convert variant of type (" + std::to_string(v.Type()) + ") into type (" + to + ")");
}

}  // namespace

Variant Variant::Null() {
  Variant v;
  v.SetType(varNull);
  return v;
}

Variant Variant::FromInteger(TVarType type, int64_t value) {
  Variant v;
  // A kind that owns storage would claim text or items that were never made.
  v.SetType(type == varString || type == varOleStr || type == varArray ? varInt64 : type);
  v.i_ = value;
  return v;
}

// The float is widened into d_; AsString prints it with 7 significant digits.
Variant Variant::FromSingle(float value) {
  Variant v;
  v.SetType(varSingle);
  v.d_ = value;
  return v;
}

// The value is scaled by 10000, so 1.5 is passed as 15000; AsDouble and AsString divide it back.
Variant Variant::FromCurrency(int64_t scaled) {
  Variant v;
  v.SetType(varCurrency);
  v.i_ = scaled;
  return v;
}

Variant Variant::FromDate(double days) {
  Variant v;
  v.SetType(varDate);
  v.d_ = days;
  return v;
}

// The string constructor builds s_ as varString. Relabelling to varOleStr keeps owns_ true, so the
// text is still released later.
Variant Variant::FromOleStr(std::string utf8) {
  Variant v(std::move(utf8));
  v.SetType(varOleStr);
  return v;
}

Variant Variant::FromDispatch(uint32_t handle) {
  Variant v;
  v.SetType(varDispatch);
  v.i_ = handle;
  return v;
}

// The vector is made before SetType marks it as owned. If the allocation throws, v still owns
// nothing and its destructor frees nothing.
Variant Variant::FromArray(std::vector<Variant> items) {
  Variant v;
  v.items_ = new std::vector<Variant>(std::move(items));
  v.SetType(varArray);
  return v;
}

// A static empty text lets RawString return a reference for kinds that hold no text.
const std::string& Variant::EmptyText() {
  static const std::string empty;
  return empty;
}

// Called with type_ already copied from o and no payload constructed yet.
void Variant::CopyArray(const Variant& o) { items_ = new std::vector<Variant>(*o.items_); }

// Either side owns text or an array.
Variant& Variant::AssignPayload(const Variant& o) {
  if (this == &o) return *this;
  // Assigning to s_ can reuse its existing capacity instead of destroying and rebuilding the
  // string. SetType keeps owns_ true, since both kinds own text.
  if (IsString() && o.IsString()) {  // reuse this text's buffer
    s_ = o.s_;
    SetType(o.type_);
    i_ = o.i_;
    return *this;
  }
  // The copy owns its payload, so the move assignment below goes through MoveAssignPayload, which
  // frees this variant's old payload.
  if (o.HasPayload()) {
    Variant copy(o);  // copy first: o may live inside this (an array element)
    *this = std::move(copy);
    return *this;
  }
  TVarType t = o.type_;  // o may be an element of this array: read it before releasing
  int64_t i = o.i_;
  // Release leaves the union unconstructed. SetType to a kind without storage then clears owns_,
  // so nothing is destroyed twice.
  if (HasPayload()) Release();
  SetType(t);
  i_ = i;
  return *this;
}

Variant& Variant::MoveAssignPayload(Variant&& o) noexcept {
  if (this == &o) return *this;
  if (IsString() && o.IsString()) {
    s_ = std::move(o.s_);
    SetType(o.type_);
    i_ = o.i_;
    // o's moved-from string is destroyed here and o is marked empty, so o's destructor does not
    // touch s_ again.
    o.s_.~basic_string();
    o.SetType(varEmpty);
    return *this;
  }
  if (o.HasPayload() && o.type_ == varArray && type_ == varArray) {
    // o may be an element of this array: take its vector before freeing ours.
    std::vector<Variant>* mine = items_;
    items_ = o.items_;
    // Marked empty so that o no longer deletes the vector this variant now holds.
    o.SetType(varEmpty);
    i_ = o.i_;
    delete mine;
    return *this;
  }
  Variant taken(std::move(o));  // o may live inside this: detach it first
  if (HasPayload()) Release();
  SetType(taken.type_);
  i_ = taken.i_;
  // Only owning kinds move a payload: MovePayload constructs it here and leaves taken empty.
  if (HasPayload()) MovePayload(taken);
  return *this;
}

// A variant of any other kind loses its value, so an integer 5 becomes "". Placement new is needed
// because the union member is unconstructed for those kinds.
std::string& Variant::MutableString() {
  if (!IsString()) {
    if (HasPayload()) Release();
    SetType(varString);
    new (&s_) std::string();
  }
  return s_;
}

bool Variant::IsInteger() const {
  switch (type_) {
    case varSmallint: case varInteger: case varShortInt: case varByte:
    case varWord: case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

bool Variant::IsOrdinal() const { return IsInteger() || type_ == varBoolean; }

// Currency counts as a float kind here, though its value sits scaled in i_.
bool Variant::IsFloat() const {
  return type_ == varSingle || type_ == varDouble || type_ == varCurrency || type_ == varDate;
}

std::vector<Variant>& Variant::Items() {
  if (type_ != varArray) throw EVariantError("Variant is not an array");
  return *items_;
}

const std::vector<Variant>& Variant::Items() const {
  if (type_ != varArray) throw EVariantError("Variant is not an array");
  return *items_;
}

// True gives -1.0, the classic variant truth value. Text is tried as an integer, then as a float,
// so "12" gives 12.0 and "2.5E3" gives 2500. varNull is not listed and raises.
double Variant::AsDouble() const {
  if (IsInteger() || type_ == varBoolean) return type_ == varBoolean ? (i_ ? -1.0 : 0.0) : static_cast<double>(i_);
  switch (type_) {
    case varEmpty: return 0;
    case varSingle: case varDouble: case varDate: return d_;
    case varCurrency: return static_cast<double>(i_) / 10000.0;
    case varString: case varOleStr: {
      int64_t n = 0;
      if (TryStrToInt64(s_, n)) return static_cast<double>(n);
      double v;
      if (TryStrToFloat(s_, v)) return v;
      throw EConvertError("Could not convert variant of type (String) into type (Double)");
    }
    default: CannotConvert(*this, "Double");
  }
}

int64_t Variant::ConvertInt64() const {
  if (IsInteger()) return i_;
  switch (type_) {
    case varEmpty: return 0;
    case varBoolean: return i_ ? -1 : 0;
    case varCurrency: {
      // Banker's rounding of the scaled value.
      int64_t q = i_ / 10000, r = i_ % 10000;
      // Division truncates toward zero, so r keeps the sign of i_. For example, 25000 gives 2 and
      // 35000 gives 4, while -35000 gives q -3 and r -5000, which is odd and becomes -4.
      if (r > 5000 || (r == 5000 && (q & 1))) ++q;
      if (r < -5000 || (r == -5000 && (q & 1))) --q;
      return q;
    }
    default: {
      // Integer text is tried first so that values beyond 2^53 keep every digit. Other text goes
      // through AsDouble, which may raise.
      if (IsString()) {
        int64_t n = 0;
        if (TryStrToInt64(s_, n)) return n;
      }
      // As a double, the upper bound rounds to 2^63, so 2^63 itself is rejected while -2^63 is
      // accepted.
      double d = AsDouble();
      // Round half to even; NaN and values beyond 64 bits are errors, never undefined casts.
      if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775807.5)
        throw EVariantError("Invalid variant operation: value out of integer range");
      return RoundHalfEven(d);
    }
  }
}

int32_t Variant::ConvertInteger() const {
  int64_t v = AsInt64();
  // For example, 3000000000 passes AsInt64 but raises here.
  if (v < INT32_MIN || v > INT32_MAX) throw EVariantError("Invalid variant operation: integer overflow");
  return static_cast<int32_t>(v);
}

bool Variant::ConvertBoolean() const {
  // Any nonzero scaled currency is true, so 0.0001 (scaled 1) counts as true.
  if (IsOrdinal() || type_ == varCurrency) return i_ != 0;
  switch (type_) {
    case varEmpty: return false;
    case varSingle: case varDouble: case varDate: return d_ != 0;
    case varString: case varOleStr: {
      // Pascal-style Booleans in text: "True"/"False" or a number.
      std::string u;
      // Only ASCII letters are upper-cased, so "true" and "False" match. Other text must be a
      // number: "0" gives false and "2.5" gives true.
      for (char c : s_) u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
      if (u == "TRUE") return true;
      if (u == "FALSE") return false;
      double v;
      if (TryStrToFloat(s_, v)) return v != 0;
      throw EConvertError("Could not convert variant of type (String) into type (Boolean)");
    }
    default: CannotConvert(*this, "Boolean");
  }
}

std::string Variant::AsString() const {
  // Integers use std::to_string, so no locale formatting applies, unlike the float kinds.
  if (IsInteger()) return std::to_string(i_);
  switch (type_) {
    // Empty and Null both give "", although AsDouble raises for Null.
    case varEmpty: case varNull: return "";
    case varBoolean: return i_ ? "True" : "False";
    case varSingle: return FloatToStrGeneral(d_, 7);
    case varDouble: return FloatToStr(d_);
    case varCurrency: return FloatToStr(static_cast<double>(i_) / 10000.0);
    case varDate: return DateTimeToStr(d_);
    case varString: case varOleStr: return s_;
    case varDispatch: return std::to_string(i_);
    default: CannotConvert(*this, "String");
  }
}

uint32_t Variant::AsDispatch() const {
  // Integers are cut to their low 32 bits.
  if (type_ == varDispatch || IsInteger()) return static_cast<uint32_t>(i_);
  if (type_ == varEmpty || type_ == varNull) return 0;
  CannotConvert(*this, "Dispatch");
}

bool Variant::Identical(const Variant& o) const {
  // Kinds must match exactly, so Integer 1 and Int64 1 are not identical.
  if (type_ != o.type_) return false;
  if (IsOrdinal() || type_ == varCurrency || type_ == varDispatch) return i_ == o.i_;
  // Compared with ==, so NaN is never identical to itself and 0.0 matches -0.0.
  if (type_ == varSingle || type_ == varDouble || type_ == varDate) return d_ == o.d_;
  if (IsString()) return s_ == o.s_;
  if (type_ == varArray) {
    if (items_->size() != o.items_->size()) return false;
    for (size_t k = 0; k < items_->size(); ++k)
      if (!(*items_)[k].Identical((*o.items_)[k])) return false;
  }
  // Empty, Null, equal arrays and any kind not tested above reach this line and count as
  // identical.
  return true;
}
