/*
 * Implements the report, data and dialog pages and registers their properties with the class
 * registry. A report page keeps its paper in millimetres along with orientation, margins and
 * columns, and every change to the paper ends in UpdateDimensions, which lets FitPaper adjust the
 * millimetres and then derives the pixel Width and Height. The background colour, frame and
 * picture belong to an internal picture view that is resized to the printable area before each
 * draw. A dialog page shows through a window made by the window layer, and the showing_ flag
 * refuses a second nested showing. The registration helpers clamp int64 values before narrowing
 * them, so that out-of-range input stays out of range.
 */
#include "rvlPage.h"

#include <algorithm>
#include <cmath>

#include "rvlBand.h"
#include "rvlClassBuilder.h"
#include "rvlReport.h"
#include "rvlRes.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {

// Very large values have no decimals left to round (and would overflow).
double Round8(double v) {
  // For example 210.123456789 gives 210.12345679; if v * 1e8 overflows, r is not finite and v is
  // returned as it is.
  double r = std::round(v * 1e8) / 1e8;
  return std::isfinite(r) ? r : v;
}

// Lists of strings are read and written as their text: each line followed by
// a line break.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // For example {"a","b"} gives "a\r\nb\r\n", and an empty list gives an empty string.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Accepts CR, LF or CRLF as a break, and a trailing break adds no empty last line: "a\n\nb" gives
// {"a","","b"} and "a\r\n" gives {"a"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // A CR followed by LF counts as a single break.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------
// TrvlReportPage

TrvlReportPage::TrvlReportPage(TrvlComponent* owner)
    : TrvlPage(owner), background_(std::make_unique<TrvlPictureView>()) {
  // The background starts with no colour, and its picture is stretched over the printable area.
  background_->Color = clNone;
  background_->KeepAspectRatio = false;
  // Gives the new page the pixel size of its default 210 x 297 mm paper.
  UpdateDimensions();
}

TrvlReportPage::~TrvlReportPage() = default;

TColor TrvlReportPage::Color() const { return background_->Color; }
void TrvlReportPage::SetColor(TColor color) { background_->Color = color; }
TrvlFrame& TrvlReportPage::Frame() { return background_->Frame; }
TrvlPictureHolder& TrvlReportPage::BackPicture() { return background_->Picture; }

void TrvlReportPage::DrawBackground(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX,
                                    double offsetY) {
  // The bounds are refreshed even when nothing is drawn, so the background follows margin changes.
  background_->SetBounds(0, 0, PrintableWidth(), PrintableHeight());
  if (!canvas || !BackPictureVisible || (Printing && !BackPicturePrintable)) return;
  // The offset moves by the left and top margins, converted to pixels and scaled.
  background_->Draw(canvas, scaleX, scaleY, offsetX + scaleX * LeftMargin * rv01cm,
                    offsetY + scaleY * TopMargin * rv01cm);
}

std::string TrvlReportPage::ClassDescription() const { return TrvlResources::Instance().Get("obRepPage"); }

void TrvlReportPage::UpdateDimensions() {
  // FitPaper may change the millimetres first; for example 210 x 297 mm then gives 794 x 1123
  // pixels.
  FitPaper(paperWidth_, paperHeight_);
  SetWidth(std::round(paperWidth_ * rv01cm));
  SetHeight(std::round(paperHeight_ * rv01cm));
}

void TrvlReportPage::SetOrientation(TrvlPrinterOrientation orientation) {
  // Returning early on the same orientation keeps the margins from being turned a second time.
  if (orientation == orientation_) return;
  orientation_ = orientation;
  std::swap(paperWidth_, paperHeight_);
  // The margins turn with the paper: a quarter turn one way to landscape,
  // back the other way to portrait.
  double l = LeftMargin, r = RightMargin, t = TopMargin, b = BottomMargin;
  if (orientation == poLandscape) {
    // For example portrait L10 R20 T30 B40 becomes landscape L30 R40 T20 B10, and the portrait
    // branch turns it back to L10 R20 T30 B40.
    LeftMargin = t, RightMargin = b, TopMargin = r, BottomMargin = l;
  } else {
    LeftMargin = b, RightMargin = t, TopMargin = l, BottomMargin = r;
  }
  UpdateDimensions();
}

void TrvlReportPage::SetPaperWidth(double mm) {
  // NaN, infinite or negative values change nothing, not even the paper code.
  if (!std::isfinite(mm) || mm < 0) return;
  paperWidth_ = Round8(mm);
  paperSize_ = kCustomPaper;
  UpdateDimensions();
}

void TrvlReportPage::SetPaperHeight(double mm) {
  if (!std::isfinite(mm) || mm < 0) return;
  paperHeight_ = Round8(mm);
  paperSize_ = kCustomPaper;
  UpdateDimensions();
}

void TrvlReportPage::SetPaperSize(int code) {
  double w = 0, h = 0;
  // Table sizes are portrait and are swapped for a landscape page; codes at or above kCustomPaper
  // are never looked up.
  if (code < kCustomPaper && GetPaperDimensions(code, w, h)) {
    if (orientation_ == poLandscape) std::swap(w, h);
    paperWidth_ = w;
    paperHeight_ = h;
    paperSize_ = code;
  } else {
    // Unknown codes keep the size the template stored, as a custom paper.
    paperSize_ = kCustomPaper;
  }
  UpdateDimensions();
}

void TrvlReportPage::SetSizeAndDimensions(int code, double width, double height) {
  // The code is stored without a check, while an invalid width or height keeps the previous value.
  paperSize_ = code;
  if (std::isfinite(width) && width >= 0) paperWidth_ = Round8(width);
  if (std::isfinite(height) && height >= 0) paperHeight_ = Round8(height);
  UpdateDimensions();
}

void TrvlReportPage::SetColumns(int n) {
  // An out-of-range count leaves both the count and the positions as they were.
  if (n < 0 || n > kMaxColumns) return;
  columns_ = n;
  ColumnPositions.clear();
  if (n == 0) return;
  // In millimetres: a 210 mm paper with 10 mm margins and n = 2 gives 95 mm columns with left
  // edges 0 and 95. Margins wider than the paper give a width of 0.
  ColumnWidth = std::max(0.0, paperWidth_ - LeftMargin - RightMargin) / n;
  for (int i = 0; i < n; ++i) ColumnPositions.push_back(FloatToText(i * ColumnWidth));
}

void TrvlReportPage::SetDefaults() {
  // The margins are set before the paper, and UpdateDimensions runs last.
  LeftMargin = RightMargin = TopMargin = BottomMargin = 10;
  // The current printer's default paper; A4 portrait when there is none.
  TrvlPaperChoice paper = DefaultPaper();
  paperSize_ = paper.Paper;
  paperWidth_ = paper.Width;
  paperHeight_ = paper.Height;
  orientation_ = paper.Orientation;
  UpdateDimensions();
}

TrvlBand* TrvlReportPage::FindBand(std::string_view className) const {
  // The first match in Objects() order wins.
  for (TrvlComponent* c : Objects())
    if (auto* band = dynamic_cast<TrvlBand*>(c); band && band->InheritsFrom(className)) return band;
  return nullptr;
}

double TrvlReportPage::PrintableWidth() const {
  // For example 210 - 10 - 10 = 190 mm, which is about 718.1 pixels; the result is not rounded
  // here.
  return std::max(0.0, (paperWidth_ - LeftMargin - RightMargin) * rv01cm);
}

double TrvlReportPage::PrintableHeight() const {
  return std::max(0.0, (paperHeight_ - TopMargin - BottomMargin) * rv01cm);
}

void TrvlReportPage::AlignChildren() {
  double width = PrintableWidth(), height = PrintableHeight();
  // The page takes the printable size while its children align, and UpdateDimensions at the end
  // brings it back to the paper size.
  SetWidth(width);
  SetHeight(height);
  AlignViewChildren(*this);  // the page's own views
  for (TrvlComponent* c : Objects()) {
    auto* band = dynamic_cast<TrvlBand*>(c);
    if (!band) continue;
    int kind = band->BandNumber();
    // Bands stay full width unless the page has at least two columns and the band is not a page
    // header or footer, report title, report summary or bkNone.
    bool fullWidth = columns_ < 2 || kind == bkNone || kind == bkReportSummary || kind == bkPageHeader ||
                     kind == bkPageFooter || kind == bkReportTitle;
    // Vertical bands stretch to the height left below their top; other bands take the width left
    // right of their Left, or one column width converted to pixels.
    if (band->Vertical)
      band->SetHeight(std::max(0.0, height - band->Top()));
    else if (fullWidth)
      band->SetWidth(std::max(0.0, width - band->Left()));
    else
      band->SetWidth(std::max(0.0, ColumnWidth * rv01cm));
    // The band aligns its own views only after its size has been set.
    band->AlignChildren();
  }
  UpdateDimensions();
}

// ---------------------------------------------------------------------------
// Data and dialog pages

TrvlDataPage::TrvlDataPage(TrvlComponent* owner) : TrvlPage(owner) { SetBounds(0, 0, 1000, 1000); }

std::string TrvlDataPage::ClassDescription() const { return TrvlResources::Instance().Get("obDataPage"); }

TrvlDialogPage::TrvlDialogPage(TrvlComponent* owner) : TrvlPage(owner) {
  // Dialog pages start with an 8-point Tahoma font.
  Font().SetName("Tahoma");
  Font().SetSize(8);
}

TrvlDialogPage::~TrvlDialogPage() = default;

std::string TrvlDialogPage::ClassDescription() const { return TrvlResources::Instance().Get("obDlgPage"); }

int TrvlDialogPage::ShowModal() {
  // Showing the page again while it is shown throws, with the first "%s" of the message replaced
  // by the page's name.
  if (showing_) {
    std::string message = TrvlResources::Instance().Get("dlgAlreadyShown");
    if (size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, Name());
    throw Exception(message);
  }
  modalResult_ = 0;
  // The window is made once and kept; it stays null when there is no window layer.
  if (!window_)
    if (TrvlReportWindows* windows = ReportWindows()) window_ = windows->CreateDialogWindow(*this);
  // With no window, the result is 1 and nothing is shown.
  if (!window_) return modalResult_ = 1;
  showing_ = true;
  // Reset clears showing_ when the call returns and also when the window's ShowModal throws.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{showing_};
  return modalResult_ = window_->ShowModal();
}

void TrvlDialogPage::SetModalResult(int result) {
  modalResult_ = result;
  // A result of 0 is only stored, and closing happens only during a showing.
  if (showing_ && window_ && result != 0) window_->Close(result);
}

void TrvlDialogPage::DestroyWindow() {
  // The window is kept while the page is shown, so it cannot be destroyed during a modal showing.
  if (!showing_) window_.reset();
}

// ---------------------------------------------------------------------------
// Registration

namespace {

// GetLines and PutLines expose a vector<string> member as a text property through JoinLines and
// SplitLines.
template <class C>
auto GetLines(std::vector<std::string> C::*field) {
  return [field](const C& c) { return JoinLines(c.*field); };
}
template <class C>
auto PutLines(std::vector<std::string> C::*field) {
  return [field](C& c, const std::string& text) { c.*field = SplitLines(text); };
}

void RegisterPageBase(TrvlClassRegistry& r) {
  // TrvlPage is registered before the classes that give it as their parent.
  TrvlClassBuilder<TrvlPage> p(r.Register("TrvlPage", "TrvlComponent"));
  p.Object("Font", "TFont", [](TrvlPage& c) -> TrvlPersistent& { return c.Font(); });
  p.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
}

using Page = TrvlReportPage;

void RegisterPaper(TrvlClassBuilder<Page>& p, const TrvlEnumInfo& orientations) {
  // Any value other than poLandscape is read as portrait.
  p.Enum("Orientation", orientations, &Page::Orientation,
         [](Page& c, int64_t v) { c.SetOrientation(v == poLandscape ? poLandscape : poPortrait); })
      .Default(poPortrait);
  p.Float("PaperWidth", &Page::PaperWidth, &Page::SetPaperWidth);
  p.Float("PaperHeight", &Page::PaperHeight, &Page::SetPaperHeight);
  // Always written: PaperWidth and PaperHeight, read before it, make the
  // paper custom, so an unwritten 9 would turn every A4 page custom on load.
  p.Integer("PaperSize", &Page::PaperSize, [](Page& c, int64_t v) {
    // Clamping before the cast keeps a huge int64 from wrapping to a different int.
    c.SetPaperSize(static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  });
  p.Float("LeftMargin", Get(&Page::LeftMargin), Put(&Page::LeftMargin));
  p.Float("RightMargin", Get(&Page::RightMargin), Put(&Page::RightMargin));
  p.Float("TopMargin", Get(&Page::TopMargin), Put(&Page::TopMargin));
  p.Float("BottomMargin", Get(&Page::BottomMargin), Put(&Page::BottomMargin));
  p.Boolean("MirrorMargins", Get(&Page::MirrorMargins), Put(&Page::MirrorMargins)).Default(0);
  p.Integer("Columns", &Page::Columns, [](Page& c, int64_t v) {
     // The clamp range reaches one past each limit, so out-of-range values stay invalid after
     // narrowing and SetColumns ignores them instead of taking a wrapped count.
     c.SetColumns(static_cast<int>(std::clamp<int64_t>(v, -1, Page::kMaxColumns + 1)));
   }).Default(0);
  // Registered after Columns, so the stored width and positions replace the ones SetColumns
  // computed.
  p.Float("ColumnWidth", Get(&Page::ColumnWidth), Put(&Page::ColumnWidth));
  p.Strings("ColumnPositions", GetLines(&Page::ColumnPositions), PutLines(&Page::ColumnPositions));
}

void RegisterPrinting(TrvlClassBuilder<Page>& p, const TrvlEnumInfo& duplexModes) {
  p.Integer("Bin", Get(&Page::Bin), Put(&Page::Bin)).Default(7);
  p.Integer("BinOtherPages", Get(&Page::BinOtherPages), Put(&Page::BinOtherPages)).Default(7);
  p.Object("BackPicture", "TPicture", [](Page& c) -> TrvlPersistent& { return c.BackPicture(); });
  p.Boolean("BackPictureVisible", Get(&Page::BackPictureVisible), Put(&Page::BackPictureVisible)).Default(1);
  p.Boolean("BackPicturePrintable", Get(&Page::BackPicturePrintable), Put(&Page::BackPicturePrintable)).Default(1);
  p.Integer("PageCount", &Page::PageCount, [](Page& c, int64_t v) {
     // SetPageCount ignores values below 1, so a stored 0 keeps the current count.
     c.SetPageCount(static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)));
   }).Default(1);
  p.Color("Color", &Page::Color, [](Page& c, int64_t v) { c.SetColor(static_cast<TColor>(v)); })
      .Default(clTransparent);
  p.Reference<TrvlDataSet>("DataSet", "TrvlDataSet", &Page::DataSet,
                           [](Page& c, TrvlDataSet* v) { c.SetDataSet(v); });
  p.String("DataSetName", &Page::DataSetName, &Page::SetDataSetName);
  p.Enum("Duplex", duplexModes, [](const Page& c) { return static_cast<int64_t>(c.Duplex); },
         [](Page& c, int64_t v) { c.Duplex = v >= dmNone && v <= dmSimplex ? static_cast<TrvlDuplexMode>(v) : dmNone; })
      .Default(dmNone);
  p.Object("Frame", "TrvlFrame", [](Page& c) -> TrvlPersistent& { return c.Frame(); });
  p.Boolean("EndlessHeight", Get(&Page::EndlessHeight), Put(&Page::EndlessHeight)).Default(0);
  p.Boolean("EndlessWidth", Get(&Page::EndlessWidth), Put(&Page::EndlessWidth)).Default(0);
  p.Boolean("LargeDesignHeight", Get(&Page::LargeDesignHeight), Put(&Page::LargeDesignHeight)).Default(0);
  p.String("OutlineText", Get(&Page::OutlineText), Put(&Page::OutlineText));
  p.Boolean("PrintIfEmpty", Get(&Page::PrintIfEmpty), Put(&Page::PrintIfEmpty)).Default(1);
  p.Boolean("PrintOnPreviousPage", Get(&Page::PrintOnPreviousPage), Put(&Page::PrintOnPreviousPage)).Default(0);
  p.Boolean("ResetPageNumbers", Get(&Page::ResetPageNumbers), Put(&Page::ResetPageNumbers)).Default(0);
  p.Boolean("TitleBeforeHeader", Get(&Page::TitleBeforeHeader), Put(&Page::TitleBeforeHeader)).Default(1);
  p.Strings("HGuides", GetLines(&Page::HGuides), PutLines(&Page::HGuides));
  p.Strings("VGuides", GetLines(&Page::VGuides), PutLines(&Page::VGuides));
  p.Event("OnAfterPrint", Get(&Page::OnAfterPrint), Put(&Page::OnAfterPrint));
  p.Event("OnBeforePrint", Get(&Page::OnBeforePrint), Put(&Page::OnBeforePrint));
  p.Event("OnManualBuild", Get(&Page::OnManualBuild), Put(&Page::OnManualBuild));
}

void RegisterDialogPage(TrvlClassRegistry& r) {
  const TrvlEnumInfo& borders = r.RegisterEnum(
      "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  const TrvlEnumInfo& positions =
      r.RegisterEnum("TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                                   "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  const TrvlEnumInfo& states = r.RegisterEnum("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
  using D = TrvlDialogPage;
  TrvlClassBuilder<D> d(r.Register("TrvlDialogPage", "TrvlPage", [](TrvlComponent* o) { return new D(o); }));
  // Makes a setter that keeps the field when a value lies outside 0..count-1; count is the number
  // of names in the enum, so for example a BorderStyle of 6 is ignored.
  auto ordinal = [](int D::*field, int64_t count) {
    return [field, count](D& c, int64_t v) { c.*field = v >= 0 && v < count ? static_cast<int>(v) : c.*field; };
  };
  d.Enum("BorderStyle", borders, Get(&D::BorderStyle), ordinal(&D::BorderStyle, 6)).Default(2);
  d.String("Caption", Get(&D::Caption), Put(&D::Caption), "TCaption");
  d.Integer("ClientHeight", Get(&D::ClientHeight), Put(&D::ClientHeight)).Default(0);
  d.Integer("ClientWidth", Get(&D::ClientWidth), Put(&D::ClientWidth)).Default(0);
  d.Color("Color", Get(&D::Color), Put(&D::Color)).Default(clBtnFace);
  d.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  d.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  d.Enum("Position", positions, Get(&D::Position), ordinal(&D::Position, 8)).Default(4);
  d.Boolean("ShowHint", Get(&D::ShowHint), Put(&D::ShowHint)).Default(1);
  d.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  d.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  d.Enum("WindowState", states, Get(&D::WindowState), ordinal(&D::WindowState, 3)).Default(0);
  // All six events are registered through the same Get and Put pair.
  for (auto [name, field] : {std::pair{"OnActivate", &D::OnActivate}, {"OnClick", &D::OnClick},
                             {"OnDeactivate", &D::OnDeactivate}, {"OnHide", &D::OnHide},
                             {"OnResize", &D::OnResize}, {"OnShow", &D::OnShow}})
    d.Event(name, Get(field), Put(field));
  d.Method("function ShowModal: Integer", [](D& page, TrvsCall&) { return page.ShowModal(); });
  d.ScriptProperty("ModalResult", "Integer", [](const D& page) { return page.ModalResult(); },
                   [](D& page, const Variant& v) { page.SetModalResult(static_cast<int>(v.AsInt64())); });
}

}  // namespace

void RegisterPageClasses(TrvlClassRegistry& r) {
  // The enums are registered first and then passed to the helpers that bind properties to them.
  const TrvlEnumInfo& orientations = r.RegisterEnum("TPrinterOrientation", {"poPortrait", "poLandscape"});
  const TrvlEnumInfo& duplexModes =
      r.RegisterEnum("TrvlDuplexMode", {"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"});
  RegisterPageBase(r);

  TrvlClassBuilder<Page> p(r.Register("TrvlReportPage", "TrvlPage", [](TrvlComponent* o) { return new Page(o); }));
  RegisterPaper(p, orientations);
  RegisterPrinting(p, duplexModes);

  TrvlClassBuilder<TrvlDataPage> dp(
      r.Register("TrvlDataPage", "TrvlPage", [](TrvlComponent* o) { return new TrvlDataPage(o); }));
  // The data page registers only its position and size.
  dp.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  dp.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  dp.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  dp.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);

  RegisterDialogPage(r);
}
