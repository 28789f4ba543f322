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
  CsvParser(const std::string& text, const std::string& fileName) : s_(text), file_(fileName) {}

  bool AtEnd() const { return i_ >= s_.size(); }

  std::vector<std::string> Row() {
    std::vector<std::string> row;
    for (;;) {
      row.push_back(Field());
      if (AtEnd()) break;
      char c = s_[i_++];
      if (c == ',') continue;
      if (c == '\r' && i_ < s_.size() && s_[i_] == '\n') ++i_;
      ++line_;
      break;
    }
    return row;
  }

 private:
  std::string Field() {
    std::string out;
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
    return out;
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
  int64_t RecordCount() const override { return static_cast<int64_t>(rows_.size()); }
  int64_t RecNo() const override { return pos_ + 1; }
  void SetRecNo(int64_t recNo) override;

  TrvlBookmark GetBookmark() const override { return pos_ < 0 ? TrvlBookmark{} : TrvlBookmark{pos_ + 1}; }
  bool BookmarkValid(const TrvlBookmark& b) const override {
    return active_ && b.id >= 1 && b.id <= static_cast<int64_t>(rows_.size());
  }
  void GotoBookmark(const TrvlBookmark& b) override;
  int CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const override {
    return a.id == b.id ? 0 : a.id < b.id ? -1 : 1;
  }

  const std::vector<TrvlFieldDef>& FieldDefs() const override { return defs_; }
  Variant FieldValue(const std::string& name) const override;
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

  std::string file_;
  bool active_ = false;
  std::vector<TrvlFieldDef> defs_;
  // Field names with ASCII case folded, as lookups compare them: the first
  // column of a name wins.
  std::unordered_map<std::string, size_t> index_;
  std::vector<std::vector<std::string>> rows_;
  int64_t pos_ = -1;
  bool eof_ = true, bof_ = true;
};

void TrvlCsvCursor::Open() {
  if (active_) return;
  std::string bytes = ReadFileBytes(file_);
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  else if (!IsValidUtf8(bytes)) bytes = CodePageToUtf8(bytes, SystemCodePage());
  CsvParser p(bytes, file_);
  if (p.AtEnd()) throw EConvertError(file_ + " has no header row");
  std::vector<std::string> header = p.Row();
  std::vector<TrvlFieldDef> defs;
  for (size_t i = 0; i < header.size(); ++i) {
    TrvlFieldDef d;
    d.name = header[i].empty() ? "Field" + std::to_string(i + 1) : header[i];
    d.type = TrvlFieldType::ftWideString;
    defs.push_back(d);
  }
  std::vector<std::vector<std::string>> rows;
  while (!p.AtEnd()) {
    std::vector<std::string> row = p.Row();
    if (row.size() == 1 && row[0].empty()) continue;  // blank line
    row.resize(defs.size());
    rows.push_back(std::move(row));
  }
  defs_ = std::move(defs);
  index_.clear();
  index_.reserve(defs_.size());
  for (size_t i = 0; i < defs_.size(); ++i) index_.emplace(LowerCase(defs_[i].name), i);
  rows_ = std::move(rows);
  active_ = true;
  pos_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  NotifyAfterOpen();
  NotifyDataChange();
}

void TrvlCsvCursor::Close() {
  if (!active_) return;
  NotifyBeforeClose();
  active_ = false;
  defs_.clear();
  index_.clear();
  rows_.clear();
  pos_ = -1;
  eof_ = bof_ = true;
  NotifyDataChange();
}

void TrvlCsvCursor::Move(int64_t pos, bool) {
  CheckActive();
  pos_ = rows_.empty() ? -1 : pos;
  bof_ = true;
  eof_ = rows_.empty();
  NotifyDataChange();
}

void TrvlCsvCursor::Next() {
  CheckActive();
  TrvlRowMoves::Next(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlCsvCursor::Prior() {
  CheckActive();
  TrvlRowMoves::Prior(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlCsvCursor::Last() {
  CheckActive();
  TrvlRowMoves::Last(pos_, bof_, eof_, static_cast<int64_t>(rows_.size()));
  NotifyDataChange();
}

void TrvlCsvCursor::SetRecNo(int64_t recNo) {
  CheckActive();
  if (recNo < 1 || recNo > static_cast<int64_t>(rows_.size()))
    throw Exception("Record number " + std::to_string(recNo) + " out of range");
  pos_ = recNo - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

void TrvlCsvCursor::GotoBookmark(const TrvlBookmark& b) {
  if (!BookmarkValid(b)) throw Exception("Record not found");
  pos_ = b.id - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

size_t TrvlCsvCursor::FieldIndex(const std::string& name) const {
  CheckActive();
  auto it = index_.find(LowerCase(name));
  if (it != index_.end()) return it->second;
  throw Exception("Field '" + name + "' not found");
}

Variant TrvlCsvCursor::FieldValue(const std::string& name) const {
  size_t i = FieldIndex(name);
  if (pos_ < 0) return Variant::Null();
  return Variant(rows_[static_cast<size_t>(pos_)][i]);
}

std::string TrvlCsvCursor::DisplayText(const std::string& name) const {
  size_t i = FieldIndex(name);
  return pos_ < 0 ? std::string() : rows_[static_cast<size_t>(pos_)][i];
}

std::string TrvlCsvCursor::DisplayTextAt(int64_t recNo, const std::string& name) const {
  size_t i = FieldIndex(name);
  if (recNo < 1 || recNo > static_cast<int64_t>(rows_.size())) return std::string();
  return rows_[static_cast<size_t>(recNo - 1)][i];
}

int TrvlCsvCursor::DisplayWidth(const std::string& name) const {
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
