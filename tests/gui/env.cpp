// Widget tests need one application object for the whole process; they run on
// Qt's offscreen platform (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <memory>

#include "rvlFonts.h"
#include "test_env.h"

namespace {
std::unique_ptr<QApplication> app;
}

void TestEnvironmentSetUp(int& argc, char** argv) {
  // Also when the tests are only listed (CTest's discovery at build time).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  app = std::make_unique<QApplication>(argc, argv);
  TrvlFontService::Instance().InstallDefaultTable();
}

void TestEnvironmentTearDown() { app.reset(); }
