#pragma once
// The design-time registries, one list each per process, created on first
// use and emptied at shut-down (ClearDesignRegistries):
// - component editors: per object class, what Edit... opens and the check
//   items the object adds to the workspace's context menu;
// - objects: what the object toolbar offers for insertion, with image, hint,
//   category and the page kinds each entry is for;
// - wizards: the report wizards a new-item dialog offers;
// - export filters: the list the preview's export menu reads. It lives with
//   the filters in the printing library (ExportFilters(), rvlExportFilter.h),
//   so a program without the designer exports through the same one list.
//
// RegisterDesignItems() makes the designer's own registrations; it is called
// by the designer window and does nothing when they are there already.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvlExportFilter.h"

class TrvlComponent;
class TrvlDesignerForm;

// ------------------------------------------------------- component editors

// One entry of an object's context menu; "-" makes a separator (tag -1).
struct TrvlMenuItem {
  std::string Caption;
  int Tag = -1;
  bool Checked = false;
  std::string Key;  // the string-table key of the caption, when it came from one
  bool Checkable = true;  // false for a command (a dialog, clearing the text)
};
using TrvlMenuItems = std::vector<TrvlMenuItem>;

class TrvlComponentEditor {
 public:
  // `designer` and `menu` may be null (no window: Edit has nothing to open
  // and the menu items go nowhere).
  TrvlComponentEditor(TrvlComponent* component, TrvlDesignerForm* designer, TrvlMenuItems* menu)
      : Component(component), Designer(designer), Menu(menu) {}
  virtual ~TrvlComponentEditor() = default;

  virtual std::string_view ClassName() const { return "TrvlComponentEditor"; }
  // Opens the object's dialog; true when the object was changed.
  virtual bool Edit() { return false; }
  // Whether Edit opens anything.
  virtual bool HasEditor() const { return false; }
  // Adds the object's context-menu items through AddMenuItem.
  virtual void AddMenuItems() {}
  // Applies the item with `tag`, `checked` being its new state; true when
  // something changed.
  virtual bool ExecuteMenuItem(int /*tag*/, bool /*checked*/) { return false; }

  // Appends an item to the menu (null without a menu).
  TrvlMenuItem* AddMenuItem(const std::string& caption, int tag, bool checked);

  TrvlComponent* Component;
  TrvlDesignerForm* Designer;
  TrvlMenuItems* Menu;
};

using TrvlComponentEditorFactory =
    std::function<std::unique_ptr<TrvlComponentEditor>(TrvlComponent*, TrvlDesignerForm*, TrvlMenuItems*)>;

struct TrvlComponentEditorItem {
  std::string ClassName;   // the object class
  std::string EditorName;  // the editor class
  TrvlComponentEditorFactory Create;
};

class TrvlComponentEditorCollection {
 public:
  void Add(TrvlComponentEditorItem item) { items_.push_back(std::move(item)); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TrvlComponentEditorItem& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TrvlComponentEditorItem> items_;
};

TrvlComponentEditorCollection& ComponentEditors();
void RegisterComponentEditor(const std::string& className, const std::string& editorName,
                             TrvlComponentEditorFactory create);
template <class Editor>
void RegisterComponentEditor(const std::string& className) {
  RegisterComponentEditor(className, std::string(Editor(nullptr, nullptr, nullptr).ClassName()),
                          [](TrvlComponent* c, TrvlDesignerForm* d, TrvlMenuItems* m) {
                            return std::unique_ptr<TrvlComponentEditor>(new Editor(c, d, m));
                          });
}
// A new editor for `component`: the first entry of exactly its class, else
// the newest entry of an ancestor class; null when none applies. The caller
// owns it.
std::unique_ptr<TrvlComponentEditor> FindComponentEditor(TrvlComponent* component, TrvlDesignerForm* designer,
                                                         TrvlMenuItems* menu);

// ------------------------------------------------------------------ objects

// The page kinds an object entry is for (bits of TrvlObjectItem::PageKinds).
enum TrvlPageKindBit : uint8_t { pkData = 1, pkReport = 2, pkDialog = 4, pkDotMatrix = 8 };

struct TrvlObjectItem {
  std::string ClassName;  // empty for a category entry
  int ImageIndex = -1;    // in the designer's image list; -1: a button with the hint as text
  std::string HintKey;    // string-table key of the hint; empty: the class's description
  std::string Category;   // the category button it belongs to; empty: a button of its own
  uint16_t Kind = 0;      // passed to the insertion (the kind of line or shape)
  uint8_t PageKinds = 0;
  bool IsCategory() const { return ClassName.empty(); }
  // The object name of the entry's action: "Insert" and the class name
  // without "Trvl" and "View" ("InsertMemo"), with the kind number when not 0
  // ("InsertShape2"); a category's is "Category" and its name.
  std::string ActionName() const;
};

class TrvlObjectCollection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TrvlObjectItem& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  const std::vector<TrvlObjectItem>& All() const { return items_; }
  // The entry of `className` and `kind`; null when none.
  const TrvlObjectItem* Find(const std::string& className, int kind = 0) const;
  void Clear() { items_.clear(); }

 private:
  friend void RegisterObject(const std::string&, uint8_t, int, int, const std::string&, const std::string&);
  friend void RegisterCategory(const std::string&, int, const std::string&);
  friend void UnregisterObject(const std::string&);
  std::vector<TrvlObjectItem> items_;
};

TrvlObjectCollection& ObjectItems();
// Appends an entry unless one of the same class and kind exists. The class
// must be known to the class registry (templates load it by name); an unknown
// class raises "Class not found". Page kinds 0 become: the data page for data
// sources and databases, the dialog page for dialog controls and components,
// the report page for every other class.
void RegisterObject(const std::string& className, uint8_t pageKinds, int imageIndex, int kind = 0,
                    const std::string& category = {}, const std::string& hintKey = {});
// Appends a category entry (no class).
void RegisterCategory(const std::string& name, int imageIndex, const std::string& hintKey);
// Removes every entry of the class.
void UnregisterObject(const std::string& className);

// ------------------------------------------------------------------ wizards

struct TrvlWizardItem {
  std::string ClassName;
  int ImageIndex = -1;     // in the wizard image list
  bool ToolbarButton = false;  // wants a button on the Extra Tools toolbar
};

class TrvlWizardCollection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const TrvlWizardItem& Items(int i) const { return items_.at(static_cast<size_t>(i)); }
  void Clear() { items_.clear(); }

 private:
  friend void RegisterWizard(const std::string&, int, bool);
  friend void UnregisterWizard(const std::string&);
  std::vector<TrvlWizardItem> items_;
};

TrvlWizardCollection& WizardItems();
// Appends unless the class is registered already.
void RegisterWizard(const std::string& className, int imageIndex, bool toolbarButton = false);
void UnregisterWizard(const std::string& className);

// ----------------------------------------------------------- export filters

// The one list of export filters (see rvlExportFilter.h).
inline TrvlExportFilterCollection& ExportFilterItems() { return ExportFilters(); }

// ----------------------------------------------------------------- start-up

// The designer's registrations (objects, component editors); once per
// process unless the registries were emptied.
void RegisterDesignItems();
// Empties the component-editor, object and wizard registries.
void ClearDesignRegistries();
