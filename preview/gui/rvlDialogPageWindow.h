#pragma once
// The window of a dialog page: a modal dialog with one platform widget per
// dialog control. Widgets write what the user types or picks straight into
// their controls, and the controls' script events run as they happen; after
// each event the widgets show the controls' values again, so a script that
// sets Edit1.Text in a button's OnClick is seen at once.
#include <memory>

class TrvlDialogPage;
class TrvlDialogWindow;

std::unique_ptr<TrvlDialogWindow> CreateDialogPageWindow(TrvlDialogPage& page);
