#pragma once
// How the certificate tool's logic shows a message: the window installs a hook
// that opens a message box, the command line one that prints, tests a fake.
#include <string>

enum class TMessageBoxKind {
  mkPlain,        // OK button, no icon
  mkInformation,  // OK button, information icon
  mkError,        // the display of a failure
};

class TMessageBoxHook {
 public:
  virtual ~TMessageBoxHook() = default;
  virtual void ShowMessageBox(const std::string& text, TMessageBoxKind kind) = 0;
  // A warning with two answers: true for `yes`. A hook that cannot ask
  // (the command line) answers no.
  virtual bool AskWarning(const std::string& /*text*/, const std::string& /*yes*/, const std::string& /*no*/) {
    return false;
  }
};
