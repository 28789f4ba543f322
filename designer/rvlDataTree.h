#pragma once
// The data tree: what a template can use, in four tabs (data sources with
// their fields, variables and system variables, script functions, script
// classes). Its items are dragged onto pages and into the code; a double
// click hands the item's text to the designer.
#include <QDockWidget>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TrvlReport;
class TrvsXMLItem;

// What a function of the catalog inserts: "IntToStr()" for a function of one
// parameter, "Name(,)" for two, the name alone for a declaration without
// brackets ("Pi: Extended" gives "Pi"). `shown` is the declaration from its
// first blank on (as the tree shows it).
std::string FunctionInsertText(const std::string& declaration);
std::string FunctionShownText(const std::string& declaration);

class TrvlDataTreeForm : public QDockWidget {
 public:
  enum TTab { tabData = 0, tabVariables = 1, tabFunctions = 2, tabClasses = 3 };

  explicit TrvlDataTreeForm(QWidget* parent = nullptr);
  ~TrvlDataTreeForm() override;

  void SetReport(TrvlReport* report);
  // Rebuilds the data and variables tabs.
  void UpdateItems();
  // The text of the selected item of the tab shown ("" when it gives none).
  QString SelectedText() const;
  int CurrentTab() const;
  void SetCurrentTab(int tab);
  bool InsertField() const;
  bool InsertCaption() const;
  QTreeWidget* Tree(int tab) const;
  QCheckBox* InsertFieldBox() const { return insertField_; }
  QCheckBox* InsertCaptionBox() const { return insertCaption_; }
  QCheckBox* SortBox() const { return sort_; }
  QLabel* DeclarationLabel() const { return declaration_; }
  QLabel* DescriptionLabel() const { return description_; }
  // Whether the data tab shows the "no data" panel instead of its tree.
  bool NoDataShown() const;
  // The data-source nodes that are collapsed, each name followed by ",".
  std::string CollapsedList() const;
  // A data tree of a designer keeps its collapsed list for the next one
  // (for the life of the process) when it goes.
  bool KeepCollapsedList = false;

  // A double click on an item that gives a text.
  std::function<void(const QString& text)> OnDoubleClick;

 private:
  void BuildDataTree();
  void BuildVariablesTree();
  void BuildFunctionsTree();
  void BuildClassesTree();
  void EnsureCatalog();
  void TabChanged(int tab);
  void FunctionSelected();
  void ExpandClass(QTreeWidgetItem* item);
  QString ItemText(int tab, const QTreeWidgetItem* item) const;

  TrvlReport* report_ = nullptr;
  std::unique_ptr<TrvsXMLItem> catalog_;
  bool functionsBuilt_ = false, classesBuilt_ = false;
  bool rebuilding_ = false;
  std::string collapsed_;
  QTabWidget* tabs_ = nullptr;
  QTreeWidget* trees_[4] = {};
  QStackedWidget* dataStack_ = nullptr;
  QLabel* noData_ = nullptr;
  QLabel* declaration_ = nullptr;
  QLabel* description_ = nullptr;
  QCheckBox* insertField_ = nullptr;
  QCheckBox* insertCaption_ = nullptr;
  QCheckBox* sort_ = nullptr;
  friend class TDataTreeView;
};
