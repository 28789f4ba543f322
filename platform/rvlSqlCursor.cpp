// The SQL record cursor: opening, reading the rows and closing, and the
// factory and helpers of rvlSqlCursor.h. The rest of the class is in
// rvlSqlCursorRows.cpp and rvlSqlCursorEdit.cpp (see rvlSqlCursorImpl.h).
#include "rvlSqlCursorImpl.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>

#include <algorithm>

#include "rvlPgValue.h"
#include "rvs_exception.h"

namespace rvlsqlcursor {

TrvlSqlCursor::~TrvlSqlCursor() {
  try {
    if (inTransaction_) Commit();
  } catch (...) {
  }
  ReleaseConnection();
}

void TrvlSqlCursor::ReleaseConnection() {
  nativeInserts_.clear();  // before the connection: SQLite will not close with statements open
  insertByColumns_.clear();
  deleteQuery_ = nullptr;
  prepared_.clear();
  conn_.reset();
}

void TrvlSqlCursor::CheckActive() const {
  if (!conn_) throw Exception("Cannot perform this operation on a closed dataset");
}

void TrvlSqlCursor::CheckBrowse() const {
  CheckActive();
  if (state_ != TrvlCursorState::dsBrowse) throw Exception("Dataset is in edit or insert mode");
}

void TrvlSqlCursor::CheckUpdatable() const {
  if (keyMode_ == KeyMode::kNone)
    throw Exception("The records of \"" + sql_.toStdString() + "\" have no key; they cannot be changed or deleted");
}

size_t TrvlSqlCursor::FieldIndex(const std::string& name) const {
  CheckActive();
  // Callers reading every record name the field as the database does.
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].name == name) return i;
  QString q = Q(name);
  for (size_t i = 0; i < defs_.size(); ++i)
    if (Q(defs_[i].name).compare(q, Qt::CaseInsensitive) == 0) return i;
  throw Exception("Field '" + name + "' not found");
}

void TrvlSqlCursor::Open() {
  if (conn_) return;
  conn_ = std::make_unique<TrvlSqlConnection>(settings_);
  try {
    QSqlDatabase db = conn_->Database();
    for (const auto& st : openStatements_) {
      QSqlQuery q(db);
      if (!q.exec(Q(st))) throw Exception(SqlErrorText(q.lastError()));
    }
    ReadAll(db);
  } catch (...) {
    defs_.clear();
    ClearRows();
    ReleaseConnection();
    throw;
  }
  state_ = TrvlCursorState::dsBrowse;
  pos_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  NotifyAfterOpen();
  NotifyDataChange();
}

// The rows and the way to address them. SQLite: by row id (tables without
// one by their primary key). PostgreSQL: by primary key when the table has
// one among the columns read, else by row address, which every table has
// (the name table has no key). Others: by primary key, or not at all.
void TrvlSqlCursor::ReadAll(QSqlDatabase db) {
  if (conn_->IsSQLite() && TryOpenWithRowId(db, KeyMode::kRowId)) return;
  if (conn_->IsPostgreSQL()) {
    auto simple = ParseSimpleSelect(sql_);
    if (simple && db.primaryIndex(simple->tableAsWritten).isEmpty() && TryOpenWithRowId(db, KeyMode::kCtid)) return;
    OpenPlain(db);
    // A key whose columns were not read: read again with the row address.
    if (simple && keyMode_ == KeyMode::kNone) TryOpenWithRowId(db, KeyMode::kCtid);
    return;
  }
  OpenPlain(db);
}

// The statement is read with the row id (or address) in front, so each record
// can be addressed on its own even when other records hold the same values.
bool TrvlSqlCursor::TryOpenWithRowId(QSqlDatabase db, KeyMode mode) {
  auto simple = ParseSimpleSelect(sql_);
  if (!simple) return false;
  QString sql = QStringLiteral("SELECT %1, ").arg(mode == KeyMode::kCtid ? "ctid" : "_rowid_") + simple->selectList +
                QStringLiteral(" FROM ") + simple->tableAsWritten + QStringLiteral(" ") + simple->tail;
  const KeyMode before = keyMode_;
  keyMode_ = mode;  // how the row ids read are taken
  table_ = TableOf(db, *simple);
  if (ReadRowsPostgreSQL(sql, 1)) return true;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(sql)) {  // a view or a table without row ids: read as written
    keyMode_ = before;
    table_.clear();
    return false;
  }
  ReadRows(q, sql, 1);
  return true;
}

// The table as the driver names it in a statement. PostgreSQL folds an
// unquoted name to lower case, so the name is used as the statement wrote it.
QString TrvlSqlCursor::TableOf(QSqlDatabase db, const SimpleSelect& s) const {
  if (conn_->IsPostgreSQL()) return s.tableAsWritten;
  return db.driver()->escapeIdentifier(s.table, QSqlDriver::TableName);
}

int64_t TrvlSqlCursor::RowIdOf(const QVariant& v) const {
  return keyMode_ == KeyMode::kCtid ? PackCtid(v.toString().toStdString()) : v.toLongLong();
}

QVariant TrvlSqlCursor::RowIdValue(int64_t rowId) const {
  if (keyMode_ == KeyMode::kCtid) return QVariant(CtidText(rowId));
  return QVariant(static_cast<qlonglong>(rowId));
}

void TrvlSqlCursor::OpenPlain(QSqlDatabase db) {
  keyMode_ = KeyMode::kNone;
  if (!ReadRowsPostgreSQL(sql_, 0)) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql_)) throw Exception(SqlErrorText(q.lastError()));
    ReadRows(q, sql_, 0);
  }
  FindPrimaryKey(db);
}

// PostgreSQL's rows through libpq, when the native path is asked for and
// every column is of a type read here. False leaves the reading to QtSql,
// also for a statement that fails: QtSql runs it again and gives the error
// as it gives every other one (only outside a transaction, so the failure
// aborts none).
bool TrvlSqlCursor::ReadRowsPostgreSQL(const QString& sql, int firstField) {
  PGconn* handle = readPath_ == TrvlSqlReadPath::Native ? PostgreSQLHandle(conn_->Database()) : nullptr;
  if (!handle || inTransaction_) return false;
  PgResult result(PQexec(handle, sql.toUtf8().constData()));
  if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK || !PgReadable(result.get())) return false;
  const PGresult* r = result.get();
  const int fields = PQnfields(r), count = PQntuples(r);
  defs_.clear();
  for (int c = firstField; c < fields; ++c) defs_.push_back(PgFieldDef(r, c));
  ClearRows(firstField > 0);
  gNativeRows += count;
  for (int row = 0; row < count; ++row) {
    int64_t rowId = 0;
    if (firstField > 0) {
      rowId = PackCtid(std::string_view(PQgetvalue(r, row, 0), static_cast<size_t>(PQgetlength(r, row, 0))));
    }
    records_.Begin(rowId);
    for (int c = firstField; c < fields; ++c) AddPgValue(records_, r, row, c);
    rows_.push_back(records_.End());
  }
  nextSerial_ += count;
  return true;
}

void TrvlSqlCursor::FindPrimaryKey(QSqlDatabase db) {
  auto simple = ParseSimpleSelect(sql_);
  if (!simple) return;
  QSqlIndex pk = db.primaryIndex(conn_->IsPostgreSQL() ? simple->tableAsWritten : simple->table);
  if (pk.isEmpty()) return;
  std::vector<size_t> fields;
  for (int i = 0; i < pk.count(); ++i) {
    auto it = std::find_if(defs_.begin(), defs_.end(), [&](const TrvlFieldDef& d) {
      return Q(d.name).compare(pk.fieldName(i), Qt::CaseInsensitive) == 0;
    });
    if (it == defs_.end()) return;  // the key is not among the columns read
    fields.push_back(static_cast<size_t>(it - defs_.begin()));
  }
  keyFields_ = fields;
  keyMode_ = KeyMode::kPrimaryKey;
  table_ = TableOf(db, *simple);
}

void TrvlSqlCursor::ReadDefs(const QSqlRecord& rec, int firstField) {
  defs_.clear();
  for (int i = firstField; i < rec.count(); ++i) {
    QSqlField f = rec.field(i);
    TrvlFieldDef d;
    d.name = f.name().toStdString();
    d.type = FieldTypeOfMetaType(f.metaType().id());
    d.size = f.length() > 0 && d.type == TrvlFieldType::ftWideString ? f.length() : 0;
    d.required = f.requiredStatus() == QSqlField::Required;
    defs_.push_back(d);
  }
}

// `q` has run `sql`. The field definitions always come from QtSql; the rows
// come from SQLite directly when the connection is an SQLite one.
void TrvlSqlCursor::ReadRows(QSqlQuery& q, const QString& sql, int firstField) {
  ReadDefs(q.record(), firstField);
  sqlite3* sqlite = SQLiteHandle(conn_->Database());
  if (sqlite) ApplyDeclaredTypes(sqlite, sql, firstField, defs_);
  const std::vector<bool> booleans = sqlite ? BooleanFields() : std::vector<bool>(Width(), false);
  if (readPath_ == TrvlSqlReadPath::Native && sqlite) {
    q.finish();  // QtSql's statement holds a read lock until it is finished
    ReadRowsNative(sqlite, sql, firstField, booleans);
  } else {
    ReadRowsQt(q, firstField, booleans);
  }
}

// SQLite keeps a boolean as the integer 0 or 1; a column declared BOOLEAN
// gives it as False or True, as a server's boolean column does. Other values
// such a column may hold stay as they are.
std::vector<bool> TrvlSqlCursor::BooleanFields() const {
  std::vector<bool> booleans(Width());
  for (size_t f = 0; f < Width(); ++f) booleans[f] = defs_[f].type == TrvlFieldType::ftBoolean;
  return booleans;
}

void TrvlSqlCursor::ClearRows(bool rowIds) {
  std::deque<Row>().swap(rows_);  // a million rows' worth is given back
  records_.Clear(Width(), rowIds);
  deleted_.clear();
  firstSerial_ = nextSerial_;
}

void TrvlSqlCursor::ReadRowsQt(QSqlQuery& q, int firstField, const std::vector<bool>& booleans) {
  ClearRows(firstField > 0);
  const int n = q.record().count();
  while (q.next()) {
    records_.Begin(firstField > 0 ? RowIdOf(q.value(0)) : 0);
    for (int i = firstField; i < n; ++i) {
      const QVariant v = q.value(i);
      if (booleans[static_cast<size_t>(i - firstField)] && !v.isNull() && v.typeId() == QMetaType::LongLong)
        records_.AddBoolean(v.toLongLong() != 0);
      else
        records_.Add(v);
    }
    rows_.push_back(records_.End());
    ++nextSerial_;
  }
  if (q.lastError().isValid()) throw Exception(SqlErrorText(q.lastError()));
}

void TrvlSqlCursor::ReadRowsNative(sqlite3* handle, const QString& sql, int firstField,
                                   const std::vector<bool>& booleans) {
  ClearRows(firstField > 0);
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
    throw Exception(sqlite3_errmsg(handle));
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  const int n = sqlite3_column_count(raw);
  if (n - firstField != static_cast<int>(defs_.size()))
    throw Exception("The statement's columns changed while it was read");
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    records_.Begin(firstField > 0 ? sqlite3_column_int64(raw, 0) : 0);
    for (int i = firstField; i < n; ++i) AddSQLiteColumn(records_, raw, i, booleans[static_cast<size_t>(i - firstField)]);
    rows_.push_back(records_.End());
  }
  nextSerial_ += static_cast<int64_t>(rows_.size());
  gNativeRows += static_cast<int64_t>(rows_.size());
  if (rc != SQLITE_DONE) {
    std::string message = sqlite3_errmsg(handle);
    ClearRows();
    throw Exception(message);
  }
}

void TrvlSqlCursor::Close() {
  if (!conn_) return;
  NotifyBeforeClose();
  if (state_ != TrvlCursorState::dsBrowse) Cancel();
  if (inTransaction_) Commit();
  defs_.clear();
  ClearRows();
  keyFields_.clear();
  keyMode_ = KeyMode::kNone;
  pos_ = -1;
  eof_ = bof_ = true;
  state_ = TrvlCursorState::dsInactive;
  ReleaseConnection();
  NotifyDataChange();
}
}  // namespace rvlsqlcursor

using rvlsqlcursor::Q;
using rvlsqlcursor::TrvlSqlCursor;
using rvlsqlcursor::gNativeRows;

std::unique_ptr<TrvlRecordCursor> CreateSqlCursor(const TrvlConnectionSettings& settings,
                                                  const std::string& selectStatement, TrvlSqlReadPath readPath,
                                                  const std::vector<std::string>& openStatements) {
  return std::make_unique<TrvlSqlCursor>(settings, selectStatement, readPath, openStatements);
}

std::unique_ptr<TrvlRecordCursor> CreateSqlCursor(const std::string& connectionString,
                                                  const std::string& selectStatement, TrvlSqlReadPath readPath,
                                                  const std::vector<std::string>& openStatements) {
  return CreateSqlCursor(ParseConnectionString(connectionString), selectStatement, readPath, openStatements);
}

int64_t SqlRowsReadNatively() { return gNativeRows.load(); }

std::vector<std::string> SqlTableNames(const TrvlConnectionSettings& settings) {
  TrvlSqlConnection conn(settings);
  std::vector<std::string> names;
  const QSqlDatabase db = conn.Database();
  for (QSql::TableType kind : {QSql::Tables, QSql::Views})
    for (const QString& t : db.tables(kind))
      if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) names.push_back(t.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

void RunSqlStatements(const TrvlConnectionSettings& settings, const std::vector<std::string>& statements) {
  TrvlSqlConnection conn(settings);
  QSqlDatabase db = conn.Database();
  for (const auto& st : statements) {
    QSqlQuery q(db);
    if (!q.exec(Q(st))) throw Exception(SqlErrorText(q.lastError()));
  }
}
