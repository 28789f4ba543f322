/*
 * Writes a page's selected report objects as marker-led template text and reads such text back
 * into new objects of a report. CopyText finds the selection's top-left corner, then walks the
 * page's objects and writes each selected one through Element. PasteText has ReadAll build every
 * object detached from the report first, so bad text raises before anything joins it. Only then
 * are the objects that suit the page parented, named and added. Copy, Text and HasReportObjects
 * pass the text to and from the system clipboard.
 */
#include "rvlDesignerClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "rvlDialogControls.h"
#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlDesignerLimits.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlViews.h"
#include "rvlXML.h"
#include "rvlXMLSerializer.h"
#include "rvs_xmltext.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace TrvlDesignerClipboard {

namespace {

bool IsSelected(const std::vector<TrvlComponent*>& selection, const TrvlComponent* c) {
  return std::find(selection.begin(), selection.end(), c) != selection.end();
}

// One element: a copy of `source` (its published properties only) moved to
// the position relative to the copied block, written with the source's name.
std::string Element(const TrvlComponent& source, double minLeft, double minTop) {
  const TrvlClassInfo* cls = source.ClassInfo();
  if (!cls) return {};
  std::unique_ptr<TrvlComponent> copy(cls->Create(nullptr));
  if (!copy) return {};
  copy->Assign(source);
  copy->SetLeft(source.Left() - minLeft);
  // Top is taken from the absolute top, so a band's child is written relative to the copied block,
  // not to its band; PasteText subtracts the band's top again when a pasted band takes it.
  copy->SetTop(source.AbsTop() - minTop);
  TrvlXMLSerializer serializer;
  serializer.LegacyEncoding = false;
  return "<" + std::string(source.ClassName()) + " Name=\"" + EscapeXMLText(source.Name()) + "\"" +
         serializer.WriteProperties(*copy) + "/>";
}

bool IsUniqueBand(const TrvlComponent* c) {
  const auto* band = dynamic_cast<const TrvlBand*>(c);
  if (!band) return false;
  switch (band->BandNumber()) {
    case bkReportTitle: case bkReportSummary: case bkPageHeader: case bkPageFooter: case bkColumnHeader:
    case bkColumnFooter:
      return true;
    default:
      return false;
  }
}

// Whether an object of this kind belongs on the page: dialog pages hold
// dialog controls and components only, the data page lines, text, shapes and
// dialog components; report pages anything but dialog controls and components.
bool SuitsPage(const TrvlComponent* c, const TrvlPage& page) {
  const bool dialogComponent = dynamic_cast<const TrvlDialogComponent*>(c) != nullptr;
  const bool dialogControl = dynamic_cast<const TrvlDialogControl*>(c) != nullptr;
  if (page.IsDialogPage()) return dialogComponent || dialogControl;
  if (dialogControl) return false;
  if (dynamic_cast<const TrvlDataPage*>(&page))
    return dialogComponent || dynamic_cast<const TrvlCustomLineView*>(c) || dynamic_cast<const TrvlCustomMemoView*>(c) ||
           dynamic_cast<const TrvlShapeView*>(c);
  return !dialogComponent;
}

std::string InvalidText() { return TrvlResources::Instance().Get("dsInvalidClipboard"); }

// Whether nothing but blanks stands outside the tags (the reader itself
// would pass stray text over).
bool OnlyTags(std::string_view text) {
  // Inside a tag, quotes are tracked so a '>' within an attribute value does not close it; a tag
  // or quote left open at the end also fails.
  bool inTag = false;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (inTag) {
      if (c == '"' || c == '\'') quote = c;
      else if (c == '>') inTag = false;
    } else if (c == '<') {
      inTag = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return !inTag && !quote;
}

struct ReadObject {
  std::unique_ptr<TrvlComponent> object;
  std::string name;
};

// clipboard = marker element* ; anything else raises.
std::vector<ReadObject> ReadAll(TrvlReport& report, const std::string& text) {
  // The marker must open the text exactly; the rest passes OnlyTags before the XML reader sees it.
  if (text.compare(0, Marker().size(), Marker()) != 0 || !OnlyTags(std::string_view(text).substr(Marker().size())))
    throw Exception(InvalidText());
  TMemoryStream stream(text.substr(Marker().size()));
  std::vector<ReadObject> out;
  TrvlXMLSerializer serializer;
  serializer.LegacyEncoding = false;
  serializer.Owner = &report;
  try {
    TrvlXMLReader reader(stream);
    for (;;) {
      TrvlXMLItem item;
      if (!reader.ReadRootItem(item, true)) {
        if (!item.Name.empty()) throw Exception(InvalidText());  // a stray end tag
        break;
      }
      const TrvlClassInfo* cls = TrvlClassRegistry::Instance().Find(item.Name);
      // Only creatable report components that are not pages, written as childless elements, are
      // accepted; one unknown or nested element rejects the whole text.
      if (!cls || !cls->CanCreate() || !cls->InheritsFrom("TrvlReportComponent") || cls->InheritsFrom("TrvlPage") ||
          item.Count() != 0)
        throw Exception(InvalidText());
      ReadObject r;
      // The name is cleared before the object is read, so it is created without it; PasteText
      // later decides whether the stored name can be kept.
      r.name = item.GetAttribute("Name");
      item.SetAttribute("Name", "");
      r.object.reset(serializer.ReadObjectText(nullptr, "<" + item.Name + " " + item.Text + "/>"));
      if (!r.object) throw Exception(InvalidText());
      for (double v : {r.object->Left(), r.object->Top(), r.object->Width(), r.object->Height()})
        if (!IsSaneLength(v)) throw Exception(InvalidText());
      out.push_back(std::move(r));
    }
  } catch (const Exception& e) {
    // Errors raised here with the invalid-text message pass unchanged; any other failure is
    // reported under that message with its own text appended.
    if (e.Message() == InvalidText()) throw;
    throw Exception(InvalidText() + "\n" + e.Message());
  }
  // Errors the serializer collected without throwing reject the text as well.
  if (!serializer.Errors.Empty()) throw Exception(InvalidText() + "\n" + serializer.Errors.Text());
  if (out.empty()) throw Exception(InvalidText());
  return out;
}

}  // namespace

const std::string& Marker() {
  static const std::string marker = std::string("#RVT clipboard#") + '\n' + '\r';
  return marker;
}

std::string CopyText(const TrvlPage& page, const std::vector<TrvlComponent*>& selection) {
  double minLeft = 100000, minTop = 100000;
  bool any = false;
  for (TrvlComponent* c : selection) {
    // The page and the report do not count toward the corner; with nothing else selected, the text
    // is the marker alone.
    if (!c || c == &page || c->IsReport() || c->IsPage()) continue;
    minLeft = std::min(minLeft, c->AbsLeft());
    minTop = std::min(minTop, c->AbsTop());
    any = true;
  }
  std::string text = Marker();
  if (!any) return text;
  for (TrvlComponent* c : page.AllObjects()) {
    if (!IsSelected(selection, c)) continue;
    text += Element(*c, minLeft, minTop);
    if (!dynamic_cast<TrvlBand*>(c)) continue;
    const std::vector<TrvlComponent*> children = c->AllObjects();
    // Only when no child of the band is selected are all of its children written right after it.
    if (std::none_of(children.begin(), children.end(), [&](TrvlComponent* x) { return IsSelected(selection, x); }))
      for (TrvlComponent* child : children) text += Element(*child, minLeft, minTop);
  }
  return text;
}

std::vector<TrvlComponent*> PasteText(TrvlReport& report, TrvlPage& page, const std::string& text,
                                      TrvlBand* targetBand) {
  std::vector<ReadObject> read = ReadAll(report, text);
  std::vector<TrvlComponent*> pasted;
  std::vector<TrvlBand*> bands;  // pasted bands, in order
  for (ReadObject& r : read) {
    TrvlComponent* obj = r.object.get();
    if (!SuitsPage(obj, page)) continue;
    if (IsUniqueBand(obj)) {
      const auto same = [&](TrvlComponent* c) { return c->ClassName() == obj->ClassName(); };
      // A title, summary, page or column header or footer is skipped when the page already holds
      // an object of that class.
      if (std::any_of(page.Objects().begin(), page.Objects().end(), same)) continue;
    }
    TrvlComponent* parent = &page;
    if (auto* band = dynamic_cast<TrvlBand*>(obj)) {
      bands.push_back(band);
    } else {
      // The last pasted band whose height covers the object's top takes it.
      auto it = std::find_if(bands.rbegin(), bands.rend(), [&](TrvlBand* b) {
        return b->Top() <= obj->Top() && obj->Top() < b->Top() + b->Height();
      });
      if (it != bands.rend()) {
        parent = *it;
        obj->SetTop(obj->Top() - (*it)->Top());
      } else if (targetBand && targetBand->Page() == &page) {
        parent = targetBand;
      }
    }
    obj->SetParent(parent);
    r.object.release();
    obj->DesignMode = true;
    // The copied name is kept only when it is valid and no object of the report uses it, so
    // pasting into the same template renames.
    if (r.name.empty() || !TrvlComponent::IsValidName(r.name) || report.FindObject(r.name) != nullptr)
      obj->CreateUniqueName();
    else
      obj->SetNameUnchecked(r.name);
    obj->GroupIndex = 0;
    pasted.push_back(obj);
  }
  return pasted;
}

void Copy(const TrvlPage& page, const std::vector<TrvlComponent*>& selection) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(CopyText(page, selection)));
}

std::string Text() {
  try {
    return QGuiApplication::clipboard()->text().toStdString();
  } catch (...) {
    return {};
  }
}

bool HasReportObjects() {
  try {
    return QGuiApplication::clipboard()->text().startsWith(QString::fromStdString(Marker()));
  } catch (...) {
    return false;
  }
}

}  // namespace TrvlDesignerClipboard
