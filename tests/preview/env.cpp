// Printing draws built pages, whose text views need the machine's fonts and
// so a QGuiApplication (on Qt's offscreen platform); reports get the engine
// library's store of built pages.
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
