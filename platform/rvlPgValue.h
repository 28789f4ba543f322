#pragma once
// Inside the platform library only: the rows of a PostgreSQL query read
// through libpq on the connection QtSql's QPSQL driver opened, for the SQL
// cursor's native read path. QtSql costs several times libpq's time per row
// (every text becomes a QString and back); here a text goes from libpq's
// buffer into the cursor's packed records (TrvlSqlRecords) as it is.
//
// Every value is the one QPSQL would give for the column (the same QVariant
// type, null and special values included), so both read paths read alike; the
// types whose conversions QPSQL does with its own date and number rules
// (numeric, date, time, timestamp) are left to QtSql: PgReadable is false.
#include <libpq-fe.h>

#include <QSqlDatabase>
#include <memory>

#include "rvlRecordCursor.h"
#include "rvlSqlValue.h"

// The libpq connection behind a QPSQL database, or null for any other driver.
PGconn* PostgreSQLHandle(const QSqlDatabase& db);

struct PgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Whether every column of the result is read here.
bool PgReadable(const PGresult* result);
// The field as QPSQL's record() describes it (name, type, text length).
TrvlFieldDef PgFieldDef(const PGresult* result, int column);
// Appends the value of one column of a row to the record `out` is writing.
void AddPgValue(TrvlSqlRecords& out, const PGresult* result, int row, int column);
