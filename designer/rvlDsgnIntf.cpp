/*
 * Keeps the designer's three process-wide registries: component editors keyed by class name,
 * insertable objects with their categories, and wizards. Each registry is a function-local static
 * built on first use, filled by the Register functions, trimmed by the Unregister functions and
 * emptied together by ClearDesignRegistries. Lookups read the same accessors, so an entry is only
 * found once its Register call has run.
 */
#include "rvlDsgnIntf.h"

#include <algorithm>

#include "rvlClass.h"
#include "rvlClassRegistry.h"
#include "rvs_exception.h"

// ------------------------------------------------------- component editors

TrvlMenuItem* TrvlComponentEditor::AddMenuItem(const std::string& caption, int tag, bool checked) {
  // Without a menu to add to, nothing is stored and the caller gets null.
  if (!Menu) return nullptr;
  TrvlMenuItem item;
  item.Caption = caption;
  // A caption of "-" makes a separator, which always gets tag -1 and is never checked, whatever
  // was passed.
  item.Tag = caption == "-" ? -1 : tag;
  item.Checked = caption == "-" ? false : checked;
  Menu->push_back(std::move(item));
  return &Menu->back();
}

TrvlComponentEditorCollection& ComponentEditors() {
  static TrvlComponentEditorCollection list;
  return list;
}

void RegisterComponentEditor(const std::string& className, const std::string& editorName,
                             TrvlComponentEditorFactory create) {
  ComponentEditors().Add({className, editorName, std::move(create)});
}

std::unique_ptr<TrvlComponentEditor> FindComponentEditor(TrvlComponent* component, TrvlDesignerForm* designer,
                                                         TrvlMenuItems* menu) {
  if (!component) return nullptr;
  const TrvlComponentEditorCollection& list = ComponentEditors();
  const TrvlClassInfo* info = component->ClassInfo();
  const std::string own(component->ClassName());
  const TrvlComponentEditorItem* found = nullptr;
  // An editor registered for the exact class wins, and among several for that class the first
  // registered one.
  for (int i = 0; i < list.Count() && !found; ++i)
    if (list.Items(i).ClassName == own) found = &list.Items(i);
  // Without an entry of its own class: the newest one of an ancestor.
  for (int i = list.Count() - 1; i >= 0 && !found; --i)
    if (info && info->InheritsFrom(list.Items(i).ClassName)) found = &list.Items(i);
  // Returns null when no entry matches or the matching entry has no factory.
  return found && found->Create ? found->Create(component, designer, menu) : nullptr;
}

// ------------------------------------------------------------------ objects

std::string TrvlObjectItem::ActionName() const {
  // Category entries have action names of the form "Category" plus the category name.
  if (IsCategory()) return "Category" + Category;
  std::string name = ClassName;
  // The name drops a leading "Trvl" and a trailing "View" and gets the kind appended when nonzero,
  // so TrvlMemoView with kind 2 gives "InsertMemo2" and with kind 0 gives "InsertMemo".
  if (name.rfind("Trvl", 0) == 0) name.erase(0, 4);
  // The length test keeps a name that is exactly "View" from being emptied.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, "View") == 0) name.erase(name.size() - 4);
  return "Insert" + name + (Kind ? std::to_string(Kind) : std::string());
}

const TrvlObjectItem* TrvlObjectCollection::Find(const std::string& className, int kind) const {
  for (const TrvlObjectItem& item : items_)
    if (!item.IsCategory() && item.ClassName == className && item.Kind == kind) return &item;
  return nullptr;
}

TrvlObjectCollection& ObjectItems() {
  static TrvlObjectCollection list;
  return list;
}

void RegisterObject(const std::string& className, uint8_t pageKinds, int imageIndex, int kind,
                    const std::string& category, const std::string& hintKey) {
  TrvlObjectCollection& list = ObjectItems();
  // Registering the same class and kind again is ignored silently, so the first image, category
  // and hint stay.
  if (list.Find(className, kind)) return;
  const TrvlClassInfo* info = TrvlClassRegistry::Instance().Find(className);
  // The class must already be in the class registry; otherwise registration throws.
  if (!info) throw Exception("Class not found: " + className);
  if (pageKinds == 0) {
    // A pageKinds of zero asks for inference: data sets and classes whose name contains "Database"
    // go on the data page, dialog controls and components on the dialog page, everything else on
    // report pages.
    if (info->InheritsFrom("TrvlDataSet") || className.find("Database") != std::string::npos) pageKinds = pkData;
    else if (info->InheritsFrom("TrvlDialogControl") || info->InheritsFrom("TrvlDialogComponent")) pageKinds = pkDialog;
    else pageKinds = pkReport;
  }
  TrvlObjectItem item;
  item.ClassName = className;
  item.ImageIndex = imageIndex;
  item.HintKey = hintKey;
  item.Category = category;
  item.Kind = static_cast<uint16_t>(kind);
  item.PageKinds = pageKinds;
  list.items_.push_back(std::move(item));
}

void RegisterCategory(const std::string& name, int imageIndex, const std::string& hintKey) {
  // Categories are appended without any duplicate check and carry no class name.
  TrvlObjectItem item;
  item.ImageIndex = imageIndex;
  item.HintKey = hintKey;
  item.Category = name;
  ObjectItems().items_.push_back(std::move(item));
}

void UnregisterObject(const std::string& className) {
  auto& items = ObjectItems().items_;
  // Removes every kind registered for the class but leaves categories in place, even ones only
  // that class used.
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const TrvlObjectItem& i) { return !i.IsCategory() && i.ClassName == className; }),
              items.end());
}

// ------------------------------------------------------------------ wizards

TrvlWizardCollection& WizardItems() {
  static TrvlWizardCollection list;
  return list;
}

void RegisterWizard(const std::string& className, int imageIndex, bool toolbarButton) {
  auto& items = WizardItems().items_;
  // A wizard class already registered is ignored, keeping its first image index and toolbar flag.
  for (const TrvlWizardItem& i : items)
    if (i.ClassName == className) return;
  items.push_back({className, imageIndex, toolbarButton});
}

void UnregisterWizard(const std::string& className) {
  auto& items = WizardItems().items_;
  items.erase(std::remove_if(items.begin(), items.end(), [&](const TrvlWizardItem& i) { return i.ClassName == className; }),
              items.end());
}

void ClearDesignRegistries() {
  ComponentEditors().Clear();
  ObjectItems().Clear();
  WizardItems().Clear();
}
