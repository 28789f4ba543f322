/*
 * Builds the text object's editing dialogs in Qt: a display-format panel shared by the format
 * dialog and the text editor's Format tab, the expression editor with its data tree beside the
 * box, and the text editor itself. The text editor fills its box, format panel and highlight panel
 * once, on the first show, and writes the format and highlight back to the object only in done()
 * with Accepted. The format dialog's panel instead stores on every close, so its caller must look
 * at Execute's result. The toolbar commands call replaceable std::function members whose defaults
 * open the real dialogs. Window bounds and the word-wrap choice go to the report's settings store
 * on every close of the text editor.
 */
#include "rvlMemoEditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "rvlDataTree.h"
#include "rvlDataTreeDrag.h"
#include "rvlDesignerWorkspace.h"
#include "rvlDialogHelpers.h"
#include "rvlHighlightEditor.h"
#include "rvlMemoEditorText.h"
#include "rvlPage.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvlSysMemoEditor.h"
#include "rvlView.h"
#include "rvs_formatsettings.h"

namespace {

// Looks up a string-table text; the int overload uses the number's decimal form as the key, so
// Res(4501) reads key "4501".
QString Res(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
QString Res(int key) { return Res(std::to_string(key)); }

using rvldialogs::Flush;
constexpr auto OkCancel = rvldialogs::OkCancelBox;
using rvldialogs::OkOnCtrlEnter;
using rvldialogs::OpenStore;
using rvldialogs::RestoreBounds;
using rvldialogs::SaveBounds;

constexpr const char* kMemoSection = "Form4.TrvlMemoEditorForm";
constexpr const char* kExprSection = "Form4.TrvlExprEditorForm";
// Stays -1 until the first expression editor closes; each later constructor opens its tree on the
// tab the last one closed on.
int gExprTreeTab = -1;  // the expression editor's data tree tab, for the life of the process
// The category list's row order: a row index maps to a kind through this array in FillFormats and
// Store, while Load uses the kind's integer value as the row, so it relies on this order matching
// the enum values.
constexpr TrvlFormatKind kKinds[] = {fkText, fkNumeric, fkDateTime, fkBoolean};

}  // namespace

// ------------------------------------------------------ display-format panel

TrvlFormatEditorPanel::TrvlFormatEditorPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QGridLayout(this);
  auto* category = new QGroupBox(Res(4501), this);
  categories_ = new QListWidget(category);
  categories_->setObjectName(QStringLiteral("CategoryLB"));
  (new QVBoxLayout(category))->addWidget(categories_);
  auto* format = new QGroupBox(Res(4502), this);
  formats_ = new QListWidget(format);
  formats_->setObjectName(QStringLiteral("FormatLB"));
  (new QVBoxLayout(format))->addWidget(formats_);
  layout->addWidget(category, 0, 0);
  layout->addWidget(format, 0, 1);
  auto* strings = new QGridLayout();
  strings->addWidget(new QLabel(Res(4503), this), 0, 0);
  formatString_ = new QLineEdit(this);
  formatString_->setObjectName(QStringLiteral("FormatE"));
  strings->addWidget(formatString_, 0, 1);
  separatorLabel_ = new QLabel(Res(4504), this);
  strings->addWidget(separatorLabel_, 1, 0);
  separator_ = new QLineEdit(this);
  separator_->setObjectName(QStringLiteral("SeparatorE"));
  separator_->setMaxLength(1);
  strings->addWidget(separator_, 1, 1);
  layout->addLayout(strings, 1, 0, 1, 2);
  // Each caption comes from the category's key, so the numeric row reads key "fkNumber".
  for (TrvlFormatKind kind : kKinds) categories_->addItem(Res(FormatCategoryKey(kind)));
  // currentRowChanged does not fire when the row is already current, which is why Load also calls
  // FillFormats itself.
  connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { FillFormats(row); });
  // Clicking an entry puts its format string into the box.
  connect(formats_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { formatString_->setText(item->data(Qt::UserRole).toString()); });
}

// Rebuilds the format list for a row; a row outside the array, such as -1 for no selection, leaves
// the list empty and the separator controls as they were.
void TrvlFormatEditorPanel::FillFormats(int category) {
  formats_->clear();
  if (category < 0 || category >= static_cast<int>(std::size(kKinds))) return;
  // The list shows the sample text; the format string rides along as the item's UserRole data and
  // is what a click copies into the box.
  for (const auto& [sample, format] : FormatEntries(kKinds[category])) {
    auto* item = new QListWidgetItem(QString::fromStdString(sample), formats_);
    item->setData(Qt::UserRole, QString::fromStdString(format));
  }
  // A separator only matters for numeric formats, so the box and its label are disabled for the
  // other kinds.
  const bool numeric = kKinds[category] == fkNumeric;
  separator_->setEnabled(numeric);
  separatorLabel_->setEnabled(numeric);
}

void TrvlFormatEditorPanel::Load(const TrvlFormatData& format) {
  categories_->setCurrentRow(static_cast<int>(format.Kind));
  FillFormats(static_cast<int>(format.Kind));
  const QString str = QString::fromStdString(format.FormatStr);
  int selected = -1;  // the last entry with this format string
  for (int i = 0; i < formats_->count(); ++i)
    if (formats_->item(i)->data(Qt::UserRole).toString() == str) selected = i;
  // No matching entry gives -1, which clears the selection; the string box below still shows the
  // format, so a hand-made format survives a load.
  formats_->setCurrentRow(selected);
  formatString_->setText(str);
  separator_->setText(QString::fromStdString(format.DecimalSeparator));
}

void TrvlFormatEditorPanel::Store(TrvlFormatData& format) const {
  const int row = categories_->currentRow();
  // With no category selected, Kind keeps its old value.
  if (row >= 0 && row < static_cast<int>(std::size(kKinds))) format.Kind = kKinds[row];
  format.FormatStr = formatString_->text().toStdString();
  // Only one UTF-16 unit is kept, which the box's maximum length of 1 already ensures.
  if (!separator_->text().isEmpty()) format.DecimalSeparator = separator_->text().left(1).toStdString();
}

// ------------------------------------------------------ display-format editor

TrvlFormatEditorForm::TrvlFormatEditorForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlFormatEditorForm"));
  setWindowTitle(Res(4500));
  auto* layout = new QVBoxLayout(this);
  panel_ = new TrvlFormatEditorPanel(this);
  layout->addWidget(panel_);
  layout->addWidget(OkCancel(this));
}

bool TrvlFormatEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlFormatEditorForm::showEvent(QShowEvent* event) {
  // Runs on every show, so Format must be set before Execute.
  panel_->Load(Format);
  QDialog::showEvent(event);
}

void TrvlFormatEditorForm::done(int result) {
  // The close step runs on every close; the caller looks at the result.
  panel_->Store(Format);
  // Because Store ran first, Format holds the controls' values even after Cancel.
  QDialog::done(result);
}

// ------------------------------------------------------ expression editor

TrvlExprEditorForm::TrvlExprEditorForm(const TrvlReport* report, QWidget* parent)
    : TrvlTextBoxForm(report, kExprSection, true, parent) {
  setObjectName(QStringLiteral("TrvlExprEditorForm"));
  setWindowTitle(Res(4400));
  // The base class's layout is taken to be a vertical box that holds edit_; static_cast does not
  // check this.
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->insertWidget(0, new QLabel(Res(4401), this));
  edit_->setObjectName(QStringLiteral("ExprMemo"));
  // The box and the data tree side by side.
  const int at = column->indexOf(edit_);
  // The box leaves the column and comes back inside the row at its old index, so the label
  // inserted above it keeps its place.
  column->removeWidget(edit_);
  auto* row = new QHBoxLayout();
  // The stretch factors 3 and 2 give the box three fifths of the row's width and the tree two
  // fifths.
  row->addWidget(edit_, 3);
  tree_ = new TrvlDataTreeForm(this);
  tree_->setObjectName(QStringLiteral("ExprDataTree"));
  tree_->setFeatures(QDockWidget::NoDockWidgetFeatures);
  // An empty title-bar widget hides the dock widget's title bar, so the tree looks like a plain
  // panel.
  tree_->setTitleBarWidget(new QWidget(tree_));
  // The tree only reads the report.
  tree_->SetReport(const_cast<TrvlReport*>(report));
  if (gExprTreeTab >= 0) tree_->SetCurrentTab(gExprTreeTab);
  tree_->OnDoubleClick = [this](const QString& text) { InsertText(text); };
  row->addWidget(tree_, 2);
  column->insertLayout(at, row, 1);
  edit_->setAcceptDrops(true);
  // Drag and drop events of a QPlainTextEdit arrive at its viewport, so the filter sits there
  // rather than on the edit itself.
  edit_->viewport()->installEventFilter(this);
  resize(640, 380);
}

void TrvlExprEditorForm::InsertText(const QString& text) {
  // An empty text neither changes the box nor moves the focus.
  if (text.isEmpty()) return;
  edit_->textCursor().insertText(text);
  edit_->setFocus();
}

void TrvlExprEditorForm::done(int result) {
  // The tab is saved on every close, OK or Cancel.
  gExprTreeTab = tree_->CurrentTab();
  TrvlTextBoxForm::done(result);
}

bool TrvlExprEditorForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
    // Only items of this dialog's own data tree that give a text.
    auto* drag = static_cast<QDropEvent*>(event);
    // A drag from another application has no source widget, so it is refused here.
    auto* source = qobject_cast<QWidget*>(drag->source());
    TrvlDataTreeDrop drop;
    const bool ours = source && tree_->isAncestorOf(source) && DecodeDataTreeDrop(drag->mimeData(), drop);
    if (!ours) {
      drag->ignore();
      // Returning true consumes the event, so the edit's own drop handling, which would insert the
      // raw mime text at the drop point, never runs.
      return true;
    }
    drag->acceptProposedAction();
    // Enter and move events are only accepted; the drop puts the text at the caret, not where the
    // mouse was released.
    if (event->type() == QEvent::Drop) InsertText(drop.Text);
    return true;
  }
  return TrvlTextBoxForm::eventFilter(watched, event);
}

QString TrvlExprEditorForm::ToBox(const std::string& text) const { return QString::fromStdString(text); }

std::string TrvlExprEditorForm::FromBox(const QString& box) const {
  // For example, "a +\nb" becomes "a + b".
  return QString(box).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString();
}

std::string InsertExpression(const std::string& text, const TrvlReport* report, QWidget* parent) {
  TrvlExprEditorForm form(report, parent);
  form.Text = text;
  // An OK with an empty box also returns empty, so callers cannot tell it from Cancel.
  return form.Execute() ? form.Text : std::string();
}

// ------------------------------------------------------ text editor

TrvlMemoEditorForm::TrvlMemoEditorForm(TrvlCustomMemoView& memo, const TrvlReport* report,
                                       const TrvlMemoEditorFont& font, QWidget* parent)
    : QDialog(parent), memo_(memo), report_(report), font_(font) {
  setObjectName(QStringLiteral("TrvlMemoEditorForm"));
  setWindowTitle(Res(3900));
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A null handler leaves the action unconnected; word wrap is driven by toggled instead.
  auto add = [&](const char* name, int hint, std::function<void()> handler) {
    QAction* a = bar->addAction(Res(hint));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(Res(hint));
    if (handler) connect(a, &QAction::triggered, this, std::move(handler));
    return a;
  };
  add("ExprB", 3901, [this] { InsertExpressionCmd(); });
  add("AggregateB", 3902, [this] { InsertAggregateCmd(); });
  add("FormatB", 3903, [this] { InsertFormatCmd(); });
  bar->addSeparator();
  wordWrap_ = add("WordWrapB", 3904, nullptr);
  wordWrap_->setCheckable(true);
  connect(wordWrap_, &QAction::toggled, this, [this](bool on) { SetWordWrap(on); });
  layout->addWidget(bar);

  tabs_ = new QTabWidget(this);
  edit_ = new QPlainTextEdit(tabs_);
  edit_->setObjectName(QStringLiteral("M1"));
  edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The filter on the edit turns Ctrl+Enter into OK.
  edit_->installEventFilter(this);
  tabs_->addTab(edit_, Res(3905));
  formatPanel_ = new TrvlFormatEditorPanel(tabs_);
  tabs_->addTab(formatPanel_, Res(3906));
  highlightPanel_ = new TrvlHighlightEditorPanel(memo_, report_, tabs_);
  tabs_->addTab(highlightPanel_, Res(3907));
  layout->addWidget(tabs_);
  layout->addWidget(OkCancel(this));
  // Starts unwrapped; the first show applies the stored choice.
  SetWordWrap(false);
  resize(480, 360);

  ExpressionDialog = [this](const std::string& text) { return InsertExpression(text, report_, this); };
  FormatDialog = [this](TrvlFormatData& format) {
    TrvlFormatEditorForm form(this);
    form.Format = format;
    if (!form.Execute()) return false;
    format = form.Format;
    return true;
  };
  AggregateDialog = [this]() -> std::string {
    // A page that is not a TrvlPage is handed over as null.
    TrvlSysMemoEditorForm form(report_, dynamic_cast<TrvlPage*>(memo_.Page()), this);
    form.AggregateOnly = true;
    if (!form.Execute()) return {};
    return form.Text;
  };
}

TrvlMemoEditorForm::~TrvlMemoEditorForm() = default;

QAction* TrvlMemoEditorForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

bool TrvlMemoEditorForm::Execute() { return exec() == QDialog::Accepted; }

void TrvlMemoEditorForm::showEvent(QShowEvent* event) {
  // Loads only once, so a later show after a hide keeps the user's unsaved edits.
  if (!shown_) {
    shown_ = true;
    formatPanel_->Load(memo_.DisplayFormat.Data);
    highlightPanel_->Load();
    // The store can be null; the read is guarded, and a missing store leaves wrapping off.
    std::unique_ptr<TrvlSettingsStore> store = OpenStore(report_);
    RestoreBounds(this, store.get(), kMemoSection);
    const bool wrap = store && store->ReadBool(kMemoSection, "WordWrap", false);
    wordWrap_->setChecked(wrap);
    SetWordWrap(wrap);
    QFont f;
    if (font_.UseObjectFont) {
      f = ResolvedQFont(memo_.Font());
    } else {
      f = QFont(QString::fromStdString(font_.Name));
      // A zero or negative size is raised to 1, e.g. 0 becomes 1.
      f.setPointSize(std::max(1, font_.Size));
    }
    edit_->setFont(f);  // the object's font in black: the palette's text colour
    // The object's text as it is: lines joined by line breaks, no code page.
    QString text = QString::fromStdString(memo_.Text());
    // Qt separates lines with "\n"; done() turns them back into "\r\n", so "a\r\nb" round-trips,
    // while a bare "\n" in the object comes back as "\r\n" after OK.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit_->setPlainText(text);
    edit_->setFocus();
    edit_->moveCursor(QTextCursor::Start);
    edit_->ensureCursorVisible();
  }
  QDialog::showEvent(event);
}

void TrvlMemoEditorForm::done(int result) {
  // Bounds and word wrap are saved on every close, OK or Cancel.
  std::unique_ptr<TrvlSettingsStore> store = OpenStore(report_);
  SaveBounds(this, store.get(), kMemoSection);
  if (store) store->WriteBool(kMemoSection, "WordWrap", wordWrap_->isChecked());
  Flush(store.get());
  if (result == QDialog::Accepted) {
    // Only Text is set; the object's own text is left to the caller.
    Text = edit_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    // Store writes only the kind, the format string and the separator, so starting from a copy of
    // the object's format keeps its other fields.
    TrvlFormatData format = memo_.DisplayFormat.Data;
    formatPanel_->Store(format);
    memo_.DisplayFormat.Data = format;
    highlightPanel_->Store();
  }
  QDialog::done(result);
}

bool TrvlMemoEditorForm::eventFilter(QObject* watched, QEvent* event) {
  // OkOnCtrlEnter goes first; when it returns true, the event is consumed.
  return OkOnCtrlEnter(this, watched, edit_, event) || QDialog::eventFilter(watched, event);
}

void TrvlMemoEditorForm::SetWordWrap(bool on) {
  // Wrapped text needs only the vertical bar. The box keeps its text.
  edit_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  edit_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

// Replaces the selection, or inserts at the caret when nothing is selected; setting the cursor
// back leaves the caret after the new text.
void TrvlMemoEditorForm::ReplaceSelection(const QString& text) {
  QTextCursor cursor = edit_->textCursor();
  cursor.insertText(text);
  edit_->setTextCursor(cursor);
  edit_->setFocus();
}

void TrvlMemoEditorForm::InsertExpressionCmd() {
  if (!ExpressionDialog) return;
  // The expression editor opens empty; a cancelled or empty result leaves the text unchanged.
  const std::string text = ExpressionInsertText(ExpressionDialog(std::string()), memo_.ExpressionDelimiters);
  if (!text.empty()) ReplaceSelection(QString::fromStdString(text));
}

void TrvlMemoEditorForm::InsertAggregateCmd() {
  if (!AggregateDialog) return;
  const std::string text = AggregateDialog();
  if (!text.empty()) ReplaceSelection(QString::fromStdString(text));
}

void TrvlMemoEditorForm::InsertFormatCmd() {
  if (!FormatDialog) return;
  TrvlFormatData format;
  if (!FormatDialog(format)) return;
  // A text-kind format gives an empty suffix, so nothing is inserted.
  const std::string suffix = FormatSuffix(format, FormatSettings().DecimalSeparator);
  if (suffix.empty()) return;
  QTextCursor cursor = edit_->textCursor();
  // With a selection, the suffix replaces the selected text.
  if (!cursor.hasSelection()) {
    // Inside the brackets when the caret stands just after "]".
    const QString all = edit_->toPlainText();
    // With the caret just after "]" of "[Date]", position 6 becomes 5, and a date format
    // "dd.mm.yyyy" yields "[Date #ddd.mm.yyyy]".
    const int at = FormatInsertPosition(all.toStdU16String(), cursor.position());
    cursor.setPosition(at);
    edit_->setTextCursor(cursor);
  }
  ReplaceSelection(QString::fromStdString(suffix));
}
