#pragma once
// The text object's editors: the text editor (its text, with the display
// format and the highlight on further tabs), the display-format editor and the expression
// editor it opens. Each is made for one modal run; the caller hands the
// object or value in, runs Execute() and reads the result after an OK.
// Cancel changes nothing.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "rvlDisplayFormat.h"
#include "rvlTextBoxForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class TrvlCustomMemoView;
class TrvlDataTreeForm;
class TrvlHighlightEditorPanel;
class TrvlReport;

// The display-format controls: category list, format list, format string and
// decimal separator. A panel of its own so that the text editor can show it
// on its Format tab and the display-format editor in its dialog.
class TrvlFormatEditorPanel : public QWidget {
 public:
  explicit TrvlFormatEditorPanel(QWidget* parent = nullptr);
  // Show step: the controls take `format`.
  void Load(const TrvlFormatData& format);
  // Close step: `format` takes the controls (an empty separator box keeps
  // the separator).
  void Store(TrvlFormatData& format) const;
  QListWidget* Categories() const { return categories_; }
  QListWidget* Formats() const { return formats_; }
  QLineEdit* FormatString() const { return formatString_; }
  QLineEdit* Separator() const { return separator_; }

 private:
  void FillFormats(int category);
  QListWidget* categories_ = nullptr;
  QListWidget* formats_ = nullptr;
  QLineEdit* formatString_ = nullptr;
  QLineEdit* separator_ = nullptr;
  QLabel* separatorLabel_ = nullptr;
};

// The display-format editor: `Format` is handed in and read back after OK.
class TrvlFormatEditorForm : public QDialog {
 public:
  explicit TrvlFormatEditorForm(QWidget* parent = nullptr);
  TrvlFormatData Format;
  bool Execute();
  TrvlFormatEditorPanel* Panel() const { return panel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TrvlFormatEditorPanel* panel_ = nullptr;
};

// The expression editor: one edit box; Ctrl+Enter is OK, Esc Cancel. Its
// bounds are kept in the report's settings when a report is given.
// Beside the box, the data tree: a double click on an item, or an item of
// this tree dropped on the box, puts its text at the caret. The tree's tab
// is kept for the next expression editor of the process.
class TrvlExprEditorForm : public TrvlTextBoxForm {
 public:
  explicit TrvlExprEditorForm(const TrvlReport* report = nullptr, QWidget* parent = nullptr);
  TrvlDataTreeForm* DataTree() const { return tree_; }
  void InsertText(const QString& text);

 protected:
  QString ToBox(const std::string& text) const override;
  // One expression on one line: the line breaks of the box become blanks.
  std::string FromBox(const QString& box) const override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TrvlDataTreeForm* tree_ = nullptr;
};

// The expression editor on `text`: its text after OK, empty after Cancel.
std::string InsertExpression(const std::string& text, const TrvlReport* report, QWidget* parent);

// How the text editor shows its text.
struct TrvlMemoEditorFont {
  bool UseObjectFont = true;
  std::string Name = "Arial";
  int Size = 10;
};

// The text editor of a text object. It always edits the object's text as
// Unicode: nothing is turned into a code page and back, so characters
// outside the font's code page (rare characters in names) survive.
class TrvlMemoEditorForm : public QDialog {
 public:
  TrvlMemoEditorForm(TrvlCustomMemoView& memo, const TrvlReport* report, const TrvlMemoEditorFont& font = {},
                     QWidget* parent = nullptr);
  ~TrvlMemoEditorForm() override;
  // Runs the dialog; true on OK. After OK `Text` holds the edited text
  // (lines joined by CR LF) and the object's DisplayFormat the chosen format.
  bool Execute();
  std::string Text;

  // The expression editor (text in, text out; empty = cancelled) and the
  // display-format editor of Insert Format (true on OK). Default: the real dialogs.
  std::function<std::string(const std::string&)> ExpressionDialog;
  std::function<bool(TrvlFormatData&)> FormatDialog;
  // The system-text dialog in aggregate mode: "[SUM(...)]" after OK, empty after Cancel.
  std::function<std::string()> AggregateDialog;

  // The toolbar's commands.
  void InsertExpressionCmd();
  void InsertFormatCmd();
  void InsertAggregateCmd();
  void SetWordWrap(bool on);

  QPlainTextEdit* Edit() const { return edit_; }
  QTabWidget* Tabs() const { return tabs_; }
  TrvlFormatEditorPanel* FormatPanel() const { return formatPanel_; }
  TrvlHighlightEditorPanel* HighlightPanel() const { return highlightPanel_; }
  QAction* Action(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReplaceSelection(const QString& text);
  TrvlCustomMemoView& memo_;
  const TrvlReport* report_;
  TrvlMemoEditorFont font_;
  QPlainTextEdit* edit_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  TrvlFormatEditorPanel* formatPanel_ = nullptr;
  TrvlHighlightEditorPanel* highlightPanel_ = nullptr;
  QAction* wordWrap_ = nullptr;
  bool shown_ = false;
};
