#pragma once
// Small pieces the designer's report dialogs share: texts from the string
// table, named controls, a row of a length with its unit, the OK/Cancel row,
// and the message for a box that holds no number.
#include <QString>
#include <functional>
#include <string>

class QBoxLayout;
class QDialog;
class QGridLayout;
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
// "'text' is not a valid number" in an error box; the box gets the focus.
void ShowBadNumber(QWidget* box, const QString& text);
// An error box with `text`.
void ShowErrorText(const std::string& text);

}  // namespace rvldialogs
