#pragma once
// The printable objects placed on bands and pages. TrvlView holds what all
// views share (alignment, shifting, frame, background, data binding, tag and
// hyperlink texts) and the operations the engine calls for every record:
// BeforePrint, FetchData, Draw, AfterPrint. AfterPrint puts back everything
// the run changed, so the template is the same after a run as before.
#include <string>

#include "rvlAlign.h"
#include "rvlBracketed.h"
#include "rvlCanvas.h"
#include "rvlClass.h"
#include "rvlDisplayFormat.h"
#include "rvlEvaluator.h"
#include "rvlFrame.h"
#include "rvlStyles.h"
#include "rvlUnicodeUtils.h"

enum TrvlShiftMode { smDontShift, smAlways, smWhenOverlapped };
enum TrvlStretchMode { smDontStretch, smActualHeight, smMaxHeight };

class TrvlView : public TrvlReportComponent {
 public:
  explicit TrvlView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlView"; }

  // --- published
  TrvlAlign Align = baNone;
  bool Printable = true;
  int ShiftMode = smAlways;
  std::string OnAfterData, OnAfterPrint, OnBeforePrint, OnPreviewClick, OnPreviewDblClick;
  std::string Hint;
  bool ShowHint = false;
  // --- published by the subclasses that use them
  int BrushStyle = 0;  // solid; 2 and above are hatches
  TColor Color = clNone;
  TrvlFrame Frame;
  int Cursor = 0;
  std::string TagStr, URL;
  TrvlRef<TrvlComponent> DataSet;
  std::string DataSetName, DataField;

  // Bound to a field: a field name and a data source (object or name).
  bool IsDataBound() const { return !DataField.empty() && (DataSet || !DataSetName.empty()); }

  void BeforePrint() override;
  // Replaces the bracketed expressions of TagStr and URL by their values.
  void FetchData() override;
  void AfterPrint() override;
  // Background, then the frame.
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;

 protected:
  // The report's evaluator, or null outside a report.
  TrvlEvaluator* Evaluator() const;
  // Device rectangle of the view (after a drop shadow's share).
  TrvlRectF PixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const;
  // Where the background and the frame go; the view's own rectangle unless a
  // kind of view draws its frame elsewhere.
  virtual TrvlRectF FramePixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const {
    return PixelRect(scaleX, scaleY, offsetX, offsetY);
  }
  void DrawBackground(TrvlCanvas& canvas, const TrvlRectF& rect) const;
  void DrawFrame(TrvlCanvas& canvas, const TrvlRectF& rect, double scaleX, double scaleY) const;
  // `text` with every "[...]" replaced by the value's text.
  std::string ExpandBrackets(const std::string& text) const;

 private:
  std::string savedTagStr_, savedURL_;
};

// Applies Align of the views among `container`'s children; this is what
// TrvlComponent::AlignChildren does for every container.
void AlignViewChildren(TrvlComponent& container);

class TrvlStretcheable : public TrvlView {
 public:
  using TrvlView::TrvlView;
  std::string_view ClassName() const override { return "TrvlStretcheable"; }
  int StretchMode = smDontStretch;

  virtual double CalcHeight() { return Height(); }
  virtual double CalcWidth() { return 0; }
  // Splitting over pages: StartSplit keeps the whole content as remainder;
  // SplitAt keeps in the view what fits into `height`, keeps the rest as the
  // new remainder and answers the height left unused at the bottom: `height`
  // itself when nothing fitted, never 0 when something did.
  virtual void StartSplit() {}
  virtual double SplitAt(double /*height*/) { return 0; }
};

// Attributes Highlight.<name>: a font and colour used while Condition holds.
class TrvlDrawText;

class TrvlHighlight : public TrvlPersistent {
 public:
  TrvlHighlight();
  std::string_view ClassName() const override { return "TrvlHighlight"; }
  bool Active = false;
  TrvlFont Font;
  TColor Color = clNone;
  std::string Condition;
  // Stored only with a condition.
  bool Stored() const;
};

// Attributes DisplayFormat.<name>.
class TrvlFormat : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlFormat"; }
  TrvlFormatData Data;
};

enum TrvlHAlign { haLeft, haRight, haCenter, haBlock };
enum TrvlVAlign { vaTop, vaBottom, vaCenter };

// Text views.
class TrvlCustomMemoView : public TrvlStretcheable, public TrvlStyledView {
 public:
  // A named style of the report's styles gives the view its colour, font and frame.
  std::string StyleName() const override { return Style; }
  void SetStyleName(const std::string& name) override { Style = name; }
  void ApplyStyle(int64_t color, const TrvlFont& font, const TrvlPersistent* frame) override;
  explicit TrvlCustomMemoView(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlCustomMemoView"; }

  // --- published
  bool FirstParaBreak = false, LastParaBreak = false;
  bool AutoWidth = false, AllowExpressions = true, AllowHTMLTags = false;
  double CharSpacing = 0;
  bool Clipped = true;
  TrvlFormat DisplayFormat;
  std::string ExpressionDelimiters = "[,]";
  TrvlRef<TrvlCustomMemoView> FlowTo;
  double GapX = 2, GapY = 1;
  int HAlign = haLeft;
  bool HideZeros = false;
  TrvlHighlight Highlight;
  double LineSpacing = 2;
  TWideStrings Memo;
  double ParagraphGap = 0;
  int Rotation() const { return rotation_; }
  void SetRotation(int degrees);  // kept modulo 360
  bool RTLReading = false;
  std::string Style;
  bool SuppressRepeated = false, Underlines = false, UseDefaultCharset = false;
  bool WordBreak = false, WordWrap = true, Wysiwyg = true;
  int VAlign = vaTop;
  // A text that does not fit its box (too wide without word wrap, too tall
  // with it) is drawn smaller, in half-point steps down to MinFontSize.
  bool ShrinkToFit = false;
  double MinFontSize = 8;
  // The size a built text was fitted to (points); 0: the font's own. Chosen
  // when the text gets its data and kept with the built page, so a saved
  // page draws at the same size whatever fonts the reader has.
  double FittedSize = 0;

  // --- run-time state (not stored)
  Variant Value = Variant::Null();
  int TotalPages = 0;
  std::string CopyName;  // the engine's text for "[CopyName#]"

  TWideStrings* MemoLines() override { return &Memo; }
  // The lines as UTF-8 joined by CR LF (no final line break).
  std::string Text() const;
  void SetText(const std::string& utf8);
  // The text in the code page of the font's charset (the bytes a legacy
  // device or export wants).
  std::string AnsiText() const;

  void BeforePrint() override;
  void FetchData() override;
  void AfterPrint() override;
  // Background, underlines, the text and the frame.
  void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) override;
  std::string PlainText() const override { return Text(); }

  // Measuring and splitting through the text layout (rvlMemoLayout.cpp).
  double CalcHeight() override;
  double CalcWidth() override;
  // With AutoWidth: the width becomes CalcWidth.
  void ApplyAutoWidth();
  // With ShrinkToFit: the largest size in half-point steps from the font's
  // size down to MinFontSize at which the text fits the box (MinFontSize when
  // none does); 0 when the font's own size fits or shrinking does not apply.
  double FitFontSize();
  // With ShrinkToFit: FittedSize = FitFontSize().
  void ApplyShrinkToFit() {
    if (ShrinkToFit) FittedSize = FitFontSize();
  }
  void StartSplit() override;
  double SplitAt(double height) override;
  // The remainder of a split (what SplitAt did not keep).
  const std::u16string& SplitRest() const { return splitRest_; }
  // The rest of a text that did not fit into the view flowing into this one:
  // printed as it is, without evaluating expressions. A view that has not
  // remembered its own text for the run yet does so first, so AfterPrint
  // still puts back the template's text.
  void TakeFlowedText(std::u16string_view text);

  // What the frame, gaps and shadow add to the text's height and width when
  // the text layout measures the view.
  double VerticalExtras() const;
  double HorizontalExtras() const;

  // One expression with an optional format suffix, as text.
  std::string EvaluateAndFormat(const std::string& expression);
  std::string FormatValue(const Variant& value, const TrvlFormatData* format = nullptr) const;
  // Forgets the value printed last (SuppressRepeated starts afresh).
  void ResetRepeated() { previousText_ = Variant::Null(); }
  // The engine's last pass: total pages and copy name.
  void ApplyTotalPages();

 protected:
  // A fixed distance between the tops of text lines (pixels), whatever the
  // font's height; 0: the font's height and LineSpacing.
  virtual double FixedLineHeight() const { return 0; }

 private:
  void FetchBoundData(TrvlEvaluator& ev);
  void FetchExpressions();
  void ApplyHighlight(TrvlEvaluator* ev);
  void ApplySuppressRepeated();
  void ApplyFlowTo();
  void SaveRunState();
  // Sets up the text layout with this view's font (the highlight's while it
  // is active) at `size` points (0: FittedSize, else the font's), options,
  // spacing and rectangles.
  void PrepareLayout(TrvlDrawText& layout, const TrvlRectF& output, double scaleX, double scaleY,
                     double height, double size = 0) const;
  // The text rectangle at scale 1 and origin 0 for a view `height` high;
  // 10000 wide with AutoWidth.
  TrvlRectF LayoutRect(double height) const;
  // What the designer shows for a view bound to a data field.
  std::u16string DesignText() const;

  int rotation_ = 0;
  std::u16string savedText_;
  bool savedAllowExpressions_ = true;
  bool savedHighlightActive_ = false;
  bool savedParaBreaks_[2] = {false, false};
  double savedFittedSize_ = 0;
  bool printing_ = false;     // between BeforePrint and AfterPrint
  bool flowSaved_ = false;    // the run state was remembered when text flowed in
  Variant previousText_ = Variant::Null();
  std::u16string splitRest_;
  bool splitContinues_ = false;  // the last split cut a paragraph
};

class TrvlMemoView : public TrvlCustomMemoView {
 public:
  using TrvlCustomMemoView::TrvlCustomMemoView;
  std::string_view ClassName() const override { return "TrvlMemoView"; }
};

// System texts (page numbers, dates): a memo with fewer properties.
class TrvlSysMemoView : public TrvlCustomMemoView {
 public:
  using TrvlCustomMemoView::TrvlCustomMemoView;
  std::string_view ClassName() const override { return "TrvlSysMemoView"; }
  std::string ClassDescription() const override;
};
