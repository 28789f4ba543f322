#pragma once
// Reading spreadsheets: the cells of one worksheet of a workbook file, as the
// texts a user sees in them. Rows and columns count from 1.
#include <cstdint>
#include <memory>
#include <string>

enum class TrvlCellKind { ckEmpty, ckText, ckNumber, ckDate, ckDateTime, ckTime };

class TrvlSpreadsheet {
 public:
  virtual ~TrvlSpreadsheet() = default;
  // Opens a workbook and selects its first worksheet. Raises with the reader's
  // reason when the file is missing, damaged, protected or of another format.
  virtual void Open(const std::string& fileName) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual int64_t RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  // Cells outside the worksheet are empty.
  virtual TrvlCellKind CellKind(int64_t row, int col) const = 0;
  // Text cells as they are; numbers in the shortest general form (an integer
  // without ".0"); dates in the user's short date form; empty cells "".
  virtual std::string CellText(int64_t row, int col) const = 0;
};

// The .xls reader: Excel 97-2003 (BIFF8) workbooks. Excel 5.0/95 and older
// workbooks and encrypted ones are refused with that reason.
std::unique_ptr<TrvlSpreadsheet> CreateXlsSpreadsheet();
