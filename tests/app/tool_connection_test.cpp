// Where the certificate tool keeps its names: the command-line option, else
// the settings store's key, else the embedded database file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "lumenoNameTable.h"
#include "rvlSettings.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

using namespace lumeno;

TEST(ToolConnection, OptionThenSettingsThenTheEmbeddedFile) {
  QTemporaryDir dir;
  const std::string ini = dir.filePath("settings.ini").toStdString();
  // Settings are pointed at a temporary ini file so the user's own settings stay untouched. The
  // empty path at the end switches back to the default store.
  TrvlSettingsStore::SetUserSettingsFile(ini);
  // With neither an option nor a stored key, the built-in connection string is used.
  EXPECT_EQ(ToolConnectionString(""), kNameConnectionString);
  const std::string server = "Provider=QPSQL;Host=db.local;Database=names;User ID=ann";
  {
    // The store is closed at the end of this block, before the ini file is read back.
    auto s = TrvlSettingsStore::Open(TrvlSettingsStore::kDefaultBranch);
    s->WriteString(kSettingsSection, kConnectionKey, server);
  }
  EXPECT_NE(ReadFileBytes(ini).find("[Software\\Ravelsoft\\Lumeno]"), std::string::npos) << ReadFileBytes(ini);
  // The stored value is returned in full, even though it contains '=' and ';'.
  EXPECT_EQ(ToolConnectionString(""), server) << "a value with '=' and ';' comes back whole";
  EXPECT_EQ(ToolConnectionString("Data Source=other.mdb"), "Data Source=other.mdb") << "the option wins";
  // NameConnection splits the string into its settings, so Provider becomes the driver and Host
  // becomes the host.
  TrvlConnectionSettings where = NameConnection(ToolConnectionString(""));
  EXPECT_EQ(where.driver, "QPSQL");
  EXPECT_EQ(where.host, "db.local");
  TrvlSettingsStore::SetUserSettingsFile("");
}

TEST(ToolConnection, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char* value;  // null: refused with the usage
  };
  // Only the first '=' separates the option from its value. An option with a missing or empty
  // value, a repeated option, or a stray argument is refused.
  const Case cases[] = {
      {{}, ""},
      {{"--connection", "Provider=QPSQL;Host=h"}, "Provider=QPSQL;Host=h"},
      {{"--connection=Data Source=a=b.mdb"}, "Data Source=a=b.mdb"},
      {{"--connection"}, nullptr},
      {{"--connection", ""}, nullptr},
      {{"--connection="}, nullptr},
      {{"--connection=a", "--connection=b"}, nullptr},
      {{"zhengshu.mdb"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    if (c.value) {
      EXPECT_EQ(ConnectionOption(c.args), c.value);
    } else {
      try {
        ConnectionOption(c.args);
        ADD_FAILURE() << "accepted";
      } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("usage: lumeno"), std::string::npos) << e.Message();
      }
    }
  }
}
