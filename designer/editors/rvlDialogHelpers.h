#pragma once
// Small pieces the designer's report dialogs share: texts from the string
// table, named controls, a row of a length with its unit, the OK/Cancel row,
// and the message for a box that holds no number.
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QBoxLayout;
class QDialogButtonBox;
class QEvent;
class QObject;
class TrvlReport;
class TrvlSettingsStore;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QAction;
class QPushButton;
class QToolBar;
class QWidget;

namespace rvldialogs {

std::string Res(const char* key);
std::string Res(int key);
QString QRes(const char* key);
QString QRes(int key);
// The text of `key` with its first "%s" replaced by `arg`.
std::string ResFormat(const char* key, const std::string& arg);

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Label, box and unit label in columns column..column+2 of `row`.
void AddLengthRow(QGridLayout* grid, int row, int column, const QString& label, QWidget* box, const QString& unit);
// OK ("OkB", the default button) and Cancel ("CancelB") at the bottom right.
// OK closes the dialog only when `ok` answers true; Cancel changes nothing.
QPushButton* AddOkCancel(QDialog* dialog, QBoxLayout* layout, std::function<bool()> ok);
// A toolbar command captioned and hinted with the text of `key`; an error it
// raises is shown in a message box.
QAction* AddCommand(QToolBar* bar, const char* name, int key, std::function<void()> command);
// A push button that is never the default; an error its command raises is
// shown in a message box.
QPushButton* AddButton(QWidget* parent, const QString& text, const char* name, std::function<void()> command);
// `edit` with a "..." button after it (hinted Insert Expression): a click
// runs `*ask` on the edit's text, puts a non-empty answer in and then calls
// `answered` when given. `*ask` is read at each click, so it may be replaced.
QHBoxLayout* ExpressionRow(QWidget* parent, QLineEdit* edit, const char* buttonName,
                           const std::function<std::string(const std::string&)>* ask,
                           std::function<void()> answered = {});
// "'text' is not a valid number" in an error box; the box gets the focus.
void ShowBadNumber(QWidget* box, const QString& text);
// An error box with `text`.
void ShowErrorText(const std::string& text);

// OK and Cancel captioned from the string table, wired to accept / reject.
QDialogButtonBox* OkCancelBox(QDialog* dialog);
// Ctrl+Enter (either Enter key) in `edit` closes `dialog` with OK; true when
// the event was that key. For a dialog's eventFilter.
bool OkOnCtrlEnter(QDialog* dialog, QObject* watched, QObject* edit, QEvent* event);

// A dialog's bounds in a settings section of the report's store, as the
// tool windows keep theirs. No report or unreadable settings: nothing
// happens (the settings are a convenience, never a reason to fail an edit).
std::unique_ptr<TrvlSettingsStore> OpenStore(const TrvlReport* report);
void RestoreBounds(QWidget* w, TrvlSettingsStore* store, const std::string& section);
void SaveBounds(QWidget* w, TrvlSettingsStore* store, const std::string& section);
void Flush(TrvlSettingsStore* store);
// Restore on show and save on close in one call each.
void RestoreDialogBounds(QWidget* w, const TrvlReport* report, const std::string& section);
void SaveDialogBounds(QWidget* w, const TrvlReport* report, const std::string& section);

}  // namespace rvldialogs
