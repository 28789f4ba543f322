/*
 * Pulls the designer section out of the README compiled into the program's resources and shows it
 * as Markdown in a modal window with a single Close button.
 */
#include "rvlHelpWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "rvlRes.h"

QString DesignerHelpText() {
  QFile file(QStringLiteral(":/help/README.md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString all = QString::fromUtf8(file.readAll());
  const QString heading = QStringLiteral("\n## The report designer");
  const qsizetype start = all.indexOf(heading);
  if (start < 0) return {};
  const qsizetype end = all.indexOf(QStringLiteral("\n## "), start + heading.size());
  // The slice starts one past the match to skip the newline the heading was found with. A length
  // of -1 takes the rest when the section is the last one; a heading at 100 and the next at 400
  // give 299 characters from 101.
  return all.mid(start + 1, end < 0 ? -1 : end - start - 1).trimmed();
}

void ShowDesignerHelp(QWidget* parent) {
  QDialog window(parent);
  window.setObjectName(QStringLiteral("HelpWindow"));
  window.setWindowTitle(QString::fromStdString(TrvlResources::Instance().Get(2402)));
  auto* layout = new QVBoxLayout(&window);
  auto* text = new QTextBrowser(&window);
  text->setObjectName(QStringLiteral("HelpText"));
  text->setOpenExternalLinks(false);
  text->setMarkdown(DesignerHelpText());
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &window);
  buttons->button(QDialogButtonBox::Close)->setText(QString::fromStdString(TrvlResources::Instance().Get(1)));
  // The Close button emits rejected, which ends exec() below.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &window, &QDialog::reject);
  layout->addWidget(buttons);
  window.resize(640, 560);
  window.exec();
}
