#pragma once
// Temporary files that must not outlive the run that made them: the safe
// save's "<target>.tmpXXXXXX" beside its target and the print spool's files.
//
// While a TTempFile lives, the file is held open with an exclusive lock
// (flock) and listed in a fixed table that the handlers of SIGINT, SIGTERM and
// SIGHUP (InstallTempFileCleanup) remove before the signal ends the process.
// A file left by a run that died otherwise (SIGKILL, power loss) is found by
// the next run that makes a file of the same pattern: RemoveStaleTempFiles
// removes it once nobody holds its lock and it has not changed for a while.
#include <string>

class TTempFile {
 public:
  // Makes a new file from `pattern`, whose last six characters are XXXXXX
  // (mkstemp), private to the user. Raises EStreamError with the system's
  // reason when it cannot be made.
  explicit TTempFile(std::string pattern);
  // Removes the file unless it was released.
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& Name() const { return name_; }
  // The descriptor opened by mkstemp (read and write), valid until Release.
  int Fd() const { return fd_; }
  // Flushes the file's data to the disk; false with errno set on failure.
  bool Sync() const;
  // The file was renamed or handed on: it is no longer removed, neither by
  // the destructor nor on a signal, and its lock is dropped.
  void Release();

 private:
  std::string name_;
  int fd_ = -1;
  int slot_ = -1;  // entry in the signal handler's table, -1 when none
};

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the listed
// temporary files and then end the process by the same signal, as it would
// have ended without them. A signal whose disposition is not the default (a
// handler of the program, or ignored) is left alone. Called once at start-up
// by the programs; calling it again does nothing.
void InstallTempFileCleanup();

// Removes the files in `folder` named `prefix` followed by exactly six
// characters of mkstemp's alphabet (letters and digits) that are regular
// files of this user, unchanged for `minAgeSeconds` and locked by nobody:
// what a run that died left behind. Errors are ignored; returns how many
// files were removed.
int RemoveStaleTempFiles(const std::string& folder, const std::string& prefix, int minAgeSeconds = 120);
