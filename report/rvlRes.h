#pragma once
// The localized string table: every message, caption and description word of
// the library is looked up here by key. Three tables are built in (general,
// designer, object inspector; edited as report/strings/*.txt and compiled into
// the library); translation files (".rvc" beside the executable) load over
// them. Texts are kept as UTF-8.
#include <map>
#include <memory>
#include <string>
#include <vector>

class TStream;

class TrvlResources {
 public:
  // The process-wide table, created with the built-in texts on first use.
  static TrvlResources& Instance();
  // Drops the process-wide table (shut-down, tests); the next use builds it anew.
  static void Reset();

  TrvlResources();

  // The text of a key; an unknown key gives the key itself. A leading "!"
  // (an untranslated placeholder) is removed.
  std::string Get(const std::string& key) const;
  std::string Get(int number) const { return Get(std::to_string(number)); }
  bool Has(const std::string& key) const;
  void Set(const std::string& key, const std::string& utf8Text);
  // `bytes` are in the table's code page.
  void SetBytes(const std::string& key, const std::string& bytes);
  int CodePage() const { return codePage_; }
  size_t Count() const { return texts_.size(); }

  // Tables in the translation format: an XML document, top element
  // "Resources" with attribute CodePage, one "StrRes" child per entry with
  // Name and Text (Text escaped twice and UTF-8). Entries are added or
  // replaced. A malformed document raises "Invalid file format"; the entries
  // read before the fault stay.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // The built-in tables, in the order they load.
  struct BuiltinTable {
    const char* Name;
    const char* Text;  // KEY<TAB>TEXT lines
  };
  static const std::vector<BuiltinTable>& BuiltinTables();
  // Loads one built-in table; returns the number of keys it holds.
  int LoadBuiltin(const BuiltinTable& table);

  // Translation names: the ".rvc" files of `folder` without the extension,
  // first letter upper case, the rest lower case, sorted.
  static std::vector<std::string> TranslationNames(const std::string& folder);
  // Loads "<folder>/<name>.rvc" (case-insensitive match); a missing file is skipped.
  void LoadTranslation(const std::string& folder, const std::string& name);

 private:
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  void ParseTable(const char* text);
  void ReadEntries(const class TrvlXMLItem& root);
  void Loaded();

  std::map<std::string, std::string, NoCase> texts_;
  int codePage_ = 936;
};
