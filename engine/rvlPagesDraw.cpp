// Drawing a built page: the single drawing path of preview, printer, PNG and
// PDF. The page background first, then every view of the page in tree order,
// each only when its rectangle (grown by 20 pixels for shadows and wide
// frames) meets the visible part of the paper.
#include <cmath>

#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"

namespace {
bool Meets(const TrvlRectF& a, const TrvlRectF& b) {
  // Written so that a NaN coordinate never meets anything.
  return a.Left <= b.Right && a.Right >= b.Left && a.Top <= b.Bottom && a.Bottom >= b.Top;
}

TrvlRectF Intersect(const TrvlRectF& a, const TrvlRectF& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// What "[CopyName#]" shows on copy `copyNo`: the variable CopyName<n> of the
// report, else the global one; empty without either.
std::string CopyNameOf(TrvlReport& report, int copyNo) {
  std::string name = "CopyName" + std::to_string(copyNo);
  if (report.Variables.IndexOf(name) >= 0) return report.Variables.Get(name).AsString();
  if (rvlGlobalVariables().IndexOf(name) >= 0) return rvlGlobalVariables().Get(name).AsString();
  return {};
}
}  // namespace

void TrvlPreviewPages::DrawPage(int index, TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX,
                                double offsetY, const TrvlPageDrawTarget& target) {
  if (!canvas) return;
  TrvlReportPage* page = GetPage(index);
  if (!page) return;
  // Mirrored margins swap on every second page, for this drawing only.
  const bool mirror = page->MirrorMargins && index % 2 == 1;
  if (mirror) std::swap(page->LeftMargin, page->RightMargin);
  const TrvlRectF paper{offsetX, offsetY, std::round(page->PaperWidth() * rv01cm * scaleX + offsetX) - 1,
                        std::round(page->PaperHeight() * rv01cm * scaleY + offsetY) - 1};
  const TrvlRectF clip = target.Visible ? Intersect(paper, *target.Visible) : paper;
  if (!target.Printer) {
    canvas->Save();
    canvas->ClipRect(paper);
  }
  struct Restore {
    TrvlCanvas& canvas;
    TrvlReportPage& page;
    bool mirror, printer;
    ~Restore() {
      if (mirror) std::swap(page.LeftMargin, page.RightMargin);
      page.Printing = false;
      if (!printer) canvas.Restore();
    }
  } restore{*canvas, *page, mirror, target.Printer};

  page->Printing = target.Printer;
  page->DrawBackground(canvas, scaleX, scaleY, offsetX, offsetY);
  const double x0 = offsetX + page->LeftMargin * rv01cm * scaleX;
  const double y0 = offsetY + page->TopMargin * rv01cm * scaleY;
  const std::string copyName = CopyNameOf(Report(), CopyNo);
  for (TrvlComponent* object : page->AllObjects()) {
    auto* view = dynamic_cast<TrvlView*>(object);
    if (!view || (target.Printer && !view->Printable)) continue;
    auto* memo = dynamic_cast<TrvlCustomMemoView*>(view);
    if (memo) {
      memo->TotalPages = Count();
      memo->CopyName = copyName;
      // The store keeps no width for a text that sizes itself: the width is
      // measured again from the final text, before the visibility test.
      if (memo->AutoWidth) {
        memo->ApplyTotalPages();
        memo->ApplyAutoWidth();
      }
    }
    const double left = view->AbsLeft(), top = view->AbsTop();
    const TrvlRectF r{std::round(left * scaleX - 20) + x0, std::round(top * scaleY - 20) + y0,
                      std::round((left + view->Width()) * scaleX + 20) + x0,
                      std::round((top + view->Height()) * scaleY + 20) + y0};
    if (!Meets(r, clip)) continue;
    view->Printing = target.Printer;
    view->Draw(canvas, scaleX, scaleY, x0, y0);
    view->Printing = false;
  }
}
