#pragma once
// The PDF export filter: each built page becomes a PDF page of the page's
// own paper size, drawn through DrawPage as on a printer, onto the PDF
// canvas (rvlPdfCanvas.h). Text stays text (embedded, subset fonts with the
// characters drawn), so it can be searched and copied. The file is written
// as the pages come, under a temporary name beside the target, and renamed
// over it at the end; a failed or stopped export leaves the old file.
#include <cstdio>
#include <memory>

#include "rvlExportFilter.h"
#include "rvs_stream.h"

class TrvlPdfDocument;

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
  // When set, this file is written instead of FileName, in place: one the
  // caller made and removes when the export fails, with no temporary file
  // renamed over it at the end (each part of an export split over
  // processes, joined afterwards). Messages still name FileName.
  std::string WriteInto;

  bool Start() override;
  bool WholePages() const override { return true; }
  void ExportPage(TrvlCustomPreviewPages& pages, int index) override;
  void Finish() override;
  void Abort() override;

 private:
  void Close();
  std::unique_ptr<TSafeFile> safe_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<TrvlPdfDocument> document_;
};

// Registers the filters the library brings (PDF, PNG and JPEG) with
// ExportFilters(); registering again changes nothing.
void RegisterDefaultExportFilters();
