// Named connections: the machine's and the user's stores, the editor's list
// with New, Edit and Delete written back on Close, the connection dialog's
// "..." through the host's hook, and the QtSql dialog's connection test
// against a real PostgreSQL server. Passwords are never shown.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "designer_fixture.h"
#include "pg_server.h"
#include "rvlConnEditor.h"
#include "rvlRes.h"
#include "rvlSettings.h"

namespace {

// Each test points the machine store at machine.ini in the fixture's directory and writes an empty
// list first; TearDown resets the path and removes any hook so later tests are not affected.
class ConnectionsTest : public DesignerTest {
 protected:
  void SetUp() override {
    SetSystemConnectionsFile(dir.filePath(QStringLiteral("machine.ini")).toStdString());
    WriteConnections({});
  }
  void TearDown() override {
    SetSystemConnectionsFile({});
    SetConnectionEditHook(nullptr);
  }
};

TEST_F(ConnectionsTest, SystemConnectionsComeFirstAndEachKindKeepsItsStore) {
  const std::vector<TrvlNamedConnection> list = {
      {"用户库", "Provider=QPSQL;Host=db;Database=u", false},
      {"证书库", "Provider=QPSQL;Host=db;Database=s;Password=pw", true},
  };
  // Each entry goes to the store its flag names: true for the machine file, false for the user's
  // settings.
  WriteConnections(list);
  const std::vector<TrvlNamedConnection> read = ReadConnections();
  ASSERT_EQ(read.size(), 2u);
  // Machine entries are read first, so the order is the reverse of how they were written.
  EXPECT_EQ(read[0], list[1]);
  EXPECT_EQ(read[1], list[0]);
  // The user's connection lives in the user's settings, under the branch.
  auto user = TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
  EXPECT_EQ(user->ReadString("Connections", "用户库"), list[0].Text);
  // A machine store that cannot be read adds nothing.
  SetSystemConnectionsFile(dir.filePath(QStringLiteral("folder.ini")).toStdString());
  QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
  const std::vector<TrvlNamedConnection> userOnly = ReadConnections();
  ASSERT_EQ(userOnly.size(), 1u);
  EXPECT_EQ(userOnly[0].Name, "用户库");
}

TEST(ConnectionStrings, PasswordsAreMaskedForShowing) {
  // Only the value of Password or pwd changes, to a single asterisk whatever its length; a key's
  // case is kept, and a string without a password is unchanged.
  EXPECT_EQ(MaskPassword("Provider=QPSQL;User ID=a;Password=geheim;Host=h"), "Provider=QPSQL;User ID=a;Password=*;Host=h");
  EXPECT_EQ(MaskPassword("DRIVER=x;pwd=1"), "DRIVER=x;pwd=*");
  EXPECT_EQ(MaskPassword("Data Source=zhengshu.mdb"), "Data Source=zhengshu.mdb");
}

TEST_F(ConnectionsTest, EditorAddsEditsDeletesAndWritesOnClose) {
  WriteConnections({{"A", "Provider=QPSQL;Password=pw", true}});
  TrvlConnEditorForm editor;
  editor.show();
  QTreeWidget* list = editor.List();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Column 1 shows the store kind, from the resources, and column 3 shows the masked text.
  EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), TrvlResources::Instance().Get("cnSystem"));
  EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("Provider=QPSQL;Password=*"));
  // ItemDialog stands in for the item dialog; New adds whatever it returns and selects the new
  // row.
  editor.ItemDialog = [](TrvlNamedConnection& c) {
    c = {"B", "Provider=QSQLITE;Database=b.db", false};
    return true;
  };
  QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("NewB")), Qt::LeftButton);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->currentItem()->text(0), QStringLiteral("B"));
  editor.ItemDialog = [](TrvlNamedConnection& c) {
    EXPECT_EQ(c.Name, "B");
    c.Text = "Provider=QSQLITE;Database=c.db";
    return true;
  };
  QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("EditB")), Qt::LeftButton);
  list->setCurrentItem(list->topLevelItem(0));
  // Queued answers: the first delete is refused and the second confirmed; the question names the
  // connection.
  messages.answers = {mrNo, mrYes};
  QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("DeleteB")), Qt::LeftButton);
  EXPECT_EQ(list->topLevelItemCount(), 2) << "answered No";
  QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("DeleteB")), Qt::LeftButton);
  ASSERT_EQ(messages.asked.size(), 2u);
  EXPECT_NE(messages.asked[0].text.find("A"), std::string::npos);
  // Changes stay in the editor until Close, which writes the whole list: A is removed and only B
  // remains.
  EXPECT_EQ(ReadConnections().size(), 1u) << "nothing is written before Close";
  QTest::mouseClick(editor.findChild<QPushButton*>(QStringLiteral("CloseB")), Qt::LeftButton);
  const std::vector<TrvlNamedConnection> read = ReadConnections();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], (TrvlNamedConnection{"B", "Provider=QSQLITE;Database=c.db", false}));
}

TEST_F(ConnectionsTest, ConnectionDialogNeedsANameAndAsksTheHookForTheString) {
  TrvlConnectionItemEdit dialog;
  dialog.show();
  // A new connection defaults to the machine store.
  EXPECT_TRUE(dialog.SystemRB->isChecked());
  QTest::mouseClick(dialog.BuildB, Qt::LeftButton);  // no hook: nothing happens
  EXPECT_EQ(dialog.ConnectionE->text(), QString());
  std::string handed;
  // The hook receives the current text and may replace it; returning true keeps the new text.
  SetConnectionEditHook([&](std::string& text) {
    handed = text;
    text = "Provider=QPSQL;Host=db";
    return true;
  });
  dialog.ConnectionE->setText(QStringLiteral("old"));
  QTest::mouseClick(dialog.BuildB, Qt::LeftButton);
  EXPECT_EQ(handed, "old");
  EXPECT_EQ(dialog.ConnectionE->text(), QStringLiteral("Provider=QPSQL;Host=db"));
  // OK with an empty name shows a message and keeps the dialog open.
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkB")), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible()) << "no name";
  ASSERT_EQ(messages.asked.size(), 1u);
  dialog.NameE->setText(QStringLiteral("证书库"));
  dialog.UserRB->setChecked(true);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkB")), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Connection, (TrvlNamedConnection{"证书库", "Provider=QPSQL;Host=db", false}));
}

TEST_F(ConnectionsTest, SqlDialogReadsAndWritesTheStringAndHidesThePassword) {
  // The dialog splits the string into its fields; ConnectionString rebuilds it in the same key
  // order, password included, though the password field is masked.
  TrvlSqlConnectionForm form("Provider=QPSQL;Host=/tmp/sock;Port=5433;Database=zs;User ID=lumeno;Password=pw");
  EXPECT_EQ(form.DriverCB->currentText(), QStringLiteral("QPSQL"));
  EXPECT_EQ(form.HostE->text(), QStringLiteral("/tmp/sock"));
  EXPECT_EQ(form.PortE->text(), QStringLiteral("5433"));
  EXPECT_EQ(form.PasswordE->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.ConnectionString(), "Provider=QPSQL;Host=/tmp/sock;Port=5433;Database=zs;User ID=lumeno;Password=pw");
}

TEST_F(ConnectionsTest, SqlDialogTestsTheConnectionOnTheSharedServer) {
  // The test is skipped when no server is available.
  LUMENO_PG_OR_SKIP(server);
  const std::string good = server->ConnectionString(server->NewDatabase());
  TrvlSqlConnectionForm form(good);
  // TestConnection returns true and shows the success message; on failure it returns false and
  // shows an error that includes the driver's text, which names the missing database.
  EXPECT_TRUE(form.TestConnection());
  ASSERT_EQ(messages.asked.size(), 1u);
  EXPECT_EQ(messages.asked[0].text, TrvlResources::Instance().Get("cnTestOk"));
  form.DatabaseE->setText(QStringLiteral("no_such_database"));
  EXPECT_FALSE(form.TestConnection());
  ASSERT_EQ(messages.asked.size(), 2u);
  EXPECT_EQ(messages.asked[1].kind, TrvlMsgKind::mkError);
  EXPECT_NE(messages.asked[1].text.find("no_such_database"), std::string::npos) << messages.asked[1].text;
}

}  // namespace
