#pragma once
// The SQL record cursor (CreateSqlCursor) and what its source files share:
//   rvlSqlCursor.cpp         opening, reading the rows, closing; the factory
//   rvlSqlCursorRows.cpp     moving, bookmarks, field values and texts
//   rvlSqlCursorEdit.cpp     appending, editing, deleting, transactions
//   rvlSqlCursorDrivers.cpp  statement text and what each driver gives
// Only those files include this header; everybody else uses rvlSqlCursor.h.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvlSqlCursor.h"
#include "rvlSqlDatabase.h"
#include "rvlSqlValue.h"

namespace rvlsqlcursor {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The one table a statement reads, when it reads exactly one:
//   select-statement = "SELECT" select-list "FROM" table [ ("WHERE" | "ORDER BY" | "LIMIT") rest ] [";"]
// Joins, unions, groups and DISTINCT give no table: such rows cannot be
// addressed for a change.
struct SimpleSelect {
  QString selectList;
  QString table;  // unquoted
  QString tableAsWritten;
  QString tail;
};
std::optional<SimpleSelect> ParseSimpleSelect(const QString& sql);

// How a record is found again for a change: SQLite's row id, PostgreSQL's
// row address (ctid, a block and an item number), or the primary key.
enum class KeyMode { kNone, kRowId, kCtid, kPrimaryKey };

// Rows read through SQLite's own interface, for tests (SqlRowsReadNatively).
extern std::atomic<int64_t> gNativeRows;

// A PostgreSQL row address "(block,item)" packed into one integer, block
// above item (an item number is below 2^16), and back.
// ctid = "(" digits "," digits ")"; read by hand, it is read once per row.
int64_t PackCtid(std::string_view text);
QString CtidText(int64_t packed);

// The sqlite3 connection behind a QSQLITE database, or null for any other
// driver. QtSql's SQLite plugin and this library link the same system SQLite,
// so the handle may be used with SQLite's own functions.
sqlite3* SQLiteHandle(const QSqlDatabase& db);

// A column of the current row as QtSql's SQLite driver gives it, decided by
// the value's storage class: integers as qlonglong, reals as double, texts as
// QString, blobs as QByteArray and NULL as a null QString; the texts are kept
// as the UTF-8 SQLite holds. An integer in a boolean column is a boolean (see
// BooleanFields).
void AddSQLiteColumn(TrvlSqlRecords& out, sqlite3_stmt* st, int i, bool boolean);

// QtSql's SQLite driver knows the declared types INTEGER, INT, REAL, FLOAT,
// DOUBLE, NUMERIC..., BLOB and BOOLEAN; anything else it calls text. Those
// columns get their type by SQLite's own affinity rules from the declared
// type instead ("BIGINT" an integer, "DOUBLE PRECISION" a float), and a
// declared text length ("VARCHAR(20)") becomes the field's size, so a table
// declared alike reads alike on SQLite and on a server.
void ApplyDeclaredTypes(sqlite3* handle, const QString& sql, int firstField, std::vector<TrvlFieldDef>& defs);

// A row in hand is its packed record (see TrvlSqlRecords): its values, one
// per field, and its row id or address when the rows are addressed by one.
// Its serial, the bookmark, is not kept: see SerialAt.
using Row = TrvlSqlRecords::Record;

class TrvlSqlCursor final : public TrvlRecordCursor {
 public:
  TrvlSqlCursor(TrvlConnectionSettings settings, std::string sql, TrvlSqlReadPath readPath,
                std::vector<std::string> openStatements)
      : settings_(std::move(settings)), sql_(Q(sql)), readPath_(readPath), openStatements_(std::move(openStatements)) {}
  ~TrvlSqlCursor() override;

  void Open() override;
  void Close() override;
  bool Active() const override { return conn_ != nullptr; }
  TrvlCursorState State() const override { return state_; }

  void First() override;
  void Next() override;
  void Prior() override;
  void Last() override;
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  int64_t RecordCount() const override { return static_cast<int64_t>(rows_.size()); }
  int64_t RecNo() const override;
  void SetRecNo(int64_t recNo) override;

  TrvlBookmark GetBookmark() const override;
  bool BookmarkValid(const TrvlBookmark& b) const override { return IndexOf(b).has_value(); }
  void GotoBookmark(const TrvlBookmark& b) override;
  int CompareBookmarks(const TrvlBookmark& a, const TrvlBookmark& b) const override;

  const std::vector<TrvlFieldDef>& FieldDefs() const override { return defs_; }
  Variant FieldValue(const std::string& name) const override;
  Variant FieldValueAt(size_t position) const override;
  std::string DisplayText(const std::string& name) const override;
  int DisplayWidth(const std::string& name) const override;
  TrvlFieldType FieldType(const std::string& name) const override { return defs_[FieldIndex(name)].type; }
  std::string DisplayTextAt(int64_t recNo, const std::string& name) const override;

  void Append() override;
  void Edit() override;
  void SetFieldValue(const std::string& name, const Variant& value) override;
  void Post() override;
  void Cancel() override;
  void Delete() override;

  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override { return inTransaction_; }

 private:
  void CheckActive() const;
  void CheckBrowse() const;
  void CheckUpdatable() const;
  size_t FieldIndex(const std::string& name) const;
  bool Editing() const { return state_ == TrvlCursorState::dsInsert || state_ == TrvlCursorState::dsEdit; }
  Variant CurrentValue(size_t field) const;
  void ReadDefs(const QSqlRecord& rec, int firstField);
  std::vector<bool> BooleanFields() const;
  void ReadRows(QSqlQuery& q, const QString& sql, int firstField);
  void ReadRowsQt(QSqlQuery& q, int firstField, const std::vector<bool>& booleans);
  bool ReadRowsPostgreSQL(const QString& sql, int firstField);
  void ReadRowsNative(sqlite3* handle, const QString& sql, int firstField, const std::vector<bool>& booleans);
  // Drops the rows in hand; rows read next carry a row id when `rowIds`.
  void ClearRows(bool rowIds = false);
  void ReadAll(QSqlDatabase db);
  bool TryOpenWithRowId(QSqlDatabase db, KeyMode mode);
  void OpenPlain(QSqlDatabase db);
  void FindPrimaryKey(QSqlDatabase db);
  QString TableOf(QSqlDatabase db, const SimpleSelect& s) const;
  int64_t RowIdOf(const QVariant& v) const;
  QVariant RowIdValue(int64_t rowId) const;
  void PostInsert();
  // Inserts buffer_ into an SQLite table without QtSql; false (nothing done)
  // when it is no SQLite table, a value is one QtSql must bind, or the
  // statement cannot be prepared here (QtSql then says why).
  bool InsertNatively(const std::string& columns, int64_t& rowId);
  // The same through QtSql, for every database; it fills in the key columns
  // a server returns.
  void InsertThroughQtSql(const std::string& columns, int64_t& rowId);
  QString InsertStatement() const;
  // PostgreSQL's RETURNING clause for the row address or the key, else "".
  QString Returning() const;
  void PostEdit();
  void BindKey(QSqlQuery& q, Row row) const;
  QString KeyCondition() const;
  QSqlQuery& Prepared(const QString& sql);
  void Exec(QSqlQuery& q);
  std::optional<size_t> IndexOf(const TrvlBookmark& b) const;
  int64_t SerialAt(size_t index) const;
  void ReleaseConnection();
  size_t Width() const { return defs_.size(); }
  const uint8_t* Value(Row row, size_t field) const { return records_.Field(row, field); }
  // buffer_ as a new record.
  Row PackBuffer(int64_t rowId);

  TrvlConnectionSettings settings_;
  QString sql_;
  TrvlSqlReadPath readPath_;
  std::vector<std::string> openStatements_;
  std::unique_ptr<TrvlSqlConnection> conn_;
  std::map<QString, QSqlQuery> prepared_;
  // Statements used once per record, found without building their text.
  std::map<std::string, QSqlQuery*> insertByColumns_;
  // The same for SQLite tables, through SQLite's own interface: QtSql's
  // binding cost more than the insert itself.
  struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::map<std::string, std::unique_ptr<sqlite3_stmt, StatementDeleter>> nativeInserts_;
  QSqlQuery* deleteQuery_ = nullptr;
  TrvlCursorState state_ = TrvlCursorState::dsInactive;
  std::vector<TrvlFieldDef> defs_;
  // A deque: the name table's "clear" deletes from the first row on, one
  // at a time, which a vector would make quadratic; and it grows without
  // spare capacity or copies.
  std::deque<Row> rows_;
  // The records of all rows read, appended or edited; those of deleted and
  // edited rows stay until the rows are read again or the cursor closes.
  TrvlSqlRecords records_;
  int64_t pos_ = -1;  // index of the current row, -1 without one
  bool eof_ = true, bof_ = true;
  std::vector<TrvlSqlValue> buffer_;  // the record being appended or edited, one value per field
  std::vector<bool> changed_;  // fields set in buffer_
  // Serials are given in the order of rows_, from firstSerial_ on for the rows
  // read last, and rows are only ever appended: every serial from firstSerial_
  // to nextSerial_ - 1 is a row in hand or one of deleted_ (sorted).
  int64_t firstSerial_ = 1;
  int64_t nextSerial_ = 1;
  std::vector<int64_t> deleted_;
  KeyMode keyMode_ = KeyMode::kNone;
  QString table_;                 // the table changes go to (quoted for the driver)
  std::vector<size_t> keyFields_; // primary key fields, KeyMode::kPrimaryKey
  bool inTransaction_ = false;
};

}  // namespace rvlsqlcursor
