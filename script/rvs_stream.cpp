#include "rvs_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rvs_exception.h"
#include "rvs_tempfile.h"

namespace {
std::string SystemReason(const std::string& fileName) {
  return std::string(std::strerror(errno)) + ": " + fileName;
}
}  // namespace

int64_t TStream::Size() {
  int64_t pos = Position();
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (Read(buffer, count) != count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (Write(buffer, count) != count) throw EStreamError("Stream write error");
}

std::string TStream::ReadRest() {
  std::string out;
  char buf[65536];
  for (;;) {
    int64_t n = Read(buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || pos_ >= Size()) return 0;
  int64_t n = std::min(count, Size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  size_t end = static_cast<size_t>(pos_ + count);
  if (end > data_.size()) data_.resize(end);
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
  pos_ = std::max<int64_t>(0, base + offset);
  return pos_;
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : name_(fileName) {
  const char* m = mode == fmOpenRead ? "rb" : mode == fmCreate ? "w+b" : "r+b";
  f_ = std::fopen(fileName.c_str(), m);
  if (!f_) throw EStreamError(SystemReason(fileName));
  // A folder opens for reading but reads as nothing: say what it is instead.
  struct stat st {};
  if (fstat(fileno(f_), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f_);
    f_ = nullptr;
    throw EStreamError(fileName + " is a folder, not a file");
  }
}

TFileStream::~TFileStream() {
  if (f_) std::fclose(f_);
}

void TFileStream::Close() {
  if (!f_) return;
  bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  if (!ok) throw EStreamError(SystemReason(name_));
}

void TFileStream::Flush() {
  if (f_ && (std::fflush(f_) != 0 || std::ferror(f_))) throw EStreamError(SystemReason(name_));
}

void TFileStream::DropInherited() {
  if (!f_) return;
  // fclose writes out what is buffered and, for a stream that was reading,
  // moves the shared position back to where the stream stood.
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, fileno(f_));
    ::close(null);
  }
  std::fclose(f_);
  f_ = nullptr;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || !f_) return 0;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(count), f_);
  if (n < static_cast<size_t>(count) && std::ferror(f_)) throw EStreamError(SystemReason(name_));
  return static_cast<int64_t>(n);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || !f_) return 0;
  return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), f_));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!f_) return 0;
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  // Always seek: C streams need a positioning call between reads and writes.
  fseeko(f_, offset, whence);
  return ftello(f_);
}

std::string ReadFileBytes(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  return f.ReadRest();
}

void RequireRegularFile(const std::string& fileName) {
  struct stat st {};
  if (stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;  // a missing file says so when opened
  if (S_ISDIR(st.st_mode)) throw EStreamError(fileName + " is a folder, not a file");
  throw EStreamError(fileName + " is not a regular file (a device, a pipe or a socket)");
}

namespace {
// The folder and the file name of a path ("" for the current folder).
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The old target's owner, group and permissions for the new file; a new
// target gets the permissions a new file gets.
void TakeOverPermissions(int fd, const std::string& target) {
  struct stat old {};
  if (stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return;
  }
  mode_t mode = old.st_mode & 07777;
  struct stat now {};
  if (fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
    // The owner only changes for a privileged user; the group for a member.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Another group would get the old group's rights: it gets none.
      mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    }
  }
  fchmod(fd, mode);
}

void SyncFolder(const std::string& folder) {
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
}  // namespace

TSafeFile::TSafeFile(const std::string& target) : target_(target) {
  std::string folder, name;
  SplitPath(target, folder, name);
  RemoveStaleTempFiles(folder, name + ".tmp");
  // Private while it is written; it takes its final permissions at Commit.
  temp_ = std::make_unique<TTempFile>(target + ".tmpXXXXXX");
}

TSafeFile::~TSafeFile() = default;

const std::string& TSafeFile::TempName() const { return temp_->Name(); }

void TSafeFile::Commit() {
  // The data reaches the disk before the name does, so a crash right after
  // the rename never leaves an empty file in place of the old one.
  TakeOverPermissions(temp_->Fd(), target_);
  if (!temp_->Sync()) throw EStreamError(SystemReason(target_));
  if (std::rename(temp_->Name().c_str(), target_.c_str()) != 0) throw EStreamError(SystemReason(target_));
  temp_->Release();
  std::string folder, name;
  SplitPath(target_, folder, name);
  SyncFolder(folder);
}

void SaveFileSafely(const std::string& target, const std::function<void(TStream&)>& write) {
  TSafeFile safe(target);
  TFileStream f(safe.TempName(), TFileStream::fmCreate);
  write(f);
  f.Close();
  safe.Commit();
}
