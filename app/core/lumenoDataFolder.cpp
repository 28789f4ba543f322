/*
 * Resolves where the tool works and what it loads: the user's data folder from the environment or
 * the password database, the working folder (the current one when it already holds the name table,
 * else the data folder, created on demand with an empty table), and the template path by a fixed
 * search order. Failures to make or use a folder raise Exception with the folder in the message.
 */
#include "lumenoDataFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lumenoNameTable.h"
#include "rvs_exception.h"

#ifndef LUMENO_SHARE_FROM_BIN
// Joined to the executable's folder and normalised by SharedDataFolder, so "/usr/bin" gives
// "/usr/share/lumeno"; a build may define another relative path.
#define LUMENO_SHARE_FROM_BIN "../share/lumeno"
#endif

namespace fs = std::filesystem;

namespace lumeno {
namespace {

// A null and a relative path both count as unusable, so UserDataFolder skips unset and relative
// variables alike.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

bool IsFile(const fs::path& p) {
  // The error_code form turns a missing or unreadable path into false instead of a throw.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

[[noreturn]] void CannotUse(const fs::path& folder, const std::string& reason) {
  throw Exception("无法使用数据文件夹“" + folder.string() + "”：" + reason);
}

// Creates `folder` and every missing level above it, each new one private to
// the user (mode 0700); levels that exist stay as they are.
void CreateFolder(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code ec;
  // Walks up until a level exists, collecting the missing ones deepest first: for
  // /home/a/.local/share/lumeno with only /home/a present, it holds lumeno, share, .local; the
  // root check stops when parent_path no longer changes.
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) CannotUse(folder, std::strerror(errno));
  // Also catches a path that exists but is not a folder, where the walk stopped without creating
  // anything.
  if (!fs::is_directory(folder, ec)) CannotUse(folder, "不是文件夹");
}

}  // namespace

std::string UserDataFolder(const char* xdgDataHome, const char* home) {
  if (IsAbsolute(xdgDataHome)) return (fs::path(xdgDataHome) / "lumeno").string();
  if (IsAbsolute(home)) return (fs::path(home) / ".local/share/lumeno").string();
  return std::string();
}

std::string UserDataFolder() {
  const char* home = std::getenv("HOME");
  // An absolute HOME wins; otherwise the effective user's home from the password database, or
  // null, leaving only XDG_DATA_HOME.
  if (!IsAbsolute(home)) {
    const passwd* user = getpwuid(geteuid());
    home = user ? user->pw_dir : nullptr;
  }
  return UserDataFolder(std::getenv("XDG_DATA_HOME"), home);
}

std::string ChooseWorkFolder(const std::string& current, const std::string& dataFolder, bool namesInFile) {
  // Only a regular file of that name keeps the current folder; a folder of that name does not.
  if (IsFile(fs::path(current) / kNameDatabaseFile)) return current;
  if (dataFolder.empty()) throw Exception("找不到用户的数据文件夹：HOME 与 XDG_DATA_HOME 都不是绝对路径");
  const fs::path folder(dataFolder);
  CreateFolder(folder);
  const fs::path names = folder / kNameDatabaseFile;
  std::error_code ec;
  // Made only when absent, so an existing table is never replaced; with names on a server nothing
  // is created.
  if (namesInFile && !fs::exists(names, ec)) CreateNameDatabase(names.string());
  return folder.string();
}

std::string SharedDataFolder(const std::string& exeFolder) {
  return (fs::path(exeFolder) / LUMENO_SHARE_FROM_BIN).lexically_normal().string();
}

TTemplateLocation FindTemplate(const std::string& workFolder, const std::string& exeFolder) {
  const fs::path own = fs::path(workFolder) / kTemplateFile;
  if (IsFile(own)) return {own.string(), {}};
  const fs::path beside = fs::path(exeFolder) / kTemplateFile;
  if (IsFile(beside)) return {beside.string(), {}};
  const fs::path shared = fs::path(SharedDataFolder(exeFolder)) / kTemplateFile;
  // Only the installed copy gets a SavePath, the working folder's, so the designer's edits never
  // go to the package file.
  if (IsFile(shared)) return {shared.string(), own.string()};
  return {own.string(), {}};
}

}  // namespace lumeno
