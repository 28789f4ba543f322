// Widget tests need one application object for the whole process; they run on
// Qt's offscreen platform (QT_QPA_PLATFORM=offscreen). Settings the windows
// save go to a folder of the test run, never to the user's own.
#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "rvlDesignerWindows.h"
#include "rvlFonts.h"
#include "rvlSettings.h"
#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;
std::unique_ptr<QTemporaryDir> settingsDir;
}  // namespace

void TestEnvironmentSetUp(int& argc, char** argv) {
  // Also when the tests are only listed (CTest's discovery at build time).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app = std::make_unique<QApplication>(argc, argv);
  InstallQtTranslation();  // the toolkit's own dialogs in Chinese, as in the program
  TrvlFontService::Instance().InstallDefaultTable();
  settingsDir = std::make_unique<QTemporaryDir>();
  TrvlSettingsStore::SetUserSettingsFile(settingsDir->filePath(QStringLiteral("settings.ini")).toStdString());
}

void TestEnvironmentTearDown() {
  TrvlSettingsStore::SetUserSettingsFile({});
  settingsDir.reset();
  app.reset();
}
