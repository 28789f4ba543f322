#pragma once
// A message-box hook that keeps the texts it was asked to show and answers OK.
#include <string>
#include <vector>

#include "rvlMessageBox.h"

class CapturedMessages : public TrvlMessageBoxHook {
 public:
  int Show(TrvlMsgKind, const std::string&, const std::string& text, int) override {
    Shown.push_back(text);
    return mrOk;
  }
  std::vector<std::string> Shown;
};
