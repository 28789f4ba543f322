/*
 * Snaps the objects of a dot-matrix page to a character grid of rv1CharX by rv1CharY pixels and
 * gives them one fixed monospaced font. DMPGrid rounds or truncates pixel values to whole cells,
 * and the page, text, line and command setters pass every position and size through it. Each
 * object keeps a masked fontStyle_ and reapplies it through SetDMPFont whenever its font changes,
 * raising settingFont_ meanwhile. Text and line views take the page's style while ParentFont is
 * set, and a new page style is pushed down to them. The registration functions declare the
 * persisted properties of the four classes.
 */
#include "rvlDMPClass.h"

#include <algorithm>
#include <cmath>

#include "rvlClassBuilder.h"
#include "rvlRes.h"
#include "rvlViewDraw.h"
#include "rvs_unicode.h"

namespace {
// Line views sit half a cell off the grid, in the middle of a cell, and text frames reach half a
// cell beyond their text.
constexpr double kHalfX = rv1CharX / 2;  // 4.8
constexpr double kHalfY = rv1CharY / 2;  // 8.5

// A position in cells, with the noise of its last digits taken off.
double Cells(double pixels, double cell) {
  const double q = pixels / cell;
  // The quotient is rounded to six decimals, so a value such as 2.9999999996 cells becomes 3 and
  // is not truncated down to 2.
  const double clean = std::round(q * 1e6) / 1e6;
  // When q * 1e6 overflows, or q is not a number, the raw quotient is kept.
  return std::isfinite(clean) ? clean : q;
}

// Only the bold, italic and underline bits reach the screen font; the other bits of a style leave
// it unchanged.
uint32_t FontBits(uint32_t style) {
  uint32_t bits = 0;
  if (style & fsxBold) bits |= fsBold;
  if (style & fsxItalic) bits |= fsItalic;
  if (style & fsxUnderline) bits |= fsUnderline;
  return bits;
}
}  // namespace

// Every dot-matrix object shows in Courier New at size 12, and only the style differs.
void SetDMPFont(TrvlFont& font, uint32_t style) {
  font.SetName("Courier New");
  font.SetSize(12);
  font.SetStyle(FontBits(style));
}

double DMPGrid::Round(double pixels, double cell) { return std::round(Cells(pixels, cell)) * cell; }

double DMPGrid::Trunc(double pixels, double cell) { return std::trunc(Cells(pixels, cell)) * cell; }

double DMPGrid::Size(double pixels, double cell, bool trunc) {
  // With trunc, 9 pixels in 4.8-pixel cells gives 1 cell (4.8); rounded, it gives 2 cells (9.6).
  const double snapped = trunc ? Trunc(pixels, cell) : Round(pixels, cell);
  // An object never snaps away: what had a size keeps one cell of it.
  return pixels > 0 && !(snapped > 0) ? cell : snapped;
}

// Code points in these ranges take two columns and all others take one.
bool DMPWideChar(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// A byte that does not decode counts one cell and is stepped over, so "a", a bad byte and a wide
// character give 1 + 1 + 2 = 4.
int DMPTextCells(std::string_view utf8) {
  int cells = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      ++cells;
      ++i;
      continue;
    }
    cells += DMPWideChar(cp) ? 2 : 1;
    i += len;
  }
  return cells;
}

TrvlReportPage* NewReportPage(TrvlComponent* owner, bool dotMatrix) {
  if (dotMatrix) return new TrvlDMPPage(owner);
  return new TrvlReportPage(owner);
}

std::unique_ptr<TrvlReportPage> MakePageForName(std::string_view className) {
  // The class name is compared ignoring case, and any other name, including an unknown one, gives
  // an ordinary page.
  return std::unique_ptr<TrvlReportPage>(NewReportPage(nullptr, SameTextFolded(className, "TrvlDMPPage")));
}

TrvlReportPage* NewPageLike(const TrvlReportPage& page, TrvlComponent* owner) {
  return NewReportPage(owner, page.IsDotMatrixPage());
}

// The result is null when the object is on no page or its page is not a dot-matrix page.
TrvlDMPPage* DMPPageOf(const TrvlComponent& object) { return dynamic_cast<TrvlDMPPage*>(object.Page()); }

// ---------------------------------------------------------------- TrvlDMPPage

TrvlDMPPage::TrvlDMPPage(TrvlComponent* owner) : TrvlReportPage(owner) {
  // The flag makes the page's own FontChanged return at once while the font is being set.
  settingFont_ = true;
  SetDMPFont(Font(), fontStyle_);
  settingFont_ = false;
  UpdateDimensions();  // the base class could not fit the paper yet
}

void TrvlDMPPage::SetFontStyle(uint32_t style) {
  // Bits outside kDMPFontStyleMask are dropped before the style is stored.
  fontStyle_ = style & kDMPFontStyleMask;
  settingFont_ = true;
  SetDMPFont(Font(), fontStyle_);
  settingFont_ = false;
  TrvlComponent::FontChanged();  // bands that follow the page take the font
  // Setting ParentFont true again makes each following object take the page's new style.
  for (TrvlComponent* c : AllObjects())
    if (c->ParentFont()) c->SetParentFont(true);
}

void TrvlDMPPage::FontChanged() {
  // Any other change to the page font is undone: the font is reset to the fixed face and size with
  // the stored style, and only then are dependents told.
  if (settingFont_) return;
  settingFont_ = true;
  SetDMPFont(Font(), fontStyle_);
  settingFont_ = false;
  TrvlComponent::FontChanged();
}

void TrvlDMPPage::SetDefaults() {
  struct Fitting {
    bool& flag;
    ~Fitting() { flag = true; }
  } restore{fitting_};
  // While the base sets its defaults, FitPaper truncates, so the default paper never grows past
  // its size.
  fitting_ = false;
  TrvlReportPage::SetDefaults();
  fitting_ = true;
  // The default margins are one cell on each side, converted from pixels into the margin unit.
  LeftMargin = RightMargin = rv1CharX / rv01cm;
  TopMargin = BottomMargin = rv1CharY / rv01cm;
  UpdateDimensions();
}

void TrvlDMPPage::FitMargins() {
  auto fit = [](double& mm, double cell) {
    // Each margin is rounded to whole cells and a negative one becomes 0; a non-finite margin is
    // left as it is.
    if (std::isfinite(mm)) mm = std::max(0.0, DMPGrid::Round(mm * rv01cm, cell)) / rv01cm;
  };
  fit(LeftMargin, rv1CharX);
  fit(RightMargin, rv1CharX);
  fit(TopMargin, rv1CharY);
  fit(BottomMargin, rv1CharY);
}

void TrvlDMPPage::FitPaper(double& widthMM, double& heightMM) const {
  auto fit = [this](double& mm, double cell) {
    if (!std::isfinite(mm)) return;
    const double q = Cells(mm * rv01cm, cell);
    // For example, 2.6 cells becomes 3 while fitting and 2 otherwise.
    double n = fitting_ ? std::round(q) : std::trunc(q);
    if (!(n >= 1)) n = 1;  // a paper smaller than a cell keeps one
    mm = n * cell / rv01cm;
  };
  fit(widthMM, rv1CharX);
  fit(heightMM, rv1CharY);
}

// ----------------------------------------------------------------- TrvlDMPStyle

void TrvlDMPStyle::ResetFont(TrvlComponent& view) {
  settingFont_ = true;
  SetDMPFont(view.Font(), fontStyle_);
  settingFont_ = false;
}

void TrvlDMPStyle::TakeFontStyle(TrvlComponent& view, uint32_t style) {
  fontStyle_ = style & kDMPFontStyleMask;
  ResetFont(view);
}

void TrvlDMPStyle::FollowPage(TrvlComponent& view, bool parentFont) {
  // The page's style is taken only when following is asked for and the view is on a dot-matrix
  // page; otherwise the view keeps its own style, and the font is reset in both cases.
  if (parentFont)
    if (const TrvlDMPPage* page = DMPPageOf(view)) fontStyle_ = page->FontStyle();
  ResetFont(view);
}

// -------------------------------------------------------------- TrvlDMPMemoView

TrvlDMPMemoView::TrvlDMPMemoView(TrvlComponent* owner) : TrvlCustomMemoView(owner) {
  // Text starts on the grid with no extra spacing or gaps between characters and lines.
  CharSpacing = 0;
  LineSpacing = 1;
  GapX = 0;
  GapY = 0;
  // A view created on a dot-matrix page starts with that page's style.
  FollowPage(*this, true);
}

std::string TrvlDMPMemoView::ClassDescription() const { return TrvlResources::Instance().Get("obDMPText"); }

void TrvlDMPMemoView::SetFontStyle(uint32_t style) {
  // An explicit style ends following the page; the style is applied before the flag is cleared.
  TakeFontStyle(*this, style);
  SetParentFontFlag(false);
}

void TrvlDMPMemoView::SetParentFont(bool v) {
  FollowPage(*this, v);
  SetParentFontFlag(v);
}

void TrvlDMPMemoView::FontChanged() { KeepStyleFont(*this); }

void TrvlDMPMemoView::SetLeft(double v) {
  // The left edge of right-aligned text is truncated and all other text is rounded: 8 pixels gives
  // 4.8 for right-aligned text and 9.6 for the rest.
  TrvlCustomMemoView::SetLeft(Align == baRight ? DMPGrid::Trunc(v, rv1CharX) : DMPGrid::Round(v, rv1CharX));
}
void TrvlDMPMemoView::SetTop(double v) { TrvlCustomMemoView::SetTop(DMPGrid::Round(v, rv1CharY)); }
void TrvlDMPMemoView::SetWidth(double v) { TrvlCustomMemoView::SetWidth(DMPGrid::Size(v, rv1CharX)); }
void TrvlDMPMemoView::SetHeight(double v) { TrvlCustomMemoView::SetHeight(DMPGrid::Size(v, rv1CharY)); }

// Calculated sizes also snap to whole cells, and a positive size stays at least one cell.
double TrvlDMPMemoView::CalcHeight() { return DMPGrid::Size(TrvlCustomMemoView::CalcHeight(), rv1CharY); }
double TrvlDMPMemoView::CalcWidth() { return DMPGrid::Size(TrvlCustomMemoView::CalcWidth(), rv1CharX); }

// The frame reaches half a cell past the text on each side and is rounded to whole device pixels.
TrvlRectF TrvlDMPMemoView::FramePixelRect(double scaleX, double scaleY, double offsetX, double offsetY) const {
  const double left = AbsLeft(), top = AbsTop();
  return {std::round((left - kHalfX) * scaleX + offsetX), std::round((top - kHalfY) * scaleY + offsetY),
          std::round((left + Width() + kHalfX) * scaleX + offsetX),
          std::round((top + Height() + kHalfY) * scaleY + offsetY)};
}

// -------------------------------------------------------------- TrvlDMPLineView

TrvlDMPLineView::TrvlDMPLineView(TrvlComponent* owner) : TrvlCustomLineView(owner) { FollowPage(*this, true); }

std::string TrvlDMPLineView::ClassDescription() const { return TrvlResources::Instance().Get("obDMPLine"); }

void TrvlDMPLineView::SetFontStyle(uint32_t style) {
  TakeFontStyle(*this, style);
  SetParentFontFlag(false);
}

void TrvlDMPLineView::SetParentFont(bool v) {
  FollowPage(*this, v);
  SetParentFontFlag(v);
}

void TrvlDMPLineView::FontChanged() { KeepStyleFont(*this); }

void TrvlDMPLineView::SetLeft(double v) {
  double x;
  // Lines run through cell middles. For v = 10 the value becomes 9.6 + 4.8 = 14.4, right-aligned
  // gives 9.6 - 4.8 = 4.8, and v = -3 gives 0 - 4.8 = -4.8.
  if (v < 0) x = DMPGrid::Trunc(v, rv1CharX) - kHalfX;
  else if (Align == baRight) x = DMPGrid::Round(v, rv1CharX) - kHalfX;
  else x = DMPGrid::Trunc(v, rv1CharX) + kHalfX;
  TrvlCustomLineView::SetLeft(x);
}

// For example, 20 pixels truncates to 2 rows (17) plus a half row, giving 25.5.
void TrvlDMPLineView::SetTop(double v) { TrvlCustomLineView::SetTop(DMPGrid::Trunc(v, rv1CharY) + kHalfY); }

void TrvlDMPLineView::SetWidth(double v) {
  // Width is truncated when Align is baWidth and rounded otherwise.
  TrvlCustomLineView::SetWidth(DMPGrid::Size(v, rv1CharX, Align == baWidth));
}

// --------------------------------------------------------------- TrvlDMPCommand

TrvlDMPCommand::TrvlDMPCommand(TrvlComponent* owner) : TrvlView(owner) {}

std::string TrvlDMPCommand::ClassDescription() const { return TrvlResources::Instance().Get("obDMPCmd"); }

// Commands snap to the nearest cell corner.
void TrvlDMPCommand::SetLeft(double v) { TrvlView::SetLeft(DMPGrid::Round(v, rv1CharX)); }
void TrvlDMPCommand::SetTop(double v) { TrvlView::SetTop(DMPGrid::Round(v, rv1CharY)); }

void TrvlDMPCommand::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  // A command means something to a character printer only; the designer
  // shows where it sits.
  if (!canvas || !DesignMode) return;
  TrvlRectF r = PixelRect(scaleX, scaleY, offsetX, offsetY);
  // A rectangle narrower or lower than 4 pixels is widened to one cell, so a command of no size
  // stays visible.
  if (r.Width() < 4) r.Right = r.Left + std::round(rv1CharX * scaleX);
  if (r.Height() < 4) r.Bottom = r.Top + std::round(rv1CharY * scaleY);
  // The marker is a dotted silver outline crossed by one diagonal line.
  canvas->SetPen(TrvlPenSpec{1, TrvlPenStyle::psDot, clSilver});
  canvas->SetBrush(TrvlBrushSpec{TrvlBrushStyle::bsClear, clNone});
  canvas->Rectangle(r);
  canvas->Line({r.Left, r.Top}, {r.Right, r.Bottom});
}

// ------------------------------------------------------------------ registration

namespace {

template <class T>
const T& As(const TrvlPersistent& o) {
  return static_cast<const T&>(o);
}

template <class C, class G, class S>
void Bool(TrvlClassBuilder<C>& b, const char* name, G get, S set, bool def) {
  // The default is written as 0 or 1.
  b.Boolean(name, get, set).Default(def ? 1 : 0);
}

// FontStyle of text and lines: written while the object does not follow
// its page, and then always, so that it reads back the same whatever the
// page's style is when it is read.
template <class C>
void FontStyleProperty(TrvlClassBuilder<C>& b, const TrvlEnumInfo& styles) {
  b.Set("FontStyle", "TrvlDMPFontStyles", styles, [](const C& x) { return x.FontStyle() & kDMPFontStyleMask; },
        [](C& x, int64_t v) { x.SetFontStyle(static_cast<uint32_t>(v)); })
      .StoredIf([](const TrvlPersistent& o) { return !As<C>(o).ParentFont(); });
}

void RegisterMemo(TrvlClassRegistry& r, const TrvlEnumInfo& styles) {
  using M = TrvlDMPMemoView;
  TrvlClassBuilder<M> b(r.Register("TrvlDMPMemoView", "TrvlCustomMemoView", [](TrvlComponent* o) { return new M(o); }));
// The macro expands to a getter and setter pair for a public field of the memo.
#define RVL_FIELD(f) [](const M& m) { return m.f; }, [](M& m, auto x) { m.f = x; }
  Bool(b, "AutoWidth", RVL_FIELD(AutoWidth), false);
  Bool(b, "AllowExpressions", RVL_FIELD(AllowExpressions), true);
  b.String("DataField", RVL_FIELD(DataField));
  b.Reference<TrvlComponent>("DataSet", "TrvlDataSet", [](const M& m) { return m.DataSet.get(); },
                             [](M& m, TrvlComponent* x) { m.DataSet = x; });
  b.String("DataSetName", RVL_FIELD(DataSetName));
  b.Object("DisplayFormat", "TrvlFormat", [](M& m) -> TrvlPersistent& { return m.DisplayFormat; });
  // The delimiters are stored only when they differ from "[,]".
  b.String("ExpressionDelimiters", RVL_FIELD(ExpressionDelimiters))
      .StoredIf([](const TrvlPersistent& o) { return As<M>(o).ExpressionDelimiters != "[,]"; });
  b.Reference<TrvlCustomMemoView>("FlowTo", "TrvlCustomMemoView", [](const M& m) { return m.FlowTo.get(); },
                                  [](M& m, TrvlCustomMemoView* x) { m.FlowTo = x; });
  FontStyleProperty(b, styles);
  b.Object("Frame", "TrvlFrame", [](M& m) -> TrvlPersistent& { return m.Frame; });
  b.Enum("HAlign", *r.FindEnum("TrvlHAlign"), [](const M& m) { return m.HAlign; },
         [](M& m, int64_t x) { m.HAlign = static_cast<int>(x); })
      .Default(haLeft);
  Bool(b, "HideZeros", RVL_FIELD(HideZeros), false);
  // The text is declared by hand as a wide-strings property and read and written as one string
  // through Text and SetText.
  TrvlPropInfo memo;
  memo.name = "Memo";
  memo.kind = TrvlPropKind::pkWideStrings;
  memo.typeName = "TWideStrings";
  memo.get = [](const TrvlPersistent& o) { return Variant(As<M>(o).Text()); };
  memo.set = [](TrvlPersistent& o, const Variant& v) { static_cast<M&>(o).SetText(v.AsString()); };
  b.Info().AddProperty(std::move(memo));
  // ParentFont is read and written through TrvlComponent's accessors and defaults to true.
  Bool(b, "ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont, true);
  Bool(b, "RTLReading", RVL_FIELD(RTLReading), false);
  Bool(b, "SuppressRepeated", RVL_FIELD(SuppressRepeated), false);
  Bool(b, "WordWrap", RVL_FIELD(WordWrap), true);
  Bool(b, "TruncOutboundText", RVL_FIELD(TruncOutboundText), true);
  b.Enum("VAlign", *r.FindEnum("TrvlVAlign"), [](const M& m) { return m.VAlign; },
         [](M& m, int64_t x) { m.VAlign = static_cast<int>(x); })
      .Default(vaTop);
#undef RVL_FIELD
}

void RegisterLineAndCommand(TrvlClassRegistry& r, const TrvlEnumInfo& styles) {
  using L = TrvlDMPLineView;
  TrvlClassBuilder<L> l(r.Register("TrvlDMPLineView", "TrvlCustomLineView", [](TrvlComponent* o) { return new L(o); }));
  FontStyleProperty(l, styles);
  l.Object("Frame", "TrvlFrame", [](L& x) -> TrvlPersistent& { return x.Frame; });
  Bool(l, "ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont, true);

  using C = TrvlDMPCommand;
  TrvlClassBuilder<C> c(r.Register("TrvlDMPCommand", "TrvlView", [](TrvlComponent* o) { return new C(o); }));
  c.String("Command", Get(&C::Command), Put(&C::Command));
}

}  // namespace

void RegisterDMPClasses(TrvlClassRegistry& r) {
  // These style names make up the set used by the FontStyle property of the page, the text views
  // and the lines.
  const TrvlEnumInfo& styles =
      r.RegisterEnum("TrvlDMPFontStyle", {"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript", "fsxSubScript",
                                          "fsxCondensed", "fsxWide", "fsx12cpi", "fsx15cpi"});
  using P = TrvlDMPPage;
  TrvlClassBuilder<P> p(r.Register("TrvlDMPPage", "TrvlReportPage", [](TrvlComponent* o) { return new P(o); }));
  // The page's style is always masked when read and is written only when it is not 0.
  p.Set("FontStyle", "TrvlDMPFontStyles", styles, [](const P& x) { return x.FontStyle() & kDMPFontStyleMask; },
        [](P& x, int64_t v) { x.SetFontStyle(static_cast<uint32_t>(v)); })
      .Default(0);
  RegisterMemo(r, styles);
  RegisterLineAndCommand(r, styles);
}

void UnregisterDMPClasses(TrvlClassRegistry& r) {
  // Classes are removed in the reverse of their registration order.
  for (const char* name : {"TrvlDMPCommand", "TrvlDMPLineView", "TrvlDMPMemoView", "TrvlDMPPage"}) r.Unregister(name);
}
