/*
 * Specializes the shared text-box dialog for string lists: wrapping is off, the box shows the
 * lines split at bare LF, and the text is read back with CR LF between lines. EditLines runs the
 * dialog on a caller's string and writes it back only when the dialog ends with OK.
 */
#include "rvlStringsEditor.h"

#include <QPlainTextEdit>

#include "rvlDialogHelpers.h"
#include "rvlReportDialogs.h"

TrvlStringsEditorForm::TrvlStringsEditorForm(const TrvlReport* report, QWidget* parent)
    : TrvlTextBoxForm(report, "Form4.TrvlStringsEditorForm", false, parent) {
  setObjectName(QStringLiteral("TrvlStringsEditorForm"));
  setWindowTitle(rvldialogs::QRes(4800));
  edit_->setObjectName(QStringLiteral("M1"));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  resize(400, 300);
}

QString TrvlStringsEditorForm::ToBox(const std::string& text) const {
  // Only CR LF pairs turn into LF; a lone CR stays in the box as it is.
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string TrvlStringsEditorForm::FromBox(const QString& box) const {
  return QString(box).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

bool EditLines(std::string& text, const TrvlReport* report, QWidget* parent) {
  TrvlStringsEditorForm form(report, parent);
  form.Text = text;
  if (!form.Execute()) return false;
  text = form.Text;
  return true;
}
