// The designer's widget tests: one application object, the report classes,
// the script languages and the engine, and a private user settings file so
// that the designer's settings never touch the real one.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "rvlClassRegistry.h"
#include "rvlDesignerWindows.h"
#include "rvlEngine.h"
#include "rvlFonts.h"
#include "rvlSettings.h"
#include "rvs_languages.h"
#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;
std::unique_ptr<QTemporaryDir> settingsDir;
}  // namespace

void TestEnvironmentSetUp(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app = std::make_unique<QApplication>(argc, argv);
  InstallQtTranslation();
  TrvlFontService::Instance().InstallDefaultTable();
  RegisterBuiltInLanguages();
  RegisterAll();
  InstallEngine();
  settingsDir = std::make_unique<QTemporaryDir>();
  TrvlSettingsStore::SetUserSettingsFile(settingsDir->filePath(QStringLiteral("settings.ini")).toStdString());
}

void TestEnvironmentTearDown() {
  TrvlSettingsStore::SetUserSettingsFile({});
  settingsDir.reset();
  SetEngineFactory(nullptr);
  UnregisterAll();
  app.reset();
}
