#include "lumenoQtMessages.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

void TQtMessageBoxes::ShowMessageBox(const std::string& text, TMessageBoxKind kind) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  if (kind == TMessageBoxKind::mkInformation) icon = QMessageBox::Information;
  if (kind == TMessageBoxKind::mkError) icon = QMessageBox::Critical;
  // Texts written for the classic message box break lines with a lone CR.
  QString body = QString::fromStdString(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox box(icon, QGuiApplication::applicationName(), body, QMessageBox::Ok, owner_);
  box.exec();
}

bool TQtMessageBoxes::AskWarning(const std::string& text, const std::string& yes, const std::string& no) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationName(), QString::fromStdString(text),
                  QMessageBox::NoButton, owner_);
  QPushButton* yesButton = box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
  QPushButton* noButton = box.addButton(QString::fromStdString(no), QMessageBox::RejectRole);
  box.setDefaultButton(noButton);
  box.exec();
  return box.clickedButton() == yesButton;
}
