/*
 * Gives each test a fresh database of one back end and runs statements on it behind the code under
 * test. For SQLite the constructor picks a file in a new temporary folder, and each Exec or Column
 * opens its own short QSQLITE connection. For PostgreSQL it takes a new database on this process's
 * server, and later calls forward there. ConnectionString, Exec and Column dereference
 * TPgServer::Get() unchecked, so they are only for an Available() database.
 */
#include "test_database.h"

#include <stdlib.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "pg_server.h"

namespace lumeno_test {
namespace {
// Runs `work` on a short QtSql connection to an SQLite file.
template <typename Work>
auto WithSQLite(const std::string& file, Work work) {
  static std::atomic<int> counter{0};
  QString name = QStringLiteral("sqlite-test-helper-%1").arg(++counter);
  // Declared before db, so db is destroyed first and removeDatabase runs after the last handle is
  // gone.
  struct Remove {
    QString name;
    ~Remove() { QSqlDatabase::removeDatabase(name); }
  } remove{name};
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(QString::fromStdString(file));
  if (!db.open()) throw std::runtime_error(file + ": " + db.lastError().text().toStdString());
  return work(db);
}
}  // namespace

const char* BackendName(TBackend b) { return b == TBackend::SQLite ? "SQLite" : "PostgreSQL"; }

TTestDatabase::TTestDatabase(TBackend backend) : backend_(backend) {
  if (backend_ == TBackend::SQLite) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumeno-db.XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    // The file is not made here; SQLite creates it on the first open.
    file_ = folder_ + "/zhengshu.mdb";
    return;
  }
  TPgServer* server = TPgServer::Get();
  // Null only when PostgreSQL or its driver is missing; a failed start throws from Get instead.
  if (!server) {
    unavailable_ = TPgServer::Unavailable();
    return;
  }
  database_ = server->NewDatabase();
}

TTestDatabase::~TTestDatabase() {
  // Only SQLite sets folder_; the PostgreSQL database is not dropped here.
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

std::string TTestDatabase::ConnectionString() const {
  if (backend_ == TBackend::SQLite) return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file_;
  return TPgServer::Get()->ConnectionString(database_);
}

void TTestDatabase::Exec(const std::string& sql) const {
  if (backend_ == TBackend::PostgreSQL) return TPgServer::Get()->Exec(database_, sql);
  WithSQLite(file_, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromStdString(sql))) throw std::runtime_error(sql + ": " + q.lastError().text().toStdString());
    return 0;
  });
}

void TTestDatabase::ExecAll(const std::vector<std::string>& statements) const {
  // Each statement gets its own connection; the first failure throws and leaves the rest unrun.
  for (const auto& s : statements) Exec(s);
}

std::vector<std::string> TTestDatabase::Column(const std::string& sql) const {
  if (backend_ == TBackend::PostgreSQL) return TPgServer::Get()->Column(database_, sql);
  return WithSQLite(file_, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QString::fromStdString(sql))) throw std::runtime_error(sql + ": " + q.lastError().text().toStdString());
    std::vector<std::string> out;
    while (q.next()) out.push_back(q.value(0).toString().toStdString());
    return out;
  });
}

}  // namespace lumeno_test
