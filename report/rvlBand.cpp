/*
 * Implements the band components and registers their classes and stored properties. TrvlBand
 * rejects child chains that lead back to itself, and on a dot-matrix page it snaps its left, top
 * and height to the character grid. TrvlDataBand owns a user data set whose range ends after a
 * count kept equal to RowCount. The registration functions describe each band kind through
 * TrvlClassBuilder, with shared helpers for flags, the Child reference and class creation.
 */
#include "rvlBand.h"

#include <cmath>
#include <unordered_set>

#include "rvlClassBuilder.h"
#include "rvlPage.h"
#include "rvlRes.h"
#include "rvlView.h"
#include "rvs_exception.h"

TrvlBand::TrvlBand(TrvlComponent* owner) : TrvlReportComponent(owner) {}

std::string TrvlBand::ClassDescription() const { return TrvlResources::Instance().Get("obBand"); }
std::string TrvlDataBand::ClassDescription() const { return TrvlResources::Instance().Get("obDataBand"); }

// Erases the first "Trvl" and then the first "Band" found in the class name: a class name
// "TrvlDataBand" becomes "Data", and "TrvlPageHeader" becomes "PageHeader".
std::string TrvlBand::BandName() const {
  std::string name(ClassName());
  for (const char* part : {"Trvl", "Band"}) {
    size_t at = name.find(part);
    if (at != std::string::npos) name.erase(at, std::char_traits<char>::length(part));
  }
  return name;
}

TrvlChild* TrvlBand::Child() const { return child_.get(); }

void TrvlBand::SetChild(TrvlChild* child) {
  // The chain of the new child must not lead back to this band. The visited
  // set also ends the walk should a chain ever loop without passing here.
  std::unordered_set<const TrvlBand*> visited;
  // Walks from the new child down its Child links. Finding this band throws before child_ changes,
  // so the old child stays. Example: A's child is B; B.SetChild(A) visits A, then reaches B and
  // throws. A null child skips the loop and clears the link.
  for (const TrvlBand* b = child; b && visited.insert(b).second; b = b->Child())
    if (b == this) throw Exception("Circular child reference is not allowed");
  child_ = child;
}

void TrvlBand::AlignChildren() { AlignViewChildren(*this); }

bool TrvlBand::OnDotMatrixPage() const {
  // Only a band whose parent is a TrvlPage reporting IsDotMatrixPage snaps; a band anywhere else
  // keeps exact values.
  auto* page = dynamic_cast<const TrvlPage*>(Parent());
  return page && page->IsDotMatrixPage();
}

namespace {
// Rounds to the nearest multiple of cell: with a cell of 4, 9 becomes 8 and 10 becomes 12, since
// round(2.5) is 3.
double Snap(double v, double cell) { return std::round(v / cell) * cell; }
}  // namespace

// Only Left, Top and Height snap; Width is kept as given.
void TrvlBand::SetLeft(double v) { TrvlReportComponent::SetLeft(OnDotMatrixPage() ? Snap(v, rv1CharX) : v); }
void TrvlBand::SetTop(double v) { TrvlReportComponent::SetTop(OnDotMatrixPage() ? Snap(v, rv1CharY) : v); }
void TrvlBand::SetHeight(double v) { TrvlReportComponent::SetHeight(OnDotMatrixPage() ? Snap(v, rv1CharY) : v); }

// The row source belongs to the band. Its range is set to end by count, starting from the band's
// row count.
TrvlDataBand::TrvlDataBand(TrvlComponent* owner) : TrvlBand(owner), rowSource_(std::make_unique<TrvlUserDataSet>()) {
  rowSource_->RangeEnd = reCount;
  rowSource_->RangeEndCount = rowCount_;
}

TrvlDataBand::~TrvlDataBand() = default;

// Negative counts become 0. The row source's end count is updated together with the field so the
// two stay equal.
void TrvlDataBand::SetRowCount(int count) {
  rowCount_ = count < 0 ? 0 : count;
  rowSource_->RangeEndCount = rowCount_;
}

// Columns are 1-based: a value above Columns or below 1 becomes 1, and starting column 1 resets
// ColumnBottom. With Columns 0, every column becomes 1. Column 3 with ColumnWidth 60 and ColumnGap
// 5 gives Left 130, snapped further on a dot-matrix page.
void TrvlDataBand::SetCurrentColumn(int column) {
  if (column > Columns) column = 1;
  if (column < 1) column = 1;
  if (column == 1) ColumnBottom = 0;
  columnIndex_ = column;
  SetLeft((column - 1) * (ColumnWidth + ColumnGap));
}

// ---------------------------------------------------------------------------
// Registration

namespace {


// Registers a bool member of TrvlBand as a Boolean property with default 0.
template <class C>
void Flag(TrvlClassBuilder<C>& b, const char* name, bool TrvlBand::*field) {
  b.Boolean(name, Get(field), Put(field)).Default(0);
}

// The setter goes through SetChild, so loading a Child reference runs the same cycle check and may
// throw.
template <class C>
void ChildProp(TrvlClassBuilder<C>& b) {
  b.template Reference<TrvlChild>("Child", "TrvlChild", [](const C& c) { return c.Child(); },
                                  [](C& c, TrvlChild* child) { c.SetChild(child); });
}

// Registers the class name under its parent with a factory that creates a C for the given owner.
// Returns a builder for the class's own properties.
template <class C>
TrvlClassBuilder<C> Kind(TrvlClassRegistry& r, const char* name, const char* parent) {
  return TrvlClassBuilder<C>(r.Register(name, parent, [](TrvlComponent* owner) { return new C(owner); }));
}

// The shared properties of every band, in template order.
void RegisterBandBase(TrvlClassRegistry& r) {
  // The TrvlRestriction enum info is looked up in the registry to describe the Restrictions set's
  // members.
  const TrvlEnumInfo& restrictions = *r.FindEnum("TrvlRestriction");
  TrvlClassBuilder<TrvlBand> b(r.Register("TrvlBand", "TrvlReportComponent"));
  // Font is stored only when the band does not take its parent's font.
  b.Object("Font", "TFont", [](TrvlBand& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const TrvlBand&>(o).ParentFont(); });
  b.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  b.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  b.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  b.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  b.Boolean("ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont).Default(1);
  // The set travels as a 64-bit value and is narrowed to 32 bits when set.
  b.Set("Restrictions", "TrvlRestrictions", restrictions, [](const TrvlBand& c) { return c.Restrictions; },
        [](TrvlBand& c, int64_t v) { c.Restrictions = static_cast<uint32_t>(v); })
      .Default(0);
  b.Boolean("Vertical", Get(&TrvlBand::Vertical), Put(&TrvlBand::Vertical)).Default(0);
  b.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
  b.Event("OnAfterCalcHeight", Get(&TrvlBand::OnAfterCalcHeight), Put(&TrvlBand::OnAfterCalcHeight));
  b.Event("OnAfterPrint", Get(&TrvlBand::OnAfterPrint), Put(&TrvlBand::OnAfterPrint));
  b.Event("OnBeforePrint", Get(&TrvlBand::OnBeforePrint), Put(&TrvlBand::OnBeforePrint));
  // Overflow is added only as a script property with a getter; it is not registered as a stored
  // property.
  b.Info().AddScriptProperty("Overflow", "Boolean",
                             [](TrvsCall& c) { return Variant(ScriptSelf<TrvlBand>(c).Overflow); });
}

// Report title, summary and child bands share one set of own properties.
template <class C>
void RegisterTitleLike(TrvlClassRegistry& r, const char* name) {
  auto b = Kind<C>(r, name, "TrvlBand");
  Flag(b, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(b);
  Flag(b, "KeepChild", &TrvlBand::KeepChild);
  Flag(b, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  Flag(b, "StartNewPage", &TrvlBand::StartNewPage);
  Flag(b, "Stretched", &TrvlBand::Stretched);
}

// Each kind registers only its own flags. Page headers have no AllowSplit or KeepChild, page
// footers have no Child, and among these four only TrvlHeader has ReprintOnNewPage.
void RegisterHeadersAndFooters(TrvlClassRegistry& r) {
  auto ph = Kind<TrvlPageHeader>(r, "TrvlPageHeader", "TrvlBand");
  ChildProp(ph);
  Flag(ph, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  ph.Boolean("PrintOnFirstPage", Get(&TrvlPageHeader::PrintOnFirstPage), Put(&TrvlPageHeader::PrintOnFirstPage))
      .Default(1);
  Flag(ph, "Stretched", &TrvlBand::Stretched);

  auto pf = Kind<TrvlPageFooter>(r, "TrvlPageFooter", "TrvlBand");
  pf.Boolean("PrintOnFirstPage", Get(&TrvlPageFooter::PrintOnFirstPage), Put(&TrvlPageFooter::PrintOnFirstPage))
      .Default(1);
  pf.Boolean("PrintOnLastPage", Get(&TrvlPageFooter::PrintOnLastPage), Put(&TrvlPageFooter::PrintOnLastPage))
      .Default(1);

  auto h = Kind<TrvlHeader>(r, "TrvlHeader", "TrvlBand");
  Flag(h, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(h);
  Flag(h, "KeepChild", &TrvlBand::KeepChild);
  Flag(h, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  Flag(h, "ReprintOnNewPage", &TrvlBand::ReprintOnNewPage);
  Flag(h, "StartNewPage", &TrvlBand::StartNewPage);
  Flag(h, "Stretched", &TrvlBand::Stretched);

  auto f = Kind<TrvlFooter>(r, "TrvlFooter", "TrvlBand");
  Flag(f, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(f);
  Flag(f, "KeepChild", &TrvlBand::KeepChild);
  Flag(f, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  Flag(f, "Stretched", &TrvlBand::Stretched);
}

void RegisterDataBands(TrvlClassRegistry& r) {
  // TrvlDataBand, like TrvlBand, is registered without a creation function. The six data band
  // kinds at the end are registered with it as their parent and add no properties of their own.
  TrvlClassBuilder<TrvlDataBand> d(r.Register("TrvlDataBand", "TrvlBand"));
  Flag(d, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(d);
  d.Integer("Columns", Get(&TrvlDataBand::Columns), Put(&TrvlDataBand::Columns)).Default(0);
  d.Float("ColumnWidth", Get(&TrvlDataBand::ColumnWidth), Put(&TrvlDataBand::ColumnWidth));
  d.Float("ColumnGap", Get(&TrvlDataBand::ColumnGap), Put(&TrvlDataBand::ColumnGap));
  // The DataSet setter goes through SetDataSet rather than writing the field.
  d.Reference<TrvlDataSet>("DataSet", "TrvlDataSet", &TrvlDataBand::DataSet,
                           [](TrvlDataBand& c, TrvlDataSet* v) { c.SetDataSet(v); });
  d.String("DataSetName", &TrvlDataBand::DataSetName, &TrvlDataBand::SetDataSetName);
  d.Boolean("FooterAfterEach", Get(&TrvlDataBand::FooterAfterEach), Put(&TrvlDataBand::FooterAfterEach)).Default(0);
  Flag(d, "KeepChild", &TrvlBand::KeepChild);
  d.Boolean("KeepFooter", Get(&TrvlDataBand::KeepFooter), Put(&TrvlDataBand::KeepFooter)).Default(0);
  d.Boolean("KeepHeader", Get(&TrvlDataBand::KeepHeader), Put(&TrvlDataBand::KeepHeader)).Default(0);
  d.Boolean("KeepTogether", Get(&TrvlDataBand::KeepTogether), Put(&TrvlDataBand::KeepTogether)).Default(0);
  d.String("OutlineText", Get(&TrvlDataBand::OutlineText), Put(&TrvlDataBand::OutlineText));
  Flag(d, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  d.Boolean("PrintIfDetailEmpty", Get(&TrvlDataBand::PrintIfDetailEmpty), Put(&TrvlDataBand::PrintIfDetailEmpty))
      .Default(0);
  // No declared default: written even when 0.
  d.Integer("RowCount", &TrvlDataBand::RowCount,
            [](TrvlDataBand& c, int64_t v) { c.SetRowCount(static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX))); });
  // StartNewPage and Stretched come after RowCount here, as in the rest of the list.
  Flag(d, "StartNewPage", &TrvlBand::StartNewPage);
  Flag(d, "Stretched", &TrvlBand::Stretched);
  d.Event("OnMasterDetail", Get(&TrvlDataBand::OnMasterDetail), Put(&TrvlDataBand::OnMasterDetail));

  Kind<TrvlMasterData>(r, "TrvlMasterData", "TrvlDataBand");
  Kind<TrvlDetailData>(r, "TrvlDetailData", "TrvlDataBand");
  Kind<TrvlSubdetailData>(r, "TrvlSubdetailData", "TrvlDataBand");
  Kind<TrvlDataBand4>(r, "TrvlDataBand4", "TrvlDataBand");
  Kind<TrvlDataBand5>(r, "TrvlDataBand5", "TrvlDataBand");
  Kind<TrvlDataBand6>(r, "TrvlDataBand6", "TrvlDataBand");
}

void RegisterGroupBands(TrvlClassRegistry& r) {
  // Group headers alone add Condition, the drill-down options, ResetPageNumbers and DrillName to
  // the common flags.
  auto g = Kind<TrvlGroupHeader>(r, "TrvlGroupHeader", "TrvlBand");
  Flag(g, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(g);
  g.String("Condition", Get(&TrvlGroupHeader::Condition), Put(&TrvlGroupHeader::Condition));
  g.Boolean("DrillDown", Get(&TrvlGroupHeader::DrillDown), Put(&TrvlGroupHeader::DrillDown)).Default(0);
  g.Boolean("ExpandDrillDown", Get(&TrvlGroupHeader::ExpandDrillDown), Put(&TrvlGroupHeader::ExpandDrillDown))
      .Default(0);
  Flag(g, "KeepChild", &TrvlBand::KeepChild);
  g.Boolean("KeepTogether", Get(&TrvlGroupHeader::KeepTogether), Put(&TrvlGroupHeader::KeepTogether)).Default(0);
  Flag(g, "ReprintOnNewPage", &TrvlBand::ReprintOnNewPage);
  g.String("OutlineText", Get(&TrvlGroupHeader::OutlineText), Put(&TrvlGroupHeader::OutlineText));
  Flag(g, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  g.Boolean("ResetPageNumbers", Get(&TrvlGroupHeader::ResetPageNumbers), Put(&TrvlGroupHeader::ResetPageNumbers))
      .Default(0);
  g.Boolean("ShowFooterIfDrillDown", Get(&TrvlGroupHeader::ShowFooterIfDrillDown),
            Put(&TrvlGroupHeader::ShowFooterIfDrillDown))
      .Default(0);
  g.Boolean("ShowChildIfDrillDown", Get(&TrvlGroupHeader::ShowChildIfDrillDown),
            Put(&TrvlGroupHeader::ShowChildIfDrillDown))
      .Default(0);
  Flag(g, "StartNewPage", &TrvlBand::StartNewPage);
  Flag(g, "Stretched", &TrvlBand::Stretched);
  g.String("DrillName", Get(&TrvlGroupHeader::DrillName), Put(&TrvlGroupHeader::DrillName));

  // The group footer's only option of its own is HideIfSingleDataRecord; it has no
  // ReprintOnNewPage or StartNewPage.
  auto gf = Kind<TrvlGroupFooter>(r, "TrvlGroupFooter", "TrvlBand");
  Flag(gf, "AllowSplit", &TrvlBand::AllowSplit);
  ChildProp(gf);
  gf.Boolean("HideIfSingleDataRecord", Get(&TrvlGroupFooter::HideIfSingleDataRecord),
             Put(&TrvlGroupFooter::HideIfSingleDataRecord))
      .Default(0);
  Flag(gf, "KeepChild", &TrvlBand::KeepChild);
  Flag(gf, "PrintChildIfInvisible", &TrvlBand::PrintChildIfInvisible);
  Flag(gf, "Stretched", &TrvlBand::Stretched);
}

}  // namespace

// TrvlBand is registered first, so the parent name of every kind below is already in the registry
// when that kind is added. The Child properties registered earlier name "TrvlChild" before
// TrvlChild itself is registered near the end.
void RegisterBandClasses(TrvlClassRegistry& r) {
  RegisterBandBase(r);
  // TrvlNullBand and TrvlColumnFooter add no properties to TrvlBand's.
  Kind<TrvlNullBand>(r, "TrvlNullBand", "TrvlBand");
  RegisterTitleLike<TrvlReportTitle>(r, "TrvlReportTitle");
  RegisterTitleLike<TrvlReportSummary>(r, "TrvlReportSummary");
  RegisterHeadersAndFooters(r);
  RegisterDataBands(r);
  RegisterGroupBands(r);
  RegisterTitleLike<TrvlChild>(r, "TrvlChild");
  // Column headers keep only Child and Stretched. The overlay adds PrintOnTop, default 0.
  auto ch = Kind<TrvlColumnHeader>(r, "TrvlColumnHeader", "TrvlBand");
  ChildProp(ch);
  Flag(ch, "Stretched", &TrvlBand::Stretched);
  Kind<TrvlColumnFooter>(r, "TrvlColumnFooter", "TrvlBand");
  auto o = Kind<TrvlOverlay>(r, "TrvlOverlay", "TrvlBand");
  o.Boolean("PrintOnTop", Get(&TrvlOverlay::PrintOnTop), Put(&TrvlOverlay::PrintOnTop)).Default(0);
}
