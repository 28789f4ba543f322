// test_rvlgui drives real widgets on Qt's offscreen platform.
#include <QApplication>
#include <memory>

#include "test_env.h"

namespace {
std::unique_ptr<QApplication> gApp;
}

void TestEnvironmentSetUp(int& argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  gApp = std::make_unique<QApplication>(argc, argv);
}

void TestEnvironmentTearDown() { gApp.reset(); }
