#pragma once
// The record cursor on QtSql. One cursor holds its own connection, made from a
// connection string (see rvlConnectionString.h), and one SELECT statement.
//
// Records are addressed for deletes and updates by a key: SQLite's row id when
// the statement reads one SQLite table, otherwise the table's primary key as
// the driver reports it; a PostgreSQL table without a primary key by its row
// address (ctid). A statement without such a key gives a cursor whose
// records can be read and appended but not changed or deleted. A change that
// finds its record gone (deleted or changed by someone else since the cursor
// read it) raises "Row cannot be located ...".
//
// Connecting to a server waits at most the connection string's Connect
// Timeout; a failure names the server and gives its reason.
//
// For SQLite the database file must exist: opening never creates it. A file
// that is not an SQLite database is refused with a message saying so.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rvlConnectionString.h"
#include "rvlRecordCursor.h"

// How the rows are read when the cursor opens: by default through SQLite's
// or PostgreSQL's own client interface on the very connection QtSql opened
// (QtSql's per-row cost is several times theirs); `QtSql` reads them through
// QtSql as every other driver does. Both give the same values and types.
enum class TrvlSqlReadPath { Native, QtSql };

// Rows read through SQLite's or libpq's own interface in this process, so
// tests and benchmarks can tell which read path a cursor took.
int64_t SqlRowsReadNatively();

// `openStatements` run on the cursor's connection each time it opens, before
// the SELECT (the name table is created there when a server lacks it).
std::unique_ptr<TrvlRecordCursor> CreateSqlCursor(const TrvlConnectionSettings& settings,
                                                  const std::string& selectStatement,
                                                  TrvlSqlReadPath readPath = TrvlSqlReadPath::Native,
                                                  const std::vector<std::string>& openStatements = {});
std::unique_ptr<TrvlRecordCursor> CreateSqlCursor(const std::string& connectionString,
                                                  const std::string& selectStatement,
                                                  TrvlSqlReadPath readPath = TrvlSqlReadPath::Native,
                                                  const std::vector<std::string>& openStatements = {});

// The tables and views of a database, sorted; the system's own tables of
// the database (SQLite's sqlite_*) are left out. Raises when the database
// cannot be opened.
std::vector<std::string> SqlTableNames(const TrvlConnectionSettings& settings);

// Runs statements on a connection of their own (one transaction each).
void RunSqlStatements(const TrvlConnectionSettings& settings, const std::vector<std::string>& statements);

// Creates a new SQLite database file and runs the statements in it. The file
// appears complete or not at all; an existing file is never replaced (raises).
void CreateSQLiteDatabase(const std::string& fileName, const std::vector<std::string>& statements);

// Checks that a file can be opened as an SQLite database: it exists, and it is
// an SQLite file (an empty file counts as one). Raises with a message naming
// the file otherwise; an Access (Jet/ACE) file gets its own message.
void CheckSQLiteFile(const std::string& fileName);
