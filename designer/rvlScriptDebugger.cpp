#include "rvlScriptDebugger.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <exception>

#include "rvlPreview.h"
#include "rvlReport.h"
#include "rvlSyntaxMemo.h"
#include "rvs_script.h"
#include "rvs_unicode.h"

namespace {

// "line:column" -> the two numbers (0 when a part is missing or no number).
void ParsePosition(const std::string& position, int& line, int& column) {
  line = column = 0;
  const size_t colon = position.find(':');
  auto number = [](const std::string& s) {
    long long v = 0;
    for (char c : s) {
      if (c < '0' || c > '9' || v > 1000000000) return 0LL;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  line = static_cast<int>(number(position.substr(0, colon)));
  if (colon != std::string::npos) column = static_cast<int>(number(position.substr(colon + 1)));
}

bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

}  // namespace

TrvlScriptDebugger::TrvlScriptDebugger(TrvlReport& report, TrvlSyntaxMemo& editor, QWidget& window, THost host)
    : report_(report), editor_(editor), window_(window), host_(std::move(host)) {}

TrvlScriptDebugger::~TrvlScriptDebugger() {
  qApp->removeEventFilter(this);
  if (running_) {
    // The window goes while a run is on the stack: nothing may call back.
    RemoveHook();
    report_.OnAfterScriptCompile = savedAfterCompile_;
  }
}

QWidget* TrvlScriptDebugger::PreviewWindow() const {
  auto* control = dynamic_cast<QWidget*>(report_.PreviewControl());
  return control ? control->window() : nullptr;
}

// ------------------------------------------------------------------ commands

void TrvlScriptDebugger::Run() {
  if (paused_) Continue(false);
  else if (!running_) Start(false);
}

void TrvlScriptDebugger::Step() {
  if (paused_) Continue(true);
  else if (!running_) Start(true);
}

void TrvlScriptDebugger::RunToCursor() {
  if (running_ && !paused_) return;
  editor_.Model().AddBreakpoint(editor_.CaretPos().Line, u"F4");
  editor_.viewport()->update();
  Run();
}

void TrvlScriptDebugger::ToggleBreakpoint() {
  editor_.Model().ToggleBreakpoint(editor_.CaretPos().Line);
  editor_.viewport()->update();
}

void TrvlScriptDebugger::Stop() {
  RemoveHook();
  if (!running_) return;
  report_.SetTerminated(true);
  paused_ = false;
  if (pauseLoop_) pauseLoop_->quit();
  // The preview of this run goes with it; a build still unwinding closes
  // it once it has stopped.
  if (QWidget* preview = PreviewWindow()) preview->close();
  if (host_.StateChanged) host_.StateChanged();
}

// While paused: Run without breakpoints needs no hook any more, so the rest
// of the run goes at full speed.
void TrvlScriptDebugger::Continue(bool step) {
  stepMode_ = step;
  if (!step && editor_.Model().Breakpoints().empty()) RemoveHook();
  paused_ = false;
  if (pauseLoop_) pauseLoop_->quit();
}

void TrvlScriptDebugger::Start(bool step) {
  stepMode_ = step;
  hookWanted_ = step || !editor_.Model().Breakpoints().empty();
  running_ = true;
  firstStop_ = true;
  senders_.clear();
  // The report compiles its script again when the build starts: the hook
  // goes onto that script, right after it compiled.
  savedAfterCompile_ = report_.OnAfterScriptCompile;
  report_.OnAfterScriptCompile = [this](TrvlReport& r) {
    if (savedAfterCompile_) savedAfterCompile_(r);
    senders_.clear();
    if (hookWanted_) InstallHook();
  };
  qApp->installEventFilter(this);
  if (host_.StateChanged) host_.StateChanged();
  struct End {
    TrvlScriptDebugger& d;
    ~End() {
      qApp->removeEventFilter(&d);
      d.running_ = d.paused_ = false;
      d.RemoveHook();
      d.report_.OnAfterScriptCompile = d.savedAfterCompile_;
      d.savedAfterCompile_ = nullptr;
      d.editor_.Model().RemoveTemporaryBreakpoints();
      d.editor_.SetActiveLine(-1);
    }
  };
  {
    End end{*this};
    if (host_.RunPreview) host_.RunPreview();
  }
  if (host_.StateChanged) host_.StateChanged();
}

// ------------------------------------------------------------------ the hook

// The hook captures the debugger alone: the script moves it aside while it
// evaluates an expression, and Stop clears it from inside its own call.
void TrvlScriptDebugger::InstallHook() {
  report_.Script().OnRunLine = [this](TrvsScript& sender, const std::string& unit, const std::string& position) {
    LineReached(sender, unit, position);
  };
}

void TrvlScriptDebugger::RemoveHook() {
  hookWanted_ = false;
  if (running_ || report_.Script().OnRunLine) report_.Script().OnRunLine = nullptr;
}

// Statements of the report's script and of its routines stop; the child
// scripts the report compiles for expressions share the hook but are not
// the text in the editor.
bool TrvlScriptDebugger::IsReportScript(const TrvsScript& sender) {
  const TrvsScript* main = &report_.Script();
  auto cached = senders_.find(&sender);
  if (cached != senders_.end()) return cached->second;
  bool found = false;
  for (const TrvsScript* s = &sender; s;) {
    if (s == main) {
      found = true;
      break;
    }
    const TrvsScript* parent = s->ParentScript;
    bool body = false;
    if (parent)
      for (const TrvsItem& item : parent->Items())
        if (auto* proc = dynamic_cast<TrvsProcVariable*>(item.Symbol); proc && proc->Body.get() == s) {
          body = true;
          break;
        }
    s = body ? parent : nullptr;
  }
  senders_[&sender] = found;
  return found;
}

bool TrvlScriptDebugger::ConditionHolds(const std::u16string& condition) {
  try {
    TrvsScript& script = report_.Script();
    const Variant v = script.Evaluate(Utf16ToUtf8(condition));
    return !script.EvaluateFailed && v.AsBoolean();
  } catch (const std::exception&) {
    return false;
  }
}

void TrvlScriptDebugger::LineReached(TrvsScript& sender, const std::string& unit, const std::string& position) {
  if (!running_ || paused_ || !unit.empty() || !IsReportScript(sender)) return;
  int line = 0, column = 0;
  ParsePosition(position, line, column);
  if (line <= 0) return;
  TrvlSyntaxModel& model = editor_.Model();
  const bool breakpoint = model.HasBreakpoint(line);
  const std::u16string condition = model.BreakpointCondition(line);
  if (!stepMode_) {
    if (!model.Breakpoints().empty() && !breakpoint) return;
    if (breakpoint && !condition.empty() && condition != u"F4" && !ConditionHolds(condition)) return;
  }
  if (breakpoint && condition == u"F4") model.RemoveBreakpoint(line);
  Pause(line, column);
}

void TrvlScriptDebugger::Pause(int line, int column) {
  if (host_.ShowCodePage) host_.ShowCodePage();
  TrvlSyntaxModel& model = editor_.Model();
  if (firstStop_) {
    // The compiler records the lines of a script and its routines with the
    // outermost script (the report's library).
    const TrvsScript& script = *report_.Script().Root();
    for (int i = 1; i <= model.LineCount(); ++i) model.SetExecutableMark(i, script.IsExecutableLine(i));
    firstStop_ = false;
  }
  QPointer<QWidget> previous = QApplication::activeWindow();
  window_.setEnabled(true);
  window_.raise();
  window_.activateWindow();
  editor_.SetActiveLine(line);
  editor_.SetCaretPos(std::max(1, column), line);
  paused_ = true;
  if (host_.StateChanged) host_.StateChanged();
  QEventLoop loop;
  pauseLoop_ = &loop;
  // A build cancelled meanwhile (Esc in the preview) ends the pause too.
  QTimer cancelled;
  connect(&cancelled, &QTimer::timeout, this, [this] {
    if (paused_ && report_.Terminated()) Stop();
  });
  cancelled.start(100);
  while (paused_) loop.exec();
  pauseLoop_ = nullptr;
  if (host_.StateChanged) host_.StateChanged();
  if (previous && previous != &window_) previous->activateWindow();
}

// A run in progress owns the report: the window takes no input until the
// run pauses. Closing the preview stops the run.
bool TrvlScriptDebugger::eventFilter(QObject* watched, QEvent* event) {
  if (!running_) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched) == PreviewWindow()) {
    if (paused_ || hookWanted_) {
      RemoveHook();
      report_.SetTerminated(true);
      paused_ = false;
      if (pauseLoop_) pauseLoop_->quit();
    }
    return false;
  }
  if (paused_ || !IsInputEvent(type)) return false;
  QWidget* target = nullptr;
  if (watched->isWidgetType()) target = static_cast<QWidget*>(watched);
  else if (auto* action = qobject_cast<QAction*>(watched)) target = qobject_cast<QWidget*>(action->parent());
  return target && target->window() == &window_;
}
