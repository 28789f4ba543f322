#pragma once
// The stepping debugger of the designer's code page. A run is the preview
// command started from the code page; the script's line hook stops it on a
// breakpoint (or on every line in step mode) and the debugger then waits in
// a nested event loop until the user continues, steps or stops.
//
//   idle --Run/Step/RunToCursor--> running --line hook--> paused
//   paused --Run/Step--> running;  paused --Stop--> running (unwinding)
//   running --the preview command returns--> idle
//
// While a run is in progress and not paused, input to the designer window is
// held back (the run owns the report); while paused the window works, and
// its owner keeps the commands that would touch the report switched off.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <string>

class QEventLoop;
class QWidget;
class TrvlReport;
class TrvlSyntaxMemo;
class TrvsScript;

class TrvlScriptDebugger : public QObject {
 public:
  // What the debugger asks of the designer window.
  struct THost {
    // Builds and shows the report; returns when the preview has closed.
    std::function<void()> RunPreview;
    // Shows the code page (when another page is shown).
    std::function<void()> ShowCodePage;
    // The run state changed: commands and the watch list follow.
    std::function<void()> StateChanged;
  };

  TrvlScriptDebugger(TrvlReport& report, TrvlSyntaxMemo& editor, QWidget& window, THost host);
  ~TrvlScriptDebugger() override;

  bool Running() const { return running_; }
  bool Paused() const { return paused_; }
  bool StepMode() const { return stepMode_; }

  // Run (F9), Step (F7, F8), Run to cursor (F4): start a run when idle,
  // continue it when paused; nothing while running but not paused.
  void Run();
  void Step();
  void RunToCursor();
  // Ctrl+F2: ends the run (the script is terminated, the build stopped and
  // the preview closed); idle, it only clears the hook.
  void Stop();
  // F5: the breakpoint of the caret's line.
  void ToggleBreakpoint();

  // The stop routine: the script's line hook while stops can happen.
  // `position` is "line:column" of the statement about to run.
  void LineReached(TrvsScript& sender, const std::string& unit, const std::string& position);

  // The preview window of the run (null when none is open).
  QWidget* PreviewWindow() const;

 private:
  void Start(bool step);
  void Continue(bool step);
  void InstallHook();
  void RemoveHook();
  bool IsReportScript(const TrvsScript& sender);
  bool ConditionHolds(const std::u16string& condition);
  void Pause(int line, int column);
  bool eventFilter(QObject* watched, QEvent* event) override;

  TrvlReport& report_;
  TrvlSyntaxMemo& editor_;
  QWidget& window_;
  THost host_;
  bool running_ = false, paused_ = false, stepMode_ = false, firstStop_ = false;
  bool hookWanted_ = false;
  QEventLoop* pauseLoop_ = nullptr;
  // The report's own compile callback, put back when the run ends.
  std::function<void(TrvlReport&)> savedAfterCompile_;
  // Scripts met by the hook: the report's script and its routine bodies
  // (true), or the child scripts of expressions (false).
  std::map<const TrvsScript*, bool> senders_;
};
