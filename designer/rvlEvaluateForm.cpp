/*
 * Evaluates an expression typed into a one-line box against a script and shows the value as text
 * in a read-only box below. EvaluateValueText formats a value. EvaluateInScript turns failed
 * evaluations into message text. The dialog's event filter on the expression box decides what
 * Enter does: in watch mode it accepts the dialog, otherwise it calls EvaluateNow. Watch mode
 * hides the result row and shows OK and Cancel; evaluate mode does the opposite.
 */
#include "rvlEvaluateForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "rvlDialogHelpers.h"
#include "rvs_script.h"
#include "rvs_variant.h"

using namespace rvldialogs;

// The checks run in order (Boolean type, then string, then null), so a string value abc comes back
// as 'abc' and a true Boolean as True rather than its own text.
std::string EvaluateValueText(const Variant& value) {
  if (value.Type() == varBoolean) return value.AsBoolean() ? "True" : "False";
  if (value.IsString()) return "'" + value.AsString() + "'";
  if (value.IsNull()) return "Null";
  return value.AsString();
}

std::string EvaluateInScript(TrvsScript& script, const std::string& expression) {
  try {
    const Variant v = script.Evaluate(expression);
    // When the script flags a failed evaluation, the returned value carries the message, which is
    // shown bare so it cannot be mistaken for a quoted string result.
    if (script.EvaluateFailed) return v.AsString();
    return EvaluateValueText(v);
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception become text here; any other kind propagates to
    // the caller.
    return e.what();
  }
}

TrvlEvaluateForm::TrvlEvaluateForm(TrvsScript* script, bool watchMode, QWidget* parent)
    : QDialog(parent), script_(script), watchMode_(watchMode) {
  setObjectName(QStringLiteral("TrvlEvaluateForm"));
  setWindowTitle(QRes(5500));
  auto* grid = new QGridLayout(this);
  auto* exprLabel = new QLabel(QRes(5501), this);
  expression_ = new QLineEdit(this);
  expression_->setObjectName(QStringLiteral("ExpressionE"));
  expression_->setMinimumWidth(320);
  exprLabel->setBuddy(expression_);
  resultLabel_ = new QLabel(QRes(5502), this);
  result_ = new QLineEdit(this);
  result_->setObjectName(QStringLiteral("ResultE"));
  result_->setReadOnly(true);
  resultLabel_->setBuddy(result_);
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->button(QDialogButtonBox::Ok)->setText(QRes(1));
  buttons_->button(QDialogButtonBox::Cancel)->setText(QRes(2));
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(exprLabel, 0, 0);
  grid->addWidget(expression_, 1, 0);
  grid->addWidget(resultLabel_, 2, 0);
  grid->addWidget(result_, 3, 0);
  grid->addWidget(buttons_, 4, 0);
  // Evaluating: the buttons are not needed; watching: the result is not.
  resultLabel_->setVisible(!watchMode_);
  result_->setVisible(!watchMode_);
  buttons_->setVisible(watchMode_);
  expression_->installEventFilter(this);
  if (!watchMode_) {
    // Enter evaluates instead of closing the dialog.
    for (QPushButton* b : buttons_->findChildren<QPushButton*>()) {
      b->setAutoDefault(false);
      b->setDefault(false);
    }
  }
  adjustSize();
}

QString TrvlEvaluateForm::Expression() const { return expression_->text(); }

void TrvlEvaluateForm::SetExpression(const QString& text) {
  expression_->setText(text);
  expression_->selectAll();
}

void TrvlEvaluateForm::EvaluateNow() {
  const std::string text = expression_->text().toStdString();
  // Without a script, or with an empty box, nothing is evaluated and the result box is cleared.
  // Selecting the expression afterwards lets the next one typed replace it.
  result_->setText(script_ && !text.empty() ? QString::fromStdString(EvaluateInScript(*script_, text)) : QString());
  expression_->selectAll();
}

bool TrvlEvaluateForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == expression_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watchMode_) accept();
      else EvaluateNow();
      // The key is consumed, so the dialog's own Enter handling does not act on it a second time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
