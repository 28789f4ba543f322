#pragma once
// Formatting routines of scripts and of the report's display formats. None of
// them hands a user's text to C's printf: every directive and picture is read
// here, and the whole text is kept (no length limit).
#include <string>
#include <string_view>
#include <vector>

class Variant;

// Float in one of the fixed styles with `digits` decimals (ffFixed, ffNumber
// with thousand separators, ffCurrency with the currency settings) or in the
// exponent style with `digits` significant digits ("1.2345E+003").
enum class TFloatFormat { ffFixed, ffNumber, ffCurrency, ffExponent };
std::string FloatToStrF(double value, TFloatFormat format, int digits);

// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, with width and
// precision given as digits or "*" (taken from the next argument), and the
// types d u x (integers), e f g n m (floats), s (strings), p (handles); "%%" is
// a percent sign. An argument of the wrong kind, a missing argument or a broken
// directive raises EConvertError.
std::string Format(std::string_view format, const std::vector<Variant>& args);

// Picture formats: sections "positive;negative;zero"; 0 and # digit
// placeholders, '.' decimal point, ',' thousand separators, E+ E- e+ e-
// exponents, 'text' and "text" literals, \ before one literal character.
std::string FormatFloat(std::string_view format, double value);

// Edit masks "mask;keepLiterals;blank": L l A a C c 0 9 # are character slots
// (required/optional letter, letter or digit, any character, digit, digit or
// sign), > < <> switch case mapping, \ quotes the next character, / and : are
// the date and time separators, every other character is a literal.
std::string FormatMaskText(std::string_view editMask, std::string_view value);
