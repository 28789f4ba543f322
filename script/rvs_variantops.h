#pragma once
// The arithmetic, logic and comparison of variants, as script operators use
// them. The rules, in short:
// - null in arithmetic, logic or negation gives null; "=" with a null operand
//   is False (Null = Null too) and "<>" is its negation; ordering comparisons
//   with null are False;
// - empty acts as 0, '' or False, whatever the other operand needs (two empty
//   operands give the integer 0, or True for comparisons of equality);
// - Booleans count as -1/0 in arithmetic and as Booleans in and/or/xor/not;
// - strings in arithmetic are converted to floats (a failure is EConvertError);
//   "+" of two strings concatenates; comparing a string with a number compares
//   numerically, two strings compare by bytes;
// - integers combine in 64 bits; the result is a 32-bit integer when both
//   operands were 32-bit or narrower and it fits, else a 64-bit integer; a
//   result beyond 64 bits raises EVariantError ("Integer overflow");
// - "/" always gives a float; div truncates towards zero, mod takes the sign of
//   the dividend; both round float operands to integers first (half to even);
//   a zero divisor raises EVariantError ("Division by zero");
// - a float result that overflows raises EVariantError ("Floating point overflow");
// - dates: date +/- number is a date, date - date is a float (days);
// - shift counts are masked to the operand's width (31 or 63); shr is logical.
#include "rvs_variant.h"

enum class TVarOp { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr };
enum class TVarCmp { Eq, Ne, Lt, Le, Gt, Ge };

Variant VarBinaryOp(const Variant& a, const Variant& b, TVarOp op);
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);
// Comparison operators; always a Boolean variant.
bool VarCompare(const Variant& a, const Variant& b, TVarCmp cmp);
// The text concatenation of BasicScript's "&" when the left side is a string.
Variant VarStrCat(const Variant& a, const Variant& b);

inline Variant operator+(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Add); }
inline Variant operator-(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Sub); }
inline Variant operator*(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Mul); }
inline Variant operator/(const Variant& a, const Variant& b) { return VarBinaryOp(a, b, TVarOp::Div); }
