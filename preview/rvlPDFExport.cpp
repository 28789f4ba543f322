/*
 * Writes the exported pages into a TrvlPdfDocument over a buffered C file, either the temporary
 * file of a TSafeFile or, with WriteInto, that file itself. Start opens the file and the document,
 * ExportPage draws each page onto a PDF page, and Finish completes the document, closes the file
 * and commits the safe file. Close drops the document, the file and the safe file in that order;
 * Abort, the destructor and every failure go through it, so an unfinished export never replaces
 * the target.
 */
#include "rvlPDFExport.h"

#include <cerrno>
#include <cstring>

#include "rvlImageExport.h"
#include "rvlPage.h"
#include "rvlPdfCanvas.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
// The file is written in large blocks; the writer hands it many small pieces.
constexpr size_t kFileBuffer = 1 << 20;
}  // namespace

TrvlPDFExport::TrvlPDFExport() = default;
TrvlPDFExport::~TrvlPDFExport() { Close(); }

void TrvlPDFExport::Close() {
  // The document goes first, as it writes into file_.
  document_.reset();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  safe_.reset();
}

bool TrvlPDFExport::Start() {
  if (FileName.empty()) throw Exception("No file name was given for the PDF export");
  // A Start after an unfinished export drops what that export left open.
  Close();
  if (WriteInto.empty()) safe_ = std::make_unique<TSafeFile>(FileName);
  // With WriteInto set there is no safe file, and WriteInto is opened directly.
  file_ = std::fopen(safe_ ? safe_->TempName().c_str() : WriteInto.c_str(), "wb");
  if (!file_) {
    // errno is read before Close, whose calls can change it.
    const std::string reason = std::strerror(errno);
    Close();
    throw Exception("Cannot write the PDF file " + FileName + ": " + reason);
  }
  // The buffer is set before the first write, as setvbuf requires.
  std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
  document_ = std::make_unique<TrvlPdfDocument>(file_, FileName);
  std::string title = Title;
  if (title.empty() && Report) title = Report->ReportOptions.Name;
  document_->SetInfo(title, Author, "Lumeno");
  return true;
}

// The page's paper as drawn: width and height are already turned for
// landscape, so the PDF page is given upright with that size.
void TrvlPDFExport::ExportPage(TrvlCustomPreviewPages& pages, int index) {
  if (!document_) throw Exception("The PDF export was not started");
  TrvlReportPage* page = pages.GetPage(index);
  if (!page) return;
  TrvlCanvas& canvas = document_->BeginPage(page->PaperWidth(), page->PaperHeight(), Resolution);
  // At 600 dpi the scale is 6.25 device units per 1/96-inch page unit.
  const double scale = Resolution / 96.0;
  pages.DrawPage(index, &canvas, scale, scale, 0, 0, TrvlPageDrawTarget{true, nullptr});
  document_->EndPage();
}

void TrvlPDFExport::Finish() {
  if (!document_ || document_->PageCount() == 0) {
    Close();
    throw Exception("No page was exported");
  }
  try {
    document_->Finish();
    document_.reset();
    // file_ is cleared before fclose, so a Close in the catch cannot close the file a second time.
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw Exception("Cannot write the PDF file " + FileName + ": " + std::strerror(errno));
  } catch (...) {
    Close();
    throw;
  }
  // The temporary file replaces the target only after the document finished and the file closed
  // without error.
  if (safe_) safe_->Commit();
  safe_.reset();
}

void TrvlPDFExport::Abort() { Close(); }

void RegisterDefaultExportFilters() {
  ExportFilters().Register(std::make_unique<TrvlPDFExport>());
  ExportFilters().Register(std::make_unique<TrvlImageExport>(TrvlImageExport::ifPNG));
  ExportFilters().Register(std::make_unique<TrvlImageExport>(TrvlImageExport::ifJPEG));
}
