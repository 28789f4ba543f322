#pragma once
// The highlight editor of a text object: the condition, and the font style,
// font colour and background used while it holds. A panel of its own so that
// the text editor can show it on its Highlight tab; the dialog shows it alone.
// Nothing reaches the object before an OK.
#include <QDialog>
#include <functional>
#include <string>

#include "rvlCanvas.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TrvlCustomMemoView;
class TrvlReport;

class TrvlHighlightEditorPanel : public QWidget {
 public:
  TrvlHighlightEditorPanel(TrvlCustomMemoView& memo, const TrvlReport* report, QWidget* parent = nullptr);
  // Show step: the controls take the object's highlight.
  void Load();
  // Close step with OK: the object's highlight takes the controls (its font
  // is the object's own with the chosen style and colour).
  void Store();

  // The colour dialog (tests replace it) and the expression editor of the
  // condition's button (text in, text out; empty = cancelled).
  std::function<bool(long long& color)> ColorPicker;
  std::function<std::string(const std::string&)> ExpressionDialog;

  QLineEdit* Condition() const { return condition_; }
  QCheckBox* Bold() const { return bold_; }
  QCheckBox* Italic() const { return italic_; }
  QCheckBox* Underline() const { return underline_; }
  QRadioButton* Transparent() const { return transparent_; }
  QRadioButton* Other() const { return other_; }
  QToolButton* FontColorButton() const { return fontColorB_; }
  QToolButton* BackColorButton() const { return backColorB_; }
  long long FontColor() const { return fontColor_; }
  long long BackColor() const { return backColor_; }

 private:
  void ShowColors();
  void Pick(bool background);
  TrvlCustomMemoView& memo_;
  QLineEdit* condition_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* italic_ = nullptr;
  QCheckBox* underline_ = nullptr;
  QRadioButton* transparent_ = nullptr;
  QRadioButton* other_ = nullptr;
  QToolButton* fontColorB_ = nullptr;
  QToolButton* backColorB_ = nullptr;
  long long fontColor_ = 0;
  long long backColor_ = clNone;
};

class TrvlHighlightEditorForm : public QDialog {
 public:
  TrvlHighlightEditorForm(TrvlCustomMemoView& memo, const TrvlReport* report, QWidget* parent = nullptr);
  // True on OK; the object's Highlight is written then, and only then.
  bool Execute();
  TrvlHighlightEditorPanel* Panel() const { return panel_; }

 protected:
  void done(int result) override;

 private:
  TrvlHighlightEditorPanel* panel_ = nullptr;
};
