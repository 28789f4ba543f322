/*
 * Builds the preview's find dialog from resource strings and hands its answers back through Ask. A
 * function-local static holds the text last confirmed with OK in this process. The constructor
 * fills the edit from that static, and the OK handler writes it back before accepting. Ask then
 * lets the caller's text fill the edit only while nothing has been remembered yet, and it reads
 * the three answers back from the widgets once exec returns.
 */
#include "rvlSearchDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "rvlRes.h"

namespace {
QString QRes(const char* key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
}  // namespace

// A function-local static, so every dialog in the process shares one string, created empty on the
// first call.
std::string& TrvlSearchDialog::LastText() {
  static std::string text;
  return text;
}

TrvlSearchDialog::TrvlSearchDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlSearchDialog"));
  setWindowTitle(QRes("300"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QRes("301"), this));
  TextE = new QLineEdit(this);
  TextE->setObjectName(QStringLiteral("TextE"));
  TextE->setMinimumWidth(220);
  row->addWidget(TextE);
  layout->addLayout(row);
  auto* options = new QGroupBox(QRes("302"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  TopCB = new QCheckBox(QRes("304"), options);
  TopCB->setObjectName(QStringLiteral("TopCB"));
  CaseCB = new QCheckBox(QRes("305"), options);
  CaseCB->setObjectName(QStringLiteral("CaseCB"));
  optionsLayout->addWidget(TopCB);
  optionsLayout->addWidget(CaseCB);
  layout->addWidget(options);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkB = new QPushButton(QRes("1"), this);
  OkB->setObjectName(QStringLiteral("OkB"));
  OkB->setDefault(true);
  CancelB = new QPushButton(QRes("2"), this);
  CancelB->setObjectName(QStringLiteral("CancelB"));
  buttons->addWidget(OkB);
  buttons->addWidget(CancelB);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // LastText is written before accept(), so it already holds the new text by the time exec returns
  // in Ask.
  connect(OkB, &QPushButton::clicked, this, [this] {
    LastText() = TextE->text().toStdString();
    accept();
  });
  connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
  TextE->setText(QString::fromStdString(LastText()));
}

void TrvlSearchDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Selecting the whole remembered text lets the first keystroke replace it.
  TextE->selectAll();
  TextE->setFocus();
}

bool TrvlSearchDialog::Ask(QWidget* parent, std::string& text, bool& caseSensitive, bool& fromTop) {
  TrvlSearchDialog dialog(parent);
  // The caller's text counts only until some text has been confirmed in this process; after that
  // the remembered text wins. TopCB is never seeded, so fromTop starts unchecked each time.
  if (!text.empty() && LastText().empty()) dialog.TextE->setText(QString::fromStdString(text));
  dialog.CaseCB->setChecked(caseSensitive);
  // On Cancel or close, the three out-parameters stay as they came in.
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.TextE->text().toStdString();
  caseSensitive = dialog.CaseCB->isChecked();
  fromTop = dialog.TopCB->isChecked();
  return true;
}
