// Reports built by these tests get the engine library's engine.
#include "rvlEngine.h"
#include "test_env.h"

void TestEnvironmentSetUp(int& /*argc*/, char** /*argv*/) { InstallEngine(); }

void TestEnvironmentTearDown() { SetEngineFactory(nullptr); }
