/*
 * A base dialog whose subclasses supply ToBox and FromBox. The text goes into the box on each show
 * and comes back into Text only when the dialog closes with OK, while the bounds are saved on
 * every close.
 */
#include "rvlTextBoxForm.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "rvlDialogHelpers.h"

TrvlTextBoxForm::TrvlTextBoxForm(const TrvlReport* report, std::string section, bool caretAtEnd, QWidget* parent)
    : QDialog(parent), report_(report), section_(std::move(section)), caretAtEnd_(caretAtEnd) {
  auto* layout = new QVBoxLayout(this);
  edit_ = new QPlainTextEdit(this);
  edit_->installEventFilter(this);
  layout->addWidget(edit_);
  layout->addWidget(rvldialogs::OkCancelBox(this));
}

bool TrvlTextBoxForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlTextBoxForm::showEvent(QShowEvent* event) {
  rvldialogs::RestoreDialogBounds(this, report_, section_);
  // Filled at show time, so the Text set after construction but before Execute is what the box
  // shows.
  edit_->setPlainText(ToBox(Text));
  edit_->setFocus();
  // The caret is placed only after the text is set, because setPlainText moves it.
  edit_->moveCursor(caretAtEnd_ ? QTextCursor::End : QTextCursor::Start);
  QDialog::showEvent(event);
}

void TrvlTextBoxForm::done(int result) {
  rvldialogs::SaveDialogBounds(this, report_, section_);
  if (result == QDialog::Accepted) Text = FromBox(edit_->toPlainText());
  QDialog::done(result);
}

bool TrvlTextBoxForm::eventFilter(QObject* watched, QEvent* event) {
  // OkOnCtrlEnter handles Ctrl+Enter in the box; every other event goes to the default filter.
  return rvldialogs::OkOnCtrlEnter(this, watched, edit_, event) || QDialog::eventFilter(watched, event);
}
