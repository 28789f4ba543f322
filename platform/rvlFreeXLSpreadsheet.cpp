/*
 * Reads the first worksheet of a legacy .xls workbook through FreeXL and serves it as a
 * TrvlSpreadsheet with rows and columns counted from 1. Open opens the file, refuses
 * password-protected or sheetless workbooks, selects sheet 0 and keeps its size. Every cell query
 * goes through Read, which checks bounds and fetches one value. CellKind maps FreeXL's cell types
 * to kinds, and CellText turns values into text, with dates in the locale's short form. Failures
 * become Exceptions carrying FreeXL's reason, and Close, also run by the destructor, frees the
 * handle and zeroes the size.
 */
#include <freexl.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "rvlSpreadsheet.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// FreeXL reports failures as codes; these are its own descriptions of them.
const char* FreeXLReason(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND: return ".xls file does not exist or is not accessible";
    case FREEXL_INSUFFICIENT_MEMORY: return "not enough memory";
    case FREEXL_INVALID_CFBF_HEADER: return "the file does not contain a valid CFBF header (not an .xls file)";
    case FREEXL_CFBF_READ_ERROR: return "read error: a corrupt or invalid .xls file";
    case FREEXL_CFBF_SEEK_ERROR: return "seek error: a corrupt or invalid .xls file";
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN: return "the CFBF header is broken or corrupted";
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY: return "the file contains an invalid File Allocation Table record";
    case FREEXL_BIFF_INVALID_BOF: return "the file contains an invalid BIFF format entry";
    case FREEXL_BIFF_INVALID_SST: return "the file contains an invalid Single String Table";
    case FREEXL_BIFF_ILLEGAL_SST_INDEX: return "the requested Single String Table entry is not available";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return "BIFF does not contain a valid workbook";
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX: return "the requested worksheet is not available in the workbook";
    case FREEXL_BIFF_UNSELECTED_SHEET: return "there is no currently active worksheet";
    case FREEXL_INVALID_CHARACTER: return "charset conversion detected an illegal character";
    case FREEXL_UNSUPPORTED_CHARSET: return "the requested charset conversion is not available";
    case FREEXL_ILLEGAL_CELL_ROW_COL: return "the requested cell is outside the valid range for the sheet";
    case FREEXL_ILLEGAL_RK_VALUE: return "conversion of an RK value failed: a corrupt file";
    case FREEXL_INVALID_MINI_STREAM: return "the MiniFAT stream is invalid: a corrupt file";
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return "the MiniFAT stream contains an invalid entry: a corrupt file";
    case FREEXL_CRAFTED_FILE: return "a severely corrupted (possibly crafted) file";
    default: return "unknown FreeXL error";
  }
}

std::string ShortDate(const QDate& d) { return U(QLocale().toString(d, QLocale::ShortFormat)); }

// FreeXL gives dates as "YYYY-MM-DD", date-times as "YYYY-MM-DD HH:MM:SS" and
// times as "HH:MM:SS"; the user sees them in the locale's short date form.
std::string DateText(unsigned char type, const char* text) {
  QString s = QString::fromUtf8(text);
  if (type == FREEXL_CELL_DATE) {
    // A date that does not parse as ISO is shown exactly as FreeXL gave it.
    QDate d = QDate::fromString(s, Qt::ISODate);
    return d.isValid() ? ShortDate(d) : U(s);
  }
  if (type == FREEXL_CELL_TIME) {
    // The hour loses its leading zero on output: "09:05:00" becomes "9:05:00".
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    return t.isValid() ? U(t.toString(QStringLiteral("H:mm:ss"))) : U(s);
  }
  // Only date-times get here. A midnight time is dropped so only the date shows; any other time is
  // appended after a space, e.g. 14:07:09 as " 14:07:09".
  QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!dt.isValid()) return U(s);
  std::string r = ShortDate(dt.date());
  if (dt.time() != QTime(0, 0)) {
    r += ' ';
    r += U(dt.time().toString(QStringLiteral("H:mm:ss")));
  }
  return r;
}

class TrvlFreeXLSpreadsheet final : public TrvlSpreadsheet {
 public:
  ~TrvlFreeXLSpreadsheet() override { Close(); }

  void Open(const std::string& fileName) override {
    // Closing first means reopening an open object releases the earlier handle and size.
    Close();
    const void* h = nullptr;
    int rc = freexl_open(fileName.c_str(), &h);
    if (rc != FREEXL_OK) {
      if (h) freexl_close(h);  // FreeXL wants its handle closed even after a failure
      throw Fail(fileName, FreeXLReason(rc));
    }
    // The handle is stored before the further checks so that each Close() below frees it.
    handle_ = h;
    unsigned int info = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
      Close();
      throw Fail(fileName, "the workbook is password-protected");
    }
    unsigned int sheets = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
      Close();
      throw Fail(fileName, "the workbook has no worksheet");
    }
    // The dimensions are asked for only when selecting the sheet succeeded, so one FreeXLReason
    // covers either failure.
    rc = freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(h, &rows, &cols);
    if (rc != FREEXL_OK) {
      Close();
      throw Fail(fileName, FreeXLReason(rc));
    }
    rows_ = rows;
    cols_ = cols;
  }

  void Close() override {
    if (handle_) freexl_close(handle_);
    handle_ = nullptr;
    rows_ = 0;
    cols_ = 0;
  }

  bool IsOpen() const override { return handle_ != nullptr; }
  int64_t RowCount() const override { return rows_; }
  int ColumnCount() const override { return cols_; }

  // Cells outside the sheet and FreeXL types not listed here, such as empty cells, are reported as
  // empty.
  TrvlCellKind CellKind(int64_t row, int col) const override {
    FreeXL_CellValue v;
    if (!Read(row, col, v)) return TrvlCellKind::ckEmpty;
    switch (v.type) {
      case FREEXL_CELL_INT:
      case FREEXL_CELL_DOUBLE: return TrvlCellKind::ckNumber;
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT: return TrvlCellKind::ckText;
      case FREEXL_CELL_DATE: return TrvlCellKind::ckDate;
      case FREEXL_CELL_DATETIME: return TrvlCellKind::ckDateTime;
      case FREEXL_CELL_TIME: return TrvlCellKind::ckTime;
      default: return TrvlCellKind::ckEmpty;
    }
  }

  std::string CellText(int64_t row, int col) const override {
    FreeXL_CellValue v;
    if (!Read(row, col, v)) return std::string();
    switch (v.type) {
      case FREEXL_CELL_INT: return std::to_string(v.value.int_value);
      case FREEXL_CELL_DOUBLE: return FloatToText(v.value.double_value);
      case FREEXL_CELL_TEXT:
      // A null text pointer gives an empty string.
      case FREEXL_CELL_SST_TEXT: return v.value.text_value ? v.value.text_value : "";
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME: return v.value.text_value ? DateText(v.type, v.value.text_value) : "";
      default: return std::string();
    }
  }

 private:
  // Returns rather than throws, so callers write "throw Fail(...)"; the message is a fixed prefix,
  // the file name and the reason.
  static Exception Fail(const std::string& fileName, const std::string& reason) {
    return Exception("无法读取电子表格 " + fileName + ": " + reason);
  }

  // False for cells outside the sheet; raises when FreeXL cannot read a cell.
  bool Read(int64_t row, int col, FreeXL_CellValue& v) const {
    // A closed spreadsheet raises even for coordinates that would be out of range.
    if (!handle_) throw Exception("The spreadsheet is not open");
    // Coordinates are 1-based: row 1, column 1 is FreeXL's 0, 0. On an empty sheet (0 rows) every
    // cell is outside.
    if (row < 1 || col < 1 || row > rows_ || col > cols_) return false;
    int rc = freexl_get_cell_value(handle_, static_cast<unsigned int>(row - 1),
                                   static_cast<unsigned short>(col - 1), &v);
    if (rc != FREEXL_OK) throw Exception(std::string("无法读取电子表格的单元格: ") + FreeXLReason(rc));
    return true;
  }

  // Null means closed; IsOpen and Read depend on it.
  const void* handle_ = nullptr;
  int64_t rows_ = 0;
  int cols_ = 0;
};
}  // namespace

// The object starts closed: Open must succeed before any cell is read.
std::unique_ptr<TrvlSpreadsheet> CreateFreeXLSpreadsheet() { return std::make_unique<TrvlFreeXLSpreadsheet>(); }
