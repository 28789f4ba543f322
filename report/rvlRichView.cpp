// Rich-text views: content as RTF bytes, read into a document for
// substituting expressions, measuring, splitting and drawing. The bytes are
// kept exactly as stored unless something in them was replaced.
#include <cmath>

#include "rvlDrawText.h"
#include "rvlRes.h"
#include "rvlRichLayout.h"
#include "rvlViews.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"

namespace {

// One layout for all rich views, used under the text layout's lock, so the
// measured advances stay cached from view to view.
TrvlRichLayout& SharedLayout() {
  static TrvlRichLayout layout;
  return layout;
}

}  // namespace

std::string TrvlRichView::ClassDescription() const { return TrvlResources::Instance().Get("obRich"); }

void TrvlRichView::WritePropData(TrvlPropDataWriter& writer) const {
  if (RichText.empty()) return;
  writer.Record("RichEdit");
  writer.WriteBinary(RichText);
}

// Returns false for any other name or for a non-binary value. Accepted bytes are stored as they
// are, and Document() parses them on its next call unless they equal the bytes it last parsed.
bool TrvlRichView::ReadPropData(const std::string& name, const TrvlPropValue& value) {
  if (name != "RichEdit" || value.type != TrvlPropValue::vaBinary) return false;
  RichText = value.bytes;
  return true;
}

const TrvlRichDocument& TrvlRichView::Document() const {
  // The cache is keyed on the bytes themselves, so any change to RichText causes one reparse. Read
  // errors reach the report's error list only on that reparse, each prefixed with the view's name.
  if (parsed_ && parsedFrom_ == RichText) return doc_;
  std::vector<std::string> errors;
  doc_.Read(RichText, &errors);
  parsedFrom_ = RichText;
  parsed_ = true;
  TrvlComponent* report = const_cast<TrvlRichView*>(this)->Report();
  if (TrvsErrorList* list = report ? report->ErrorList() : nullptr)
    for (const std::string& e : errors) list->Add(Name() + ": " + e);
  return doc_;
}

double TrvlRichView::TextWidth() const {
  // Measures at scale 1 and offset 0, so the width is in the view's own units whatever zoom Draw
  // later uses. The frame and GapX/GapY are taken off before layout wraps the lines.
  TrvlRectF r = ViewPixelRect({0, 0, Width(), Height(), 1, 1, 0, 0}, Frame);
  return ViewTextRect(r, Frame, GapX, GapY, 1, 1).Width();
}

// Space the layout height does not include: the gap above and below, the frame width split between
// the top edge ((w-1)/2) and the bottom edge (w/2), and the shadow when there is one.
double TrvlRichView::VerticalExtras() const {
  double e = 2 * GapY;
  if (Frame.Has(ftTop)) e += (Frame.Width() - 1) / 2;
  if (Frame.Has(ftBottom)) e += Frame.Width() / 2;
  if (Frame.DropShadow()) e += Frame.ShadowWidth();
  return e;
}

void TrvlRichView::SaveRunState() {
  savedRich_ = RichText;
  savedAllowExpressions_ = AllowExpressions;
}

void TrvlRichView::BeforePrint() {
  TrvlStretcheable::BeforePrint();
  // When TakeFlowedText ran before printing began, flowSaved_ is set and the template values are
  // already kept; saving again would keep the flowed text instead.
  if (!flowSaved_) SaveRunState();
  printing_ = true;
}

// Restores the text and AllowExpressions as they were before substitution and flowing, and clears
// both flags so the next run saves afresh.
void TrvlRichView::AfterPrint() {
  TrvlStretcheable::AfterPrint();
  RichText = savedRich_;
  AllowExpressions = savedAllowExpressions_;
  printing_ = flowSaved_ = false;
}

// Flowed text is taken as finished, so expression evaluation is turned off for it. Outside
// printing, the template values are saved once, before the first overwrite.
void TrvlRichView::TakeFlowedText(std::string rtf) {
  if (!printing_ && !flowSaved_) {
    SaveRunState();
    flowSaved_ = true;
  }
  RichText = std::move(rtf);
  AllowExpressions = false;
}

void TrvlRichView::FetchData() {
  TrvlStretcheable::FetchData();
  TrvlEvaluator* ev = Evaluator();
  TrvlFieldValue field;
  if (IsDataBound() && ev && ev->GetFieldValue(DataSet.get(), DataSetName, DataField, field))
    RichText = field.IsBlob ? field.Blob : field.Value.AsString();
  std::optional<TrvlDelimiters> d = SplitDelimiters(ExpressionDelimiters);
  if (AllowExpressions && d) {
    // Substitution works on a copy, so when nothing is replaced both RichText and the cached
    // document stay as they were.
    TrvlRichDocument doc = Document();
    std::vector<std::string> errors;
    auto evaluate = [ev](const std::string& e) {
      if (!ev) return std::string();
      try {
        return ev->Calc(e).AsString();
      } catch (const Exception&) {
        return std::string();  // the report's evaluation has noted the error
      }
    };
    // Only when something was replaced are the bytes rewritten. The new document becomes the cache
    // directly, and parsedFrom_ is updated so Document() does not read the written bytes back;
    // parsed_ was already set by the Document() call above.
    if (SubstituteExpressions(doc, d->Open, d->Close, evaluate, &errors)) {
      RichText = doc.Write();
      doc_ = std::move(doc);
      parsedFrom_ = RichText;
      TrvlComponent* report = Report();
      if (TrvsErrorList* list = report ? report->ErrorList() : nullptr)
        for (const std::string& e : errors) list->Add(Name() + ": " + e);
    }
  }
  if (TrvlRichView* next = FlowTo.get()) {
    // Splits at this view's own height. The lines that fit stay in RichText, and the rest replaces
    // the next view's text.
    StartSplit();
    SplitAt(Height());
    next->TakeFlowedText(splitRest_);
  }
}

double TrvlRichView::CalcHeight() {
  TrvlDrawTextLock lock;
  TrvlRichLayout& layout = SharedLayout();
  layout.Layout(Document(), TextWidth());
  return std::round(layout.Height() + VerticalExtras());
}

void TrvlRichView::StartSplit() { splitRest_ = RichText; }

double TrvlRichView::SplitAt(double height) {
  TrvlDrawTextLock lock;
  TrvlRichDocument doc;
  std::vector<std::string> errors;
  doc.Read(splitRest_, &errors);
  TrvlRichLayout& layout = SharedLayout();
  layout.Layout(doc, TextWidth());
  TrvlRectF r = ViewPixelRect({0, 0, Width(), height, 1, 1, 0, 0}, Frame);
  const double room = ViewTextRect(r, Frame, GapX, GapY, 1, 1).Height();
  const int fit = layout.LinesWithin(room);
  // Not even one line fits: this view shows nothing, splitRest_ keeps everything, and the whole
  // height counts as unused.
  if (fit == 0 && layout.LineCount() > 0) {
    RichText.clear();  // nothing fits here; the whole rest waits
    return height;
  }
  // Also taken when there are no lines at all, since fit and LineCount() are then both 0.
  if (fit == layout.LineCount()) {
    RichText = std::move(splitRest_);  // everything fits: the bytes as they were
    splitRest_.clear();
    const double unused = room - layout.Height();
    return unused > 0 ? unused : 0.0001;
  }
  const size_t cut = layout.LineStart(fit);
  RichText = doc.Slice(0, cut).Write();
  splitRest_ = doc.Slice(cut, doc.Size()).Write();
  const double unused = room - layout.LineBottom(fit - 1);
  return unused > 0 ? unused : 0.0001;
}

void TrvlRichView::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  DrawBackground(*canvas, r);
  {
    TrvlDrawTextLock lock;
    TrvlRichLayout& layout = SharedLayout();
    layout.Layout(Document(), TextWidth());
    layout.Draw(*canvas, ViewTextRect(r, Frame, GapX, GapY, scaleX, scaleY), scaleX, scaleY);
  }
  DrawFrame(*canvas, r, scaleX, scaleY);
}
