#pragma once
// The variables editor: a tree of categories and variables over a copy of
// the report's variables, the selected variable's expression at the bottom,
// and the report's data sources and system variables on the right, whose
// items a double click puts into the expression. OK gives the copy to the
// report; Cancel leaves the report's variables alone.
#include <QDialog>
#include <functional>
#include <string>

#include "rvlVariables.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TrvlReport;

class TrvlVarEditorForm : public QDialog {
 public:
  explicit TrvlVarEditorForm(TrvlReport& report, QWidget* parent = nullptr);
  ~TrvlVarEditorForm() override;
  bool Execute();
  // The copy being edited.
  TrvlVariables Variables;

  // The commands of the toolbar and keys.
  void NewCategory();
  void NewVariable();
  void EditName();
  void DeleteSelected();
  void EditList();
  void LoadFile();
  void SaveFile();
  // Stores the expression box into the selected variable when it was edited.
  void StoreExpression();

  // The lines editor of List (tests replace it): edits `lines`, true on OK.
  std::function<bool(QStringList& lines)> LinesDialog;
  // The file dialogs of Load and Save (tests replace them): the name or "".
  std::function<std::string(bool save)> FileDialog;

  QTreeWidget* Tree() const { return tree_; }
  QTreeWidget* DataTree() const { return data_; }
  QPlainTextEdit* Expression() const { return expr_; }
  QAction* Action(const char* name) const;
  // The entry name a node stands for ("" for the root; categories with
  // their leading blank).
  static std::string EntryName(const QTreeWidgetItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void done(int result) override;

 private:
  void Rebuild(const std::string& select = {});
  void SelectionChanged();
  void Renamed(QTreeWidgetItem* item);
  void FillDataTree();
  void InsertDataItem(QTreeWidgetItem* item);
  std::string SelectedCategory() const;
  TrvlReport& report_;
  QTreeWidget* tree_ = nullptr;
  QTreeWidget* data_ = nullptr;
  QPlainTextEdit* expr_ = nullptr;
  QSplitter* vertical_ = nullptr;
  QSplitter* horizontal_ = nullptr;
  std::string shown_;  // the variable whose expression the box shows
  bool exprEdited_ = false;
  bool rebuilding_ = false;
};
