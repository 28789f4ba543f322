#pragma once
// Hooks a test folder may define (in its env.cpp) to set up process-wide state.
void TestEnvironmentSetUp(int& argc, char** argv);
void TestEnvironmentTearDown();
