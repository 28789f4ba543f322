// The QGuiApplication some tests of this executable make (gui_app.h).
#include <QGuiApplication>
#include <memory>

#include "gui_app.h"
#include "rvlFonts.h"
#include "test_env.h"

namespace {
std::unique_ptr<QGuiApplication> gApp;
int gArgc = 1;
char gName[] = "test_rvl";
char* gArgv[] = {gName, nullptr};
}  // namespace

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gApp = std::make_unique<QGuiApplication>(gArgc, gArgv);
  TrvlFontService::Instance().InstallDefaultTable();
}

void TestEnvironmentSetUp(int& /*argc*/, char** /*argv*/) {}

void TestEnvironmentTearDown() { gApp.reset(); }
