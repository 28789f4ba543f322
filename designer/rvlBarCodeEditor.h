#pragma once
// The editor of a barcode view: its data (text with bracketed expressions),
// the kind of code, the check character and the text under the bars, with a
// sample drawn live as the values change. OK writes the values into the
// view; Cancel leaves it as it was.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TrvlBarCodeView;

class TrvlBarCodeEditorForm : public QDialog {
 public:
  explicit TrvlBarCodeEditorForm(TrvlBarCodeView& view, QWidget* parent = nullptr);
  ~TrvlBarCodeEditorForm() override;

  QLineEdit* DataEdit = nullptr;
  QComboBox* TypeBox = nullptr;
  QCheckBox* CheckSumCB = nullptr;
  QCheckBox* ShowTextCB = nullptr;
  QWidget* Sample = nullptr;

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class SampleWidget;
  // The values as the dialog holds them, put into `view`.
  void ApplyTo(TrvlBarCodeView& view) const;
  TrvlBarCodeView& view_;
  TrvlBarCodeView* sampleView_;  // a copy the sample draws, owned here
};

// Shows the editor for `view`; true when the user pressed OK (the view changed).
bool EditBarCode(TrvlBarCodeView& view, QWidget* parent);
