#include "lumenoNameTable.h"

#include "rvlSqlCursor.h"
#include "rvs_exception.h"

namespace lumeno {

namespace {
// Runs a series of posts or deletes in one transaction of the query. The
// transaction is committed when the work ends, also when it ends in a
// failure: what was written before the failure stays, as it would had every
// record been written on its own. An unposted record is cancelled first.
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
      if (own && query.InTransaction()) query.Commit();
    } catch (...) {
      // The first failure is the one to report; a failed commit leaves the
      // transaction open, so give it up.
      try {
        if (query.InTransaction()) query.Rollback();
      } catch (...) {
      }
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

void CreateNameDatabase(const std::string& databaseFile) {
  CreateSQLiteDatabase(databaseFile, {std::string("CREATE TABLE biaozhang (\"") + kNameField + "\" TEXT)"});
}

std::string CountMessage(int64_t count) { return "共有" + std::to_string(count) + "条数据！"; }

std::string ImportMessage(int64_t imported, int64_t total) {
  return std::to_string(imported) + "条数据已成功导入！" + "\r" + "共有数据" + std::to_string(total) + "条！";
}

TNameTableController::TNameTableController(TrvlRecordCursor& query, TMessageBoxHook& messages,
                                           SpreadsheetFactory spreadsheets)
    : query_(query), messages_(messages), spreadsheets_(std::move(spreadsheets)) {}

int64_t TNameTableController::Count() {
  query_.Open();
  int64_t n = query_.RecordCount();
  messages_.ShowMessageBox(CountMessage(n), TMessageBoxKind::mkPlain);
  return n;
}

void TNameTableController::Clear() {
  query_.Open();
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
  query_.Open();
  int64_t imported = 0;
  {
    TrvlDisableControls quiet(query_);
    query_.Last();
    imported = InOneTransaction(query_, [&] { return AppendRows(*sheet); });
  }
  messages_.ShowMessageBox(ImportMessage(imported, query_.RecordCount()), TMessageBoxKind::mkInformation);
  return imported;
}

// Rows 1, 2, ... of column A up to the first empty cell; there is no header row.
int64_t TNameTableController::AppendRows(TrvlSpreadsheet& sheet) {
  int64_t row = 0;
  if (sheet.CellText(1, 1).empty()) return 0;
  bool last = false;
  do {
    ++row;
    query_.Append();
    query_.SetFieldValue(kNameField, Variant(sheet.CellText(row, 1)));
    last = sheet.CellText(row + 1, 1).empty();
    query_.Post();
  } while (!last);
  return row;
}

std::vector<std::string> TNameTableController::Names() {
  query_.Open();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(query_.RecordCount()));
  for (int64_t r = 1; r <= query_.RecordCount(); ++r) names.push_back(query_.DisplayTextAt(r, kNameField));
  return names;
}

}  // namespace lumeno
