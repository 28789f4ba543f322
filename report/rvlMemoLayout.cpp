// Text views measured, split and drawn through the text layout.
#include <algorithm>
#include <cmath>

#include "rvlDBSet.h"
#include "rvlDrawText.h"
#include "rvlView.h"
#include "rvlViewDraw.h"
#include "rvs_unicode.h"

namespace {
constexpr double kUnbounded = 10000;
}  // namespace

TrvlRectF TrvlCustomMemoView::LayoutRect(double height) const {
  TrvlRectF r = ViewPixelRect({0, 0, Width(), height, 1, 1, 0, 0}, Frame);
  r = ViewTextRect(r, Frame, GapX, GapY, 1, 1);
  if (AutoWidth) r.Right = r.Left + kUnbounded;  // a line is as long as its text
  return r;
}

void TrvlCustomMemoView::PrepareLayout(TrvlDrawText& layout, const TrvlRectF& output, double scaleX, double scaleY,
                                       double height, double size) const {
  layout.SetFont(Highlight.Active ? Highlight.Font : Font());
  if (size <= 0) size = FittedSize;
  if (size > 0) layout.SetFontSize(size);
  TrvlDrawTextOptions o;
  o.WordWrap = WordWrap;
  o.AllowTags = AllowHTMLTags;
  o.Rotation = Rotation();
  o.Wysiwyg = Wysiwyg;
  o.Clipped = Clipped;
  o.WordBreak = WordBreak;
  o.RTLReading = RTLReading;
  layout.SetOptions(o);
  layout.SetSpacing(LineSpacing, CharSpacing, ParagraphGap);
  if (const double step = FixedLineHeight(); step > 0)
    layout.SetSpacing(LineSpacing + step - layout.LineHeight(), CharSpacing, ParagraphGap);
  layout.SetRects(LayoutRect(height), output, scaleX, scaleY);
}

double TrvlCustomMemoView::CalcHeight() {
  TrvlDrawTextLock lock;
  TrvlDrawText& layout = TrvlDrawText::Shared();
  PrepareLayout(layout, LayoutRect(Height()), 1, 1, Height());
  layout.SetText(Memo);
  return std::round(layout.TextHeight() + VerticalExtras());
}

double TrvlCustomMemoView::CalcWidth() {
  TrvlDrawTextLock lock;
  TrvlDrawText& layout = TrvlDrawText::Shared();
  PrepareLayout(layout, {0, 0, kUnbounded, kUnbounded}, 1, 1, Height());
  layout.SetRects({0, 0, kUnbounded, kUnbounded}, {0, 0, kUnbounded, kUnbounded}, 1, 1);
  layout.SetText(Memo);
  return std::round(layout.TextWidth() + HorizontalExtras());
}

void TrvlCustomMemoView::ApplyAutoWidth() {
  if (AutoWidth) SetWidth(CalcWidth());
}

double TrvlCustomMemoView::FitFontSize() {
  if (!ShrinkToFit || AutoWidth) return 0;
  const double base = (Highlight.Active ? Highlight.Font : Font()).Size();
  if (!(base > 0)) return 0;
  // Half points, never below one point nor above the font's own size.
  const double least = std::clamp(std::round((std::isfinite(MinFontSize) ? MinFontSize : 8) * 2) / 2, 1.0, base);
  TrvlDrawTextLock lock;
  TrvlDrawText& layout = TrvlDrawText::Shared();
  const TrvlRectF rect = LayoutRect(Height());
  const int turn = ((Rotation() % 360) + 360) % 360;
  const bool sideways = (turn >= 90 && turn < 180) || turn >= 270;
  const double width = sideways ? rect.Height() : rect.Width();
  const double height = sideways ? rect.Width() : rect.Height();
  // Laid out sizes come in whole 600-dpi pixels: a text that fills its box
  // exactly must count as fitting.
  constexpr double kSlack = 1e-6;
  for (double size = base;; size = std::max(least, size - 0.5)) {
    PrepareLayout(layout, rect, 1, 1, Height(), size);
    layout.SetText(Memo);
    bool fits = layout.TextWidth() <= width + kSlack;
    if (WordWrap) fits = fits && layout.TextHeight() <= height + kSlack;
    if (fits || size <= least) return size < base ? size : 0;
  }
}

void TrvlCustomMemoView::StartSplit() {
  splitRest_ = Memo.Text();
  FirstParaBreak = LastParaBreak = false;
  splitContinues_ = false;
}

// The flags say where a part cuts a paragraph: FirstParaBreak that the part
// starts inside one (its first line has no indent), LastParaBreak that it
// ends inside one (its last line stays justified). Both are stored with the
// built page, so the part draws the same in the preview.
double TrvlCustomMemoView::SplitAt(double height) {
  TrvlDrawTextLock lock;
  TrvlDrawText& layout = TrvlDrawText::Shared();
  const TrvlRectF rect = LayoutRect(height);
  PrepareLayout(layout, rect, 1, 1, height);
  layout.SetText(splitRest_);
  const double unused = layout.UnusedSpace();
  bool continues = false;
  std::u16string rest = layout.TakeOverflow(continues);
  if (layout.LineCount() == 0) {
    // Nothing fits: the view shows nothing here and the whole remainder,
    // with what is known of its paragraph, waits for the next part.
    Memo.Clear();
    return height;
  }
  Memo.SetText(layout.KeptText());
  FirstParaBreak = splitContinues_;
  LastParaBreak = continues;
  splitContinues_ = continues;
  splitRest_ = std::move(rest);
  return unused > 0 ? unused : height;
}

void TrvlCustomMemoView::ApplyFlowTo() {
  TrvlCustomMemoView* next = FlowTo.get();
  if (!next) return;
  StartSplit();
  SplitAt(Height());
  next->TakeFlowedText(splitRest_);
}

std::u16string TrvlCustomMemoView::DesignText() const {
  std::string source = DataSetName;
  if (const auto* ds = dynamic_cast<const TrvlDataSet*>(DataSet.get())) source = ds->UserName();
  return Utf8ToUtf16("[" + source + ".\"" + DataField + "\"]");
}

void TrvlCustomMemoView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  if (!DesignMode) ApplyTotalPages();
  const TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  const TrvlRectF framed = FramePixelRect(scaleX, scaleY, offsetX, offsetY);
  const TColor color = Color;
  if (Highlight.Active && Highlight.Color != clNone) Color = Highlight.Color;
  DrawBackground(*canvas, framed);
  {
    TrvlDrawTextLock lock;
    // The designer has no built size: it fits the text it shows.
    const double size = DesignMode && ShrinkToFit && !IsDataBound() ? FitFontSize() : 0;
    TrvlDrawText& layout = TrvlDrawText::Shared();
    PrepareLayout(layout, ViewTextRect(r, Frame, GapX, GapY, scaleX, scaleY), scaleX, scaleY, Height(), size);
    if (DesignMode && IsDataBound()) layout.SetText(DesignText());
    else layout.SetText(Memo);
    layout.ClearParaFlags(FirstParaBreak, LastParaBreak);
    if (Underlines) {
      const TrvlFont& font = Highlight.Active ? Highlight.Font : Font();
      layout.DrawUnderlines(*canvas, VAlign,
                            TrvlPenSpec{PixelWidth(1, scaleY), TrvlPenStyle::psSolid, static_cast<TColor>(font.Color())});
    }
    layout.DrawLines(*canvas, HAlign, VAlign);
  }
  DrawFrame(*canvas, framed, scaleX, scaleY);
  Color = color;
}
