#pragma once
// The connections editor: the named connections of the machine and of the
// user (rvlConnections.h) in one list, with New, Edit and Delete; Close
// writes the list back. The connection dialog edits one entry; its "..."
// hands the string to the host's connection-edit hook, which for QtSql
// connection strings is the small dialog below that can test a connection.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "rvlConnections.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class TrvlConnectionItemEdit : public QDialog {
 public:
  explicit TrvlConnectionItemEdit(QWidget* parent = nullptr);
  // In: the entry to edit (a new one is empty, system); out after OK.
  TrvlNamedConnection Connection;
  bool Execute();
  QLineEdit *NameE = nullptr, *ConnectionE = nullptr;
  QRadioButton *SystemRB = nullptr, *UserRB = nullptr;
  QPushButton* BuildB = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TrvlConnEditorForm : public QDialog {
 public:
  explicit TrvlConnEditorForm(QWidget* parent = nullptr);
  bool Execute();
  std::vector<TrvlNamedConnection> Connections;
  void New();
  void Edit();
  void Delete();
  // The connection dialog (tests replace it): edits the entry, true on OK.
  std::function<bool(TrvlNamedConnection&)> ItemDialog;
  QTreeWidget* List() const { return list_; }

 protected:
  void done(int result) override;

 private:
  void Rebuild(int select);
  QTreeWidget* list_ = nullptr;
};

// A QtSql connection string: driver, host, port, database, user and
// password (never shown), with a button that opens the connection.
class TrvlSqlConnectionForm : public QDialog {
 public:
  explicit TrvlSqlConnectionForm(const std::string& connectionString, QWidget* parent = nullptr);
  // The string the boxes make.
  std::string ConnectionString() const;
  // Opens a connection with the boxes' settings; the message says how it went.
  bool TestConnection();
  QComboBox* DriverCB = nullptr;
  QLineEdit *HostE = nullptr, *PortE = nullptr, *DatabaseE = nullptr, *UserE = nullptr, *PasswordE = nullptr;
  QPushButton* TestB = nullptr;

 private:
  std::string options_;
};

// The connection-edit hook of the designer: TrvlSqlConnectionForm on `text`.
bool EditSqlConnectionString(std::string& text, QWidget* parent = nullptr);
