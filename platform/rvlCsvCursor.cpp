/*
 * Loads a whole CSV file into memory on Open and serves it as a read-only record cursor. Open
 * reads the bytes and turns them into UTF-8. CsvParser then hands the header row's fields to field
 * definitions, and every later row's cells to one packed text buffer with end offsets. After that,
 * navigation only moves pos_, and each field read slices a cell out of the buffer through Cell.
 * Close releases everything; moves and field lookups raise on a closed cursor, and every change
 * method raises.
 */
#include "rvlCsvCursor.h"

#include <algorithm>
#include <unordered_map>

#include "rvlCodePage.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"
#include "rvs_unicode.h"

namespace {

// csv-file = row { line-break row }
// row      = field { "," field }
// field    = '"' { any-but-quote | '""' } '"' | { any-but-comma-quote-or-line-break }
class CsvParser {
 public:
  // Holds references to the text and the file name, so both must outlive the parser; i_ is the
  // read position and line_ the 1-based line used in error messages.
  CsvParser(const std::string& text, const std::string& fileName) : s_(text), file_(fileName) {}

  bool AtEnd() const { return i_ >= s_.size(); }

  // Reads one row, handing each field to `take(text)`; returns how many
  // fields the row has.
  template <typename Take>
  size_t Row(Take take) {
    // At least one field is always taken, so an empty line yields one empty field. After a field
    // the parser sits on ',', a line break or the end: ',' continues the row, while "\r\n", a lone
    // '\r' or '\n' ends it.
    size_t fields = 0;
    std::string field;
    for (;;) {
      Field(field);
      take(field);
      ++fields;
      if (AtEnd()) break;
      char c = s_[i_++];
      if (c == ',') continue;
      if (c == '\r' && i_ < s_.size() && s_[i_] == '\n') ++i_;
      ++line_;
      break;
    }
    return fields;
  }

 private:
  void Field(std::string& out) {
    out.clear();
    // Inside quotes a newline still advances line_, so errors further on name the right line, and
    // a doubled quote adds one quote.
    if (i_ < s_.size() && s_[i_] == '"') {
      size_t startLine = line_;
      for (++i_;; ++i_) {
        if (i_ >= s_.size())
          throw EConvertError("Unterminated quoted field in line " + std::to_string(startLine) + " of " + file_);
        char c = s_[i_];
        if (c == '\n') ++line_;
        if (c != '"') {
          out.push_back(c);
        } else if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          out.push_back('"');
          ++i_;
        } else {
          ++i_;
          break;
        }
      }
      // Text after the closing quote up to the separator belongs to the field.
    }
    while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '\r' && s_[i_] != '\n') out.push_back(s_[i_++]);
  }

  const std::string& s_;
  const std::string& file_;
  size_t i_ = 0;
  size_t line_ = 1;
};

class TrvlCsvCursor final : public TrvlRecordCursor {
 public:
  explicit TrvlCsvCursor(std::string fileName) : file_(std::move(fileName)) {}

  void Open() override;
  void Close() override;
  bool Active() const override { return active_; }
  TrvlCursorState State() const override { return active_ ? TrvlCursorState::dsBrowse : TrvlCursorState::dsInactive; }

  void First() override { Move(0, true); }
  void Next() override;
  void Prior() override;
  void Last() override;
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  int64_t RecordCount() const override { return static_cast<int64_t>(Rows()); }
  // pos_ is -1 when there are no rows, so RecNo is then 0.
  int64_t RecNo() const override { return pos_ + 1; }
  void SetRecNo(int64_t recNo) override;

  // Bookmarks are 1-based record numbers; with no current row the bookmark is empty.
  TrvlBookmark GetBookmark() const override { return pos_ < 0 ? TrvlBookmark{} : TrvlBookmark{pos_ + 1}; }
  bool BookmarkValid(const TrvlBookmark& b) const override {
    return active_ && b.id >= 1 && b.id <= static_cast<int64_t>(Rows());
  }
  void GotoBookmark(const TrvlBookmark& b) override;
  int CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const override {
    return a.id == b.id ? 0 : a.id < b.id ? -1 : 1;
  }

  const std::vector<TrvlFieldDef>& FieldDefs() const override { return defs_; }
  Variant FieldValue(const std::string& name) const override;
  Variant FieldValueAt(size_t position) const override;
  std::string DisplayText(const std::string& name) const override;
  int DisplayWidth(const std::string& name) const override;
  TrvlFieldType FieldType(const std::string& name) const override;
  std::string DisplayTextAt(int64_t recNo, const std::string& name) const override;

  void Append() override { ReadOnly(); }
  void Edit() override { ReadOnly(); }
  void SetFieldValue(const std::string&, const Variant&) override { ReadOnly(); }
  void Post() override {}
  void Cancel() override {}
  void Delete() override { ReadOnly(); }
  void StartTransaction() override { ReadOnly(); }
  void Commit() override {}
  void Rollback() override {}
  bool InTransaction() const override { return false; }

 private:
  [[noreturn]] void ReadOnly() const { throw Exception("The records of " + file_ + " cannot be changed"); }
  void CheckActive() const {
    if (!active_) throw Exception("Cannot perform this operation on a closed dataset");
  }
  size_t FieldIndex(const std::string& name) const;
  void Move(int64_t pos, bool fromFirst);
  // Derived from rowFirst_, which holds one entry more than rows once opened and nothing when
  // closed.
  size_t Rows() const { return rowFirst_.empty() ? 0 : rowFirst_.size() - 1; }
  // The text of cell `column` of row `row` (0-based); "" for a cell the row
  // does not have.
  std::string Cell(size_t row, size_t column) const;

  std::string file_;
  bool active_ = false;
  std::vector<TrvlFieldDef> defs_;
  // Field names with ASCII case folded, as lookups compare them: the first
  // column of a name wins.
  std::unordered_map<std::string, size_t> index_;
  // The rows, kept in one block: the texts of all cells one after the other,
  // where each cell ends, and where each row's cells start (one entry more
  // than rows). A row keeps only the cells it has, up to the header's width,
  // so a short row costs what it holds, whatever the width of the header.
  std::string text_;
  std::vector<size_t> cellEnd_;
  std::vector<size_t> rowFirst_;
  // 0-based current row, -1 when there is none.
  int64_t pos_ = -1;
  bool eof_ = true, bof_ = true;
};

// Larger files are refused: names for certificates never come near it, and
// the rows read from it take a few times its size in memory.
constexpr int64_t kMaxCsvBytes = int64_t{1} << 30;

void TrvlCsvCursor::Open() {
  // Opening an open cursor does nothing and keeps its position.
  if (active_) return;
  RequireRegularFile(file_);
  std::string bytes;
  {
    TFileStream f(file_, TFileStream::fmOpenRead);
    // The size is checked before any byte is read.
    if (f.Size() > kMaxCsvBytes) throw EConvertError(file_ + " is larger than 1 GB, more than a list of names holds");
    bytes = f.ReadRest();
  }
  // With a byte-order mark the rest is taken as UTF-8 without checking; otherwise text that is not
  // valid UTF-8 is converted from the system code page.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  else if (!IsValidUtf8(bytes)) bytes = CodePageToUtf8(bytes, SystemCodePage());
  CsvParser p(bytes, file_);
  // Only an empty file fails here; a file whose first line is blank still yields a one-field
  // header named Field1.
  if (p.AtEnd()) throw EConvertError(file_ + " has no header row");
  std::vector<TrvlFieldDef> defs;
  p.Row([&](const std::string& name) {
    TrvlFieldDef d;
    // Empty header names get positional names, so the header "id,,name" gives id, Field2 and name.
    d.name = name.empty() ? "Field" + std::to_string(defs.size() + 1) : name;
    d.type = TrvlFieldType::ftWideString;
    defs.push_back(d);
  });
  std::string text;
  // rowFirst starts at 0, so row r owns cells rowFirst[r] up to rowFirst[r+1]-1.
  std::vector<size_t> cellEnd, rowFirst{0};
  while (!p.AtEnd()) {
    const size_t first = cellEnd.size(), textSize = text.size();
    size_t kept = 0;
    const size_t fields = p.Row([&](const std::string& field) {
      // kept counts every field of the row, so only the first defs.size() cells reach the buffer.
      if (kept++ >= defs.size()) return;  // cells beyond the header are ignored
      text += field;
      cellEnd.push_back(text.size());
    });
    // A line whose single field is empty is skipped, including a line holding just "".
    if (fields == 1 && text.size() == textSize) {  // blank line
      cellEnd.resize(first);
      continue;
    }
    // Empty cells at a row's end read as the missing cells they stand for.
    while (cellEnd.size() > first && (cellEnd.size() == 1 ? 0 : cellEnd[cellEnd.size() - 2]) == cellEnd.back())
      cellEnd.pop_back();
    // With three columns, "a,," stores one cell and Cell returns "" for columns 1 and 2; ",,"
    // stores no cells but still counts as a record.
    rowFirst.push_back(cellEnd.size());
  }
  // Drops the growth slack left by appending, since the buffers stay unchanged until Close.
  text.shrink_to_fit();
  cellEnd.shrink_to_fit();
  rowFirst.shrink_to_fit();
  // Members are set only after parsing has succeeded, so a parse error leaves the cursor closed
  // with nothing half-loaded.
  defs_ = std::move(defs);
  index_.clear();
  index_.reserve(defs_.size());
  // emplace does not overwrite an existing key, which is how the first column of a repeated name
  // wins.
  for (size_t i = 0; i < defs_.size(); ++i) index_.emplace(LowerCase(defs_[i].name), i);
  text_ = std::move(text);
  cellEnd_ = std::move(cellEnd);
  rowFirst_ = std::move(rowFirst);
  active_ = true;
  // The first row is current but Bof stays true; with no rows pos_ is -1 and Eof is true.
  pos_ = Rows() == 0 ? -1 : 0;
  bof_ = true;
  eof_ = Rows() == 0;
  NotifyAfterOpen();
  NotifyDataChange();
}

std::string TrvlCsvCursor::Cell(size_t row, size_t column) const {
  // Requires row < Rows(). With rowFirst {0,2,3}, cellEnd {1,4,6} and text "abcdef", Cell(1,0)
  // takes cell 2, spanning 4 to 6, giving "ef", and Cell(1,1) gives "".
  const size_t first = rowFirst_[row], cells = rowFirst_[row + 1] - first;
  if (column >= cells) return std::string();
  const size_t cell = first + column;
  const size_t begin = cell == 0 ? 0 : cellEnd_[cell - 1];
  return text_.substr(begin, cellEnd_[cell] - begin);
}

void TrvlCsvCursor::Close() {
  // Closing a closed cursor does nothing and sends no notification.
  if (!active_) return;
  NotifyBeforeClose();
  active_ = false;
  defs_.clear();
  index_.clear();
  text_.clear();
  cellEnd_.clear();
  rowFirst_.clear();
  pos_ = -1;
  eof_ = bof_ = true;
  NotifyDataChange();
}

void TrvlCsvCursor::Move(int64_t pos, bool) {
  // Every call leaves Bof true; with no rows pos_ becomes -1 and Eof true, whatever pos was asked.
  CheckActive();
  pos_ = Rows() == 0 ? -1 : pos;
  bof_ = true;
  eof_ = Rows() == 0;
  NotifyDataChange();
}

void TrvlCsvCursor::Next() {
  CheckActive();
  TrvlRowMoves::Next(pos_, bof_, eof_, static_cast<int64_t>(Rows()));
  NotifyDataChange();
}

void TrvlCsvCursor::Prior() {
  CheckActive();
  TrvlRowMoves::Prior(pos_, bof_, eof_, static_cast<int64_t>(Rows()));
  NotifyDataChange();
}

void TrvlCsvCursor::Last() {
  CheckActive();
  TrvlRowMoves::Last(pos_, bof_, eof_, static_cast<int64_t>(Rows()));
  NotifyDataChange();
}

void TrvlCsvCursor::SetRecNo(int64_t recNo) {
  CheckActive();
  // A record number out of range raises instead of being clamped; a valid one clears both Bof and
  // Eof.
  if (recNo < 1 || recNo > static_cast<int64_t>(Rows()))
    throw Exception("Record number " + std::to_string(recNo) + " out of range");
  pos_ = recNo - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

void TrvlCsvCursor::GotoBookmark(const TrvlBookmark& b) {
  // BookmarkValid is false on a closed cursor too, so this then raises "Record not found".
  if (!BookmarkValid(b)) throw Exception("Record not found");
  pos_ = b.id - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

size_t TrvlCsvCursor::FieldIndex(const std::string& name) const {
  CheckActive();
  // Names are folded the same way as when index_ was built, so "NAME" finds a column headed name.
  auto it = index_.find(LowerCase(name));
  if (it != index_.end()) return it->second;
  throw Exception("Field '" + name + "' not found");
}

Variant TrvlCsvCursor::FieldValue(const std::string& name) const {
  size_t i = FieldIndex(name);
  // The name is checked first, so an unknown field raises even when there is no current row.
  if (pos_ < 0) return Variant::Null();
  return Variant(Cell(static_cast<size_t>(pos_), i));
}

Variant TrvlCsvCursor::FieldValueAt(size_t position) const {
  // On a closed cursor FieldDefs is empty, so every position raises here.
  if (position >= FieldDefs().size()) throw Exception("Field number " + std::to_string(position) + " not found");
  if (pos_ < 0) return Variant::Null();
  return Variant(Cell(static_cast<size_t>(pos_), position));
}

std::string TrvlCsvCursor::DisplayText(const std::string& name) const {
  size_t i = FieldIndex(name);
  return pos_ < 0 ? std::string() : Cell(static_cast<size_t>(pos_), i);
}

std::string TrvlCsvCursor::DisplayTextAt(int64_t recNo, const std::string& name) const {
  size_t i = FieldIndex(name);
  // An out-of-range record number gives "" instead of raising, while an unknown field still
  // raises.
  if (recNo < 1 || recNo > static_cast<int64_t>(Rows())) return std::string();
  return Cell(static_cast<size_t>(recNo - 1), i);
}

int TrvlCsvCursor::DisplayWidth(const std::string& name) const {
  // Called only so that an unknown field or a closed cursor raises.
  FieldIndex(name);
  return 50;  // text of unknown length, like an SQLite text column
}

TrvlFieldType TrvlCsvCursor::FieldType(const std::string& name) const {
  FieldIndex(name);
  return TrvlFieldType::ftWideString;
}
}  // namespace

std::unique_ptr<TrvlRecordCursor> CreateCsvCursor(const std::string& fileName) {
  return std::make_unique<TrvlCsvCursor>(fileName);
}
