#pragma once
// Message boxes asked for by code below the widget layer. The core never
// includes a widget header: it calls ShowMessageBox, and the widget library
// installs a hook at start-up that shows a real box. Without a hook (command
// line, server, tests) the message goes to stderr and the safest answer is
// returned.
#include <string>

enum class TrvlMsgKind { mkInformation, mkWarning, mkError, mkConfirmation };

// Buttons (a set) and results; values follow the classic dialog codes.
enum TrvlMsgButton : int { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8, mbAll = 16 };
enum TrvlMsgResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrAll = 8 };

class TrvlMessageBoxHook {
 public:
  virtual ~TrvlMessageBoxHook() = default;
  virtual int Show(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons) = 0;
  // A one-line input box with `value` as the initial text: true and the
  // entered text in `value` when confirmed; false and `value` unchanged when
  // cancelled. A hook that offers no input box answers "cancelled".
  virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    (void)caption, (void)prompt, (void)value;
    return false;
  }
};

// Installs `hook` (not owned; nullptr removes it) and returns the previous one.
TrvlMessageBoxHook* SetMessageBoxHook(TrvlMessageBoxHook* hook);

// Shows the message through the hook. Without one, writes "caption: text" to
// stderr and answers Cancel, else No, else OK, whichever `buttons` holds, so a
// question asked with no one to answer it never confirms anything.
int ShowMessageBox(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons = mbOK);

// Asks for one line of text through the hook; without one (nobody to
// answer) it is cancelled and `value` stays as it was.
bool ShowInputQuery(const std::string& caption, const std::string& prompt, std::string& value);
