#pragma once
// What the report calls on a preview control, and what prints and exports
// built pages. Both are implemented above this library: the preview control
// in the widget library, printing and export filters in the printing
// library. Nothing here knows a widget.
#include <string>
#include <string_view>
#include <vector>

class TrvlReport;
class TrvlCustomPreviewPages;

// A preview control linked to a report (TrvlReport::SetPreviewControl). The
// report tells it when it was linked, and a build tells it of every page.
class TrvlCustomPreview {
 public:
  virtual ~TrvlCustomPreview() = default;
  // The report linked itself and its store into the control.
  virtual void InitPreview() = 0;
  virtual void Freeze() = 0;
  virtual void Thaw() = 0;
  // Builds the report again and shows the result at the same place.
  virtual void RefreshReport() = 0;
  // A build starts, produced page `index` (0-based), ends. The control lets
  // the user interface run at each step, so it stays live and can cancel.
  virtual void ProgressStart() = 0;
  virtual void ProgressStep(int index) = 0;
  virtual void ProgressStop() = 0;
  // The report is being destroyed: forget it and its store.
  virtual void ReportDestroyed() = 0;
};

// An export filter (a PDF writer, a mail sender ...), registered by the
// library that brings it. The preview lists the registered ones.
class TrvlCustomExportFilter {
 public:
  virtual ~TrvlCustomExportFilter() = default;
  // The filter's class ("TrvlPDFExport", "TrvlMailExport", "TrvlDotMatrixExport" ...).
  virtual std::string_view ClassName() const = 0;
  // The menu text.
  virtual std::string Description() const = 0;
};

// Registry of export filters, in registration order (not owned).
void RegisterExportFilter(TrvlCustomExportFilter* filter);
void UnregisterExportFilter(TrvlCustomExportFilter* filter);
const std::vector<TrvlCustomExportFilter*>& ExportFilters();
// The first registered filter of that class, or null.
TrvlCustomExportFilter* FindExportFilter(std::string_view className);

// Prints and exports a store's pages (ShownPage is the page the preview
// shows). Installed by the printing library; without it the preview says
// that printing is not available.
class TrvlPagesOutput {
 public:
  virtual ~TrvlPagesOutput() = default;
  // False when the user cancelled; failures raise.
  virtual bool Print(TrvlCustomPreviewPages& pages) = 0;
  virtual bool Export(TrvlCustomPreviewPages& pages, TrvlCustomExportFilter& filter) = 0;
};
// Installs `output` (not owned; null removes it); returns the previous one.
TrvlPagesOutput* SetPagesOutput(TrvlPagesOutput* output);
TrvlPagesOutput* PagesOutput();
