/*
 * Routes message boxes and input queries to an installed hook, or to stderr with a non-confirming
 * answer.
 */
#include "rvlMessageBox.h"

#include <cstdio>

namespace {
TrvlMessageBoxHook* gHook = nullptr;

// A set holding only Yes or All gets mrNone.
int UnattendedAnswer(int buttons) {
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  return mrNone;
}
}  // namespace

// Returning the old hook lets a caller restore it afterwards.
TrvlMessageBoxHook* SetMessageBoxHook(TrvlMessageBoxHook* hook) {
  TrvlMessageBoxHook* old = gHook;
  gHook = hook;
  return old;
}

int ShowMessageBox(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons) {
  if (gHook) return gHook->Show(kind, caption, text, buttons);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return UnattendedAnswer(buttons);
}

bool ShowInputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  if (gHook) return gHook->InputQuery(caption, prompt, value);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), prompt.c_str());
  return false;
}
