/*
 * Maps each property to an editor kind and turns values into and from the text the inspector
 * shows. A registry of entries keyed by type, class and property name is filled once with the
 * designer's defaults, including hidden properties, and is searched from the newest entry back.
 * Lengths move between stored pixels or paper millimetres and the designer unit, through a 96
 * pixels-per-inch rule and a character cell. The row editors then read, write and list values for
 * every owner of a row, and a data-bound memo's text follows its data set and field.
 */
#include "rvlPropertyEditors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "rvlClass.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlDesignerLimits.h"
#include "rvlPrinter.h"
#include "rvlPropertyRows.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

using PE = TrvlPropertyEditorKind;

namespace {

// Case-insensitive only for ASCII letters; strings of different length never match.
bool SameTextAscii(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Only the first "%s" of the resource text is replaced; a text without one comes back unchanged.
std::string Message(const char* key, const std::string& text) {
  std::string m = TrvlResources::Instance().Get(key);
  const size_t at = m.find("%s");
  if (at != std::string::npos) m.replace(at, 2, text);
  return m;
}

// Pixels per character cell along an axis.
double CharRatio(bool yAxis) { return yAxis ? 17.0 : 9.6; }

// Shown values: whole numbers as they are, others with two decimals.
std::string ShowNumber(double v) {
  // For example, 96 shows as "96" through FloatToText, 5.6470… as "5.65", and NaN, infinities and
  // whole values of 1e15 or more take the two-decimal form.
  if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15) return FloatToText(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// A text that does not read as a local number throws dsNotFloat, so no row gets a silent zero.
double ReadNumber(const std::string& text) {
  double v = 0;
  if (!ReadLocalFloat(text, v)) throw Exception(Message("dsNotFloat", text));
  // "nan" and "inf" read as numbers but are no length.
  if (!std::isfinite(v)) throw Exception(Message("dsValueOutOfRange", text));
  return v;
}

// The limit is checked on the converted stored value, pixels or millimetres, not on the typed
// number.
double Checked(double stored, const std::string& text) {
  if (!IsSaneLength(stored)) throw Exception(Message("dsValueOutOfRange", text));
  return stored;
}

}  // namespace

// ---------------------------------------------------------------- registry

TrvlPropertyEditorCollection& PropertyEditors() {
  // Built on first use and shared by every registration and lookup.
  static TrvlPropertyEditorCollection list;
  return list;
}

void RegisterPropertyEditor(const std::string& typeName, const std::string& className, TrvlPropertyEditorKind editor,
                            const std::string& propName) {
  // Later entries win over earlier ones for class and property matches, because FindPropertyEditor
  // scans backwards.
  PropertyEditors().Add({typeName, className, propName, editor});
}

void HideProperties(const std::string& className, const std::string& names) {
  size_t from = 0;
  // The loop runs up to and including size() so the name after the last ';' is taken. For "A;B":
  // "A" from 0 to 1, then "B" from 2 to 3, then from becomes 4 and the loop stops. Empty names
  // from ";;" or a trailing ';' add nothing.
  while (from <= names.size()) {
    const size_t to = std::min(names.find(';', from), names.size());
    const std::string name = names.substr(from, to - from);
    if (!name.empty()) PropertyEditors().Add({"", className, name, PE::peHidden});
    from = to + 1;
  }
}

// An entry with a class matches the object's class or any ancestor plus the property name,
// whatever the type. An entry with a type and property name needs both. A type-only entry is a
// fallback.
TrvlPropertyEditorKind FindPropertyEditor(const std::string& typeName, const TrvlPersistent& object,
                                          const std::string& propName) {
  const TrvlPropertyEditorCollection& list = PropertyEditors();
  const TrvlClassInfo* info = object.ClassInfo();
  PE found = PE::peDefault;
  // Class and property matches return the newest such entry. Each type-only match overwrites found
  // as the scan moves back, so the oldest type-only entry is the one kept.
  for (int i = list.Count() - 1; i >= 0; --i) {
    const TrvlPropertyEditorItem& e = list.Items(i);
    if (!e.ClassName.empty()) {
      if (info && info->InheritsFrom(e.ClassName) && SameTextAscii(e.PropName, propName)) return e.Editor;
    } else if (!e.PropName.empty()) {
      if (e.TypeName == typeName && SameTextAscii(e.PropName, propName)) return e.Editor;
    } else if (e.TypeName == typeName) {
      found = e.Editor;
    }
  }
  return found;
}

// Only memo, strings, picture, bitmap, paper and printer editors answer false; every other kind,
// peDefault included, answers true.
bool EditorAllowsMultiSelect(TrvlPropertyEditorKind editor) {
  switch (editor) {
    case PE::peMemo: case PE::peStrings: case PE::pePicture: case PE::peBitmap: case PE::pePaper: case PE::pePrinter:
      return false;
    default:
      return true;
  }
}

void RegisterDesignerPropertyEditors() {
  // Registration happens only while the collection is empty, so a repeated call adds nothing, and
  // any earlier entry also skips all defaults.
  if (PropertyEditors().Count() > 0) return;
  // Left and Width use the X axis, Top and Height the Y axis; the axis matters only for character
  // units.
  const char* const kLoc[] = {"Left", "Top", "Width", "Height"};
  const PE kLocEd[] = {PE::peLocSizeX, PE::peLocSizeY, PE::peLocSizeX, PE::peLocSizeY};
  for (int i = 0; i < 4; ++i) RegisterPropertyEditor("Extended", "TrvlComponent", kLocEd[i], kLoc[i]);
  // Paper sizes and margins are stored in millimetres: left and right margins go along X, top and
  // bottom along Y.
  const char* const kPaper[] = {"PaperWidth", "PaperHeight", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin"};
  const PE kPaperEd[] = {PE::pePaperX, PE::pePaperY, PE::pePaperX, PE::pePaperX, PE::pePaperY, PE::pePaperY};
  for (int i = 0; i < 6; ++i) RegisterPropertyEditor("Extended", "TrvlReportPage", kPaperEd[i], kPaper[i]);
  RegisterPropertyEditor("Integer", "TrvlReportPage", PE::pePaper, "PaperSize");
  RegisterPropertyEditor("Boolean", "", PE::peBoolean);
  RegisterPropertyEditor("TrvlFrame", "", PE::peFrame);
  RegisterPropertyEditor("TPicture", "", PE::pePicture);
  RegisterPropertyEditor("TBitmap", "", PE::peBitmap);
  RegisterPropertyEditor("TrvlDataSet", "", PE::peDataSet);
  RegisterPropertyEditor("String", "TrvlView", PE::peDataField, "DataField");
  RegisterPropertyEditor("TStrings", "", PE::peStrings);
  RegisterPropertyEditor("TWideStrings", "TrvlCustomMemoView", PE::peMemo, "Memo");
  RegisterPropertyEditor("TBrushStyle", "", PE::peBrush);
  RegisterPropertyEditor("TrvlFrameStyle", "", PE::peFrameStyle);
  RegisterPropertyEditor("String", "TrvlMemoView", PE::peDisplayFormat, "DisplayFormat");
  RegisterPropertyEditor("String", "TrvlDMPMemoView", PE::peDisplayFormat, "DisplayFormat");
  RegisterPropertyEditor("String", "TrvlMemoView", PE::peStyle, "Style");
  RegisterPropertyEditor("Extended", "TrvlDataBand", PE::peLocSizeX, "ColumnWidth");
  RegisterPropertyEditor("Extended", "TrvlDataBand", PE::peLocSizeX, "ColumnGap");
  RegisterPropertyEditor("String", "TrvlPrintOptions", PE::pePrinter, "Printer");
  RegisterPropertyEditor("Integer", "TrvlPrintOptions", PE::pePaper, "PrintOnSheet");
  // Without a class, these match a property of that name and type on any object.
  RegisterPropertyEditor("Extended", "", PE::peLocSizeX, "NextCrossGap");
  RegisterPropertyEditor("Extended", "", PE::peLocSizeX, "AddWidth");
  RegisterPropertyEditor("Extended", "", PE::peLocSizeY, "AddHeight");

  // Hidden entries carry no type name, so they match the named property whatever its type.
  HideProperties("TrvlReport",
                 "DefaultLanguage;IniFile;Name;Preview;ScriptLanguage;ScriptText;Tag;Variables;DataSetName;"
                 "DotMatrixReport;OldStyleProgress;ShowProgress;StoreInDFM;ParentReport");
  HideProperties("TrvlEngineOptions", "NewSilentMode;MaxMemSize;PrintIfEmpty;SilentMode;TempDir;UseFileCache");
  HideProperties("TrvlPreviewOptions", "AllowEdit;Buttons;DoubleBuffered;Maximized;MDIChild;Modal;ShowCaptions;Zoom;ZoomMode");
  HideProperties("TrvlReportOptions", "CreateDate;LastChange;Compressed;Password");
  HideProperties("TrvlReportPage", "Bin;BinOtherPages;ColumnWidth;ColumnPositions;DataSetName;HGuides;VGuides");
  HideProperties("TrvlDMPPage", "BackPicture;Color;Font;Frame");
  HideProperties("TrvlReportComponent", "GroupIndex");
  HideProperties("TrvlView", "DataSetName");
  HideProperties("TrvlBand", "Vertical");
  HideProperties("TrvlDataBand", "DataSetName");
  HideProperties("TrvlGroupHeader", "DrillName");
  HideProperties("TFont", "Height;Pitch");
  HideProperties("TrvlHighlight", "Active");
  HideProperties("TrvlPictureView", "ImageIndex");
  HideProperties("TrvlSubreport", "Page");
  HideProperties("TrvlDataPage", "Left;Tag;Top;Visible");
  HideProperties("TrvlCustomMemoView", "FirstParaBreak;LastParaBreak");
  HideProperties("TrvlBarCodeView", "Modules");
}

// -------------------------------------------------------------------- units

std::string LengthToText(double pixels, int unit, bool yAxis) {
  // Pixels at 96 per inch: 96 px shows "2.54" in cm and "1" in inches, "10" in X characters (96 /
  // 9.6), and "5.65" in Y characters (96 / 17).
  switch (unit) {
    case duCM: return ShowNumber(pixels / 96 * 2.54);
    case duInches: return ShowNumber(pixels / 96);
    case duChars: return ShowNumber(pixels / CharRatio(yAxis));
    default: return ShowNumber(pixels);
  }
}

// From millimetres: 210 mm shows "21" in cm, "8.27" in inches and "793.70" in pixels.
std::string PaperLengthToText(double mm, int unit, bool yAxis) {
  switch (unit) {
    case duCM: return ShowNumber(mm / 10);
    case duInches: return ShowNumber(mm / 25.4);
    case duChars: return ShowNumber(mm * 96 / 25.4 / CharRatio(yAxis));
    default: return ShowNumber(mm * 96 / 25.4);
  }
}

// The reverse of LengthToText: "2.54" in cm gives 96 pixels. Shown values are cut to two decimals,
// so an unchanged text typed back can move a value slightly.
double TextToLength(const std::string& text, int unit, bool yAxis) {
  const double t = ReadNumber(text);
  switch (unit) {
    case duCM: return Checked(t * 96 / 2.54, text);
    case duInches: return Checked(t * 96, text);
    case duChars: return Checked(t * CharRatio(yAxis), text);
    default: return Checked(t, text);
  }
}

// The reverse of PaperLengthToText: "1" in inches gives 25.4 mm, and "96" in pixels also gives
// 25.4 mm.
double TextToPaperLength(const std::string& text, int unit, bool yAxis) {
  const double t = ReadNumber(text);
  switch (unit) {
    case duCM: return Checked(t * 10, text);
    case duInches: return Checked(t * 25.4, text);
    case duChars: return Checked(t * 25.4 / 96 * CharRatio(yAxis), text);
    default: return Checked(t * 25.4 / 96, text);
  }
}

// ------------------------------------------------------------ data sources

std::vector<TrvlDataSet*> ReportDataSets(const TrvlReport& report) {
  // Data sets placed as report objects come first, then those of report.DataSets not already
  // listed; entries without a data set are skipped.
  std::vector<TrvlDataSet*> out;
  for (TrvlComponent* c : report.AllObjects())
    if (auto* ds = dynamic_cast<TrvlDataSet*>(c)) out.push_back(ds);
  for (const auto& item : report.DataSets)
    if (TrvlDataSet* ds = item->DataSet.get(); ds && std::find(out.begin(), out.end(), ds) == out.end())
      out.push_back(ds);
  return out;
}

// The first data set whose user name matches without regard to ASCII case; null when none does.
TrvlDataSet* FindReportDataSet(const TrvlReport& report, const std::string& userName) {
  for (TrvlDataSet* ds : ReportDataSets(report))
    if (SameTextAscii(ds->UserName(), userName)) return ds;
  return nullptr;
}

// Only a custom memo with a non-empty DataField and a TrvlDataSet gets new text, for example
// [Customers."Name"] for data set Customers and field Name.
void RefreshDataBoundText(TrvlComponent* object) {
  auto* memo = dynamic_cast<TrvlCustomMemoView*>(object);
  if (!memo || memo->DataField.empty()) return;
  auto* ds = dynamic_cast<TrvlDataSet*>(memo->DataSet.get());
  if (!ds) return;
  memo->SetText("[" + ds->UserName() + ".\"" + memo->DataField + "\"]");
}

// ------------------------------------------------------------ row editors

namespace {

// The first owner is the report itself or supplies it through Report(); null for a row without
// owners or whose first owner is no component.
const TrvlReport* ReportOfRow(const TrvlPropertyRow& row) {
  auto* c = dynamic_cast<TrvlComponent*>(row.Owners.empty() ? nullptr : row.Owners[0]);
  if (!c) return nullptr;
  return dynamic_cast<const TrvlReport*>(c->IsReport() ? c : c->Report());
}

bool YAxis(TrvlPropertyEditorKind e) { return e == PE::peLocSizeY || e == PE::pePaperY; }

// Props[i] belongs to Owners[i]; an owner whose property has no setter is skipped without an
// error.
void SetAll(const TrvlPropertyRow& row, const Variant& value) {
  for (size_t i = 0; i < row.Owners.size(); ++i)
    if (row.Props[i]->set) row.Props[i]->set(*row.Owners[i], value);
}

TrvlPersistent* ObjectOf(const TrvlPropertyRow& row, size_t i) {
  return row.Props[i]->getObject ? row.Props[i]->getObject(*row.Owners[i]) : nullptr;
}

}  // namespace

// Fills text for owner i. It answers false, leaving text untouched, for kinds it does not format
// and for length or paper rows without a getter.
bool EditorText(const TrvlPropertyRow& row, size_t i, std::string& text) {
  const TrvlPropInfo& p = *row.Props[i];
  const TrvlPersistent& o = *row.Owners[i];
  TrvlResources& res = TrvlResources::Instance();
  switch (row.Editor) {
    case PE::peLocSizeX: case PE::peLocSizeY:
      if (!p.get) return false;
      text = LengthToText(p.get(o).AsDouble(), row.Units, YAxis(row.Editor));
      return true;
    case PE::pePaperX: case PE::pePaperY:
      if (!p.get) return false;
      text = PaperLengthToText(p.get(o).AsDouble(), row.Units, YAxis(row.Editor));
      return true;
    case PE::pePaper: {
      if (!p.get) return false;
      const int code = static_cast<int>(p.get(o).AsInt64());
      const TrvlNameCodeList& papers = Printers().Printer().PaperList();
      int at = papers.IndexOfCode(code);
      // A code missing from the printer's paper list shows the name listed under code 256, and
      // only if that is absent too the number itself.
      if (at < 0) at = papers.IndexOfCode(256);
      text = at >= 0 ? papers.Name(at) : std::to_string(code);
      return true;
    }
    case PE::peDataSet: {
      auto* ds = dynamic_cast<TrvlDataSet*>(ObjectOf(row, i));
      text = ds ? ds->UserName() : res.Get("prNotAssigned");
      return true;
    }
    case PE::pePicture: {
      auto* holder = dynamic_cast<TrvlPictureHolder*>(ObjectOf(row, i));
      text = res.Get(holder && !holder->Picture.Empty() ? "prPict" : "prNotAssigned");
      return true;
    }
    case PE::peBitmap: text = res.Get("prPict"); return true;
    case PE::peDisplayFormat: text.clear(); return true;
    default: return false;
  }
}

// Converts text once and sets it on every owner. A text that cannot be used throws before any
// owner changes, and false means this kind is not handled here.
bool EditorSetText(const TrvlPropertyRow& row, const std::string& text) {
  switch (row.Editor) {
    case PE::peLocSizeX: case PE::peLocSizeY:
      SetAll(row, Variant(TextToLength(text, row.Units, YAxis(row.Editor))));
      return true;
    case PE::pePaperX: case PE::pePaperY:
      SetAll(row, Variant(TextToPaperLength(text, row.Units, YAxis(row.Editor))));
      return true;
    case PE::pePaper: {
      // An unknown name takes the printer's first paper.
      const TrvlNameCodeList& papers = Printers().Printer().PaperList();
      const int at = papers.IndexOfName(text);
      // An empty paper list throws prInvProp; otherwise an unknown name falls back to index 0.
      if (papers.Count() == 0) throw Exception(TrvlResources::Instance().Get("prInvProp"));
      SetAll(row, Variant(static_cast<int64_t>(papers.Code(at >= 0 ? at : 0))));
      return true;
    }
    case PE::pePrinter: {
      const std::string word = TrvlResources::Instance().Get("prDefault");
      // Empty text, the default word in any ASCII case, or an installed printer name is accepted,
      // and the text is stored exactly as typed.
      const bool known = text.empty() || SameTextAscii(text, word) || Printers().IndexOfName(text) >= 0;
      if (!known) throw Exception(TrvlResources::Instance().Get("prInvProp"));
      SetAll(row, Variant(text));
      return true;
    }
    case PE::peDataSet: {
      TrvlDataSet* ds = nullptr;
      // Empty text clears the data set; any other text must name a data set of the first owner's
      // report.
      if (!text.empty()) {
        const TrvlReport* report = ReportOfRow(row);
        ds = report ? FindReportDataSet(*report, text) : nullptr;
        if (!ds) throw Exception(TrvlResources::Instance().Get("prInvProp"));
      }
      for (size_t i = 0; i < row.Owners.size(); ++i)
        if (row.Props[i]->setObject && row.Owners[i] != ds) row.Props[i]->setObject(*row.Owners[i], ds);
      // Only the first owner's memo text is refreshed.
      RefreshDataBoundText(dynamic_cast<TrvlComponent*>(row.Owners[0]));
      return true;
    }
    case PE::peDataField:
      SetAll(row, Variant(text));
      RefreshDataBoundText(dynamic_cast<TrvlComponent*>(row.Owners[0]));
      return true;
    default: return false;
  }
}

// Returns true for every list kind, even when the list stays empty, for example when no report is
// found.
bool EditorValueList(const TrvlPropertyRow& row, std::vector<std::string>& list) {
  list.clear();
  switch (row.Editor) {
    case PE::pePaper: {
      const TrvlNameCodeList& papers = Printers().Printer().PaperList();
      for (int i = 0; i < papers.Count(); ++i) list.push_back(papers.Name(i));
      return true;
    }
    case PE::pePrinter:
      list.push_back(TrvlResources::Instance().Get("prDefault"));
      for (const std::string& name : Printers().PrinterNames()) list.push_back(name);
      return true;
    case PE::peStyle:
      // Styles() is reached through a const_cast because the report is held as const.
      if (const TrvlReport* report = ReportOfRow(row)) list = const_cast<TrvlReport*>(report)->Styles().GetList();
      return true;
    case PE::peDataSet:
      if (const TrvlReport* report = ReportOfRow(row))
        for (TrvlDataSet* ds : ReportDataSets(*report))
          if (ds != row.Owners[0] && !ds->UserName().empty()) list.push_back(ds->UserName());
      return true;
    case PE::peDataField: {
      auto* view = dynamic_cast<TrvlView*>(row.Owners.empty() ? nullptr : row.Owners[0]);
      // Fields come from the first owner's data set; a view without a TrvlDataSet offers none.
      if (auto* ds = view ? dynamic_cast<TrvlDataSet*>(view->DataSet.get()) : nullptr) ds->GetFieldList(list);
      return true;
    }
    default: return false;
  }
}
