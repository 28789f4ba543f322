/*
 * Shows a modal dialog for one report page's paper size, orientation and margins. The page keeps
 * lengths in millimetres, and the boxes show them in centimetres or inches, depending on the
 * designer's Units setting. Choosing a paper or an orientation asks the current printer for the
 * resulting width and height. Typing a size moves the paper box to its first item. The filling_
 * flag stops these handlers from setting each other off. OK runs Apply, which checks all six boxes
 * before it writes anything to the page. Edit runs the dialog and reports whether the user chose
 * to apply it to all pages.
 */
#include "rvlPreviewPageSettings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "rvlMessageBox.h"
#include "rvlPage.h"
#include "rvlPrinter.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlSettings.h"
#include "rvs_floattext.h"

namespace {
std::string Res(const char* key) { return TrvlResources::Instance().Get(key); }
QString QRes(const char* key) { return QString::fromStdString(Res(key)); }
}  // namespace

QPixmap TrvlPageSettingsForm::SheetPicture(bool landscape) {
  // 40×40 transparent picture of a white sheet (22×32 portrait, 32×22 landscape) with three text
  // lines.
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  QRect sheet = landscape ? QRect(4, 10, 32, 22) : QRect(9, 4, 22, 32);
  p.drawRect(sheet);
  for (int i = 1; i <= 3; ++i) p.drawLine(sheet.left() + 4, sheet.top() + i * 5, sheet.right() - 4, sheet.top() + i * 5);
  return pixmap;
}

QString TrvlPageSettingsForm::FormatLength(double value) {
  // Whole values are shown without decimals: 21 gives "21", 8.2677 gives "8.27".
  if (std::floor(value) == value) return QString::number(static_cast<long long>(value));
  return QString::asprintf("%2.2f", value);
}

bool TrvlPageSettingsForm::ReadLength(const QString& text, double& value) {
  QString t = text;
  // Accepts a comma as the decimal mark and ignores spaces: "2,5" reads as 2.5. Empty text,
  // non-numbers and infinities are rejected.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  t.remove(QLatin1Char(' '));
  return !t.isEmpty() && TryTextToFloat(t.toStdString(), value) && std::isfinite(value);
}

// From millimetres to the shown unit: 210 mm shows as "21" in centimetres or "8.27" in inches.
QString TrvlPageSettingsForm::Show(double mm) const { return FormatLength(inches_ ? mm / 25.4 : mm / 10); }

bool TrvlPageSettingsForm::Read(QLineEdit* box, double& mm) const {
  double v = 0;
  // Negative lengths are refused. The shown unit converts back, so "21" in centimetres stores 210
  // mm.
  if (!ReadLength(box->text(), v) || v < 0) return false;
  mm = inches_ ? v * 25.4 : v * 10;
  return true;
}

TrvlPageSettingsForm::TrvlPageSettingsForm(QWidget* parent, TrvlReport& report, TrvlReportPage& page)
    : QDialog(parent), report_(report), page_(page) {
  setObjectName(QStringLiteral("TrvlPageSettingsForm"));
  setWindowTitle(QRes("400"));
  // Set for the whole fill-in, so the handlers connected below ignore the changes made here.
  filling_ = true;
  try {
    // A Units value of 1 means inches. Any other value, a missing store or a read error leaves
    // centimetres.
    if (auto settings = report.OpenSettings())
      inches_ = settings->ReadInteger("Form.TrvlDesignerForm", "Units", 0) == 1;
  } catch (const std::exception&) {
    inches_ = false;  // an unreadable settings store: the default unit
  }
  const QString unit = QRes(inches_ ? "uInch" : "uCm");

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);

  auto* sizeBox = new QGroupBox(QRes("403"), this);
  auto* sizeGrid = new QGridLayout(sizeBox);
  SizeCB = new QComboBox(sizeBox);
  SizeCB->setObjectName(QStringLiteral("SizeCB"));
  sizeGrid->addWidget(SizeCB, 0, 0, 1, 3);
  WidthE = new QLineEdit(sizeBox);
  WidthE->setObjectName(QStringLiteral("WidthE"));
  HeightE = new QLineEdit(sizeBox);
  HeightE->setObjectName(QStringLiteral("HeightE"));
  sizeGrid->addWidget(new QLabel(QRes("401"), sizeBox), 1, 0);
  sizeGrid->addWidget(WidthE, 1, 1);
  sizeGrid->addWidget(new QLabel(unit, sizeBox), 1, 2);
  sizeGrid->addWidget(new QLabel(QRes("402"), sizeBox), 2, 0);
  sizeGrid->addWidget(HeightE, 2, 1);
  sizeGrid->addWidget(new QLabel(unit, sizeBox), 2, 2);
  top->addWidget(sizeBox);

  auto* orientBox = new QGroupBox(QRes("404"), this);
  auto* orientLayout = new QHBoxLayout(orientBox);
  auto* radios = new QVBoxLayout;
  PortraitRB = new QRadioButton(QRes("410"), orientBox);
  PortraitRB->setObjectName(QStringLiteral("PortraitRB"));
  LandscapeRB = new QRadioButton(QRes("411"), orientBox);
  LandscapeRB->setObjectName(QStringLiteral("LandscapeRB"));
  radios->addWidget(PortraitRB);
  radios->addWidget(LandscapeRB);
  orientLayout->addLayout(radios);
  OrientationPicture = new QLabel(orientBox);
  orientLayout->addWidget(OrientationPicture);
  top->addWidget(orientBox);

  auto* bottom = new QHBoxLayout;
  layout->addLayout(bottom);
  auto* marginBox = new QGroupBox(QRes("409"), this);
  auto* marginGrid = new QGridLayout(marginBox);
  // Each margin takes three grid columns (label, box, unit). Column 1 starts at grid column 3.
  auto addMargin = [&](const char* key, const char* name, int row, int column) {
    auto* e = new QLineEdit(marginBox);
    e->setObjectName(QString::fromLatin1(name));
    marginGrid->addWidget(new QLabel(QRes(key), marginBox), row, column * 3);
    marginGrid->addWidget(e, row, column * 3 + 1);
    marginGrid->addWidget(new QLabel(unit, marginBox), row, column * 3 + 2);
    return e;
  };
  MarginLeftE = addMargin("405", "MarginLeftE", 0, 0);
  MarginTopE = addMargin("406", "MarginTopE", 1, 0);
  MarginRightE = addMargin("407", "MarginRightE", 0, 1);
  MarginBottomE = addMargin("408", "MarginBottomE", 1, 1);
  bottom->addWidget(marginBox);
  auto* otherBox = new QGroupBox(QRes("412"), this);
  auto* otherLayout = new QVBoxLayout(otherBox);
  ApplyToCurRB = new QRadioButton(QRes("413"), otherBox);
  ApplyToCurRB->setObjectName(QStringLiteral("ApplyToCurRB"));
  ApplyToAllRB = new QRadioButton(QRes("414"), otherBox);
  ApplyToAllRB->setObjectName(QStringLiteral("ApplyToAllRB"));
  // The default scope is the current page only.
  ApplyToCurRB->setChecked(true);
  otherLayout->addWidget(ApplyToCurRB);
  otherLayout->addWidget(ApplyToAllRB);
  bottom->addWidget(otherBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QRes("1"), this);
  ok->setObjectName(QStringLiteral("OkB"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QRes("2"), this);
  cancel->setObjectName(QStringLiteral("CancelB"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // Fill from the page.
  TrvlCustomPrinter& printer = Printers().Printer();
  const TrvlNameCodeList& papers = printer.PaperList();
  for (int i = 0; i < papers.Count(); ++i) SizeCB->addItem(QString::fromStdString(papers.Name(i)), papers.Code(i));
  // An unknown paper code falls back to the custom paper item, and if that is missing too, to the
  // first item.
  int index = SizeCB->findData(page.PaperSize());
  if (index < 0) index = SizeCB->findData(kCustomPaper);
  SizeCB->setCurrentIndex(std::max(0, index));
  WidthE->setText(Show(page.PaperWidth()));
  HeightE->setText(Show(page.PaperHeight()));
  MarginLeftE->setText(Show(page.LeftMargin));
  MarginTopE->setText(Show(page.TopMargin));
  MarginRightE->setText(Show(page.RightMargin));
  MarginBottomE->setText(Show(page.BottomMargin));
  (page.Orientation() == poLandscape ? LandscapeRB : PortraitRB)->setChecked(true);
  ShowOrientationPicture();
  filling_ = false;

  // Only PortraitRB is connected, because the two radio buttons share a parent and toggle
  // together, so its signal fires on either choice.
  connect(SizeCB, &QComboBox::currentIndexChanged, this, [this] { PaperOrOrientationChanged(); });
  connect(PortraitRB, &QRadioButton::toggled, this, [this] { PaperOrOrientationChanged(); });
  auto typed = [this] {
    // Typing a width or height selects the first paper item. filling_ keeps that index change from
    // recomputing the sizes.
    if (filling_ || SizeCB->count() == 0) return;
    filling_ = true;
    SizeCB->setCurrentIndex(0);
    filling_ = false;
  };
  connect(WidthE, &QLineEdit::textEdited, this, typed);
  connect(HeightE, &QLineEdit::textEdited, this, typed);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Apply()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TrvlPageSettingsForm::ShowOrientationPicture() {
  OrientationPicture->setPixmap(SheetPicture(LandscapeRB->isChecked()));
}

void TrvlPageSettingsForm::PaperOrOrientationChanged() {
  if (filling_) return;
  filling_ = true;
  ShowOrientationPicture();
  TrvlCustomPrinter& printer = Printers().Printer();
  // An item without data counts as a custom paper.
  const int code = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt() : kCustomPaper;
  double w = 0, h = 0;
  // A box that cannot be read falls back to the page's current size.
  if (!Read(WidthE, w)) w = page_.PaperWidth();
  if (!Read(HeightE, h)) h = page_.PaperHeight();
  const TrvlPrinterOrientation o = LandscapeRB->isChecked() ? poLandscape : poPortrait;
  // For a custom paper the typed sizes are passed exchanged, so that
  // switching the orientation swaps them.
  if (code == kCustomPaper) printer.SetViewParams(code, o, h, w);
  else printer.SetViewParams(code, o, w, h);
  // The boxes then show the size the printer settled on.
  WidthE->setText(Show(printer.PaperWidth()));
  HeightE->setText(Show(printer.PaperHeight()));
  filling_ = false;
}

bool TrvlPageSettingsForm::Apply() {
  double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
  // All six boxes are checked in order. The first bad one is named in the message (its text
  // replaces "%s"), focused and selected, and the page is left unchanged.
  for (auto [box, value] : {std::pair{WidthE, &w}, {HeightE, &h}, {MarginLeftE, &l}, {MarginTopE, &t},
                            {MarginRightE, &r}, {MarginBottomE, &b}}) {
    if (!Read(box, *value)) {
      std::string text = box->text().toStdString();
      std::string message = Res("clBadNumber");
      size_t at = message.find("%s");
      if (at != std::string::npos) message.replace(at, 2, text);
      ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), message);
      box->setFocus();
      box->selectAll();
      return false;
    }
  }
  // Without current data the first item's code is used, and custom paper when the list is empty.
  const int code = SizeCB->currentData().isValid() ? SizeCB->currentData().toInt()
                                                   : (SizeCB->count() ? SizeCB->itemData(0).toInt() : kCustomPaper);
  // The orientation is set before the size and dimensions.
  page_.SetOrientation(LandscapeRB->isChecked() ? poLandscape : poPortrait);
  page_.SetSizeAndDimensions(code, w, h);
  page_.LeftMargin = l;
  page_.TopMargin = t;
  page_.RightMargin = r;
  page_.BottomMargin = b;
  return true;
}

bool TrvlPageSettingsForm::Edit(QWidget* parent, TrvlReport& report, TrvlReportPage& page, bool& applyToAll) {
  TrvlPageSettingsForm form(parent, report, page);
  // Cancelling returns false and leaves applyToAll as it was.
  if (form.exec() != QDialog::Accepted) return false;
  applyToAll = form.ApplyToAllRB->isChecked();
  return true;
}
