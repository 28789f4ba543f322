/*
 * Builds the widgets and wiring the designer's dialogs share: texts from the resource table,
 * OK/Cancel rows, toolbar commands and buttons, expression rows and error boxes, and a dialog's
 * bounds in a report's settings store. Every command handler runs inside a try/catch that turns an
 * exception into an error box, so nothing thrown in a slot leaves through the Qt event loop. The
 * bounds helpers accept a null store and then do nothing, so a dialog can call RestoreDialogBounds
 * on show and SaveDialogBounds on close without checking for a report.
 */
#include "rvlDialogHelpers.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "rvlMessageBox.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlSettings.h"

namespace rvldialogs {

std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }
std::string Res(int key) { return TrvlResources::Instance().Get(key); }
QString QRes(const char* key) { return QString::fromStdString(Res(key)); }
QString QRes(int key) { return QString::fromStdString(Res(key)); }

std::string ResFormat(const char* key, const std::string& arg) {
  std::string text = Res(key);
  // Only the first "%s" is replaced; a text without one comes back unchanged and `arg` is dropped.
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

void AddLengthRow(QGridLayout* grid, int row, int column, const QString& label, QWidget* box, const QString& unit) {
  // The labels are parented to the box's parent, so `box` must already have one when this is
  // called.
  auto* caption = new QLabel(label, box->parentWidget());
  caption->setBuddy(box);
  grid->addWidget(caption, row, column);
  grid->addWidget(box, row, column + 1);
  grid->addWidget(new QLabel(unit, box->parentWidget()), row, column + 2);
}

QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout, std::function<bool()> ok) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* okButton = Named(new QPushButton(QRes(1), dialog), "OkB");
  okButton->setDefault(true);
  auto* cancel = Named(new QPushButton(QRes(2), dialog), "CancelB");
  row->addWidget(okButton);
  row->addWidget(cancel);
  layout->addLayout(row);
  QObject::connect(okButton, &QPushButton::clicked, dialog, [dialog, ok = std::move(ok)] {
    // Nothing may leave through the event loop: an error is shown and the
    // dialog stays open.
    try {
      // An empty `ok` accepts at once; an exception keeps the dialog open, just as a false answer
      // does.
      if (!ok || ok()) dialog->accept();
    } catch (const std::exception& e) {
      ShowErrorText(e.what());
    }
  });
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return okButton;
}

namespace {
// Wraps a command so an exception it throws ends in an error box instead of leaving the slot.
std::function<void()> Guarded(std::function<void()> command) {
  return [command = std::move(command)] {
    try {
      command();
    } catch (const std::exception& e) {
      ShowErrorText(e.what());
    }
  };
}
}  // namespace

QAction* AddCommand(QToolBar* bar, const char* name, int key, std::function<void()> command) {
  QAction* a = bar->addAction(QRes(key));
  a->setObjectName(QString::fromLatin1(name));
  a->setToolTip(QRes(key));
  QObject::connect(a, &QAction::triggered, bar, Guarded(std::move(command)));
  return a;
}

QPushButton* AddButton(QWidget* parent, const QString& text, const char* name, std::function<void()> command) {
  auto* b = Named(new QPushButton(text, parent), name);
  // Not auto-default, so Enter in the dialog keeps going to the default button rather than to this
  // one when it has the focus.
  b->setAutoDefault(false);
  QObject::connect(b, &QPushButton::clicked, parent, Guarded(std::move(command)));
  return b;
}

void ShowBadNumber(QWidget* box, const QString& text) {
  ShowErrorText(ResFormat("clBadNumber", text.toStdString()));
  box->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
}

QHBoxLayout* ExpressionRow(QWidget* parent, QLineEdit* edit, const char* buttonName,
                           const std::function<std::string(const std::string&)>* ask,
                           std::function<void()> answered) {
  auto* row = new QHBoxLayout();
  row->addWidget(edit);
  auto* button = Named(new QToolButton(parent), buttonName);
  button->setText(QStringLiteral("..."));
  button->setToolTip(QRes(3901));
  row->addWidget(button);
  QObject::connect(button, &QToolButton::clicked, edit, [edit, ask, answered = std::move(answered)] {
    // `ask` is a pointer read at click time, so the owner may assign or replace the function after
    // the row is built; an empty answer leaves the edit untouched and skips `answered`.
    if (!ask || !*ask) return;
    const std::string text = (*ask)(edit->text().toStdString());
    if (text.empty()) return;
    edit->setText(QString::fromStdString(text));
    if (answered) answered();
  });
  return row;
}

void ShowErrorText(const std::string& text) { ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), text); }

QDialogButtonBox* OkCancelBox(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QRes(1));
  buttons->button(QDialogButtonBox::Cancel)->setText(QRes(2));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

bool OkOnCtrlEnter(QDialog* dialog, QObject* watched, QObject* edit, QEvent* event) {
  if (watched != edit || event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrlEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                         (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  if (!ctrlEnter) return false;
  dialog->accept();
  return true;
}

std::unique_ptr<TrvlSettingsStore> OpenStore(const TrvlReport* report) {
  if (!report) return nullptr;
  // Opening may throw; a failure gives a null store, which the functions below treat as nothing to
  // do.
  try {
    return report->OpenSettings();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void RestoreBounds(QWidget* w, TrvlSettingsStore* store, const std::string& section) {
  // An empty Width marks a section that was never saved, so the dialog keeps its own size and
  // place.
  if (!store || store->ReadString(section, "Width").empty()) return;
  const int width = store->ReadInteger(section, "Width", w->width());
  const int height = store->ReadInteger(section, "Height", w->height());
  // A size outside 100..9999 by 80..9999 is ignored; for example, a stored 50 x 600 keeps the
  // current size. The position is still applied.
  if (width >= 100 && height >= 80 && width < 10000 && height < 10000) w->resize(width, height);
  w->move(store->ReadInteger(section, "Left", w->x()), store->ReadInteger(section, "Top", w->y()));
}

void SaveBounds(QWidget* w, TrvlSettingsStore* store, const std::string& section) {
  if (!store) return;
  store->WriteInteger(section, "Left", w->x());
  store->WriteInteger(section, "Top", w->y());
  store->WriteInteger(section, "Width", w->width());
  store->WriteInteger(section, "Height", w->height());
  store->WriteBool(section, "Visible", true);
}

void Flush(TrvlSettingsStore* store) {
  if (!store) return;
  try {
    store->Flush();
  } catch (const std::exception&) {
    // A read-only folder loses the bounds, not the edit.
  }
}

void RestoreDialogBounds(QWidget* w, const TrvlReport* report, const std::string& section) {
  RestoreBounds(w, OpenStore(report).get(), section);
}

void SaveDialogBounds(QWidget* w, const TrvlReport* report, const std::string& section) {
  // The store stays alive across SaveBounds and Flush, so the values just written are flushed
  // through the same store.
  std::unique_ptr<TrvlSettingsStore> store = OpenStore(report);
  SaveBounds(w, store.get(), section);
  Flush(store.get());
}

}  // namespace rvldialogs
