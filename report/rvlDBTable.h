#pragma once
// A data source of the report's own over one table of a database, for
// reports whose host hands them no cursor: the template keeps the
// connection string (rvlConnectionString.h: an SQLite file by default) and
// the table's name, and the source opens the table when it is first used:
// in the designer to list its fields, when the report is built.
#include <memory>
#include <string>

#include "rvlDBSet.h"

class TrvlClassRegistry;
class TrvlRecordCursor;

class TrvlDBTable : public TrvlDBDataset {
 public:
  explicit TrvlDBTable(TrvlComponent* owner = nullptr);
  ~TrvlDBTable() override;
  std::string_view ClassName() const override { return "TrvlDBTable"; }
  std::string ClassDescription() const override;

  std::string ConnectionString;
  std::string TableName;

 private:
  // The cursor over the table, opened; a new one when the connection string
  // or the table changed. None without a table name (BeginUse then says the
  // source is not connected). Raises when the database or the table cannot
  // be opened, and for templates from elsewhere (scripts sandboxed), which
  // may not open the files of this machine.
  TrvlRecordCursor* OwnCursor();

  std::unique_ptr<TrvlRecordCursor> own_;
  std::string openedFor_;  // connection string and table of own_
};

// "SELECT * FROM" the table, its name quoted as an SQL identifier.
std::string SelectAllStatement(const std::string& table);

void RegisterDBTableClass(TrvlClassRegistry& registry);
