/*
 * Edits an export filter's target options in a form and writes them back to the filter only when
 * OK is pressed with a usable target. The file box and the pattern box are mutually exclusive,
 * switched by the per-record check box. Browse fills the file and, while per-record is off, keeps
 * the default pattern in step with the chosen folder. The resolution spin box exists only for
 * picture filters.
 */
#include "rvlExportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "rvlExportFilter.h"
#include "rvlImageExport.h"
#include "rvlReport.h"
#include "rvlRes.h"

namespace {
QString Res(const std::string& key) { return QString::fromStdString(TrvlResources::Instance().Get(key)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The certificate's data source names its people in "姓名"; other reports
// number the files.
std::string NameExpression(const TrvlReport* report) {
  // With no report, or no such dataset, files are numbered.
  if (report && report->GetDataset("rvlDBDataset1")) return "rvlDBDataset1.\"姓名\"";
  return "Line#";
}
}  // namespace

// For example, "/out/a.pdf" with ".pdf" and "Line#" gives "/out/[<Line#>].pdf", and an empty file
// name gives "./[<Line#>].pdf".
std::string DefaultRecordPattern(const std::string& fileName, const std::string& extension,
                                 const std::string& nameExpression) {
  const QFileInfo info(Q(fileName));
  const std::string folder = fileName.empty() ? std::string(".") : info.path().toStdString();
  return folder + "/[<" + nameExpression + ">]" + extension;
}

TrvlExportDialog::TrvlExportDialog(TrvlCustomExportFilter& filter, QWidget* parent)
    : QDialog(parent), filter_(filter) {
  setWindowTitle(Q(filter.Description()));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Res("clExportFile"), this), 0, 0);
  FileE = new QLineEdit(Q(filter.FileName), this);
  grid->addWidget(FileE, 0, 1);
  auto* browse = new QPushButton(Res("clExportBrowse"), this);
  grid->addWidget(browse, 0, 2);
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });

  PerRecordCB = new QCheckBox(Res("clExportPerRecord"), this);
  PerRecordCB->setChecked(filter.PerRecord);
  grid->addWidget(PerRecordCB, 1, 0, 1, 3);
  grid->addWidget(new QLabel(Res("clExportPattern"), this), 2, 0);
  // A pattern saved in the filter is kept; only an empty one is replaced by the default next to
  // the current file.
  const std::string pattern =
      filter.RecordFileNames.empty()
          ? DefaultRecordPattern(filter.FileName, filter.DefaultExt(), NameExpression(filter.Report))
          : filter.RecordFileNames;
  PatternE = new QLineEdit(Q(pattern), this);
  grid->addWidget(PatternE, 2, 1, 1, 2);
  connect(PerRecordCB, &QCheckBox::toggled, this, [this] { UpdateControls(); });

  if (auto* images = dynamic_cast<TrvlImageExport*>(&filter)) {
    grid->addWidget(new QLabel(Res("clExportResolution"), this), 3, 0);
    ResolutionE = new QSpinBox(this);
    // The saved resolution is clamped into 10 to 1200 by the spin box range.
    ResolutionE->setRange(10, 1200);
    ResolutionE->setValue(static_cast<int>(images->Resolution));
    grid->addWidget(ResolutionE, 3, 1);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 4, 0, 1, 3);
  setMinimumWidth(520);
  // This sets the initial enabled states, because toggled does not fire for the value set above.
  UpdateControls();
}

void TrvlExportDialog::UpdateControls() {
  const bool perRecord = PerRecordCB->isChecked();
  FileE->setEnabled(!perRecord);
  PatternE->setEnabled(perRecord);
}

void TrvlExportDialog::Browse() {
  // "PDF (*.pdf)|*.pdf": the text before the bar names the pattern.
  const std::string text = filter_.FilterText();
  const QString name =
      QFileDialog::getSaveFileName(this, Q(filter_.Description()), FileE->text(), Q(text.substr(0, text.find('|'))));
  if (name.isEmpty()) return;
  FileE->setText(name);
  // The pattern follows the chosen folder only while per-record is off, so a pattern the user is
  // editing is not overwritten.
  if (!PerRecordCB->isChecked())
    PatternE->setText(Q(DefaultRecordPattern(name.toStdString(), filter_.DefaultExt(), NameExpression(filter_.Report))));
}

void TrvlExportDialog::accept() {
  const bool perRecord = PerRecordCB->isChecked();
  QString name = FileE->text().trimmed();
  const QString pattern = PatternE->text().trimmed();
  // Returning without QDialog::accept keeps the dialog open.
  if (perRecord ? pattern.isEmpty() : name.isEmpty()) return;  // nothing to write to yet
  const QString ext = Q(filter_.DefaultExt());
  // The check ignores case, so "report" becomes "report.pdf" while "REPORT.PDF" is kept as typed.
  if (!name.isEmpty() && !ext.isEmpty() && !name.endsWith(ext, Qt::CaseInsensitive)) name += ext;
  filter_.FileName = name.toStdString();
  filter_.PerRecord = perRecord;
  // The pattern is stored even when per-record is off, so it is offered again next time.
  filter_.RecordFileNames = pattern.toStdString();
  // ResolutionE is created only for a TrvlImageExport, so this cast matches the filter's real
  // type.
  if (ResolutionE) static_cast<TrvlImageExport&>(filter_).Resolution = ResolutionE->value();
  QDialog::accept();
}
