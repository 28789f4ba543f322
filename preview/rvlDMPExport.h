#pragma once
// The character-mode output of dot-matrix reports: every page becomes rows of
// characters, one per grid cell (rv1CharX by rv1CharY pixels), as a character
// printer prints them. Text objects give their text, aligned in their cells;
// dot-matrix lines and the frames of text give "-", "|" and "+" where they
// cross; printer commands give their bytes at their cell. Rows end with CR LF
// and pages with a form feed. The result goes to FileName, or, without one,
// raw to the current printer (the print system passes it on unchanged).
//
// Registered by the programs that want it (RegisterDotMatrixExport); the
// store's Print hands a dot-matrix report to it when it is registered.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rvlExportFilter.h"

class TrvlCustomMemoView;
class TrvlCustomLineView;
class TrvlDMPCommand;

// One page of character cells.
class TrvlCharPage {
 public:
  TrvlCharPage(int cols, int rows);
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  // A character at a cell; wide characters (CJK) take two cells. Cells
  // outside the page are dropped.
  void Put(int col, int row, char32_t c);
  // Text from a cell on, `limit` cells at most (-1: to the edge of the page).
  void PutText(int col, int row, const std::u32string& text, int limit = -1);
  // Lines through the middle of cells: "-" and "|", "+" where they meet.
  void HLine(int row, int col0, int col1);
  void VLine(int col, int row0, int row1);
  // Bytes sent before the cell's character (a zero-width printer command).
  void PutBytes(int col, int row, const std::string& bytes);
  // Rows as UTF-8 (or `codePage` when not 0), trailing blanks cut, each row
  // ending with CR LF; trailing empty rows are left out.
  std::string Text(int codePage = 0) const;
  char32_t At(int col, int row) const;

 private:
  enum Mark : uint8_t { mNone = 0, mH = 1, mV = 2 };
  bool Inside(int col, int row) const { return col >= 0 && row >= 0 && col < cols_ && row < rows_; }
  void Line(int col, int row, Mark mark);
  int cols_, rows_;
  std::vector<char32_t> cells_;      // 0: blank; U+FFFF: the second half of a wide character
  std::vector<uint8_t> marks_;
  std::map<std::pair<int, int>, std::string> bytes_;  // (row, col) -> bytes
};

// "#27#64" and "ABC": decimal character codes after "#", other characters as
// they stand ("##" is one "#").
std::string DecodePrinterCommand(const std::string& command);

class TrvlDotMatrixExport : public TrvlCustomExportFilter {
 public:
  TrvlDotMatrixExport();
  std::string_view ClassName() const override { return "TrvlDotMatrixExport"; }
  std::string Description() const override;
  std::string FilterText() const override;
  std::string DefaultExt() const override { return ".txt"; }

  // 0: UTF-8; otherwise the code page the printer expects (936: GB18030).
  int CodePage = 0;
  // How many times the whole document is sent.
  int Copies = 1;

  // With the print dialog installed (printing): the dialog, whose printer
  // and range apply; otherwise the file dialog of file-writing filters.
  bool ShowModal() override;
  bool Start() override;
  void StartPage(TrvlReportPage& page, int index) override;
  void ExportObject(TrvlComponent& object) override;
  void FinishPage(TrvlReportPage& page, int index) override;
  void Finish() override;
  void Abort() override { out_.clear(); }

  // Set by the store's Print while it prints through the filter: the print
  // dialog stands for the filter's dialog, and BeforeFirstPage runs once the
  // dialog is confirmed.
  bool Printing = false;
  std::function<void()> BeforeFirstPage;
  void BeginExport() override {
    if (BeforeFirstPage) BeforeFirstPage();
  }

 private:
  void Text(TrvlCustomMemoView& memo, double x, double y);
  void LineView(TrvlCustomLineView& line, double x, double y);
  std::unique_ptr<TrvlCharPage> page_;
  double originX_ = 0, originY_ = 0;  // the printable area's corner on the paper, pixels
  std::string out_;
};

// Adds the filter to ExportFilters() (once).
void RegisterDotMatrixExport();
// The registered dot-matrix filter, or null.
TrvlDotMatrixExport* DotMatrixExport();
