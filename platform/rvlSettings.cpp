/*
 * Keeps settings in an INI-style text file. Open either maps a "\Software\..." branch to a section
 * prefix inside the per-user file, or uses a named .ini file with no prefix. Load keeps every
 * line, including comments and foreign sections, so a rewrite preserves them. Writes change the
 * in-memory sections and are also logged in pending_. Flush rereads the file, replays that log on
 * top and saves, so entries written meanwhile by others are kept. The destructor flushes, and a
 * mutex guards the overridable user file name.
 */
#include "rvlSettings.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "rvs_exception.h"
#include "rvs_floattext.h"
#include "rvs_stream.h"

namespace {
// A settings file bigger than this is not ours to rewrite: it is read as empty
// and never written back.
constexpr int64_t kMaxSettingsFile = 16 * 1024 * 1024;

// Guards gUserFile, which any thread can set or read through the two static functions.
std::mutex gMutex;
std::string gUserFile;

bool SameText(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

std::string Trim(const std::string& s) {
  // Only spaces, tabs and carriage returns are trimmed, so "  a=b\r" becomes "a=b".
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// "\Software\Ravelsoft\" -> "Software\Ravelsoft\": the section prefix of a branch.
std::string BranchPrefix(std::string value) {
  while (!value.empty() && value.front() == '\\') value.erase(0, 1);
  while (!value.empty() && value.back() == '\\') value.pop_back();
  return value + "\\";
}
}  // namespace

std::string TrvlSettingsStore::UserSettingsFile() {
  std::lock_guard lock(gMutex);
  // An explicitly set file wins. Otherwise the generic config folder is used, falling back to
  // ~/.config when Qt reports none.
  if (!gUserFile.empty()) return gUserFile;
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (dir.isEmpty()) dir = QDir::homePath() + "/.config";
  return (dir + "/lumeno/settings.ini").toStdString();
}

void TrvlSettingsStore::SetUserSettingsFile(const std::string& fileName) {
  std::lock_guard lock(gMutex);
  gUserFile = fileName;
}

std::unique_ptr<TrvlSettingsStore> TrvlSettingsStore::Open(const std::string& value, const std::string& baseFolder) {
  std::string v = Trim(value);
  bool branch = StartsWithNoCase(v, "\\Software\\");
  // The branch test and the ".ini" test ignore case. A value that is neither, even a blank one,
  // falls back to kDefaultBranch in the user file.
  bool ini = !branch && v.size() > 4 && SameText(v.substr(v.size() - 4), ".ini");
  if (!branch && !ini) v = kDefaultBranch;
  std::unique_ptr<TrvlSettingsStore> store;
  if (branch || !ini) {
    store.reset(new TrvlSettingsStore(UserSettingsFile(), BranchPrefix(v)));
  } else {
    std::string path = v;
    // Backslashes become forward slashes so Windows-style paths work as std::filesystem paths.
    for (char& c : path)
      if (c == '\\') c = '/';
    std::filesystem::path p(path);
    // A relative file is resolved against baseFolder, so "my.ini" with base "/data" opens
    // "/data/my.ini". An empty baseFolder keeps the path relative to the working directory.
    if (p.is_relative() && !baseFolder.empty()) p = std::filesystem::path(baseFolder) / p;
    store.reset(new TrvlSettingsStore(p.lexically_normal().string(), std::string()));
  }
  store->Load();
  return store;
}

TrvlSettingsStore::TrvlSettingsStore(std::string fileName, std::string prefix)
    : fileName_(std::move(fileName)), prefix_(std::move(prefix)) {}

TrvlSettingsStore::~TrvlSettingsStore() {
  try {
    Flush();
  } catch (const std::exception&) {
    // Settings are never worth a crash; the next write tries again.
  }
}

// file := { line } ; line := "[" section "]" | key "=" value | other (kept as it is)
void TrvlSettingsStore::Load() {
  sections_.clear();
  unwritable_.clear();
  std::error_code ec;
  auto size = std::filesystem::file_size(fileName_, ec);
  // A missing file leaves no sections at all, not even the unnamed first one; Apply adds that one
  // when needed.
  if (ec) return;  // no file yet
  // Never overwrite what we cannot read: the store stays empty and refuses to write.
  if (static_cast<int64_t>(size) > kMaxSettingsFile) {
    unwritable_ = fileName_ + " is too large to be a settings file";
    return;
  }
  std::string text;
  try {
    text = ReadFileBytes(fileName_);
  } catch (const EStreamError& e) {
    unwritable_ = e.Message();
    return;
  }
  // The unnamed section at index 0 holds lines before any header. Find skips it because its name
  // is empty.
  sections_.push_back({});  // lines before the first section
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    std::string t = Trim(line);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      sections_.push_back({t.substr(1, t.size() - 2), {}});
      continue;
    }
    size_t eq = t.find('=');
    // Only the key is trimmed; the value keeps what follows '='. For example, "a = b" stores key
    // "a" and value " b". Lines starting with ';' or '#' count as comments even if they contain
    // '='.
    if (eq != std::string::npos && eq > 0 && t[0] != ';' && t[0] != '#')
      sections_.back().Keys.emplace_back(Trim(t.substr(0, eq)), t.substr(eq + 1));
    else
      sections_.back().Keys.emplace_back(std::string(), line);  // comment or blank: kept verbatim
  }
}

TrvlSettingsStore::Section* TrvlSettingsStore::Find(const std::string& section) {
  // Stored section names carry the branch prefix, so callers pass the short name and Find adds the
  // prefix.
  std::string full = prefix_ + section;
  for (auto& s : sections_)
    if (!s.Name.empty() && SameText(s.Name, full)) return &s;
  return nullptr;
}

const TrvlSettingsStore::Section* TrvlSettingsStore::Find(const std::string& section) const {
  return const_cast<TrvlSettingsStore*>(this)->Find(section);
}

const std::string* TrvlSettingsStore::Value(const std::string& section, const std::string& key) const {
  const Section* s = Find(section);
  if (!s) return nullptr;
  for (const auto& [k, v] : s->Keys)
    if (!k.empty() && SameText(k, key)) return &v;
  return nullptr;
}

std::string TrvlSettingsStore::ReadString(const std::string& section, const std::string& key,
                                          const std::string& def) const {
  const std::string* v = Value(section, key);
  return v ? *v : def;
}

int TrvlSettingsStore::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const std::string* v = Value(section, key);
  if (!v) return def;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  // The whole text must parse and fit in 32 bits. "12x", "" and "99999999999" all give def.
  return (end && *end == 0 && !v->empty() && n >= INT32_MIN && n <= INT32_MAX) ? static_cast<int>(n) : def;
}

bool TrvlSettingsStore::ReadBool(const std::string& section, const std::string& key, bool def) const {
  const std::string* v = Value(section, key);
  if (!v) return def;
  // Accepts "1" or "true" and "0" or "false", the words in any case. Anything else, such as "yes",
  // gives def.
  if (*v == "1" || SameText(*v, "true")) return true;
  if (*v == "0" || SameText(*v, "false")) return false;
  return def;
}

double TrvlSettingsStore::ReadFloat(const std::string& section, const std::string& key, double def) const {
  const std::string* v = Value(section, key);
  double d;
  return v && TryTextToFloat(*v, d) ? d : def;
}

void TrvlSettingsStore::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Line breaks would split the entry; they become blanks.
  std::string clean = value;
  for (char& c : clean)
    if (c == '\n' || c == '\r') c = ' ';
  const std::string* old = Value(section, key);
  // An unchanged value adds no pending change, so a Flush with nothing new leaves the file
  // untouched.
  if (old && *old == clean) return;
  pending_.push_back({section, key, clean, false});
  Apply(pending_.back());
}

void TrvlSettingsStore::Apply(const Change& c) {
  Section* s = Find(c.Section);
  if (c.Key.empty()) {  // erase the section
    // An empty key marks a section erase. The index is recovered from the pointer's distance to
    // the start of sections_.
    if (s) sections_.erase(sections_.begin() + (s - sections_.data()));
    return;
  }
  if (c.Delete) {
    if (!s) return;
    for (auto it = s->Keys.begin(); it != s->Keys.end(); ++it)
      if (!it->first.empty() && SameText(it->first, c.Key)) {
        s->Keys.erase(it);
        return;
      }
    return;
  }
  if (!s) {
    // Keeps the unnamed leading section at index 0 even when the file did not exist.
    if (sections_.empty()) sections_.push_back({});
    sections_.push_back({prefix_ + c.Section, {}});
    s = &sections_.back();
  }
  for (auto& [k, v] : s->Keys)
    if (!k.empty() && SameText(k, c.Key)) {
      v = c.Value;
      return;
    }
  // A new key goes at the end of its section, after any comment lines already there.
  s->Keys.emplace_back(c.Key, c.Value);
}

void TrvlSettingsStore::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TrvlSettingsStore::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TrvlSettingsStore::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FloatToText(value));
}

bool TrvlSettingsStore::SectionExists(const std::string& section) const { return Find(section) != nullptr; }

std::vector<std::string> TrvlSettingsStore::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const auto& [k, v] : s->Keys)
      if (!k.empty()) keys.push_back(k);
  return keys;
}

std::vector<std::string> TrvlSettingsStore::Sections() const {
  std::vector<std::string> out;
  // Only sections under this store's prefix are listed, without the prefix. With the empty prefix
  // of an .ini store, every named section is listed.
  for (const auto& s : sections_)
    if (!s.Name.empty() && s.Name.size() >= prefix_.size() && SameText(s.Name.substr(0, prefix_.size()), prefix_))
      out.push_back(s.Name.substr(prefix_.size()));
  return out;
}

std::string TrvlSettingsStore::Text() const {
  std::string text;
  for (const std::string& name : Sections()) {
    text += "[" + name + "]\n";
    // Comment and blank lines are left out, so Text gives only section headers and key=value
    // entries.
    for (const auto& [k, v] : Find(name)->Keys)
      if (!k.empty()) text += k + "=" + v + "\n";
  }
  return text;
}

void TrvlSettingsStore::Clear() {
  for (const std::string& name : Sections()) EraseSection(name);
}

void TrvlSettingsStore::SetText(const std::string& text) {
  // Clearing goes through EraseSection, so on Flush the old sections are removed from the file
  // too, not only replaced in memory.
  Clear();
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string t = Trim(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    pos = end == std::string::npos ? text.size() : end + 1;
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
      section = t.substr(1, t.size() - 2);
      continue;
    }
    size_t eq = t.find('=');
    // Entries before the first section header are ignored, since a key needs a section.
    if (!section.empty() && eq != std::string::npos && eq > 0 && t[0] != ';' && t[0] != '#')
      WriteString(section, Trim(t.substr(0, eq)), t.substr(eq + 1));
  }
}

void TrvlSettingsStore::EraseSection(const std::string& section) {
  if (!Find(section)) return;
  pending_.push_back({section, {}, {}, true});
  Apply(pending_.back());
}

void TrvlSettingsStore::DeleteKey(const std::string& section, const std::string& key) {
  if (!Value(section, key)) return;
  pending_.push_back({section, key, {}, true});
  Apply(pending_.back());
}

void TrvlSettingsStore::Flush() {
  if (pending_.empty()) return;
  // A store that could not read its file never writes, so an unreadable file is not replaced by
  // the store's partial view.
  if (!unwritable_.empty()) throw EStreamError(unwritable_);
  // Apply our changes to what the file holds now.
  Load();
  if (!unwritable_.empty()) throw EStreamError(unwritable_);
  // Changes are replayed in the order they were made, so a delete followed by a write of the same
  // key ends with the key present.
  for (const auto& c : pending_) Apply(c);
  std::string text;
  for (const auto& s : sections_) {
    if (!s.Name.empty()) text += "[" + s.Name + "]\n";
    for (const auto& [k, v] : s.Keys) text += k.empty() ? v + "\n" : k + "=" + v + "\n";
  }
  std::filesystem::path p(fileName_);
  std::error_code ec;
  // create_directories returns false without an error when the folder already exists, so only a
  // set error code raises.
  if (p.has_parent_path() && !std::filesystem::create_directories(p.parent_path(), ec) && ec)
    throw EStreamError("Cannot create the folder " + p.parent_path().string() + ": " + ec.message());
  SaveFileSafely(fileName_, [&](TStream& out) { out.WriteString(text); });
  // Cleared only after the save succeeds. A throw above keeps the changes for the next Flush.
  pending_.clear();
}
