// Published properties of the view classes, in template order (base class
// first). The serializer, the script engine and the inspector read them here.
#include <algorithm>

#include "rvlClassBuilder.h"
#include "rvlUnicodeUtils.h"
#include "rvlStyles.h"
#include "rvlViews.h"
#include "rvlBarCodeView.h"
#include "rvs_unicode.h"

namespace {

// Holds the enum descriptions that the builders below refer to. It is filled once by RegisterEnums
// and handed by const reference to every Register function, so each enum is registered only once.
struct ViewEnums {
  const TrvlEnumInfo *align, *shiftMode, *stretchMode, *frameStyle, *frameTypes, *hAlign, *vAlign, *formatKind,
      *shapeKind, *brushStyle, *restrictions, *barType, *qrLevel;
};

// Each name list is read in order, and each setter casts the stored integer straight to the C++
// enum. The list order must therefore match the enumerators. For example, "skDiamond" is the fifth
// name, index 4, and skDiamond is also fifth in TrvlShapeKind in rvlViewDraw.h.
ViewEnums RegisterEnums(TrvlClassRegistry& r) {
  // Value-initialised, so every pointer starts null until its enum is registered or found.
  ViewEnums e{};
  e.align = &r.RegisterEnum("TrvlAlign", {"baNone", "baLeft", "baRight", "baCenter", "baWidth", "baBottom", "baClient"});
  e.shiftMode = &r.RegisterEnum("TrvlShiftMode", {"smDontShift", "smAlways", "smWhenOverlapped"});
  e.stretchMode = &r.RegisterEnum("TrvlStretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight"});
  e.frameStyle = &r.RegisterEnum("TrvlFrameStyle", {"fsSolid", "fsDash", "fsDot", "fsDashDot", "fsDashDotDot",
                                                    "fsDouble", "fsAltDot", "fsSquare"});
  e.frameTypes = &r.RegisterEnum("TrvlFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"});
  e.hAlign = &r.RegisterEnum("TrvlHAlign", {"haLeft", "haRight", "haCenter", "haBlock"});
  e.vAlign = &r.RegisterEnum("TrvlVAlign", {"vaTop", "vaBottom", "vaCenter"});
  e.formatKind = &r.RegisterEnum("TrvlFormatKind", {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"});
  e.shapeKind = &r.RegisterEnum("TrvlShapeKind", {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                                                  "skDiamond", "skDiagonal1", "skDiagonal2"});
  // The list order matches the drawing header's rule: bsHorizontal is index 2, the first style
  // that DrawViewBackground draws as a hatch. bsSolid is index 0, which is the Default(0) used in
  // Shared::BrushStyle.
  e.brushStyle = &r.RegisterEnum("TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                                 "bsBDiagonal", "bsCross", "bsDiagCross"});
  e.restrictions = r.FindEnum("TrvlRestriction");
  e.barType = &r.RegisterEnum("TrvlBarType", {"bcCode128", "bcCode39", "bcEAN13", "bcEAN8", "bcUPCA", "bcITF14",
                                              "bcCodabar", "bcQR", "bcDataMatrix", "bcPDF417", "bcAztec"});
  e.qrLevel = &r.RegisterEnum("TrvlQRErrorLevel", {"qrLevelL", "qrLevelM", "qrLevelQ", "qrLevelH"});
  return e;
}

// An unchecked static_cast downcast. It may only be given an object that really is a T, as in the
// StoredIf callbacks of the class registered as T.
template <class T>
const T& As(const TrvlPersistent& o) {
  return static_cast<const T&>(o);
}

void RegisterFrame(TrvlClassRegistry& r, const ViewEnums& e) {
  // A side writes only what differs from its frame; no declared defaults, so
  // a differing value is written even when it is the frame's usual default.
  TrvlClassBuilder<TrvlFrameLine> line(r.Register("TrvlFrameLine", "TPersistent"));
  // Each side's Color, Style and Width is written only when the line's own *Stored test says so,
  // with no Default.
  line.Color("Color", &TrvlFrameLine::Color, &TrvlFrameLine::SetColor)
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrameLine>(o).ColorStored(); });
  line.Enum("Style", *e.frameStyle, &TrvlFrameLine::Style,
            [](TrvlFrameLine& l, int64_t v) { l.SetStyle(static_cast<TrvlFrameStyle>(v)); })
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrameLine>(o).StyleStored(); });
  line.Float("Width", &TrvlFrameLine::Width, &TrvlFrameLine::SetWidth)
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrameLine>(o).WidthStored(); });

  TrvlClassBuilder<TrvlFrame> f(r.Register("TrvlFrame", "TPersistent"));
  // Default gives the value that is left out when writing. Here a frame colour of 0 is not
  // written.
  f.Color("Color", &TrvlFrame::Color, &TrvlFrame::SetColor).Default(0);
  f.Boolean("DropShadow", &TrvlFrame::DropShadow, &TrvlFrame::SetDropShadow).Default(0);
  f.Color("ShadowColor", &TrvlFrame::ShadowColor, &TrvlFrame::SetShadowColor).Default(0);
  f.Float("ShadowWidth", &TrvlFrame::ShadowWidth, &TrvlFrame::SetShadowWidth)
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrame>(o).ShadowWidthStored(); });
  f.Enum("Style", *e.frameStyle, &TrvlFrame::Style,
         [](TrvlFrame& x, int64_t v) { x.SetStyle(static_cast<TrvlFrameStyle>(v)); })
      .Default(fsSolid);
  // Typ has both a Default of 0 and a StoredIf test, so the builder sees both conditions.
  f.Set("Typ", "TrvlFrameTypes", *e.frameTypes, &TrvlFrame::Typ,
        [](TrvlFrame& x, int64_t v) { x.SetTyp(static_cast<uint32_t>(v)); })
      .Default(0)
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrame>(o).TypStored(); });
  // Frame Width has no declared default; TrvlFrame::WidthStored alone decides whether it is
  // written.
  f.Float("Width", &TrvlFrame::Width, &TrvlFrame::SetWidth)
      .StoredIf([](const TrvlPersistent& o) { return As<TrvlFrame>(o).WidthStored(); });
  // Object properties expose a sub-object by reference with no setter, so reading and writing go
  // into the frame's own LeftLine, TopLine, RightLine and BottomLine.
  f.Object("LeftLine", "TrvlFrameLine", [](TrvlFrame& x) -> TrvlPersistent& { return x.LeftLine(); });
  f.Object("TopLine", "TrvlFrameLine", [](TrvlFrame& x) -> TrvlPersistent& { return x.TopLine(); });
  f.Object("RightLine", "TrvlFrameLine", [](TrvlFrame& x) -> TrvlPersistent& { return x.RightLine(); });
  f.Object("BottomLine", "TrvlFrameLine", [](TrvlFrame& x) -> TrvlPersistent& { return x.BottomLine(); });
}

void RegisterHighlightAndFormat(TrvlClassRegistry& r, const ViewEnums& e) {
  TrvlClassBuilder<TrvlHighlight> h(r.Register("TrvlHighlight", "TPersistent"));
  h.Boolean("Active", [](const TrvlHighlight& x) { return x.Active; }, [](TrvlHighlight& x, bool v) { x.Active = v; })
      .Default(0);
  h.Object("Font", "TFont", [](TrvlHighlight& x) -> TrvlPersistent& { return x.Font; });
  // The colour is stored as TColor but set from an int64_t through the cast. clNone is the value
  // left out.
  h.Color("Color", [](const TrvlHighlight& x) { return x.Color; },
          [](TrvlHighlight& x, int64_t v) { x.Color = static_cast<TColor>(v); })
      .Default(clNone);
  // Condition has neither a Default nor a StoredIf, unlike the other highlight properties.
  h.String("Condition", [](const TrvlHighlight& x) { return x.Condition; },
           [](TrvlHighlight& x, const std::string& v) { x.Condition = v; });

  // All four format properties read and write fields of the nested Data member, not of TrvlFormat
  // itself.
  TrvlClassBuilder<TrvlFormat> f(r.Register("TrvlFormat", "TPersistent"));
  f.String("DecimalSeparator", [](const TrvlFormat& x) { return x.Data.DecimalSeparator; },
           [](TrvlFormat& x, const std::string& v) { x.Data.DecimalSeparator = v; });
  f.String("ThousandSeparator", [](const TrvlFormat& x) { return x.Data.ThousandSeparator; },
           [](TrvlFormat& x, const std::string& v) { x.Data.ThousandSeparator = v; });
  f.String("FormatStr", [](const TrvlFormat& x) { return x.Data.FormatStr; },
           [](TrvlFormat& x, const std::string& v) { x.Data.FormatStr = v; });
  // Kind is cast to and from int64_t so the enum builder can hold it; fkText is left out.
  f.Enum("Kind", *e.formatKind, [](const TrvlFormat& x) { return static_cast<int64_t>(x.Data.Kind); },
         [](TrvlFormat& x, int64_t v) { x.Data.Kind = static_cast<TrvlFormatKind>(v); })
      .Default(fkText);
}

// Accessors of fields every view has, for the subclasses that publish them.
template <class C>
struct Shared {
  TrvlClassBuilder<C>& b;
  const ViewEnums& e;

  // The trailing "TCursor" gives the property's type name, while the value itself is handled as an
  // integer.
  void Cursor() {
    b.Integer("Cursor", [](const TrvlView& v) { return v.Cursor; },
              [](TrvlView& v, int64_t x) { v.Cursor = static_cast<int>(x); }, "TCursor")
        .Default(0);
  }
  void TagStr() {
    b.String("TagStr", [](const TrvlView& v) { return v.TagStr; }, [](TrvlView& v, const std::string& x) { v.TagStr = x; });
  }
  void URL() {
    b.String("URL", [](const TrvlView& v) { return v.URL; }, [](TrvlView& v, const std::string& x) { v.URL = x; });
  }
  void BrushStyle() {
    b.Enum("BrushStyle", *e.brushStyle, [](const TrvlView& v) { return v.BrushStyle; },
           [](TrvlView& v, int64_t x) { v.BrushStyle = static_cast<int>(x); })
        .Default(0);
  }
  // Defaults to clNone unless a caller passes another colour; every call in this file uses clNone.
  void Color(TColor def = clNone) {
    b.Color("Color", [](const TrvlView& v) { return v.Color; },
            [](TrvlView& v, int64_t x) { v.Color = static_cast<TColor>(x); })
        .Default(def);
  }
  void DataField() {
    b.String("DataField", [](const TrvlView& v) { return v.DataField; },
             [](TrvlView& v, const std::string& x) { v.DataField = x; });
  }
  void DataSet() {
    // `b.template` is needed because b's type depends on C, so the member template Reference must
    // be marked as a template for the call to parse.
    b.template Reference<TrvlComponent>("DataSet", "TrvlDataSet", [](const TrvlView& v) { return v.DataSet.get(); },
                                        [](TrvlView& v, TrvlComponent* x) { v.DataSet = x; });
  }
  void DataSetName() {
    b.String("DataSetName", [](const TrvlView& v) { return v.DataSetName; },
             [](TrvlView& v, const std::string& x) { v.DataSetName = x; });
  }
  // Publishes the three data properties together in the fixed order DataField, DataSet,
  // DataSetName, which becomes their order in the published list.
  void Data() {
    DataField();
    DataSet();
    DataSetName();
  }
  void Frame() {
    b.Object("Frame", "TrvlFrame", [](TrvlView& v) -> TrvlPersistent& { return v.Frame; });
  }
  // The lambdas take TrvlStretcheable, so this helper only fits classes derived from it.
  // smDontStretch is left out.
  void StretchMode() {
    b.Enum("StretchMode", *e.stretchMode, [](const TrvlStretcheable& v) { return v.StretchMode; },
           [](TrvlStretcheable& v, int64_t x) { v.StretchMode = static_cast<int>(x); })
        .Default(smDontStretch);
  }
};

// Turns a bool default into the 1 or 0 that Default takes.
template <class C, class G, class S>
void Bool(TrvlClassBuilder<C>& b, const char* name, G get, S set, bool def) {
  b.Boolean(name, get, set).Default(def ? 1 : 0);
}

// A float with no declared default: StoredIf compares the current value to def exactly and writes
// only when they differ. For GapX with def 2, 2.0 is left out and 2.5 is written.
template <class C, class G, class S>
void Gap(TrvlClassBuilder<C>& b, const char* name, G get, S set, double def) {
  // get is captured by value so the stored test can read the field without the builder.
  b.Float(name, get, set).StoredIf([get, def](const TrvlPersistent& o) { return get(As<C>(o)) != def; });
}

// Registers the base view class, then TrvlStretcheable under it. Subclasses registered later name
// one of these as their parent.
void RegisterView(TrvlClassRegistry& r, const ViewEnums& e) {
  TrvlClassBuilder<TrvlView> v(r.Register("TrvlView", "TrvlReportComponent"));
  v.Enum("Align", *e.align, [](const TrvlView& x) { return static_cast<int64_t>(x.Align); },
         [](TrvlView& x, int64_t a) { x.Align = static_cast<TrvlAlign>(a); })
      .Default(baNone);
  Bool(v, "Printable", [](const TrvlView& x) { return x.Printable; }, [](TrvlView& x, bool a) { x.Printable = a; }, true);
  // ShiftMode is left out only at smAlways, index 1 in its list.
  v.Enum("ShiftMode", *e.shiftMode, [](const TrvlView& x) { return x.ShiftMode; },
         [](TrvlView& x, int64_t a) { x.ShiftMode = static_cast<int>(a); })
      .Default(smAlways);
  // Left, Top, Width and Height go through TrvlComponent's accessors and have neither a Default
  // nor a StoredIf.
  v.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  v.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  v.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  v.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  v.Integer("GroupIndex", [](const TrvlView& x) { return x.GroupIndex; },
            [](TrvlView& x, int64_t a) { x.GroupIndex = static_cast<int>(a); })
      .Default(0);
  v.Set("Restrictions", "TrvlRestrictions", *e.restrictions, [](const TrvlView& x) { return x.Restrictions; },
        [](TrvlView& x, int64_t a) { x.Restrictions = static_cast<uint32_t>(a); })
      .Default(0);
  Bool(v, "Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible, true);
  // Event handlers are held and published as strings.
  v.Event("OnAfterData", [](const TrvlView& x) { return x.OnAfterData; }, [](TrvlView& x, const std::string& a) { x.OnAfterData = a; });
  v.Event("OnAfterPrint", [](const TrvlView& x) { return x.OnAfterPrint; }, [](TrvlView& x, const std::string& a) { x.OnAfterPrint = a; });
  v.Event("OnBeforePrint", [](const TrvlView& x) { return x.OnBeforePrint; }, [](TrvlView& x, const std::string& a) { x.OnBeforePrint = a; });
  // The extra argument names the handler's event type for the two preview-click events.
  v.Event("OnPreviewClick", [](const TrvlView& x) { return x.OnPreviewClick; }, [](TrvlView& x, const std::string& a) { x.OnPreviewClick = a; },
          "TrvlPreviewClickEvent");
  v.Event("OnPreviewDblClick", [](const TrvlView& x) { return x.OnPreviewDblClick; },
          [](TrvlView& x, const std::string& a) { x.OnPreviewDblClick = a; }, "TrvlPreviewClickEvent");
  v.String("Hint", [](const TrvlView& x) { return x.Hint; }, [](TrvlView& x, const std::string& a) { x.Hint = a; });
  Bool(v, "ShowHint", [](const TrvlView& x) { return x.ShowHint; }, [](TrvlView& x, bool a) { x.ShowHint = a; }, false);

  // Registered without a factory lambda, unlike the concrete classes below. Its only own property
  // is StretchMode.
  TrvlClassBuilder<TrvlStretcheable> s(r.Register("TrvlStretcheable", "TrvlView"));
  Shared<TrvlStretcheable>{s, e}.StretchMode();
}

// Built by hand because the memo text goes through a Variant: get wraps the whole Text(), and set
// passes the Variant's string to SetText.
TrvlPropInfo MemoLinesProperty() {
  TrvlPropInfo p;
  p.name = "Memo";
  p.kind = TrvlPropKind::pkWideStrings;
  p.typeName = "TWideStrings";
  p.get = [](const TrvlPersistent& o) { return Variant(As<TrvlCustomMemoView>(o).Text()); };
  p.set = [](TrvlPersistent& o, const Variant& v) { static_cast<TrvlCustomMemoView&>(o).SetText(v.AsString()); };
  return p;
}

// The memo list; system texts leave out what does not apply to them.
void RegisterMemoProperties(TrvlClassBuilder<TrvlCustomMemoView>& b, const ViewEnums& e, bool system) {
  using M = TrvlCustomMemoView;
  Shared<M> sh{b, e};
// Expands to a getter and a setter for field f. The setter's `auto` parameter takes the type the
// builder passes. The macro is undefined at the end of this function.
#define RVL_FIELD(f) [](const M& m) { return m.f; }, [](M& m, auto x) { m.f = x; }
  Bool(b, "FirstParaBreak", RVL_FIELD(FirstParaBreak), false);
  Bool(b, "LastParaBreak", RVL_FIELD(LastParaBreak), false);
  Gap(b, "FittedSize", [](const M& m) { return m.FittedSize; }, [](M& m, double x) { m.FittedSize = x; }, 0);
  sh.Cursor();
  sh.TagStr();
  sh.URL();
  Bool(b, "AutoWidth", RVL_FIELD(AutoWidth), false);
  // When `system` is true, this and every other `if (!system)` property is left off the list, so
  // system texts publish fewer properties.
  if (!system) Bool(b, "AllowExpressions", RVL_FIELD(AllowExpressions), true);
  if (!system) Bool(b, "AllowHTMLTags", RVL_FIELD(AllowHTMLTags), false);
  sh.BrushStyle();
  Gap(b, "CharSpacing", [](const M& m) { return m.CharSpacing; }, [](M& m, double x) { m.CharSpacing = x; }, 0);
  if (!system) Bool(b, "Clipped", RVL_FIELD(Clipped), true);
  sh.Color();
  if (!system) sh.Data();
  b.Object("DisplayFormat", "TrvlFormat", [](M& m) -> TrvlPersistent& { return m.DisplayFormat; });
  if (!system) {
    // The delimiters are written only when they differ from "[,]".
    b.String("ExpressionDelimiters", [](const M& m) { return m.ExpressionDelimiters; },
             [](M& m, const std::string& x) { m.ExpressionDelimiters = x; })
        .StoredIf([](const TrvlPersistent& o) { return As<M>(o).ExpressionDelimiters != "[,]"; });
    // FlowTo refers to another memo view by reference, held through a pointer-like member read
    // with get().
    b.Reference<M>("FlowTo", "TrvlCustomMemoView", [](const M& m) { return m.FlowTo.get(); },
                   [](M& m, M* x) { m.FlowTo = x; });
  }
  // The font is written only when the view does not take its parent's font.
  b.Object("Font", "TFont", [](M& m) -> TrvlPersistent& { return m.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !As<M>(o).ParentFont(); });
  sh.Frame();
  Gap(b, "GapX", [](const M& m) { return m.GapX; }, [](M& m, double x) { m.GapX = x; }, 2);
  Gap(b, "GapY", [](const M& m) { return m.GapY; }, [](M& m, double x) { m.GapY = x; }, 1);
  b.Enum("HAlign", *e.hAlign, [](const M& m) { return m.HAlign; }, [](M& m, int64_t x) { m.HAlign = static_cast<int>(x); })
      .Default(haLeft);
  Bool(b, "HideZeros", RVL_FIELD(HideZeros), false);
  // Written only when the highlight's own Stored() test is true.
  b.Object("Highlight", "TrvlHighlight", [](M& m) -> TrvlPersistent& { return m.Highlight; })
      .StoredIf([](const TrvlPersistent& o) { return As<M>(o).Highlight.Stored(); });
  if (!system) Gap(b, "LineSpacing", [](const M& m) { return m.LineSpacing; }, [](M& m, double x) { m.LineSpacing = x; }, 2);
  // The hand-made Memo property is added at this point, so it sits between LineSpacing and
  // MinFontSize in the list.
  b.Info().AddProperty(MemoLinesProperty());
  if (!system)
    Gap(b, "MinFontSize", [](const M& m) { return m.MinFontSize; }, [](M& m, double x) { m.MinFontSize = x; }, 8);
  if (!system)
    Gap(b, "ParagraphGap", [](const M& m) { return m.ParagraphGap; }, [](M& m, double x) { m.ParagraphGap = x; }, 0);
  Bool(b, "ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont, true);
  // The setter reduces the angle with %, so 450 becomes 90. C++ keeps the sign of the remainder,
  // so -90 stays -90.
  b.Integer("Rotation", &M::Rotation, [](M& m, int64_t x) { m.SetRotation(static_cast<int>(x % 360)); }).Default(0);
  Bool(b, "RTLReading", RVL_FIELD(RTLReading), false);
  if (!system) Bool(b, "ShrinkToFit", RVL_FIELD(ShrinkToFit), false);
  b.String("Style", [](const M& m) { return m.Style; }, [](M& m, const std::string& x) { m.Style = x; });
  Bool(b, "SuppressRepeated", RVL_FIELD(SuppressRepeated), false);
  if (!system) Bool(b, "Underlines", RVL_FIELD(Underlines), false);
  if (!system) Bool(b, "UseDefaultCharset", RVL_FIELD(UseDefaultCharset), false);
  if (!system) Bool(b, "WordBreak", RVL_FIELD(WordBreak), false);
  Bool(b, "WordWrap", RVL_FIELD(WordWrap), true);
  if (!system) Bool(b, "Wysiwyg", RVL_FIELD(Wysiwyg), true);
  b.Enum("VAlign", *e.vAlign, [](const M& m) { return m.VAlign; }, [](M& m, int64_t x) { m.VAlign = static_cast<int>(x); })
      .Default(vaTop);
#undef RVL_FIELD
}

// TrvlCustomMemoView is registered with no factory and no properties of its own. Each concrete
// memo class gets the full builder pass: the ordinary memo with the whole list, the system memo
// with the shortened one.
void RegisterMemos(TrvlClassRegistry& r, const ViewEnums& e) {
  r.Register("TrvlCustomMemoView", "TrvlStretcheable");
  TrvlClassBuilder<TrvlCustomMemoView> memo(
      r.Register("TrvlMemoView", "TrvlCustomMemoView", [](TrvlComponent* o) { return new TrvlMemoView(o); }));
  RegisterMemoProperties(memo, e, false);
  TrvlClassBuilder<TrvlCustomMemoView> sys(
      r.Register("TrvlSysMemoView", "TrvlCustomMemoView", [](TrvlComponent* o) { return new TrvlSysMemoView(o); }));
  RegisterMemoProperties(sys, e, true);
}

// The shape view, then the abstract-style custom line class, then the concrete line view built on
// it.
void RegisterShapeAndLine(TrvlClassRegistry& r, const ViewEnums& e) {
  TrvlClassBuilder<TrvlShapeView> s(
      r.Register("TrvlShapeView", "TrvlView", [](TrvlComponent* o) { return new TrvlShapeView(o); }));
  Shared<TrvlShapeView> sh{s, e};
  sh.BrushStyle();
  sh.Color();
  sh.Cursor();
  s.Integer("Curve", [](const TrvlShapeView& x) { return x.Curve; },
            [](TrvlShapeView& x, int64_t v) { x.Curve = static_cast<int>(v); })
      .Default(0);
  sh.Frame();
  // The Shape index is stored as int. skRectangle, index 0, is left out.
  s.Enum("Shape", *e.shapeKind, [](const TrvlShapeView& x) { return x.Shape; },
         [](TrvlShapeView& x, int64_t v) { x.Shape = static_cast<int>(v); })
      .Default(skRectangle);
  sh.TagStr();
  sh.URL();

  using L = TrvlCustomLineView;
  // Registered without a factory, like TrvlCustomMemoView.
  r.Register("TrvlCustomLineView", "TrvlStretcheable");
  TrvlClassBuilder<L> l(r.Register("TrvlLineView", "TrvlCustomLineView", [](TrvlComponent* o) { return new TrvlLineView(o); }));
  Shared<L> lh{l, e};
  lh.StretchMode();  // redeclared in place: the list keeps its position
  lh.TagStr();
  // The arrow defaults, 20 for ArrowLength and 5 for ArrowWidth, are the same as TrvlArrows'
  // Length and Width in rvlViewDraw.h.
  Bool(l, "ArrowEnd", [](const L& x) { return x.ArrowEnd; }, [](L& x, bool v) { x.ArrowEnd = v; }, false);
  l.Integer("ArrowLength", [](const L& x) { return x.ArrowLength; }, [](L& x, int64_t v) { x.ArrowLength = static_cast<int>(v); })
      .Default(20);
  Bool(l, "ArrowSolid", [](const L& x) { return x.ArrowSolid; }, [](L& x, bool v) { x.ArrowSolid = v; }, false);
  Bool(l, "ArrowStart", [](const L& x) { return x.ArrowStart; }, [](L& x, bool v) { x.ArrowStart = v; }, false);
  l.Integer("ArrowWidth", [](const L& x) { return x.ArrowWidth; }, [](L& x, int64_t v) { x.ArrowWidth = static_cast<int>(v); })
      .Default(5);
  lh.Frame();
  Bool(l, "Diagonal", [](const L& x) { return x.Diagonal; }, [](L& x, bool v) { x.Diagonal = v; }, false);
}

// Registers the picture holder under the name TPicture before the picture view, whose Picture
// object property names that type.
void RegisterPicture(TrvlClassRegistry& r, const ViewEnums& e) {
  TrvlClassBuilder<TrvlPictureHolder> h(r.Register("TPicture", "TPersistent"));
  // The picture's data is published as one text property through the holder's accessors.
  h.String("PropData", &TrvlPictureHolder::PropDataText, &TrvlPictureHolder::SetPropDataText);

  using P = TrvlPictureView;
  TrvlClassBuilder<P> p(r.Register("TrvlPictureView", "TrvlView", [](TrvlComponent* o) { return new P(o); }));
  Shared<P> sh{p, e};
  sh.Cursor();
  // AutoSize goes through the view's own member functions rather than a plain field.
  Bool(p, "AutoSize", &P::AutoSize, &P::SetAutoSize, false);
  Bool(p, "Center", [](const P& x) { return x.Center; }, [](P& x, bool v) { x.Center = v; }, false);
  sh.Data();
  sh.Frame();
  p.String("FileLink", [](const P& x) { return x.FileLink; }, [](P& x, const std::string& v) { x.FileLink = v; });
  p.Integer("ImageIndex", [](const P& x) { return x.ImageIndex; }, [](P& x, int64_t v) { x.ImageIndex = static_cast<int>(v); })
      .Default(0);
  Bool(p, "KeepAspectRatio", [](const P& x) { return x.KeepAspectRatio; }, [](P& x, bool v) { x.KeepAspectRatio = v; }, true);
  // The picture is written only when the view's PictureStored flag is set.
  p.Object("Picture", "TPicture", [](P& x) -> TrvlPersistent& { return x.Picture; })
      .StoredIf([](const TrvlPersistent& o) { return As<P>(o).PictureStored; });
  Bool(p, "Stretched", [](const P& x) { return x.Stretched; }, [](P& x, bool v) { x.Stretched = v; }, true);
  sh.TagStr();
  sh.URL();
  // HightQuality is published under that exact spelling, matching the field.
  Bool(p, "HightQuality", [](const P& x) { return x.HightQuality; }, [](P& x, bool v) { x.HightQuality = v; }, false);
}

// The rich view takes StretchMode from Shared, then its own properties; the subreport publishes
// only Page and PrintOnParent.
void RegisterRichAndSubreport(TrvlClassRegistry& r, const ViewEnums& e) {
  using R = TrvlRichView;
  TrvlClassBuilder<R> b(r.Register("TrvlRichView", "TrvlStretcheable", [](TrvlComponent* o) { return new R(o); }));
  Shared<R> sh{b, e};
  sh.StretchMode();
  Bool(b, "AllowExpressions", [](const R& x) { return x.AllowExpressions; }, [](R& x, bool v) { x.AllowExpressions = v; }, true);
  sh.BrushStyle();
  sh.Color();
  sh.Cursor();
  sh.Data();
  b.String("ExpressionDelimiters", [](const R& x) { return x.ExpressionDelimiters; },
           [](R& x, const std::string& v) { x.ExpressionDelimiters = v; })
      .StoredIf([](const TrvlPersistent& o) { return As<R>(o).ExpressionDelimiters != "[,]"; });
  // FlowTo here refers only to another TrvlRichView.
  b.Reference<R>("FlowTo", "TrvlRichView", [](const R& x) { return x.FlowTo.get(); }, [](R& x, R* v) { x.FlowTo = v; });
  sh.Frame();
  Gap(b, "GapX", [](const R& x) { return x.GapX; }, [](R& x, double v) { x.GapX = v; }, 2);
  Gap(b, "GapY", [](const R& x) { return x.GapY; }, [](R& x, double v) { x.GapY = v; }, 1);
  sh.TagStr();
  sh.URL();
  Bool(b, "Wysiwyg", [](const R& x) { return x.Wysiwyg; }, [](R& x, bool v) { x.Wysiwyg = v; }, true);

  using S = TrvlSubreport;
  TrvlClassBuilder<S> s(r.Register("TrvlSubreport", "TrvlView", [](TrvlComponent* o) { return new S(o); }));
  // Setting Page goes through SetPage instead of assigning PageRef, while reading returns
  // PageRef's pointer.
  s.Reference<TrvlComponent>("Page", "TrvlReportPage", [](const S& x) { return x.PageRef.get(); },
                             [](S& x, TrvlComponent* v) { x.SetPage(v); });
  Bool(s, "PrintOnParent", [](const S& x) { return x.PrintOnParent; }, [](S& x, bool v) { x.PrintOnParent = v; }, false);
}

// Bar code view properties. Three setters clamp incoming integers to their valid range.
void RegisterBarCode(TrvlClassRegistry& r, const ViewEnums& e) {
  using B = TrvlBarCodeView;
  TrvlClassBuilder<B> b(r.Register("TrvlBarCodeView", "TrvlView", [](TrvlComponent* o) { return new B(o); }));
  Shared<B> sh{b, e};
  b.Color("BarColor", [](const B& x) { return x.BarColor; }, [](B& x, int64_t v) { x.BarColor = static_cast<TColor>(v); })
      .Default(clBlack);
  b.Enum("BarType", *e.barType, [](const B& x) { return x.BarType; },
         [](B& x, int64_t v) { x.BarType = static_cast<int>(std::clamp<int64_t>(v, bcCode128, bcAztec)); })
      .Default(bcCode128);
  sh.BrushStyle();
  Bool(b, "CalcCheckSum", [](const B& x) { return x.CalcCheckSum; }, [](B& x, bool v) { x.CalcCheckSum = v; }, false);
  sh.Color();
  sh.Cursor();
  sh.Data();
  b.Object("Font", "TFont", [](B& x) -> TrvlPersistent& { return x.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !As<B>(o).ParentFont(); });
  sh.Frame();
  Bool(b, "ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont, true);
  b.Enum("QRErrorLevel", *e.qrLevel, [](const B& x) { return x.QRErrorLevel; },
         [](B& x, int64_t v) { x.QRErrorLevel = static_cast<int>(std::clamp<int64_t>(v, qrLevelL, qrLevelH)); })
      .Default(qrLevelM);
  // Clamped to -1 through 7, with -1 left out, so 9 is stored as 7.
  b.Integer("QRMask", [](const B& x) { return x.QRMask; },
            [](B& x, int64_t v) { x.QRMask = static_cast<int>(std::clamp<int64_t>(v, -1, 7)); })
      .Default(-1);
  Bool(b, "QuietZone", [](const B& x) { return x.QuietZone; }, [](B& x, bool v) { x.QuietZone = v; }, true);
  // Reduced with % 360 like the memo's Rotation, so 720 becomes 0.
  b.Integer("Rotation", &B::Rotation, [](B& x, int64_t v) { x.SetRotation(static_cast<int>(v % 360)); }).Default(0);
  Bool(b, "ShowText", [](const B& x) { return x.ShowText; }, [](B& x, bool v) { x.ShowText = v; }, true);
  sh.TagStr();
  // Written into built pages only (see TrvlBarCodeView::SymbolText).
  b.String("Modules", [](const B& x) { return x.StoredSymbol(); },
           [](B& x, const std::string& v) { x.SetStoredSymbol(v); });
  b.String("Text", [](const B& x) { return x.Text; }, [](B& x, const std::string& v) { x.Text = v; });
  sh.URL();
  // WideBarRatio is left out at 0 and Zoom at 1, compared exactly by Gap.
  Gap(b, "WideBarRatio", [](const B& x) { return x.WideBarRatio; }, [](B& x, double v) { x.WideBarRatio = v; }, 0);
  Gap(b, "Zoom", [](const B& x) { return x.Zoom; }, [](B& x, double v) { x.Zoom = v; }, 1);
}

}  // namespace

// Enums are registered first because every later step dereferences them. The frame and the
// highlight and format classes follow, then the base view classes, before the subclasses that name
// them as parents.
void RegisterViewClasses(TrvlClassRegistry& registry) {
  // Styles carry a view frame.
  SetStyleFrameMaker([] { return std::make_unique<TrvlFrame>(); });
  ViewEnums e = RegisterEnums(registry);
  RegisterFrame(registry, e);
  RegisterHighlightAndFormat(registry, e);
  RegisterView(registry, e);
  RegisterMemos(registry, e);
  RegisterShapeAndLine(registry, e);
  RegisterPicture(registry, e);
  RegisterRichAndSubreport(registry, e);
  RegisterBarCode(registry, e);
}
