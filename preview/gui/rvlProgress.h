#pragma once
// The small progress window shown while building (old-style progress),
// printing or exporting: a message, an optional bar and a Cancel button that
// sets Terminated. It disables the window that was active while it lives.
#include <QDialog>
#include <QPointer>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

class TrvlProgress : public QDialog {
 public:
  explicit TrvlProgress(QWidget* parent = nullptr);
  ~TrvlProgress() override;
  QLabel* LMessage = nullptr;
  QProgressBar* Bar = nullptr;
  QPushButton* CancelB = nullptr;
  bool Terminated = false;

  void Execute(int maximum, const std::string& message, bool showBar, bool showCancel);
  void SetMessage(const std::string& message);
  void SetPosition(int position);

 protected:
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void EnableActive();
  QPointer<QWidget> disabled_;
  QPoint dragFrom_;
};
