#pragma once
// The static types of script symbols. The ordinals are stable: the built-in
// routine tables and the host registrations refer to them by number.
#include <string>

enum TrvsVarType : int {
  svtInt = 0,
  svtBool = 1,
  svtFloat = 2,
  svtChar = 3,
  svtString = 4,
  svtClass = 5,
  svtArray = 6,
  svtVariant = 7,
  svtEnum = 8,
  svtConstructor = 9,
};

// The name a type prints as in messages ("Integer", "Boolean", "Extended",
// "Char", "String", "Array", "Variant"); classes and enumerations print their
// type name.
inline std::string VarTypeName(TrvsVarType t, const std::string& typeName) {
  switch (t) {
    case svtInt: return "Integer";
    case svtBool: return "Boolean";
    case svtFloat: return "Extended";
    case svtChar: return "Char";
    case svtString: return "String";
    case svtArray: return "Array";
    case svtVariant: return "Variant";
    default: return typeName;
  }
}
