#pragma once
// The first worksheet of an Excel 97-2003 workbook: the BIFF8 records of its
// workbook stream (the stream only, without the compound-file container),
// read with every length, count and offset checked against the bytes there
// are. What the cells hold, not how they look: texts, numbers with the kind
// of their number format (dates, times), booleans and error codes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rvlSpreadsheet.h"

enum class TrvlBiffValue : uint8_t { bvText, bvNumber, bvBoolean, bvError };
// How a number format shows a number: as a number, or as a date, a date with
// a time, or a time of day.
enum class TrvlBiffFormat : uint8_t { bfNumber, bfDate, bfDateTime, bfTime };

struct TrvlBiffCell {
  uint32_t row = 0;  // from 0
  uint16_t col = 0;  // from 0
  TrvlBiffValue kind = TrvlBiffValue::bvNumber;
  TrvlBiffFormat format = TrvlBiffFormat::bfNumber;  // of numbers
  uint8_t code = 0;                                  // a boolean's value, an error's code
  uint32_t text = 0;                                 // a text's index in TrvlBiffSheet::texts
  double number = 0;
};

// Texts one after another in one block: a text costs its UTF-8 bytes and one
// offset, however short it is.
class TrvlBiffTexts {
 public:
  uint32_t Add(std::string_view utf8) {
    bytes_.append(utf8);
    ends_.push_back(bytes_.size());
    return static_cast<uint32_t>(ends_.size() - 1);
  }
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  size_t size() const { return ends_.size(); }
  void reserve(size_t n) { ends_.reserve(n); }

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

struct TrvlBiffSheet {
  bool dates1904 = false;           // date serials count days from 1904-01-01, not 1899-12-30
  int64_t rows = 0;                 // one past the last row used (DIMENSIONS, widened to the cells)
  int cols = 0;                     // one past the last column used
  std::vector<TrvlBiffCell> cells;  // sorted by row, then column; one per cell
  TrvlBiffTexts texts;              // UTF-8

  // The cell at a row and column counted from 0, or null when it is empty.
  const TrvlBiffCell* Find(int64_t row, int col) const;
};

// Reads the first worksheet of a BIFF8 workbook stream. Raises Exception with
// the reason in words when the stream is of another BIFF version, encrypted,
// has no worksheet, or is damaged (a record or text cut short, a reference to
// a shared text that is not there).
TrvlBiffSheet ReadBiffFirstWorksheet(std::string_view stream);

// The kind of a number format's text (as in a FORMAT record): a date, time or
// date-time when its first section has date or time codes outside quotes,
// escapes and brackets ("yyyy-mm-dd", "h:mm", "[h]:mm"); else a number.
TrvlBiffFormat ClassifyNumberFormat(std::string_view format);

// "A1", "IV65536": the name of a cell counted from 0, for messages.
std::string BiffCellName(uint32_t row, uint16_t col);

// A number as the user sees it under a format of that kind: the general form,
// or a date in the locale's short form (QLocale()), a time as "H:mm:ss", a
// date with a time of day other than midnight as both. A date serial that no
// calendar day has is shown as the number. (rvlXlsSpreadsheet.cpp)
struct TrvlShownCell {
  TrvlCellKind kind = TrvlCellKind::ckEmpty;
  std::string text;
};
TrvlShownCell ShowBiffNumber(double value, TrvlBiffFormat format, bool dates1904);
