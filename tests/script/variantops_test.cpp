// The value rules of script operators, one table for all of them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "rvs_exception.h"
#include "rvs_sysutils.h"
#include "rvs_variantops.h"

namespace {
// Chooses how a row is checked: Value compares the result, and the two error kinds require that
// evaluation throws EConvertError or EVariantError.
enum class TExpect { Value, ConvertError, VariantError };

// One table row. The expression sits in a lambda so that a throwing case runs inside EXPECT_THROW
// rather than while the array is being built.
struct TOpCase {
  // rule also feeds SCOPED_TRACE, so a failure reports the rule that broke.
  const char* rule;
  std::function<Variant()> eval;
  // Error rows pass {} here and never read it.
  Variant expected;
  // The default lets ordinary rows give only three initializers.
  TExpect expect = TExpect::Value;
};

Variant I(int v) { return Variant(v); }
Variant I64(int64_t v) { return Variant(v); }
Variant D(double v) { return Variant(v); }
Variant S(const char* v) { return Variant(v); }
Variant B(bool v) { return Variant(v); }
// Covers operators with no C++ operator form, such as IntDiv, Mod, Shl and the logical ones. The
// library call takes both operands first and the operator last.
Variant Op(const Variant& a, TVarOp op, const Variant& b) { return VarBinaryOp(a, b, op); }
// Wraps the comparison result in a Variant so comparison rows go through the same Identical check
// as arithmetic rows.
Variant Cmp(const Variant& a, TVarCmp c, const Variant& b) { return Variant(VarCompare(a, b, c)); }
// kNull and kEmpty behave differently in the table: null carries through arithmetic, while empty
// takes the role of 0 or '' depending on the other operand.
const Variant kNull = Variant::Null();
const Variant kEmpty;
}  // namespace

TEST(VariantRules, OperatorTable) {
  // Each row states one rule. For example, 65536 * 65536 = 4294967296 exceeds 32 bits, so that row
  // expects a 64-bit Variant rather than an error, while INT64_MAX + 1 has no wider type left and
  // must raise.
  const TOpCase cases[] = {
      {"int + int stays 32-bit", [] { return I(3) + I(4); }, I(7)},
      {"32-bit overflow widens to 64-bit", [] { return I(2147483647) + I(1); }, I64(2147483648LL)},
      {"32-bit product overflow widens", [] { return I(65536) * I(65536); }, I64(4294967296LL)},
      {"64-bit stays 64-bit even when small", [] { return I64(1) + I(1); }, I64(2)},
      {"64-bit overflow raises", [] { return I64(INT64_MAX) + I(1); }, {}, TExpect::VariantError},
      {"numeric string + int is float", [] { return S("3") + I(4); }, D(7)},
      {"non-numeric string + int raises", [] { return S("a") + I(1); }, {}, TExpect::ConvertError},
      {"string + string concatenates", [] { return S("3") + S("4"); }, S("34")},
      {"string - string is numeric", [] { return S("10") - S("4"); }, D(6)},
      {"int + float is float", [] { return I(1) + D(0.5); }, D(1.5)},
      {"/ of integers is float", [] { return I(7) / I(2); }, D(3.5)},
      {"/ of exact integers still float", [] { return I(6) / I(2); }, D(3)},
      {"/ by zero raises", [] { return I(1) / I(0); }, {}, TExpect::VariantError},
      {"float / 0.0 raises", [] { return D(0) / D(0); }, {}, TExpect::VariantError},
      {"float overflow raises", [] { return D(1e308) * D(10); }, {}, TExpect::VariantError},
      {"7 div 2", [] { return Op(I(7), TVarOp::IntDiv, I(2)); }, I(3)},
      {"-7 div 2 truncates", [] { return Op(I(-7), TVarOp::IntDiv, I(2)); }, I(-3)},
      {"-7 mod 2 takes the dividend's sign", [] { return Op(I(-7), TVarOp::Mod, I(2)); }, I(-1)},
      {"7 mod -2", [] { return Op(I(7), TVarOp::Mod, I(-2)); }, I(1)},
      {"div rounds float operands half to even", [] { return Op(D(7.5), TVarOp::IntDiv, D(2.5)); }, I(4)},
      {"div by zero raises", [] { return Op(I(1), TVarOp::IntDiv, I(0)); }, {}, TExpect::VariantError},
      {"mod by zero raises", [] { return Op(I(1), TVarOp::Mod, I(0)); }, {}, TExpect::VariantError},
      {"32-bit MinInt div -1 widens", [] { return Op(I(INT32_MIN), TVarOp::IntDiv, I(-1)); }, I64(2147483648LL)},
      {"64-bit MinInt div -1 raises", [] { return Op(I64(INT64_MIN), TVarOp::IntDiv, I(-1)); }, {},
       TExpect::VariantError},
      {"64-bit MinInt mod -1 is 0", [] { return Op(I64(INT64_MIN), TVarOp::Mod, I(-1)); }, I64(0)},
      {"NaN in div raises", [] { return Op(D(NAN), TVarOp::IntDiv, I(1)); }, {}, TExpect::VariantError},
      {"null + 1 is null", [] { return kNull + I(1); }, kNull},
      {"1 - null is null", [] { return I(1) - kNull; }, kNull},
      {"null and True is null", [] { return Op(kNull, TVarOp::And, B(true)); }, kNull},
      {"not null is null", [] { return VarNot(kNull); }, kNull},
      {"-null is null", [] { return VarNeg(kNull); }, kNull},
      {"empty + 1 is 1", [] { return kEmpty + I(1); }, I(1)},
      {"empty + 'a' is 'a'", [] { return kEmpty + S("a"); }, S("a")},
      {"empty + empty is 0", [] { return kEmpty + kEmpty; }, I(0)},
      {"empty or True is True", [] { return Op(kEmpty, TVarOp::Or, B(true)); }, B(true)},
      {"empty and 6 is bitwise", [] { return Op(kEmpty, TVarOp::And, I(6)); }, I(0)},
      {"'True' and True is logical", [] { return Op(S("True"), TVarOp::And, B(true)); }, B(true)},
      {"True + 1 counts True as -1", [] { return B(true) + I(1); }, I(0)},
      {"Boolean and Boolean is Boolean", [] { return Op(B(true), TVarOp::And, B(false)); }, B(false)},
      {"Boolean xor Boolean", [] { return Op(B(true), TVarOp::Xor, B(false)); }, B(true)},
      {"integers and bitwise", [] { return Op(I(12), TVarOp::And, I(10)); }, I(8)},
      {"integers or bitwise", [] { return Op(I(12), TVarOp::Or, I(3)); }, I(15)},
      {"not Boolean", [] { return VarNot(B(true)); }, B(false)},
      {"not integer is bitwise", [] { return VarNot(I(0)); }, I(-1)},
      {"1 shl 33 masks the count to 1", [] { return Op(I(1), TVarOp::Shl, I(33)); }, I(2)},
      {"64-bit shl 65 masks to 1", [] { return Op(I64(1), TVarOp::Shl, I(65)); }, I64(2)},
      {"1 shl 31 wraps within 32 bits", [] { return Op(I(1), TVarOp::Shl, I(31)); }, I(INT32_MIN)},
      {"shr is logical", [] { return Op(I(-1), TVarOp::Shr, I(28)); }, I(15)},
      {"-MinInt32 widens", [] { return VarNeg(I(INT32_MIN)); }, I64(2147483648LL)},
      {"-MinInt64 raises", [] { return VarNeg(I64(INT64_MIN)); }, {}, TExpect::VariantError},
      {"-'2.5' is float", [] { return VarNeg(S("2.5")); }, D(-2.5)},
      {"date + 1 is a date", [] { return Variant::FromDate(38046) + I(1); }, Variant::FromDate(38047)},
      {"date - date is a number", [] { return Variant::FromDate(38046) - Variant::FromDate(38040); }, D(6)},
      {"currency + integer stays currency", [] { return Variant::FromCurrency(15000) + I(2); },
       Variant::FromCurrency(35000)},
      {"'10' > 9 compares numerically", [] { return Cmp(S("10"), TVarCmp::Gt, I(9)); }, B(true)},
      {"'10' < '9' compares bytes", [] { return Cmp(S("10"), TVarCmp::Lt, S("9")); }, B(true)},
      {"'a' = 1 raises", [] { return Cmp(S("a"), TVarCmp::Eq, I(1)); }, {}, TExpect::ConvertError},
      {"'1.0' = 1", [] { return Cmp(S("1.0"), TVarCmp::Eq, I(1)); }, B(true)},
      {"bytes 128-255 sort after ASCII", [] { return Cmp(S("\xE5\xA7\x93"), TVarCmp::Gt, S("z")); }, B(true)},
      {"null = null is False", [] { return Cmp(kNull, TVarCmp::Eq, kNull); }, B(false)},
      {"null <> 1 is True", [] { return Cmp(kNull, TVarCmp::Ne, I(1)); }, B(true)},
      {"null < 1 is False", [] { return Cmp(kNull, TVarCmp::Lt, I(1)); }, B(false)},
      {"empty = '' ", [] { return Cmp(kEmpty, TVarCmp::Eq, S("")); }, B(true)},
      {"empty = 0", [] { return Cmp(kEmpty, TVarCmp::Eq, I(0)); }, B(true)},
      {"False < True", [] { return Cmp(B(false), TVarCmp::Lt, B(true)); }, B(true)},
      {"64-bit compare exactly", [] { return Cmp(I64(INT64_MAX), TVarCmp::Gt, I64(INT64_MAX - 1)); }, B(true)},
      {"strcat with a string on the left", [] { return VarStrCat(S("a"), I(1)); }, S("a1")},
      {"strcat with a number on the left adds", [] { return VarStrCat(I(1), I(2)); }, I(3)},
      {"arrays do not compute", [] { return Variant::FromArray({}) + I(1); }, {}, TExpect::VariantError},
  };
  for (const TOpCase& c : cases) {
    SCOPED_TRACE(c.rule);
    switch (c.expect) {
      case TExpect::Value: {
        // This call is not wrapped in EXPECT_THROW, so an unexpected exception here ends the whole
        // test rather than failing just this row.
        Variant got = c.eval();
        // The message prints the type because several rows differ from a wrong result only in
        // type, for example D(7) against I(7).
        EXPECT_TRUE(got.Identical(c.expected)) << "got type " << got.Type() << " '" << got.AsString() << "'";
        break;
      }
      case TExpect::ConvertError: EXPECT_THROW(c.eval(), EConvertError); break;
      case TExpect::VariantError: EXPECT_THROW(c.eval(), EVariantError); break;
    }
  }
}

// Checks that the free rounding function and Variant::AsInt64 share one rule, that both reject
// values with no int64 result, and how text converts.
TEST(VariantRules, ConversionsRoundHalfToEvenAndRejectNaN) {
  // Worked values: 2.5 and -2.5 go to the even neighbours 2 and -2, while 3.5 goes to 4. 2.4999999
  // is below the half and goes down. 1e15 + 0.5 is exact in a double and rounds to the even 1e15.
  struct Case { double v; int64_t r; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999999, 2}, {-0.5, 0}, {1e15 + 0.5, 1000000000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
    // The same expectations apply through a Variant, so the conversion path must round exactly
    // like RoundHalfEven.
    EXPECT_EQ(Variant(c.v).AsInt64(), c.r) << c.v;
  }
  // NaN, both infinities and ±1e19 have no int64 value, since int64 tops out near 9.22e18, and
  // must be refused rather than clamped.
  for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 1e19, -1e19}) {
    EXPECT_THROW(RoundHalfEven(bad), EConvertError) << bad;
    EXPECT_THROW(TruncToInt64(bad), EConvertError) << bad;
    // For the same inputs, the free functions raise EConvertError while the Variant conversion
    // raises EVariantError.
    EXPECT_THROW(Variant(bad).AsInt64(), EVariantError) << bad;
  }
  // Text with a leading $ is read as hexadecimal, so $FF gives 255.
  EXPECT_EQ(Variant("$FF").AsInt64(), 255);
  // Passing this text through a double would lose the low digits, because a double keeps only 53
  // bits of mantissa.
  EXPECT_EQ(Variant("9223372036854775807").AsInt64(), INT64_MAX) << "long integer text keeps every digit";
  // Surrounding blanks are accepted, but trailing letters make the text unconvertible.
  EXPECT_EQ(Variant(" 12 ").AsInteger(), 12);
  EXPECT_THROW(Variant("12a").AsInteger(), EConvertError);
  // 'TRUE' and the numeric text '0' convert to Booleans, while a word like 'yes' raises.
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_THROW(Variant("yes").AsBoolean(), EConvertError);
  EXPECT_THROW(Variant::Null().AsBoolean(), EVariantError);
}
