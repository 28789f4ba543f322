// The safe save beyond keeping the old file: the permissions it leaves, the
// temporary files a signal or a dead run would leave behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_tempfile.h"

namespace fs = std::filesystem;

namespace {

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumeno_safesave_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static mode_t ModeOf(const std::string& file) {
    struct stat st {};
    stat(file.c_str(), &st);
    return st.st_mode & 07777;
  }
  static void Age(const std::string& file, int seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimes(file.c_str(), times);
  }
  fs::path dir_;
};

// A private file saved again came out world-readable: the new file took the
// permissions of a new file, not the old file's.
TEST_F(SafeSave, TheNewFileKeepsTheOldFilesPermissions) {
  const mode_t mask = umask(022);
  for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
    SCOPED_TRACE(mode);
    const std::string target = Path("t.pdf");
    SaveFileSafely(target, [](TStream& s) { s.WriteString("old"); });
    chmod(target.c_str(), mode);
    SaveFileSafely(target, [](TStream& s) { s.WriteString("new"); });
    EXPECT_EQ(ModeOf(target), mode);
    EXPECT_EQ(ReadFileBytes(target), "new");
    fs::remove(target);
  }
  // Owner and group stay where the system allows it: here, for a privileged
  // user, someone else's file.
  if (geteuid() == 0) {
    const std::string target = Path("theirs.pdf");
    SaveFileSafely(target, [](TStream& s) { s.WriteString("old"); });
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    chmod(target.c_str(), 0640);
    SaveFileSafely(target, [](TStream& s) { s.WriteString("new"); });
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  // A new file gets what the user's umask gives.
  SaveFileSafely(Path("fresh"), [](TStream& s) { s.WriteString("x"); });
  EXPECT_EQ(ModeOf(Path("fresh")), 0644u);
  umask(mask);
}

// An export or print stopped by Ctrl+C, kill or a closed terminal left its
// "OUT.pdf.tmpXXXXXX" behind. The run still ends by the same signal.
TEST_F(SafeSave, ASignalRemovesTheTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::string target = Path("out.pdf");
    SaveFileSafely(target, [](TStream& s) { s.WriteString("old"); });
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTempFileCleanup();
      TSafeFile safe(target);
      TTempFile spool(Path("lumeno-print-XXXXXX"));
      (void)!write(ready[1], "x", 1);
      for (;;) pause();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(Files().size(), 3u) << "the two temporary files exist while the child runs";
    kill(child, sig);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(Files(), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(ReadFileBytes(target), "old");
  }
}

// Files of a run that died (SIGKILL, power loss) are removed by the next save
// beside the same target, and only those: not a file another run holds, not
// a young one, not a name of another pattern.
TEST_F(SafeSave, LeftoversOfDeadRunsAreRemovedByTheNextSave) {
  const std::string target = Path("out.pdf");
  struct Leftover {
    std::string name;
    int age;
    bool removed;
  } leftovers[] = {
      {"out.pdf.tmpAb3dE9", 3600, true},   // ours, old, nobody holds it
      {"out.pdf.tmpZZZZZZ", 10, false},    // too young: its maker may be about to lock it
      {"out.pdf.tmpAb3dE", 3600, false},   // five characters: not mkstemp's
      {"out.pdf.tmpAb3dE99", 3600, false}, // seven
      {"out.pdf.tmpAb-dE9", 3600, false},  // not its alphabet
      {"other.pdf.tmpAb3dE9", 3600, false},
      {"out.pdf.part", 3600, false},
  };
  for (const Leftover& l : leftovers) {
    std::ofstream(Path(l.name)) << "left";
    Age(Path(l.name), l.age);
  }
  // A run still writing holds its file, however old it looks.
  TTempFile busy(target + ".tmpXXXXXX");
  Age(busy.Name(), 3600);

  SaveFileSafely(target, [](TStream& s) { s.WriteString("new"); });
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(Path(l.name)), !l.removed) << l.name;
  EXPECT_TRUE(fs::exists(busy.Name()));
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(RemoveStaleTempFiles(dir_.string(), "out.pdf.tmp", 0), 1) << "the young one, once asked with no age";
}

// A failed commit (here: the target is a folder) keeps the temporary file
// until the safe file goes, then nothing is left.
TEST_F(SafeSave, AFailedCommitLeavesNothing) {
  fs::create_directories(Path("folder/inside"));
  EXPECT_THROW(SaveFileSafely(Path("folder"), [](TStream& s) { s.WriteString("x"); }), EStreamError);
  EXPECT_EQ(Files(), std::vector<std::string>{"folder"});
}

}  // namespace
