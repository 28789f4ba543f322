// The SQL record cursor: moving between rows, bookmarks, field values and
// their display texts.
#include "rvlSqlCursorImpl.h"

#include <algorithm>

#include "rvs_exception.h"

namespace rvlsqlcursor {

// Each move passes pos_, bof_ and eof_, with the row count, to TrvlRowMoves and then notifies
// listeners.
void TrvlSqlCursor::First() {
  CheckBrowse();
  TrvlRowMoves::First(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlSqlCursor::Last() {
  CheckBrowse();
  TrvlRowMoves::Last(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlSqlCursor::Next() {
  CheckBrowse();
  TrvlRowMoves::Next(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlSqlCursor::Prior() {
  CheckBrowse();
  TrvlRowMoves::Prior(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

int64_t TrvlSqlCursor::RecNo() const {
  // While inserting, the number is one past the last row, where Post puts the new row. Otherwise
  // it is pos_ + 1, which is 0 without a current row.
  if (state_ == TrvlCursorState::dsInsert) return static_cast<int64_t>(rows_.size()) + 1;
  return pos_ + 1;
}

void TrvlSqlCursor::SetRecNo(int64_t recNo) {
  CheckBrowse();
  if (recNo < 1 || recNo > static_cast<int64_t>(rows_.size()))
    throw Exception("Record number " + std::to_string(recNo) + " out of range");
  // The record number counts from 1, and pos_ from 0.
  pos_ = recNo - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

TrvlBookmark TrvlSqlCursor::GetBookmark() const {
  // There is no bookmark without a current row, or while inserting, since the new row has no
  // serial until Post.
  if (pos_ < 0 || state_ == TrvlCursorState::dsInsert) return {};
  return {SerialAt(static_cast<size_t>(pos_))};
}

// The row at `index` has the serial firstSerial_ + index + the number of
// deleted serials before it. The k-th deleted serial (from 0) has
// deleted_[k] - firstSerial_ - k rows in hand before it.
int64_t TrvlSqlCursor::SerialAt(size_t index) const {
  size_t low = 0, high = deleted_.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    // With firstSerial_ 1 and deleted_ {2, 4}, index 2 passes both gaps and gives 1 + 2 + 2 = 5:
    // the rows in hand are 1, 3 and 5.
    if (deleted_[mid] - firstSerial_ - static_cast<int64_t>(mid) <= static_cast<int64_t>(index)) low = mid + 1;
    else high = mid;
  }
  return firstSerial_ + static_cast<int64_t>(index + low);
}

// Reverses SerialAt. Serial 5 with deleted_ {2, 4} finds two deleted serials below it and gives
// index 5 - 1 - 2 = 2. A deleted serial or one outside the range has no index.
std::optional<size_t> TrvlSqlCursor::IndexOf(const TrvlBookmark& b) const {
  if (b.IsEmpty() || b.id < firstSerial_ || b.id >= nextSerial_) return std::nullopt;
  auto gap = std::lower_bound(deleted_.begin(), deleted_.end(), b.id);
  if (gap != deleted_.end() && *gap == b.id) return std::nullopt;
  const int64_t index = b.id - firstSerial_ - (gap - deleted_.begin());
  if (index < 0 || index >= static_cast<int64_t>(rows_.size())) return std::nullopt;
  return static_cast<size_t>(index);
}

void TrvlSqlCursor::GotoBookmark(const TrvlBookmark& b) {
  CheckBrowse();
  auto i = IndexOf(b);
  if (!i) throw Exception("Record not found");
  pos_ = static_cast<int64_t>(*i);
  eof_ = bof_ = false;
  NotifyDataChange();
}

int TrvlSqlCursor::CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const {
  // Serials rise in the order of rows_, so comparing them compares the rows' positions.
  if (a.id == b.id) return 0;
  return a.id < b.id ? -1 : 1;
}

Variant TrvlSqlCursor::CurrentValue(size_t field) const {
  // While editing or inserting, the buffer's value is returned, not the stored one. Without a row
  // the value is null.
  if (Editing()) return buffer_[field].ToVariant();
  if (pos_ < 0) return Variant::Null();
  return records_.ToVariant(Value(rows_[static_cast<size_t>(pos_)], field));
}

Variant TrvlSqlCursor::FieldValue(const std::string& name) const { return CurrentValue(FieldIndex(name)); }

Variant TrvlSqlCursor::FieldValueAt(size_t position) const {
  CheckActive();
  if (position >= defs_.size()) throw Exception("Field number " + std::to_string(position) + " not found");
  return CurrentValue(position);
}

std::string TrvlSqlCursor::DisplayText(const std::string& name) const {
  size_t i = FieldIndex(name);
  if (Editing()) return DisplayTextOf(buffer_[i].ToQVariant(), defs_[i].type);
  if (pos_ < 0) return std::string();
  return DisplayTextOf(records_.ToQVariant(Value(rows_[static_cast<size_t>(pos_)], i)), defs_[i].type);
}

std::string TrvlSqlCursor::DisplayTextAt(int64_t recNo, const std::string& name) const {
  size_t i = FieldIndex(name);
  // Reads any row by its number, counting from 1, without moving or looking at the buffer. A
  // number out of range gives empty text.
  if (recNo < 1 || recNo > static_cast<int64_t>(rows_.size())) return std::string();
  return DisplayTextOf(records_.ToQVariant(Value(rows_[static_cast<size_t>(recNo - 1)], i)), defs_[i].type);
}

int TrvlSqlCursor::DisplayWidth(const std::string& name) const {
  const TrvlFieldDef& d = defs_[FieldIndex(name)];
  switch (d.type) {
    case TrvlFieldType::ftString:
    case TrvlFieldType::ftWideString:
      // SQLite keeps no text length; 50 is the customary size of a text column.
      return d.size > 0 ? d.size : 50;
    case TrvlFieldType::ftDateTime: return 20;
    case TrvlFieldType::ftLargeint: return 15;
    default: return 10;
  }
}
}  // namespace rvlsqlcursor
