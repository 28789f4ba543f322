#pragma once
// Named database connections: name and connection string, kept in two
// settings stores under the branch "\Software\Ravelsoft\Connections" (value
// name = connection name, value = connection string): the machine's
// (system connections) and the user's. Plain rules without widgets.
#include <functional>
#include <string>
#include <vector>

struct TrvlNamedConnection {
  std::string Name;
  std::string Text;  // the connection string
  bool System = true;
  bool operator==(const TrvlNamedConnection&) const = default;
};

// The machine's store: an ini file (by default /etc/lumeno/connections.ini);
// tests point it elsewhere, empty restores the default.
void SetSystemConnectionsFile(const std::string& fileName);
std::string SystemConnectionsFile();

// System connections first, then the user's. A store that cannot be read
// contributes nothing.
std::vector<TrvlNamedConnection> ReadConnections();
// Empties both branches and writes the list into them, each connection into
// the store of its kind. Raises when a store cannot be written.
void WriteConnections(const std::vector<TrvlNamedConnection>& list);

// The connection string with the value of Password/PWD replaced by "*",
// for showing it.
std::string MaskPassword(const std::string& connectionString);

// The host's editor of a connection string (the "..." of the connection
// dialog): edits `text`, true on OK. None installed: the button does nothing.
using TrvlConnectionEditHook = std::function<bool(std::string& text)>;
void SetConnectionEditHook(TrvlConnectionEditHook hook);
const TrvlConnectionEditHook& ConnectionEditHook();
