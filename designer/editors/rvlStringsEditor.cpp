#include "rvlStringsEditor.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "rvlDialogHelpers.h"
#include "rvlReportDialogs.h"

using namespace rvldialogs;

namespace {
constexpr const char* kSection = "Form4.TrvlStringsEditorForm";
}  // namespace

TrvlStringsEditorForm::TrvlStringsEditorForm(const TrvlReport* report, QWidget* parent)
    : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("TrvlStringsEditorForm"));
  setWindowTitle(QRes(4800));
  auto* layout = new QVBoxLayout(this);
  edit_ = Named(new QPlainTextEdit(this), "M1");
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->installEventFilter(this);
  layout->addWidget(edit_);
  layout->addWidget(OkCancelBox(this));
  resize(400, 300);
}

bool TrvlStringsEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlStringsEditorForm::showEvent(QShowEvent* event) {
  RestoreDialogBounds(this, report_, kSection);
  QString text = QString::fromStdString(Text);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  edit_->setPlainText(text);
  edit_->setFocus();
  edit_->moveCursor(QTextCursor::Start);
  QDialog::showEvent(event);
}

void TrvlStringsEditorForm::done(int result) {
  SaveDialogBounds(this, report_, kSection);
  if (result == QDialog::Accepted)
    Text = edit_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
  QDialog::done(result);
}

bool TrvlStringsEditorForm::eventFilter(QObject* watched, QEvent* event) {
  return OkOnCtrlEnter(this, watched, edit_, event) || QDialog::eventFilter(watched, event);
}

bool EditLines(std::string& text, const TrvlReport* report, QWidget* parent) {
  TrvlStringsEditorForm form(report, parent);
  form.Text = text;
  if (!form.Execute()) return false;
  text = form.Text;
  return true;
}
