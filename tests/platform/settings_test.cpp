// The settings store behind IniFile values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rvlSettings.h"
#include "rvs_stream.h"

namespace fs = std::filesystem;

namespace {
// Each test gets a folder named after the process id and points the user settings file at
// user/settings.ini inside it; the user subfolder is not created here, so the tests that read that
// file back rely on the store creating it when it first writes.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lumeno_settings_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    TrvlSettingsStore::SetUserSettingsFile((dir_ / "user" / "settings.ini").string());
  }
  void TearDown() override {
    // The redirection is undone before the folder is removed, so no store opened later still aims
    // at a file in a folder that no longer exists.
    TrvlSettingsStore::SetUserSettingsFile({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};
}  // namespace

// Both branches write into the one user file; the inner block ends before the file is read, so the
// writes must have reached disk once the stores a and b are destroyed.
TEST_F(SettingsTest, BranchesShareTheUserFileWithPrefixedSections) {
  {
    auto a = TrvlSettingsStore::Open("\\Software\\Ravelsoft");
    a->WriteInteger("Form4.TrvlPreviewForm", "Left", 120);
    a->WriteString("Form4.TrvlPreviewForm", "Caption", "预览");
    auto b = TrvlSettingsStore::Open("\\software\\Other\\");
    b->WriteBool("Form4.TrvlPreviewForm", "Maximized", true);
  }
  std::string text = ReadFileBytes((dir_ / "user" / "settings.ini").string());
  // The leading backslash of each branch is dropped and the rest is kept in its written case as a
  // section prefix; keys follow in write order, text stays UTF-8 and true is stored as 1.
  EXPECT_NE(text.find("[Software\\Ravelsoft\\Form4.TrvlPreviewForm]\nLeft=120\nCaption=预览\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[software\\Other\\Form4.TrvlPreviewForm]\nMaximized=1\n"), std::string::npos) << text;

  auto again = TrvlSettingsStore::Open("\\Software\\Ravelsoft");
  // The lowercase section and uppercase key still find Left=120; Maximized lives under the other
  // branch's prefix, so this branch gets the default false.
  EXPECT_EQ(again->ReadInteger("form4.trvlpreviewform", "LEFT"), 120) << "sections and keys ignore case";
  EXPECT_EQ(again->ReadString("Form4.TrvlPreviewForm", "Caption"), "预览");
  EXPECT_FALSE(again->ReadBool("Form4.TrvlPreviewForm", "Maximized", false)) << "another branch's section";
}

// Only a value ending in .ini, in any case and with either slash, opens a file under the base
// folder, here dir_/sub, with no section prefix; everything else, including an absolute path and
// the empty string, goes to the user settings file.
TEST_F(SettingsTest, IniPathsResolveAgainstTheBaseFolderAndOnlyIniIsAccepted) {
  struct Case { const char* value; bool userFile; } cases[] = {
      {"sub\\report.ini", false}, {"sub/Report.INI", false}, {"notes.txt", true},
      {"/etc/passwd", true},      {"", true},                {"\\Software\\X", true},
  };
  for (const auto& c : cases) {
    auto s = TrvlSettingsStore::Open(c.value, dir_.string());
    if (c.userFile) {
      EXPECT_EQ(s->FileName(), TrvlSettingsStore::UserSettingsFile()) << c.value;
    } else {
      EXPECT_EQ(fs::path(s->FileName()).parent_path(), dir_ / "sub") << c.value;
      EXPECT_TRUE(s->Prefix().empty());
    }
  }
  // Without a base folder a non-ini value still lands in the user file, under the default branch
  // prefix.
  EXPECT_EQ(TrvlSettingsStore::Open("notes.txt")->Prefix(), "Software\\Ravelsoft\\") << "falls back to the default branch";
}

// Comments, a line without '=' and a value that is no number must all survive a rewrite unchanged
// and in place.
TEST_F(SettingsTest, KeepsLinesItDoesNotUnderstand) {
  std::string file = (dir_ / "r.ini").string();
  std::ofstream(file) << "; hand-written note\n[Main]\n# keep me\nZoom=1.5\nbroken line\nCount=abc\n";
  {
    auto s = TrvlSettingsStore::Open(file);
    EXPECT_DOUBLE_EQ(s->ReadFloat("Main", "Zoom"), 1.5);
    EXPECT_EQ(s->ReadInteger("Main", "Count", 7), 7) << "a value that is no number gives the default";
    // Keys come in file order; the comment and the line without '=' are not keys.
    EXPECT_EQ(s->ReadSection("Main"), (std::vector<std::string>{"Zoom", "Count"}));
    // The newline in the value is written as a space, so no Injected key appears; the new section
    // goes at the end of the file.
    s->WriteString("Main", "Zoom", "2\nInjected=1");
    s->WriteString("New", "A", "b");
  }
  EXPECT_EQ(ReadFileBytes(file),
            "; hand-written note\n[Main]\n# keep me\nZoom=2 Injected=1\nbroken line\nCount=abc\n[New]\nA=b\n");
  auto s = TrvlSettingsStore::Open(file);
  s->EraseSection("New");
  s->DeleteKey("Main", "Count");
  // Flush writes the erasures at once, without waiting for s to be destroyed.
  s->Flush();
  EXPECT_EQ(ReadFileBytes(file), "; hand-written note\n[Main]\n# keep me\nZoom=2 Injected=1\nbroken line\n");
}

TEST_F(SettingsTest, AFileTooLargeToReadIsNeverOverwritten) {
  std::string file = (dir_ / "huge.ini").string();
  {
    std::ofstream f(file, std::ios::binary);
    // Seeking past the end and putting one byte makes a sparse file of 17 MiB plus one byte.
    f.seekp(17 * 1024 * 1024);
    f.put('x');
  }
  auto size = fs::file_size(file);
  {
    auto s = TrvlSettingsStore::Open(file);
    // The oversized file yields no values, and the write below must leave its size as it was.
    EXPECT_EQ(s->ReadString("A", "B", "def"), "def");
    s->WriteString("A", "B", "C");
  }
  EXPECT_EQ(fs::file_size(file), size);
}

TEST_F(SettingsTest, NothingWrittenWhenNothingChanged) {
  { auto s = TrvlSettingsStore::Open("\\Software\\Ravelsoft"); s->ReadString("A", "B"); }
  EXPECT_FALSE(fs::exists(dir_ / "user" / "settings.ini"));
}
