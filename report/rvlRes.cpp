/*
 * Holds the process-wide key-to-text table. Instance builds it lazily under a mutex and fills it
 * from the built-in tables. Each built-in table is parsed by ParseTable into a scratch instance
 * and then merged in. Translation files are XML, read by LoadFromStream and written by SaveToFile.
 * Keys compare case-insensitively through NoCase, so a later load replaces an entry whose key
 * differs only in case. After every load, Loaded pushes the texts whose keys appear in
 * RvsMessageKeys through SetRvsMessage, so those messages follow the latest table.
 */
#include "rvlRes.h"


#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>

#include "rvlCodePage.h"
#include "rvlXML.h"
#include "rvs_exception.h"
#include "rvs_messages.h"
#include "rvs_stream.h"
#include "rvs_sysutils.h"
#include "rvs_unicode.h"

// Generated at build time from report/strings/*.txt.
extern const char kRvlStringsGeneral[];
extern const char kRvlStringsDesigner[];
extern const char kRvlStringsInspector[];

namespace {
std::mutex gInstanceMutex;
std::unique_ptr<TrvlResources> gInstance;

// Backslash-n becomes a newline and backslash-t a tab; any other escaped character stands for
// itself, so a doubled backslash gives one. A backslash as the last character is kept, since the
// branch needs a following character.
std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}
}  // namespace

// Folds byte by byte, casting to unsigned char first because tolower on a negative char is
// undefined; "Caption" and "CAPTION" are one key.
bool TrvlResources::NoCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

TrvlResources& TrvlResources::Instance() {
  // The lock covers both creation and loading, so another thread waits until every built-in table
  // is in before it gets the reference.
  std::lock_guard lock(gInstanceMutex);
  if (!gInstance) {
    gInstance = std::make_unique<TrvlResources>();
    for (const auto& t : BuiltinTables()) gInstance->LoadBuiltin(t);
  }
  return *gInstance;
}

void TrvlResources::Reset() {
  std::lock_guard lock(gInstanceMutex);
  gInstance.reset();
  ResetRvsMessages();
}

TrvlResources::TrvlResources() = default;

const std::vector<TrvlResources::BuiltinTable>& TrvlResources::BuiltinTables() {
  // Built once on first call; C++ makes this initialisation thread-safe. The order is the load
  // order, so a key in a later table overrides the same key in an earlier one.
  static const std::vector<BuiltinTable> tables = {
      {"general", kRvlStringsGeneral},
      {"designer", kRvlStringsDesigner},
      {"inspector", kRvlStringsInspector},
  };
  return tables;
}

std::string TrvlResources::Get(const std::string& key) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) return key;
  const std::string& t = it->second;
  // A stored "!Save" gives "Save" and a stored "!" an empty string; a stored empty text stays
  // empty rather than falling back to the key.
  return !t.empty() && t[0] == '!' ? t.substr(1) : t;
}

bool TrvlResources::Has(const std::string& key) const { return texts_.count(key) != 0; }

void TrvlResources::Set(const std::string& key, const std::string& utf8Text) { texts_[key] = utf8Text; }

void TrvlResources::SetBytes(const std::string& key, const std::string& bytes) {
  // Converts from codePage_, which the last LoadBuiltin or a CodePage attribute read by
  // LoadFromStream set.
  texts_[key] = CodePageToUtf8(bytes, codePage_);
}

// table := { line "\n" } ; line := "#" comment | KEY "\t" TEXT | empty
void TrvlResources::ParseTable(const char* text) {
  std::string_view all(text);
  while (!all.empty()) {
    size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    // With no newline left, end is npos, the line is the rest and all becomes empty, ending the
    // loop; a final newline likewise adds no blank line.
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    // Drops the CR of CR LF endings so it does not end up in the text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    // Lines without a tab or with an empty key are skipped; duplicate keys keep the last line's
    // text.
    if (tab == std::string_view::npos || tab == 0) continue;
    texts_[std::string(line.substr(0, tab))] = Unescape(line.substr(tab + 1));
  }
}

int TrvlResources::LoadBuiltin(const BuiltinTable& table) {
  // Parsing into a scratch instance makes the returned count this table's own keys, not the merged
  // total.
  TrvlResources one;
  one.ParseTable(table.Text);
  // operator[] finds a case-insensitively equal key, so its text is replaced but its stored
  // spelling stays.
  for (auto& [k, v] : one.texts_) texts_[k] = v;
  // Every built-in load puts the code page back to 936, whatever a translation set before.
  codePage_ = 936;
  Loaded();
  return static_cast<int>(one.texts_.size());
}

void TrvlResources::Loaded() {
  for (const auto& key : RvsMessageKeys())
    if (Has(key)) SetRvsMessage(key, Get(key));
}

namespace {
bool NameIs(const TrvlXMLItem& item, const char* name) { return SameTextFolded(item.Name, name); }
}  // namespace

void TrvlResources::ReadEntries(const TrvlXMLItem& root) {
  for (int i = 0; i < root.Count(); ++i) {
    const TrvlXMLItem* it = root.Items(i);
    if (!NameIs(*it, "StrRes")) continue;
    // Entries with an empty Name are dropped.
    std::string name = it->GetAttribute("Name");
    // The text is escaped twice: once as an attribute, once more inside; it is UTF-8.
    if (!name.empty()) texts_[name] = UnescapeXMLText(it->GetAttribute("Text"));
  }
}

void TrvlResources::LoadFromStream(TStream& stream) {
  TrvlXMLDocument doc;
  try {
    // On a parse fault, items built before it are read if the root already carries the Resources
    // name, pushed to the messages, and the exception rethrown; CodePage is not applied on this
    // path.
    doc.LoadFromStream(stream);
  } catch (const TrvlInvalidXMLException&) {
    // The entries read before the fault stay.
    if (NameIs(*doc.Root(), "Resources")) ReadEntries(*doc.Root());
    Loaded();
    throw;
  }
  const TrvlXMLItem* root = doc.Root();
  if (!NameIs(*root, "Resources")) throw TrvlInvalidXMLException();
  std::string cp = root->GetAttribute("CodePage");
  // The attribute is optional; when absent, codePage_ keeps its previous value.
  if (!cp.empty()) codePage_ = std::atoi(cp.c_str());
  ReadEntries(*root);
  Loaded();
}

void TrvlResources::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileStream::fmOpenRead);
  LoadFromStream(f);
}

void TrvlResources::SaveToFile(const std::string& fileName) const {
  TrvlXMLDocument doc;
  doc.Indented = true;
  TrvlXMLItem* root = doc.Root();
  root->Name = "Resources";
  root->SetAttribute("CodePage", std::to_string(codePage_));
  // Entries are written in the map's case-insensitive key order.
  for (const auto& [k, v] : texts_) {
    TrvlXMLItem* it = root->Add();
    it->Name = "StrRes";
    it->SetAttribute("Name", k);
    it->SetAttribute("Text", EscapeXMLText(v));
  }
  doc.SaveToFile(fileName);
}

std::vector<std::string> TrvlResources::TranslationNames(const std::string& folder) {
  std::vector<std::string> names;
  // With the error_code overload the constructor does not throw; a missing folder leaves the
  // iterator at its end and the list empty.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (!e.is_regular_file()) continue;
    if (!SameTextFolded(e.path().extension().string(), ".rvc")) continue;
    std::string stem = AnsiLowerCase(e.path().stem().string());
    if (stem.empty()) continue;
    char32_t first;
    // The result is used as the first character's byte length, so a multi-byte first letter is
    // upper-cased whole; max keeps at least one byte. Example: "ENGLISH.rvc" gives "English".
    size_t len = std::max<size_t>(DecodeUtf8(stem, 0, first), 1);
    names.push_back(AnsiUpperCase(stem.substr(0, len)) + stem.substr(len));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TrvlResources::LoadTranslation(const std::string& folder, const std::string& name) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    // The name compare ignores case, so "English" finds "english.RVC"; the first match in
    // directory order is loaded, and with no match nothing happens.
    if (SameTextFolded(e.path().filename().string(), name + ".rvc")) {
      LoadFromFile(e.path().string());
      return;
    }
  }
}
