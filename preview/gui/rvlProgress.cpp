/*
 * Shows a small frameless progress window and lets the caller's blocking loop drive it. The
 * constructor disables whichever window is active and remembers it in a guarded pointer; hiding or
 * destroying the progress window enables it again, and the pointer is cleared so this happens only
 * once. Execute() resets the state and shows the window centred; the caller then calls
 * SetPosition() and SetMessage() as the work goes on and polls Terminated, which the Cancel button
 * sets. Execute() and SetPosition() process pending events so the window paints and Cancel can be
 * clicked while the caller holds the event loop.
 */
#include "rvlProgress.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "rvlRes.h"

TrvlProgress::TrvlProgress(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("TrvlProgress"));
  // The panel and every child are placed at fixed pixel positions inside this fixed 271 by 101
  // window.
  setFixedSize(271, 101);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Raised);
  panel->setGeometry(0, 0, 271, 101);
  LMessage = new QLabel(panel);
  LMessage->setObjectName(QStringLiteral("LMessage"));
  LMessage->setAlignment(Qt::AlignCenter);
  LMessage->setGeometry(17, 15, 237, 16);
  Bar = new QProgressBar(panel);
  Bar->setObjectName(QStringLiteral("Bar"));
  Bar->setGeometry(17, 38, 237, 16);
  Bar->setRange(0, 100);
  Bar->setTextVisible(false);
  CancelB = new QPushButton(QString::fromStdString(TrvlResources::Instance().Get("2")), panel);
  CancelB->setObjectName(QStringLiteral("CancelB"));
  CancelB->setGeometry(98, 66, 75, 25);
  connect(CancelB, &QPushButton::clicked, this, [this] {
    // The work is not stopped here; the caller must poll Terminated.
    Terminated = true;
    close();
  });
  // The window that was active cannot be used while the work runs.
  QWidget* active = QApplication::activeWindow();
  if (active && active != this) {
    disabled_ = active;
    active->setEnabled(false);
    // Keeps the progress window usable after the active window is disabled.
    setEnabled(true);
  }
}

TrvlProgress::~TrvlProgress() { EnableActive(); }

void TrvlProgress::EnableActive() {
  // disabled_ is a guarded pointer, so a window destroyed in the meantime is skipped; clearing it
  // makes a second call do nothing.
  if (disabled_) disabled_->setEnabled(true);
  disabled_ = nullptr;
}

void TrvlProgress::hideEvent(QHideEvent* event) {
  EnableActive();
  QDialog::hideEvent(event);
}

void TrvlProgress::Execute(int maximum, const std::string& message, bool showBar, bool showCancel) {
  Terminated = false;
  CancelB->setVisible(showCancel);
  Bar->setVisible(showBar);
  // Without a bar, the message moves down from y 15 to y 35, filling the space the bar would take.
  LMessage->move(LMessage->x(), showBar ? 15 : 35);
  // A negative maximum becomes 0.
  Bar->setRange(0, std::max(0, maximum));
  Bar->setValue(0);
  SetMessage(message);
  // Centres on the screen of the disabled window, else of the parent, else the primary screen.
  QWidget* over = disabled_ ? disabled_.data() : parentWidget();
  QScreen* screen = over ? over->screen() : QApplication::primaryScreen();
  if (screen) move(screen->geometry().center() - rect().center());
  show();
  QCoreApplication::processEvents();
}

void TrvlProgress::SetMessage(const std::string& message) {
  LMessage->setText(QString::fromStdString(message));
  // Repaints at once, because the caller's work keeps the event loop from painting.
  LMessage->repaint();
}

void TrvlProgress::SetPosition(int position) {
  Bar->setValue(position);
  raise();
  QCoreApplication::processEvents();
}

// The window has no title bar, so it is dragged by its body. Example: a press at global (500, 300)
// with the window at (400, 250) stores (100, 50); moving to (520, 310) puts the window at (420,
// 260).
void TrvlProgress::mousePressEvent(QMouseEvent* event) { dragFrom_ = event->globalPosition().toPoint() - pos(); }

void TrvlProgress::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragFrom_);
}
