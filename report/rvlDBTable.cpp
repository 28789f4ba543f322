/*
 * Lets a table source supply its own cursor. The constructor points the inherited DataSource at
 * OwnCursor, and OwnCursor opens a "SELECT * FROM" query on the named table through an SQL cursor.
 * It keeps that cursor until the connection string or the table name changes.
 */
#include "rvlDBTable.h"

#include "rvlClassBuilder.h"
#include "rvlRecordCursor.h"
#include "rvlRes.h"
#include "rvlSqlCursor.h"
#include "rvs_script.h"

TrvlDBTable::TrvlDBTable(TrvlComponent* owner) : TrvlDBDataset(owner) {
  // The base takes the cursor from DataSource only while DataSet is unset, so a host cursor
  // assigned to DataSet still wins.
  DataSource = [this] { return OwnCursor(); };
}

// The base lets go of the cursor it uses only after this part is gone:
// it must not be our cursor then.
TrvlDBTable::~TrvlDBTable() { EndUse(); }

std::string TrvlDBTable::ClassDescription() const { return TrvlResources::Instance().Get("obDBTable"); }

std::string SelectAllStatement(const std::string& table) {
  std::string quoted = "\"";
  for (char c : table) {
    // Each double quote is doubled inside the quoted name, so a table my"t gives SELECT * FROM
    // "my""t".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return "SELECT * FROM " + quoted + "\"";
}

TrvlRecordCursor* TrvlDBTable::OwnCursor() {
  if (TableName.empty()) return nullptr;
  // The check runs on every call, even when a cursor is already open.
  CheckScriptMayUseFiles("TrvlDBTable " + Name());
  // The newline joins the two settings into one key, so changing either one forces a new cursor.
  const std::string key = ConnectionString + '\n' + TableName;
  if (!own_ || openedFor_ != key) {
    // The base stops using the cursor before own_ destroys it.
    EndUse();
    own_.reset();
    // The key is cleared before the new cursor is made, so if creating or opening it raises,
    // nothing matches and the next call tries again.
    openedFor_.clear();
    std::unique_ptr<TrvlRecordCursor> cursor = CreateSqlCursor(ConnectionString, SelectAllStatement(TableName));
    cursor->Open();
    own_ = std::move(cursor);
    openedFor_ = key;
  }
  return own_.get();
}

void RegisterDBTableClass(TrvlClassRegistry& registry) {
  using T = TrvlDBTable;
  TrvlClassBuilder<T> b(
      registry.Register("TrvlDBTable", "TrvlDBDataset", [](TrvlComponent* owner) { return new T(owner); }));
  b.String("ConnectionString", Get(&T::ConnectionString), Put(&T::ConnectionString));
  b.String("TableName", Get(&T::TableName), Put(&T::TableName));
}
