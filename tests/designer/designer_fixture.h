#pragma once
// Shared pieces of the designer tests: a message-box hook that records what
// was asked and answers from a script, synthetic mouse events with explicit
// buttons and modifiers, and small reports built in code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlBand.h"
#include "rvlDBSet.h"
#include "rvlDesignerForm.h"
#include "rvlDesignerWorkspace.h"
#include "rvlMessageBox.h"
#include "rvlObjectInspector.h"
#include "rvlPage.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvlViews.h"

struct AskedMessage {
  TrvlMsgKind kind;
  std::string text;
  int buttons;
};

class RecordingMessages : public TrvlMessageBoxHook {
 public:
  RecordingMessages() { previous_ = SetMessageBoxHook(this); }
  ~RecordingMessages() override { SetMessageBoxHook(previous_); }
  int Show(TrvlMsgKind kind, const std::string&, const std::string& text, int buttons) override {
    asked.push_back({kind, text, buttons});
    if (answers.empty()) return (buttons & mbCancel) ? mrCancel : mrOk;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<AskedMessage> asked;
  std::deque<int> answers;

 private:
  TrvlMessageBoxHook* previous_ = nullptr;
};

// Report windows that count the previews of builds that succeeded, in place
// of the real ones while they live.
class CountingWindows : public TrvlReportWindows {
 public:
  CountingWindows() { previous_ = SetReportWindows(this); }
  ~CountingWindows() override { SetReportWindows(previous_); }
  void ShowPreview(TrvlReport& report) override {
    ++shown;
    pages = report.PreviewPages().Count();
  }
  bool OpenDesigner(TrvlReport&, bool, bool) override { return false; }
  int shown = 0;
  int pages = 0;

 private:
  TrvlReportWindows* previous_ = nullptr;
};

// Sends one mouse event to `w` at widget position `at`.
inline void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

// Runs `step` on the modal dialog that the next statement opens.
inline void OnNextDialog(std::function<void(QDialog*)> step) {
  QTimer::singleShot(0, [step = std::move(step)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    step(dialog);
  });
}

// Clicks OK or Cancel of the dialog's button box.
inline void ClickButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
  auto* box = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  QTest::mouseClick(box->button(which), Qt::LeftButton);
}

inline void ClickItem(QListWidget* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

// Press at `from`, move in `steps` equal steps to `to`, release: a drag.
inline void Drag(QWidget* w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier, int steps = 1) {
  SendMouse(w, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
  SendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
  for (int i = 1; i <= steps; ++i) {
    const QPointF at = from + (to - from) * (static_cast<double>(i) / steps);
    SendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, mods);
  }
  SendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
}

inline void Click(QWidget* w, QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier) { Drag(w, at, at, mods, 0); }

// A report with a data page and one report page (A4, 10 mm margins).
inline TrvlReportPage* AddPage(TrvlReport& report, const char* name = "Page1") {
  if (report.Objects().empty()) {
    auto* data = new TrvlDataPage(&report);
    data->SetName("Data");
  }
  auto* page = new TrvlReportPage(&report);
  page->SetName(name);
  page->SetPaperSize(9);
  page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
  return page;
}

template <class Band>
Band* AddBand(TrvlReportPage* page, const char* name, double top, double height) {
  auto* b = new Band(page);
  b->SetName(name);
  b->SetBounds(0, top, page->PrintableWidth(), height);
  return b;
}

inline TrvlMemoView* AddMemo(TrvlComponent* parent, const char* name, double l, double t, double w, double h,
                             const char* text = "") {
  auto* m = new TrvlMemoView(parent);
  m->SetName(name);
  m->SetBounds(l, t, w, h);
  m->SetText(text);
  return m;
}

// A data source of the host's kind named `name` (also its user name).
inline TrvlUserDataSet* AddUserSource(TrvlComponent* owner, const char* name, std::vector<std::string> fields = {}) {
  auto* set = new TrvlUserDataSet(owner);
  set->SetName(name);
  set->SetUserName(name);
  set->Fields = std::move(fields);
  return set;
}

// Types `text` into the inspector row `path`'s edit box and presses Enter.
inline void TypeIntoRow(TrvlObjectInspector* insp, const std::string& path, const QString& text) {
  insp->SelectRow(path);
  ASSERT_EQ(insp->CurrentPath(), path);
  QLineEdit* edit = insp->EditBox();
  ASSERT_NE(edit, nullptr) << path;
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

// A designer on `report` in pixel units with a 4-pixel grid, at scale 1.
class DesignerTest : public ::testing::Test {
 protected:
  // Settings go to a file of the test's own.
  DesignerTest() { report.IniFile = dir.filePath(QStringLiteral("designer.ini")).toStdString(); }
  void Open(bool preview = false) {
    form = std::make_unique<TrvlDesignerForm>(report, preview);
    form->FileDialog = [this](bool save, const std::string&, const std::string&) {
      ++fileDialogs;
      lastDialogWasSave = save;
      return dialogAnswer;
    };
    form->ChooseUnits(ruPixels);
    form->SetScale(1);
    form->show();
    ws = form->Workspace();
  }
  TrvlComponent* Find(const char* name) { return report.FindObject(name); }
  QPointF At(double x, double y) { return ws->ToScreen(x, y); }
  // The absolute centre of an object on screen.
  QPointF CentreOf(const TrvlComponent* c) { return At(c->AbsLeft() + c->Width() / 2, c->AbsTop() + c->Height() / 2); }
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> out;
    for (TrvlComponent* c : form->SelectedObjects) out.push_back(c->Name());
    return out;
  }

  RecordingMessages messages;
  TrvlReport report;
  std::unique_ptr<TrvlDesignerForm> form;
  TrvlDesignerWorkspace* ws = nullptr;
  QTemporaryDir dir;
  int fileDialogs = 0;
  bool lastDialogWasSave = false;
  std::string dialogAnswer;
};

// A page with one master data band holding one text object, "Hello".
class OneMemoPageTest : public DesignerTest {
 protected:
  void SetUp() override {
    page = AddPage(report);
    master = AddBand<TrvlMasterData>(page, "MasterData1", 100, 100);
    memo = AddMemo(master, "Memo1", 20, 20, 80, 20, "Hello");
  }
  TrvlReportPage* page = nullptr;
  TrvlMasterData* master = nullptr;
  TrvlMemoView* memo = nullptr;
};
