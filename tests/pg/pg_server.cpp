#include "pg_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace lumeno_test {
namespace {
namespace fs = std::filesystem;

// The folder of initdb and postgres: $LUMENO_PG_BINDIR, else the newest
// /usr/lib/postgresql/<version>/bin (Debian keeps them off the PATH).
std::string FindBinFolder() {
  if (const char* env = std::getenv("LUMENO_PG_BINDIR"); env && *env) return env;
  std::string best;
  int bestVersion = -1;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    std::string name = e.path().filename().string();
    char* end = nullptr;
    long v = std::strtol(name.c_str(), &end, 10);
    fs::path bin = e.path() / "bin";
    if (*end || v <= bestVersion || access((bin / "initdb").c_str(), X_OK) != 0 ||
        access((bin / "postgres").c_str(), X_OK) != 0)
      continue;
    bestVersion = static_cast<int>(v);
    best = bin.string();
  }
  return best;
}

// Who runs initdb and the postmaster: this user, or when that is root
// (which PostgreSQL refuses) "postgres", else "nobody".
struct Account {
  bool change = false;
  uid_t uid = 0;
  gid_t gid = 0;
};

Account ServerAccount() {
  Account a;
  if (geteuid() != 0) return a;
  for (const char* name : {"postgres", "nobody"}) {
    if (const passwd* pw = getpwnam(name)) {
      a.change = true;
      a.uid = pw->pw_uid;
      a.gid = pw->pw_gid;
      return a;
    }
  }
  throw std::runtime_error("running as root, and there is neither a user postgres nor nobody to run PostgreSQL as");
}

void ChownTree(const fs::path& root, const Account& a) {
  if (!a.change) return;
  if (lchown(root.c_str(), a.uid, a.gid) != 0) throw std::runtime_error("chown " + root.string() + " failed");
  if (!fs::is_directory(root)) return;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (lchown(e.path().c_str(), a.uid, a.gid) != 0) throw std::runtime_error("chown " + e.path().string() + " failed");
}

std::string Tail(const std::string& file) {
  std::ifstream in(file);
  std::stringstream all;
  all << in.rdbuf();
  std::string s = all.str();
  return s.size() > 3000 ? "..." + s.substr(s.size() - 3000) : s;
}

// Starts a program with its output appended to `log`, as `account`. With
// `dieWithParent` the kernel sends it SIGQUIT (PostgreSQL's immediate
// shutdown) when this thread ends, so a crashed test leaves no server.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, const Account& account,
            bool dieWithParent) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot write " + log);
  pid_t pid = fork();
  if (pid < 0) {
    close(out);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    if (account.change) {
      if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0) _exit(126);
    }
    // After the change of user: a change of credentials clears the signal.
    if (dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A cluster made by initdb once per build folder and copied for every
// server: initdb takes over a second, a copy a fraction of that. initdb runs
// in a temporary folder (the server's user may not reach the build folder,
// say a clone under /root); the result is copied into a folder of its own
// beside the template and renamed into place, so a half-made template is
// never used, also when test processes race to make it.
fs::path Template(const std::string& bin, const Account& account) {
  fs::path root = fs::path(LUMENO_BINARY_DIR) / "pg-template";
  std::string version = fs::path(bin).parent_path().filename().string();
  fs::path done = root / version;
  if (fs::exists(done / "data" / "PG_VERSION")) return done;
  std::string scratch = (fs::temp_directory_path() / "lumeno-pg-initdb.XXXXXX").string();
  if (!mkdtemp(scratch.data())) throw std::runtime_error("cannot make a temporary folder");
  struct Remove {
    std::string folder;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } removeScratch{scratch};
  ChownTree(scratch, account);
  std::string log = scratch + "/initdb.log";
  pid_t pid = Spawn({bin + "/initdb", "-D", scratch + "/data", "-U", "lumeno", "--auth=trust", "-E", "UTF8",
                     "--no-locale", "--no-sync"},
                    log, account, false);
  if (int rc = WaitFor(pid); rc != 0) throw std::runtime_error("initdb failed (" + std::to_string(rc) + "):\n" + Tail(log));
  fs::create_directories(root);
  std::string pattern = (root / (version + ".tmpXXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + root.string());
  fs::path work(pattern);
  fs::copy(scratch + "/data", work / "data", fs::copy_options::recursive);
  std::error_code ec;
  fs::rename(work, done, ec);
  if (ec) fs::remove_all(work);  // another process was quicker: use its template
  return done;
}

// The postmaster writes "ready" as the eighth line of postmaster.pid once it
// accepts connections.
bool Ready(const fs::path& data) {
  std::ifstream in(data / "postmaster.pid");
  std::string line;
  for (int i = 0; i < 8 && std::getline(in, line); ++i) {
  }
  return line.rfind("ready", 0) == 0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// One short QtSql connection of the helper's own.
template <typename Work>
auto WithConnection(const std::string& socket, const std::string& database, Work work) {
  static std::atomic<int> counter{0};
  QString name = QStringLiteral("pg-test-helper-%1").arg(++counter);
  struct Remove {
    QString name;
    ~Remove() { QSqlDatabase::removeDatabase(name); }
  } remove{name};
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
  db.setHostName(Q(socket));
  db.setPort(TPgServer::kPort);
  db.setDatabaseName(Q(database));
  db.setUserName(QStringLiteral("lumeno"));
  if (!db.open()) throw std::runtime_error("test server: " + db.lastError().text().toStdString());
  return work(db);
}

std::unique_ptr<TPgServer>& Instance() {
  static std::unique_ptr<TPgServer> server;
  return server;
}
}  // namespace

std::string TPgServer::BinFolder() { return FindBinFolder(); }

std::string TPgServer::Unavailable() {
  if (FindBinFolder().empty())
    return "PostgreSQL's server programs (Debian package postgresql) are not installed: "
           "no private server for the PostgreSQL cases (./test installs them)";
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
    return "QtSql's PostgreSQL driver (Debian package libqt6sql6-psql) is not installed (./test installs it)";
  return {};
}

TPgServer* TPgServer::Get() {
  auto& server = Instance();
  if (server) return server.get();
  if (!Unavailable().empty()) return nullptr;
  server.reset(new TPgServer());
  try {
    server->Start();
  } catch (...) {
    server.reset();
    throw;
  }
  return server.get();
}

void TPgServer::Start() {
  const std::string bin = FindBinFolder();
  const Account account = ServerAccount();
  fs::path tmpl = Template(bin, account);
  std::string pattern = (fs::temp_directory_path() / "lumeno-pg.XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  folder_ = pattern;
  fs::path data = fs::path(folder_) / "data";
  fs::copy(tmpl / "data", data, fs::copy_options::recursive);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
  // The socket folder is reachable by this process; the data only by the server.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::replace);
  ChownTree(folder_, account);
  std::string log = folder_ + "/server.log";
  pid_ = Spawn({bin + "/postgres", "-D", data.string(), "-k", folder_, "-p", std::to_string(kPort), "-c",
                "listen_addresses=", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                "full_page_writes=off", "-c", "max_connections=40"},
               log, account, true);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Ready(data)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the PostgreSQL test server stopped at start:\n" + Tail(log));
    }
    if (std::chrono::steady_clock::now() > until)
      throw std::runtime_error("the PostgreSQL test server did not start within 60 s:\n" + Tail(log));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TPgServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGINT);  // fast shutdown: open connections are ended
    WaitFor(pid_);
    pid_ = -1;
  }
  if (!folder_.empty() && !std::getenv("KEEP_PG_DIR")) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
}

TPgServer::~TPgServer() { Stop(); }

std::string TPgServer::NewDatabase() {
  // Appended, not "t" + to_string(...): GCC 12 warns falsely (-Wrestrict) on that.
  std::string name = "t";
  name += std::to_string(++databases_);
  Exec("postgres", "CREATE DATABASE " + name);
  return name;
}

std::string TPgServer::ConnectionString(const std::string& database) const {
  return "Provider=QPSQL;Host=" + folder_ + ";Port=" + std::to_string(kPort) + ";Database=" + database +
         ";User ID=lumeno";
}

void TPgServer::Exec(const std::string& database, const std::string& sql) const {
  WithConnection(folder_, database, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(Q(sql))) throw std::runtime_error(sql + ": " + q.lastError().text().toStdString());
    return 0;
  });
}

std::vector<std::string> TPgServer::Column(const std::string& database, const std::string& sql) const {
  return WithConnection(folder_, database, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(Q(sql))) throw std::runtime_error(sql + ": " + q.lastError().text().toStdString());
    std::vector<std::string> out;
    while (q.next()) out.push_back(q.value(0).toString().toStdString());
    return out;
  });
}

}  // namespace lumeno_test
