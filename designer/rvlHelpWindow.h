#pragma once
// The designer's help: the designer section of the README, built into the
// program, shown in a window.
#include <QString>

class QWidget;

// The section as Markdown, from its heading to the next one ("" when the
// built-in README has none).
QString DesignerHelpText();
// A modal window with the section.
void ShowDesignerHelp(QWidget* parent);
