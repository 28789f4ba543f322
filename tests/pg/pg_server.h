#pragma once
// A private PostgreSQL server for the tests that run on both database back
// ends. Each test process starts its own the first time one is asked for:
// a cluster in a temporary folder (copied from one initdb made once per build
// folder), a postmaster listening only on a Unix socket in that folder, and
// trust authentication for the user "lumeno". The server is stopped and its
// folder removed when the process exits; should the process die first, the
// postmaster gets SIGQUIT from the kernel (parent-death signal), so no server
// outlives its tests.
//
// Run as root (CI), initdb and the postmaster run as the user "postgres" (or
// "nobody"), since PostgreSQL refuses to run as root.
//
// Only when PostgreSQL's server programs or QtSql's QPSQL driver are not
// installed is there no server: tests then skip with Unavailable()'s reason.
// A server that is installed and fails to start is a failure (raises with the
// end of its log).
#include <string>
#include <vector>

namespace lumeno_test {

class TPgServer {
 public:
  // The server of this process, started on the first call (from the main
  // thread: the parent-death signal follows the thread that started it).
  // Null when PostgreSQL is not installed.
  static TPgServer* Get();
  static std::string Unavailable();
  // The folder of PostgreSQL's programs (initdb, postgres, psql), "" when none.
  static std::string BinFolder();

  // A new empty database; each test takes one of its own.
  std::string NewDatabase();
  // "Provider=QPSQL;Host=<socket folder>;Port=...;Database=<db>;User ID=lumeno"
  std::string ConnectionString(const std::string& database) const;
  const std::string& SocketFolder() const { return folder_; }
  int Port() const { return kPort; }

  // Statements and queries behind the back of the code under test; each
  // raises with the server's message on failure.
  void Exec(const std::string& database, const std::string& sql) const;
  std::vector<std::string> Column(const std::string& database, const std::string& sql) const;

  ~TPgServer();
  TPgServer(const TPgServer&) = delete;
  TPgServer& operator=(const TPgServer&) = delete;

  static constexpr int kPort = 5432;  // only names the socket file

 private:
  TPgServer() = default;
  void Start();
  void Stop();

  std::string folder_;  // temporary folder: the socket, data/ and the log
  int pid_ = -1;
  int databases_ = 0;
};

}  // namespace lumeno_test

// Skips the test when no PostgreSQL server can be had on this machine.
#define LUMENO_PG_OR_SKIP(var)                                            \
  ::lumeno_test::TPgServer* var = ::lumeno_test::TPgServer::Get();        \
  if (!var) GTEST_SKIP() << ::lumeno_test::TPgServer::Unavailable()
