#pragma once
// Connection strings of record cursors, in the "Key=Value;Key=Value" form:
//
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=zhengshu.mdb;Persist Security Info=False
//
// The Jet and ACE providers (and "SQLite", or no provider) mean the embedded
// SQLite database; a provider or `Driver` naming a QtSql driver ("QPSQL",
// "QODBC", "QMYSQL", ...) means that driver. `Data Source` (or `Database`)
// names the database: for SQLite a file, relative to the current folder.
// `Host`/`Server`, `Port`, `User ID`/`UID`, `Password`/`PWD` and
// `Connect Options` go to the driver as they are; other keys are ignored.
// `Connect Timeout` (also `Connection Timeout`, `Timeout`) is how many
// seconds a server may take to accept the connection (1 to 3600, 15 when not
// given): a server that never answers is given up, never waited for without
// end. SQLite files have no connection to wait for.
#include <string>

struct TrvlConnectionSettings {
  std::string driver = "QSQLITE";
  std::string database;
  std::string host;
  int port = -1;
  std::string user;
  std::string password;
  std::string options;
  int connectTimeout = kDefaultConnectTimeout;  // seconds

  static constexpr int kDefaultConnectTimeout = 15;
  static constexpr int kMaxConnectTimeout = 3600;

  bool IsSQLite() const { return driver == "QSQLITE"; }
};

// Raises EConvertError naming the fault for a malformed string or an unknown
// provider.
TrvlConnectionSettings ParseConnectionString(const std::string& text);
