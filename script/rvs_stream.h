#pragma once
// Byte streams shared by every file of the system: a memory stream, a file
// stream, and the safe save that writes a temporary file beside the target and
// renames it over the old one, so a failed save never destroys the old file.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Like Read/Write but a short transfer raises EStreamError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteString(const std::string& s) { WriteBuffer(s.data(), static_cast<int64_t>(s.size())); }
  // Everything from the current position to the end.
  std::string ReadRest();
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  const std::string& Data() const { return data_; }
  std::string& Data() { return data_; }
  void Clear() { data_.clear(); pos_ = 0; }

 private:
  std::string data_;
  int64_t pos_ = 0;
};

class TFileStream : public TStream {
 public:
  enum Mode { fmOpenRead, fmCreate, fmOpenReadWrite };
  // Raises EStreamError with the system's reason when the file cannot be opened.
  TFileStream(const std::string& fileName, Mode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  const std::string& FileName() const { return name_; }
  // Hands what is buffered to the system (another descriptor of the file
  // then reads it); raises EStreamError when it cannot be written.
  void Flush();
  // For a forked process that must leave the file to the process it was
  // forked from: the stream lets go of its descriptor without flushing,
  // reading, or moving the file position the two share (it is pointed at
  // /dev/null first); reading and writing do nothing afterwards.
  void DropInherited();
  // Flushes and closes; raises EStreamError when the data could not be written.
  void Close();

 private:
  std::FILE* f_ = nullptr;
  std::string name_;
};

// Reads a whole file; raises EStreamError with the system's reason.
std::string ReadFileBytes(const std::string& fileName);
// Raises EStreamError when `fileName` exists but is no regular file: "NAME is
// a folder, not a file", "NAME is not a regular file (a device, a pipe or a
// socket)". Readers of data call it first: a folder reads as an odd error,
// and a device may never end.
void RequireRegularFile(const std::string& fileName);
// A new file "<target>.tmpXXXXXX" beside the target, for a writer that fills
// it over time (by name or through its own descriptor), private to the user
// until Commit gives it the old target's permissions and, where the system
// allows, its owner and group (else the group's permissions are dropped,
// never given to another group), or without an old target the permissions a
// new file gets, flushes it to the disk and renames it over the target. Destroyed uncommitted, it
// removes the temporary file and the old target stays; a signal that ends the
// program removes it too (InstallTempFileCleanup), and leftovers of runs that
// died are removed when the next temporary file beside the same target is
// made. Raises EStreamError when the file cannot be made.
class TTempFile;
class TSafeFile {
 public:
  explicit TSafeFile(const std::string& target);
  ~TSafeFile();
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;
  const std::string& TempName() const;
  // Raises EStreamError (the temporary file stays until destruction) when the
  // data cannot be flushed or the file cannot be renamed.
  void Commit();

 private:
  std::string target_;
  std::unique_ptr<TTempFile> temp_;
};

// Writes through `write` into a TSafeFile and commits it. On any failure the
// temporary file is removed, the old target stays, and the error is raised
// again.
void SaveFileSafely(const std::string& target, const std::function<void(TStream&)>& write);
