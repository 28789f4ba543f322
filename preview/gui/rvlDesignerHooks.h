#pragma once
// How the preview reaches the designer: the report's window hooks open it on
// a report, and the preview opens it on one built page or on the source
// pages. Installed by the designer at start-up (InstallDesignerWindows);
// without it nothing opens and the calls answer false.
#include <functional>

class TrvlReport;

struct TrvlDesignerHooks {
  // Opens the designer on the report; modal: answers whether it was modified.
  std::function<bool(TrvlReport& report, bool modal, bool mdiChild)> Open;
  std::function<bool(const TrvlReport& report)> IsOpen;
  // The one-page designer on a report holding one built page (modal);
  // answers whether the page was changed.
  std::function<bool(TrvlReport& report)> EditPage;
};
void SetDesignerHooks(TrvlDesignerHooks hooks);
const TrvlDesignerHooks& DesignerHooks();
bool DesignerAvailable();
