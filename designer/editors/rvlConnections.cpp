/*
 * Keeps the named connections in two settings stores, the machine's ini file and the user's
 * default branch, always opened through OpenStore and addressed through Section, so a list that is
 * read and then written back lands in the same keys. The machine file's name and the
 * connection-edit hook are function-local statics, so each exists on first use whatever order the
 * calls come in.
 */
#include "rvlConnections.h"

#include <QString>
#include <QStringList>

#include "rvlSettings.h"

namespace {
constexpr const char* kSection = "Connections";
constexpr const char* kDefaultSystemFile = "/etc/lumeno/connections.ini";

std::string& SystemFile() {
  static std::string file;
  return file;
}

TrvlConnectionEditHook& Hook() {
  static TrvlConnectionEditHook hook;
  return hook;
}

// Both stores keep the branch as their section's prefix.
std::unique_ptr<TrvlSettingsStore> OpenStore(bool system) {
  return system ? TrvlSettingsStore::Open(SystemConnectionsFile())
                : TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
}

std::string Section(const TrvlSettingsStore& store) {
  // A store with a prefix already carries the branch, so only the section name is added; a store
  // without a prefix gets the full path.
  return store.Prefix().empty() ? std::string("Software\\Ravelsoft\\") + kSection : kSection;
}
}  // namespace

void SetSystemConnectionsFile(const std::string& fileName) { SystemFile() = fileName; }
std::string SystemConnectionsFile() { return SystemFile().empty() ? kDefaultSystemFile : SystemFile(); }

std::vector<TrvlNamedConnection> ReadConnections() {
  std::vector<TrvlNamedConnection> out;
  for (bool system : {true, false}) {
    try {
      std::unique_ptr<TrvlSettingsStore> store = OpenStore(system);
      if (!store) continue;
      const std::string section = Section(*store);
      for (const std::string& key : store->ReadSection(section))
        out.push_back({key, store->ReadString(section, key), system});
    } catch (const std::exception&) {
      // A store that cannot be opened has no connections.
    }
  }
  return out;
}

void WriteConnections(const std::vector<TrvlNamedConnection>& list) {
  for (bool system : {true, false}) {
    std::unique_ptr<TrvlSettingsStore> store = OpenStore(system);
    const std::string section = Section(*store);
    // Erasing first drops connections deleted from the list. Nothing is caught here, so a store
    // that fails to write reaches the caller.
    store->EraseSection(section);
    for (const TrvlNamedConnection& c : list)
      if (c.System == system) store->WriteString(section, c.Name, c.Text);
    store->Flush();
  }
}

std::string MaskPassword(const std::string& connectionString) {
  QStringList parts = QString::fromStdString(connectionString).split(QLatin1Char(';'));
  for (QString& part : parts) {
    const int eq = part.indexOf(QLatin1Char('='));
    // A piece without '=' is kept as it is. The key is trimmed and compared without case, so " pwd
    // =x" becomes " pwd =*", with the original spacing kept.
    if (eq < 0) continue;
    const QString key = part.left(eq).trimmed();
    if (key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
      part = part.left(eq + 1) + QStringLiteral("*");
  }
  return parts.join(QLatin1Char(';')).toStdString();
}

void SetConnectionEditHook(TrvlConnectionEditHook hook) { Hook() = std::move(hook); }
const TrvlConnectionEditHook& ConnectionEditHook() { return Hook(); }
