/*
 * Runs a dialog where the user types or builds a connection string, lists that database's tables
 * and picks one. If accepted, it adds a TrvlDBTable over the chosen table to the report.
 * ListTables fills the list from SqlTableNames and shows any failure in a red label; OK stays
 * disabled until a row is current. Execute then changes the report inside ChangeReport: it finds
 * or makes the data page, creates the table with a unique name and a free user name, and makes it
 * the report's data set.
 */
#include "rvlDBTableWizard.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "rvlConnections.h"
#include "rvlDBSet.h"
#include "rvlDBTable.h"
#include "rvlDesignerForm.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlSqlCursor.h"

namespace {
QString QText(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

// Sets the object name and hands the same widget back, so a widget can be made, named and stored
// in one expression.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The table's name as the source's user name; when the report already
// reaches a source of that name (names are found ignoring case), a number
// follows, so that the new source is the one found by it.
std::string FreeUserName(const TrvlReport& report, const std::string& table) {
  std::string name = table;
  for (int i = 1; TrvlGlobalDataSetList::Instance().Find(name, &report); ++i) name = table + std::to_string(i);
  return name;
}

// Returns the report's first TrvlDataPage. Only when there is none is a new page made, constructed
// on the report, named "Data" and given 1000 by 1000 bounds.
TrvlDataPage* DataPageOf(TrvlReport& report) {
  for (TrvlComponent* c : report.Objects())
    if (auto* page = dynamic_cast<TrvlDataPage*>(c)) return page;
  auto* page = new TrvlDataPage(&report);
  page->SetName("Data");
  page->SetBounds(0, 0, 1000, 1000);
  return page;
}
}  // namespace

TrvlDBTableForm::TrvlDBTableForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DBTableForm"));
  setWindowTitle(QText("dbtTitle"));
  resize(460, 340);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* row = new QHBoxLayout;
  // Typing here lists nothing until Enter is pressed or the box loses focus (editingFinished).
  connection_ = Named(new QLineEdit(this), "ConnectionE");
  auto* build = Named(new QPushButton(QStringLiteral("..."), this), "ConnectionB");
  build->setFixedWidth(32);
  // Without a connection dialog installed the string is typed.
  build->setEnabled(static_cast<bool>(ConnectionEditHook()));
  row->addWidget(connection_);
  row->addWidget(build);
  form->addRow(QText("dbtConnection"), row);
  tables_ = Named(new QListWidget(this), "TablesLB");
  form->addRow(QText("dbtTables"), tables_);
  layout->addLayout(form);
  problem_ = Named(new QLabel(this), "ProblemL");
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #a00000"));
  layout->addWidget(problem_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The Ok and Cancel captions come from the resource table under these keys.
  buttons->button(QDialogButtonBox::Ok)->setText(QText("1"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QText("2"));
  ok_ = buttons->button(QDialogButtonBox::Ok);
  // Enabled again only by currentRowChanged with a valid row, so OK cannot close the dialog
  // without a table.
  ok_->setEnabled(false);
  layout->addWidget(buttons);

  connection_->installEventFilter(this);
  connect(connection_, &QLineEdit::editingFinished, this, [this] { ListTables(); });
  connect(build, &QPushButton::clicked, this, [this] {
    std::string text = ConnectionString();
    // The hook edits the string in place and returns true on accept; only then is the box replaced
    // and the table list rebuilt.
    if (ConnectionEditHook() && ConnectionEditHook()(text)) {
      connection_->setText(QString::fromStdString(text));
      ListTables();
    }
  });
  // Clearing the list reports row -1, which disables OK again.
  connect(tables_, &QListWidget::currentRowChanged, this, [this](int row) { ok_->setEnabled(row >= 0); });
  connect(tables_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TrvlDBTableForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == connection_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true swallows the key, so the dialog's default button never sees it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ListTables();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::string TrvlDBTableForm::ConnectionString() const { return connection_->text().trimmed().toStdString(); }

std::string TrvlDBTableForm::TableName() const {
  QListWidgetItem* it = tables_->currentItem();
  return it ? it->text().toStdString() : std::string();
}

// The list and message are cleared first, so an empty string leaves an empty list with no message,
// and a failure leaves only the exception text. In both cases OK ends up disabled. When tables are
// found, the first is selected, which enables OK.
void TrvlDBTableForm::ListTables() {
  tables_->clear();
  problem_->clear();
  if (ConnectionString().empty()) return;
  try {
    for (const std::string& t : SqlTableNames(ParseConnectionString(ConnectionString())))
      tables_->addItem(QString::fromStdString(t));
  } catch (const std::exception& e) {
    problem_->setText(QString::fromStdString(e.what()));
    return;
  }
  if (tables_->count() > 0) tables_->setCurrentRow(0);
}

bool TrvlDBTableWizard::Execute() {
  TrvlDBTableForm form(&Designer);
  // Cancel, or an accept with no table chosen, returns false and leaves the report untouched.
  if (form.exec() != QDialog::Accepted || form.TableName().empty()) return false;
  return ChangeReport(Designer, [&] {
    // Reserved before the new table exists, against the sources the report already reaches; for
    // example "Orders" becomes "Orders1" if "Orders" is taken.
    const std::string userName = FreeUserName(Report, form.TableName());
    auto* table = new TrvlDBTable(DataPageOf(Report));
    table->CreateUniqueName();
    table->ConnectionString = form.ConnectionString();
    table->TableName = form.TableName();
    table->SetUserName(userName);
    // DataSets is emptied before the table is added.
    Report.DataSets.clear();
    Report.AddDataSet(table);
  });
}

void RegisterDataWizards() {
  // The factory makes a fresh wizard bound to the designer it is given each time the wizard runs.
  RegisterWizardClass(
      {"TrvlDBTableWizard", [] { return std::string(); },
       [](TrvlDesignerForm& d) -> std::unique_ptr<TrvlCustomWizard> { return std::make_unique<TrvlDBTableWizard>(d); }},
      -1, false);
}
