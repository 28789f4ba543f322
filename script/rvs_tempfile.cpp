#include "rvs_tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "rvs_exception.h"

namespace {

// The signal handler's table. A slot is free (0), being filled or emptied
// (1), or names a file to remove (2); the handler reads only slots in state
// 2, so it never sees half a name. Fixed storage: the handler may not
// allocate, and a lock-free atomic is safe to read in it.
constexpr int kSlots = 64;
constexpr size_t kPathMax = 4096;
struct Slot {
  std::atomic<int> state{0};
  char path[kPathMax];
};
Slot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int Claim(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!gSlots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].state.store(2);
    return i;
  }
  return -1;  // more files at once than slots: such a file is only removed on the normal paths
}

void Free(int slot) {
  if (slot < 0) return;
  gSlots[slot].state.store(1);
  gSlots[slot].path[0] = '\0';
  gSlots[slot].state.store(0);
}

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempFilesAndDie(int sig) {
  for (Slot& s : gSlots)
    if (s.state.load() == 2) unlink(s.path);
  // Die of the same signal, so the parent sees how the run ended.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

bool MkstempChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

TTempFile::TTempFile(std::string pattern) : name_(std::move(pattern)) {
  fd_ = mkostemp(name_.data(), O_CLOEXEC);
  if (fd_ < 0) throw EStreamError(std::string(std::strerror(errno)) + ": " + name_);
  // The lock tells RemoveStaleTempFiles of other runs that the file is in use.
  flock(fd_, LOCK_EX | LOCK_NB);
  slot_ = Claim(name_);
}

TTempFile::~TTempFile() {
  if (fd_ < 0) return;
  unlink(name_.c_str());
  Free(slot_);
  close(fd_);
}

bool TTempFile::Sync() const { return fd_ >= 0 && fsync(fd_) == 0; }

void TTempFile::Release() {
  if (fd_ < 0) return;
  Free(slot_);
  slot_ = -1;
  close(fd_);
  fd_ = -1;
}

void InstallTempFileCleanup() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int sig : kSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = RemoveTempFilesAndDie;
    sigemptyset(&act.sa_mask);
    for (int other : kSignals) sigaddset(&act.sa_mask, other);  // one cleanup at a time
    sigaction(sig, &act, nullptr);
  }
}

int RemoveStaleTempFiles(const std::string& folder, const std::string& prefix, int minAgeSeconds) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  const std::string base = folder.empty() ? std::string() : folder + "/";
  const time_t now = std::time(nullptr);
  int removed = 0;
  while (const dirent* e = readdir(dir)) {
    const size_t n = std::strlen(e->d_name);
    if (n != prefix.size() + 6 || std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    bool pattern = true;
    for (size_t i = prefix.size(); i < n; ++i) pattern = pattern && MkstempChar(e->d_name[i]);
    if (!pattern) continue;
    const std::string path = base + e->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A file of someone else, a young one (its maker may not hold the lock
    // yet) or one whose lock is held stays.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && now - st.st_mtime >= minAgeSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat again {};
      // Still the same file under that name.
      if (lstat(path.c_str(), &again) == 0 && again.st_ino == st.st_ino && again.st_dev == st.st_dev &&
          unlink(path.c_str()) == 0)
        ++removed;
    }
    close(fd);
  }
  closedir(dir);
  return removed;
}
