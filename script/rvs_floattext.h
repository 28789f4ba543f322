#pragma once
// Floats as text in files: written in the general form with up to 15
// significant digits and '.', read with ',' or '.' as the separator and blanks
// removed. Anything else is a conversion error.
#include <string>
#include <string_view>

std::string FloatToText(double value);
// Throws EConvertError naming the text when it is not a number.
double TextToFloat(std::string_view text);
bool TryTextToFloat(std::string_view text, double& value);
