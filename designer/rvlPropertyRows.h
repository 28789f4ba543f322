#pragma once
// The rows of the object inspector: one row per published property of the
// selected objects, read from the class registry (the same list templates
// and scripts use). A row turns the value into text and back and writes
// into every selected object at once. Sets expand into one Boolean row per
// element, nested objects (font, frame) into rows of their own properties.
//
// Rows hold plain pointers to the objects they edit: they are built for one
// selection and must be thrown away whenever objects may have gone (undo,
// delete, reload). The inspector rebuilds them from the selection each time.
#include <memory>
#include <string>
#include <vector>

#include "rvlPropertyEditors.h"

class TrvlPersistent;
struct TrvlPropInfo;

enum class TrvlRowKind {
  rkInteger, rkFloat, rkChar, rkString, rkEnum, rkBoolean, rkSet, rkSetElement, rkColor, rkObject, rkFont,
  rkReference, rkMemo, rkStrings, rkEvent,
};

class TrvlPropertyRow {
 public:
  std::string Name;  // the caption: the property's name, or a set element's
  std::string Path;  // dotted from the top: "Frame.Typ.ftLeft"
  TrvlRowKind Kind = TrvlRowKind::rkString;
  int Level = 0;
  int Element = -1;  // the bit of a set element row
  // The edited objects (the nested ones for sub-rows) and, parallel to them,
  // each one's property.
  std::vector<TrvlPersistent*> Owners;
  std::vector<const TrvlPropInfo*> Props;
  std::vector<std::unique_ptr<TrvlPropertyRow>> Children;
  // The editor the registry gives the row (peDefault: the basic one).
  TrvlPropertyEditorKind Editor = TrvlPropertyEditorKind::peDefault;
  // The designer's unit (TrvlDesignUnit) for lengths.
  int Units = duPixels;

  // The first object's value as text; empty when the objects differ.
  std::string Text() const;
  // Writes the value into every object whose property can be set. Raises
  // Exception ("无效属性值" and the like) for text that is no value, before
  // anything is written.
  void SetText(const std::string& text) const;
  // The values offered in the drop-down list (enumerations, Booleans, set
  // elements, colours, references, event procedures); empty for none.
  std::vector<std::string> ValueList() const;
  bool ReadOnly() const;
  // Whether the "..." button applies (font, colour, text lists, pictures,
  // frames, display formats).
  bool HasDialog() const;
  // Whether the row offers a drop-down list.
  bool HasValueList() const;
  bool Differs() const;
  // The type name shown for nested objects, e.g. "TFont".
  std::string TypeName() const;

  // For the event rows: the script text whose procedures the list offers,
  // and its language.
  std::string ScriptText;
  std::string ScriptLanguage = "PascalScript";

 private:
  std::string TextOf(size_t i) const;
};

using TrvlPropertyRows = std::vector<std::unique_ptr<TrvlPropertyRow>>;

// The rows of the properties every object of `objects` publishes (sorted by
// name; with several objects only the common ones, without Name). Event
// properties go into `events`, the others into the result.
// The registry's editors choose each row's editor, drop hidden rows and,
// with several objects, the rows whose editor serves one object only; rows
// of lengths show them in `units`.
TrvlPropertyRows BuildPropertyRows(const std::vector<TrvlPersistent*>& objects, TrvlPropertyRows* events = nullptr,
                                   int units = duPixels);

// The colour names of the platform and their values.
std::string ColorToText(long long color);
bool TextToColor(const std::string& text, long long& color);
const std::vector<std::string>& ColorNames();

// Reads a float typed with either "," or "." as the decimal separator.
bool ReadLocalFloat(const std::string& text, double& value);
