#include "rvs_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "rvs_exception.h"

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

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || !f_) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), f_));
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

TSafeFile::TSafeFile(const std::string& target) : target_(target), temp_(target + ".tmpXXXXXX") {
  int fd = mkstemp(temp_.data());
  if (fd < 0) throw EStreamError(SystemReason(target));
  // mkstemp makes the file private; give it the permissions a new file gets.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
}

TSafeFile::~TSafeFile() {
  if (!committed_) std::remove(temp_.c_str());
}

void TSafeFile::Commit() {
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) throw EStreamError(SystemReason(target_));
  committed_ = true;
}

void SaveFileSafely(const std::string& target, const std::function<void(TStream&)>& write) {
  TSafeFile safe(target);
  TFileStream f(safe.TempName(), TFileStream::fmCreate);
  write(f);
  f.Close();
  safe.Commit();
}
