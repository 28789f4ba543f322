/*
 * Shows a dock window with four tabs. One lists the report's data sources and their fields.
 * Another lists its variables by category, followed by fixed system variables. The last two list
 * functions and classes taken from a symbol catalog built from the report's script chain.
 * SetReport rebuilds the data and variables trees at once; the functions and classes trees are
 * built only when their tab is first shown. ItemText turns a leaf into insertable text, used both
 * for drags and for OnDoubleClick. The names of collapsed data sources are kept as a comma list
 * that can outlive the form and seed the next one.
 */
#include "rvlDataTree.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "rvlDBSet.h"
#include "rvlDataTreeDrag.h"
#include "rvlDialogHelpers.h"
#include "rvlImages.h"
#include "rvlReport.h"
#include "rvs_itools.h"
#include "rvs_sysutils.h"
#include "rvs_rtti.h"
#include "rvs_script.h"
#include "rvs_xml.h"

using namespace rvldialogs;

namespace {

// Process-wide: the collapsed data sources of the last designer's tree.
std::string gCollapsed;
// Tells a list that was never kept apart from a kept list that is empty, which gCollapsed alone
// cannot show.
bool gCollapsedKept = false;

// Stored per item under kKindRole; ItemText and the function and class handlers decide what an
// item does by it. nkPlaceholder marks the lone "more..." child a class node carries until it is
// expanded.
enum TNodeKind { nkFolder = 0, nkDataSource, nkField, nkVariable, nkFunction, nkClass, nkMember, nkPlaceholder };
constexpr int kKindRole = Qt::UserRole;
constexpr int kTextRole = Qt::UserRole + 1;   // data source name, declaration
constexpr int kExtraRole = Qt::UserRole + 2;  // description key, display width

QIcon Image(int index) {
  return QIcon(QPixmap::fromImage(TrvlImageLists::Instance().List(TrvlImageListKind::Designer).Image(index)));
}

QTreeWidgetItem* Node(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, int image, int kind) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  item->setText(0, text);
  item->setIcon(0, Image(image));
  item->setData(0, kKindRole, kind);
  return item;
}

void Embolden(QTreeWidgetItem* item, bool bold) {
  QFont f = item->font(0);
  f.setBold(bold);
  item->setFont(0, f);
}

// Nodes with children are drawn bold.
void BoldParents(QTreeWidgetItem* item) {
  Embolden(item, item->childCount() > 0);
  for (int i = 0; i < item->childCount(); ++i) BoldParents(item->child(i));
}

// Orders names as CompareText does; used as the stable-sort key for sources and fields.
bool LessText(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

}  // namespace

// Drops everything up to and including the first blank: "function Abs(X: Integer): Integer" shows
// as "Abs(X: Integer): Integer". A declaration without a blank shows unchanged.
std::string FunctionShownText(const std::string& declaration) {
  const size_t blank = declaration.find(' ');
  return blank == std::string::npos ? declaration : declaration.substr(blank + 1);
}

// A routine with parameters becomes its name plus one comma per ',' or ';' in the declaration. For
// example, "function Copy(S: String; Index, Count: Integer): String" gives "Copy(,,)". Without a
// bracket, the name before any colon is kept with trailing blanks trimmed, so "function Pi:
// Extended" gives "Pi".
std::string FunctionInsertText(const std::string& declaration) {
  const std::string shown = FunctionShownText(declaration);
  const size_t bracket = shown.find('(');
  if (bracket == std::string::npos) {
    const size_t colon = shown.find(':');
    std::string name = shown.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  const auto separators = std::count_if(declaration.begin(), declaration.end(), [](char c) { return c == ',' || c == ';'; });
  return shown.substr(0, bracket) + "(" + std::string(static_cast<size_t>(separators), ',') + ")";
}

// The trees of the data tree: a drag carries the selected item's text.
class TDataTreeView : public QTreeWidget {
 public:
  TDataTreeView(TrvlDataTreeForm* form, int tab, QWidget* parent) : QTreeWidget(parent), form_(form), tab_(tab) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setObjectName(QStringLiteral("Tree%1").arg(tab));
  }

 protected:
  QStringList mimeTypes() const override { return {QString::fromLatin1(kDataTreeMimeType)}; }
  // Returning null cancels the drag, which happens for folders, classes, members and fields off
  // the data tab. Only field items carry a display width.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    if (items.isEmpty()) return nullptr;
    TrvlDataTreeDrop drop;
    drop.Text = form_->ItemText(tab_, items.front());
    if (drop.Text.isEmpty()) return nullptr;
    drop.DataTab = tab_ == TrvlDataTreeForm::tabData;
    drop.InsertField = form_->InsertField();
    drop.InsertCaption = form_->InsertCaption();
    if (items.front()->data(0, kKindRole).toInt() == nkField)
      drop.DisplayWidth = items.front()->data(0, kExtraRole).toInt();
    return EncodeDataTreeDrop(drop);
  }

 private:
  TrvlDataTreeForm* form_;
  int tab_;
};

TrvlDataTreeForm::TrvlDataTreeForm(QWidget* parent) : QDockWidget(QRes(2100), parent) {
  setObjectName(QStringLiteral("rvlDataTreeForm"));
  // A new form starts from the list the last destroyed form kept, if one was kept.
  if (gCollapsedKept) collapsed_ = gCollapsed;
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(body);
  tabs_->setObjectName(QStringLiteral("TabControl"));
  // Tabs are added as data, variables, functions, classes, and TabChanged compares the tab index
  // with tabFunctions and tabClasses, so this order must match those constants.
  static const int kCaptions[] = {2101, 2102, 2103, 2106};
  // Made without a parent; each tree is reparented when added to the stack, a tab or a layout.
  for (int tab = 0; tab < 4; ++tab) trees_[tab] = new TDataTreeView(this, tab, nullptr);
  // The data tab: its tree, or a panel when the report has no data.
  dataStack_ = new QStackedWidget;
  dataStack_->addWidget(trees_[tabData]);
  noData_ = new QLabel;
  noData_->setObjectName(QStringLiteral("NoDataL"));
  noData_->setWordWrap(true);
  noData_->setAlignment(Qt::AlignCenter);
  noData_->setText(QRes("dtNoData") + QStringLiteral(".\n\n") + QRes("dtNoData1"));
  dataStack_->addWidget(noData_);
  tabs_->addTab(dataStack_, QRes(kCaptions[0]));
  tabs_->addTab(trees_[tabVariables], QRes(kCaptions[1]));
  auto* functions = new QWidget;
  auto* fl = new QVBoxLayout(functions);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(trees_[tabFunctions], 1);
  declaration_ = new QLabel(functions);
  declaration_->setObjectName(QStringLiteral("DeclarationL"));
  declaration_->setWordWrap(true);
  QFont bold = declaration_->font();
  bold.setBold(true);
  declaration_->setFont(bold);
  description_ = new QLabel(functions);
  description_->setObjectName(QStringLiteral("DescriptionL"));
  description_->setWordWrap(true);
  fl->addWidget(declaration_);
  fl->addWidget(description_);
  tabs_->addTab(functions, QRes(kCaptions[2]));
  tabs_->addTab(trees_[tabClasses], QRes(kCaptions[3]));
  layout->addWidget(tabs_, 1);
  auto* options = new QHBoxLayout;
  insertField_ = Named(new QCheckBox(QRes(2104), body), "InsFieldCB");
  insertCaption_ = Named(new QCheckBox(QRes(2105), body), "InsCaptionCB");
  sort_ = Named(new QCheckBox(QRes(6004), body), "SortCB");
  insertField_->setChecked(true);
  options->addWidget(insertField_);
  options->addWidget(insertCaption_);
  options->addWidget(sort_);
  layout->addLayout(options);
  setWidget(body);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) { TabChanged(tab); });
  // Only the data and variables trees honour sorting; functions and classes keep catalog order.
  connect(sort_, &QCheckBox::toggled, this, [this] { UpdateItems(); });
  connect(trees_[tabFunctions], &QTreeWidget::currentItemChanged, this, [this] { FunctionSelected(); });
  connect(trees_[tabClasses], &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { ExpandClass(item); });
  for (int tab = 0; tab < 4; ++tab)
    connect(trees_[tab], &QTreeWidget::itemDoubleClicked, this, [this, tab](QTreeWidgetItem* item) {
      const QString text = ItemText(tab, item);
      if (!text.isEmpty() && OnDoubleClick) OnDoubleClick(text);
    });
  // BuildDataTree's clear and setExpanded calls raise these signals, so rebuilding_ stops a
  // half-built tree from overwriting the saved list.
  connect(trees_[tabData], &QTreeWidget::itemCollapsed, this, [this] {
    if (!rebuilding_) collapsed_ = CollapsedList();
  });
  connect(trees_[tabData], &QTreeWidget::itemExpanded, this, [this] {
    if (!rebuilding_) collapsed_ = CollapsedList();
  });
}

TrvlDataTreeForm::~TrvlDataTreeForm() {
  if (KeepCollapsedList) {
    gCollapsed = collapsed_;
    gCollapsedKept = true;
  }
}

// The catalog is dropped so that the new report's script rebuilds it. Any functions or classes tab
// already built is emptied and rebuilt only when shown; TabChanged covers the case where one is
// showing now.
void TrvlDataTreeForm::SetReport(TrvlReport* report) {
  report_ = report;
  catalog_.reset();
  functionsBuilt_ = classesBuilt_ = false;
  for (int tab : {tabFunctions, tabClasses}) trees_[tab]->clear();
  UpdateItems();
  TabChanged(tabs_->currentIndex());
}

void TrvlDataTreeForm::UpdateItems() {
  BuildDataTree();
  BuildVariablesTree();
}

int TrvlDataTreeForm::CurrentTab() const { return tabs_->currentIndex(); }
void TrvlDataTreeForm::SetCurrentTab(int tab) { tabs_->setCurrentIndex(std::clamp(tab, 0, 3)); }
bool TrvlDataTreeForm::InsertField() const { return insertField_->isChecked(); }
bool TrvlDataTreeForm::InsertCaption() const { return insertCaption_->isChecked(); }
QTreeWidget* TrvlDataTreeForm::Tree(int tab) const { return trees_[std::clamp(tab, 0, 3)]; }
bool TrvlDataTreeForm::NoDataShown() const { return dataStack_->currentWidget() == noData_; }

// Gives each data-source node that is not expanded, followed by a comma, e.g. "Orders,Customers,".
// With an empty tree the stored list is returned unchanged, so a report without data does not
// forget it.
std::string TrvlDataTreeForm::CollapsedList() const {
  std::string list;
  QTreeWidget* tree = trees_[tabData];
  if (tree->topLevelItemCount() == 0) return collapsed_;
  QTreeWidgetItem* root = tree->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i)
    if (!root->child(i)->isExpanded()) list += root->child(i)->text(0).toStdString() + ",";
  return list;
}

void TrvlDataTreeForm::BuildDataTree() {
  rebuilding_ = true;
  QTreeWidget* tree = trees_[tabData];
  // The expansion state is read before clear() destroys the nodes it comes from.
  if (tree->topLevelItemCount() > 0) collapsed_ = CollapsedList();
  tree->clear();
  std::vector<TrvlDataSet*> sources;
  if (report_)
    for (const auto& item : report_->DataSets)
      if (TrvlDataSet* ds = item->DataSet.get()) sources.push_back(ds);
  const bool sorted = sort_->isChecked();
  if (sorted)
    std::stable_sort(sources.begin(), sources.end(),
                     [](TrvlDataSet* a, TrvlDataSet* b) { return LessText(a->UserName(), b->UserName()); });
  // No usable source shows the explanatory panel in place of the tree.
  dataStack_->setCurrentWidget(sources.empty() ? static_cast<QWidget*>(noData_) : tree);
  if (!sources.empty()) {
    QTreeWidgetItem* root = Node(tree, nullptr, QRes("dtData"), ilDsgData, nkFolder);
    for (TrvlDataSet* ds : sources) {
      const QString name = QString::fromStdString(ds->UserName());
      QTreeWidgetItem* node = Node(tree, root, name, ilDsgDataSource, nkDataSource);
      std::vector<std::string> fields;
      try {
        ds->GetFieldList(fields);
      } catch (const std::exception&) {
        // A source that cannot list its fields shows without them.
      }
      if (sorted) std::stable_sort(fields.begin(), fields.end(), LessText);
      for (const std::string& f : fields) {
        QTreeWidgetItem* field = Node(tree, node, QString::fromStdString(f), ilDsgField, nkField);
        // The field remembers its source's user name so ItemText can build the source-qualified
        // field reference.
        field->setData(0, kTextRole, name);
        int width = 10;
        try {
          // A width the source cannot give falls back to 10.
          width = ds->DisplayWidth(f);
        } catch (const std::exception&) {
        }
        field->setData(0, kExtraRole, width);
      }
    }
    BoldParents(root);
    root->setExpanded(true);
    for (int i = 0; i < root->childCount(); ++i) {
      const std::string entry = root->child(i)->text(0).toStdString() + ",";
      // Both sides get a leading comma so that names match whole. For example, with collapsed_
      // "OldOrders,", the search for ",Orders," in ",OldOrders," fails, and Orders stays expanded.
      const bool wasCollapsed = ("," + collapsed_).find("," + entry) != std::string::npos;
      root->child(i)->setExpanded(!wasCollapsed);
    }
  }
  rebuilding_ = false;
}

void TrvlDataTreeForm::BuildVariablesTree() {
  QTreeWidget* tree = trees_[tabVariables];
  tree->clear();
  QTreeWidgetItem* root = Node(tree, nullptr, QRes("dtVar"), ilDsgCategory, nkFolder);
  if (report_) {
    const std::vector<std::string> categories = report_->Variables.Categories();
    auto addVariables = [&](QTreeWidgetItem* parent, const std::string& category) {
      for (const std::string& v : report_->Variables.CategoryVariables(category))
        Node(tree, parent, QString::fromStdString(v), ilDsgVariable, nkVariable);
    };
    // Without categories, the uncategorised variables go straight under the root folder.
    if (categories.empty()) addVariables(root, "");
    for (const std::string& c : categories)
      addVariables(Node(tree, root, QString::fromStdString(c), ilDsgCategory, nkFolder), c);
  }
  QTreeWidgetItem* system = Node(tree, nullptr, QRes("dtSysVar"), ilDsgCategory, nkFolder);
  for (const char* name : {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#"})
    Node(tree, system, QString::fromLatin1(name), ilDsgVariable, nkVariable);
  BoldParents(root);
  BoldParents(system);
  tree->expandAll();
  tree->scrollToTop();
}

// Built at most once per report. The report's script and each ParentScript above it add their
// symbols to the same catalog.
void TrvlDataTreeForm::EnsureCatalog() {
  if (catalog_ || !report_) return;
  catalog_ = std::make_unique<TrvsXMLItem>();
  // The library under the report's script holds the built-in routines and
  // the report's classes.
  for (TrvsScript* s = &report_->Script(); s; s = s->ParentScript) BuildSymbolCatalog(*s, *catalog_, false);
}

void TrvlDataTreeForm::BuildFunctionsTree() {
  functionsBuilt_ = true;
  EnsureCatalog();
  QTreeWidget* tree = trees_[tabFunctions];
  tree->clear();
  QTreeWidgetItem* root = Node(tree, nullptr, QRes("dtFunc"), ilDsgCategory, nkFolder);
  const int index = catalog_ ? catalog_->Find("Functions") : -1;
  if (index >= 0) {
    const TrvsXMLItem& functions = *(*catalog_)[index];
    for (int i = 0; i < functions.Count(); ++i) {
      const TrvsXMLItem& category = *functions[i];
      const std::string key = category.Prop("text");
      // A category's "text" is a resource key. An empty key puts its functions directly under the
      // root, and a category whose caption is "hidden" under CompareText is left out.
      const std::string caption = key.empty() ? std::string() : Res(key.c_str());
      if (CompareText(caption, "hidden") == 0) continue;
      QTreeWidgetItem* parent = key.empty() ? root : Node(tree, root, QString::fromStdString(caption), ilDsgCategory, nkFolder);
      for (int j = 0; j < category.Count(); ++j) {
        const std::string declaration = category[j]->Prop("text");
        QTreeWidgetItem* f = Node(tree, parent, QString::fromStdString(FunctionShownText(declaration)), ilDsgFunction, nkFunction);
        // The full declaration feeds the label and FunctionInsertText, and the description key
        // feeds the description label; the node shows only FunctionShownText.
        f->setData(0, kTextRole, QString::fromStdString(declaration));
        f->setData(0, kExtraRole, QString::fromStdString(category[j]->Prop("description")));
      }
    }
  }
  BoldParents(root);
  root->setExpanded(true);
}

void TrvlDataTreeForm::BuildClassesTree() {
  classesBuilt_ = true;
  EnsureCatalog();
  QTreeWidget* tree = trees_[tabClasses];
  tree->clear();
  QTreeWidgetItem* root = Node(tree, nullptr, QRes(2106), ilDsgCategory, nkFolder);
  Embolden(root, true);
  const int index = catalog_ ? catalog_->Find("Classes") : -1;
  if (index >= 0) {
    const TrvsXMLItem& classes = *(*catalog_)[index];
    for (int i = 0; i < classes.Count(); ++i) {
      QTreeWidgetItem* c = Node(tree, root, QString::fromStdString(classes[i]->Prop("text")), ilDsgClass, nkClass);
      // The class's position in the catalog's "Classes" list, which ExpandClass uses to find its
      // members.
      c->setData(0, kExtraRole, i);
      // Gives the node an expander without loading its members yet.
      Node(tree, c, QStringLiteral("more..."), ilDsgMethod, nkPlaceholder);
    }
  }
  root->setExpanded(true);
}

// A class node gets its members the first time it opens.
void TrvlDataTreeForm::ExpandClass(QTreeWidgetItem* item) {
  // Acts only on a class node whose sole child is the placeholder, so members load once and later
  // expansions change nothing.
  if (item->data(0, kKindRole).toInt() != nkClass || item->childCount() != 1 ||
      item->child(0)->data(0, kKindRole).toInt() != nkPlaceholder || !catalog_)
    return;
  delete item->child(0);
  const int index = catalog_->Find("Classes");
  if (index < 0) return;
  const TrvsXMLItem* cls = (*(*catalog_)[index])[item->data(0, kExtraRole).toInt()];
  if (!cls) return;
  for (int i = 0; i < cls->Count(); ++i) {
    const std::string text = (*cls)[i]->Prop("text");
    // Members whose text starts with "property" or "event" get those images; any other member gets
    // the method image.
    const int image = text.rfind("property", 0) == 0 ? ilDsgProperty : text.rfind("event", 0) == 0 ? ilDsgEvent : ilDsgMethod;
    Node(trees_[tabClasses], item, QString::fromStdString(text), image, nkMember);
  }
}

void TrvlDataTreeForm::TabChanged(int tab) {
  if (tab == tabFunctions && !functionsBuilt_) BuildFunctionsTree();
  if (tab == tabClasses && !classesBuilt_) BuildClassesTree();
}

void TrvlDataTreeForm::FunctionSelected() {
  QTreeWidgetItem* item = trees_[tabFunctions]->currentItem();
  // A folder or no selection clears both labels.
  if (!item || item->data(0, kKindRole).toInt() != nkFunction) {
    declaration_->clear();
    description_->clear();
    return;
  }
  declaration_->setText(item->data(0, kTextRole).toString());
  const std::string key = item->data(0, kExtraRole).toString().toStdString();
  description_->setText(key.empty() ? QString() : QRes(key.c_str()));
}

QString TrvlDataTreeForm::ItemText(int tab, const QTreeWidgetItem* item) const {
  // Only leaves give text; a class node still holding its placeholder, like any folder, gives
  // none.
  if (!item || item->childCount() > 0) return {};
  switch (item->data(0, kKindRole).toInt()) {
    case nkField:
      if (tab != tabData) return {};
      // Source "Orders" and field "Total" give <Orders."Total">. Field nodes outside the data tab
      // give nothing.
      return QStringLiteral("<%1.\"%2\">").arg(item->data(0, kTextRole).toString(), item->text(0));
    case nkVariable: return QStringLiteral("<%1>").arg(item->text(0));
    case nkFunction: return QString::fromStdString(FunctionInsertText(item->data(0, kTextRole).toString().toStdString()));
    default: return {};
  }
}

QString TrvlDataTreeForm::SelectedText() const {
  const int tab = CurrentTab();
  return ItemText(tab, trees_[tab]->currentItem());
}
