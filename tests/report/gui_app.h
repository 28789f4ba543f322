#pragma once
// test_rvl runs without a QGuiApplication. Tests that need the font service
// (the machine's fonts) make one with EnsureGuiApplication; it lives until
// the test environment's tear-down (env.cpp) destroys it, before the exit
// handlers run.
void EnsureGuiApplication();
