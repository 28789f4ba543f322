/*
 * Edits a copy of the report's variable list, a flat list in which entries whose names begin with
 * a blank are category headings and the entries after a heading belong to it. Each change to the
 * copy is followed by Rebuild, which turns the list into the tree, and the expression box shows
 * the value of the chosen variable. StoreExpression writes an edited value back before anything
 * changes the selection or the list, and OK copies the list to the report. A second tree offers
 * data fields and system variables for the expression. Dialog size and splitter positions are read
 * from and written to the report's settings.
 */
#include "rvlVarEditor.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QShortcut>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "rvlDialogHelpers.h"
#include "rvlReport.h"
#include "rvlSettings.h"
#include "rvs_exception.h"

using namespace rvldialogs;

namespace {
// Each tree item keeps its full list name under this role, with a category's leading blank, while
// its text shows the name without the blank; the root keeps an empty name.
constexpr int kNameRole = Qt::UserRole;
constexpr const char* kSection = "Form4.TrvlVarEditorForm";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "Text (*.ext)|*.ext" of the string table as a file dialog filter.
QString DialogFilter(const std::string& filter) {
  // Only the part before the first bar is kept: "Text (*.ext)|*.ext" gives "Text (*.ext)", and a
  // string with no bar is used whole.
  const size_t bar = filter.find('|');
  return Q(bar == std::string::npos ? filter : filter.substr(0, bar));
}

// The lines editor: one line per entry.
bool EditLines(QWidget* parent, QStringList& lines) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("TrvlLinesEditorForm"));
  dialog.setWindowTitle(QRes(2905));
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = Named(new QPlainTextEdit(&dialog), "LinesM");
  edit->setPlainText(lines.join(QLatin1Char('\n')));
  layout->addWidget(edit);
  AddOkCancel(&dialog, layout, {});
  dialog.resize(360, 320);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Splitting on line breaks leaves an empty last line after a trailing break; EditList skips
  // blank lines.
  lines = edit->toPlainText().split(QLatin1Char('\n'));
  return true;
}
}  // namespace

TrvlVarEditorForm::TrvlVarEditorForm(TrvlReport& report, QWidget* parent) : QDialog(parent), report_(report) {
  setObjectName(QStringLiteral("TrvlVarEditorForm"));
  setWindowTitle(QRes(2900));
  // The dialog works on this copy; the report's list changes only in the OK callback.
  Variables = report.Variables;
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // Each toolbar command holds a member function pointer and calls it on this dialog.
  auto add = [&](const char* name, int key, void (TrvlVarEditorForm::*command)()) {
    return AddCommand(bar, name, key, [this, command] { (this->*command)(); });
  };
  add("NewCategoryB", 2901, &TrvlVarEditorForm::NewCategory);
  add("NewVariableB", 2902, &TrvlVarEditorForm::NewVariable);
  add("EditB", 2903, &TrvlVarEditorForm::EditName);
  add("DeleteB", 2904, &TrvlVarEditorForm::DeleteSelected);
  bar->addSeparator();
  add("ListB", 2905, &TrvlVarEditorForm::EditList);
  add("LoadB", 2906, &TrvlVarEditorForm::LoadFile);
  add("SaveB", 2907, &TrvlVarEditorForm::SaveFile);
  layout->addWidget(bar);

  vertical_ = new QSplitter(Qt::Vertical, this);
  horizontal_ = new QSplitter(Qt::Horizontal, vertical_);
  tree_ = Named(new QTreeWidget(horizontal_), "VarTree");
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->installEventFilter(this);
  data_ = Named(new QTreeWidget(horizontal_), "DataTree");
  data_->setHeaderHidden(true);
  auto* bottom = new QWidget(vertical_);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addWidget(new QLabel(QStringLiteral(" ") + QRes(2908), bottom));
  expr_ = Named(new QPlainTextEdit(bottom), "ExprM");
  bottomLayout->addWidget(expr_);
  layout->addWidget(vertical_, 1);
  // The pending expression is stored before the list is copied, so a value typed without changing
  // the selection afterward is kept.
  QPushButton* ok = AddOkCancel(this, layout, [this] {
    StoreExpression();
    report_.Variables = Variables;
    return true;
  });
  // Ctrl+Return clicks OK; the tree's key filter passes Ctrl+Return on rather than opening the
  // name editor.
  auto* okKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
  connect(okKey, &QShortcut::activated, ok, &QPushButton::click);

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { Renamed(item); });
  connect(expr_, &QPlainTextEdit::textChanged, this, [this] {
    // rebuilding_ keeps the box's own setPlainText calls from counting as user edits.
    if (!rebuilding_) exprEdited_ = true;
  });
  connect(data_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { InsertDataItem(item); });
  // EditList, LoadFile and SaveFile reach their dialogs through these two function members and do
  // nothing when they are empty.
  LinesDialog = [this](QStringList& lines) { return EditLines(this, lines); };
  FileDialog = [this](bool save) {
    const QString filter = DialogFilter(Res(2910));
    const QString name = save ? QFileDialog::getSaveFileName(this, QString(), QString(), filter)
                              : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    return name.toStdString();
  };

  // Both values are sizes of the second pane, the expression box and the data tree, with 76 and
  // 400 as defaults.
  int split1 = 76, split2 = 400;
  resize(600, 440);
  try {
    if (auto settings = report.OpenSettings()) {
      split1 = settings->ReadInteger(kSection, "Split1Pos", 76);
      split2 = settings->ReadInteger(kSection, "Split2Pos", 400);
      const int w = settings->ReadInteger(kSection, "Width", 0), h = settings->ReadInteger(kSection, "Height", 0);
      // A stored size is used only when both sides lie between 201 and 9999; the default of 0
      // means none was stored.
      if (w > 200 && h > 200 && w < 10000 && h < 10000) resize(w, h);
    }
  } catch (const std::exception&) {
    // Unreadable settings: the default layout.
  }
  // With a height of 440 and split1 at 76 the panes get 364 and 76; the stored value is clamped to
  // 20..2000 and the first pane keeps at least 100.
  vertical_->setSizes({std::max(100, height() - split1), std::clamp(split1, 20, 2000)});
  horizontal_->setSizes({std::max(100, width() - split2), std::clamp(split2, 20, 2000)});
  FillDataTree();
  Rebuild();
}

TrvlVarEditorForm::~TrvlVarEditorForm() = default;

QAction* TrvlVarEditorForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// Null items and the root give an empty name.
std::string TrvlVarEditorForm::EntryName(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNameRole).toString().toStdString() : std::string();
}

// Each heading goes under the root and becomes the parent of the variables after it; variables
// before any heading sit under the root. The item whose full name equals `select` is chosen,
// otherwise the root.
void TrvlVarEditorForm::Rebuild(const std::string& select) {
  // While the flag is set, the item and selection signals that clearing and filling raise are
  // ignored; SelectionChanged runs once at the end with the flag cleared.
  rebuilding_ = true;
  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_);
  root->setData(0, kNameRole, QString());
  root->setText(0, QRes(Variables.Count() ? "vaVar" : "vaNoVar"));
  QTreeWidgetItem* parent = root;
  QTreeWidgetItem* chosen = nullptr;
  for (int i = 0; i < Variables.Count(); ++i) {
    const std::string& name = Variables.Items(i).Name;
    const bool category = Variables.Items(i).IsCategory();
    auto* node = new QTreeWidgetItem(category ? root : parent);
    // A category shows its name without the leading blank.
    node->setText(0, Q(category ? name.substr(1) : name));
    node->setData(0, kNameRole, Q(name));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (category) parent = node;
    if (name == select) chosen = node;
  }
  tree_->expandAll();
  tree_->setCurrentItem(chosen ? chosen : root);
  rebuilding_ = false;
  SelectionChanged();
}

void TrvlVarEditorForm::StoreExpression() {
  // Only an edited box showing a variable is stored, and the index check skips a name that has
  // left the list since.
  if (!exprEdited_ || shown_.empty()) return;
  const int index = Variables.IndexOf(shown_);
  if (index >= 0) Variables.Items(index).Value = Variant(expr_->toPlainText().toStdString());
  exprEdited_ = false;
}

void TrvlVarEditorForm::SelectionChanged() {
  if (rebuilding_) return;
  StoreExpression();
  const std::string name = EntryName(tree_->currentItem());
  // The root and categories give -1: the box is emptied and disabled.
  const int index = name.empty() || name[0] == ' ' ? -1 : Variables.IndexOf(name);
  // Set around setPlainText so loading a value does not mark the box as edited.
  rebuilding_ = true;
  shown_ = index >= 0 ? name : std::string();
  expr_->setPlainText(index >= 0 ? Q(Variables.Items(index).Value.AsString()) : QString());
  expr_->setEnabled(index >= 0);
  rebuilding_ = false;
  exprEdited_ = false;
}

namespace {
// Counts up from 1: with "New Variable1" and "New Variable2" taken it returns "New Variable3".
std::string FreeName(const TrvlVariables& v, const std::string& stem) {
  for (int n = 1;; ++n)
    if (v.IndexOf(stem + std::to_string(n)) < 0) return stem + std::to_string(n);
}
}  // namespace

void TrvlVarEditorForm::NewCategory() {
  StoreExpression();
  // The leading blank makes the new entry a category heading.
  const std::string name = FreeName(Variables, " New Category");
  Variables.Add().Name = name;
  Rebuild(name);
}

// The category a new variable joins: the selected one, the selected
// variable's, or the last one under the root.
std::string TrvlVarEditorForm::SelectedCategory() const {
  QTreeWidgetItem* item = tree_->currentItem();
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  // With the root or nothing chosen, the last child of the root stands in, which may be a heading
  // or a variable before all headings.
  if (!item || item == root) item = root && root->childCount() ? root->child(root->childCount() - 1) : nullptr;
  if (!item) return {};
  std::string name = EntryName(item);
  if (!name.empty() && name[0] == ' ') return name;
  QTreeWidgetItem* parent = item->parent();
  // A variable sitting under the root gives an empty name, meaning no category.
  return parent && parent != root ? EntryName(parent) : std::string();
}

void TrvlVarEditorForm::NewVariable() {
  QTreeWidgetItem* root = tree_->topLevelItem(0);
  // With an empty list nothing is added; the Insert key creates a category in that case instead.
  if (!root || root->childCount() == 0) return;
  StoreExpression();
  const std::string category = SelectedCategory();
  const std::string name = FreeName(Variables, "New Variable");
  // At the end of the category: before the next heading.
  int at = Variables.Count();
  const int heading = category.empty() ? -1 : Variables.IndexOf(category);
  for (int i = heading + 1; i < Variables.Count(); ++i)
    if (Variables.Items(i).IsCategory()) {
      at = i;
      break;
    }
  // No category: the variable goes after the variables that precede every heading; for [a, " C",
  // b] that is position 1.
  if (category.empty()) {
    at = 0;
    while (at < Variables.Count() && !Variables.Items(at).IsCategory()) ++at;
  }
  TrvlVariable& v = Variables.Insert(at);
  v.Name = name;
  v.Value = Variant(std::string());
  Rebuild(name);
}

void TrvlVarEditorForm::EditName() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || item == tree_->topLevelItem(0)) return;
  tree_->editItem(item, 0);
}

// The tree is rebuilt once the name editor has closed: the item it edits
// must outlive it.
void TrvlVarEditorForm::Renamed(QTreeWidgetItem* item) {
  if (rebuilding_) return;
  const std::string old = EntryName(item);
  const int index = Variables.IndexOf(old);
  if (index < 0) return;
  const bool category = Variables.Items(index).IsCategory();
  const std::string typed = item->text(0).trimmed().toStdString();
  // A category keeps its leading blank, so the typed text needs none.
  const std::string name = (category ? " " : "") + typed;
  if (name == old) return;
  const int other = Variables.IndexOf(name);
  std::string select = old;
  // An empty name or one held by another entry keeps the old name; only the duplicate raises a
  // message.
  if (typed.empty() || (other >= 0 && other != index)) {
    if (!typed.empty()) ShowErrorText(Res("vaDupName"));
  } else {
    StoreExpression();
    Variables.Items(index).Name = name;
    select = name;
  }
  // Even a rejected name rebuilds, which puts the old text back on the item.
  QMetaObject::invokeMethod(this, [this, select] { Rebuild(select); }, Qt::QueuedConnection);
}

void TrvlVarEditorForm::DeleteSelected() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || item == tree_->topLevelItem(0)) return;
  const std::string name = EntryName(item);
  // A pending expression edit is dropped, not stored, before the deletion.
  exprEdited_ = false;
  // Categories are deleted by their name without the leading blank.
  if (!name.empty() && name[0] == ' ') Variables.DeleteCategory(name.substr(1));
  else if (const int index = Variables.IndexOf(name); index >= 0) Variables.Delete(index);
  Rebuild();
}

void TrvlVarEditorForm::EditList() {
  StoreExpression();
  QStringList lines;
  for (int i = 0; i < Variables.Count(); ++i) {
    const std::string& name = Variables.Items(i).Name;
    // The lines reverse the stored convention: headings without a blank, variables with one in
    // front.
    lines << (Variables.Items(i).IsCategory() ? Q(name.substr(1)) : QStringLiteral(" ") + Q(name));
  }
  if (!LinesDialog || !LinesDialog(lines)) return;
  TrvlVariables rebuilt;
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;
    // A line starting with a blank is a variable, any other a category.
    const bool variable = line.startsWith(QLatin1Char(' '));
    const std::string name = variable ? line.trimmed().toStdString() : " " + line.trimmed().toStdString();
    // After trimming, a repeated name keeps only its first line.
    if (rebuilt.IndexOf(name) >= 0) continue;
    TrvlVariable& v = rebuilt.Add();
    v.Name = name;
    const int old = Variables.IndexOf(name);
    // Values carry over by name; a renamed or new line gets an empty value.
    v.Value = old >= 0 ? Variables.Items(old).Value : Variant(std::string());
  }
  Variables = rebuilt;
  Rebuild();
}

void TrvlVarEditorForm::LoadFile() {
  const std::string name = FileDialog ? FileDialog(false) : std::string();
  if (name.empty()) return;
  TrvlVariables loaded;
  loaded.LoadFromFile(name);  // a file that cannot be read raises; the list stays
  // A pending edit is dropped because the whole list is replaced.
  exprEdited_ = false;
  Variables = loaded;
  Rebuild();
}

void TrvlVarEditorForm::SaveFile() {
  StoreExpression();
  std::string name = FileDialog ? FileDialog(true) : std::string();
  if (name.empty()) return;
  // A name without extension gets ".rvd": "vars" becomes "vars.rvd", while "vars.txt" stays.
  if (QFileInfo(Q(name)).suffix().isEmpty()) name += ".rvd";
  Variables.SaveToFile(name);
}

void TrvlVarEditorForm::FillDataTree() {
  // Two groups: data sources with their fields beneath each source, and system variables.
  auto* sources = new QTreeWidgetItem(data_, {QRes("vaDataSources")});
  for (const auto& item : report_.DataSets) {
    TrvlDataSet* set = item->DataSet.get();
    // Entries without a data set are skipped.
    if (!set) continue;
    auto* node = new QTreeWidgetItem(sources, {Q(set->UserName())});
    std::vector<std::string> fields;
    set->GetFieldList(fields);
    for (const std::string& field : fields)
      new QTreeWidgetItem(node, {Q(field)});
  }
  auto* system = new QTreeWidgetItem(data_, {QRes("vaSystemVars")});
  for (const std::string& name : report_.SystemVariables()) new QTreeWidgetItem(system, {Q(name)});
  data_->expandAll();
}

// A field goes in as Source."Field", anything else as its text.
void TrvlVarEditorForm::InsertDataItem(QTreeWidgetItem* item) {
  // Group headings and data sets that have fields insert nothing; a data set without fields is a
  // leaf and inserts its own name.
  if (!item || !item->parent() || item->childCount() > 0) return;
  QString text = item->text(0);
  // Only a field sits three levels deep: field Amount of source Orders goes in as Orders."Amount".
  if (item->parent()->parent()) text = item->parent()->text(0) + QStringLiteral(".\"") + text + QLatin1Char('"');
  expr_->insertPlainText(text);
  expr_->setFocus();
}

bool TrvlVarEditorForm::eventFilter(QObject* watched, QEvent* event) {
  // Keys of a name being typed belong to its editor, also when the editor
  // lets them pass on to the tree (closed editors linger hidden a while).
  bool editing = false;
  // A name being typed counts only while one of the tree's line editors is visible.
  for (const QLineEdit* e : tree_->findChildren<QLineEdit*>()) editing = editing || e->isVisible();
  if (watched == tree_ && event->type() == QEvent::KeyPress && !editing) {
    auto* key = static_cast<QKeyEvent*>(event);
    try {
      switch (key->key()) {
        case Qt::Key_Insert: {
          QTreeWidgetItem* root = tree_->topLevelItem(0);
          // An empty list gets a category, any other list a variable.
          if (root && root->childCount() == 0) NewCategory();
          else NewVariable();
          return true;
        }
        case Qt::Key_Delete: DeleteSelected(); return true;
        case Qt::Key_F2: EditName(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // Ctrl+Enter is passed on so it reaches the OK shortcut.
          if (key->modifiers() & Qt::ControlModifier) return false;
          EditName();
          return true;
        default: break;
      }
    } catch (const Exception& e) {
      ShowErrorText(e.Message());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TrvlVarEditorForm::done(int result) {
  try {
    // Every close saves the size and the second pane sizes, the values the constructor reads back.
    if (auto settings = report_.OpenSettings()) {
      settings->WriteInteger(kSection, "Width", width());
      settings->WriteInteger(kSection, "Height", height());
      const QList<int> v = vertical_->sizes(), h = horizontal_->sizes();
      // Each position is written only when its splitter has exactly two panes.
      if (v.size() == 2) settings->WriteInteger(kSection, "Split1Pos", v[1]);
      if (h.size() == 2) settings->WriteInteger(kSection, "Split2Pos", h[1]);
    }
  } catch (const std::exception&) {
    // Settings are not worth keeping the dialog open.
  }
  QDialog::done(result);
}

bool TrvlVarEditorForm::Execute() { return exec() == QDialog::Accepted; }
