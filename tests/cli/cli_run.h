#pragma once
// Runs the built rvl executable and captures its exit code and output. Every
// call uses files of its own (the process id and a counter in the name), so
// tests running side by side never read each other's output.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

struct TRun {
  int code = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string UniqueTempName(const std::string& stem) {
  static std::atomic<int> counter{0};
  return (std::filesystem::temp_directory_path() /
          (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
      .string();
}

// Runs a shell command and captures its exit code and output.
inline TRun Sh(const std::string& command) {
  std::string out = UniqueTempName("rvl_out"), err = UniqueTempName("rvl_err");
  int status = std::system((command + " >" + out + " 2>" + err).c_str());
  TRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

inline TRun Rvl(const std::string& args) { return Sh(std::string(RVL_EXE) + " " + args); }

// What a shell command writes, standard output and errors together.
inline std::string Shell(const std::string& command) {
  std::string out = UniqueTempName("rvl_sh");
  std::system((command + " >" + out + " 2>&1").c_str());
  std::string text = Slurp(out);
  std::filesystem::remove(out);
  return text;
}

// The files WriteTemp wrote, removed when the test program ends (not when
// a process forked from it does).
class TTempFiles {
 public:
  void Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
  }
  ~TTempFiles() {
    if (::getpid() != owner_) return;
    std::error_code ec;
    for (const std::string& path : paths_) std::filesystem::remove(path, ec);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  pid_t owner_ = ::getpid();
};

inline TTempFiles& TempFiles() {
  static TTempFiles files;
  return files;
}

// Writes a file under a unique name that ends with `name` (so its extension
// counts); it goes when the test program ends.
inline std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string path = UniqueTempName("rvl_in") + "_" + name;
  std::ofstream(path, std::ios::binary) << text;
  TempFiles().Add(path);
  return path;
}
