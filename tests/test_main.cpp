// Shared main for every test executable. A folder that needs process-wide set-up
// (a Qt application object, filled registries) defines the two hooks in its own
// env.cpp; the weak defaults here do nothing.
#include <gtest/gtest.h>

__attribute__((weak)) void TestEnvironmentSetUp(int& /*argc*/, char** /*argv*/) {}
__attribute__((weak)) void TestEnvironmentTearDown() {}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TestEnvironmentSetUp(argc, argv);
  int rc = RUN_ALL_TESTS();
  TestEnvironmentTearDown();
  return rc;
}
