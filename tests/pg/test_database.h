#pragma once
// A fresh, empty database of one back end for one test: an SQLite file in a
// temporary folder, or a new database on this process's private PostgreSQL
// server (pg_server.h). Tests that must behave alike on both back ends run
// as one table of cases over TBackend.
#include <memory>
#include <string>
#include <vector>

namespace lumeno_test {

enum class TBackend { SQLite, PostgreSQL };
inline const TBackend kBothBackends[] = {TBackend::SQLite, TBackend::PostgreSQL};
const char* BackendName(TBackend b);

class TTestDatabase {
 public:
  // Without a PostgreSQL server on this machine the database is not
  // Available() and Unavailable() says why (the test skips).
  explicit TTestDatabase(TBackend backend);
  ~TTestDatabase();
  TTestDatabase(const TTestDatabase&) = delete;
  TTestDatabase& operator=(const TTestDatabase&) = delete;

  TBackend Backend() const { return backend_; }
  bool Available() const { return unavailable_.empty(); }
  const std::string& Unavailable() const { return unavailable_; }
  // What the code under test connects with.
  std::string ConnectionString() const;
  // The SQLite file (SQLite only; it exists once something was executed).
  const std::string& File() const { return file_; }

  // Statements and queries behind the back of the code under test.
  void Exec(const std::string& sql) const;
  void ExecAll(const std::vector<std::string>& statements) const;
  std::vector<std::string> Column(const std::string& sql) const;

 private:
  TBackend backend_;
  std::string unavailable_;
  std::string folder_, file_;  // SQLite
  std::string database_;       // PostgreSQL
};

}  // namespace lumeno_test

// Declares `var`, a fresh database of `backend`, or skips the test.
#define LUMENO_DATABASE_OR_SKIP(var, backend)             \
  ::lumeno_test::TTestDatabase var(backend);              \
  if (!var.Available()) GTEST_SKIP() << var.Unavailable()
