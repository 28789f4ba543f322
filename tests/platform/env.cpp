// test_rvlplatform needs a QGuiApplication for the font database and painting;
// it runs on Qt's offscreen platform.
#include <QGuiApplication>
#include <memory>

#include "rvlFonts.h"
#include "test_env.h"

namespace {
std::unique_ptr<QGuiApplication> gApp;
}

void TestEnvironmentSetUp(int& argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gApp = std::make_unique<QGuiApplication>(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
}

void TestEnvironmentTearDown() { gApp.reset(); }
