/*
 * Edits a report's styles on a private copy: a list of names, buttons for colour, font and frame,
 * and a sample drawn by a text object. Each edit changes Styles in place, then repaints the
 * sample. After a structural change (add, delete, rename, load), Rebuild refills the list and
 * UpdateControls enables the buttons. OK assigns the copy back to the report. The pickers and the
 * file dialog are std::function members with defaults set in the constructor, so the commands can
 * run without real dialogs.
 */
#include "rvlStyleEditor.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "rvlDesignerOptions.h"
#include "rvlDialogHelpers.h"
#include "rvlFrameEditor.h"
#include "rvlObjectInspector.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvs_exception.h"

using namespace rvldialogs;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The selected style as a text object prints it, centred in the box.
class TrvlStyleSample : public QWidget {
 public:
  TrvlStyleSample(TrvlStyleEditorForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("SampleP"));
    setMinimumSize(220, 90);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(Qt::gray);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    TrvlStyleItem* style = form_.Selected();
    if (!style) return;
    TrvlMemoView memo;
    memo.ApplyStyle(style->Color, style->Font, style->Frame());
    memo.SetText(Res("dsStyleSample"));
    memo.GapX = 20;
    memo.GapY = 10;
    // The sample is measured in two passes: first the width the text needs in a 1000-wide box,
    // then the height at that width. It is then centred; a 150 by 40 sample in a 220 by 90 widget
    // is drawn at (35, 25).
    memo.SetBounds(0, 0, 1000, 100);
    const double w = memo.CalcWidth();
    memo.SetBounds(0, 0, w, 100);
    const double h = memo.CalcHeight();
    memo.SetBounds(0, 0, w, h);
    TrvlQtCanvas canvas(p, 96);
    memo.Draw(&canvas, 1, 1, (width() - w) / 2, (height() - h) / 2);
  }

 private:
  TrvlStyleEditorForm& form_;
};

QString StyleFilter() { return QRes("dsStyleFile") + QStringLiteral(" (*.rvy)"); }
}  // namespace

TrvlStyleEditorForm::TrvlStyleEditorForm(TrvlReport& report, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrvlStyleEditorForm"));
  setWindowTitle(QRes(5100));
  Styles.Assign(report.Styles());
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  // Wraps a member-function command so toolbar actions and buttons can share one helper.
  auto add = [&](const char* name, int key, void (TrvlStyleEditorForm::*command)()) {
    return AddCommand(bar, name, key, [this, command] { (this->*command)(); });
  };
  add("AddB", 5104, &TrvlStyleEditorForm::AddStyle);
  add("DeleteB", 5105, &TrvlStyleEditorForm::DeleteStyle);
  add("EditB", 5106, &TrvlStyleEditorForm::EditName)->setShortcut(QKeySequence(Qt::Key_F2));
  bar->addSeparator();
  add("LoadB", 5107, &TrvlStyleEditorForm::LoadFile);
  add("SaveB", 5108, &TrvlStyleEditorForm::SaveFile);
  layout->addWidget(bar);

  auto* body = new QGridLayout;
  list_ = Named(new QListWidget(this), "StyleList");
  body->addWidget(list_, 0, 0, 4, 1);
  auto button = [&](int key, const char* name, void (TrvlStyleEditorForm::*command)()) {
    return AddButton(this, QRes(key), name, [this, command] { (this->*command)(); });
  };
  ColorB = button(5101, "ColorB", &TrvlStyleEditorForm::PickColor);
  FontB = button(5102, "FontB", &TrvlStyleEditorForm::PickFont);
  FrameB = button(5103, "FrameB", &TrvlStyleEditorForm::EditFrame);
  body->addWidget(ColorB, 0, 1);
  body->addWidget(FontB, 1, 1);
  body->addWidget(FrameB, 2, 1);
  sample_ = new TrvlStyleSample(*this, this);
  body->addWidget(sample_, 4, 0, 1, 2);
  layout->addLayout(body, 1);
  // Runs only on OK: the report's styles take the edited copy.
  AddOkCancel(this, layout, [this, &report] {
    report.Styles().Assign(Styles);
    return true;
  });

  connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateControls(); });
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { Renamed(item); });
  // The defaults: the shared colour dialog and Qt's file dialogs, which answer "" when cancelled.
  // Tests assign their own.
  ColorPicker = [this](long long& color) { return AskColor(this, color); };
  FileDialog = [this](bool save, const std::string& folder) {
    const QString name = save ? QFileDialog::getSaveFileName(this, QString(), Q(folder), StyleFilter())
                              : QFileDialog::getOpenFileName(this, QString(), Q(folder), StyleFilter());
    return name.toStdString();
  };
  resize(420, 360);
  Rebuild(0);
}

TrvlStyleEditorForm::~TrvlStyleEditorForm() = default;

QAction* TrvlStyleEditorForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

TrvlStyleItem* TrvlStyleEditorForm::Selected() const {
  const int row = list_->currentRow();
  // currentRow is -1 when the list has no current row; the Count check also rejects a row the list
  // has but Styles does not.
  return row >= 0 && row < Styles.Count() ? &Styles.Items(row) : nullptr;
}

// After a rebuild the row at the old position is selected (the last one
// when the list got shorter).
void TrvlStyleEditorForm::Rebuild(int select) {
  // While the list is refilled, itemChanged (fired by setFlags on new items) must not reach
  // Renamed as a rename.
  rebuilding_ = true;
  list_->clear();
  for (int i = 0; i < Styles.Count(); ++i) {
    auto* item = new QListWidgetItem(Q(Styles.Items(i).Name()), list_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  rebuilding_ = false;
  // With an empty collection this gives row -1, so nothing is selected and UpdateControls disables
  // the buttons. After deleting the last of 3 rows, Rebuild(2) selects row 1.
  list_->setCurrentRow(std::min(select, Styles.Count() - 1));
  UpdateControls();
}

void TrvlStyleEditorForm::UpdateControls() {
  const bool on = Selected() != nullptr;
  for (QPushButton* b : {ColorB, FontB, FrameB}) b->setEnabled(on);
  sample_->update();
}

void TrvlStyleEditorForm::AddStyle() {
  Styles.Add();
  // The new style is selected and its name is opened for editing at once.
  Rebuild(Styles.Count() - 1);
  EditName();
}

void TrvlStyleEditorForm::DeleteStyle() {
  // The row is read before the delete; Rebuild then selects the style that moved into that
  // position.
  const int row = list_->currentRow();
  if (!Selected()) return;
  Styles.Delete(row);
  Rebuild(row);
}

void TrvlStyleEditorForm::EditName() {
  if (QListWidgetItem* item = list_->currentItem()) list_->editItem(item);
}

void TrvlStyleEditorForm::Renamed(QListWidgetItem* item) {
  if (rebuilding_) return;
  const int row = list_->row(item);
  if (row < 0 || row >= Styles.Count()) return;
  // The name is trimmed, so "  Head " is stored as "Head"; a name that is empty after trimming is
  // reported with the vaDupName message.
  const std::string name = item->text().trimmed().toStdString();
  try {
    if (name.empty()) throw Exception(Res("vaDupName"));
    Styles.Items(row).SetName(name);
  } catch (const Exception& e) {
    ShowErrorText(e.Message());
  }
  // The list shows the names the styles have.
  QMetaObject::invokeMethod(this, [this, row] { Rebuild(row); }, Qt::QueuedConnection);
}

void TrvlStyleEditorForm::PickColor() {
  TrvlStyleItem* style = Selected();
  if (!style) return;
  // The picker works on a copy, so a cancelled pick leaves the style unchanged.
  long long color = style->Color;
  if (!ColorPicker || !ColorPicker(color)) return;
  style->Color = color;
  sample_->update();
}

void TrvlStyleEditorForm::PickFont() {
  TrvlStyleItem* style = Selected();
  // Without a FontPicker the command does nothing; the font is edited on a copy for the same
  // reason as the colour.
  if (!style || !FontPicker) return;
  TrvlFont font;
  font.Assign(style->Font);
  if (!FontPicker(font)) return;
  style->Font.Assign(font);
  sample_->update();
}

void TrvlStyleEditorForm::EditFrame() {
  TrvlStyleItem* style = Selected();
  // Only a frame that is a TrvlFrame can be edited; the editor gets a copy and the style takes it
  // back only on OK.
  auto* frame = style ? dynamic_cast<TrvlFrame*>(style->Frame()) : nullptr;
  if (!frame) return;
  TrvlFrameEditorForm editor(this);
  editor.ColorPicker = ColorPicker;
  editor.Frame = *frame;
  if (!editor.Execute()) return;
  *frame = editor.Frame;
  sample_->update();
}

void TrvlStyleEditorForm::LoadFile() {
  TrvlDesigner* options = TrvlDesigner::Active();
  const std::string name = FileDialog ? FileDialog(false, options ? options->OpenDir : std::string()) : std::string();
  if (name.empty()) return;
  // Loading into a separate collection means a file that fails to load leaves the edited list as
  // it was.
  TrvlStyles loaded;
  loaded.LoadFromFile(name);  // raises when unreadable; the list stays
  Styles.Assign(loaded);
  Rebuild(0);
}

void TrvlStyleEditorForm::SaveFile() {
  TrvlDesigner* options = TrvlDesigner::Active();
  std::string name = FileDialog ? FileDialog(true, options ? options->SaveDir : std::string()) : std::string();
  if (name.empty()) return;
  // The suffix test ignores case, so "a.RVY" is kept and "a.txt" becomes "a.txt.rvy".
  if (QFileInfo(Q(name)).suffix().compare(QStringLiteral("rvy"), Qt::CaseInsensitive) != 0) name += ".rvy";
  Styles.SaveToFile(name);
}

bool TrvlStyleEditorForm::Execute() { return exec() == QDialog::Accepted; }
