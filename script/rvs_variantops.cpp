/*
 * Implements the script operators on variants. VarBinaryOp first answers null operands and rejects
 * arrays and host handles, then sends logic and shift operators to Logic and Shift, div and mod to
 * IntArith and "/" to FloatArith. It routes "+", "-" and "*" by operand kinds to concatenation,
 * IntArith, CurrencyArith or FloatArith. The helpers share OrdinalValue for reading an operand as
 * a 64-bit integer and IntResult for choosing the result width. VarNot, VarNeg and VarStrCat reuse
 * these rules, and VarCompare orders operands through Order.
 */
#include "rvs_variantops.h"

#include <cmath>

#include "rvs_exception.h"
#include "rvs_sysutils.h"

namespace {
// How two operands combine, from the kinds of both.
enum class TDomain { Null, Int, Float, Date, Currency, String, Bool };

// Operands of 32 bits or fewer give 32-bit results while those fit; floats and
// text rounded to integers (div, mod, and, shl ...) count as 32-bit too.
bool IsNarrowInt(const Variant& v) { return v.Type() != varInt64 && v.Type() != varLongWord; }

// True becomes -1 (any nonzero raw value) and empty becomes 0. Strings are tried as integer text
// first, so "12" gives 12. Anything else, such as "1.5", floats, dates or currency, is left to
// Variant::AsInt64.
int64_t OrdinalValue(const Variant& v) {
  if (v.Type() == varBoolean) return v.RawInt() ? -1 : 0;
  if (v.IsEmpty()) return 0;
  if (v.IsInteger()) return v.RawInt();
  if (v.IsString()) {
    int64_t n = 0;
    if (TryStrToInt64(v.RawString(), n)) return n;
  }
  return v.AsInt64();
}

// Strings are not integer-like, so '2' + 3 goes to FloatArith rather than IntArith.
bool IsIntLike(const Variant& v) { return v.IsInteger() || v.Type() == varBoolean || v.IsEmpty(); }

[[noreturn]] void Overflow() { throw EVariantError("Integer overflow"); }

// Two 32-bit operands 2000000000 + 2000000000 give 4000000000, which is above INT32_MAX, so the
// result is a 64-bit integer.
Variant IntResult(int64_t r, bool narrow) {
  if (narrow && r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
  return Variant(r);
}

// Raises only when finite operands give a non-finite result: 1e308 * 10 raises, but an infinite
// operand plus 1 returns infinity.
Variant FloatResult(double r, double x, double y) {
  if (!std::isfinite(r) && std::isfinite(x) && std::isfinite(y)) throw EVariantError("Floating point overflow");
  return Variant(r);
}

[[noreturn]] void DivisionByZero() { throw EVariantError("Division by zero"); }

// Only Add, Sub and Mul fall through to the switch from VarBinaryOp; IntDiv and Mod go on to the
// division code below.
Variant IntArith(const Variant& a, const Variant& b, TVarOp op) {
  int64_t x = OrdinalValue(a), y = OrdinalValue(b), r = 0;
  bool narrow = IsNarrowInt(a) && IsNarrowInt(b);
  switch (op) {
    case TVarOp::Add: if (__builtin_add_overflow(x, y, &r)) Overflow(); return IntResult(r, narrow);
    case TVarOp::Sub: if (__builtin_sub_overflow(x, y, &r)) Overflow(); return IntResult(r, narrow);
    case TVarOp::Mul: if (__builtin_mul_overflow(x, y, &r)) Overflow(); return IntResult(r, narrow);
    default: break;
  }
  // Both rules follow C++ truncation: -7 div 2 is -3 and -7 mod 2 is -1.
  if (y == 0) DivisionByZero();
  // INT64_MIN / -1 cannot be represented in 64 bits; its remainder is 0, so mod still gives a
  // result.
  if (x == INT64_MIN && y == -1) {
    if (op == TVarOp::Mod) return IntResult(0, narrow);
    Overflow();
  }
  return IntResult(op == TVarOp::IntDiv ? x / y : x % y, narrow);
}

// Any operator other than Add, Sub or Mul divides. A zero divisor raises, even in 0 / 0.
Variant FloatArith(const Variant& a, const Variant& b, TVarOp op) {
  double x = a.AsDouble(), y = b.AsDouble();
  double r = 0;
  switch (op) {
    case TVarOp::Add: r = x + y; break;
    case TVarOp::Sub: r = x - y; break;
    case TVarOp::Mul: r = x * y; break;
    default:
      if (y == 0) DivisionByZero();
      r = x / y;
  }
  Variant result = FloatResult(r, x, y);
  // A date moved by a number of days stays a date; the distance of two dates is a number.
  bool da = a.Type() == varDate, db = b.Type() == varDate;
  // FloatResult runs first, so overflow is checked before the date is built. Date 45000.5 + 1
  // gives date 45001.5, and date - date stays a plain float.
  if ((op == TVarOp::Add && (da != db)) || (op == TVarOp::Sub && da && !db)) return Variant::FromDate(r);
  return result;
}

// Integers are multiplied by 10000 to match the raw currency scale. For example, raw 15000 +
// integer 2 gives 15000 + 20000 = raw 35000; the scaling itself is checked for overflow.
Variant CurrencyArith(const Variant& a, const Variant& b, TVarOp op) {
  auto scaled = [](const Variant& v) -> int64_t {
    if (v.Type() == varCurrency) return v.RawInt();
    int64_t s = 0;
    if (__builtin_mul_overflow(OrdinalValue(v), int64_t{10000}, &s)) Overflow();
    return s;
  };
  int64_t r = 0;
  // Only Add and Sub reach here, as the condition in VarBinaryOp requires.
  bool over = op == TVarOp::Add ? __builtin_add_overflow(scaled(a), scaled(b), &r)
                                : __builtin_sub_overflow(scaled(a), scaled(b), &r);
  if (over) Overflow();
  return Variant::FromCurrency(r);
}

bool BoolLike(const Variant& v) { return v.Type() == varBoolean || v.IsString() || v.IsEmpty(); }

// True and 6 is bitwise, because 6 is not Boolean-like: -1 & 6 = 6.
Variant Logic(const Variant& a, const Variant& b, TVarOp op) {
  // Booleans (with text spelling Booleans, or empty as False) combine
  // logically; everything else bitwise.
  if ((a.Type() == varBoolean && BoolLike(b)) || (b.Type() == varBoolean && BoolLike(a))) {
    bool x = a.AsBoolean(), y = b.AsBoolean();
    return Variant(op == TVarOp::And ? (x && y) : op == TVarOp::Or ? (x || y) : (x != y));
  }
  int64_t x = OrdinalValue(a), y = OrdinalValue(b);
  int64_t r = op == TVarOp::And ? (x & y) : op == TVarOp::Or ? (x | y) : (x ^ y);
  return IntResult(r, IsNarrowInt(a) && IsNarrowInt(b));
}

// Only the left operand sets the width. The shift is done on unsigned values, so shr is logical:
// narrow -1 shr 28 gives 15, and narrow 1 shl 33 masks the count to 1 and gives 2.
Variant Shift(const Variant& a, const Variant& b, TVarOp op) {
  int64_t x = OrdinalValue(a), n = OrdinalValue(b);
  if (IsNarrowInt(a)) {
    uint32_t u = static_cast<uint32_t>(x);
    unsigned s = static_cast<unsigned>(n & 31);
    return Variant(static_cast<int>(op == TVarOp::Shl ? u << s : u >> s));
  }
  uint64_t u = static_cast<uint64_t>(x);
  unsigned s = static_cast<unsigned>(n & 63);
  return Variant(static_cast<int64_t>(op == TVarOp::Shl ? u << s : u >> s));
}
}  // namespace

// Null wins before any check, so Null + array is Null. Multiplying currency, or adding currency to
// a float, goes to FloatArith.
Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.IsArray() || b.IsArray() || a.Type() == varDispatch || b.Type() == varDispatch) {
    // Handles of host objects may be compared but not computed with.
    throw EVariantError("Invalid variant operation");
  }
  switch (op) {
    case TVarOp::And: case TVarOp::Or: case TVarOp::Xor: return Logic(a, b, op);
    case TVarOp::Shl: case TVarOp::Shr: return Shift(a, b, op);
    case TVarOp::IntDiv: case TVarOp::Mod: return IntArith(a, b, op);
    case TVarOp::Div: return FloatArith(a, b, op);
    default: break;
  }
  // Two strings concatenate their raw text without conversion.
  if (op == TVarOp::Add && a.IsString() && b.IsString()) return Variant(a.RawString() + b.RawString());
  if (op == TVarOp::Add && ((a.IsString() && b.IsEmpty()) || (a.IsEmpty() && b.IsString())))
    return Variant(a.AsString() + b.AsString());
  // Empty plus empty lands here and gives the integer 0.
  if (IsIntLike(a) && IsIntLike(b)) return IntArith(a, b, op);
  bool cur = (a.Type() == varCurrency || b.Type() == varCurrency) && (op == TVarOp::Add || op == TVarOp::Sub) &&
             (a.Type() == varCurrency || IsIntLike(a)) && (b.Type() == varCurrency || IsIntLike(b));
  if (cur) return CurrencyArith(a, b, op);
  return FloatArith(a, b, op);
}

// Null is returned unchanged. Booleans are checked before strings.
Variant VarNot(const Variant& a) {
  if (a.IsNull()) return a;
  if (a.Type() == varBoolean) return Variant(!a.AsBoolean());
  if (a.IsString()) {
    int64_t n = 0;
    // Integer text is negated bitwise, with its width taken from its value: "5" gives -6. Other
    // text is negated as a Boolean.
    if (!TryStrToInt64(a.RawString(), n)) return Variant(!a.AsBoolean());
    return IntResult(~n, n >= INT32_MIN && n <= INT32_MAX);
  }
  if (a.IsArray() || a.Type() == varDispatch) throw EVariantError("Invalid variant operation");
  int64_t n = OrdinalValue(a);
  return IntResult(~n, IsNarrowInt(a));
}

// Negating narrow INT32_MIN gives 2147483648, which does not fit, so IntResult widens it. A date
// stays a date.
Variant VarNeg(const Variant& a) {
  if (a.IsNull()) return a;
  if (a.IsArray() || a.Type() == varDispatch) throw EVariantError("Invalid variant operation");
  if (IsIntLike(a)) {
    int64_t n = OrdinalValue(a);
    if (n == INT64_MIN) Overflow();
    return IntResult(-n, IsNarrowInt(a));
  }
  if (a.Type() == varCurrency) {
    if (a.RawInt() == INT64_MIN) Overflow();
    return Variant::FromCurrency(-a.RawInt());
  }
  if (a.Type() == varDate) return Variant::FromDate(-a.RawDouble());
  return Variant(-a.AsDouble());
}

// When the left side is not a string, "&" follows the "+" rules, so 1 & 2 gives 3.
Variant VarStrCat(const Variant& a, const Variant& b) {
  if (a.IsString()) return Variant(a.RawString() + b.AsString());
  return VarBinaryOp(a, b, TVarOp::Add);
}

namespace {
// -1, 0 or 1.
int Order(const Variant& a, const Variant& b) {
  // Two empties compare equal. Text is compared with std::string::compare.
  if ((a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty())) {
    int c = a.AsString().compare(b.AsString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Callers use only the sign of this difference.
  if (a.Type() == varBoolean && b.Type() == varBoolean) return static_cast<int>(a.RawInt()) - static_cast<int>(b.RawInt());
  if (a.IsArray() || b.IsArray()) throw EVariantError("Invalid variant operation");
  // Booleans are excluded here, so True compared with an integer goes to the double comparison.
  if (IsIntLike(a) && IsIntLike(b) && a.Type() != varBoolean && b.Type() != varBoolean) {
    int64_t x = OrdinalValue(a), y = OrdinalValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // Host handles order as unsigned 32-bit numbers.
  if (a.Type() == varDispatch || b.Type() == varDispatch) {
    uint32_t x = a.AsDispatch(), y = b.AsDispatch();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A string against a number compares numerically through AsDouble.
  double x = a.AsDouble(), y = b.AsDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

// With a null operand only Ne gives True, so Null = Null is False.
bool VarCompare(const Variant& a, const Variant& b, TVarCmp cmp) {
  if (a.IsNull() || b.IsNull()) return cmp == TVarCmp::Ne;
  int c = Order(a, b);
  switch (cmp) {
    case TVarCmp::Eq: return c == 0;
    case TVarCmp::Ne: return c != 0;
    case TVarCmp::Lt: return c < 0;
    case TVarCmp::Le: return c <= 0;
    case TVarCmp::Gt: return c > 0;
    case TVarCmp::Ge: return c >= 0;
  }
  // Reached only for a value outside the enumerators.
  return false;
}
