#pragma once
// A record cursor over a CSV text file, for names kept in a text file. The
// first row gives the field names; every further row is a record. Fields are
// separated by commas; a field in double quotes may hold commas, line breaks
// and doubled quotes. The file is UTF-8 (with or without a byte-order mark),
// else bytes in the system code page. Every field is text.
//
// Rows shorter than the header read as empty fields; cells beyond the header
// are ignored. The cursor only reads: changes raise.
#include <memory>
#include <string>

#include "rvlRecordCursor.h"

std::unique_ptr<TrvlRecordCursor> CreateCsvCursor(const std::string& fileName);
