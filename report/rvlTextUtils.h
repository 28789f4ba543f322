#pragma once
// Small text rules shared by the report library and the designer: a field
// reference `Source."Field"` taken apart, and lines joined with CR LF.
#include <string>
#include <string_view>
#include <vector>

// `Source."Field"` as its two names (the source without surrounding blanks).
// A field name holds no double quote, so `A."x" + B."y"` is an expression,
// not the field `x" + B."y`. False for anything else (and `source` and
// `field` untouched).
bool SplitFieldReference(std::string_view text, std::string& source, std::string& field);

// The lines joined with CR LF, without a break after the last.
std::string JoinLines(const std::vector<std::string>& lines);

// The name of the n-th of several files of one name: "dir/name.pdf" gives
// "dir/name_2.pdf"; a name without extension (or a hidden file's, ".name")
// gets the number at its end.
std::string NumberedFileName(const std::string& name, int n);
