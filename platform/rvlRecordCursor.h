#pragma once
// A record cursor over a table of records: the one interface through which the
// certificate tool's name table and the report's database data sources walk,
// read and change records. It behaves like a static client cursor: opening it
// reads the result rows, and every change is written to the database at once
// (post, delete) while the rows in hand stay in their order.
//
// Texts are UTF-8; field values travel as Variants.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rvs_variant.h"

enum class TrvlFieldType {
  ftUnknown,
  ftString,
  ftWideString,
  ftMemo,
  ftBoolean,
  ftInteger,
  ftLargeint,
  ftFloat,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBlob,
};

struct TrvlFieldDef {
  std::string name;
  TrvlFieldType type = TrvlFieldType::ftUnknown;
  int size = 0;  // characters of a string field when the database tells, else 0
  bool required = false;
};

enum class TrvlCursorState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Marks one record of an open cursor. It stays valid while that record exists
// and the cursor is not reopened; the empty bookmark marks nothing.
struct TrvlBookmark {
  int64_t id = 0;
  bool IsEmpty() const { return id == 0; }
  friend bool operator==(const TrvlBookmark&, const TrvlBookmark&) = default;
};


// Moves of a cursor over rows held in memory, shared by the cursors that keep
// their rows: `pos` is the row index (-1 before the first row), `bof`/`eof`
// the begin- and end-of-data flags, set the classic way (Last leaves Eof set).
struct TrvlRowMoves {
  static void First(int64_t& pos, bool& bof, bool& eof, int64_t count) {
    pos = count ? 0 : -1;
    bof = true;
    eof = count == 0;
  }
  static void Last(int64_t& pos, bool& bof, bool& eof, int64_t count) {
    pos = count - 1;
    eof = true;
    bof = count == 0;
  }
  static void Next(int64_t& pos, bool& bof, bool& eof, int64_t count) {
    bof = count == 0;
    eof = pos + 1 >= count;
    if (!eof) ++pos;
  }
  static void Prior(int64_t& pos, bool& bof, bool& eof, int64_t count) {
    eof = count == 0;
    bof = pos <= 0;
    if (!bof) --pos;
  }
};

class TrvlRecordCursor {
 public:
  using Listener = std::function<void(TrvlRecordCursor&)>;

  virtual ~TrvlRecordCursor() = default;

  // Opening reads the rows and stands on the first; opening an open cursor
  // does nothing. Closing cancels an unposted append or edit.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool Active() const = 0;
  virtual TrvlCursorState State() const = 0;

  virtual void First() = 0;
  virtual void Next() = 0;
  virtual void Prior() = 0;
  virtual void Last() = 0;
  // True after Next past the last record, and whenever there is no record.
  virtual bool Eof() const = 0;
  // True after Prior before the first record, and whenever there is no record.
  virtual bool Bof() const = 0;
  virtual int64_t RecordCount() const = 0;
  // 1-based number of the current record, 0 without one.
  virtual int64_t RecNo() const = 0;
  virtual void SetRecNo(int64_t recNo) = 0;

  virtual TrvlBookmark GetBookmark() const = 0;
  virtual bool BookmarkValid(const TrvlBookmark& bookmark) const = 0;
  // Raises when the bookmarked record no longer exists.
  virtual void GotoBookmark(const TrvlBookmark& bookmark) = 0;
  // <0, 0, >0 by the records' order; an empty bookmark sorts first.
  virtual int CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const = 0;

  // Valid while the cursor stays open.
  virtual const std::vector<TrvlFieldDef>& FieldDefs() const = 0;
  bool HasField(const std::string& name) const;
  // Field lookups ignore ASCII case, as database field names do. An unknown
  // field raises; reading with no current record gives null.
  virtual Variant FieldValue(const std::string& name) const = 0;
  // FieldValue of the field at `position` in FieldDefs(): for readers that
  // ask for the same fields on every record, one lookup instead of one a
  // read. A position outside the fields raises.
  virtual Variant FieldValueAt(size_t position) const;
  virtual std::string DisplayText(const std::string& name) const = 0;
  virtual int DisplayWidth(const std::string& name) const = 0;
  virtual TrvlFieldType FieldType(const std::string& name) const = 0;
  virtual bool IsBlobField(const std::string& name) const;
  virtual std::string BlobBytes(const std::string& name) const;
  // The display text of a field of any record (1-based) without moving the
  // cursor; grids draw rows with it.
  virtual std::string DisplayTextAt(int64_t recNo, const std::string& name) const = 0;

  // Append starts a new record after the last one; Edit starts changing the
  // current one. Post writes the change to the database, Cancel forgets it.
  virtual void Append() = 0;
  virtual void Edit() = 0;
  virtual void SetFieldValue(const std::string& name, const Variant& value) = 0;
  virtual void Post() = 0;
  virtual void Cancel() = 0;
  // Deletes exactly the current record (never others with equal values) and
  // stands on the next one, or on the new last one.
  virtual void Delete() = 0;

  // A transaction of the cursor's connection: a series of posts and deletes
  // written together.
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() const = 0;

  // Notifications. Each Add returns an id for Remove. After-open listeners run
  // once the rows are read, before-close listeners while the rows still are.
  // Data-change listeners run after a move, post, delete, cancel, open or
  // close, unless controls are disabled: then one change is reported when the
  // last EnableControls comes.
  int AddAfterOpen(Listener listener);
  int AddBeforeClose(Listener listener);
  int AddDataChange(Listener listener);
  void RemoveListener(int id);
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disabled_ > 0; }

 protected:
  void NotifyAfterOpen() { Notify(kAfterOpen); }
  void NotifyBeforeClose() { Notify(kBeforeClose); }
  void NotifyDataChange();

 private:
  enum Kind { kAfterOpen, kBeforeClose, kDataChange };
  struct Entry {
    int id;
    Kind kind;
    Listener fn;
  };
  int Add(Kind kind, Listener listener);
  void Notify(Kind kind);

  std::vector<Entry> listeners_;
  int nextId_ = 1;
  int disabled_ = 0;
  bool changedWhileDisabled_ = false;
};

// Keeps a cursor's controls disabled for a scope.
class TrvlDisableControls {
 public:
  explicit TrvlDisableControls(TrvlRecordCursor& cursor) : cursor_(cursor) { cursor_.DisableControls(); }
  ~TrvlDisableControls();
  TrvlDisableControls(const TrvlDisableControls&) = delete;
  TrvlDisableControls& operator=(const TrvlDisableControls&) = delete;

 private:
  TrvlRecordCursor& cursor_;
};
