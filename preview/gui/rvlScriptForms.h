#pragma once
// Forms and controls that a template's script builds for its own dialogs
// (TForm, TButton, TEdit, TLabel, TCheckBox, TMemo, TComboBox, TListBox,
// TGroupBox): real Qt widgets behind script classes, registered as the
// script module rvs_iformsrtti; and the common dialogs (TOpenDialog,
// TSaveDialog, TColorDialog), the module rvs_idialogsrtti. The core never sees a widget; the program
// puts the module into the module list at start-up.
#include <string>

class QWidget;
class TrvsObject;

void RegisterScriptForms();
void UnregisterScriptForms();

// The widget behind a script object of one of these classes, or null.
QWidget* ScriptFormWidget(TrvsObject* object);
