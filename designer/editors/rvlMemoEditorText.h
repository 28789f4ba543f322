#pragma once
// The plain rules of the text editor's insert buttons, free of widgets so
// the tests call them directly. Texts are UTF-8.
#include <string>
#include <utility>
#include <vector>

#include "rvlDisplayFormat.h"

// What Insert Expression puts into the text for the expression editor's
// `result`: the result between the object's delimiters ("[,]": the part up
// to the first "," opens, the rest closes). A data-field reference as the
// data tree gives it ("<Names."Name">", exactly one "<") loses its angle
// brackets. An empty result inserts nothing (empty).
std::string ExpressionInsertText(const std::string& result, const std::string& delimiters);

// The suffix Insert Format appends for `format`: " #n" + the numeric format
// string with every ",", "-" and "." turned into the decimal separator (the
// format's own, else `platformSeparator`), " #d" / " #b" + the format
// string, nothing for text.
std::string FormatSuffix(const TrvlFormatData& format, const std::string& platformSeparator);

// Where the suffix goes in `text` (UTF-16 offsets) for a caret at `caret`:
// one place left when the character before it is "]", so the suffix lands
// inside the brackets of an expression.
int FormatInsertPosition(const std::u16string& text, int caret);

// The entries of the display-format editor's list for a category: the
// string-table texts of "<category>1" ... "<category>10" as (sample, format
// string), skipping keys whose text contains "fk" (a missing key gives its
// own name). Category keys: fkText, fkNumber, fkDateTime, fkBoolean.
std::vector<std::pair<std::string, std::string>> FormatEntries(TrvlFormatKind kind);
// The string-table key of a category.
const char* FormatCategoryKey(TrvlFormatKind kind);
