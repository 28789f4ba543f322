/*
 * Implements the per-record cycle of views and text views. BeforePrint saves the template values a
 * run may change, FetchData replaces them with evaluated or data-bound text, Draw paints through
 * the rvlViewDraw helpers, and AfterPrint restores the saved values. Text views run highlight
 * conditions, suppression of repeated values, flowing, auto width and shrinking inside FetchData,
 * in a fixed order. Aligning a container's children wraps each view in an adapter so the generic
 * alignment routine can move and resize it. The report doubles as the evaluator; without one,
 * brackets are left as they are and expressions yield empty text.
 */
#include "rvlView.h"

#include "rvlCodePage.h"
#include "rvlRes.h"
#include "rvlViewDraw.h"
#include "rvs_exception.h"
#include "rvs_sysutils.h"
#include "rvs_unicode.h"

// ------------------------------------------------------------------ TrvlView

TrvlView::TrvlView(TrvlComponent* owner) : TrvlReportComponent(owner) { ComponentStyle |= csWholeDiff; }

// dynamic_cast yields null both when there is no report and when the report is not an evaluator,
// so every caller checks for null.
TrvlEvaluator* TrvlView::Evaluator() const { return dynamic_cast<TrvlEvaluator*>(Report()); }

// Saving the texts here lets AfterPrint undo FetchData's expansion, so the brackets are evaluated
// afresh on each record instead of once.
void TrvlView::BeforePrint() {
  TrvlReportComponent::BeforePrint();
  savedTagStr_ = TagStr;
  savedURL_ = URL;
}

void TrvlView::AfterPrint() {
  TrvlReportComponent::AfterPrint();
  TagStr = savedTagStr_;
  URL = savedURL_;
}

// Without an evaluator the text comes back unchanged. An expression that raises is replaced by
// empty text rather than stopping the run.
std::string TrvlView::ExpandBrackets(const std::string& text) const {
  TrvlEvaluator* ev = Evaluator();
  if (!ev) return text;
  return ReplaceBracketed(text, TrvlDelimiters{"[", "]"}, [ev](const std::string& e) {
    try {
      return ev->Calc(e).AsString();
    } catch (const Exception&) {
      return std::string();
    }
  });
}

void TrvlView::FetchData() {
  // The find checks skip the evaluator entirely for texts without "[".
  if (TagStr.find('[') != std::string::npos) TagStr = ExpandBrackets(TagStr);
  if (URL.find('[') != std::string::npos) URL = ExpandBrackets(URL);
}

TrvlRectF TrvlView::PixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const {
  return ViewPixelRect({AbsLeft(), AbsTop(), Width(), Height(), scaleX, scaleY, offsetX, offsetY}, Frame);
}

void TrvlView::DrawBackground(TrvlCanvas& canvas, const TrvlRectF& rect) const {
  DrawViewBackground(canvas, rect, Color, BrushStyle, Frame);
}

void TrvlView::DrawFrame(TrvlCanvas& canvas, const TrvlRectF& rect, double scaleX, double scaleY) const {
  DrawViewFrame(canvas, rect, Frame, scaleX, scaleY, Color);
}

void TrvlView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  // A null canvas draws nothing; the background goes first so the frame is painted over it.
  if (!canvas) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  DrawBackground(*canvas, r);
  DrawFrame(*canvas, r, scaleX, scaleY);
}

// The base operation of every container lives here, beside the views whose
// Align it applies; pages override it and call it for their own views.
void TrvlComponent::AlignChildren() { AlignViewChildren(*this); }

namespace {
// Adapter for the alignment routine: left is reported relative to the container but top as the
// absolute top, while both setters write the view's own relative position.
class ViewAlignable : public TrvlAlignable {
 public:
  explicit ViewAlignable(TrvlView& v) : v_(v) {}
  TrvlAlign AlignOf() const override { return v_.Align; }
  double AlignLeft() const override { return v_.Left(); }
  double AlignTop() const override { return v_.AbsTop(); }
  double AlignWidth() const override { return v_.Width(); }
  double AlignHeight() const override { return v_.Height(); }
  void SetAlignLeft(double x) override { v_.SetLeft(x); }
  void SetAlignTopRelative(double x) override { v_.SetTop(x); }
  void SetAlignWidth(double x) override { v_.SetWidth(x); }
  void SetAlignHeight(double x) override { v_.SetHeight(x); }

 private:
  TrvlView& v_;
};
}  // namespace

void AlignViewChildren(TrvlComponent& container) {
  // The views are all collected before any pointer is taken, because emplace_back may reallocate
  // and move the elements. Children that are not TrvlView are left out of alignment.
  std::vector<ViewAlignable> views;
  for (TrvlComponent* c : container.Objects())
    if (auto* v = dynamic_cast<TrvlView*>(c)) views.emplace_back(*v);
  std::vector<TrvlAlignable*> items;
  for (ViewAlignable& v : views) items.push_back(&v);
  AlignChildViews(items, container.Width(), container.Height());
}

// ------------------------------------------------------------ TrvlHighlight

TrvlHighlight::TrvlHighlight() { Font.SetColor(255); }

// A condition of only whitespace counts as none.
bool TrvlHighlight::Stored() const { return !Trim(Condition).empty(); }

// ------------------------------------------------------- TrvlCustomMemoView

TrvlCustomMemoView::TrvlCustomMemoView(TrvlComponent* owner) : TrvlStretcheable(owner) {
  // Text views write their own differences into built pages.
  ComponentStyle &= ~static_cast<uint32_t>(csWholeDiff);
}

// C++ % keeps the sign, so 450 becomes 90 but -90 stays -90.
void TrvlCustomMemoView::SetRotation(int degrees) { rotation_ = degrees % 360; }

void TrvlCustomMemoView::ApplyStyle(int64_t color, const TrvlFont& font, const TrvlPersistent* frame) {
  Color = static_cast<TColor>(color);
  SetFont(font);
  // The frame is copied only when `frame` is a TrvlFrame; a null or other object leaves the
  // current frame.
  if (const auto* f = dynamic_cast<const TrvlFrame*>(frame)) Frame.Assign(*f);
}

std::string TrvlCustomMemoView::Text() const {
  // An empty memo gives ""; two lines "a", "b" give "a\r\nb".
  std::u16string t;
  for (int i = 0; i < Memo.Count(); ++i) {
    if (i) t += u"\r\n";
    t += Memo.Strings(i);
  }
  return Utf16ToUtf8(t);
}

double TrvlCustomMemoView::VerticalExtras() const {
  double e = 2 * GapY;
  // The top and left sides add half of one less than the frame width, the bottom and right sides
  // half the full width, the same split ViewTextRect uses for its inset.
  if (Frame.Has(ftTop)) e += (Frame.Width() - 1) / 2;
  if (Frame.Has(ftBottom)) e += Frame.Width() / 2;
  if (Frame.DropShadow()) e += Frame.ShadowWidth();
  return e;
}

double TrvlCustomMemoView::HorizontalExtras() const {
  double e = 2 * GapX;
  if (Frame.Has(ftLeft)) e += (Frame.Width() - 1) / 2;
  if (Frame.Has(ftRight)) e += Frame.Width() / 2;
  if (Frame.DropShadow()) e += Frame.ShadowWidth();
  return e;
}

std::string TrvlCustomMemoView::AnsiText() const {
  // WideToAnsi takes UTF-16, so the UTF-8 text is converted back first.
  return WideToAnsi(Utf8ToUtf16(Text()), Font().Charset());
}

void TrvlCustomMemoView::SetText(const std::string& utf8) { Memo.SetText(Utf8ToUtf16(utf8)); }

// Records every field the run can change (text, expression switch, highlight, paragraph breaks,
// fitted size) so AfterPrint can restore the template.
void TrvlCustomMemoView::SaveRunState() {
  savedText_ = Memo.Text();
  savedAllowExpressions_ = AllowExpressions;
  savedHighlightActive_ = Highlight.Active;
  savedParaBreaks_[0] = FirstParaBreak;
  savedParaBreaks_[1] = LastParaBreak;
  savedFittedSize_ = FittedSize;
}

void TrvlCustomMemoView::BeforePrint() {
  TrvlStretcheable::BeforePrint();
  // When text has already flowed in, the state was saved before Memo was replaced; saving again
  // would store the flowed text as the template's.
  if (!flowSaved_) SaveRunState();
  printing_ = true;
}

void TrvlCustomMemoView::AfterPrint() {
  TrvlStretcheable::AfterPrint();
  Memo.SetText(savedText_);
  AllowExpressions = savedAllowExpressions_;
  Highlight.Active = savedHighlightActive_;
  FirstParaBreak = savedParaBreaks_[0];
  LastParaBreak = savedParaBreaks_[1];
  FittedSize = savedFittedSize_;
  // Clearing both flags makes the next run save the template afresh.
  printing_ = flowSaved_ = false;
}

void TrvlCustomMemoView::TakeFlowedText(std::u16string_view text) {
  // While printing, BeforePrint has already saved the state, so only a view receiving text outside
  // that window saves it here.
  if (!printing_ && !flowSaved_) {
    SaveRunState();
    flowSaved_ = true;
  }
  Memo.SetText(text);
  // Flowed text is printed literally; AfterPrint restores AllowExpressions.
  AllowExpressions = false;
}

std::string TrvlCustomMemoView::FormatValue(const Variant& value, const TrvlFormatData* format) const {
  return ::FormatValue(value, format ? *format : DisplayFormat.Data);
}

std::string TrvlCustomMemoView::EvaluateAndFormat(const std::string& expression) {
  TrvlEvaluator* ev = Evaluator();
  if (!ev) return {};
  // Without an evaluator the expression becomes empty text.
  return ::EvaluateAndFormat(expression, *ev, DisplayFormat.Data, HideZeros, &Value);
}

void TrvlCustomMemoView::FetchBoundData(TrvlEvaluator& ev) {
  TrvlFieldValue field;
  // When the field cannot be fetched, both Value and the text stay as they were.
  if (!ev.GetFieldValue(DataSet.get(), DataSetName, DataField, field)) return;
  if (field.IsBlob) {
    // Memo fields hold text in UTF-8 or, from older databases, the system code page.
    Value = Variant(IsValidUtf8(field.Blob) ? field.Blob : CodePageToUtf8(field.Blob, SystemCodePage()));
    SetText(Value.AsString());
    return;
  }
  // Other fields are formatted by DisplayFormat unless its kind is fkText, in which case the
  // field's own display text is used.
  Value = field.Value;
  std::string text = DisplayFormat.Data.Kind != fkText ? FormatValue(Value) : field.DisplayText;
  if (HideZeros && IsHiddenZero(Value)) text.clear();
  SetText(text);
}

void TrvlCustomMemoView::FetchExpressions() {
  // Delimiters that cannot be parsed disable expressions; the early return also spares resetting
  // Memo when no opening delimiter occurs.
  std::optional<TrvlDelimiters> d = SplitDelimiters(ExpressionDelimiters);
  if (!d) return;
  std::string text = Utf16ToUtf8(Memo.Text());
  if (text.find(d->Open) == std::string::npos) return;
  Memo.SetText(Utf8ToUtf16(
      ReplaceBracketed(text, *d, [this](const std::string& e) { return EvaluateAndFormat(e); })));
}

void TrvlCustomMemoView::ApplyHighlight(TrvlEvaluator* ev) {
  // Resetting first means a blank, failing or non-evaluable condition always leaves the highlight
  // off.
  Highlight.Active = false;
  if (!ev || Trim(Highlight.Condition).empty()) return;
  try {
    Highlight.Active = ev->Calc(Highlight.Condition).AsBoolean();
  } catch (const Exception&) {
    Highlight.Active = false;
  }
}

void TrvlCustomMemoView::ApplySuppressRepeated() {
  if (!SuppressRepeated) return;
  std::string text = Text();
  // previousText_ keeps the last text actually printed, so "A", "A", "A", "B" prints "A", "", "",
  // "B".
  if (previousText_.IsString() && previousText_.AsString() == text) SetText("");
  else previousText_ = Variant(text);
}

void TrvlCustomMemoView::FetchData() {
  TrvlStretcheable::FetchData();
  TrvlEvaluator* ev = Evaluator();
  // Bound data takes precedence over expressions. The later steps run in this order so that
  // flowing, auto width and finally shrinking all measure the text as the earlier steps left it.
  if (IsDataBound()) {
    if (ev) FetchBoundData(*ev);
  } else if (AllowExpressions) {
    FetchExpressions();
  }
  if (ev) ev->NoteValue(*this, Value);
  ApplyHighlight(ev);
  ApplySuppressRepeated();
  ApplyFlowTo();
  ApplyAutoWidth();
  ApplyShrinkToFit();
}

void TrvlCustomMemoView::ApplyTotalPages() {
  // The text is reset only when substituting the totals changed it.
  if (!AllowExpressions) return;
  std::string text = Text();
  std::string applied = ApplyTotalPagesText(text, TotalPages, CopyName);
  if (applied != text) SetText(applied);
}

// The description text comes from the resources under the key "obSysText".
std::string TrvlSysMemoView::ClassDescription() const { return TrvlResources::Instance().Get("obSysText"); }
