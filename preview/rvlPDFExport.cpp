#include "rvlPDFExport.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "rvlImageExport.h"
#include "rvlPage.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlQtCanvas.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QPageLayout LayoutOf(const TrvlReportPage& page) {
  // The page's paper as drawn: width and height are already turned for
  // landscape, so the PDF page is given upright with that size.
  QSizeF mm(page.PaperWidth(), page.PaperHeight());
  if (!(mm.width() > 0) || !(mm.height() > 0)) mm = QSizeF(210, 297);
  return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

// The file's own failure (a full disk: "No space left on device") is the
// reason the writer gave up; `what` only where the file has none.
Exception WriteFailure(const QFile* file, const std::string& fileName, const std::string& what) {
  if (file && file->error() != QFileDevice::NoError)
    return Exception("Cannot write the PDF file " + fileName + ": " + file->errorString().toStdString());
  return Exception(what);
}
}  // namespace

TrvlPDFExport::TrvlPDFExport() = default;
TrvlPDFExport::~TrvlPDFExport() { Close(); }

void TrvlPDFExport::Close() {
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  writer_.reset();
  file_.reset();
  safe_.reset();
  images_ = TrvlQtImageCache();
}

bool TrvlPDFExport::Start() {
  if (FileName.empty()) throw Exception("No file name was given for the PDF export");
  Close();
  safe_ = std::make_unique<TSafeFile>(FileName);
  file_ = std::make_unique<QFile>(Q(safe_->TempName()));
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception("Cannot write the PDF file " + FileName + ": " + file_->errorString().toStdString());
  writer_ = std::make_unique<QPdfWriter>(file_.get());
  writer_->setResolution(Resolution);
  writer_->setCreator(QStringLiteral("Lumeno"));
  std::string title = Title;
  if (title.empty() && Report) title = Report->ReportOptions.Name;
  writer_->setTitle(Q(title));
  pagesWritten_ = 0;
  return true;
}

void TrvlPDFExport::ExportPage(TrvlCustomPreviewPages& pages, int index) {
  if (!writer_) throw Exception("The PDF export was not started");
  TrvlReportPage* page = pages.GetPage(index);
  if (!page) return;
  const QPageLayout layout = LayoutOf(*page);
  if (pagesWritten_ == 0) {
    writer_->setPageLayout(layout);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) throw WriteFailure(file_.get(), FileName, "Cannot start the PDF document");
  } else {
    writer_->setPageLayout(layout);
    if (!writer_->newPage()) throw WriteFailure(file_.get(), FileName, "Cannot start a new PDF page");
  }
  painter_->setRenderHint(QPainter::Antialiasing);
  TrvlQtCanvas canvas(*painter_, Resolution);
  canvas.SetImageCache(&images_);
  const double scale = Resolution / 96.0;
  pages.DrawPage(index, &canvas, scale, scale, 0, 0, TrvlPageDrawTarget{true, nullptr});
  ++pagesWritten_;
}

void TrvlPDFExport::Finish() {
  if (!writer_ || !painter_ || pagesWritten_ == 0) {
    Close();
    throw Exception("No page was exported");
  }
  painter_->end();
  painter_.reset();
  writer_.reset();
  const bool written = file_->flush() && file_->error() == QFileDevice::NoError;
  const std::string reason = file_->errorString().toStdString();
  file_->close();
  if (!written) {
    Close();
    throw Exception("Cannot write the PDF file " + FileName + ": " + reason);
  }
  file_.reset();
  safe_->Commit();
  safe_.reset();
}

void TrvlPDFExport::Abort() { Close(); }

void RegisterDefaultExportFilters() {
  ExportFilters().Register(std::make_unique<TrvlPDFExport>());
  ExportFilters().Register(std::make_unique<TrvlImageExport>(TrvlImageExport::ifPNG));
  ExportFilters().Register(std::make_unique<TrvlImageExport>(TrvlImageExport::ifJPEG));
}
