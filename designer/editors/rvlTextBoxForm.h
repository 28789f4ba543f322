#pragma once
// A dialog around one multi-line box that edits `Text`: Ctrl+Enter closes
// with OK, Esc with Cancel, and its bounds are kept in a settings section of
// the report's store when a report is given. The expression editor and the
// lines editor are two of them; each says how Text goes into the box and
// comes back.
#include <QDialog>
#include <string>

class QPlainTextEdit;
class TrvlReport;

class TrvlTextBoxForm : public QDialog {
 public:
  std::string Text;
  bool Execute();
  QPlainTextEdit* Edit() const { return edit_; }

 protected:
  TrvlTextBoxForm(const TrvlReport* report, std::string section, bool caretAtEnd, QWidget* parent);
  virtual QString ToBox(const std::string& text) const = 0;
  virtual std::string FromBox(const QString& box) const = 0;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  QPlainTextEdit* edit_ = nullptr;

 private:
  const TrvlReport* report_;
  std::string section_;
  bool caretAtEnd_;
};
