#pragma once
// The inspector's property-editor registry and the designer's own editors'
// value rules (no widgets). An entry names a property type, an object class
// and a property name (any may be empty) and the editor that serves the
// rows it matches; an entry with the hidden editor drops the row.
// FindPropertyEditor looks from the newest entry back:
// - an entry with a class matches an object of that class (or a descendant)
//   and the property of that name; the type is not compared;
// - an entry without class but with a name matches that type and name;
// - an entry with only a type matches the type, and the search goes on, so
//   the oldest of those wins unless a match of the two kinds above comes
//   first.
// RegisterDesignerPropertyEditors() makes the designer's registrations and
// the list of properties the inspector never shows.
#include <string>
#include <vector>

class TrvlComponent;
class TrvlPersistent;
class TrvlPropertyRow;
class TrvlReport;
class TrvlDataSet;

enum class TrvlPropertyEditorKind {
  peDefault,        // the basic editor of the property's kind
  peHidden,         // no row
  peLocSizeX, peLocSizeY,  // pixels shown in the designer's unit
  pePaperX, pePaperY,      // millimetres shown in the designer's unit
  pePaper,          // paper code as the current printer's paper name
  pePrinter,        // a printer name (or the default printer's word)
  peStyle,          // a style name of the report
  peDataSet,        // a data source by its user name
  peDataField,      // a field of the object's data source
  peMemo,           // a text object's text in the text editor (one object)
  peStrings,        // a string list in the lines editor
  pePicture,        // a picture in the picture editor
  peBitmap,
  peFrame,          // a frame in the frame editor
  peDisplayFormat,  // a display format in the display-format editor
  peEvent,          // a script procedure name
  peBoolean,        // a check box
  peBrush,          // a brush sample
  peFrameStyle,     // a line-style sample
};

struct TrvlPropertyEditorItem {
  std::string TypeName;
  std::string ClassName;
  std::string PropName;
  TrvlPropertyEditorKind Editor = TrvlPropertyEditorKind::peDefault;
};

class TrvlPropertyEditorCollection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TrvlPropertyEditorItem& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  void Add(TrvlPropertyEditorItem item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TrvlPropertyEditorItem> items_;
};

TrvlPropertyEditorCollection& PropertyEditors();
void RegisterPropertyEditor(const std::string& typeName, const std::string& className, TrvlPropertyEditorKind editor,
                            const std::string& propName = {});
// `names` separated by ";".
void HideProperties(const std::string& className, const std::string& names);
// The editor of the property `propName` of type `typeName` on `object`;
// peDefault when no entry matches.
TrvlPropertyEditorKind FindPropertyEditor(const std::string& typeName, const TrvlPersistent& object,
                                          const std::string& propName);
// Whether rows of the editor stay when several objects are selected.
bool EditorAllowsMultiSelect(TrvlPropertyEditorKind editor);
// The designer's registrations; once per process unless the list was emptied.
void RegisterDesignerPropertyEditors();

// --- value rules of the designer's editors

// The designer's units (as the rulers count them).
enum TrvlDesignUnit { duCM, duInches, duPixels, duChars };

// A length in the unit: whole numbers in the shortest float text, others
// with two decimals. `pixels` is the stored value (96 per inch); paper
// lengths are stored in millimetres.
std::string LengthToText(double pixels, int unit, bool yAxis);
std::string PaperLengthToText(double mm, int unit, bool yAxis);
// Typed text to the stored value; raises Exception with the string table's
// message for text that is no number, not finite, or out of range.
double TextToLength(const std::string& text, int unit, bool yAxis);
double TextToPaperLength(const std::string& text, int unit, bool yAxis);

// The data sources a report's objects may use, by user name: those of its
// pages and those listed in its data-source list.
std::vector<TrvlDataSet*> ReportDataSets(const TrvlReport& report);
TrvlDataSet* FindReportDataSet(const TrvlReport& report, const std::string& userName);
// After a text object's data source or field changed: a bound text object
// shows [Source."Field"].
void RefreshDataBoundText(TrvlComponent* object);

// --- the rows' hooks for the designer's editors (rvlPropertyRows.cpp)

// The value text of object i of the row when its editor has one of its own.
bool EditorText(const TrvlPropertyRow& row, size_t i, std::string& text);
// Sets the value when the row's editor has a setting of its own (raising
// Exception, before anything changed, for a value it does not take).
bool EditorSetText(const TrvlPropertyRow& row, const std::string& text);
// The value list of the row's editor, when it has one of its own.
bool EditorValueList(const TrvlPropertyRow& row, std::vector<std::string>& list);
