#pragma once
// The name table of the certificate tool and its commands (count, clear,
// import), shared by the main window and `rvl names`. It works through a
// record cursor on the table and a spreadsheet reader, and shows its results
// through a message-box hook.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lumenoMessageBox.h"
#include "rvlConnectionString.h"
#include "rvlRecordCursor.h"
#include "rvlSpreadsheet.h"

namespace lumeno {

// The database the tool opens: "zhengshu.mdb" in the current folder.
inline constexpr const char* kNameConnectionString =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=zhengshu.mdb;Persist Security Info=False";
inline constexpr const char* kNameDatabaseFile = "zhengshu.mdb";
inline constexpr const char* kNameQuery = "select * from biaozhang";
inline constexpr const char* kNameField = "姓名";

// A cursor on the name table of a database file (the query of the window).
std::unique_ptr<TrvlRecordCursor> CreateNameQuery(const std::string& databaseFile);
// The query of the window: the connection string above, relative to the
// current folder.
std::unique_ptr<TrvlRecordCursor> CreateNameQuery();
// A new database file with the empty name table; never replaces a file.
void CreateNameDatabase(const std::string& databaseFile);

// Where the names are kept, as a connection string: an SQLite file, or a
// database on a server (`Provider=QPSQL;Host=...;Database=...;User ID=...`),
// where several operators share one list.
TrvlConnectionSettings NameConnection(const std::string& connectionString);
// `--connection STRING` when given, else the database file `dbFile` (the
// form of the commands that take `--db`); raises on a malformed string.
TrvlConnectionSettings NameConnection(const std::string& dbFile, const std::string& connectionString);
// A cursor on the name table there. On a server the table is created when
// it is missing, each time the cursor opens; an SQLite file must exist.
std::unique_ptr<TrvlRecordCursor> CreateNameQuery(const TrvlConnectionSettings& where);
// `rvl names init`: a new SQLite file (never replacing one), or on a server
// the table when it is missing (the names already there stay).
void CreateNameTable(const TrvlConnectionSettings& where);

// The tool's connection string: its command-line option when given, else
// the key ConnectionString of section Lumeno in the settings store beside the
// report's settings (branch \Software\Ravelsoft), else the embedded file
// above.
inline constexpr const char* kSettingsSection = "Lumeno";
inline constexpr const char* kConnectionKey = "ConnectionString";
std::string ToolConnectionString(const std::string& commandLineOption);
// The tool's command line: [--connection STRING | --connection=STRING].
// Returns the option's value ("" when not given); raises EConvertError with
// the usage for anything else.
std::string ConnectionOption(const std::vector<std::string>& args);

std::string CountMessage(int64_t count);
// `changed`: names that held NUL characters, which were dropped.
std::string ImportMessage(int64_t imported, int64_t total, int64_t changed = 0);
inline constexpr const char* kNothingToClear = "没有需要清除的数据！";
inline constexpr const char* kCleared = "数据已成功清除！";

class TNameTableController {
 public:
  using SpreadsheetFactory = std::function<std::unique_ptr<TrvlSpreadsheet>()>;

  TNameTableController(TrvlRecordCursor& query, TMessageBoxHook& messages,
                       SpreadsheetFactory spreadsheets = CreateXlsSpreadsheet);

  // Each command reads the table afresh (other operators may share it) and
  // raises on a failure; the caller shows the failure's message. Import and
  // clear run in one transaction each: a failure leaves the table as it was.
  int64_t Count();
  void Clear();
  // Appends the first column of the first worksheet, from row 1 down to the
  // first empty cell. A NUL character in a name is dropped (the database
  // would cut the name there or refuse it) and the rest kept; the message
  // says how many names were changed so. Returns how many rows were imported.
  int64_t Import(const std::string& fileName);
  std::vector<std::string> Names();

 private:
  int64_t AppendRows(TrvlSpreadsheet& sheet, int64_t& changed);
  void ReadAfresh();

  TrvlRecordCursor& query_;
  TMessageBoxHook& messages_;
  SpreadsheetFactory spreadsheets_;
};

}  // namespace lumeno
