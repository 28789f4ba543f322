#pragma once
// The PDF export filter: each built page becomes a PDF page of the page's
// own paper size, drawn through the same canvas and DrawPage as on a
// printer. Text stays text (embedded, subset fonts), so it can be searched
// and copied. The file is written as the pages come, under a temporary name
// beside the target, and renamed over it at the end; a failed or stopped
// export leaves the old file.
#include <memory>

#include "rvlExportFilter.h"
#include "rvlQtCanvas.h"
#include "rvs_stream.h"

class QFile;
class QPainter;
class QPdfWriter;
class TrvlQtCanvas;

class TrvlPDFExport : public TrvlCustomExportFilter {
 public:
  TrvlPDFExport();
  ~TrvlPDFExport() override;

  std::string_view ClassName() const override { return "TrvlPDFExport"; }
  std::string Description() const override { return "PDF"; }
  std::string FilterText() const override { return "PDF (*.pdf)|*.pdf"; }
  std::string DefaultExt() const override { return ".pdf"; }

  // Document information.
  std::string Title, Author;
  // Dots per inch of the drawing (the PDF itself is resolution-free; this
  // is the grid positions are rounded to).
  int Resolution = 600;

  bool Start() override;
  bool WholePages() const override { return true; }
  void ExportPage(TrvlCustomPreviewPages& pages, int index) override;
  void Finish() override;
  void Abort() override;

 private:
  void Close();
  std::unique_ptr<TSafeFile> safe_;
  std::unique_ptr<QFile> file_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
  TrvlQtImageCache images_;
  int pagesWritten_ = 0;
};

// Registers the filters the library brings (PDF, PNG and JPEG) with
// ExportFilters(); registering again changes nothing.
void RegisterDefaultExportFilters();
