// Reports built by these tests get the engine library's engine. Built pages
// draw their text views with the machine's fonts, which need a
// QGuiApplication (on Qt's offscreen platform).
#include <QGuiApplication>
#include <memory>

#include "rvlEngine.h"
#include "rvlFonts.h"
#include "test_env.h"

namespace {
std::unique_ptr<QGuiApplication> gApp;
}

void TestEnvironmentSetUp(int& argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  gApp = std::make_unique<QGuiApplication>(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
  InstallEngine();
}

void TestEnvironmentTearDown() {
  SetEngineFactory(nullptr);
  gApp.reset();
}
