/*
 * Implements the report object tree declared in rvlClass.h. A component joins its owner's child
 * list when constructed, leaves it through SetParent or its destructor, and destroys its children.
 * It clears every TrvlRef that points at it when it dies. Names are checked against the report
 * found at the top of the parent chain, and geometry setters obey designer restrictions. Font
 * changes run through TrvlFont::OnChange into FontChanged, which pushes the font down to children
 * that follow their parent. Loading and copying go through TrvlXMLSerializer, and
 * RegisterComponentClasses describes the published properties to the class registry.
 */
#include "rvlClass.h"
#include "rvs_unicode.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "rvlClassBuilder.h"
#include "rvlRes.h"
#include "rvlUnicodeUtils.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
// Texts of the localized string table (keys prDupl).

bool IsIdentStart(unsigned char c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
// Digits may follow but not start a name; every byte of 0x80 or above passes both checks, so UTF-8
// letters are accepted byte by byte.
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Only the first occurrence is removed; text without `part` is left unchanged.
void EraseFirst(std::string& s, std::string_view part) {
  size_t p = s.find(part);
  if (p != std::string::npos) s.erase(p, part.size());
}
}  // namespace

// -------------------------------------------------------------------- TrvlFont

int TrvlFont::Size() const { return static_cast<int>(std::lround(-height_ * 72.0 / 96.0)); }

// Points become negative pixels at 96 per inch: 10 points gives 13.33, rounded to 13, stored as
// -13; Size then reads 13*72/96 = 9.75, rounded back to 10.
void TrvlFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }

// The early return means an identical font fires no OnChange; fields are copied directly rather
// than through the setters, so a real change fires OnChange exactly once.
void TrvlFont::Assign(const TrvlFont& o) {
  if (*this == o) return;
  name_ = o.name_;
  height_ = o.height_;
  color_ = o.color_;
  charset_ = o.charset_;
  style_ = o.style_;
  pitch_ = o.pitch_;
  if (OnChange) OnChange();
}

bool TrvlFont::operator==(const TrvlFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && charset_ == o.charset_ &&
         style_ == o.style_ && pitch_ == o.pitch_;
}

// ----------------------------------------------------------------- TrvlRefBase

void TrvlRefBase::Attach(TrvlComponent* target) {
  // Moves this reference from the old target's referrer set to the new one; the component
  // destructor walks that set to null every reference.
  if (target_ == target) return;
  if (target_) target_->referrers_.erase(this);
  target_ = target;
  if (target_) target_->referrers_.insert(this);
}

// --------------------------------------------------------------- TrvlComponent

TrvlComponent::TrvlComponent(TrvlComponent* owner) {
  // The callback captures this, so every change to font_ runs FontChanged on this object.
  font_.OnChange = [this] { FontChanged(); };
  if (owner) {
    parent_ = owner;
    owner->objects_.push_back(this);
    SetParentFont(true);
  }
}

// Detaching from the parent first keeps the parent's list from holding a dead pointer. Swapping
// the children out with their parent_ nulled stops each child's destructor from calling
// RemoveChild on the list being iterated.
TrvlComponent::~TrvlComponent() {
  if (parent_) parent_->RemoveChild(this);
  parent_ = nullptr;
  std::vector<TrvlComponent*> children;
  children.swap(objects_);
  for (TrvlComponent* c : children) {
    c->parent_ = nullptr;
    delete c;
  }
  // target_ is nulled directly rather than through Attach, which would erase from referrers_ while
  // it is being iterated.
  for (TrvlRefBase* r : referrers_) r->target_ = nullptr;
  referrers_.clear();
}

// Erases the first matching entry only; a non-child is ignored.
void TrvlComponent::RemoveChild(TrvlComponent* child) {
  auto it = std::find(objects_.begin(), objects_.end(), child);
  if (it != objects_.end()) objects_.erase(it);
}

// The cycle check runs before detaching, so a refused move leaves the tree as it was.
void TrvlComponent::SetParent(TrvlComponent* parent) {
  if (parent == parent_) return;
  for (const TrvlComponent* p = parent; p; p = p->parent_)
    if (p == this) throw Exception("An object cannot be placed inside itself");
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  if (parent_) parent_->objects_.push_back(this);
  // A null parent or ParentFont off keeps the current font.
  if (parent_ && parentFont_) SetParentFont(true);
}

// Pre-order: each child is appended before its own descendants.
void TrvlComponent::CollectAll(std::vector<TrvlComponent*>& out) const {
  for (TrvlComponent* c : objects_) {
    out.push_back(c);
    c->CollectAll(out);
  }
}

std::vector<TrvlComponent*> TrvlComponent::AllObjects() const {
  std::vector<TrvlComponent*> out;
  CollectAll(out);
  return out;
}

// Script-owned objects are always deleted. An object without a parent that is not script-owned is
// left alone, and a tree object is kept when its report asks to delete it later.
void TrvlComponent::ScriptFree() {
  if (!ScriptOwned && !parent_) return;  // the report itself, or what a host holds
  if (!ScriptOwned) {
    TrvlComponent* report = Report();
    if (report && report->KeepFreedUntilRunEnds(this)) return;
  }
  delete this;
}

// Only the top of the chain is tested, so a detached subtree answers null.
TrvlComponent* TrvlComponent::Report() const {
  const TrvlComponent* top = this;
  while (top->parent_) top = top->parent_;
  return top->IsReport() ? const_cast<TrvlComponent*>(top) : nullptr;
}

// The search starts with the object itself.
TrvlComponent* TrvlComponent::Page() const {
  for (const TrvlComponent* p = this; p; p = p->parent_)
    if (p->IsPage()) return const_cast<TrvlComponent*>(p);
  return nullptr;
}

// AllObjects leaves out the top itself, so the report's own name is never matched here; SetName
// checks it separately.
TrvlComponent* TrvlComponent::FindObject(std::string_view name) const {
  const TrvlComponent* top = Report();
  if (!top) {
    top = this;
    while (top->parent_) top = top->parent_;
  }
  for (TrvlComponent* c : top->AllObjects())
    if (SameTextFolded(c->name_, name)) return c;
  return nullptr;
}

// The first byte must be an identifier start and every byte an identifier character.
bool TrvlComponent::IsValidName(std::string_view name) {
  if (name.empty()) return true;
  if (!IsIdentStart(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsIdentChar(static_cast<unsigned char>(c)); });
}

// A change of case alone returns here, so the stored spelling stays as it was. Objects outside a
// report and empty names skip the duplicate check.
void TrvlComponent::SetName(const std::string& name) {
  if (SameTextFolded(name, name_)) return;
  if (TrvlComponent* report = Report()) {
    if (!name.empty() && (SameTextFolded(report->name_, name) || report->FindObject(name)))
      throw Exception(TrvlResources::Instance().Get("prDupl"));
  }
  if (FromAncestor)
    throw Exception("Could not rename " + name_ + ", it was introduced in the ancestor report");
  if (!IsValidName(name)) throw Exception("'" + name + "' is not a valid component name");
  name_ = name;
}

// Example: "TrvlMemoView" loses "Trvl" to give "MemoView", then "View" to give "Memo".
std::string TrvlComponent::NameStem() const {
  std::string stem(ClassName());
  EraseFirst(stem, "Trvl");
  EraseFirst(stem, "View");
  return stem;
}

// The scope is the report, else the parent, else the object itself. Names are compared
// case-folded, and the object's own name does not count as taken. With memo1 and memo2 taken, the
// loop stops at n = 3 and sets "Memo3". The name is set directly, without SetName's checks.
void TrvlComponent::CreateUniqueName() {
  const TrvlComponent* scope = Report();
  if (!scope) scope = parent_ ? parent_ : this;
  std::unordered_set<std::string> names;
  names.insert(FoldCase(scope->name_));
  for (const TrvlComponent* c : scope->AllObjects())
    if (c != this) names.insert(FoldCase(c->name_));
  std::string stem = NameStem();
  std::string folded = FoldCase(stem);
  for (size_t n = 1;; ++n) {
    if (!names.count(folded + std::to_string(n))) {
      name_ = stem + std::to_string(n);
      return;
    }
  }
}

void TrvlComponent::SetLeft(double v) {
  // Restrictions apply only in design mode; at run time the move always happens.
  if (DesignMode && (Restrictions & rfDontMove)) return;
  left_ = v;
}

void TrvlComponent::SetTop(double v) {
  if (DesignMode && (Restrictions & rfDontMove)) return;
  top_ = v;
}

void TrvlComponent::SetWidth(double v) {
  if (DesignMode && (Restrictions & rfDontSize)) return;
  width_ = v;
}

void TrvlComponent::SetHeight(double v) {
  if (DesignMode && (Restrictions & rfDontSize)) return;
  height_ = v;
}

// Each coordinate goes through its virtual setter, so overrides and restrictions apply to each one
// separately.
void TrvlComponent::SetBounds(double left, double top, double width, double height) {
  SetLeft(left);
  SetTop(top);
  SetWidth(width);
  SetHeight(height);
}

// The walk stops before adding a dialog page's own left. A view at 10 in a band at 20 on a dialog
// page at 300 gives 30.
double TrvlComponent::AbsLeft() const {
  double sum = 0;
  for (const TrvlComponent* p = this; p && !p->IsDialogPage(); p = p->parent_) sum += p->left_;
  return sum;
}

double TrvlComponent::AbsTop() const {
  double sum = 0;
  for (const TrvlComponent* p = this; p && !p->IsDialogPage(); p = p->parent_) sum += p->top_;
  return sum;
}

// Assign alone clears the flag only when the font differs; clearing it here covers an equal font,
// where no change fires.
void TrvlComponent::SetFont(const TrvlFont& font) {
  font_.Assign(font);
  parentFont_ = false;
}

void TrvlComponent::SetParentFont(bool v) {
  // The flag is set after Assign because Assign's change callback runs FontChanged, which clears
  // it.
  if (v && parent_) font_.Assign(parent_->font_);
  parentFont_ = v;
}

void TrvlComponent::FontChanged() {
  // A child copying this font reports back through its own FontChanged; the
  // guard keeps one change from running twice on the same object.
  if (inFontChange_) return;
  inFontChange_ = true;
  parentFont_ = false;
  for (TrvlComponent* c : objects_)
    if (c->parentFont_) c->SetParentFont(true);
  inFontChange_ = false;
}

void TrvlComponent::Clear() {
  // A copy is iterated because each deleted child removes itself from objects_ in its destructor.
  // Children from the ancestor report stay and are cleared recursively.
  std::vector<TrvlComponent*> children = objects_;
  for (TrvlComponent* c : children) {
    if (c->FromAncestor) c->Clear();
    else delete c;
  }
}

void TrvlComponent::SaveToStream(TStream& stream, bool saveChildren, bool forceClassNames,
                                 bool serializeDefaultValues) {
  TrvlXMLSerializer s(&stream);
  s.SerializeDefaultValues = serializeDefaultValues;
  s.WriteComponent(this, saveChildren, forceClassNames);
}

void TrvlComponent::LoadFromStream(TStream& stream) {
  // Errors gathered by the serializer go to the owner's error list whether reading succeeds or
  // throws.
  Clear();
  TrvlXMLSerializer s(&stream);
  s.Owner = Report() ? Report() : this;
  try {
    s.ReadRootComponent(this);
  } catch (...) {
    if (TrvsErrorList* errors = s.Owner->ErrorList())
      for (const auto& line : s.Errors.Lines()) errors->Add(line);
    throw;
  }
  if (TrvsErrorList* errors = s.Owner->ErrorList())
    for (const auto& line : s.Errors.Lines()) errors->Add(line);
}

// The source is written with default values included and without children, then read back into
// this object without Clear, so existing children stay.
void TrvlComponent::Assign(const TrvlComponent& source) {
  TMemoryStream m;
  const_cast<TrvlComponent&>(source).SaveToStream(m, false, false, true);
  m.SetPosition(0);
  TrvlXMLSerializer s(&m);
  s.Owner = Report() ? Report() : this;
  s.ReadRootComponent(this);
  if (TrvsErrorList* errors = s.Owner->ErrorList())
    for (const auto& line : s.Errors.Lines()) errors->Add(line);
}

// The source is written out before Clear runs on this object.
void TrvlComponent::AssignAll(const TrvlComponent& source, bool forceClassNames) {
  TMemoryStream m;
  const_cast<TrvlComponent&>(source).SaveToStream(m, true, forceClassNames, true);
  m.SetPosition(0);
  Clear();
  TrvlXMLSerializer s(&m);
  s.Owner = Report() ? Report() : this;
  s.ReadRootComponent(this);
  if (TrvsErrorList* errors = s.Owner->ErrorList())
    for (const auto& line : s.Errors.Lines()) errors->Add(line);
}

// --------------------------------------------------------- TrvlReportComponent

void TrvlReportComponent::BeforePrint() {
  // Paired with AfterPrint, which restores these bounds through SetBounds and so through the
  // restriction checks.
  saveLeft_ = Left();
  saveTop_ = Top();
  saveWidth_ = Width();
  saveHeight_ = Height();
}

void TrvlReportComponent::AfterPrint() { SetBounds(saveLeft_, saveTop_, saveWidth_, saveHeight_); }

TrvlReportComponent::Rect TrvlReportComponent::AbsoluteBounds() const {
  return Rect{AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height()};
}

// DesignMode is set once Create returns; a null result is passed through.
TrvlComponent* CreateForDesign(const TrvlClassInfo& cls, TrvlComponent* owner) {
  TrvlComponent* obj = cls.Create(owner);
  if (obj) obj->DesignMode = true;
  return obj;
}

// ---------------------------------------------------------------- registration

void RegisterComponentClasses(TrvlClassRegistry& registry) {
  registry.Register("TPersistent", "");
  const TrvlEnumInfo& fontStyles = registry.RegisterEnum("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  // Listed in the order of the values Pitch holds: 0 default, 1 variable, 2 fixed.
  const TrvlEnumInfo& pitch = registry.RegisterEnum("TFontPitch", {"fpDefault", "fpVariable", "fpFixed"});
  registry.RegisterEnum("TrvlRestriction", {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit"});

  TrvlClassBuilder<TrvlFont> font(registry.Register("TFont", "TPersistent"));
  font.Integer("Charset", &TrvlFont::Charset, &TrvlFont::SetCharset, "TFontCharset");
  font.Color("Color", &TrvlFont::Color, &TrvlFont::SetColor);
  font.Integer("Height", &TrvlFont::Height, &TrvlFont::SetHeight);
  font.String("Name", &TrvlFont::Name, &TrvlFont::SetName, "TFontName");
  font.Enum("Pitch", pitch, &TrvlFont::Pitch, &TrvlFont::SetPitch).Default(0);
  // Size is another view of Height, so only Height is stored.
  font.Integer("Size", &TrvlFont::Size, &TrvlFont::SetSize).StoredIf([](const TrvlPersistent&) { return false; });
  font.Set("Style", "TFontStyles", fontStyles, &TrvlFont::Style, &TrvlFont::SetStyle).Default(0);

  // Name is written apart from the property list (as the element's first
  // attribute), so its stored-condition is false.
  TrvlClassBuilder<TrvlComponent> comp(registry.Register("TrvlComponent", "TPersistent"));
  comp.String("Name", &TrvlComponent::Name, &TrvlComponent::SetName, "TComponentName")
      .StoredIf([](const TrvlPersistent&) { return false; });
  // The registry passes 64-bit values; the setter narrows them to int.
  comp.Integer("Tag", [](const TrvlComponent& c) { return c.Tag; }, [](TrvlComponent& c, int64_t v) {
    c.Tag = static_cast<int>(v);
  }).Default(0);

  TrvlClassBuilder<TrvlReportComponent> rc(registry.Register("TrvlReportComponent", "TrvlComponent"));
  rc.String("Description", [](const TrvlReportComponent& c) { return c.Description; },
            [](TrvlReportComponent& c, const std::string& v) { c.Description = v; });
}
