#pragma once
// Where the certificate tool works and where it finds its template.
//
// The tool opens the name table "zhengshu.mdb" relative to its current
// folder. Started in a folder that holds that file (a terminal in the
// operator's own folder, ./run in data/) it keeps working there. Started
// anywhere else (the desktop menu starts programs in the home folder) it
// works in the user's data folder, $XDG_DATA_HOME/lumeno, created with an
// empty name table on first start.
//
// The template "zhengshu.rvt" is looked up in the working folder first, then
// beside the executable (a build tree), then in the installed data folder
// (<executable's folder>/../share/lumeno, i.e. /usr/share/lumeno). The
// installed copy belongs to the package: the designer saves an edited copy
// in the working folder, where the next start finds it first.
#include <string>

namespace lumeno {

inline constexpr const char* kTemplateFile = "zhengshu.rvt";

// The user's data folder of the tool: "$XDG_DATA_HOME/lumeno" when
// XDG_DATA_HOME is an absolute path, else "$HOME/.local/share/lumeno"
// (a relative or empty XDG_DATA_HOME is ignored, as the XDG rules ask);
// "" when neither gives an absolute path.
std::string UserDataFolder(const char* xdgDataHome, const char* home);
// The same from the environment, with the password database's home folder
// when HOME is unset.
std::string UserDataFolder();

// The folder the tool works in: `current` when it holds the name table file,
// else `dataFolder`, created when missing (each new level readable by the
// user only). With `namesInFile` (the names are kept in the embedded file,
// not on a server) a missing name table file is created there, empty; an
// existing one is never replaced. Raises Exception with a message naming the
// folder when it cannot be made or used.
std::string ChooseWorkFolder(const std::string& current, const std::string& dataFolder, bool namesInFile);

// The installed data folder as seen from an executable's folder.
std::string SharedDataFolder(const std::string& exeFolder);

struct TTemplateLocation {
  std::string Path;      // the file to load
  std::string SavePath;  // where the designer saves it; "" = where it was loaded from
};
// The template the tool loads, by the order above. When no candidate exists
// the path is the working folder's, where a template made in the designer is
// saved.
TTemplateLocation FindTemplate(const std::string& workFolder, const std::string& exeFolder);

}  // namespace lumeno
