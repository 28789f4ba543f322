#pragma once
// The settings store behind a report's IniFile value. A value that starts
// with "\Software\" names a branch of the user's settings, kept in one ini file
// under the user's configuration folder (sections are prefixed with the
// branch); any other value is the path of an ini file of its own. Only paths
// ending in ".ini" are accepted: anything else falls back to the default
// branch, so a template cannot make the program write elsewhere.
#include <map>
#include <memory>
#include <string>
#include <vector>

class TrvlSettingsStore {
 public:
  // The default branch of the library's settings.
  static constexpr const char* kDefaultBranch = "\\Software\\Ravelsoft";

  // Opens the store an IniFile value names. `baseFolder` resolves a relative
  // ini path (the template's folder; empty: the current folder).
  static std::unique_ptr<TrvlSettingsStore> Open(const std::string& iniFileValue, const std::string& baseFolder = {});
  // The file that holds the user's settings branches.
  static std::string UserSettingsFile();
  // Tests point the user's settings file elsewhere; empty restores the default.
  static void SetUserSettingsFile(const std::string& fileName);

  ~TrvlSettingsStore();
  TrvlSettingsStore(const TrvlSettingsStore&) = delete;
  TrvlSettingsStore& operator=(const TrvlSettingsStore&) = delete;

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def = {}) const;
  int ReadInteger(const std::string& section, const std::string& key, int def = 0) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def = false) const;
  double ReadFloat(const std::string& section, const std::string& key, double def = 0) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const { return Value(section, key) != nullptr; }
  // The store's sections in file order (a branch's without its prefix).
  std::vector<std::string> Sections() const;
  // The store's sections as ini text, and replacing them all with the
  // sections of such a text (comments and lines outside sections are not kept).
  std::string Text() const;
  void SetText(const std::string& text);
  void Clear();
  std::vector<std::string> ReadSection(const std::string& section) const;  // keys in file order
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Writes the changes made through this store (safe save). The file is read
  // again first and only these changes are applied to it, so two stores on
  // the same file (two branches, two windows) never undo each other's writes.
  // Raises EStreamError when the file cannot be written (or could not be
  // read, so writing would lose what it holds); the changes are kept.
  // Also done on destruction, where a failure is swallowed: settings are never
  // worth a crash.
  void Flush();
  const std::string& FileName() const { return fileName_; }
  // The section prefix of a registry branch ("Software\Ravelsoft\"), empty for a plain ini file.
  const std::string& Prefix() const { return prefix_; }

 private:
  TrvlSettingsStore(std::string fileName, std::string prefix);
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
  };
  void Load();
  Section* Find(const std::string& section);
  const Section* Find(const std::string& section) const;
  const std::string* Value(const std::string& section, const std::string& key) const;

  std::string fileName_;
  std::string prefix_;
  std::string unwritable_;  // why the file must not be written, when it must not
  std::vector<Section> sections_;
  // Changes not yet written: key set (value), key deleted (no value), section erased (no key).
  struct Change {
    std::string Section, Key, Value;
    bool Delete = false;
  };
  void Apply(const Change& c);
  std::vector<Change> pending_;
};
