/*
 * Qt dialog for a report page's paper size, orientation, margins, paper bins, columns and printing
 * options. Fill reads the page's settings and the printer's paper and bin lists into the controls,
 * showing lengths in one of four units. While filling_ is set, the signal handlers do nothing, so
 * the form's own updates do not set off recalculation. A size or orientation change asks the
 * printer for the paper's dimensions, and a column-count change recomputes even column widths and
 * positions. Apply, run as the OK step, reads every box back to millimetres, validates with
 * CheckPageSettings and only then writes to the page.
 */
#include "rvlPageEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "rvlDialogHelpers.h"
#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPreviewPageSettings.h"
#include "rvlPrinter.h"

using namespace rvldialogs;

namespace {
// Indexed by units_, which the constructor limits to 0–3.
constexpr const char* kUnitKeys[] = {"uCm", "uInch", "uPix", "uChar"};
}  // namespace

TrvlPageEditorForm::TrvlPageEditorForm(TrvlReportPage& page, int units, QWidget* parent)
    : QDialog(parent), page_(page), units_(units >= 0 && units <= 3 ? units : 0) {
  setObjectName(QStringLiteral("TrvlPageEditorForm"));
  setWindowTitle(QRes(2700));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  auto* paper = new QWidget(tabs_);
  auto* options = new QWidget(tabs_);
  tabs_->addTab(paper, QRes(2701));
  tabs_->addTab(options, QRes(2716));
  layout->addWidget(tabs_);
  BuildPaperTab(paper);
  BuildOptionsTab(options);
  AddOkCancel(this, layout, [this] { return Apply(); });
  // Fill runs last because it needs every control of both tabs.
  Fill();
}

void TrvlPageEditorForm::BuildPaperTab(QWidget* tab) {
  const QString unit = QRes(kUnitKeys[units_]);
  auto* grid = new QGridLayout(tab);
  auto* size = new QGroupBox(QRes(2704), tab);
  auto* sizeGrid = new QGridLayout(size);
  SizeCB = Named(new QComboBox(size), "SizeCB");
  sizeGrid->addWidget(SizeCB, 0, 0, 1, 3);
  WidthE = Named(new QLineEdit(size), "WidthE");
  HeightE = Named(new QLineEdit(size), "HeightE");
  AddLengthRow(sizeGrid, 1, 0, QRes(2702), WidthE, unit);
  AddLengthRow(sizeGrid, 2, 0, QRes(2703), HeightE, unit);
  grid->addWidget(size, 0, 0);

  auto* orientation = new QGroupBox(QRes(2705), tab);
  auto* orientationGrid = new QGridLayout(orientation);
  PortraitRB = Named(new QRadioButton(QRes(2714), orientation), "PortraitRB");
  LandscapeRB = Named(new QRadioButton(QRes(2715), orientation), "LandscapeRB");
  OrientationPicture = new QLabel(orientation);
  orientationGrid->addWidget(PortraitRB, 0, 0);
  orientationGrid->addWidget(LandscapeRB, 1, 0);
  orientationGrid->addWidget(OrientationPicture, 0, 1, 2, 1);
  grid->addWidget(orientation, 0, 1);

  auto* margins = new QGroupBox(QRes(2710), tab);
  auto* marginGrid = new QGridLayout(margins);
  LeftE = Named(new QLineEdit(margins), "LeftE");
  TopE = Named(new QLineEdit(margins), "TopE");
  RightE = Named(new QLineEdit(margins), "RightE");
  BottomE = Named(new QLineEdit(margins), "BottomE");
  AddLengthRow(marginGrid, 0, 0, QRes(2706), LeftE, unit);
  AddLengthRow(marginGrid, 1, 0, QRes(2707), TopE, unit);
  AddLengthRow(marginGrid, 0, 4, QRes(2708), RightE, unit);
  AddLengthRow(marginGrid, 1, 4, QRes(2709), BottomE, unit);
  marginGrid->setColumnMinimumWidth(3, 16);  // apart from the units of the left column
  grid->addWidget(margins, 1, 0, 1, 2);

  auto* source = new QGroupBox(QRes(2711), tab);
  auto* sourceGrid = new QGridLayout(source);
  FirstBinCB = Named(new QComboBox(source), "FirstBinCB");
  OtherBinCB = Named(new QComboBox(source), "OtherBinCB");
  sourceGrid->addWidget(new QLabel(QRes(2712), source), 0, 0);
  sourceGrid->addWidget(FirstBinCB, 0, 1);
  sourceGrid->addWidget(new QLabel(QRes(2713), source), 1, 0);
  sourceGrid->addWidget(OtherBinCB, 1, 1);
  grid->addWidget(source, 2, 0, 1, 2);

  // Adding items in Fill also emits currentIndexChanged; the filling_ guard in the handler stops
  // it.
  connect(SizeCB, &QComboBox::currentIndexChanged, this, [this] { SizeOrOrientationChanged(); });
  // The two radio buttons share a parent and are mutually exclusive, so the portrait button
  // toggles on every orientation change in either direction.
  connect(PortraitRB, &QRadioButton::toggled, this, [this] { SizeOrOrientationChanged(); });
  // A typed size is a size of its own.
  auto typed = [this] {
    // With filling_ set, the index change below does not run SizeOrOrientationChanged, which would
    // overwrite the typed lengths with the printer's size.
    if (filling_) return;
    filling_ = true;
    SizeCB->setCurrentIndex(SizeCB->findData(kCustomPaper));
    filling_ = false;
  };
  // textEdited fires only on user typing, not on setText.
  connect(WidthE, &QLineEdit::textEdited, this, typed);
  connect(HeightE, &QLineEdit::textEdited, this, typed);
}

void TrvlPageEditorForm::BuildOptionsTab(QWidget* tab) {
  const QString unit = QRes(kUnitKeys[units_]);
  auto* layout = new QVBoxLayout(tab);
  auto* columns = new QGroupBox(QRes(2717), tab);
  auto* columnGrid = new QGridLayout(columns);
  ColumnsE = Named(new QSpinBox(columns), "ColumnsE");
  ColumnsE->setRange(0, TrvlReportPage::kMaxColumns);
  columnGrid->addWidget(new QLabel(QRes(2718), columns), 0, 0);
  columnGrid->addWidget(ColumnsE, 0, 1);
  ColumnWidthE = Named(new QLineEdit(columns), "ColumnWidthE");
  AddLengthRow(columnGrid, 1, 0, QRes(2719), ColumnWidthE, unit);
  PositionsM = Named(new QPlainTextEdit(columns), "PositionsM");
  PositionsM->setTabChangesFocus(true);
  columnGrid->addWidget(new QLabel(QRes(2720), columns), 2, 0, Qt::AlignTop);
  columnGrid->addWidget(PositionsM, 2, 1);
  columnGrid->addWidget(new QLabel(unit, columns), 2, 2, Qt::AlignTop);
  layout->addWidget(columns);

  auto* other = new QGroupBox(QRes(2721), tab);
  auto* otherGrid = new QGridLayout(other);
  DuplexCB = Named(new QComboBox(other), "DuplexCB");
  // The item order must match TrvlDuplexMode, since Fill and Apply map between it and the index
  // with a plain cast.
  for (const char* key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"}) DuplexCB->addItem(QRes(key));
  otherGrid->addWidget(new QLabel(QRes(2722), other), 0, 0);
  otherGrid->addWidget(DuplexCB, 0, 1);
  int row = 1;
  // row is captured by reference, so each box lands on the next row under the duplex combo.
  auto check = [&](int key, const char* name) {
    auto* box = Named(new QCheckBox(QRes(key), other), name);
    otherGrid->addWidget(box, row++, 0, 1, 2);
    return box;
  };
  PrintOnPrevCB = check(2723, "PrintOnPrevCB");
  MirrorCB = check(2724, "MirrorCB");
  LargeHeightCB = check(2725, "LargeHeightCB");
  EndlessWidthCB = check(2726, "EndlessWidthCB");
  EndlessHeightCB = check(2727, "EndlessHeightCB");
  layout->addWidget(other);
  connect(ColumnsE, &QSpinBox::valueChanged, this, [this] { ColumnsChanged(); });
}

// vertical is passed on to the unit conversion, which chooses the axis by it.
QString TrvlPageEditorForm::Show(double mm, bool vertical) const {
  return TrvlPageSettingsForm::FormatLength(PageMmToUnit(mm, units_, vertical));
}

// On a bad number the box's text is shown in a message and mm is left unchanged.
bool TrvlPageEditorForm::Read(QLineEdit* box, bool vertical, double& mm) const {
  double v = 0;
  if (!TrvlPageSettingsForm::ReadLength(box->text(), v)) {
    ShowBadNumber(box, box->text());
    return false;
  }
  mm = PageUnitToMm(v, units_, vertical);
  return true;
}

void TrvlPageEditorForm::Fill() {
  // Every addItem, setText and setChecked below would otherwise run the handlers.
  filling_ = true;
  const TrvlPageSettings s = ReadPageSettings(page_);
  TrvlCustomPrinter& printer = Printers().Printer();
  const TrvlNameCodeList& papers = printer.PaperList();
  for (int i = 0; i < papers.Count(); ++i) SizeCB->addItem(QString::fromStdString(papers.Name(i)), papers.Code(i));
  // The custom entry is added only when the printer's list lacks it.
  if (SizeCB->findData(kCustomPaper) < 0) SizeCB->addItem(QRes("prCustom"), kCustomPaper);
  int index = SizeCB->findData(s.PaperSize);
  // A paper code the printer does not list shows as custom.
  SizeCB->setCurrentIndex(index >= 0 ? index : SizeCB->findData(kCustomPaper));
  WidthE->setText(Show(s.PaperWidth, false));
  HeightE->setText(Show(s.PaperHeight, true));
  LeftE->setText(Show(s.LeftMargin, false));
  TopE->setText(Show(s.TopMargin, true));
  RightE->setText(Show(s.RightMargin, false));
  BottomE->setText(Show(s.BottomMargin, true));
  // Kept so a later orientation change can be detected and a custom size turned.
  shownOrientation_ = s.Orientation;
  (s.Orientation == poLandscape ? LandscapeRB : PortraitRB)->setChecked(true);
  const TrvlNameCodeList& bins = printer.BinList();
  for (QComboBox* box : {FirstBinCB, OtherBinCB})
    for (int i = 0; i < bins.Count(); ++i) box->addItem(QString::fromStdString(bins.Name(i)), bins.Code(i));
  for (auto [box, code] : {std::pair{FirstBinCB, s.Bin}, {OtherBinCB, s.BinOtherPages}}) {
    int at = box->findData(code);
    // A missing bin falls back to the automatic bin; if that is missing too, findData gives -1 and
    // the combo is left with nothing selected.
    box->setCurrentIndex(at >= 0 ? at : box->findData(kAutoBin));
  }
  ColumnsE->setValue(s.Columns);
  ColumnWidthE->setText(Show(s.ColumnWidth, false));
  QStringList lines;
  for (double p : s.ColumnPositions) lines << Show(p, false);
  PositionsM->setPlainText(lines.join(QLatin1Char('\n')));
  PrintOnPrevCB->setChecked(s.PrintOnPreviousPage);
  MirrorCB->setChecked(s.MirrorMargins);
  EndlessHeightCB->setChecked(s.EndlessHeight);
  EndlessWidthCB->setChecked(s.EndlessWidth);
  LargeHeightCB->setChecked(s.LargeDesignHeight);
  DuplexCB->setCurrentIndex(static_cast<int>(s.Duplex));
  filling_ = false;
  // Runs once with the guard cleared, bringing the picture and the size boxes in line with the
  // printer.
  SizeOrOrientationChanged();
}

// The printer answers the size of a named paper in the chosen orientation; a
// custom size keeps the typed lengths, turned when the orientation turns.
void TrvlPageEditorForm::SizeOrOrientationChanged() {
  // Also stops re-entry from the combo and radio changes made while it runs.
  if (filling_) return;
  filling_ = true;
  const bool landscape = LandscapeRB->isChecked();
  OrientationPicture->setPixmap(TrvlPageSettingsForm::SheetPicture(landscape));
  const TrvlPrinterOrientation o = landscape ? poLandscape : poPortrait;
  const int code = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt() : kCustomPaper;
  double w = 0, h = 0, v = 0;
  // An unreadable box falls back to the page's current size.
  w = TrvlPageSettingsForm::ReadLength(WidthE->text(), v) ? PageUnitToMm(v, units_, false) : page_.PaperWidth();
  h = TrvlPageSettingsForm::ReadLength(HeightE->text(), v) ? PageUnitToMm(v, units_, true) : page_.PaperHeight();
  // Only a custom size is turned by hand; for example, 100 × 200 typed in portrait becomes 200 ×
  // 100 in landscape.
  if (code == kCustomPaper && o != shownOrientation_) std::swap(w, h);
  shownOrientation_ = o;
  TrvlCustomPrinter& printer = Printers().Printer();
  printer.SetViewParams(code, o, w, h);
  // A custom size the printer cannot take stays as typed; OK judges it.
  if (code != kCustomPaper || (printer.PaperWidth() > 0 && printer.PaperHeight() > 0)) {
    w = printer.PaperWidth();
    h = printer.PaperHeight();
  }
  WidthE->setText(Show(w, false));
  HeightE->setText(Show(h, true));
  filling_ = false;
}

// Overwrites any typed column width and positions with even ones.
void TrvlPageEditorForm::ColumnsChanged() {
  if (filling_) return;
  double w = 0, l = 0, r = 0, v = 0;
  // All three lengths are horizontal; an unreadable box gives the page's value.
  auto mm = [&](QLineEdit* box, double fallback) {
    return TrvlPageSettingsForm::ReadLength(box->text(), v) ? PageUnitToMm(v, units_, false) : fallback;
  };
  w = mm(WidthE, page_.PaperWidth());
  l = mm(LeftE, page_.LeftMargin);
  r = mm(RightE, page_.RightMargin);
  const double width = EvenColumnWidth(w, l, r, ColumnsE->value());
  ColumnWidthE->setText(Show(width, false));
  QStringList lines;
  for (double p : EvenColumnPositions(width, ColumnsE->value())) lines << Show(p, false);
  PositionsM->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TrvlPageEditorForm::Apply() {
  TrvlPageSettings s = ReadPageSettings(page_);
  s.Orientation = LandscapeRB->isChecked() ? poLandscape : poPortrait;
  s.PaperSize = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt() : kCustomPaper;
  // Stops at the first bad box, so only that box's message appears and nothing is written.
  if (!Read(WidthE, false, s.PaperWidth) || !Read(HeightE, true, s.PaperHeight) || !Read(LeftE, false, s.LeftMargin) ||
      !Read(TopE, true, s.TopMargin) || !Read(RightE, false, s.RightMargin) || !Read(BottomE, true, s.BottomMargin))
    return false;
  // A combo with no selection leaves the bin as read from the page.
  if (FirstBinCB->currentIndex() >= 0) s.Bin = FirstBinCB->currentData().toInt();
  if (OtherBinCB->currentIndex() >= 0) s.BinOtherPages = OtherBinCB->currentData().toInt();
  s.Columns = ColumnsE->value();
  if (!Read(ColumnWidthE, false, s.ColumnWidth)) return false;
  s.ColumnPositions.clear();
  // Blank lines are skipped, so "0\n\n5" gives two positions.
  for (const QString& line : PositionsM->toPlainText().split(QLatin1Char('\n'))) {
    if (line.trimmed().isEmpty()) continue;
    double v = 0;
    if (!TrvlPageSettingsForm::ReadLength(line, v)) {
      ShowBadNumber(PositionsM, line);
      return false;
    }
    s.ColumnPositions.push_back(PageUnitToMm(v, units_, false));
  }
  s.PrintOnPreviousPage = PrintOnPrevCB->isChecked();
  s.MirrorMargins = MirrorCB->isChecked();
  s.EndlessWidth = EndlessWidthCB->isChecked();
  s.EndlessHeight = EndlessHeightCB->isChecked();
  s.LargeDesignHeight = LargeHeightCB->isChecked();
  // No selection gives mode 0.
  s.Duplex = static_cast<TrvlDuplexMode>(std::max(0, DuplexCB->currentIndex()));
  // A printer that does not know the page's paper shows it as custom; a size
  // left as it was keeps its paper code.
  double w = 0, h = 0;
  if (s.PaperSize == kCustomPaper && GetPaperDimensions(page_.PaperSize(), w, h)) {
    if (s.Orientation == poLandscape) std::swap(w, h);
    // Tolerance is 0.01 mm: a page paper of 100 × 200 in landscape is compared as 200 × 100, and
    // boxes with those values get the page's paper code back.
    if (std::abs(w - s.PaperWidth) < 0.01 && std::abs(h - s.PaperHeight) < 0.01) s.PaperSize = page_.PaperSize();
  }
  const std::string problem = CheckPageSettings(s);
  // Any non-empty message blocks OK, and the page stays as it was.
  if (!problem.empty()) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), problem);
    return false;
  }
  // The only place the page is written.
  ApplyPageSettings(page_, s);
  return true;
}

bool TrvlPageEditorForm::Execute() { return exec() == QDialog::Accepted; }
