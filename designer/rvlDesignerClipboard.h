#pragma once
// The designer's clipboard: report objects travel as template text, so they
// paste into another designer window, another template or another program
// instance. The text is the marker line, then one element per object written
// back to back: "<" class " Name=\"" name "\"" attributes "/>", with positions
// relative to the top-left corner of what was copied (Left from the smallest
// absolute left, Top as the absolute top less the smallest absolute top).
//
// The text functions do the work and know nothing of the system clipboard;
// Copy, PasteText and HasReportObjects are the thin system-clipboard side.
#include <string>
#include <vector>

class TrvlBand;
class TrvlComponent;
class TrvlPage;
class TrvlReport;

namespace TrvlDesignerClipboard {

// "#RVT clipboard#" followed by line feed and carriage return.
const std::string& Marker();

// The clipboard text of `selection` (objects of `page`; the page and the
// report in it are ignored). A selected band none of whose children is
// selected brings all of them along.
std::string CopyText(const TrvlPage& page, const std::vector<TrvlComponent*>& selection);

// Creates the objects of `text` on `page` of `report` and answers the pasted
// objects, parents before children. Objects that do not suit the page and a
// second title, summary, page or column header or footer are left out.
// A view that no pasted band takes goes into `targetBand` when one is given
// (its Top stays relative to the band), else onto the page. Names are kept
// when free, otherwise made unique.
//
// Text that is not a complete, readable list of report objects raises
// Exception and changes nothing: the objects are all read before any of them
// joins the report.
std::vector<TrvlComponent*> PasteText(TrvlReport& report, TrvlPage& page, const std::string& text,
                                      TrvlBand* targetBand = nullptr);

// --- the system clipboard (plain text)
void Copy(const TrvlPage& page, const std::vector<TrvlComponent*>& selection);
std::string Text();
// Whether the system clipboard holds text that starts with the marker; any
// failure while asking counts as no.
bool HasReportObjects();

}  // namespace TrvlDesignerClipboard
