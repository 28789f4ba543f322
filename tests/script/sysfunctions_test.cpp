// The built-in function library called through its table, as the executor
// calls it: results, by-reference write-back, errors, the host services, and
// hostile arguments for every routine.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <numbers>
#include <typeinfo>
#include <optional>
#include <set>

#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_formatsettings.h"
#include "rvs_sysfunctions.h"
#include "rvs_sysutils.h"
#include "rvs_vartype.h"
#include "sysdecl.h"

namespace {
// Every test of this fixture runs inside a TFormatSettingsScope built from default
// TFormatSettings, and the expected texts such as "0.3" and "2024-02-29" are written for those
// settings. The locale test opens a second scope inside it.
class SysFunctions : public ::testing::Test {
 protected:
  TFormatSettingsScope scope_{TFormatSettings()};
};

// Throws std::runtime_error rather than Exception. A misspelt routine name therefore escapes the
// Exception handlers in ExpectCalls and ExpectFailures and fails the test, instead of passing as
// an expected script error.
const TrvsBuiltinRoutine& Routine(const std::string& name) {
  const TrvsBuiltinRoutine* r = FindBuiltinRoutine(name);
  if (!r) throw std::runtime_error("no built-in routine " + name);
  return *r;
}

// args is taken by value, so anything the routine writes into by-reference slots is lost; CallRef
// is for those routines.
Variant Call(const std::string& name, TrvsArgs args, TrvsHostServices& host = DefaultHostServices()) {
  return Routine(name).Call(args, host);
}

// Calls a routine and hands back the argument list after the call (by-reference results).
TrvsArgs CallRef(const std::string& name, TrvsArgs args, TrvsHostServices& host = DefaultHostServices()) {
  Routine(name).Call(args, host);
  return args;
}

// Identical compares kind as well as value, so these helpers build an argument or expectation of
// an exact kind: an int64, a varDate or a varWord.
Variant Arr(std::vector<Variant> items) { return Variant::FromArray(std::move(items)); }
Variant I64(int64_t v) { return Variant(v); }
Variant Date(double v) { return Variant::FromDate(v); }
Variant Word(int v) { return Variant::FromInteger(varWord, v); }

// Prefixes the type code and catches a failing AsString, so a failure message can always be built,
// even for values with no text form.
std::string Show(const Variant& v) {
  std::string text;
  try {
    text = v.IsArray() ? "[array of " + std::to_string(v.Items().size()) + "]" : v.AsString();
  } catch (const Exception&) {
    text = "?";
  }
  return "(type " + std::to_string(v.Type()) + ") " + text;
}

struct TCallCase {
  const char* name;
  TrvsArgs args;
  Variant expected;  // same kind and value
};

// Each case runs on its own. A raised Exception is recorded and the loop goes on, so one bad
// routine does not hide the others. The message shows only the first argument.
void ExpectCalls(const std::vector<TCallCase>& cases) {
  for (const TCallCase& c : cases) {
    Variant got;
    try {
      got = Call(c.name, c.args);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.name << " raised " << e.Message();
      continue;
    }
    EXPECT_TRUE(got.Identical(c.expected)) << c.name << "(" << (c.args.empty() ? "" : Show(c.args[0]))
                                           << ", ...): got " << Show(got) << ", expected " << Show(c.expected);
  }
}

// Each case must raise an Exception whose message holds `part`.
struct TFailCase {
  const char* name;
  TrvsArgs args;
  const char* part;
};

// A call that returns is itself a failure. Only Exception is caught, so any other exception type
// ends the test.
void ExpectFailures(const std::vector<TFailCase>& cases) {
  for (const TFailCase& c : cases) {
    try {
      Variant got = Call(c.name, c.args);
      ADD_FAILURE() << c.name << " gave " << Show(got) << ", expected an error with '" << c.part << "'";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find(c.part), std::string::npos) << c.name << ": " << e.Message();
    }
  }
}

// Host services that record what the routines ask for.
struct TRecordingHost {
  // The lambdas capture this, so a TRecordingHost must stay where it was built; a copy's callbacks
  // would still update the original's fields.
  TrvsHostServices host;
  std::vector<std::string> shown;
  // While empty, InputQuery reports a cancel and leaves v as it was.
  std::optional<std::string> answer;  // none: the user cancels
  std::string lastCaption, lastPrompt, lastInitial;
  int dlgType = -1, dlgButtons = -1;

  TRecordingHost() {
    host.ShowMessage = [this](const std::string& t) { shown.push_back(t); };
    host.InputQuery = [this](const std::string& c, const std::string& p, std::string& v) {
      lastCaption = c;
      lastPrompt = p;
      lastInitial = v;
      if (!answer) return false;
      v = *answer;
      return true;
    };
    host.MessageDlg = [this](const std::string& t, int type, int buttons) {
      shown.push_back(t);
      dlgType = type;
      dlgButtons = buttons;
      // A fixed 7, distinct from the 6 and 1 that
      // DefaultHostWritesToStandardOutputAndAnswersWithDefaults expects from the default host.
      return 7;
    };
  }
};
}  // namespace

// ------------------------------------------------------------------ tables

TEST(SysFunctionTables, EveryDeclarationParsesAndNamesKnownTypes) {
  // Known type names are the built-in types plus the enum type names, upper-cased because
  // declarations may spell them in any case.
  std::set<std::string> types;
  for (const TrvsBuiltinType& t : BuiltinTypes()) types.insert(UpperCase(t.Name));
  for (const TrvsBuiltinEnum& e : BuiltinEnums()) types.insert(UpperCase(e.TypeName));
  const std::set<std::string> categories = {"ctString", "ctDate", "ctConv", "ctFormat", "ctMath", "ctOther"};
  std::set<std::string> names;
  for (const TrvsBuiltinRoutine& r : BuiltinRoutines()) {
    SCOPED_TRACE(r.Declaration);
    TTestDecl d;
    // ASSERT stops at the first declaration that does not parse; the trace names it.
    std::string error = SplitDeclaration(r.Declaration, d);
    ASSERT_EQ(error, "");
    // Names are compared upper-cased, so two entries differing only in case count as duplicates.
    EXPECT_TRUE(names.insert(UpperCase(d.Name)).second) << "registered twice";
    EXPECT_TRUE(categories.count(r.Category)) << r.Category;
    EXPECT_EQ(d.IsFunction, !d.Result.empty());
    if (d.IsFunction) {
      EXPECT_TRUE(types.count(UpperCase(d.Result))) << d.Result;
    }
    for (const TTestParam& p : d.Params) EXPECT_TRUE(types.count(UpperCase(p.Type))) << p.Name << ": " << p.Type;
    // The lookup must return the table entry itself, both for the declared spelling and for the
    // lower-cased one.
    EXPECT_EQ(FindBuiltinRoutine(d.Name), &r);
    EXPECT_EQ(FindBuiltinRoutine(LowerCase(d.Name)), &r) << "lookup ignores case";
  }
  EXPECT_EQ(FindBuiltinRoutine("NoSuchRoutine"), nullptr);
}

// Checks how the parser expands each group. "var Year, Month, Day: Word" becomes three
// by-reference parameters; "const" leaves no mark; a default stays on its parameter; a trailing
// semicolon is accepted.
TEST(SysFunctionTables, DeclarationsKeepModesDefaultsAndTrailingSemicolons) {
  struct Case {
    const char* name;
    const char* declaration;
    std::vector<std::string> params;  // "var name: Type" / "name: Type = default"
  } cases[] = {
      {"Inc", "procedure Inc(var i: Integer; incr: Integer = 1)", {"var i: Integer", "incr: Integer = 1"}},
      {"DecodeDate", "procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)",
       {"Date: TDateTime", "var Year: Word", "var Month: Word", "var Day: Word"}},
      {"Insert", "procedure Insert(s: String; var s2: String; pos: Integer)",
       {"s: String", "var s2: String", "pos: Integer"}},
      {"BoolToStr", "function BoolToStr(B: Boolean): string;", {"B: Boolean"}},
      {"StrToBool", "function StrToBool(const S: string): Boolean;", {"S: string"}},
      {"ExtractFilePath", "function ExtractFilePath(const FileName: string): string;", {"FileName: string"}},
      {"Pi", "function Pi: Extended", {}},
      {"Randomize", "procedure Randomize", {}},
      {"InputQuery", "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean",
       {"ACaption: string", "APrompt: string", "var Value: string"}},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Routine(c.name).Declaration, c.declaration);
    TTestDecl d;
    ASSERT_EQ(SplitDeclaration(Routine(c.name).Declaration, d), "");
    std::vector<std::string> params;
    for (const TTestParam& p : d.Params)
      params.push_back((p.ByRef ? "var " : "") + p.Name + ": " + p.Type + (p.Default.empty() ? "" : " = " + p.Default));
    EXPECT_EQ(params, c.params) << c.name;
  }
}

TEST(SysFunctionTables, EveryListedRoutineIsThere) {
  const char* names[] = {
      "IntToStr", "FloatToStr", "DateToStr", "TimeToStr", "DateTimeToStr", "BoolToStr", "VarToStr", "StrToInt",
      "StrToInt64", "StrToFloat", "StrToDate", "StrToTime", "StrToDateTime", "StrToBool", "Format", "FormatFloat",
      "FormatDateTime", "FormatMaskText", "EncodeDate", "DecodeDate", "EncodeTime", "DecodeTime", "Date", "Time",
      "Now", "DayOfWeek", "IsLeapYear", "DaysInMonth", "Length", "Copy", "Pos", "Delete", "DeleteStr", "Insert",
      "Uppercase", "Lowercase", "Trim", "NameCase", "CompareText", "Chr", "Ord", "SetLength", "Round", "Trunc",
      "Int", "Frac", "Sqrt", "Abs", "Sin", "Cos", "ArcTan", "Tan", "Exp", "Ln", "Pi", "Inc", "Dec",
      "RaiseException", "ShowMessage", "Randomize", "Random", "ValidInt", "ValidFloat", "ValidDate",
      "ExtractFilePath", "CreateOleObject", "VarArrayCreate", "VarType", "MessageDlg", "InputBox", "InputQuery"};
  for (const char* n : names) EXPECT_NE(FindBuiltinRoutine(n), nullptr) << n;
}

// The type-code constants agree with the codes VarType answers.
TEST(SysFunctionTables, VariantTypeConstantsMatchVarType) {
  struct Case { const char* constant; Variant value; } cases[] = {
      {"varEmpty", Variant()}, {"varNull", Variant::Null()}, {"varSmallint", Variant::FromInteger(varSmallint, 1)},
      {"varInteger", Variant(1)}, {"varSingle", Variant::FromSingle(1)}, {"varDouble", Variant(1.5)},
      {"varCurrency", Variant::FromCurrency(10000)}, {"varDate", Date(1)}, {"varOleStr", Variant::FromOleStr("x")},
      {"varDispatch", Variant::FromDispatch(3)}, {"varBoolean", Variant(true)},
      {"varShortInt", Variant::FromInteger(varShortInt, 1)}, {"varByte", Variant::FromInteger(varByte, 1)},
      {"varWord", Word(1)}, {"varLongWord", Variant::FromInteger(varLongWord, 1)}, {"varInt64", I64(1)},
      {"varString", Variant("x")},
  };
  auto constant = [](const std::string& name) -> const TrvsBuiltinConst* {
    for (const TrvsBuiltinConst& c : BuiltinConstants())
      if (name == c.Name) return &c;
    return nullptr;
  };
  for (const Case& c : cases) {
    const TrvsBuiltinConst* k = constant(c.constant);
    ASSERT_NE(k, nullptr) << c.constant;
    EXPECT_STREQ(k->Type, "Integer");
    // Compares the whole constant, kind included, so VarType must answer with the same integer
    // kind the constant table holds.
    EXPECT_TRUE(Call("VarType", {c.value}).Identical(k->Value)) << c.constant;
  }
  // An array holds variants.
  int code = Call("VarType", {Arr({1, 2})}).AsInteger();
  EXPECT_EQ(code & constant("varArray")->Value.AsInteger(), 8192);
  EXPECT_EQ(code & constant("varTypeMask")->Value.AsInteger(), constant("varVariant")->Value.AsInteger());
  EXPECT_TRUE(constant("nil")->Value.Identical(Variant(0)));
  EXPECT_TRUE(constant("Null")->Value.IsNull());
}

TEST(SysFunctionTables, TypeNamesMapToTheirStaticTypes) {
  std::map<std::string, int> byName;
  // emplace fails on a repeated name, so a type registered twice is reported. byName[n] below
  // yields 0 for a missing name, which fails the comparison.
  for (const TrvsBuiltinType& t : BuiltinTypes()) EXPECT_TRUE(byName.emplace(t.Name, t.VarType).second) << t.Name;
  for (const char* n : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"}) EXPECT_EQ(byName[n], svtInt) << n;
  for (const char* n : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
    EXPECT_EQ(byName[n], svtFloat) << n;
  EXPECT_EQ(byName["Boolean"], svtBool);
  EXPECT_EQ(byName["Char"], svtChar);
  EXPECT_EQ(byName["String"], svtString);
  EXPECT_EQ(byName["Variant"], svtVariant);
  EXPECT_EQ(byName["Pointer"], svtVariant);
  EXPECT_EQ(byName["Array"], svtArray);
  EXPECT_EQ(byName["Constructor"], svtConstructor);
}

// ------------------------------------------------------------------- text

TEST_F(SysFunctions, StringRoutinesCountBytesFromOne) {
  // Copy clamps the start below 1 to 1, clips the count at the end, and gives empty for a negative
  // count or a start past the end, including INT64 extremes. Pos and Length count UTF-8 bytes: "é"
  // in "café" starts at byte 4, and "中文" is two 3-byte characters. Chr takes its argument modulo
  // 256, so 321 and -191 both give 65, "A". Ord answers the first byte, 0xC3 for "é". Uppercase
  // maps é but leaves ß. "@[`{" sit just outside the ASCII letter ranges and must stay unchanged.
  ExpectCalls({
      {"Copy", {"abcdef", 2, 3}, "bcd"},
      {"Copy", {"abc", 0, 2}, "ab"},
      {"Copy", {"abc", -5, 2}, "ab"},
      {"Copy", {"abc", 3, 100}, "c"},
      {"Copy", {"abc", 4, 1}, ""},
      {"Copy", {"abc", 2, -1}, ""},
      {"Copy", {"abc", 2, I64(INT64_MAX)}, "bc"},
      {"Copy", {"abc", I64(INT64_MAX), I64(INT64_MAX)}, ""},
      {"Copy", {"abc", I64(INT64_MIN), 2}, "ab"},
      {"Copy", {"", 1, 1}, ""},
      {"Copy", {12345, 2, 2}, "23"},
      {"Pos", {"c", "abc"}, 3},
      {"Pos", {"x", "abc"}, 0},
      {"Pos", {"", "abc"}, 0},
      {"Pos", {"abcd", "abc"}, 0},
      {"Pos", {"é", "café"}, 4},
      {"Length", {Arr({1, 2, 3})}, 3},
      {"Length", {12345}, 5},
      {"Length", {"中文"}, 6},
      {"Length", {""}, 0},
      {"Length", {Variant::Null()}, 0},
      {"NameCase", {"jOHN smith"}, "John Smith"},
      {"NameCase", {"élan  VITAL"}, "Élan  Vital"},
      {"NameCase", {""}, ""},
      {"Uppercase", {"abc é ß"}, "ABC É ß"},
      {"Lowercase", {"ÀBC"}, "àbc"},
      {"Uppercase", {"@[`{az AZ 09"}, "@[`{AZ AZ 09"},
      {"Lowercase", {"@[`{az AZ 09"}, "@[`{az az 09"},
      {"CompareText", {"abc", "ABC"}, 0},
      {"Trim", {" \t a b \r\n"}, "a b"},
      {"Trim", {""}, ""},
      {"Chr", {65}, "A"},
      {"Chr", {321}, "A"},
      {"Chr", {-191}, "A"},
      {"Ord", {"A"}, 65},
      {"Ord", {""}, 0},
      {"Ord", {"é"}, 0xC3},
  });
  EXPECT_LT(Call("CompareText", {"a", "B"}).AsInteger(), 0);
  EXPECT_GT(Call("CompareText", {"b", "A"}).AsInteger(), 0);
  EXPECT_EQ(Call("Ord", {Call("Chr", {200})}).AsInteger(), 200) << "Chr and Ord are inverse on bytes";
  EXPECT_EQ(Call("Chr", {0}).AsString(), std::string(1, '\0'));
}

TEST_F(SysFunctions, DeleteAndInsertWriteBackClippedToTheText) {
  // out is the argument slot that receives the text: slot 0 for Delete, slot 1 for Insert, whose
  // declaration makes its second parameter var. Unlike Copy, Delete with a start below 1 or past
  // the end deletes nothing. Insert clamps its position to the range 1 through length + 1.
  struct Case { const char* name; TrvsArgs args; size_t out; const char* text; } cases[] = {
      {"Delete", {"abcdef", 2, 3}, 0, "aef"},
      {"DeleteStr", {"abcdef", 2, 3}, 0, "aef"},
      {"Delete", {"abcdef", 5, 100}, 0, "abcd"},
      {"Delete", {"abcdef", 0, 2}, 0, "abcdef"},
      {"Delete", {"abcdef", 7, 1}, 0, "abcdef"},
      {"Delete", {"abcdef", 2, -1}, 0, "abcdef"},
      {"Delete", {"abcdef", 2, I64(INT64_MAX)}, 0, "a"},
      {"Delete", {"abcdef", I64(INT64_MIN), I64(INT64_MAX)}, 0, "abcdef"},
      {"Delete", {"", 1, 1}, 0, ""},
      {"Insert", {"XY", "abc", 2}, 1, "aXYbc"},
      {"Insert", {"XY", "abc", 0}, 1, "XYabc"},
      {"Insert", {"XY", "abc", I64(INT64_MIN)}, 1, "XYabc"},
      {"Insert", {"XY", "abc", 4}, 1, "abcXY"},
      {"Insert", {"XY", "abc", I64(INT64_MAX)}, 1, "abcXY"},
      {"Insert", {"XY", "", 1}, 1, "XY"},
  };
  for (const Case& c : cases) {
    TrvsArgs after = CallRef(c.name, c.args);
    EXPECT_TRUE(after[c.out].Identical(Variant(c.text))) << c.name << ": " << Show(after[c.out]) << " for " << c.text;
  }
}

TEST_F(SysFunctions, SetLengthResizesTextsAndArrays) {
  // Growing pads with blanks and a negative length gives empty. A grown array keeps its items and
  // adds Empty ones, and a 2^40 length is refused.
  EXPECT_EQ(CallRef("SetLength", {"abc", 5})[0].AsString(), "abc  ") << "new characters are blanks";
  EXPECT_EQ(CallRef("SetLength", {"abc", 1})[0].AsString(), "a");
  EXPECT_EQ(CallRef("SetLength", {"abc", -1})[0].AsString(), "");
  TrvsArgs grown = CallRef("SetLength", {Arr({1, 2, 3}), 5});
  ASSERT_EQ(grown[0].Items().size(), 5u);
  EXPECT_TRUE(grown[0].Items()[2].Identical(Variant(3)));
  EXPECT_TRUE(grown[0].Items()[4].IsEmpty());
  EXPECT_EQ(CallRef("SetLength", {Arr({1, 2, 3}), 0})[0].Items().size(), 0u);
  ExpectFailures({
      {"SetLength", {42, 3}, "string or an array"},
      {"SetLength", {"abc", I64(int64_t{1} << 40)}, "too long"},
      {"SetLength", {Arr({1}), I64(int64_t{1} << 40)}, "too large"},
  });
}

// ------------------------------------------------------------ conversions

TEST_F(SysFunctions, ConversionsAndFormat) {
  std::string long300(300, 'x');
  // BoolToStr(true) gives "-1", and StrToBool treats any nonzero number as true. StrToInt ignores
  // surrounding blanks but refuses 9000000000, which needs 64 bits, while StrToInt64 takes it.
  // Format accepts an array, a single value or Null as its arguments, and a date passes to %f as
  // its number.
  ExpectCalls({
      {"IntToStr", {I64(INT64_MAX)}, "9223372036854775807"},
      {"IntToStr", {-5}, "-5"},
      {"BoolToStr", {true}, "-1"},
      {"BoolToStr", {false}, "0"},
      {"StrToBool", {"True"}, true},
      {"StrToBool", {"false"}, false},
      {"StrToBool", {"0"}, false},
      {"StrToBool", {"2"}, true},
      {"StrToInt", {" 42 "}, 42},
      {"StrToInt64", {"9000000000"}, I64(9000000000LL)},
      {"StrToFloat", {"1.5"}, 1.5},
      {"StrToDate", {"2024-02-29"}, Date(EncodeDate(2024, 2, 29))},
      {"StrToTime", {"12:00"}, Date(0.5)},
      {"StrToDateTime", {"2024-02-29 12:00"}, Date(EncodeDate(2024, 2, 29) + 0.5)},
      {"VarToStr", {Variant::Null()}, ""},
      {"VarToStr", {12}, "12"},
      {"FloatToStr", {0.1 + 0.2}, "0.3"},
      {"DateToStr", {EncodeDate(2024, 2, 29)}, "2024-02-29"},
      {"Format", {"%d-%s", Arr({5, "x"})}, "5-x"},
      {"Format", {"%s|", Arr({long300.c_str()})}, (long300 + "|").c_str()},
      {"Format", {"%.1f", Arr({Date(1.25)})}, "1.3"},
      {"Format", {"%d", 7}, "7"},
      {"Format", {"plain", Variant::Null()}, "plain"},
      {"FormatFloat", {"0.00", 3.14159}, "3.14"},
      {"FormatDateTime", {"dd.mm.yyyy", Date(EncodeDate(2004, 2, 29))}, "29.02.2004"},
      {"FormatMaskText", {"000-000;0;_", "123456"}, "123-456"},
  });
  ExpectFailures({
      {"StrToInt", {"12a"}, "'12a' is not a valid integer value"},
      {"StrToInt", {"9000000000"}, "not a valid integer"},
      {"StrToFloat", {"x"}, "not a valid floating point value"},
      {"StrToDate", {"2024-02-30"}, "not a valid date"},
      {"StrToBool", {"yes"}, "'yes' is not a valid boolean value"},
      {"Format", {"%d", Arr({"x"})}, "invalid or incompatible"},
      {"Format", {"%s", Arr({5})}, "invalid or incompatible"},
      {"Format", {"%d %d", Arr({5})}, "No argument"},
      {"Format", {"%s", Arr({true})}, "invalid or incompatible"},
  });
}

// Text conversions of numbers and dates follow the user's settings.
TEST_F(SysFunctions, ConversionsFollowTheLocaleSettings) {
  // The short date format says "dd/mm/yyyy" while the expected text is "29.02.2004", so the '/' in
  // the format stands for DateSeparator. The ISO form is then not a valid date.
  TFormatSettings german;
  german.DecimalSeparator = ",";
  german.ThousandSeparator = ".";
  german.DateSeparator = ".";
  german.ShortDateFormat = "dd/mm/yyyy";
  TFormatSettingsScope scope(german);
  ExpectCalls({
      {"FloatToStr", {12.5}, "12,5"},
      {"StrToFloat", {"12,5"}, 12.5},
      {"ValidFloat", {"12,5"}, true},
      {"DateToStr", {EncodeDate(2004, 2, 29)}, "29.02.2004"},
      {"StrToDate", {"29.02.2004"}, Date(EncodeDate(2004, 2, 29))},
      {"ValidDate", {"29.02.2004"}, true},
      {"ValidDate", {"2004-02-29"}, false},
      {"Format", {"%.2n", Arr({1234.5})}, "1.234,50"},
  });
}

// Each Valid routine answers false rather than raising: for text that fails to parse, a value
// beyond 32 bits, an array, or a date too large to decode.
TEST_F(SysFunctions, ValidTestsNeverRaise) {
  double now = Now();
  ExpectCalls({
      {"ValidInt", {"12a"}, false},
      {"ValidInt", {"12"}, true},
      {"ValidInt", {" -12 "}, true},
      {"ValidInt", {"3000000000"}, false},
      {"ValidInt", {""}, false},
      {"ValidInt", {Arr({1})}, false},
      {"ValidFloat", {"1.5E3"}, true},
      {"ValidFloat", {"1.5.3"}, false},
      {"ValidDate", {"2024-02-29"}, true},
      {"ValidDate", {"2024-02-30"}, false},
      {"ValidDate", {"noon"}, false},
      {"ValidDate", {Date(now)}, true},
      {"ValidDate", {Date(1e300)}, false},
  });
}

// ----------------------------------------------------------- dates, maths

TEST_F(SysFunctions, DatesAndDaysInMonth) {
  ExpectCalls({
      {"DaysInMonth", {2000, 2}, 29},
      {"DaysInMonth", {1900, 2}, 28},
      {"DaysInMonth", {2023, 4}, 30},
      {"DaysInMonth", {2023, 12}, 31},
      {"IsLeapYear", {2000}, true},
      {"IsLeapYear", {1900}, false},
      {"EncodeDate", {2000, 1, 1}, Date(36526)},
      {"EncodeTime", {12, 0, 0, 0}, Date(0.5)},
      {"DayOfWeek", {Date(EncodeDate(2024, 1, 7))}, 1},
      {"DayOfWeek", {Date(EncodeDate(2024, 1, 13))}, 7},
  });
  ExpectFailures({
      {"DaysInMonth", {2023, 13}, "Month out of range"},
      {"DaysInMonth", {2023, 0}, "Month out of range"},
      {"DaysInMonth", {2023, I64(INT64_MIN)}, "Month out of range"},
      {"EncodeDate", {2000, 2, 30}, "Invalid argument to date encode"},
      {"EncodeDate", {I64(int64_t{1} << 40), 1, 1}, "Invalid argument to date encode"},
      {"EncodeTime", {24, 0, 0, 0}, "Invalid argument to time encode"},
  });
  // Date is read before Now, so now is never below today. The margin of 0.0001 day above one day
  // allows the three calls to straddle midnight.
  double today = Call("Date", {}).AsDouble(), now = Call("Now", {}).AsDouble(), time = Call("Time", {}).AsDouble();
  EXPECT_EQ(today, std::floor(today));
  EXPECT_GE(now, today);
  EXPECT_LT(now, today + 1.0001);
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
}

TEST_F(SysFunctions, DecodeWritesSixteenBitParts) {
  // The 0.75 time of day is dropped. Each part comes back as varWord, not as the integer 0 placed
  // in the slot.
  TrvsArgs d = CallRef("DecodeDate", {Date(EncodeDate(2004, 2, 29) + 0.75), 0, 0, 0});
  EXPECT_TRUE(d[1].Identical(Word(2004)) && d[2].Identical(Word(2)) && d[3].Identical(Word(29)))
      << Show(d[1]) << Show(d[2]) << Show(d[3]);
  TrvsArgs t = CallRef("DecodeTime", {Date(EncodeTime(13, 45, 30, 250)), 0, 0, 0, 0});
  EXPECT_TRUE(t[1].Identical(Word(13)) && t[2].Identical(Word(45)) && t[3].Identical(Word(30)) &&
              t[4].Identical(Word(250)));
  // A failed decode leaves the variables alone.
  TrvsArgs bad = {Date(1e300), 1, 2, 3};
  EXPECT_THROW(Routine("DecodeDate").Call(bad, DefaultHostServices()), EConvertError);
  EXPECT_TRUE(bad[1].Identical(Variant(1)));
}

TEST_F(SysFunctions, RoundingAndMathematics) {
  // Round sends halves to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, 0.5 gives
  // 0. Results beyond 32 bits come back as int64. Int and Abs answer doubles even for integer
  // input. Text arguments are converted first.
  ExpectCalls({
      {"Round", {2.5}, 2},
      {"Round", {3.5}, 4},
      {"Round", {-2.5}, -2},
      {"Round", {0.5}, 0},
      {"Round", {1e10}, I64(10000000000LL)},
      {"Round", {I64(INT64_MAX)}, I64(INT64_MAX)},
      {"Round", {"2.5"}, 2},
      {"Trunc", {-2.7}, -2},
      {"Trunc", {2.7}, 2},
      {"Int", {-2.7}, -2.0},
      {"Int", {1e20}, 1e20},
      {"Frac", {2.75}, 0.75},
      {"Frac", {-2.75}, -0.75},
      {"Abs", {-2}, 2.0},
      {"Sqrt", {16}, 4.0},
      {"Tan", {0}, 0.0},
      {"Exp", {0}, 1.0},
      {"Ln", {1}, 0.0},
      {"ArcTan", {0}, 0.0},
      {"Pi", {}, std::numbers::pi},
  });
  EXPECT_DOUBLE_EQ(Call("Tan", {1.0}).AsDouble(), std::sin(1.0) / std::cos(1.0));
  EXPECT_DOUBLE_EQ(Call("Sin", {std::numbers::pi / 2}).AsDouble(), 1.0);
  EXPECT_DOUBLE_EQ(Call("Cos", {0}).AsDouble(), 1.0);
  ExpectFailures({
      {"Round", {1e300}, "not a valid integer"},
      {"Round", {NAN}, "not a valid integer"},
      {"Trunc", {-1e300}, "not a valid integer"},
      {"Sqrt", {-1}, "Invalid floating point operation"},
      {"Ln", {0}, "division by zero"},
      {"Ln", {-1}, "Invalid floating point operation"},
      {"Exp", {1000}, "Floating point overflow"},
      {"Sin", {INFINITY}, "Invalid floating point operation"},
  });
}

// ------------------------------------------------------------------ other

TEST_F(SysFunctions, IncAndDecUseVariantArithmeticWithDefaultOne) {
  // A missing or Empty step counts as 1. INT_MAX + 1 becomes the int64 2147483648 instead of
  // wrapping, while INT64_MAX + 1 raises; an Empty target counts as 0.
  struct Case { const char* name; TrvsArgs args; Variant expected; } cases[] = {
      {"Inc", {5}, 6},                              // the step left out by the host
      {"Inc", {5, Variant()}, 6},                   // or passed as nothing
      {"Inc", {5, 1}, 6},
      {"Inc", {5, 5}, 10},
      {"Dec", {5, 1}, 4},
      {"Dec", {5, 5}, 0},
      {"Dec", {5}, 4},
      {"Inc", {1.5, 1}, 2.5},
      {"Inc", {INT_MAX, 1}, I64(2147483648LL)},  // widens like every 32-bit sum
      {"Inc", {Variant(), 1}, 1},
  };
  for (const Case& c : cases) {
    TrvsArgs after = CallRef(c.name, c.args);
    EXPECT_TRUE(after[0].Identical(c.expected)) << c.name << ": " << Show(after[0]);
  }
  ExpectFailures({{"Inc", {I64(INT64_MAX), 1}, "Integer overflow"}});
}

TEST_F(SysFunctions, RaiseExceptionCarriesTheScriptsMessage) {
  try {
    Call("RaiseException", {"Boom"});
    FAIL() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Boom");
    // typeid checks the exact class, so a subclass such as EConvertError would fail here.
    EXPECT_EQ(typeid(e), typeid(Exception)) << "the plain exception class, as a script's own error";
  }
  ExpectFailures({{"CreateOleObject", {"Some.Application"}, "Automation object 'Some.Application' is not available on this system"}});
}

TEST_F(SysFunctions, DialogsGoThroughTheHost) {
  TRecordingHost rec;
  // The number reaches the host as its text, "12.5".
  Call("ShowMessage", {12.5}, rec.host);
  EXPECT_EQ(rec.shown, std::vector<std::string>{"12.5"});

  rec.answer.reset();
  // On a cancel, InputBox returns its default, and that default is also the initial text handed to
  // the host.
  EXPECT_TRUE(Call("InputBox", {"Cap", "Prompt", "def"}, rec.host).Identical(Variant("def")));
  EXPECT_EQ(rec.lastCaption + "|" + rec.lastPrompt + "|" + rec.lastInitial, "Cap|Prompt|def");
  TrvsArgs q = {"T", "P", "old"};
  EXPECT_TRUE(Routine("InputQuery").Call(q, rec.host).Identical(Variant(false)));
  EXPECT_TRUE(q[2].Identical(Variant("old"))) << "a cancelled query keeps the text";

  rec.answer = "typed";
  EXPECT_TRUE(Call("InputBox", {"C", "P", "def"}, rec.host).Identical(Variant("typed")));
  // The same list q is reused, so lastInitial "old" shows the host received the value left by the
  // cancelled call before the answer was written back.
  EXPECT_TRUE(Routine("InputQuery").Call(q, rec.host).Identical(Variant(true)));
  EXPECT_TRUE(q[2].Identical(Variant("typed")));
  EXPECT_EQ(rec.lastInitial, "old");

  // The dialog type and the combined buttons 1 | 2 = 3 reach the host unchanged, and the host's 7
  // is returned as is.
  EXPECT_TRUE(Call("MessageDlg", {"Sure?", 3, 1 | 2, 0}, rec.host).Identical(Variant(7)));
  EXPECT_EQ(rec.dlgType, 3);
  EXPECT_EQ(rec.dlgButtons, 3);
}

TEST_F(SysFunctions, DefaultHostWritesToStandardOutputAndAnswersWithDefaults) {
  // Run twice: once with the default services and once with a struct that sets no callback. Both
  // must print each message on its own line and give the same answers.
  TrvsHostServices empty;  // a host that installed nothing falls back to the defaults
  for (TrvsHostServices* host : {&DefaultHostServices(), &empty}) {
    testing::internal::CaptureStdout();
    Call("ShowMessage", {"hello"}, *host);
    int yes = Call("MessageDlg", {"Sure?", 3, 1 | 2, 0}, *host).AsInteger();
    int ok = Call("MessageDlg", {"Done", 2, 4, 0}, *host).AsInteger();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\nSure?\nDone\n");
    EXPECT_EQ(yes, 6) << "mrYes, the first button offered";
    EXPECT_EQ(ok, 1) << "mrOk";
    EXPECT_TRUE(Call("InputBox", {"C", "P", "def"}, *host).Identical(Variant("def")));
    TrvsArgs q = {"T", "P", "keep"};
    EXPECT_FALSE(Routine("InputQuery").Call(q, *host).AsBoolean());
    EXPECT_TRUE(q[2].Identical(Variant("keep")));
  }
  // Idle must be set and return true.
  ASSERT_TRUE(DefaultHostServices().Idle);
  EXPECT_TRUE(DefaultHostServices().Idle());
}

TEST_F(SysFunctions, RandomStaysBelowOne) {
  Call("Randomize", {});
  std::set<double> seen;
  // 2000 draws must all lie in [0, 1), and more than 1900 distinct values rule out a generator
  // repeating a few numbers.
  for (int k = 0; k < 2000; ++k) {
    double r = Call("Random", {}).AsDouble();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 1900u);
}

TEST_F(SysFunctions, ExtractFilePathKeepsTheSeparator) {
  // Both '/' and '\\' end a directory, and a drive colon does too. The last separator wins, so
  // "a:b/c" keeps "a:b/".
  ExpectCalls({
      {"ExtractFilePath", {"/home/u/file.txt"}, "/home/u/"},
      {"ExtractFilePath", {"C:\\dir\\f.txt"}, "C:\\dir\\"},
      {"ExtractFilePath", {"C:f.txt"}, "C:"},
      {"ExtractFilePath", {"dir/"}, "dir/"},
      {"ExtractFilePath", {"file.txt"}, ""},
      {"ExtractFilePath", {"a:b/c"}, "a:b/"},
      {"ExtractFilePath", {""}, ""},
  });
}

TEST_F(SysFunctions, VarArrayCreateBuildsEveryDimension) {
  // Bounds come in low, high pairs per dimension, and each element starts as the zero of the
  // requested type. Integer 0, an empty OLE string and date 0 are checked here.
  Variant a = Call("VarArrayCreate", {Arr({0, 2}), varInteger});
  ASSERT_TRUE(a.IsArray());
  ASSERT_EQ(a.Items().size(), 3u);
  EXPECT_TRUE(a.Items()[0].Identical(Variant(0)));
  EXPECT_EQ(Call("Length", {a}).AsInteger(), 3);
  // Two dimensions nest: the first pair 1..3 gives three outer items, each an array of the two
  // items from 0..1.
  Variant m = Call("VarArrayCreate", {Arr({1, 3, 0, 1}), varOleStr});
  ASSERT_EQ(m.Items().size(), 3u) << "high - low + 1";
  ASSERT_EQ(m.Items()[2].Items().size(), 2u);
  EXPECT_TRUE(m.Items()[2].Items()[1].Identical(Variant::FromOleStr("")));
  EXPECT_EQ(Call("VarArrayCreate", {Arr({5, 4}), varVariant}).Items().size(), 0u) << "high = low - 1 is empty";
  EXPECT_TRUE(Call("VarArrayCreate", {Arr({0, 0}), varDate}).Items()[0].Identical(Date(0)));
  std::vector<Variant> tooDeep;
  // 65 pairs of bounds, one more dimension than the 64 allowed.
  for (int k = 0; k < 65; ++k) tooDeep.insert(tooDeep.end(), {0, 0});
  ExpectFailures({
      {"VarArrayCreate", {Arr({5, 3}), varInteger}, "bounds error"},
      {"VarArrayCreate", {Arr({0, 1, 2}), varInteger}, "two per dimension"},
      {"VarArrayCreate", {Arr({}), varInteger}, "two per dimension"},
      {"VarArrayCreate", {5, varInteger}, "two per dimension"},
      {"VarArrayCreate", {Arr({0, I64(int64_t{1} << 40)}), varInteger}, "bounds error"},
      {"VarArrayCreate", {Arr({I64(INT64_MIN), I64(INT64_MAX)}), varInteger}, "bounds error"},
      {"VarArrayCreate", {Arr({I64(INT64_MAX), I64(INT64_MIN)}), varInteger}, "bounds error"},
      {"VarArrayCreate", {Arr({0, 99999, 0, 99999}), varInteger}, "too many"},
      {"VarArrayCreate", {Arr({0, 9999999, 0, 0, 0, 0}), varInteger}, "too many"},
      {"VarArrayCreate", {Arr(tooDeep), varInteger}, "64 dimensions"},
      {"VarArrayCreate", {Arr({0, 1}), 9999}, "Invalid variant type"},
      {"VarArrayCreate", {Arr({0, 1}), varArray}, "Invalid variant type"},
  });
}

// Every routine, with every argument in turn replaced by a hostile value,
// either answers or raises an Exception: nothing else escapes, and the
// sanitizers see no access outside any text or array.
TEST_F(SysFunctions, HostileArgumentsGiveResultsOrScriptErrors) {
  // Empty and Null values, empty, broken-UTF-8, embedded-NUL and long texts, integer extremes, NaN
  // and infinity, a huge negative date, a dispatch value, empty and nested arrays, and a boolean.
  const std::vector<Variant> hostile = {
      Variant(), Variant::Null(), Variant(""), Variant("\xC3"), Variant(std::string("x\0y", 3)), I64(INT64_MIN), I64(INT64_MAX),
      Variant(-1), Variant(0), Variant(NAN), Variant(INFINITY), Variant(-1e308), Date(-1e18),
      Variant::FromDispatch(7), Arr({}), Arr({Arr({1}), "a"}), Variant(std::string(1000, 'z')), Variant(true),
  };
  TRecordingHost rec;
  // With an answer set, dialog routines take the answered path and report to rec instead of
  // writing to standard output.
  rec.answer = "answer";
  int calls = 0, errors = 0;
  for (const TrvsBuiltinRoutine& r : BuiltinRoutines()) {
    TTestDecl d;
    ASSERT_EQ(SplitDeclaration(r.Declaration, d), "");
    // A plausible argument list, then each position in turn hostile (and all of them).
    TrvsArgs normal(d.Params.size(), Variant(1));
    for (size_t pos = 0; pos <= d.Params.size(); ++pos) {
      for (const Variant& bad : hostile) {
        TrvsArgs args = normal;
        if (pos < args.size()) args[pos] = bad;
        else for (Variant& a : args) a = bad;
        try {
          r.Call(args, rec.host);
          ++calls;
        } catch (const Exception&) {
          ++errors;
        } catch (const std::exception& e) {
          // Only std::exception is caught besides Exception; any other thrown type ends the test.
          ADD_FAILURE() << r.Declaration << ": " << typeid(e).name() << " " << e.what();
        }
      }
    }
    // Too few arguments is an error, not a read past the end.
    if (!d.Params.empty()) {
      TrvsArgs none;
      EXPECT_THROW(r.Call(none, rec.host), Exception) << r.Declaration;
    }
  }
  // Both counts must be positive, so the sweep saw routines answer as well as raise.
  EXPECT_GT(calls, 0);
  EXPECT_GT(errors, 0);
}
