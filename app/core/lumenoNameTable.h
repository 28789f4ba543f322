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

std::string CountMessage(int64_t count);
std::string ImportMessage(int64_t imported, int64_t total);
inline constexpr const char* kNothingToClear = "没有需要清除的数据！";
inline constexpr const char* kCleared = "数据已成功清除！";

class TNameTableController {
 public:
  using SpreadsheetFactory = std::function<std::unique_ptr<TrvlSpreadsheet>()>;

  TNameTableController(TrvlRecordCursor& query, TMessageBoxHook& messages,
                       SpreadsheetFactory spreadsheets = CreateXlsSpreadsheet);

  // Each command opens the query when it is closed and raises on a failure;
  // the caller shows the failure's message.
  int64_t Count();
  void Clear();
  // Appends the first column of the first worksheet, from row 1 down to the
  // first empty cell. Returns how many rows were imported.
  int64_t Import(const std::string& fileName);
  std::vector<std::string> Names();

 private:
  int64_t AppendRows(TrvlSpreadsheet& sheet);

  TrvlRecordCursor& query_;
  TMessageBoxHook& messages_;
  SpreadsheetFactory spreadsheets_;
};

}  // namespace lumeno
