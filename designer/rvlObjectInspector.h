#pragma once
// The object inspector: a dock of the designer window that shows the
// published properties of the selected objects as rows of name and value
// (tab "属性") and their event properties with the names of script
// procedures (tab "事件"). The selected row gets an edit box (a drop-down
// list for enumerations, Booleans, colours and references, a "..." button
// for fonts, colours, texts and pictures); Enter or leaving the box applies the text
// to every selected object, and OnModify tells the designer.
//
// The rows are rebuilt from the selection whenever it is handed over, so the
// inspector never keeps an object the designer has let go of; the selected
// row (by name) and the expanded rows survive a rebuild of the same
// selection.
#include <QDockWidget>
#include <QPointer>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "rvlPropertyRows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TrvlComponent;
class TrvlFont;
class TrvlFrame;
struct TrvlFormatData;

// The platform colour dialog on a colour value of the library (0x00BBGGRR);
// false when cancelled. The inspector and the format toolbar both use it.
bool AskColor(QWidget* parent, long long& color);

class TrvlObjectInspector : public QDockWidget {
 public:
  explicit TrvlObjectInspector(QWidget* parent = nullptr);
  ~TrvlObjectInspector() override;

  // The objects the selector offers (the page's objects).
  void SetObjects(const std::vector<TrvlComponent*>& objects);
  // Shows the properties of `selection` (rows rebuilt).
  void SetSelection(const std::vector<TrvlComponent*>& selection);
  // Rebuilds the rows of the current selection (values changed elsewhere).
  void UpdateProperties();
  // Forgets every object (before the designer frees or reloads them).
  void Clear();
  // Applies a typed value that was not applied yet.
  void CommitEdit();

  // False in the preview's designer: the events tab cannot be chosen.
  bool EventsAllowed = true;
  // Script text whose procedures the event rows offer, and its language.
  std::string ScriptText;
  std::string ScriptLanguage = "PascalScript";
  // The designer's unit (TrvlDesignUnit) lengths are shown in.
  int Units = duPixels;

  std::function<void()> OnModify;
  std::function<void(TrvlComponent*)> OnSelectionChanged;
  std::function<void(const std::string&)> OnError;
  // A double click on an event row's value: (objects, event name, event type).
  std::function<void(const std::vector<TrvlComponent*>&, const std::string&, const std::string&)> OnEditEvent;
  // Dialogs, replaced by tests: each edits its value in place and answers OK.
  std::function<bool(TrvlFont&)> FontDialog;
  std::function<bool(long long& color)> ColorDialog;
  std::function<bool(std::string& text)> TextDialog;
  // The frame and display-format editors of Frame and DisplayFormat rows.
  std::function<bool(TrvlFrame&)> FrameDialog;
  std::function<bool(TrvlFormatData&)> FormatDialog;
  // The text editor of one text object (its Memo row's "..."), set by the
  // designer: edits `text`, true on OK.
  std::function<bool(TrvlComponent* memo, std::string& text)> MemoDialog;

  // The font dialog (FontDialog when set): edits `font`, true on OK.
  bool AskFont(TrvlFont& font);

  // --- the parts, for the designer and tests
  QTreeWidget* Tree() const { return tree_; }
  QTabBar* Tabs() const { return tabs_; }
  QComboBox* Selector() const { return selector_; }
  // The row item of `path` ("Frame.Typ.ftLeft") in the shown tab, or null.
  QTreeWidgetItem* Item(const std::string& path) const;
  const TrvlPropertyRow* Row(const std::string& path) const;
  // Value text shown for a row (empty when the objects differ).
  std::string ValueText(const std::string& path) const;
  // Makes a row current (expanding its parents) and gives it the edit box.
  void SelectRow(const std::string& path);
  std::string CurrentPath() const;
  // The current row's edit line (that of the drop-down box for list rows).
  QLineEdit* EditBox() const;
  QComboBox* ListBox() const;
  QToolButton* DialogButton() const;
  QString Description() const;
  const std::vector<TrvlComponent*>& Selection() const { return selection_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void AddItems(QTreeWidgetItem* parent, const TrvlPropertyRows& rows);
  void CurrentChanged(QTreeWidgetItem* item);
  void MakeEditor(QTreeWidgetItem* item);
  void DropEditor();
  void Apply(const std::string& path, const std::string& text);
  void RunDialog(const std::string& path);
  bool DefaultFontDialog(TrvlFont& font);
  bool DefaultTextDialog(std::string& text);
  bool EditPictureRow(const TrvlPropertyRow& row);
  bool EditFrameRow(const TrvlPropertyRow& row);
  bool EditFormatRow(const TrvlPropertyRow& row);
  void Toggle(const std::string& path);
  void Modified();
  void ShowDescription(const TrvlPropertyRow* row);
  TrvlPropertyRow* RowOf(const QTreeWidgetItem* item) const;

  std::vector<TrvlComponent*> objects_, selection_;
  TrvlPropertyRows props_, events_;
  std::set<std::string> expanded_;
  std::string currentPath_;  // the row the user chose last, kept across selections
  bool rebuilding_ = false;
  int generation_ = 0;  // counts rebuilds
  int rowHeight_ = 22;

  QComboBox* selector_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* description_ = nullptr;
  QPointer<QWidget> editor_;
  QPointer<QLineEdit> line_;
  QPointer<QComboBox> list_;
  QPointer<QToolButton> dialogButton_;
  std::string editorPath_;
};
