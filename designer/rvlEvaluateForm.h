#pragma once
// The evaluate dialog of the code page and the text it shows for a value;
// the watch list (rvlWatchForm.h) shows values the same way.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QDialogButtonBox;
class TrvsScript;
class Variant;

// The text of a value: booleans "True" or "False", a string between single
// quotation marks, null "Null", anything else its text.
std::string EvaluateValueText(const Variant& value);
// Evaluates `expression` in the script's present state. An expression that
// does not compile or raises shows the message itself (not as a string).
std::string EvaluateInScript(TrvsScript& script, const std::string& expression);

class TrvlEvaluateForm : public QDialog {
 public:
  // `script` may be null: the result box then stays empty.
  TrvlEvaluateForm(TrvsScript* script, bool watchMode, QWidget* parent = nullptr);

  QLineEdit* ExpressionBox() const { return expression_; }
  QLineEdit* ResultBox() const { return result_; }
  QString Expression() const;
  void SetExpression(const QString& text);
  // What Enter in the expression box does outside watch mode.
  void EvaluateNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TrvsScript* script_;
  bool watchMode_;
  QLineEdit* expression_ = nullptr;
  QLineEdit* result_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};
