#pragma once
// The lines editor: one multi-line box for a list of strings (a drop-down
// list's items, a data source's field list). Ctrl+Enter closes with OK, Esc
// with Cancel; Text is handed in and read back after OK, lines joined by
// CR LF as string lists are stored.
#include <QDialog>
#include <string>

class QPlainTextEdit;
class TrvlReport;

class TrvlStringsEditorForm : public QDialog {
 public:
  explicit TrvlStringsEditorForm(const TrvlReport* report = nullptr, QWidget* parent = nullptr);
  std::string Text;
  bool Execute();
  QPlainTextEdit* Edit() const { return edit_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const TrvlReport* report_;
  QPlainTextEdit* edit_ = nullptr;
};
