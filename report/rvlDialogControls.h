#pragma once
// Controls of a dialog page: a label, an edit box, a button, a check box and
// a drop-down list. They are stored with the template like any other object;
// while their page is shown (TrvlDialogPage::ShowModal) the window layer
// gives each one a platform widget and keeps the properties below equal to
// what the user typed or chose, so scripts read the answers from them.
//
// Left, Top, Width and Height are pixels inside the dialog page.
#include <string>
#include <vector>

#include "rvlCanvas.h"
#include "rvlClass.h"

class TrvlClassRegistry;
class TrvsScript;

class TrvlDialogControl : public TrvlReportComponent {
 public:
  explicit TrvlDialogControl(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogControl"; }
  std::string ClassDescription() const override;

  // --- published
  TColor Color = clBtnFace;
  bool Enabled = true;
  std::string Hint;
  bool ShowHint = false;
  int TabOrder = -1;  // -1: after the ordered ones, in page order
  std::string OnClick, OnEnter, OnExit;

  // Gives the control the keyboard focus while its page is shown; does
  // nothing otherwise.
  void SetFocus();
  // The design-time look: a flat sketch of the widget.
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

 protected:
  // What Draw writes inside the control, and where.
  virtual std::string DrawnText() const { return {}; }
  virtual TColor FaceColor() const { return Color; }
  void DrawText(TrvlCanvas& canvas, const TrvlRectF& r, const std::string& text, bool centred) const;
};

class TrvlDialogLabel : public TrvlDialogControl {
 public:
  explicit TrvlDialogLabel(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogLabel"; }
  std::string Caption;
  std::string PlainText() const override { return Caption; }
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

 protected:
  std::string DrawnText() const override { return Caption; }
};

class TrvlDialogEdit : public TrvlDialogControl {
 public:
  explicit TrvlDialogEdit(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogEdit"; }
  std::string Text;
  int MaxLength = 0;      // 0: no limit
  int PasswordChar = 0;   // a character code; 0 shows the text
  bool ReadOnly = false;
  std::string OnChange;
  std::string PlainText() const override { return Text; }

 protected:
  std::string DrawnText() const override;
  TColor FaceColor() const override { return Color == clBtnFace ? clWindow : Color; }
};

class TrvlDialogButton : public TrvlDialogControl {
 public:
  explicit TrvlDialogButton(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogButton"; }
  std::string Caption;
  int ModalResult = 0;   // closes the page with this result when not 0
  bool Default = false;  // Enter presses it
  bool Cancel = false;   // Esc presses it
  std::string PlainText() const override { return Caption; }
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

class TrvlDialogCheckBox : public TrvlDialogControl {
 public:
  explicit TrvlDialogCheckBox(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogCheckBox"; }
  std::string Caption;
  bool Checked = false;
  std::string PlainText() const override { return Caption; }
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
};

class TrvlDialogComboBox : public TrvlDialogControl {
 public:
  explicit TrvlDialogComboBox(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDialogComboBox"; }
  // One item a line (CR LF or LF between them).
  std::string Items;
  // The chosen item (-1: none); setting it also sets Text.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // The text shown: the chosen item, or what the user typed when Editable.
  std::string Text;
  bool Editable = false;
  std::string OnChange;
  std::vector<std::string> ItemList() const;
  std::string PlainText() const override { return Text; }
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

 private:
  int itemIndex_ = -1;
};

// The controls a dialog page can be given, in toolbar order.
inline constexpr const char* kDialogControlClasses[] = {"TrvlDialogLabel", "TrvlDialogEdit", "TrvlDialogButton",
                                                        "TrvlDialogCheckBox", "TrvlDialogComboBox"};

// The modal results (mrNone 0 .. mrYesToAll 10) as script constants; a
// constant already there is kept.
void AddModalResultConstants(TrvsScript& script);

// Registers TrvlDialogControl and the controls.
void RegisterDialogControlClasses(TrvlClassRegistry& registry);
