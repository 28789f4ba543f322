// The SQL record cursor: appending, editing and deleting rows, and
// transactions.
#include "rvlSqlCursorImpl.h"

#include <QSqlDriver>

#include <algorithm>

#include "rvlPgValue.h"
#include "rvs_exception.h"

namespace rvlsqlcursor {

// Every field starts null and unset. Fields never set are left out of the INSERT and take the
// column default. The new row joins rows_ only in Post.
void TrvlSqlCursor::Append() {
  CheckBrowse();
  buffer_.assign(Width(), TrvlSqlValue::FromQVariant(QVariant()));
  changed_.assign(defs_.size(), false);
  state_ = TrvlCursorState::dsInsert;
  NotifyDataChange();
}

void TrvlSqlCursor::Edit() {
  CheckActive();
  // Outside browse state this does nothing, so calling Edit while already editing keeps the
  // pending changes.
  if (state_ != TrvlCursorState::dsBrowse) return;
  if (pos_ < 0) throw Exception("Cannot perform this operation on an empty dataset");
  CheckUpdatable();
  const Row row = rows_[static_cast<size_t>(pos_)];
  buffer_.clear();
  // The buffer starts as the row's stored values. Only the fields set afterwards go into the
  // UPDATE.
  for (size_t i = 0; i < Width(); ++i) buffer_.push_back(records_.ToValue(Value(row, i)));
  changed_.assign(defs_.size(), false);
  state_ = TrvlCursorState::dsEdit;
}

void TrvlSqlCursor::SetFieldValue(const std::string& name, const Variant& value) {
  size_t i = FieldIndex(name);
  if (state_ != TrvlCursorState::dsInsert && state_ != TrvlCursorState::dsEdit)
    throw Exception("Dataset not in edit or insert mode");
  // The field is marked even when the value is null, so an explicit null is written instead of
  // being left to the default.
  buffer_[i] = TrvlSqlValue::FromQVariant(VariantToQVariant(value));
  changed_[i] = true;
}

// There is one prepared query per SQL text. A returned reference stays valid while its entry stays
// in prepared_, because std::map does not move its nodes. insertByColumns_ and deleteQuery_ keep
// such pointers.
QSqlQuery& TrvlSqlCursor::Prepared(const QString& sql) {
  auto it = prepared_.find(sql);
  if (it != prepared_.end()) return it->second;
  QSqlQuery q(conn_->Database());
  if (!q.prepare(sql)) throw Exception(SqlErrorText(q.lastError()));
  return prepared_.emplace(sql, std::move(q)).first->second;
}

void TrvlSqlCursor::Exec(QSqlQuery& q) {
  if (!q.exec()) throw Exception(SqlErrorText(q.lastError()));
}

// There is one placeholder per key column, in keyFields_ order, the order BindKey binds in: keys
// id and code give id = ? AND code = ?, with the names quoted by the driver.
QString TrvlSqlCursor::KeyCondition() const {
  if (keyMode_ == KeyMode::kRowId) return QStringLiteral("_rowid_ = ?");
  if (keyMode_ == KeyMode::kCtid) return QStringLiteral("ctid = ?");
  QStringList parts;
  QSqlDriver* drv = conn_->Database().driver();
  for (size_t f : keyFields_)
    parts << drv->escapeIdentifier(Q(defs_[f].name), QSqlDriver::FieldName) + QStringLiteral(" = ?");
  return parts.join(QStringLiteral(" AND "));
}

void TrvlSqlCursor::BindKey(QSqlQuery& q, Row row) const {
  if (keyMode_ == KeyMode::kRowId || keyMode_ == KeyMode::kCtid) {
    q.addBindValue(RowIdValue(records_.RowId(row)));
    return;
  }
  // Key values come from the row's stored record, not from buffer_.
  for (size_t f : keyFields_) q.addBindValue(records_.ToQVariant(Value(row, f)));
}

void TrvlSqlCursor::Post() {
  CheckActive();
  if (state_ == TrvlCursorState::dsInsert) {
    PostInsert();
  } else if (state_ == TrvlCursorState::dsEdit) {
    PostEdit();
  } else {
    return;
  }
  // Listeners are told only when something was posted.
  NotifyDataChange();
}

Row TrvlSqlCursor::PackBuffer(int64_t rowId) {
  // A new record is appended to records_. A row's earlier record is not reused.
  records_.Begin(rowId);
  for (const TrvlSqlValue& v : buffer_) records_.Add(v);
  return records_.End();
}

void TrvlSqlCursor::PostInsert() {
  // When no table for changes was found, an insert can still go to the table of a single-table
  // SELECT.
  if (table_.isEmpty()) {
    // Rows without a key can still be appended to the one table read.
    auto simple = ParseSimpleSelect(sql_);
    if (!simple) throw Exception("\"" + sql_.toStdString() + "\" reads no single table to append to");
    table_ = TableOf(conn_->Database(), *simple);
  }
  std::string columns;
  columns.reserve(changed_.size());
  // This makes the changed_ pattern as text: with fields a, b and c and only b set it is "010".
  // Each pattern has its own cached INSERT.
  for (bool c : changed_) columns.push_back(c ? '1' : '0');
  int64_t rowId = 0;
  int64_t nativeRowId = 0;
  // The SQLite path is tried first. When it declines, nothing has been written and QtSql does the
  // insert.
  if (InsertNatively(columns, nativeRowId)) {
    rowId = keyMode_ == KeyMode::kRowId ? nativeRowId : 0;
    // A single-column primary key that was left unset is filled with the new row's rowid.
    if (keyMode_ == KeyMode::kPrimaryKey && keyFields_.size() == 1 && !changed_[keyFields_[0]])
      buffer_[keyFields_[0]] = TrvlSqlValue::Integer(nativeRowId);
  } else {
    InsertThroughQtSql(columns, rowId);
  }
  // The row goes to the end of rows_ and takes serial nextSerial_, so serials still follow the
  // order of rows_ as SerialAt assumes. It becomes the current row.
  rows_.push_back(PackBuffer(rowId));
  ++nextSerial_;
  buffer_.clear();
  pos_ = static_cast<int64_t>(rows_.size()) - 1;
  eof_ = bof_ = false;
  state_ = TrvlCursorState::dsBrowse;
}

void TrvlSqlCursor::InsertThroughQtSql(const std::string& columns, int64_t& rowId) {
  auto found = insertByColumns_.find(columns);
  if (found == insertByColumns_.end())
    found = insertByColumns_.emplace(columns, &Prepared(InsertStatement())).first;
  QSqlQuery& q = *found->second;
  // Values are bound in field order, the order of InsertStatement's columns.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i]) q.addBindValue(buffer_[i].ToQVariant());
  Exec(q);
  if (conn_->IsPostgreSQL()) {
    // The statement returns the new row's address, or its key columns the
    // database filled in (a serial or identity key).
    if (keyMode_ == KeyMode::kCtid && q.next()) rowId = RowIdOf(q.value(0));
    if (keyMode_ == KeyMode::kPrimaryKey && q.next())
      for (size_t k = 0; k < keyFields_.size(); ++k)
        buffer_[keyFields_[k]] = TrvlSqlValue::FromQVariant(q.value(static_cast<int>(k)));
    // finish() releases the result, so the cached statement can run again.
    q.finish();
  } else {
    QVariant id = q.lastInsertId();
    rowId = keyMode_ == KeyMode::kRowId ? id.toLongLong() : 0;
    // Only a single unset key with a valid id returned is filled in.
    if (keyMode_ == KeyMode::kPrimaryKey && keyFields_.size() == 1 && !changed_[keyFields_[0]] && id.isValid())
      buffer_[keyFields_[0]] = TrvlSqlValue::FromQVariant(id);
  }
}

bool TrvlSqlCursor::InsertNatively(const std::string& columns, int64_t& rowId) {
  if (conn_->IsPostgreSQL()) return false;
  sqlite3* handle = SQLiteHandle(conn_->Database());
  if (!handle) return false;
  // One value that needs QtSql's binding sends the whole insert back to QtSql before anything is
  // written.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i] && !buffer_[i].BindsToSQLite()) return false;
  auto found = nativeInserts_.find(columns);
  if (found == nativeInserts_.end()) {
    const QByteArray sql = InsertStatement().toUtf8();
    sqlite3_stmt* raw = nullptr;
    // On a failed prepare this returns false, so QtSql prepares the same text and reports the
    // error.
    if (sqlite3_prepare_v2(handle, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      return false;
    }
    found = nativeInserts_.emplace(columns, std::unique_ptr<sqlite3_stmt, StatementDeleter>(raw)).first;
  }
  sqlite3_stmt* st = found->second.get();
  int index = 0;
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i]) buffer_[i].BindToSQLite(st, ++index);
  const int rc = sqlite3_step(st);
  // As QtSql words a failed statement: SQLite's message, then its own.
  const std::string message = rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(handle)) + " (Unable to fetch row)";
  // Reset and cleared, the cached statement is ready for the next insert even when this one
  // failed.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_DONE) throw Exception(message);
  rowId = sqlite3_last_insert_rowid(handle);
  return true;
}

QString TrvlSqlCursor::InsertStatement() const {
  QSqlDriver* drv = conn_->Database().driver();
  QStringList cols, marks;
  for (size_t i = 0; i < defs_.size(); ++i) {
    if (!changed_[i]) continue;  // unset fields take the column's default
    cols << drv->escapeIdentifier(Q(defs_[i].name), QSqlDriver::FieldName);
    marks << QStringLiteral("?");
  }
  // With no field set it is INSERT INTO t DEFAULT VALUES. With only name set it is INSERT INTO t
  // ("name") VALUES (?).
  QString sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(table_, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  return sql + Returning();
}

QString TrvlSqlCursor::Returning() const {
  if (!conn_->IsPostgreSQL()) return QString();
  if (keyMode_ == KeyMode::kCtid) return QStringLiteral(" RETURNING ctid");
  if (keyMode_ != KeyMode::kPrimaryKey) return QString();
  QSqlDriver* drv = conn_->Database().driver();
  QStringList keys;
  for (size_t f : keyFields_) keys << drv->escapeIdentifier(Q(defs_[f].name), QSqlDriver::FieldName);
  return QStringLiteral(" RETURNING ") + keys.join(QStringLiteral(", "));
}

void TrvlSqlCursor::PostEdit() {
  QSqlDriver* drv = conn_->Database().driver();
  QStringList sets;
  // Only set fields go into SET. The WHERE binds come after them, matching the order of the
  // placeholders.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i]) sets << drv->escapeIdentifier(Q(defs_[i].name), QSqlDriver::FieldName) + QStringLiteral(" = ?");
  Row& current = rows_[static_cast<size_t>(pos_)];
  int64_t rowId = records_.RowId(current);
  // With nothing set no statement runs, and the row keeps its record.
  if (!sets.isEmpty()) {
    QString returning = keyMode_ == KeyMode::kCtid ? Returning() : QString();
    QSqlQuery& q = Prepared(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(table_, sets.join(QStringLiteral(", ")), KeyCondition()) +
                            returning);
    for (size_t i = 0; i < defs_.size(); ++i)
      if (changed_[i]) q.addBindValue(buffer_[i].ToQVariant());
    BindKey(q, current);  // the key as it was read, before this change
    Exec(q);
    // Zero rows means the row is gone, or its key or address differs from the one read.
    if (q.numRowsAffected() == 0) throw Exception("Row cannot be located for updating");
    // An updated PostgreSQL row has a new address.
    if (!returning.isEmpty()) {
      if (!q.next()) throw Exception("Row cannot be located for updating");
      rowId = RowIdOf(q.value(0));
      q.finish();
    }
    // The row's record is never changed in place: it gets a new one.
    current = PackBuffer(rowId);
  }
  buffer_.clear();
  state_ = TrvlCursorState::dsBrowse;
}

void TrvlSqlCursor::Cancel() {
  if (state_ != TrvlCursorState::dsInsert && state_ != TrvlCursorState::dsEdit) return;
  // An appended row never entered rows_ before Post, so dropping the buffer undoes it.
  buffer_.clear();
  state_ = TrvlCursorState::dsBrowse;
  NotifyDataChange();
}

void TrvlSqlCursor::Delete() {
  CheckActive();
  // Deleting an unposted new row only discards it.
  if (state_ == TrvlCursorState::dsInsert) {
    Cancel();
    return;
  }
  // A pending edit is discarded, and the row is deleted as it was read.
  if (state_ == TrvlCursorState::dsEdit) Cancel();
  if (pos_ < 0) throw Exception("Cannot perform this operation on an empty dataset");
  CheckUpdatable();
  if (!deleteQuery_) deleteQuery_ = &Prepared(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, KeyCondition()));
  QSqlQuery& q = *deleteQuery_;
  BindKey(q, rows_[static_cast<size_t>(pos_)]);
  Exec(q);
  // Someone else deleted or changed the record since it was read (a changed
  // PostgreSQL row has moved): deleting nothing is not what was asked for.
  if (q.numRowsAffected() == 0) throw Exception("Row cannot be located for deleting");
  const int64_t serial = SerialAt(static_cast<size_t>(pos_));
  // deleted_ stays sorted, which SerialAt and IndexOf need. Deleting serial 2 of rows 1 to 5 gives
  // deleted_ {2}, and index 1 then has serial 3.
  deleted_.insert(std::lower_bound(deleted_.begin(), deleted_.end(), serial), serial);
  rows_.erase(rows_.begin() + pos_);
  // After the last row is deleted, the new last row becomes current. With no rows left, pos_ is
  // -1.
  if (pos_ >= static_cast<int64_t>(rows_.size())) pos_ = static_cast<int64_t>(rows_.size()) - 1;
  eof_ = bof_ = rows_.empty();
  NotifyDataChange();
}

void TrvlSqlCursor::StartTransaction() {
  CheckActive();
  // Transactions do not nest.
  if (inTransaction_) throw Exception("A transaction is already running");
  QSqlDatabase db = conn_->Database();
  if (!db.transaction()) throw Exception(SqlErrorText(db.lastError()));
  inTransaction_ = true;
}

void TrvlSqlCursor::Commit() {
  CheckActive();
  if (!inTransaction_) return;
  // Prepared statements that are still stepping would block the commit.
  for (auto& [sql, q] : prepared_) q.finish();
  QSqlDatabase db = conn_->Database();
  if (!db.commit()) throw Exception(SqlErrorText(db.lastError()));
  inTransaction_ = false;
}

void TrvlSqlCursor::Rollback() {
  CheckActive();
  if (!inTransaction_) return;
  for (auto& [sql, q] : prepared_) q.finish();
  QSqlDatabase db = conn_->Database();
  // The flag is cleared before the rollback is tried, so it stays cleared even when the rollback
  // throws.
  inTransaction_ = false;
  if (state_ != TrvlCursorState::dsBrowse) Cancel();
  if (!db.rollback()) throw Exception(SqlErrorText(db.lastError()));
  // The rows in hand hold what was undone: read them again.
  insertByColumns_.clear();
  deleteQuery_ = nullptr;
  prepared_.clear();
  ClearRows();
  ReadAll(db);
  // The cursor ends on the first row, or on none when nothing was read.
  pos_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  NotifyDataChange();
}

}  // namespace rvlsqlcursor
