/*
 * Draws design-time sketches of the dialog controls and registers them and their published
 * properties with the class registry. Each Draw turns the control's page position into device
 * pixels with ControlRect, paints a box with Box, and writes one line of text through DrawText.
 * Subclasses change the result through DrawnText, FaceColor or their own Draw. The combo box keeps
 * its chosen index and Text in step in SetItemIndex, which parses Items afresh on each call.
 * Registration puts the base class first with the shared properties, and each control then names
 * it as its parent.
 */
#include "rvlDialogControls.h"

#include <algorithm>
#include <cmath>

#include "rvlClassBuilder.h"
#include "rvlPage.h"
#include "rvlRes.h"
#include "rvlTextMeasure.h"
#include "rvs_script.h"
#include "rvs_unicode.h"

namespace {

// The edge of boxes, and also the text colour of a disabled control.
constexpr TColor kDarkEdge = 0x808080;

// Each edge is scaled and rounded on its own: AbsLeft 10, Width 75, scale 1.5 and offset 0 give
// Left 15 and Right round(127.5) = 128.
TrvlRectF ControlRect(const TrvlComponent& c, double scaleX, double scaleY, double offsetX, double offsetY) {
  return {std::round(offsetX + scaleX * c.AbsLeft()), std::round(offsetY + scaleY * c.AbsTop()),
          std::round(offsetX + scaleX * (c.AbsLeft() + c.Width())),
          std::round(offsetY + scaleY * (c.AbsTop() + c.Height()))};
}

// The brush and pen set here stay on the canvas after the call, so later drawing sets its own.
void Box(TrvlCanvas& canvas, const TrvlRectF& r, TColor face, TColor edge) {
  canvas.SetBrush({TrvlBrushStyle::bsSolid, face});
  canvas.SetPen({1, TrvlPenStyle::psSolid, edge});
  canvas.Rectangle(r);
}

}  // namespace

// Subclass constructors replace these bounds with their own default sizes.
TrvlDialogControl::TrvlDialogControl(TrvlComponent* owner) : TrvlReportComponent(owner) {
  Font().SetName("Tahoma");
  Font().SetSize(8);
  SetBounds(0, 0, 75, 21);
}

// Each subclass is looked up under its own key, made from its class name without the first four
// characters.
std::string TrvlDialogControl::ClassDescription() const {
  std::string key = "ob" + std::string(ClassName().substr(4));  // TrvlDialogEdit -> obDialogEdit
  return TrvlResources::Instance().Get(key);
}

void TrvlDialogControl::SetFocus() {
  // The dynamic_cast gives null on any other kind of page, so a control placed elsewhere ignores
  // the call.
  auto* page = dynamic_cast<TrvlDialogPage*>(Page());
  if (page && page->Showing() && page->Window()) page->Window()->Focus(*this);
}

void TrvlDialogControl::DrawText(TrvlCanvas& canvas, const TrvlRectF& r, const std::string& text, bool centred) const {
  // Empty text returns before any font or clip is set.
  if (text.empty()) return;
  TrvlFontSpec font;
  font.Name = Font().Name();
  font.Size = Font().Size();
  font.Style = static_cast<int>(Font().Style());
  font.Color = Enabled ? static_cast<TColor>(Font().Color()) : kDarkEdge;
  // Only the first line is drawn, cut at the first CR or LF: "Yes\r\nNo" draws "Yes".
  const std::u16string line = Utf8ToUtf16(text.substr(0, text.find_first_of("\r\n")));
  TrvlTextMeasurer& fonts = TextMeasurer();
  // Measured in layout pixels; the canvas takes device pixels.
  const double k = canvas.Dpi() / TrvlTextMeasurer::kLayoutDpi;
  std::vector<double> advances = fonts.Advances(font, line);
  double width = 0;
  // Each advance is scaled in place, so the same vector feeds TextRun, and the width is their
  // scaled sum: with k = 2, advances 7 and 8 become 14 and 16, width 30.
  for (double& a : advances) width += (a *= k);
  const TrvlFontMetrics m = fonts.Metrics(font);
  // Centred text keeps at least 2 pixels from the left even when wider than r; a width of 75 and
  // text of 30 give Left + 22.5. Left-aligned text starts 3 pixels in.
  const double left = centred ? r.Left + std::max(2.0, (r.Width() - width) / 2) : r.Left + 3;
  // Centres the ascent-plus-descent block in r, then moves down by the ascent to reach the
  // baseline.
  const double baseline = r.Top + (r.Height() - (m.Ascent + m.Descent) * k) / 2 + m.Ascent * k;
  // Save and Restore bracket the clip and font, so text past r is cut off and later drawing is not
  // clipped.
  canvas.Save();
  canvas.ClipRect(r);
  canvas.SetFont(font);
  canvas.TextRun({left, baseline}, line, advances);
  canvas.Restore();
}

void TrvlDialogControl::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = ControlRect(*this, scaleX, scaleY, offsetX, offsetY);
  Box(*canvas, r, FaceColor(), kDarkEdge);
  DrawText(*canvas, r, DrawnText(), false);
}

TrvlDialogLabel::TrvlDialogLabel(TrvlComponent* owner) : TrvlDialogControl(owner) { SetBounds(0, 0, 60, 13); }

void TrvlDialogLabel::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = ControlRect(*this, scaleX, scaleY, offsetX, offsetY);
  // At the default button face or clNone the label paints no background.
  if (Color != clBtnFace && Color != clNone) {
    canvas->SetBrush({TrvlBrushStyle::bsSolid, Color});
    canvas->FillRect(r);
  }
  // Moving the left edge 3 pixels out cancels DrawText's 3-pixel inset, so the caption starts at
  // the label's own edge.
  DrawText(*canvas, {r.Left - 3, r.Top, r.Right, r.Bottom}, Caption, false);
}

TrvlDialogEdit::TrvlDialogEdit(TrvlComponent* owner) : TrvlDialogControl(owner) { SetBounds(0, 0, 121, 21); }

std::string TrvlDialogEdit::DrawnText() const {
  // A PasswordChar of 0 or less shows the text. Otherwise it draws one '*' for each UTF-16 unit,
  // whatever the character code is: "héllo" gives five stars.
  if (PasswordChar <= 0) return Text;
  return std::string(Utf8ToUtf16(Text).size(), '*');
}

TrvlDialogButton::TrvlDialogButton(TrvlComponent* owner) : TrvlDialogControl(owner) { SetBounds(0, 0, 75, 25); }

void TrvlDialogButton::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = ControlRect(*this, scaleX, scaleY, offsetX, offsetY);
  // A Default button gets a black edge. The white lines along the inner left and top edges give it
  // a raised look.
  Box(*canvas, r, Color, Default ? clBlack : kDarkEdge);
  canvas->SetPen({1, TrvlPenStyle::psSolid, clWhite});
  canvas->Line({r.Left + 1, r.Bottom - 2}, {r.Left + 1, r.Top + 1});
  canvas->Line({r.Left + 1, r.Top + 1}, {r.Right - 2, r.Top + 1});
  DrawText(*canvas, r, Caption, true);
}

TrvlDialogCheckBox::TrvlDialogCheckBox(TrvlComponent* owner) : TrvlDialogControl(owner) { SetBounds(0, 0, 97, 17); }

void TrvlDialogCheckBox::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = ControlRect(*this, scaleX, scaleY, offsetX, offsetY);
  // The box is 13 pixels scaled by scaleY, never taller than the control, and centred vertically
  // at its left.
  const double side = std::min(13 * scaleY, r.Height());
  const TrvlRectF box{r.Left, r.Top + (r.Height() - side) / 2, r.Left + side, r.Top + (r.Height() + side) / 2};
  Box(*canvas, box, clWindow, kDarkEdge);
  if (Checked) {
    // The tick's pen grows with scaleX but is never thinner than one pixel; its points are
    // fractions of the box side.
    canvas->SetPen({std::max(1.0, 1.5 * scaleX), TrvlPenStyle::psSolid, clBlack});
    canvas->Polyline({{box.Left + side * 0.2, box.Top + side * 0.5},
                      {box.Left + side * 0.42, box.Top + side * 0.75},
                      {box.Left + side * 0.8, box.Top + side * 0.25}});
  }
  // The caption starts one pixel right of the box, plus DrawText's own inset.
  DrawText(*canvas, {box.Right + 1, r.Top, r.Right, r.Bottom}, Caption, false);
}

TrvlDialogComboBox::TrvlDialogComboBox(TrvlComponent* owner) : TrvlDialogControl(owner) { SetBounds(0, 0, 145, 21); }

// Splits on LF and drops a trailing CR from each item. Empty Items gives no items. A final newline
// adds no empty item, but inner blank lines do: "a\r\n\r\nb" gives "a", "", "b".
std::vector<std::string> TrvlDialogComboBox::ItemList() const {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < Items.size()) {
    size_t end = Items.find('\n', start);
    if (end == std::string::npos) end = Items.size();
    std::string item = Items.substr(start, end - start);
    if (!item.empty() && item.back() == '\r') item.pop_back();
    items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

void TrvlDialogComboBox::SetItemIndex(int index) {
  const std::vector<std::string> items = ItemList();
  // The index is checked against Items as they stand now, so an index set before Items holds its
  // lines resets to -1. An editable box keeps its Text; a fixed list clears it.
  if (index < 0 || index >= static_cast<int>(items.size())) {
    itemIndex_ = -1;
    if (!Editable) Text.clear();
    return;
  }
  itemIndex_ = index;
  Text = items[static_cast<size_t>(index)];
}

void TrvlDialogComboBox::Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) {
  if (!canvas) return;
  const TrvlRectF r = ControlRect(*this, scaleX, scaleY, offsetX, offsetY);
  // A box left at the button-face colour is drawn in the window colour.
  Box(*canvas, r, Color == clBtnFace ? clWindow : Color, kDarkEdge);
  // The arrow button is 17 scaled pixels wide but at most half the control, and the text is
  // clipped to the part left of it.
  const double arrow = std::min(17 * scaleX, r.Width() / 2);
  const TrvlRectF button{r.Right - arrow, r.Top + 1, r.Right - 1, r.Bottom - 1};
  Box(*canvas, button, clBtnFace, clBtnFace);
  const double cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
  canvas->SetBrush({TrvlBrushStyle::bsSolid, clBlack});
  canvas->SetPen({0, TrvlPenStyle::psClear, clBlack});
  // The downward triangle is filled with the clear pen, 7 by 3.5 unscaled pixels around the
  // button's centre.
  canvas->Polygon({{cx - 3.5 * scaleX, cy - 1.5 * scaleY}, {cx + 3.5 * scaleX, cy - 1.5 * scaleY}, {cx, cy + 2 * scaleY}});
  DrawText(*canvas, {r.Left, r.Top, button.Left, r.Bottom}, Text, false);
}

void AddModalResultConstants(TrvsScript& script) {
  static const char* const kNames[] = {"mrNone", "mrOk",  "mrCancel",  "mrAbort",    "mrRetry",   "mrIgnore",
                                       "mrYes",  "mrNo",  "mrAll",     "mrNoToAll",  "mrYesToAll"};
  // The values are the array positions 0 to 10, so the names must stay in this order and the count
  // must match the array.
  for (int i = 0; i < 11; ++i) script.AddConst(kNames[i], "Integer", Variant(i));
}

// ---------------------------------------------------------------------------
// Registration

namespace {

template <class C>
auto PutInt(int C::*field) {
  // The 64-bit script value is narrowed to int by a plain cast.
  return [field](C& c, int64_t v) { c.*field = static_cast<int>(v); };
}
template <class C>
void Caption(TrvlClassBuilder<C>& b) {
  b.String("Caption", Get(&C::Caption), Put(&C::Caption), "TCaption");
}

}  // namespace

void RegisterDialogControlClasses(TrvlClassRegistry& r) {
  using D = TrvlDialogControl;
  TrvlClassBuilder<D> d(r.Register("TrvlDialogControl", "TrvlReportComponent"));
  d.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  d.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  d.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  d.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  // The colour goes to and from the script as a 64-bit integer; its default is the button face.
  d.Color("Color", [](const D& c) { return static_cast<int64_t>(c.Color); },
          [](D& c, int64_t v) { c.Color = static_cast<TColor>(v); })
      .Default(clBtnFace);
  d.Boolean("Enabled", Get(&D::Enabled), Put(&D::Enabled)).Default(1);
  d.Object("Font", "TFont", [](D& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const D&>(o).ParentFont(); });
  d.String("Hint", Get(&D::Hint), Put(&D::Hint));
  d.Boolean("ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont).Default(1);
  d.Boolean("ShowHint", Get(&D::ShowHint), Put(&D::ShowHint)).Default(0);
  d.Integer("TabOrder", Get(&D::TabOrder), PutInt(&D::TabOrder), "TTabOrder").Default(-1);
  d.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
  d.Event("OnClick", Get(&D::OnClick), Put(&D::OnClick));
  d.Event("OnEnter", Get(&D::OnEnter), Put(&D::OnEnter));
  d.Event("OnExit", Get(&D::OnExit), Put(&D::OnExit));
  d.Procedure("procedure SetFocus", [](D& c, TrvsCall&) { c.SetFocus(); });

  using L = TrvlDialogLabel;
  TrvlClassBuilder<L> l(r.Register("TrvlDialogLabel", "TrvlDialogControl", [](TrvlComponent* o) { return new L(o); }));
  Caption(l);

  using E = TrvlDialogEdit;
  TrvlClassBuilder<E> e(r.Register("TrvlDialogEdit", "TrvlDialogControl", [](TrvlComponent* o) { return new E(o); }));
  // A negative MaxLength is stored as 0, meaning no limit.
  e.Integer("MaxLength", Get(&E::MaxLength), [](E& c, int64_t v) { c.MaxLength = static_cast<int>(std::max<int64_t>(0, v)); })
      .Default(0);
  e.Char("PasswordChar", [](const E& c) { return static_cast<int64_t>(c.PasswordChar); },
         [](E& c, int64_t v) { c.PasswordChar = static_cast<int>(v); })
      .Default(0);
  e.Boolean("ReadOnly", Get(&E::ReadOnly), Put(&E::ReadOnly)).Default(0);
  e.String("Text", Get(&E::Text), Put(&E::Text), "TCaption");
  e.Event("OnChange", Get(&E::OnChange), Put(&E::OnChange));

  using B = TrvlDialogButton;
  TrvlClassBuilder<B> b(r.Register("TrvlDialogButton", "TrvlDialogControl", [](TrvlComponent* o) { return new B(o); }));
  b.Boolean("Cancel", Get(&B::Cancel), Put(&B::Cancel)).Default(0);
  Caption(b);
  b.Boolean("Default", Get(&B::Default), Put(&B::Default)).Default(0);
  b.Integer("ModalResult", Get(&B::ModalResult), PutInt(&B::ModalResult), "TModalResult").Default(0);

  using K = TrvlDialogCheckBox;
  TrvlClassBuilder<K> k(r.Register("TrvlDialogCheckBox", "TrvlDialogControl", [](TrvlComponent* o) { return new K(o); }));
  Caption(k);
  k.Boolean("Checked", Get(&K::Checked), Put(&K::Checked)).Default(0);

  using C = TrvlDialogComboBox;
  TrvlClassBuilder<C> c(r.Register("TrvlDialogComboBox", "TrvlDialogControl", [](TrvlComponent* o) { return new C(o); }));
  c.Boolean("Editable", Get(&C::Editable), Put(&C::Editable)).Default(0);
  c.Strings("Items", Get(&C::Items), Put(&C::Items));
  // ItemIndex is set through SetItemIndex, so setting it also sets Text from the current Items.
  c.Integer("ItemIndex", &C::ItemIndex, [](C& x, int64_t v) { x.SetItemIndex(static_cast<int>(v)); }).Default(-1);
  c.String("Text", Get(&C::Text), Put(&C::Text), "TCaption");
  c.Event("OnChange", Get(&C::OnChange), Put(&C::OnChange));
}
