#pragma once
// The table wizard that the report wizard's "New table..." starts: the user
// gives a connection string (typed, or built in the connection dialog behind
// "...") and picks one of the database's tables; the wizard puts a data
// source over that table (TrvlDBTable) on the report's data page and first
// into the report's DataSets.
#include <QDialog>
#include <string>

#include "rvlWizards.h"

class QEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TrvlDBTableForm : public QDialog {
 public:
  explicit TrvlDBTableForm(QWidget* parent);
  std::string ConnectionString() const;
  // The chosen table, or empty.
  std::string TableName() const;
  // Lists the tables of the connection string's database; a database that
  // cannot be opened lists none and says why.
  void ListTables();

 protected:
  // Enter in the connection box lists the tables; it does not close the
  // dialog with whatever table comes first.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* connection_;
  QListWidget* tables_;
  QLabel* problem_;
  QPushButton* ok_;
};

class TrvlDBTableWizard : public TrvlCustomWizard {
 public:
  using TrvlCustomWizard::TrvlCustomWizard;
  bool Execute() override;
};

// Makes the table wizard known by its class name, without an entry in the
// new-item dialog: it adds a data source rather than a report.
void RegisterDataWizards();
