// Where the certificate tool works (the folder holding the name table, else
// the user's data folder) and which template it loads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "lumenoDataFolder.h"
#include "lumenoNameTable.h"
#include "rvs_exception.h"

using namespace lumeno;
namespace fs = std::filesystem;

namespace {
// The temporary ofstream is closed at the end of the full expression, so the file is on disk with
// its text when Touch returns.
void Touch(const fs::path& p, const std::string& text = "x") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Opens a name query on the file and counts its records, which tells an empty new table from one
// that kept a name.
int64_t Names(const fs::path& file) {
  auto query = CreateNameQuery(file.string());
  query->Open();
  return query->RecordCount();
}

unsigned Mode(const fs::path& p) {
  struct stat st {};
  // Masking with 07777 drops the file-type bits and keeps the permission bits. A failed stat gives
  // 0, so a missing path never matches 0700.
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
}  // namespace

TEST(DataFolder, FromTheEnvironmentAsTheXdgRulesSay) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    const char* folder;
  };
  // XDG_DATA_HOME counts only when it is an absolute path. Unset, empty or relative values fall
  // back to home plus .local/share. A relative home, or no usable value at all, yields the empty
  // string, meaning there is no folder.
  const Case cases[] = {
      {"/x/data", "/home/ann", "/x/data/lumeno"},
      {nullptr, "/home/ann", "/home/ann/.local/share/lumeno"},
      {"", "/home/ann", "/home/ann/.local/share/lumeno"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/lumeno"},  // a relative value is ignored
      {"/x/data", nullptr, "/x/data/lumeno"},
      {nullptr, nullptr, ""},
      {"data", "home", ""},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE needs text, so a null input is shown as "(unset)" to tell it apart from an
    // empty one.
    SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(UserDataFolder(c.xdgDataHome, c.home), c.folder);
  }
}

TEST(DataFolder, AFolderWithTheNameTableIsKept) {
  QTemporaryDir dir;
  const fs::path current = dir.filePath("own").toStdString();
  const fs::path data = dir.filePath("share/lumeno").toStdString();
  fs::create_directories(current);
  CreateNameDatabase((current / kNameDatabaseFile).string());
  // The current folder already holds the name database, so it is returned unchanged.
  EXPECT_EQ(ChooseWorkFolder(current.string(), data.string(), true), current.string());
  EXPECT_FALSE(fs::exists(data)) << "the data folder is made only when it is used";
}

TEST(DataFolder, ElsewhereTheDataFolderIsMadeWithAnEmptyNameTable) {
  QTemporaryDir dir;
  const fs::path current = dir.filePath("home").toStdString();
  fs::create_directories(current);
  const fs::path data = dir.filePath("home/.local/share/lumeno").toStdString();
  // The current folder has no table, so the data folder is chosen, created along with its missing
  // parents, and given an empty table.
  EXPECT_EQ(ChooseWorkFolder(current.string(), data.string(), true), data.string());
  EXPECT_EQ(Names(data / kNameDatabaseFile), 0);
  EXPECT_EQ(Mode(data), 0700u);
  // data is home/.local/share/lumeno, so two parent_path calls reach home/.local, the topmost
  // level this call had to make.
  EXPECT_EQ(Mode(data.parent_path().parent_path()), 0700u) << "every new level is private";
  EXPECT_FALSE(fs::exists(current / kNameDatabaseFile));

  // The next start finds the names it kept there.
  {
    // The query lives only inside this block, so the appended record is posted and the query
    // released before the folder is chosen again.
    auto query = CreateNameQuery((data / kNameDatabaseFile).string());
    query->Open();
    query->Append();
    query->SetFieldValue(kNameField, Variant(std::string("张三")));
    query->Post();
  }
  EXPECT_EQ(ChooseWorkFolder(current.string(), data.string(), true), data.string());
  EXPECT_EQ(Names(data / kNameDatabaseFile), 1) << "an existing table is never replaced";
}

TEST(DataFolder, NamesOnAServerNeedNoTableFile) {
  QTemporaryDir dir;
  const fs::path data = dir.filePath("lumeno").toStdString();
  // With false as the third argument, the folder is still created but no table file is written
  // into it.
  EXPECT_EQ(ChooseWorkFolder(dir.path().toStdString(), data.string(), false), data.string());
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_FALSE(fs::exists(data / kNameDatabaseFile));
}

TEST(DataFolder, AFolderThatCannotBeMadeIsNamedInTheMessage) {
  QTemporaryDir dir;
  const fs::path file = dir.filePath("plain").toStdString();
  Touch(file);
  // Two failing paths: the data path is itself a plain file, or it lies beneath one. Neither can
  // become a directory.
  const std::string cases[] = {file.string(), (file / "lumeno").string()};
  for (const std::string& data : cases) {
    SCOPED_TRACE(data);
    try {
      ChooseWorkFolder(dir.path().toStdString(), data, true);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(e.Message().find("无法使用数据文件夹“" + data + "”"), std::string::npos) << e.Message();
    }
  }
  // An empty data path, which UserDataFolder returns when there is no home, is refused with an
  // exception.
  EXPECT_THROW(ChooseWorkFolder(dir.path().toStdString(), "", true), Exception) << "no home folder at all";
}

// The working folder's template, else the one beside the executable (a build
// tree), else the installed one, which the designer saves to the working
// folder.
TEST(DataFolder, TemplateLookupOrder) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path work = root / "work", bin = root / "usr/bin", shared = root / "usr/share/lumeno";
  fs::create_directories(work);
  fs::create_directories(bin);
  // The shared folder is found from the executable's folder: root/usr/bin leads to
  // root/usr/share/lumeno.
  EXPECT_EQ(SharedDataFolder(bin.string()), shared.string());

  // With no template anywhere, a new one is made in the working folder, and it has no separate
  // save path.
  TTemplateLocation none = FindTemplate(work.string(), bin.string());
  EXPECT_EQ(none.Path, (work / kTemplateFile).string()) << "a new template is made where the tool works";
  EXPECT_EQ(none.SavePath, "");

  Touch(shared / kTemplateFile);
  // Only the installed template exists, so it is read from there but saved into the working
  // folder, leaving the shared copy unchanged.
  TTemplateLocation installed = FindTemplate(work.string(), bin.string());
  EXPECT_EQ(installed.Path, (shared / kTemplateFile).string());
  EXPECT_EQ(installed.SavePath, (work / kTemplateFile).string());

  Touch(bin / kTemplateFile);
  // A template beside the executable wins over the installed one and is saved where it was read.
  TTemplateLocation beside = FindTemplate(work.string(), bin.string());
  EXPECT_EQ(beside.Path, (bin / kTemplateFile).string());
  EXPECT_EQ(beside.SavePath, "");

  Touch(work / kTemplateFile);
  TTemplateLocation own = FindTemplate(work.string(), bin.string());
  EXPECT_EQ(own.Path, (work / kTemplateFile).string());
  EXPECT_EQ(own.SavePath, "");

  fs::remove(work / kTemplateFile);
  // A directory with the template's name is skipped, so the lookup falls through to the copy
  // beside the executable.
  fs::create_directories(work / kTemplateFile);
  EXPECT_EQ(FindTemplate(work.string(), bin.string()).Path, (bin / kTemplateFile).string()) << "a folder is no template";
}
