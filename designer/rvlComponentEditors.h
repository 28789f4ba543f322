#pragma once
// The designer's component editors: what Edit... (and a double click) opens
// for an object, and the check items its context menu gets. Each editor is
// made for one use by FindComponentEditor (rvlDsgnIntf.h) and freed by the
// caller.
//
// Items of a view editor apply to every selected object of the editor's kind
// that is not rfDontModify. Band items are offered only when at most one
// object is selected and apply to the edited band alone.
#include <functional>
#include <string>

#include "rvlDsgnIntf.h"

class TrvlCustomMemoView;
struct TrvlFormatData;

// Dialogs the editors open, replaced by tests. Each edits its value in place
// and answers OK; unset, the real dialogs run.
struct TrvlComponentEditorDialogs {
  std::function<bool(TrvlFormatData& format)> FormatDialog;
};
TrvlComponentEditorDialogs& ComponentEditorDialogs();

// Base of the editors that add menu items: items with a string-table caption
// and the objects a view item applies to.
class TrvlCustomComponentEditor : public TrvlComponentEditor {
 public:
  using TrvlComponentEditor::TrvlComponentEditor;

 protected:
  TrvlMenuItem* AddKeyItem(const char* key, int tag, bool checked);
  void AddSeparator();
  // The selected objects of class `cls` without rfDontModify (the edited
  // object alone without a designer).
  std::vector<TrvlComponent*> Targets(const char* cls) const;
  // Whether at most one object is selected (band items).
  bool SingleSelection() const;
  bool Modifiable() const;
};

class TrvlViewEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlViewEditor"; }
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlCustomMemoEditor : public TrvlViewEditor {
 public:
  using TrvlViewEditor::TrvlViewEditor;
  std::string_view ClassName() const override { return "TrvlCustomMemoEditor"; }
  bool HasEditor() const override { return true; }
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlMemoEditor : public TrvlCustomMemoEditor {
 public:
  using TrvlCustomMemoEditor::TrvlCustomMemoEditor;
  std::string_view ClassName() const override { return "TrvlMemoEditor"; }
  bool Edit() override;
};

class TrvlSysMemoEditor : public TrvlCustomMemoEditor {
 public:
  using TrvlCustomMemoEditor::TrvlCustomMemoEditor;
  std::string_view ClassName() const override { return "TrvlSysMemoEditor"; }
  bool Edit() override;
};

class TrvlLineEditor : public TrvlViewEditor {
 public:
  using TrvlViewEditor::TrvlViewEditor;
  std::string_view ClassName() const override { return "TrvlLineEditor"; }
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlPictureEditor : public TrvlViewEditor {
 public:
  using TrvlViewEditor::TrvlViewEditor;
  std::string_view ClassName() const override { return "TrvlPictureEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlRichEditor : public TrvlViewEditor {
 public:
  using TrvlViewEditor::TrvlViewEditor;
  std::string_view ClassName() const override { return "TrvlRichEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlBarCodeEditor : public TrvlViewEditor {
 public:
  using TrvlViewEditor::TrvlViewEditor;
  std::string_view ClassName() const override { return "TrvlBarCodeEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
};

class TrvlPageEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlPageEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
};

class TrvlBandEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlBandEditor"; }
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;

 protected:
  // The band's own items after the common ones; tags below 10.
  virtual void AddBandItems() {}
  virtual bool ExecuteBandItem(int /*tag*/, bool /*checked*/) { return false; }
};

class TrvlDataBandEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlDataBandEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;

 protected:
  void AddBandItems() override;
  bool ExecuteBandItem(int tag, bool checked) override;
};

class TrvlHeaderEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlHeaderEditor"; }

 protected:
  void AddBandItems() override;
  bool ExecuteBandItem(int tag, bool checked) override;
};

class TrvlPageHeaderEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlPageHeaderEditor"; }

 protected:
  void AddBandItems() override;
  bool ExecuteBandItem(int tag, bool checked) override;
};

class TrvlPageFooterEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlPageFooterEditor"; }
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

class TrvlGroupHeaderEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlGroupHeaderEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;

 protected:
  void AddBandItems() override;
  bool ExecuteBandItem(int tag, bool checked) override;
};

class TrvlColumnHeaderEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlColumnHeaderEditor"; }
  void AddMenuItems() override;
};

class TrvlColumnFooterEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlColumnFooterEditor"; }
  void AddMenuItems() override {}
};

class TrvlOverlayEditor : public TrvlBandEditor {
 public:
  using TrvlBandEditor::TrvlBandEditor;
  std::string_view ClassName() const override { return "TrvlOverlayEditor"; }
  void AddMenuItems() override {}
};

// A dialog control's Edit goes to (or makes) its OnClick procedure.
class TrvlDialogControlEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlDialogControlEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
};

class TrvlSubreportEditor : public TrvlCustomComponentEditor {
 public:
  using TrvlCustomComponentEditor::TrvlCustomComponentEditor;
  std::string_view ClassName() const override { return "TrvlSubreportEditor"; }
  bool HasEditor() const override { return true; }
  bool Edit() override;
  void AddMenuItems() override;
  bool ExecuteMenuItem(int tag, bool checked) override;
};

// The designer's object and component-editor registrations.
void RegisterDesignerObjects();
void RegisterDesignerComponentEditors();
