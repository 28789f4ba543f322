#pragma once
// Inside the platform library only: QtSql connections and value conversions
// shared by the SQL record cursor and the database creation.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <string>

#include "rvlConnectionString.h"
#include "rvlRecordCursor.h"

// Owns one named QtSql connection and removes it when destroyed.
class TrvlSqlConnection {
 public:
  // Opens the connection; raises with the driver's message. For SQLite the
  // file is checked first (CheckSQLiteFile).
  explicit TrvlSqlConnection(const TrvlConnectionSettings& settings);
  ~TrvlSqlConnection();
  TrvlSqlConnection(const TrvlSqlConnection&) = delete;
  TrvlSqlConnection& operator=(const TrvlSqlConnection&) = delete;

  QSqlDatabase Database() const { return QSqlDatabase::database(name_, false); }
  bool IsSQLite() const { return sqlite_; }
  bool IsPostgreSQL() const { return postgres_; }

 private:
  QString name_;
  bool sqlite_ = false;
  bool postgres_ = false;
};

// The message of a failed database operation.
std::string SqlErrorText(const QSqlError& error);

Variant QVariantToVariant(const QVariant& v);
QVariant VariantToQVariant(const Variant& v);
TrvlFieldType FieldTypeOfMetaType(int metaTypeId);
// The text a user sees for a value: dates in the user's short date form,
// numbers in the general form.
std::string DisplayTextOf(const QVariant& v, TrvlFieldType type);
