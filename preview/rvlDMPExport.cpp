/*
 * Turns report pages into plain text for a dot-matrix printer. Each page becomes a TrvlCharPage, a
 * grid of character cells whose size comes from rv1CharX and rv1CharY. ExportObject puts memo
 * text, line views and decoded printer commands on that grid. FinishPage flattens the grid into
 * CRLF rows plus a form feed and appends them to out_. Finish repeats that buffer Copies times and
 * writes it to FileName or to the printer as a raw document. The order is Start, then StartPage,
 * ExportObject and FinishPage for each page, then Finish; without StartPage, ExportObject does
 * nothing.
 */
#include "rvlDMPExport.h"

#include <algorithm>
#include <cmath>

#include "rvlBand.h"
#include "rvlCodePage.h"
#include "rvlDMPClass.h"
#include "rvlPage.h"
#include "rvlPrint.h"
#include "rvlPrinter.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
// At returns this value like any character; Text skips it, since the left half already printed the
// glyph.
constexpr char32_t kWideTail = 0xFFFF;  // the cell a wide character's right half fills

bool IsWide(char32_t c) { return DMPWideChar(c); }

// Counts cells, not characters: two wide characters and one narrow give 5.
int CellsOf(const std::u32string& text) {
  int n = 0;
  for (char32_t c : text) n += IsWide(c) ? 2 : 1;
  return n;
}

std::u32string ToU32(std::u16string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const char32_t c = CodePointAt(text, i, len);
    out += c < 0x20 ? U' ' : c;  // a control character would move the print head
    // Advancing by at least one keeps the loop moving even if CodePointAt reports a length of 0.
    i += std::max<size_t>(len, 1);
  }
  return out;
}

// `line` cut into pieces of at most `width` cells (a wide character is
// never split).
std::vector<std::u32string> Wrap(const std::u32string& line, int width) {
  std::vector<std::u32string> out;
  std::u32string piece;
  int used = 0;
  for (char32_t c : line) {
    const int w = IsWide(c) ? 2 : 1;
    // The non-empty check lets a wide character alone go into a piece wider than width. An empty
    // line still yields one empty piece, so blank lines keep their row. With width 3 and "ab"
    // followed by a wide character, that character needs 4 cells, so the pieces are "ab" and the
    // wide character.
    if (used + w > width && !piece.empty()) {
      out.push_back(piece);
      piece.clear();
      used = 0;
    }
    piece += c;
    used += w;
  }
  out.push_back(piece);
  return out;
}

// Rounds to the nearest cell, with halves rounding away from zero.
int Col(double px) { return static_cast<int>(std::lround(px / rv1CharX)); }
int Row(double px) { return static_cast<int>(std::lround(px / rv1CharY)); }
}  // namespace

// ------------------------------------------------------------------ TrvlCharPage

TrvlCharPage::TrvlCharPage(int cols, int rows)
    : cols_(std::max(1, cols)), rows_(std::max(1, rows)),
      cells_(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0),
      marks_(cells_.size(), mNone) {}

// Returns 0 for an empty cell. A stored character hides any line mark, and crossing marks show as
// '+'.
char32_t TrvlCharPage::At(int col, int row) const {
  if (!Inside(col, row)) return 0;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  if (cells_[i]) return cells_[i];
  switch (marks_[i]) {
    case mH: return U'-';
    case mV: return U'|';
    case mH | mV: return U'+';
    default: return 0;
  }
}

void TrvlCharPage::Put(int col, int row, char32_t c) {
  const bool wide = IsWide(c);
  // A wide character whose right half would leave the row is dropped entirely.
  if (!Inside(col, row) || (wide && !Inside(col + 1, row))) return;
  const size_t i = static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
  // Overwriting half of a wide character blanks its other half.
  if (cells_[i] == kWideTail && col > 0) cells_[i - 1] = U' ';
  // Overwriting the left half of a wide character blanks its tail, so no orphaned kWideTail is
  // left behind.
  if (col + 1 < cols_ && IsWide(cells_[i]) && cells_[i + 1] == kWideTail) cells_[i + 1] = U' ';
  cells_[i] = c;
  if (wide) cells_[i + 1] = kWideTail;
}

void TrvlCharPage::PutText(int col, int row, const std::u32string& text, int limit) {
  // A negative limit runs to the right edge of the page. Text stops at the first character that
  // does not fit: with col 5 and limit 3, end is 8, so a wide character at col 7 would need up to
  // 9 and is cut.
  const int end = limit < 0 ? cols_ : col + limit;
  for (char32_t c : text) {
    const int w = IsWide(c) ? 2 : 1;
    if (col + w > end) break;
    Put(col, row, c);
    col += w;
  }
}

void TrvlCharPage::Line(int col, int row, Mark mark) {
  if (!Inside(col, row)) return;
  // Marks are OR-ed, so an H line and a V line through the same cell give mH|mV, which prints as
  // '+'.
  marks_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)] |= mark;
}

void TrvlCharPage::HLine(int row, int col0, int col1) {
  if (col0 > col1) std::swap(col0, col1);
  for (int c = std::max(col0, 0); c <= std::min(col1, cols_ - 1); ++c) Line(c, row, mH);
}

void TrvlCharPage::VLine(int col, int row0, int row1) {
  if (row0 > row1) std::swap(row0, row1);
  for (int r = std::max(row0, 0); r <= std::min(row1, rows_ - 1); ++r) Line(col, r, mV);
}

void TrvlCharPage::PutBytes(int col, int row, const std::string& bytes) {
  // The position is clamped onto the page, and several commands at one cell are joined in call
  // order.
  bytes_[{std::clamp(row, 0, rows_ - 1), std::clamp(col, 0, cols_ - 1)}] += bytes;
}

// Blanks are held back and flushed only before a character or a command, so trailing spaces
// vanish. Trailing empty rows are dropped, and a code page of 0 keeps UTF-8.
std::string TrvlCharPage::Text(int codePage) const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string row, blanks;
    for (int c = 0; c < cols_; ++c) {
      if (auto it = bytes_.find({r, c}); it != bytes_.end()) {
        row += blanks;  // the command goes where its cell is
        blanks.clear();
        row += it->second;
      }
      const char32_t ch = At(c, r);
      if (ch == kWideTail) continue;
      if (ch == 0 || ch == U' ') {
        blanks += ' ';
        continue;
      }
      row += blanks;
      blanks.clear();
      std::string utf8;
      AppendUtf8(utf8, ch);
      row += codePage ? Utf8ToCodePage(utf8, codePage) : utf8;
    }
    rows.push_back(row);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\r\n";
  return out;
}

// "#" followed by up to three digits becomes that byte, so "#27@" gives ESC then '@'. "##" gives
// one '#'. In "#300" the code exceeds 255, so '#' is kept and "300" is copied literally. "#1234"
// gives byte 123 followed by '4'.
std::string DecodePrinterCommand(const std::string& command) {
  std::string out;
  for (size_t i = 0; i < command.size();) {
    if (command[i] != '#') {
      out += command[i++];
      continue;
    }
    size_t j = i + 1;
    int code = 0;
    while (j < command.size() && j - i <= 3 && command[j] >= '0' && command[j] <= '9') code = code * 10 + (command[j++] - '0');
    if (j == i + 1 || code > 255) {
      out += '#';  // "##", or a "#" not followed by a code
      i += (j < command.size() && command[j] == '#' && j == i + 1) ? 2 : 1;
      continue;
    }
    out += static_cast<char>(code);
    i = j;
  }
  return out;
}

// ------------------------------------------------------------ TrvlDotMatrixExport

TrvlDotMatrixExport::TrvlDotMatrixExport() { ShowProgress = true; }

std::string TrvlDotMatrixExport::Description() const { return TrvlResources::Instance().Get("dmpExport"); }

std::string TrvlDotMatrixExport::FilterText() const { return TrvlResources::Instance().Get("dmpExportFilter"); }

bool TrvlDotMatrixExport::ShowModal() {
  // Without printing, a print dialog or a report, this falls back to the base filter's dialog. An
  // empty OutputFileName later sends the output to the printer.
  if (!Printing || !PrintDialog() || !Report) return TrvlCustomExportFilter::ShowModal();
  TrvlDuplexMode duplex = Report->PrintOptions.Duplex;
  if (!PrintDialog()(*Report, duplex)) return false;
  const TrvlPrintOptions& o = Report->PrintOptions;
  PageNumbers = o.PageNumbers;
  Copies = std::max(1, o.Copies);
  FileName = o.OutputFileName;
  return true;
}

bool TrvlDotMatrixExport::Start() {
  // Clears any output and grid left over from an earlier run.
  out_.clear();
  page_.reset();
  return true;
}

void TrvlDotMatrixExport::StartPage(TrvlReportPage& page, int /*index*/) {
  // The paper size in 0.1 cm units is converted to pixels and then to cells. The origin is moved
  // by the margins, so object positions land inside them.
  page_ = std::make_unique<TrvlCharPage>(Col(page.PaperWidth() * rv01cm), Row(page.PaperHeight() * rv01cm));
  originX_ = page.LeftMargin * rv01cm;
  originY_ = page.TopMargin * rv01cm;
}

void TrvlDotMatrixExport::ExportObject(TrvlComponent& object) {
  // Hidden objects, and views with Printable off, are skipped. Objects other than memos, lines and
  // DMP commands are ignored.
  if (!page_ || !object.Visible()) return;
  if (auto* view = dynamic_cast<TrvlView*>(&object); view && !view->Printable) return;
  const double x = originX_ + object.AbsLeft(), y = originY_ + object.AbsTop();
  if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(&object)) Text(*memo, x, y);
  else if (auto* line = dynamic_cast<TrvlCustomLineView*>(&object)) LineView(*line, x, y);
  else if (auto* cmd = dynamic_cast<TrvlDMPCommand*>(&object)) page_->PutBytes(Col(x), Row(y), DecodePrinterCommand(cmd->Command));
}

// The text in its cells, aligned; the frame, drawn half a cell outside the
// text, on the cells around it.
void TrvlDotMatrixExport::Text(TrvlCustomMemoView& memo, double x, double y) {
  const int col = Col(x), row = Row(y);
  const int width = std::max(1, Col(memo.Width())), height = std::max(1, Row(memo.Height()));
  const auto* dmp = dynamic_cast<const TrvlDMPMemoView*>(&memo);
  // Only DMP memos can turn truncation off; in that case the limit of -1 lets text run to the page
  // edge.
  const bool cut = !dmp || dmp->TruncOutboundText;
  std::vector<std::u32string> lines;
  for (int i = 0; i < memo.Memo.Count(); ++i) {
    const std::u32string line = ToU32(memo.Memo.LineView(i));
    if (memo.WordWrap) {
      for (std::u32string& piece : Wrap(line, width)) lines.push_back(std::move(piece));
    } else {
      lines.push_back(line);
    }
  }
  // Lines past the box height are cut from the bottom. The remaining space aligns the text: with
  // height 5, 2 lines and vaCenter, spare is 3 and text starts at row+1.
  if (static_cast<int>(lines.size()) > height) lines.resize(static_cast<size_t>(height));
  const int spare = height - static_cast<int>(lines.size());
  int r = row + (memo.VAlign == vaBottom ? spare : memo.VAlign == vaCenter ? spare / 2 : 0);
  for (const std::u32string& line : lines) {
    const int free = width - CellsOf(line);
    int c = col;
    // With width 10 and a line of 4 cells, haRight moves it 6 cells and haCenter moves it 3. The
    // limit passed below is then 4 or 7 cells.
    if (free > 0 && memo.HAlign == haRight) c += free;
    else if (free > 0 && memo.HAlign == haCenter) c += free / 2;
    page_->PutText(c, r++, line, cut ? width - (c - col) : -1);
  }
  const TrvlFrame& f = memo.Frame;
  // The frame uses the cells just outside the box, one row and one column on each side.
  const int left = col - 1, right = col + width, top = row - 1, bottom = row + height;
  if (f.Has(ftLeft)) page_->VLine(left, top, bottom);
  if (f.Has(ftRight)) page_->VLine(right, top, bottom);
  if (f.Has(ftTop)) page_->HLine(top, left, right);
  if (f.Has(ftBottom)) page_->HLine(bottom, left, right);
}

// Lines run through the middle of cells: a line from there to there covers
// the cells whose middles it passes.
void TrvlDotMatrixExport::LineView(TrvlCustomLineView& line, double x, double y) {
  const double w = line.Width(), h = line.Height();
  // Subtracting half a cell before rounding picks the cells whose middles the line crosses. A line
  // is horizontal when |w| >= |h|; otherwise it is vertical.
  const int c0 = Col(x - rv1CharX / 2), r0 = Row(y - rv1CharY / 2);
  if (std::fabs(w) >= std::fabs(h)) page_->HLine(r0, c0, Col(x + w - rv1CharX / 2));
  else page_->VLine(c0, r0, Row(y + h - rv1CharY / 2));
}

void TrvlDotMatrixExport::FinishPage(TrvlReportPage& /*page*/, int /*index*/) {
  if (!page_) return;
  out_ += page_->Text(CodePage);
  // Every page, the last included, ends with a form feed.
  out_ += '\f';
  page_.reset();
}

void TrvlDotMatrixExport::Finish() {
  // Copies are made by repeating the whole document, not each page.
  if (out_.empty()) throw Exception("No page was exported");
  std::string all;
  for (int i = 0; i < std::max(1, Copies); ++i) all += out_;
  out_.clear();
  if (!FileName.empty()) {
    SaveFileSafely(FileName, [&](TStream& s) { s.Write(all.data(), static_cast<int64_t>(all.size())); });
    return;
  }
  TrvlCustomPrinter& printer = Printers().Printer();
  if (Report) printer.SetDocTitle(Report->ReportOptions.Name.empty() ? Report->FileName() : Report->ReportOptions.Name);
  // EndRawDocument runs even when writing failed, so the document is closed before the error is
  // raised.
  if (!printer.StartRawDocument()) throw Exception(TrvlResources::Instance().Get("prPrintFailed") + "：" + printer.LastError());
  const bool written = printer.WriteRaw(all);
  if (!printer.EndRawDocument() || !written) throw Exception(TrvlResources::Instance().Get("prPrintFailed") + "：" + printer.LastError());
}

void RegisterDotMatrixExport() { ExportFilters().Register(std::make_unique<TrvlDotMatrixExport>()); }

// Returns the first registered filter of this type, or null before RegisterDotMatrixExport has
// run.
TrvlDotMatrixExport* DotMatrixExport() {
  TrvlExportFilterCollection& filters = ExportFilters();
  for (int i = 0; i < filters.Count(); ++i)
    if (auto* f = dynamic_cast<TrvlDotMatrixExport*>(&filters.Items(i))) return f;
  return nullptr;
}
