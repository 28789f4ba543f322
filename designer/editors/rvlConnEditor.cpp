#include "rvlConnEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "rvlConnectionString.h"
#include "rvlDialogHelpers.h"
#include "rvlMessageBox.h"
#include "rvlSqlCursor.h"
#include "rvs_exception.h"

using namespace rvldialogs;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ------------------------------------------------------------ one connection

TrvlConnectionItemEdit::TrvlConnectionItemEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlConnectionItemEdit"));
  setWindowTitle(QRes("cnItemTitle"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  NameE = Named(new QLineEdit(this), "NameE");
  ConnectionE = Named(new QLineEdit(this), "ConnectionE");
  BuildB = Named(new QPushButton(QStringLiteral("..."), this), "BuildB");
  BuildB->setAutoDefault(false);
  grid->addWidget(new QLabel(QRes("cnName"), this), 0, 0);
  grid->addWidget(NameE, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QRes("cnString"), this), 1, 0);
  grid->addWidget(ConnectionE, 1, 1);
  grid->addWidget(BuildB, 1, 2);
  SystemRB = Named(new QRadioButton(QRes("cnSystemConn"), this), "SystemRB");
  UserRB = Named(new QRadioButton(QRes("cnUserConn"), this), "UserRB");
  grid->addWidget(SystemRB, 2, 1);
  grid->addWidget(UserRB, 3, 1);
  layout->addLayout(grid);
  AddOkCancel(this, layout, [this] {
    const std::string name = NameE->text().trimmed().toStdString();
    if (name.empty()) {
      ShowErrorText(Res("cnNoName"));
      NameE->setFocus();
      return false;
    }
    Connection = {name, ConnectionE->text().toStdString(), SystemRB->isChecked()};
    return true;
  });
  connect(BuildB, &QPushButton::clicked, this, [this] {
    const TrvlConnectionEditHook& hook = ConnectionEditHook();
    if (!hook) return;
    std::string text = ConnectionE->text().toStdString();
    try {
      if (hook(text)) ConnectionE->setText(Q(text));
    } catch (const std::exception& e) {
      ShowErrorText(e.what());
    }
  });
  resize(480, 150);
}

void TrvlConnectionItemEdit::showEvent(QShowEvent* event) {
  NameE->setText(Q(Connection.Name));
  ConnectionE->setText(Q(Connection.Text));
  (Connection.System ? SystemRB : UserRB)->setChecked(true);
  QDialog::showEvent(event);
}

bool TrvlConnectionItemEdit::Execute() { return exec() == QDialog::Accepted; }

// ----------------------------------------------------------------- the list

TrvlConnEditorForm::TrvlConnEditorForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlConnEditorForm"));
  setWindowTitle(QRes(5800));
  auto* layout = new QHBoxLayout(this);
  list_ = Named(new QTreeWidget(this), "ConnectionsLV");
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QRes("cnName"), QRes("cnType"), QRes("cnKind"), QRes("cnString")});
  layout->addWidget(list_, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [&](const QString& text, const char* name, void (TrvlConnEditorForm::*command)()) {
    buttons->addWidget(AddButton(this, text, name, [this, command] { (this->*command)(); }));
  };
  button(QRes(5801), "NewB", &TrvlConnEditorForm::New);
  button(QRes(5802), "DeleteB", &TrvlConnEditorForm::Delete);
  button(QRes("cnEdit"), "EditB", &TrvlConnEditorForm::Edit);
  buttons->addStretch();
  auto* close = Named(new QPushButton(QRes("clClose"), this), "CloseB");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  ItemDialog = [this](TrvlNamedConnection& c) {
    TrvlConnectionItemEdit dialog(this);
    dialog.Connection = c;
    if (!dialog.Execute()) return false;
    c = dialog.Connection;
    return true;
  };
  Connections = ReadConnections();
  Rebuild(0);
  resize(640, 300);
}

void TrvlConnEditorForm::Rebuild(int select) {
  list_->clear();
  for (const TrvlNamedConnection& c : Connections)
    new QTreeWidgetItem(list_, {Q(c.Name), QRes(c.System ? "cnSystem" : "cnUser"), QRes("cnDatabase"),
                                Q(MaskPassword(c.Text))});
  if (!Connections.empty()) list_->setCurrentItem(list_->topLevelItem(std::clamp(select, 0, list_->topLevelItemCount() - 1)));
}

void TrvlConnEditorForm::New() {
  TrvlNamedConnection c;
  if (!ItemDialog || !ItemDialog(c)) return;
  Connections.push_back(c);
  Rebuild(static_cast<int>(Connections.size()) - 1);
}

void TrvlConnEditorForm::Edit() {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  if (row < 0 || !ItemDialog) return;
  TrvlNamedConnection c = Connections[static_cast<size_t>(row)];
  if (!ItemDialog(c)) return;
  Connections[static_cast<size_t>(row)] = c;
  Rebuild(row);
}

void TrvlConnEditorForm::Delete() {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  if (row < 0) return;
  const std::string question = ResFormat("cnDeleteAsk", Connections[static_cast<size_t>(row)].Name);
  if (ShowMessageBox(TrvlMsgKind::mkConfirmation, Res(5800), question, mbYes | mbNo) != mrYes) return;
  Connections.erase(Connections.begin() + row);
  Rebuild(row);
}

// Closing writes the list; a store that cannot be written says so.
void TrvlConnEditorForm::done(int result) {
  try {
    WriteConnections(Connections);
  } catch (const std::exception& e) {
    ShowErrorText(e.what());
  }
  QDialog::done(result);
}

bool TrvlConnEditorForm::Execute() { return exec() == QDialog::Accepted; }

// --------------------------------------------------------- QtSql connection

TrvlSqlConnectionForm::TrvlSqlConnectionForm(const std::string& connectionString, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlSqlConnectionForm"));
  setWindowTitle(QRes("cnBuildTitle"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  DriverCB = Named(new QComboBox(this), "DriverCB");
  for (const QString& driver : QSqlDatabase::drivers()) DriverCB->addItem(driver);
  HostE = Named(new QLineEdit(this), "HostE");
  PortE = Named(new QLineEdit(this), "PortE");
  DatabaseE = Named(new QLineEdit(this), "DatabaseE");
  UserE = Named(new QLineEdit(this), "UserE");
  PasswordE = Named(new QLineEdit(this), "PasswordE");
  PasswordE->setEchoMode(QLineEdit::Password);
  form->addRow(QRes("cnDriver"), DriverCB);
  form->addRow(QRes("cnHost"), HostE);
  form->addRow(QRes("cnPort"), PortE);
  form->addRow(QRes("cnDbName"), DatabaseE);
  form->addRow(QRes("cnUserName"), UserE);
  form->addRow(QRes("cnPassword"), PasswordE);
  layout->addLayout(form);
  TestB = Named(new QPushButton(QRes("cnTest"), this), "TestB");
  TestB->setAutoDefault(false);
  layout->addWidget(TestB);
  connect(TestB, &QPushButton::clicked, this, [this] { TestConnection(); });
  AddOkCancel(this, layout, {});
  try {
    const TrvlConnectionSettings s = ParseConnectionString(connectionString);
    if (DriverCB->findText(Q(s.driver)) < 0) DriverCB->addItem(Q(s.driver));
    DriverCB->setCurrentText(Q(s.driver));
    HostE->setText(Q(s.host));
    if (s.port > 0) PortE->setText(QString::number(s.port));
    DatabaseE->setText(Q(s.database));
    UserE->setText(Q(s.user));
    PasswordE->setText(Q(s.password));
    options_ = s.options;
  } catch (const std::exception&) {
    // Not a string this dialog reads: it starts empty.
    DriverCB->setCurrentText(QStringLiteral("QPSQL"));
  }
}

std::string TrvlSqlConnectionForm::ConnectionString() const {
  std::string out = "Provider=" + DriverCB->currentText().toStdString();
  auto add = [&out](const char* key, const QString& value) {
    if (!value.trimmed().isEmpty()) out += std::string(";") + key + "=" + value.trimmed().toStdString();
  };
  add("Host", HostE->text());
  add("Port", PortE->text());
  add("Database", DatabaseE->text());
  add("User ID", UserE->text());
  add("Password", PasswordE->text());
  add("Connect Options", Q(options_));
  return out;
}

bool TrvlSqlConnectionForm::TestConnection() {
  try {
    RunSqlStatements(ParseConnectionString(ConnectionString()), {"SELECT 1"});
  } catch (const std::exception& e) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), ResFormat("cnTestFailed", e.what()));
    return false;
  }
  ShowMessageBox(TrvlMsgKind::mkInformation, Res("cnBuildTitle"), Res("cnTestOk"));
  return true;
}

bool EditSqlConnectionString(std::string& text, QWidget* parent) {
  TrvlSqlConnectionForm dialog(text, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.ConnectionString();
  return true;
}
