#pragma once
// What the report calls on a preview control; the control is implemented in
// the widget library. Nothing here knows a widget.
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
