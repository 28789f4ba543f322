#include "rvlSqlCursor.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

#include <algorithm>
#include <deque>
#include <atomic>
#include <string_view>
#include <map>
#include <optional>

#include "rvlPgValue.h"
#include "rvlSqlDatabase.h"
#include "rvlSqlValue.h"
#include "rvs_exception.h"

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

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

std::optional<SimpleSelect> ParseSimpleSelect(const QString& sql) {
  static const QRegularExpression re(
      QStringLiteral(R"re(^\s*select\s+(?!distinct\b)(.+?)\s+from\s+("[^"]+"|\[[^\]]+\]|`[^`]+`|[^\s,;()"\[`]+)\s*)re"
                     R"re(((?:where|order\s+by|limit)\b.*?)?\s*;?\s*$)re"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression compound(QStringLiteral(R"(\b(union|intersect|except|group\s+by)\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(sql);
  if (!m.hasMatch()) return std::nullopt;
  SimpleSelect s{m.captured(1), m.captured(2), m.captured(2), m.captured(3)};
  if (s.tail.contains(compound)) return std::nullopt;
  if (s.table.size() >= 2 && (s.table[0] == '"' || s.table[0] == '[' || s.table[0] == '`'))
    s.table = s.table.mid(1, s.table.size() - 2);
  return s;
}

// How a record is found again for a change: SQLite's row id, PostgreSQL's
// row address (ctid, a block and an item number), or the primary key.
enum class KeyMode { kNone, kRowId, kCtid, kPrimaryKey };

std::atomic<int64_t> gNativeRows{0};

// A PostgreSQL row address "(block,item)" packed into one integer, block
// above item (an item number is below 2^16), and back.
// ctid = "(" digits "," digits ")"; read by hand, it is read once per row.
int64_t PackCtid(std::string_view text) {
  int64_t part[2] = {0, 0};
  int k = 0, digits = 0;
  bool ok = text.size() >= 5 && text.front() == '(' && text.back() == ')';
  for (size_t i = 1; ok && i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == ',' && k == 0 && digits > 0) {
      k = 1;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 10) {
      part[k] = part[k] * 10 + (c - '0');
      ++digits;
    } else {
      ok = false;
    }
  }
  if (!ok || k != 1 || digits == 0 || part[1] > 0xFFFF)
    throw Exception("Unexpected row address \"" + std::string(text) + "\"");
  return (part[0] << 16) | part[1];
}

QString CtidText(int64_t packed) {
  return QStringLiteral("(%1,%2)").arg(packed >> 16).arg(packed & 0xFFFF);
}

// The sqlite3 connection behind a QSQLITE database, or null for any other
// driver. QtSql's SQLite plugin and this library link the same system SQLite,
// so the handle may be used with SQLite's own functions.
sqlite3* SQLiteHandle(const QSqlDatabase& db) {
  if (!db.driver() || db.driverName() != QLatin1String("QSQLITE")) return nullptr;
  QVariant v = db.driver()->handle();
  if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
  return *static_cast<sqlite3* const*>(v.constData());
}

// A column of the current row as QtSql's SQLite driver gives it, decided by
// the value's storage class: integers as qlonglong, reals as double, texts as
// QString, blobs as QByteArray and NULL as a null QString; the texts are kept
// as the UTF-8 SQLite holds. An integer in a boolean column is a boolean (see
// BooleanFields).
void AddSQLiteColumn(TrvlSqlRecords& out, sqlite3_stmt* st, int i, bool boolean) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: {
      const int64_t v = sqlite3_column_int64(st, i);
      if (boolean) out.AddBoolean(v != 0);
      else out.AddInteger(v);
      return;
    }
    case SQLITE_FLOAT: out.AddReal(sqlite3_column_double(st, i)); return;
    case SQLITE_BLOB: {
      const char* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
      out.AddBlob(bytes, static_cast<size_t>(sqlite3_column_bytes(st, i)));
      return;
    }
    case SQLITE_NULL: out.AddNull(); return;
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      out.AddText(text, static_cast<size_t>(sqlite3_column_bytes(st, i)));
      return;
    }
  }
}

// QtSql's SQLite driver knows the declared types INTEGER, INT, REAL, FLOAT,
// DOUBLE, NUMERIC..., BLOB and BOOLEAN; anything else it calls text. Those
// columns get their type by SQLite's own affinity rules from the declared
// type instead ("BIGINT" an integer, "DOUBLE PRECISION" a float), and a
// declared text length ("VARCHAR(20)") becomes the field's size, so a table
// declared alike reads alike on SQLite and on a server.
void ApplyDeclaredTypes(sqlite3* handle, const QString& sql, int firstField, std::vector<TrvlFieldDef>& defs) {
  const QByteArray text = sql.toUtf8();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) return;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
  static const QRegularExpression length(QStringLiteral(R"(\(\s*(\d+)\s*\))"));
  for (size_t i = 0; i < defs.size() && static_cast<int>(i) + firstField < sqlite3_column_count(raw); ++i) {
    const char* declared = sqlite3_column_decltype(raw, static_cast<int>(i) + firstField);
    if (!declared || defs[i].type != TrvlFieldType::ftWideString) continue;
    const QString d = QString::fromUtf8(declared).toUpper();
    if (d.contains(QLatin1String("INT"))) {
      bool small = d.contains(QLatin1String("SMALLINT")) || d.contains(QLatin1String("TINYINT")) ||
                   d.contains(QLatin1String("MEDIUMINT")) || d == QLatin1String("INT2") || d == QLatin1String("INT4");
      defs[i].type = small ? TrvlFieldType::ftInteger : TrvlFieldType::ftLargeint;
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
               d.contains(QLatin1String("TEXT"))) {
      auto m = length.match(d);
      if (m.hasMatch()) defs[i].size = std::min(m.captured(1).toInt(), 1 << 20);
    } else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
               d.contains(QLatin1String("DOUB")) || d.startsWith(QLatin1String("DECIMAL"))) {
      defs[i].type = TrvlFieldType::ftFloat;
    }
  }
}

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
  if (state_ == TrvlCursorState::dsInsert) return static_cast<int64_t>(rows_.size()) + 1;
  return pos_ + 1;
}

void TrvlSqlCursor::SetRecNo(int64_t recNo) {
  CheckBrowse();
  if (recNo < 1 || recNo > static_cast<int64_t>(rows_.size()))
    throw Exception("Record number " + std::to_string(recNo) + " out of range");
  pos_ = recNo - 1;
  eof_ = bof_ = false;
  NotifyDataChange();
}

TrvlBookmark TrvlSqlCursor::GetBookmark() const {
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
    if (deleted_[mid] - firstSerial_ - static_cast<int64_t>(mid) <= static_cast<int64_t>(index)) low = mid + 1;
    else high = mid;
  }
  return firstSerial_ + static_cast<int64_t>(index + low);
}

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
  if (a.id == b.id) return 0;
  return a.id < b.id ? -1 : 1;
}

Variant TrvlSqlCursor::CurrentValue(size_t field) const {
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

void TrvlSqlCursor::Append() {
  CheckBrowse();
  buffer_.assign(Width(), TrvlSqlValue::FromQVariant(QVariant()));
  changed_.assign(defs_.size(), false);
  state_ = TrvlCursorState::dsInsert;
  NotifyDataChange();
}

void TrvlSqlCursor::Edit() {
  CheckActive();
  if (state_ != TrvlCursorState::dsBrowse) return;
  if (pos_ < 0) throw Exception("Cannot perform this operation on an empty dataset");
  CheckUpdatable();
  const Row row = rows_[static_cast<size_t>(pos_)];
  buffer_.clear();
  for (size_t i = 0; i < Width(); ++i) buffer_.push_back(records_.ToValue(Value(row, i)));
  changed_.assign(defs_.size(), false);
  state_ = TrvlCursorState::dsEdit;
}

void TrvlSqlCursor::SetFieldValue(const std::string& name, const Variant& value) {
  size_t i = FieldIndex(name);
  if (state_ != TrvlCursorState::dsInsert && state_ != TrvlCursorState::dsEdit)
    throw Exception("Dataset not in edit or insert mode");
  buffer_[i] = TrvlSqlValue::FromQVariant(VariantToQVariant(value));
  changed_[i] = true;
}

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
  NotifyDataChange();
}

Row TrvlSqlCursor::PackBuffer(int64_t rowId) {
  records_.Begin(rowId);
  for (const TrvlSqlValue& v : buffer_) records_.Add(v);
  return records_.End();
}

void TrvlSqlCursor::PostInsert() {
  if (table_.isEmpty()) {
    // Rows without a key can still be appended to the one table read.
    auto simple = ParseSimpleSelect(sql_);
    if (!simple) throw Exception("\"" + sql_.toStdString() + "\" reads no single table to append to");
    table_ = TableOf(conn_->Database(), *simple);
  }
  std::string columns;
  columns.reserve(changed_.size());
  for (bool c : changed_) columns.push_back(c ? '1' : '0');
  int64_t rowId = 0;
  int64_t nativeRowId = 0;
  if (InsertNatively(columns, nativeRowId)) {
    rowId = keyMode_ == KeyMode::kRowId ? nativeRowId : 0;
    if (keyMode_ == KeyMode::kPrimaryKey && keyFields_.size() == 1 && !changed_[keyFields_[0]])
      buffer_[keyFields_[0]] = TrvlSqlValue::Integer(nativeRowId);
  } else {
    InsertThroughQtSql(columns, rowId);
  }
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
    q.finish();
  } else {
    QVariant id = q.lastInsertId();
    rowId = keyMode_ == KeyMode::kRowId ? id.toLongLong() : 0;
    if (keyMode_ == KeyMode::kPrimaryKey && keyFields_.size() == 1 && !changed_[keyFields_[0]] && id.isValid())
      buffer_[keyFields_[0]] = TrvlSqlValue::FromQVariant(id);
  }
}

bool TrvlSqlCursor::InsertNatively(const std::string& columns, int64_t& rowId) {
  if (conn_->IsPostgreSQL()) return false;
  sqlite3* handle = SQLiteHandle(conn_->Database());
  if (!handle) return false;
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i] && !buffer_[i].BindsToSQLite()) return false;
  auto found = nativeInserts_.find(columns);
  if (found == nativeInserts_.end()) {
    const QByteArray sql = InsertStatement().toUtf8();
    sqlite3_stmt* raw = nullptr;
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
  for (size_t i = 0; i < defs_.size(); ++i)
    if (changed_[i]) sets << drv->escapeIdentifier(Q(defs_[i].name), QSqlDriver::FieldName) + QStringLiteral(" = ?");
  Row& current = rows_[static_cast<size_t>(pos_)];
  int64_t rowId = records_.RowId(current);
  if (!sets.isEmpty()) {
    QString returning = keyMode_ == KeyMode::kCtid ? Returning() : QString();
    QSqlQuery& q = Prepared(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(table_, sets.join(QStringLiteral(", ")), KeyCondition()) +
                            returning);
    for (size_t i = 0; i < defs_.size(); ++i)
      if (changed_[i]) q.addBindValue(buffer_[i].ToQVariant());
    BindKey(q, current);  // the key as it was read, before this change
    Exec(q);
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
  buffer_.clear();
  state_ = TrvlCursorState::dsBrowse;
  NotifyDataChange();
}

void TrvlSqlCursor::Delete() {
  CheckActive();
  if (state_ == TrvlCursorState::dsInsert) {
    Cancel();
    return;
  }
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
  deleted_.insert(std::lower_bound(deleted_.begin(), deleted_.end(), serial), serial);
  rows_.erase(rows_.begin() + pos_);
  if (pos_ >= static_cast<int64_t>(rows_.size())) pos_ = static_cast<int64_t>(rows_.size()) - 1;
  eof_ = bof_ = rows_.empty();
  NotifyDataChange();
}

void TrvlSqlCursor::StartTransaction() {
  CheckActive();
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
  inTransaction_ = false;
  if (state_ != TrvlCursorState::dsBrowse) Cancel();
  if (!db.rollback()) throw Exception(SqlErrorText(db.lastError()));
  // The rows in hand hold what was undone: read them again.
  insertByColumns_.clear();
  deleteQuery_ = nullptr;
  prepared_.clear();
  ClearRows();
  ReadAll(db);
  pos_ = rows_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = rows_.empty();
  NotifyDataChange();
}
}  // namespace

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
