#pragma once
// Message boxes of the certificate tool on Qt: plain ones without an icon,
// information ones with the information icon, failures with the error icon,
// each with an OK button and the application's name as caption.
#include "lumenoMessageBox.h"

class QWidget;

class TQtMessageBoxes : public TMessageBoxHook {
 public:
  explicit TQtMessageBoxes(QWidget* owner) : owner_(owner) {}
  void ShowMessageBox(const std::string& text, TMessageBoxKind kind) override;
  // A warning icon, `yes` and `no` as the buttons; no is the default.
  bool AskWarning(const std::string& text, const std::string& yes, const std::string& no) override;

 private:
  QWidget* owner_;
};
