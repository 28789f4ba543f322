/*
 * Builds a dialog over a barcode view that edits its text, kind, check-character flag and
 * shown-text flag, and draws a second view that the form owns as the sample. Any change in a field
 * copies all four values into that sample through ApplyTo and repaints the sample widget, so the
 * edited view keeps its values while the dialog is open. accept is reached from the OK button or
 * from Ctrl+Enter, and it applies the same values to the edited view before closing. EditBarCode
 * runs the dialog modally and reports whether OK was pressed.
 */
#include "rvlBarCodeEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "rvlBarCodeView.h"
#include "rvlQtCanvas.h"
#include "rvlRes.h"

namespace {
// Looks the key up in the shared string table and turns the UTF-8 result into a QString for the
// widgets.
QString QRes(const char* key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }

// The kinds in the order of TrvlBarType, as people call them.
const char* const kTypeNames[] = {"Code 128", "Code 39", "EAN-13", "EAN-8", "UPC-A", "ITF-14",
                                  "Codabar", "QR", "Data Matrix", "PDF417", "Aztec"};
}  // namespace

// Draws the sample view as the preview does, scaled into the widget.
class TrvlBarCodeEditorForm::SampleWidget : public QWidget {
 public:
  SampleWidget(TrvlBarCodeView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setMinimumSize(260, 160);
    setObjectName("Sample");
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double w = view_.Width(), h = view_.Height();
    // A view with no width or height shows only the white background, which also keeps the
    // divisions below from dividing by zero.
    if (w <= 0 || h <= 0) return;
    // Fits the view into the widget less a 10-pixel margin on each side and keeps its proportions:
    // a 100×50 view in a 260×160 widget gets min(240/100, 140/50) = 2.4, so it is drawn 240×120
    // pixels and centred at left 10, top 20.
    const double scale = std::min((width() - 20) / w, (height() - 20) / h);
    const double left = (width() - w * scale) / 2, top = (height() - h * scale) / 2;
    TrvlQtCanvas canvas(p, 96 * scale);
    // The offsets subtract the view's own position, scaled, so that its top-left corner lands at
    // (left, top) wherever the view sits on its page.
    view_.Draw(&canvas, scale, scale, left - view_.Left() * scale, top - view_.Top() * scale);
  }

 private:
  TrvlBarCodeView& view_;
};

TrvlBarCodeEditorForm::TrvlBarCodeEditorForm(TrvlBarCodeView& view, QWidget* parent)
    : QDialog(parent), view_(view), sampleView_(new TrvlBarCodeView) {
  setWindowTitle(QRes("bcEditorTitle"));
  setMinimumWidth(440);
  // The sample takes the edited view's settings through Assign, so settings the dialog does not
  // edit still show in the sample.
  sampleView_->Assign(view);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  DataEdit = new QLineEdit(QString::fromStdString(view.Text), this);
  DataEdit->setObjectName("Data");
  DataEdit->setToolTip(QRes("bcEditorDataHint"));
  form->addRow(QRes("bcEditorData"), DataEdit);
  TypeBox = new QComboBox(this);
  TypeBox->setObjectName("Type");
  for (const char* name : kTypeNames) TypeBox->addItem(QString::fromUtf8(name));
  // A stored kind outside the list is clamped to the first or last entry, so the box always has a
  // selection: with eleven names, 20 shows as Aztec and -1 as Code 128.
  TypeBox->setCurrentIndex(std::clamp(view.BarType, 0, TypeBox->count() - 1));
  form->addRow(QRes("bcEditorType"), TypeBox);
  CheckSumCB = new QCheckBox(QRes("bcEditorCheckSum"), this);
  CheckSumCB->setChecked(view.CalcCheckSum);
  ShowTextCB = new QCheckBox(QRes("bcEditorShowText"), this);
  ShowTextCB->setChecked(view.ShowText);
  form->addRow(CheckSumCB);
  form->addRow(ShowTextCB);
  layout->addLayout(form);
  Sample = new SampleWidget(*sampleView_, this);
  layout->addWidget(Sample, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // All four fields share this handler. It rewrites every value into the sample, not only the one
  // that changed, and then schedules a repaint.
  auto refresh = [this] {
    ApplyTo(*sampleView_);
    Sample->update();
  };
  connect(DataEdit, &QLineEdit::textChanged, this, refresh);
  connect(TypeBox, &QComboBox::currentIndexChanged, this, refresh);
  connect(CheckSumCB, &QCheckBox::toggled, this, refresh);
  connect(ShowTextCB, &QCheckBox::toggled, this, refresh);
}

// The sample view is created with new in the initializer list and belongs only to the form, so it
// is deleted here.
TrvlBarCodeEditorForm::~TrvlBarCodeEditorForm() { delete sampleView_; }

void TrvlBarCodeEditorForm::ApplyTo(TrvlBarCodeView& view) const {
  view.Text = DataEdit->text().toStdString();
  // The combo index becomes BarType directly, which works only while the names above follow the
  // order of the kinds.
  view.BarType = TypeBox->currentIndex();
  view.CalcCheckSum = CheckSumCB->isChecked();
  view.ShowText = ShowTextCB->isChecked();
}

// Ctrl+Enter is OK wherever the focus is (the fields pass it on).
void TrvlBarCodeEditorForm::keyPressEvent(QKeyEvent* event) {
  // Return or Enter without Ctrl falls through to QDialog's own key handling.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ControlModifier)) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TrvlBarCodeEditorForm::accept() {
  // This is the only place where the edited view changes. Cancel and closing the window go through
  // reject and leave the view as it was.
  ApplyTo(view_);
  QDialog::accept();
}

bool EditBarCode(TrvlBarCodeView& view, QWidget* parent) {
  // The form lives on the stack, so its widgets and its sample view are freed when the function
  // returns.
  TrvlBarCodeEditorForm form(view, parent);
  return form.exec() == QDialog::Accepted;
}
