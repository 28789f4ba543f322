// The attributes of a band or object on a built page: what differs from its
// source copy. Component properties come first (position and size in the
// compact keys l, t, w, h, visibility, font, tag), then those of views
// (background, frame, cursor, printing, tag and link texts), then the class's
// own. Properties other than the compact ones are found through the class
// registry by name, so the page is read back by the template serializer.
#include <cmath>

#include "rvlBand.h"
#include "rvlBarCodeView.h"
#include "rvlCodePage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlViews.h"
#include "rvs_floattext.h"
#include "rvs_xmltext.h"

namespace {
const char* const kViewProps[] = {
    "BrushStyle", "Align", "Color", "Frame.Typ", "Frame.Width", "Frame.Style", "Frame.Color", "Frame.DropShadow",
    "Frame.ShadowColor", "Frame.ShadowWidth", "Frame.LeftLine.Color", "Frame.LeftLine.Style", "Frame.LeftLine.Width",
    "Frame.TopLine.Color", "Frame.TopLine.Style", "Frame.TopLine.Width", "Frame.RightLine.Color",
    "Frame.RightLine.Style", "Frame.RightLine.Width", "Frame.BottomLine.Color", "Frame.BottomLine.Style",
    "Frame.BottomLine.Width", "Cursor", "Printable", "TagStr", "URL",
};
const char* const kMemoProps[] = {
    "AutoWidth", "CharSpacing", "GapX", "GapY", "HAlign", "Highlight.Active", "LineSpacing", "UseDefaultCharset",
};
// A barcode's data is written always (as a text's is); these when a script changed them.
const char* const kBarCodeProps[] = {
    "BarColor", "BarType", "CalcCheckSum", "QRErrorLevel", "QRMask", "QuietZone", "Rotation", "ShowText", "WideBarRatio", "Zoom",
};
const char* const kMemoAfterText[] = {
    "ParagraphGap", "Rotation", "RTLReading", "Underlines", "VAlign", "WordWrap", "DisplayFormat.Kind",
    "DisplayFormat.DecimalSeparator", "DisplayFormat.ThousandSeparator", "DisplayFormat.FormatStr",
};

void Attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void FloatAttribute(std::string& out, std::string_view name, double value) { Attribute(out, name, FloatToText(value)); }
void IntAttribute(std::string& out, std::string_view name, int64_t value) { Attribute(out, name, std::to_string(value)); }
void BoolAttribute(std::string& out, std::string_view name, bool value) { Attribute(out, name, value ? "1" : "0"); }

// Strings go in the files' code page, as the template serializer reads them.
void StringAttribute(std::string& out, std::string_view name, const std::string& utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  Attribute(out, name, EscapeXMLText(ascii ? utf8 : Utf8ToCodePage(utf8, SystemCodePage())));
}

TrvlPersistent* Follow(const std::vector<const TrvlPropInfo*>& path, const TrvlComponent& object) {
  TrvlPersistent* cur = const_cast<TrvlComponent*>(&object);
  for (size_t i = 0; i + 1 < path.size() && cur; ++i) cur = path[i]->getObject(*cur);
  return cur;
}
}  // namespace

const TrvlPreviewPages::DiffPlan& TrvlPreviewPages::PlanFor(const TrvlComponent& object) {
  const TrvlClassRegistry& registry = TrvlClassRegistry::Instance();
  if (plansGeneration_ != registry.Generation()) {
    plans_.clear();
    plansGeneration_ = registry.Generation();
  }
  const TrvlClassInfo* cls = object.ClassInfo();
  auto found = plans_.find(cls);
  if (found != plans_.end()) return found->second;

  // A dotted name through owned objects of this object; skipped when the
  // class does not publish it.
  auto resolve = [&](std::vector<DiffProp>& into, std::string_view name) {
    DiffProp prop;
    prop.Name = name;
    TrvlPersistent* cur = const_cast<TrvlComponent*>(&object);
    for (;;) {
      const TrvlClassInfo* c = cur ? cur->ClassInfo() : nullptr;
      size_t dot = name.find('.');
      const TrvlPropInfo* p = c ? c->FindProperty(name.substr(0, dot)) : nullptr;
      if (!p) return;
      prop.Path.push_back(p);
      if (dot == std::string_view::npos) break;
      if (p->kind != TrvlPropKind::pkObject || !p->getObject) return;
      cur = p->getObject(*cur);
      name.remove_prefix(dot + 1);
    }
    const TrvlPropInfo& last = *prop.Path.back();
    if (!last.get || last.kind == TrvlPropKind::pkObject || last.kind == TrvlPropKind::pkReference) return;
    into.push_back(std::move(prop));
  };

  DiffPlan plan;
  if (dynamic_cast<const TrvlView*>(&object))
    for (const char* name : kViewProps) resolve(plan.View, name);
  if (dynamic_cast<const TrvlCustomMemoView*>(&object)) {
    for (const char* name : kMemoProps) resolve(plan.Class, name);
    for (const char* name : kMemoAfterText) resolve(plan.After, name);
  } else if (dynamic_cast<const TrvlGroupHeader*>(&object)) {
    resolve(plan.Class, "DrillName");
  } else if (dynamic_cast<const TrvlShapeView*>(&object)) {
    resolve(plan.Class, "Shape");
  } else if (dynamic_cast<const TrvlBarCodeView*>(&object)) {
    for (const char* name : kBarCodeProps) resolve(plan.Class, name);
  }
  return plans_.emplace(cls, std::move(plan)).first->second;
}

void TrvlPreviewPages::PropertyDifferences(std::string& out, const std::vector<DiffProp>& props,
                                           const TrvlComponent& object, const TrvlComponent& source) {
  for (const DiffProp& d : props) {
    TrvlPersistent* a = Follow(d.Path, object);
    TrvlPersistent* b = Follow(d.Path, source);
    if (!a || !b) continue;
    const TrvlPropInfo& p = *d.Path.back();
    Variant va = p.get(*a), vb = p.get(*b);
    switch (p.kind) {
      case TrvlPropKind::pkBoolean:
        if (va.AsBoolean() != vb.AsBoolean()) BoolAttribute(out, d.Name, va.AsBoolean());
        break;
      case TrvlPropKind::pkFloat:
        if (va.AsDouble() != vb.AsDouble()) FloatAttribute(out, d.Name, va.AsDouble());
        break;
      case TrvlPropKind::pkInteger: case TrvlPropKind::pkChar: case TrvlPropKind::pkColor:
      case TrvlPropKind::pkEnum: case TrvlPropKind::pkSet:
        if (va.AsInt64() != vb.AsInt64()) IntAttribute(out, d.Name, va.AsInt64());
        break;
      case TrvlPropKind::pkString: case TrvlPropKind::pkVariant: case TrvlPropKind::pkEvent: {
        std::string sa = va.AsString();
        if (sa != vb.AsString()) StringAttribute(out, d.Name, sa);
        break;
      }
      default:
        break;
    }
  }
}

void TrvlPreviewPages::ComponentDifferences(std::string& out, const TrvlComponent& o, const TrvlComponent& s) {
  const auto* memo = dynamic_cast<const TrvlCustomMemoView*>(&o);
  if (o.Left() != s.Left()) FloatAttribute(out, "l", o.Left());
  if (o.Top() != s.Top() || dynamic_cast<const TrvlBand*>(&o)) FloatAttribute(out, "t", o.Top());
  // A text that sizes itself to its text takes its width when it is drawn.
  if (o.Width() != s.Width() && !(memo && memo->AutoWidth)) FloatAttribute(out, "w", o.Width());
  if (o.Height() != s.Height()) FloatAttribute(out, "h", o.Height());
  if (o.Visible() != s.Visible()) BoolAttribute(out, "Visible", o.Visible());
  if (!o.ParentFont()) {
    const TrvlFont& a = o.Font();
    const TrvlFont& b = s.Font();
    if (a.Name() != b.Name()) StringAttribute(out, "Font.Name", a.Name());
    // The height, not the point size: a height that is no whole number of
    // points would not come back from the size.
    if (a.Height() != b.Height()) IntAttribute(out, "Font.Height", a.Height());
    if (a.Color() != b.Color()) IntAttribute(out, "Font.Color", a.Color());
    if (a.Style() != b.Style()) IntAttribute(out, "Font.Style", a.Style());
    if (a.Charset() != b.Charset()) IntAttribute(out, "Font.Charset", a.Charset());
  }
  if (o.ParentFont() != s.ParentFont()) BoolAttribute(out, "ParentFont", o.ParentFont());
  if (o.Tag != s.Tag) IntAttribute(out, "Tag", o.Tag);
}

std::string TrvlPreviewPages::Differences(TrvlComponent& object, TrvlComponent& source) {
  std::string out;
  // The first pass of a double pass throws its pages away: position, size
  // and font are all it needs.
  if (!Engine().FinalPass) {
    ComponentDifferences(out, object, source);
    return out;
  }
  if (object.ComponentStyle & csWholeDiff) {
    out = writer_.WriteProperties(object);
    ComponentDifferences(out, object, source);
    return out;
  }
  ComponentDifferences(out, object, source);
  const DiffPlan& plan = PlanFor(object);
  PropertyDifferences(out, plan.View, object, source);
  PropertyDifferences(out, plan.Class, object, source);
  if (auto* memo = dynamic_cast<TrvlCustomMemoView*>(&object)) {
    // The text always: it is what changes from record to record.
    Attribute(out, "u", EscapeXMLText(memo->Text()));
    PropertyDifferences(out, plan.After, object, source);
    // Set by splitting a text over pages; a template that sets them itself
    // also gets a "0" where the split part has them clear.
    auto* sourceMemo = dynamic_cast<const TrvlCustomMemoView*>(&source);
    if (memo->FirstParaBreak || (sourceMemo && sourceMemo->FirstParaBreak))
      BoolAttribute(out, "FirstParaBreak", memo->FirstParaBreak);
    if (memo->LastParaBreak || (sourceMemo && sourceMemo->LastParaBreak))
      BoolAttribute(out, "LastParaBreak", memo->LastParaBreak);
    // The size a text was shrunk to: the page draws at it without fitting again.
    if (memo->FittedSize != 0 || (sourceMemo && sourceMemo->FittedSize != 0))
      FloatAttribute(out, "FittedSize", memo->FittedSize);
  } else if (auto* picture = dynamic_cast<TrvlPictureView*>(&object)) {
    IntAttribute(out, "ImageIndex", picture->ImageIndex);
  } else if (auto* barcode = dynamic_cast<TrvlBarCodeView*>(&object)) {
    StringAttribute(out, "Text", barcode->Text);
    // The modules it was encoded to: drawing the page does not encode again.
    const std::string symbol = barcode->SymbolText();
    if (!symbol.empty()) StringAttribute(out, "Modules", symbol);
  }
  return out;
}
