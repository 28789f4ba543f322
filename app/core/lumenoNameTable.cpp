#include "lumenoNameTable.h"

#include "rvlSettings.h"
#include "rvlSqlCursor.h"
#include "rvs_exception.h"

namespace lumeno {

namespace {
// Runs a series of posts or deletes in one transaction of the query: all of
// it is written, or nothing. On a failure the unposted record is cancelled
// and the transaction rolled back, so the table keeps what it had (a server
// such as PostgreSQL could not commit the part before a failed statement
// anyway). The cursor reads its rows again on the rollback.
template <typename Work>
auto InOneTransaction(TrvlRecordCursor& query, Work work) {
  bool own = !query.InTransaction();
  if (own) query.StartTransaction();
  try {
    auto result = work();
    if (own) query.Commit();
    return result;
  } catch (...) {
    try {
      query.Cancel();
    } catch (...) {
    }
    try {
      if (own && query.InTransaction()) query.Rollback();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

// Closes the workbook on every path out of an import.
class SheetCloser {
 public:
  explicit SheetCloser(TrvlSpreadsheet& sheet) : sheet_(sheet) {}
  ~SheetCloser() {
    try {
      sheet_.Close();
    } catch (...) {
    }
  }
  SheetCloser(const SheetCloser&) = delete;
  SheetCloser& operator=(const SheetCloser&) = delete;

 private:
  TrvlSpreadsheet& sheet_;
};
}  // namespace

std::unique_ptr<TrvlRecordCursor> CreateNameQuery(const std::string& databaseFile) {
  TrvlConnectionSettings settings;
  settings.database = databaseFile;
  return CreateSqlCursor(settings, kNameQuery);
}

std::unique_ptr<TrvlRecordCursor> CreateNameQuery() { return CreateSqlCursor(kNameConnectionString, kNameQuery); }

namespace {
std::string CreateTableStatement(bool ifMissing) {
  return std::string("CREATE TABLE ") + (ifMissing ? "IF NOT EXISTS " : "") + "biaozhang (\"" + kNameField +
         "\" TEXT)";
}
}  // namespace

void CreateNameDatabase(const std::string& databaseFile) { CreateSQLiteDatabase(databaseFile, {CreateTableStatement(false)}); }

TrvlConnectionSettings NameConnection(const std::string& connectionString) {
  return ParseConnectionString(connectionString);
}

TrvlConnectionSettings NameConnection(const std::string& dbFile, const std::string& connectionString) {
  if (!connectionString.empty()) return ParseConnectionString(connectionString);
  TrvlConnectionSettings settings;
  settings.database = dbFile.empty() ? std::string(kNameDatabaseFile) : dbFile;
  return settings;
}

std::unique_ptr<TrvlRecordCursor> CreateNameQuery(const TrvlConnectionSettings& where) {
  if (where.IsSQLite()) return CreateSqlCursor(where, kNameQuery);
  return CreateSqlCursor(where, kNameQuery, TrvlSqlReadPath::Native, {CreateTableStatement(true)});
}

void CreateNameTable(const TrvlConnectionSettings& where) {
  if (where.IsSQLite()) return CreateNameDatabase(where.database);
  RunSqlStatements(where, {CreateTableStatement(true)});
}

std::string ToolConnectionString(const std::string& commandLineOption) {
  if (!commandLineOption.empty()) return commandLineOption;
  auto settings = TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
  std::string stored = settings->ReadString(kSettingsSection, kConnectionKey);
  return stored.empty() ? std::string(kNameConnectionString) : stored;
}

// arguments = [ "--connection" STRING | "--connection=" STRING ]
std::string ConnectionOption(const std::vector<std::string>& args) {
  static const char kUsage[] = "usage: lumeno [--connection 'Provider=QPSQL;Host=...;Database=...;User ID=...']";
  std::string value;
  bool given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--connection" && i + 1 < args.size() && !given) {
      value = args[++i];
    } else if (args[i].rfind("--connection=", 0) == 0 && !given) {
      value = args[i].substr(13);
    } else {
      throw EConvertError(kUsage);
    }
    given = true;
    if (value.empty()) throw EConvertError(kUsage);
  }
  return value;
}

std::string CountMessage(int64_t count) { return "共有" + std::to_string(count) + "条数据！"; }

std::string ImportMessage(int64_t imported, int64_t total, int64_t changed) {
  std::string text = std::to_string(imported);
  text += "条数据已成功导入！\r共有数据";
  text += std::to_string(total);
  text += "条！";
  if (changed > 0) {
    text += "\r";
    text += std::to_string(changed);
    text += "个姓名含有空字符（NUL），已删除该字符！";
  }
  return text;
}

TNameTableController::TNameTableController(TrvlRecordCursor& query, TMessageBoxHook& messages,
                                           SpreadsheetFactory spreadsheets)
    : query_(query), messages_(messages), spreadsheets_(std::move(spreadsheets)) {}

// The table as it is now: another operator may have changed it since the
// query read it. A query in the middle of a change is left alone.
void TNameTableController::ReadAfresh() {
  if (query_.Active() && !query_.InTransaction() && query_.State() == TrvlCursorState::dsBrowse) query_.Close();
  query_.Open();
}

int64_t TNameTableController::Count() {
  ReadAfresh();
  int64_t n = query_.RecordCount();
  messages_.ShowMessageBox(CountMessage(n), TMessageBoxKind::mkPlain);
  return n;
}

void TNameTableController::Clear() {
  ReadAfresh();
  if (query_.RecordCount() == 0) {
    messages_.ShowMessageBox(kNothingToClear, TMessageBoxKind::mkInformation);
    return;
  }
  {
    TrvlDisableControls quiet(query_);
    InOneTransaction(query_, [&] {
      query_.First();
      while (!query_.Eof()) query_.Delete();
      return 0;
    });
  }
  messages_.ShowMessageBox(kCleared, TMessageBoxKind::mkPlain);
}

int64_t TNameTableController::Import(const std::string& fileName) {
  std::unique_ptr<TrvlSpreadsheet> sheet = spreadsheets_();
  SheetCloser closer(*sheet);
  sheet->Open(fileName);  // an unreadable file fails here, before anything changed
  ReadAfresh();
  int64_t imported = 0, changed = 0;
  {
    TrvlDisableControls quiet(query_);
    query_.Last();
    imported = InOneTransaction(query_, [&] { return AppendRows(*sheet, changed); });
  }
  messages_.ShowMessageBox(ImportMessage(imported, query_.RecordCount(), changed), TMessageBoxKind::mkInformation);
  return imported;
}

// Rows 1, 2, ... of column A up to the first empty cell; there is no header row.
int64_t TNameTableController::AppendRows(TrvlSpreadsheet& sheet, int64_t& changed) {
  int64_t row = 0;
  changed = 0;
  if (sheet.CellText(1, 1).empty()) return 0;
  bool last = false;
  do {
    ++row;
    std::string name = sheet.CellText(row, 1);
    if (name.find('\0') != std::string::npos) {
      std::erase(name, '\0');
      ++changed;
    }
    query_.Append();
    query_.SetFieldValue(kNameField, Variant(name));
    last = sheet.CellText(row + 1, 1).empty();
    query_.Post();
  } while (!last);
  return row;
}

std::vector<std::string> TNameTableController::Names() {
  ReadAfresh();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(query_.RecordCount()));
  for (int64_t r = 1; r <= query_.RecordCount(); ++r) names.push_back(query_.DisplayTextAt(r, kNameField));
  return names;
}

}  // namespace lumeno
