/*
 * Implements a dock window that lists the properties or events of the selected objects as a
 * two-column tree and edits them in place. Rebuild turns the selection into row models with
 * BuildPropertyRows and into tree items with AddItems. Each item stores its row's dotted path, so
 * Row and Item can find the model and the item by path. Only the current row gets an edit widget
 * (MakeEditor), and it is dropped before any rebuild. Typed values are applied through CommitEdit
 * and Apply on Enter, focus-out or a change of row, and every change ends in Modified. The
 * rebuilding_ flag keeps tree signals quiet during the inspector's own changes, and generation_
 * counts rebuilds.
 */
#include "rvlObjectInspector.h"

#include <QColorDialog>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "rvlClass.h"
#include "rvlFrameEditor.h"
#include "rvlMemoEditor.h"
#include "rvlClassRegistry.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlReportDialogs.h"
#include "rvlRes.h"
#include "rvlViews.h"

namespace {

QString QRes(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
// A role past Qt::UserRole on column 0 holds the row's dotted path, for example "Font.Size".
constexpr int kPathRole = Qt::UserRole + 1;

bool IsToggle(const TrvlPropertyRow* row) {
  // A toggle is a writable Boolean or set-element row; a read-only one is never flipped by a
  // click.
  return row && (row->Kind == TrvlRowKind::rkBoolean || row->Kind == TrvlRowKind::rkSetElement) && !row->ReadOnly();
}

bool HasList(const TrvlPropertyRow* row) { return row->HasValueList(); }

// The drawn sample of an owner-drawn row's value: a check box for Booleans,
// a square in the brush style, a line in the frame style. Null otherwise.
QIcon ValueSample(TrvlPropertyEditorKind editor, const std::string& value, QWidget* widget) {
  using PE = TrvlPropertyEditorKind;
  // An empty value gets no sample, whatever the editor kind.
  if (value.empty()) return {};
  if (editor == PE::peBoolean) {
    QPixmap pix(13, 13);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    QStyleOptionButton option;
    option.rect = pix.rect();
    option.state = QStyle::State_Enabled | (value == "True" ? QStyle::State_On : QStyle::State_Off);
    widget->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, widget);
    return QIcon(pix);
  }
  if (editor == PE::peBrush) {
    static const char* const kNames[] = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                         "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
    static const Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
                                             Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // The name and style tables line up by position: "bsCross" sits at index 6 and picks
    // Qt::CrossPattern. A name that is not in the table draws nothing.
    const auto at = std::find(std::begin(kNames), std::end(kNames), value);
    if (at == std::end(kNames)) return {};
    QPixmap pix(13, 13);
    pix.fill(Qt::white);
    QPainter painter(&pix);
    painter.setPen(Qt::gray);
    painter.setBrush(QBrush(Qt::black, kStyles[at - std::begin(kNames)]));
    painter.drawRect(0, 0, 12, 12);
    return QIcon(pix);
  }
  if (editor == PE::peFrameStyle) {
    static const char* const kNames[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot", "fsDouble",
                                         "fsAltDot", "fsSquare"};
    static const Qt::PenStyle kPens[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                         Qt::DashDotDotLine, Qt::SolidLine, Qt::DotLine, Qt::SolidLine};
    const auto at = std::find(std::begin(kNames), std::end(kNames), value);
    if (at == std::end(kNames)) return {};
    QPixmap pix(34, 13);
    pix.fill(Qt::white);
    QPainter painter(&pix);
    painter.setPen(QPen(Qt::black, 1, kPens[at - std::begin(kNames)]));
    // The double style is two solid lines 2 pixels apart.
    if (value == "fsDouble") {
      painter.drawLine(1, 5, 32, 5);
      painter.drawLine(1, 7, 32, 7);
    } else {
      painter.drawLine(1, 6, 32, 6);
    }
    return QIcon(pix);
  }
  return {};
}

// Memo texts are edited in the box as one line; line breaks show as the
// dialog button's business.
std::string ShownText(const TrvlPropertyRow* row) {
  std::string t = row->Text();
  if (row->Kind == TrvlRowKind::rkMemo || row->Kind == TrvlRowKind::rkStrings) {
    // Each CR LF pair becomes a marker with a space on each side, so "a\r\nb" shows as one line; a
    // lone LF is left as it is.
    for (size_t at; (at = t.find("\r\n")) != std::string::npos;) t.replace(at, 2, " \xE2\x86\xB5 ");
  }
  return t;
}

}  // namespace

TrvlObjectInspector::TrvlObjectInspector(QWidget* parent) : QDockWidget(parent) {
  setObjectName(QStringLiteral("ObjectInspector"));
  setWindowTitle(QString::fromStdString(TrvlResources::Instance().Get(2000)));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  selector_ = new QComboBox(body);
  selector_->setObjectName(QStringLiteral("ObjectSelector"));
  layout->addWidget(selector_);
  tabs_ = new QTabBar(body);
  tabs_->setObjectName(QStringLiteral("InspectorTabs"));
  tabs_->addTab(QRes("oiProp"));
  tabs_->addTab(QRes("oiEvent"));
  tabs_->setExpanding(false);
  layout->addWidget(tabs_);
  tree_ = new QTreeWidget(body);
  tree_->setObjectName(QStringLiteral("InspectorRows"));
  tree_->setColumnCount(2);
  tree_->header()->hide();
  tree_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  tree_->header()->setStretchLastSection(true);
  tree_->setColumnWidth(0, 120);
  tree_->setUniformRowHeights(true);
  tree_->setIndentation(12);
  tree_->setAlternatingRowColors(false);
  tree_->viewport()->installEventFilter(this);
  tree_->installEventFilter(this);
  // Every row is as high as the edit box it gets: rows keep their height
  // when the box moves from one row to another, so a click lands on the
  // row that was under the pointer.
  {
    QComboBox combo;
    combo.setEditable(true);
    QLineEdit line;
    QToolButton button;
    button.setText(QStringLiteral("..."));
    // The height is the tallest natural height of the three edit widgets and of the font height
    // plus 3. It is measured on throwaway widgets that are destroyed when the block ends.
    rowHeight_ = std::max({combo.sizeHint().height(), line.sizeHint().height(), button.sizeHint().height(),
                           fontMetrics().height() + 3});
  }
  layout->addWidget(tree_, 1);
  description_ = new QLabel(body);
  description_->setObjectName(QStringLiteral("InspectorDescription"));
  description_->setWordWrap(true);
  description_->setMinimumHeight(48);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(description_);
  setWidget(body);
  setMinimumWidth(230);

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Changes the inspector makes itself are skipped here; Rebuild calls CurrentChanged directly
    // instead.
    if (!rebuilding_) CurrentChanged(item);
  });
  // A click on a row gives its edit box the focus, so typing goes there.
  connect(tree_, &QTreeWidget::itemPressed, this, [this] {
    if (line_) line_->setFocus(Qt::MouseFocusReason);
  });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Expanded rows are remembered by path, so AddItems can open them again after a rebuild of the
    // same selection.
    if (!rebuilding_) expanded_.insert(item->data(0, kPathRole).toString().toStdString());
  });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    if (!rebuilding_) expanded_.erase(item->data(0, kPathRole).toString().toStdString());
  });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // The events tab can be chosen only while EventsAllowed is set; otherwise the bar snaps back
    // to properties. A switch applies the pending edit before the rows are rebuilt for the other
    // tab.
    if (index == 1 && !EventsAllowed) {
      tabs_->setCurrentIndex(0);
      return;
    }
    CommitEdit();
    Rebuild();
  });
  connect(selector_, &QComboBox::activated, this, [this](int index) {
    const int at = selector_->itemData(index).toInt();
    // The item data is the index into objects_, not the combo row, because the entries were sorted
    // by their text.
    if (at >= 0 && at < static_cast<int>(objects_.size()) && OnSelectionChanged) OnSelectionChanged(objects_[static_cast<size_t>(at)]);
  });
}

TrvlObjectInspector::~TrvlObjectInspector() {
  // The children's signals must not reach a half-destroyed inspector.
  for (QObject* child : {static_cast<QObject*>(tree_), static_cast<QObject*>(tabs_), static_cast<QObject*>(selector_)})
    child->disconnect(this);
  // DropEditor runs after the disconnects, so hiding the editor cannot reach the lambdas connected
  // above.
  DropEditor();
}

// ------------------------------------------------------------- selection

void TrvlObjectInspector::SetObjects(const std::vector<TrvlComponent*>& objects) {
  objects_ = objects;
  selector_->clear();
  std::vector<std::pair<QString, int>> entries;
  for (size_t i = 0; i < objects_.size(); ++i)
    entries.emplace_back(QString::fromStdString(objects_[i]->Name() + ": " + std::string(objects_[i]->ClassName())),
                         static_cast<int>(i));
  // Pairs sort by their "Name: Class" text first and by index only on equal text.
  std::sort(entries.begin(), entries.end());
  for (const auto& [text, index] : entries) selector_->addItem(text, index);
  // No entry is shown until SetSelection finds a single selected object.
  selector_->setCurrentIndex(-1);
}

void TrvlObjectInspector::SetSelection(const std::vector<TrvlComponent*>& selection) {
  // A value still being typed is dropped, not applied: the objects it was
  // meant for may be gone by now.
  // Expanded rows belong to one selection.
  if (selection != selection_) expanded_.clear();
  selection_ = selection;
  Rebuild();
  selector_->setCurrentIndex(-1);
  // Only a single selected object is shown in the selector; with none or several selected, it
  // stays empty.
  if (selection_.size() == 1)
    for (int i = 0; i < selector_->count(); ++i) {
      const int at = selector_->itemData(i).toInt();
      if (at >= 0 && at < static_cast<int>(objects_.size()) && objects_[static_cast<size_t>(at)] == selection_[0])
        selector_->setCurrentIndex(i);
    }
}

void TrvlObjectInspector::UpdateProperties() { Rebuild(); }

void TrvlObjectInspector::Clear() {
  DropEditor();
  objects_.clear();
  selection_.clear();
  selector_->clear();
  // Clearing the tree changes the current item; the flag keeps CurrentChanged from running on rows
  // that are being freed.
  rebuilding_ = true;
  tree_->clear();
  rebuilding_ = false;
  props_.clear();
  events_.clear();
  description_->clear();
}

// ------------------------------------------------------------------- rows

TrvlPropertyRow* TrvlObjectInspector::RowOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const std::string path = item->data(0, kPathRole).toString().toStdString();
  return const_cast<TrvlPropertyRow*>(Row(path));
}

const TrvlPropertyRow* TrvlObjectInspector::Row(const std::string& path) const {
  // The visible tab decides which row list is searched, so a property path is not found while the
  // events tab is shown.
  const TrvlPropertyRows& rows = tabs_->currentIndex() == 1 ? events_ : props_;
  const TrvlPropertyRows* level = &rows;
  const TrvlPropertyRow* found = nullptr;
  size_t start = 0;
  std::string prefix;
  // Walks one level per dot: for "Font.Size" it first finds "Font" among the top rows, then
  // "Font.Size" among its children. At each level the whole prefix is compared, because a child's
  // path includes its parents' names.
  while (level) {
    const size_t dot = path.find('.', start);
    prefix = path.substr(0, dot);
    found = nullptr;
    for (const auto& r : *level)
      if (r->Path == prefix) found = r.get();
    if (!found || dot == std::string::npos) break;
    level = &found->Children;
    start = dot + 1;
  }
  // Null when any segment along the path has no row.
  return found && found->Path == path ? found : nullptr;
}

QTreeWidgetItem* TrvlObjectInspector::Item(const std::string& path) const {
  const QString key = QString::fromStdString(path);
  // A linear walk over every item, including the children of collapsed rows.
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if ((*it)->data(0, kPathRole).toString() == key) return *it;
  return nullptr;
}

std::string TrvlObjectInspector::ValueText(const std::string& path) const {
  const TrvlPropertyRow* row = Row(path);
  return row ? row->Text() : std::string();
}

std::string TrvlObjectInspector::CurrentPath() const { return currentPath_; }

void TrvlObjectInspector::AddItems(QTreeWidgetItem* parent, const TrvlPropertyRows& rows) {
  // Only top-level rows with these names get a bold caption; sub-rows with the same names stay
  // plain.
  static const char* const kBold[] = {"Name", "Width", "Height", "Left", "Top"};
  for (const auto& row : rows) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(row->Name));
    item->setText(1, QString::fromStdString(ShownText(row.get())));
    item->setData(0, kPathRole, QString::fromStdString(row->Path));
    // Every item gets the fixed row height measured in the constructor.
    item->setSizeHint(0, QSize(0, rowHeight_));
    item->setForeground(1, QColor(0x00, 0x00, 0x80));
    if (row->Level == 0 && std::any_of(std::begin(kBold), std::end(kBold), [&](const char* n) { return row->Name == n; })) {
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
    }
    // Toggle rows carry their value as a tooltip on the value column.
    if (IsToggle(row.get())) item->setToolTip(1, QString::fromStdString(row->Text()));
    if (QIcon sample = ValueSample(row->Editor, row->Text(), tree_); !sample.isNull()) item->setIcon(1, sample);
    AddItems(item, row->Children);
    // A row is reopened only after its children exist, so the expansion has items to show.
    if (expanded_.count(row->Path)) item->setExpanded(true);
  }
}

void TrvlObjectInspector::Rebuild() {
  DropEditor();
  rebuilding_ = true;
  // The scroll position is kept and restored at the end, so a rebuild after an edit does not jump
  // the view.
  const int scroll = tree_->verticalScrollBar()->value();
  tree_->clear();
  props_.clear();
  events_.clear();
  // BuildPropertyRows fills the property rows and, through the pointer, the event rows in one
  // pass.
  std::vector<TrvlPersistent*> objects(selection_.begin(), selection_.end());
  props_ = BuildPropertyRows(objects, &events_, Units);
  for (auto& e : events_) {
    // Each event row gets the script text and language of the inspector.
    e->ScriptText = ScriptText;
    e->ScriptLanguage = ScriptLanguage;
  }
  AddItems(nullptr, tabs_->currentIndex() == 1 ? events_ : props_);
  rebuilding_ = false;
  // The counter goes up only once the new rows exist; CurrentChanged compares it to see that a
  // commit replaced the rows.
  ++generation_;
  // The row chosen last comes back when this selection has it; otherwise the
  // first row, and the remembered name stays for a later selection.
  const std::string remembered = currentPath_;
  QTreeWidgetItem* current = remembered.empty() ? nullptr : Item(remembered);
  if (current) {
    rebuilding_ = true;
    // The remembered row's parents are opened so the row is visible.
    for (QTreeWidgetItem* p = current->parent(); p; p = p->parent()) p->setExpanded(true);
    rebuilding_ = false;
  } else {
    current = tree_->topLevelItem(0);
  }
  rebuilding_ = true;
  // Setting the item quietly and then calling CurrentChanged once makes the editor exactly once.
  tree_->setCurrentItem(current);
  rebuilding_ = false;
  CurrentChanged(current);
  // CurrentChanged records the row it shows. When the remembered row is missing here, its path is
  // put back, so a later selection that has the row returns to it; for example, a remembered
  // "Memo" survives a selection without it that showed "Name".
  if (!Item(remembered)) currentPath_ = remembered;
  tree_->verticalScrollBar()->setValue(scroll);
}

void TrvlObjectInspector::SelectRow(const std::string& path) {
  QTreeWidgetItem* item = Item(path);
  if (!item) {
    // A sub-row: expand the rows above it first.
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1))
      if (QTreeWidgetItem* p = Item(path.substr(0, dot))) p->setExpanded(true);
    // Parents are opened prefix by prefix ("Frame", then "Frame.Left") before this second lookup.
    item = Item(path);
  }
  if (item) tree_->setCurrentItem(item);
}

void TrvlObjectInspector::CurrentChanged(QTreeWidgetItem* item) {
  // A pending edit applied now may rebuild the rows (and free `item`).
  const std::string target = item ? item->data(0, kPathRole).toString().toStdString() : std::string();
  const int generation = generation_;
  CommitEdit();
  // After a rebuild, the row is found again by its path. Selecting it goes through
  // currentItemChanged, which comes back here with the new item.
  if (generation != generation_) {
    SelectRow(target);
    return;
  }
  DropEditor();
  TrvlPropertyRow* row = RowOf(item);
  ShowDescription(row);
  if (!row) return;
  currentPath_ = row->Path;
  MakeEditor(item);
}

void TrvlObjectInspector::ShowDescription(const TrvlPropertyRow* row) {
  if (!row) {
    description_->clear();
    return;
  }
  // "prop" + name + "." + class of the object that holds the row, else "prop" + name.
  const std::string cls = row->Owners.empty() ? std::string() : std::string(row->Owners[0]->ClassName());
  // For a set element such as "Font.Style.fsBold", the set's path "Font.Style" is used, and the
  // last segment "Style" names the entry.
  const std::string name = row->Kind == TrvlRowKind::rkSetElement ? row->Path.substr(0, row->Path.rfind('.')) : row->Path;
  const std::string prop = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
  TrvlResources& res = TrvlResources::Instance();
  std::string text = res.Get("prop" + prop + "." + cls);
  // An answer equal to the key counts as missing. The class-specific text is tried first, then the
  // general one, and otherwise there is no description.
  if (text == "prop" + prop + "." + cls) text = res.Get("prop" + prop);
  if (text == "prop" + prop) text.clear();
  // Both parts are HTML-escaped; only the row name is bold.
  description_->setText(QStringLiteral("<b>%1</b><br>%2")
                            .arg(QString::fromStdString(row->Name).toHtmlEscaped(),
                                 QString::fromStdString(text).toHtmlEscaped()));
}

QString TrvlObjectInspector::Description() const { return description_->text(); }

// ------------------------------------------------------------- the editor

QComboBox* TrvlObjectInspector::ListBox() const { return list_; }
QToolButton* TrvlObjectInspector::DialogButton() const { return dialogButton_; }

QLineEdit* TrvlObjectInspector::EditBox() const {
  // With a value list, the edit box is the combo's own line edit.
  if (list_) return list_->lineEdit();
  return line_;
}

void TrvlObjectInspector::DropEditor() {
  // Forget the editor first: hiding it moves the focus, and its focus-out
  // must not apply anything any more.
  QPointer<QWidget> editor = editor_;
  // The widget and path are copied before the fields are cleared, so the code below still has
  // them.
  const std::string path = editorPath_;
  editor_ = nullptr;
  line_ = nullptr;
  list_ = nullptr;
  dialogButton_ = nullptr;
  editorPath_.clear();
  if (!editor) return;
  editor->hide();
  if (QTreeWidgetItem* item = path.empty() ? nullptr : Item(path)) {
    rebuilding_ = true;
    tree_->removeItemWidget(item, 1);  // deleted later by the view
    rebuilding_ = false;
  } else {
    editor->deleteLater();
  }
}

void TrvlObjectInspector::MakeEditor(QTreeWidgetItem* item) {
  TrvlPropertyRow* row = RowOf(item);
  if (!row) return;
  const std::string path = row->Path;
  // The box is made without a parent; setItemWidget below gives it to the tree.
  auto* box = new QWidget;
  box->setAutoFillBackground(true);
  box->setFixedHeight(rowHeight_);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QString text = QString::fromStdString(ShownText(row));
  // A value with a line break gets a read-only plain box and is changed only through the dialog
  // button.
  const bool multiLine = row->Text().find('\n') != std::string::npos;
  if (HasList(row)) {
    auto* combo = new QComboBox(box);
    combo->setEditable(true);
    // Typed text is not added to the list of choices.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Each choice shows the same sample its value would show in the row.
    for (const std::string& v : row->ValueList()) combo->addItem(ValueSample(row->Editor, v, combo), QString::fromStdString(v));
    combo->setEditText(text);
    combo->lineEdit()->setReadOnly(row->ReadOnly());
    layout->addWidget(combo, 1);
    list_ = combo;
    // The box takes the keys of its line (its focus proxy): Up and Down
    // must reach the inspector before the box picks a neighbouring value.
    combo->installEventFilter(this);
    // The combo and path are captured; a signal from a combo that is no longer list_ is ignored.
    connect(combo, &QComboBox::activated, this, [this, combo, path](int index) {
      if (combo != list_) return;
      Apply(path, combo->itemText(index).toStdString());
    });
    line_ = combo->lineEdit();
  } else {
    auto* edit = new QLineEdit(box);
    edit->setText(text);
    edit->setReadOnly(row->ReadOnly() || multiLine);
    edit->setFrame(false);
    layout->addWidget(edit, 1);
    line_ = edit;
  }
  QLineEdit* edit = line_;
  // The flag is cleared so that only text typed from now on counts for a commit.
  edit->setModified(false);
  edit->installEventFilter(this);
  connect(edit, &QLineEdit::returnPressed, this, [this, edit, path] {
    if (edit != line_) return;
    const TrvlPropertyRow* r = Row(path);
    // On a read-only row that has a dialog, Enter opens the dialog instead of applying text.
    if (r && r->HasDialog() && r->ReadOnly()) {
      RunDialog(path);
      return;
    }
    // Text the user has not changed is not applied again.
    if (!edit->isModified()) return;
    edit->setModified(false);
    Apply(path, edit->text().toStdString());
  });
  if (row->HasDialog()) {
    auto* button = new QToolButton(box);
    button->setObjectName(QStringLiteral("InspectorDialogButton"));
    button->setText(QStringLiteral("..."));
    button->setFixedWidth(18);
    layout->addWidget(button);
    dialogButton_ = button;
    connect(button, &QToolButton::clicked, this, [this, button, path] {
      if (button == dialogButton_) RunDialog(path);
    });
  }
  editor_ = box;
  editorPath_ = path;
  rebuilding_ = true;
  // Installing the widget is done quietly, so it does not reach the tree-signal handlers.
  tree_->setItemWidget(item, 1, box);
  rebuilding_ = false;
}

void TrvlObjectInspector::CommitEdit() {
  // Nothing is applied without a box, without typing, or without a row path. The flag is cleared
  // before Apply, so a focus-out during Apply does not apply the same text twice.
  if (!line_ || !line_->isModified() || editorPath_.empty()) return;
  line_->setModified(false);
  Apply(editorPath_, line_->text().toStdString());
}

bool TrvlObjectInspector::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress && line_ && !line_->isReadOnly()) {
    // Typing on a row edits its value instead of searching the rows.
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only printable keys without Ctrl or Alt are redirected. The value is selected first, so the
    // key replaces the whole value.
    if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      line_->setFocus(Qt::OtherFocusReason);
      line_->selectAll();
      // With a combo, the key goes to the combo widget, where its event filter above sees it too.
      QApplication::sendEvent(list_ ? static_cast<QWidget*>(list_) : static_cast<QWidget*>(line_), event);
      return true;
    }
  }
  if ((watched == line_ || (list_ && watched == list_)) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      // Back to the stored value.
      if (const TrvlPropertyRow* row = Row(editorPath_)) line_->setText(QString::fromStdString(ShownText(row)));
      line_->setModified(false);
      return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && key->modifiers() == Qt::NoModifier) {
      QTreeWidgetItem* cur = tree_->currentItem();
      // Changing the current row rebuilds the editor for the new row; focus then moves to the new
      // line box.
      QTreeWidgetItem* next = cur ? (key->key() == Qt::Key_Up ? tree_->itemAbove(cur) : tree_->itemBelow(cur)) : nullptr;
      if (next) {
        tree_->setCurrentItem(next);
        if (line_) line_->setFocus(Qt::OtherFocusReason);  // the keys go on to the next row's box
      }
      // Up and Down are consumed even at the first or last row, so the combo never steps through
      // its values.
      return true;
    }
  }
  // Leaving the box applies what was typed.
  if ((watched == line_ || (list_ && watched == list_)) && event->type() == QEvent::FocusOut) CommitEdit();
  if (watched == line_ && event->type() == QEvent::MouseButtonDblClick) {
    const TrvlPropertyRow* row = Row(editorPath_);
    if (row && row->Kind == TrvlRowKind::rkEvent && OnEditEvent) {
      // After this event: the designer rebuilds the rows (and this box).
      std::vector<TrvlComponent*> objects;
      for (TrvlPersistent* o : row->Owners)
        if (auto* c = dynamic_cast<TrvlComponent*>(o)) objects.push_back(c);
      const std::string name = row->Name, type = row->TypeName();
      // The call is deferred to after this event, because the designer rebuilds the rows and this
      // very box.
      QTimer::singleShot(0, this, [this, objects, name, type] {
        // The selection may have changed in between: act only on the one shown.
        for (TrvlComponent* c : objects)
          if (std::find(selection_.begin(), selection_.end(), c) == selection_.end()) return;
        // The callback is checked again in case it was cleared while the call was waiting.
        if (OnEditEvent) OnEditEvent(objects, name, type);
      });
      return true;
    }
  }
  if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonPress) {
    // A click at the start of a Boolean row's value toggles it at once.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    QTreeWidgetItem* item = tree_->itemAt(at);
    const int valueLeft = tree_->header()->sectionPosition(1);
    // A click in the first 15 pixels of the value column toggles the value. Only rows that are not
    // current count, because the current row has its edit box there.
    if (item && mouse->button() == Qt::LeftButton && at.x() >= valueLeft && at.x() < valueLeft + 15 &&
        item != tree_->currentItem() && IsToggle(RowOf(item))) {
      Toggle(item->data(0, kPathRole).toString().toStdString());
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- changes

void TrvlObjectInspector::Apply(const std::string& path, const std::string& text) {
  const TrvlPropertyRow* row = Row(path);
  if (!row) return;
  try {
    // SetText may throw for text it rejects; the objects then keep their values.
    row->SetText(text);
  } catch (const std::exception& e) {
    // The objects keep their values; the box shows the stored one again.
    if (OnError) OnError(e.what());
    if (line_ && editorPath_ == path) {
      line_->setText(QString::fromStdString(ShownText(row)));
      line_->setModified(false);
    }
    return;
  }
  // Modified runs only after a successful change.
  Modified();
}

void TrvlObjectInspector::Toggle(const std::string& path) {
  const TrvlPropertyRow* row = Row(path);
  if (!row) return;
  // Any text other than "True", including an empty one, toggles to "True".
  Apply(path, row->Text() == "True" ? "False" : "True");
}

void TrvlObjectInspector::Modified() {
  // The edited row's path becomes the current one, so the same row is chosen again after the
  // rebuild.
  currentPath_ = editorPath_.empty() ? currentPath_ : editorPath_;
  // The designer answers with SetSelection or UpdateProperties; without one
  // the rows are rebuilt here.
  if (OnModify) OnModify();
  else Rebuild();
}

void TrvlObjectInspector::RunDialog(const std::string& path) {
  const TrvlPropertyRow* row = Row(path);
  if (!row || row->Owners.empty()) return;
  bool changed = false;
  try {
    if (row->Kind == TrvlRowKind::rkFont) {
      // Props and Owners are indexed in parallel: the first owner's font is copied for the dialog,
      // and the result is assigned to every owner's font.
      auto* first = dynamic_cast<TrvlFont*>(row->Props[0]->getObject ? row->Props[0]->getObject(*row->Owners[0]) : nullptr);
      if (!first) return;
      TrvlFont font;
      font.Assign(*first);
      if (!AskFont(font)) return;
      for (size_t i = 0; i < row->Owners.size(); ++i)
        if (auto* f = dynamic_cast<TrvlFont*>(row->Props[i]->getObject ? row->Props[i]->getObject(*row->Owners[i]) : nullptr))
          f->Assign(font);
      changed = true;
    } else if (row->Kind == TrvlRowKind::rkColor) {
      long long color = 0;
      // An empty color text is read as clBlack for the dialog's start value.
      TextToColor(row->Text().empty() ? "clBlack" : row->Text(), color);
      // An installed ColorDialog hook takes the place of the standard color dialog.
      if (!(ColorDialog ? ColorDialog(color) : AskColor(this, color))) return;
      row->SetText(ColorToText(color));
      changed = true;
    } else if (row->Kind == TrvlRowKind::rkMemo || row->Kind == TrvlRowKind::rkStrings) {
      std::string text = row->Text();
      auto* memo = row->Kind == TrvlRowKind::rkMemo && row->Owners.size() == 1
                       ? dynamic_cast<TrvlComponent*>(row->Owners[0]) : nullptr;
      // TextDialog wins. MemoDialog is used only for a memo row with a single owner; otherwise the
      // lines dialog is used.
      const bool ok = TextDialog               ? TextDialog(text)
                      : (MemoDialog && memo) ? MemoDialog(memo, text)
                                               : DefaultTextDialog(text);
      if (!ok) return;
      row->SetText(text);
      changed = true;
    } else if (row->Editor == TrvlPropertyEditorKind::peFrame) {
      changed = EditFrameRow(*row);
    } else if (row->Editor == TrvlPropertyEditorKind::peDisplayFormat) {
      changed = EditFormatRow(*row);
    } else if (row->HasDialog() && row->Kind == TrvlRowKind::rkObject) {
      changed = EditPictureRow(*row);
    }
  } catch (const std::exception& e) {
    // Errors from a dialog or from SetText are reported, and nothing is marked as modified.
    if (OnError) OnError(e.what());
    return;
  }
  if (changed) {
    currentPath_ = path;
    Modified();
  }
}

bool TrvlObjectInspector::AskFont(TrvlFont& font) { return FontDialog ? FontDialog(font) : DefaultFontDialog(font); }

bool TrvlObjectInspector::DefaultFontDialog(TrvlFont& font) {
  QFont initial(QString::fromStdString(font.Name()));
  // The size is at least 1 point, so a size of 0 or less still gives the dialog a valid font.
  initial.setPointSize(std::max(1, font.Size()));
  initial.setBold(font.Style() & fsBold);
  initial.setItalic(font.Style() & fsItalic);
  initial.setUnderline(font.Style() & fsUnderline);
  initial.setStrikeOut(font.Style() & fsStrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, initial, this);
  if (!ok) return false;
  font.SetName(chosen.family().toStdString());
  // A chosen font set in pixels reports pointSize -1; the old size is then kept.
  font.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : font.Size());
  font.SetStyle((chosen.bold() ? fsBold : 0u) | (chosen.italic() ? fsItalic : 0u) |
                (chosen.underline() ? fsUnderline : 0u) | (chosen.strikeOut() ? fsStrikeOut : 0u));
  return true;
}

bool AskColor(QWidget* parent, long long& color) {
  // The stored number is converted to a color for the dialog and back when the user accepts;
  // Cancel returns an invalid color and leaves `color` as it was.
  const QColor chosen = QColorDialog::getColor(ToQColor(static_cast<TColor>(color)), parent);
  if (!chosen.isValid()) return false;
  color = FromQColor(chosen);
  return true;
}

// The report of the selection: the lines and picture editors keep their
// bounds in its settings.
static const TrvlReport* ReportOf(const std::vector<TrvlComponent*>& selection) {
  if (selection.empty() || !selection.front()) return nullptr;
  // When the first object is itself the report, it is used; otherwise its report. Null when the
  // selection is empty or starts with null.
  return dynamic_cast<const TrvlReport*>(selection.front()->IsReport() ? selection.front() : selection.front()->Report());
}

bool TrvlObjectInspector::DefaultTextDialog(std::string& text) { return EditLines(text, ReportOf(selection_), this); }

// A picture row ("Picture", "BackPicture"): the picture editor on the first
// object's picture; OK gives the result to every selected object.
bool TrvlObjectInspector::EditPictureRow(const TrvlPropertyRow& row) {
  auto holderOf = [&row](size_t i) {
    return dynamic_cast<TrvlPictureHolder*>(row.Props[i]->getObject ? row.Props[i]->getObject(*row.Owners[i]) : nullptr);
  };
  TrvlPictureHolder* first = holderOf(0);
  if (!first) return false;
  // The first object's picture is edited as a copy. Each holder then gets the result, and its
  // OnChange runs when set.
  TrvlPicture picture = first->Picture;
  if (!EditPicture(picture, ReportOf(selection_), this)) return false;
  for (size_t i = 0; i < row.Owners.size(); ++i)
    if (TrvlPictureHolder* holder = holderOf(i)) {
      holder->Picture = picture;
      if (holder->OnChange) holder->OnChange();
    }
  return true;
}

// A Frame row: the frame editor on a copy of the first object's frame; OK
// gives it to every selected object (the row serves them all).
bool TrvlObjectInspector::EditFrameRow(const TrvlPropertyRow& row) {
  auto frameOf = [&row](size_t i) {
    return dynamic_cast<TrvlFrame*>(row.Props[i]->getObject ? row.Props[i]->getObject(*row.Owners[i]) : nullptr);
  };
  TrvlFrame* first = frameOf(0);
  if (!first) return false;
  // The frame is edited as a copy, so Cancel leaves every object's frame untouched.
  TrvlFrame frame = *first;
  bool ok = false;
  if (FrameDialog) {
    ok = FrameDialog(frame);
  } else {
    TrvlFrameEditorForm dialog(this);
    dialog.Frame = frame;
    ok = dialog.Execute();
    frame = dialog.Frame;
  }
  if (!ok) return false;
  for (size_t i = 0; i < row.Owners.size(); ++i)
    if (TrvlFrame* f = frameOf(i)) *f = frame;
  return true;
}

// A DisplayFormat row: the display-format editor on a copy of the first
// object's format; OK sets it on every selected text object that may change.
bool TrvlObjectInspector::EditFormatRow(const TrvlPropertyRow& row) {
  auto* first = dynamic_cast<TrvlFormat*>(row.Props[0]->getObject ? row.Props[0]->getObject(*row.Owners[0]) : nullptr);
  if (!first) return false;
  TrvlFormatData format = first->Data;
  bool ok = false;
  if (FormatDialog) {
    ok = FormatDialog(format);
  } else {
    TrvlFormatEditorForm dialog(this);
    dialog.Format = format;
    ok = dialog.Execute();
    format = dialog.Format;
  }
  if (!ok) return false;
  // The format goes to the selected memo views whose restrictions allow changes, not to the row's
  // owners. Other selected objects are skipped.
  for (TrvlComponent* c : selection_)
    if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(c); memo && !(memo->Restrictions & rfDontModify))
      memo->DisplayFormat.Data = format;
  return true;
}
