#pragma once
// TrvlComponent, the base of every report object (the report, pages, bands,
// views, data sources): one tree with geometry, a font that can follow the
// parent's, a name unique within the report, and reading and writing through
// the template serializer. TrvlReportComponent adds what the engine calls.
//
// Ownership: a parent owns its children and destroys them. References between
// objects are TrvlRef, which clear themselves when their target is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rvlClassRegistry.h"

class TStream;
class TWideStrings;
class TrvsErrorList;
class TrvlCanvas;
class TrvlPropDataWriter;
struct TrvlPropValue;

// Units: pixels at 96 per inch.
constexpr double rv01cm = 3.77953;
constexpr double rv1cm = 37.7953;
constexpr double rv01in = 9.6;
constexpr double rv1in = 96;
constexpr double rv1CharX = 9.6;
constexpr double rv1CharY = 17;
constexpr int64_t clTransparent = 536870911;

// Designer restrictions (set bits).
enum TrvlRestriction : uint32_t {
  rfDontModify = 1,
  rfDontSize = 2,
  rfDontMove = 4,
  rfDontDelete = 8,
  rfDontEdit = 16,
};

// Component style flags.
enum TrvlComponentStyle : uint32_t {
  csBuildVisible = 2,  // the object appears in built pages
  csWholeDiff = 4,     // built pages store the object with all its properties
};

// Font style bits.
enum TrvlFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as report objects keep it: 96 pixels per inch, so Size (points) and
// Height (pixels, negative for character height) are two views of one value.
class TrvlFont : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TFont"; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& v) { Change(name_, v); }
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int v) { Change(height_, v); }
  int64_t Color() const { return color_; }
  void SetColor(int64_t v) { Change(color_, v); }
  int Charset() const { return charset_; }
  void SetCharset(int v) { Change(charset_, v); }
  uint32_t Style() const { return style_; }
  void SetStyle(uint32_t v) { Change(style_, v); }
  int Pitch() const { return pitch_; }  // 0 default, 1 variable, 2 fixed
  void SetPitch(int v) { Change(pitch_, v); }

  // Copies the values (not the change callback) and reports one change.
  void Assign(const TrvlFont& other);
  bool operator==(const TrvlFont& o) const;

  std::function<void()> OnChange;

 private:
  template <class T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    if (OnChange) OnChange();
  }

  std::string name_ = "Arial";
  int height_ = -13;  // 10 points at 96 pixels per inch
  int64_t color_ = 0;
  int charset_ = 1;   // DEFAULT_CHARSET
  uint32_t style_ = 0;
  int pitch_ = 0;
};

class TrvlComponent;

// A non-owning reference to a component that becomes null when the target is
// destroyed.
class TrvlRefBase {
 public:
  TrvlRefBase() = default;
  TrvlRefBase(const TrvlRefBase& o) { Attach(o.target_); }
  TrvlRefBase& operator=(const TrvlRefBase& o) {
    if (this != &o) Attach(o.target_);
    return *this;
  }
  ~TrvlRefBase() { Attach(nullptr); }

 protected:
  void Attach(TrvlComponent* target);
  TrvlComponent* target_ = nullptr;

 private:
  friend class TrvlComponent;
};

template <class T>
class TrvlRef : public TrvlRefBase {
 public:
  TrvlRef() = default;
  TrvlRef(T* target) { Attach(target); }  // NOLINT: implicit on purpose
  TrvlRef& operator=(T* target) {
    Attach(target);
    return *this;
  }
  T* get() const { return static_cast<T*>(target_); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return target_ != nullptr; }
};

class TrvlComponent : public TrvlPersistent {
 public:
  // Create(owner): an owner that is a report object becomes the parent.
  explicit TrvlComponent(TrvlComponent* owner = nullptr);
  // Detaches from the parent, then destroys the children.
  ~TrvlComponent() override;
  TrvlComponent(const TrvlComponent&) = delete;
  TrvlComponent& operator=(const TrvlComponent&) = delete;

  std::string_view ClassName() const override { return "TrvlComponent"; }

  // --- tree
  TrvlComponent* Parent() const { return parent_; }
  // A script's Free: an object in a tree leaves its parent and is deleted
  // with its children. While its report is being built the object is hidden
  // at once and deleted when the build ends (the engine still holds it).
  void ScriptFree() override;
  // The report's part of ScriptFree: true when it keeps `c` to delete later.
  virtual bool KeepFreedUntilRunEnds(TrvlComponent* /*c*/) { return false; }
  // Moves the object (with ownership) into the new parent's Objects; null
  // hands ownership to the caller. Raises for a parent inside this subtree.
  virtual void SetParent(TrvlComponent* parent);
  const std::vector<TrvlComponent*>& Objects() const { return objects_; }
  // All descendants, depth first, each before its children; rebuilt per call.
  std::vector<TrvlComponent*> AllObjects() const;
  // The list the designer treats as this object's children.
  virtual const std::vector<TrvlComponent*>& ContainerObjects() const { return objects_; }
  // The first object of the report (or of this tree) with the name, ignoring case.
  TrvlComponent* FindObject(std::string_view name) const;
  // The nearest page among the object and its ancestors; the report on top.
  TrvlComponent* Page() const;
  TrvlComponent* Report() const;
  // What a kind of object is, for the places that must tell (the report and
  // pages override these).
  virtual bool IsReport() const { return false; }
  virtual bool IsPage() const { return false; }
  virtual bool IsDialogPage() const { return false; }

  // --- name
  const std::string& Name() const { return name_; }
  // Same name ignoring case: nothing. Raises "重复的名称" when another object
  // of the report has it, and refuses to rename an ancestor object or to take
  // a name that is not an identifier.
  void SetName(const std::string& name);
  // The class name without "Trvl" and without "View": "Memo" for TrvlMemoView.
  // Classes whose new names start otherwise override it (report pages: "Page").
  virtual std::string NameStem() const;
  // Identifier rules of names (empty is allowed).
  static bool IsValidName(std::string_view name);
  // Gives the object the name NameStem + the smallest unused number.
  void CreateUniqueName();
  int Tag = 0;

  // --- geometry (pixels)
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  virtual void SetLeft(double v);
  virtual void SetTop(double v);
  virtual void SetWidth(double v);
  virtual void SetHeight(double v);
  void SetBounds(double left, double top, double width, double height);
  // Sums along the parent chain, not adding a dialog page's own position.
  double AbsLeft() const;
  double AbsTop() const;

  // --- font
  TrvlFont& Font() { return font_; }
  const TrvlFont& Font() const { return font_; }
  // Copies the font and clears ParentFont.
  virtual void SetFont(const TrvlFont& font);
  bool ParentFont() const { return parentFont_; }
  // True copies the parent's font first, then sets the flag.
  virtual void SetParentFont(bool v);
  // A font change clears ParentFont and passes the font on to the children
  // that follow it.
  virtual void FontChanged();

  // --- other state
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v) { visible_ = v; }
  int GroupIndex = 0;
  uint32_t Restrictions = 0;
  std::string Description;
  bool DesignMode = false;
  bool Loading = false;
  bool Printing = false;
  bool Writing = false;
  bool FromAncestor = false;
  uint32_t ComponentStyle = csBuildVisible;
  TrvlRef<TrvlComponent> Twin;
  std::string Alias;
  std::string SourceText;
  bool IsLoading() const { return Loading; }

  // --- behaviour
  // Destroys the children, keeping (and clearing) those from the ancestor report.
  virtual void Clear();
  virtual std::string ClassDescription() const { return std::string(ClassName()); }
  // Applies the Align property of the child views (pages override it).
  // (Defined with the views in rvlView.cpp: it reads their Align.)
  virtual void AlignChildren();
  // The after-loading step, run once the whole tree is read.
  virtual void Loaded() {}
  // The error list that loading reports into (the report's); null here.
  virtual TrvsErrorList* ErrorList() { return nullptr; }
  // Memo views answer their lines: written as the Text attribute.
  virtual TWideStrings* MemoLines() { return nullptr; }
  const TWideStrings* MemoLines() const { return const_cast<TrvlComponent*>(this)->MemoLines(); }
  // Binary property data (PropData): records written and read by name.
  virtual void WritePropData(TrvlPropDataWriter& /*writer*/) const {}
  // Returns false for a record the object does not know.
  virtual bool ReadPropData(const std::string& /*name*/, const TrvlPropValue& /*value*/) { return false; }

  // --- files and copies
  void SaveToStream(TStream& stream, bool saveChildren = true, bool forceClassNames = false,
                    bool serializeDefaultValues = false);
  // Clear, then read a document whose top element describes this object.
  // Property problems go to the report's error list; structural faults raise.
  void LoadFromStream(TStream& stream);
  // Copies the published properties of `source` (not its children).
  void Assign(const TrvlComponent& source);
  // The same with the children.
  void AssignAll(const TrvlComponent& source, bool forceClassNames = false);

  // Sets the name without the report-wide checks, for code that keeps names
  // unique itself (the serializer checks against its own index while loading).
  void SetNameUnchecked(std::string name) { name_ = std::move(name); }

 protected:
  // Sets the flag alone, for classes whose font follows rules of their own
  // (dot-matrix objects take a style from their page, not its font).
  void SetParentFontFlag(bool v) { parentFont_ = v; }

 private:
  friend class TrvlRefBase;
  friend class TrvlXMLSerializer;
  void RemoveChild(TrvlComponent* child);
  void CollectAll(std::vector<TrvlComponent*>& out) const;

  TrvlComponent* parent_ = nullptr;
  std::vector<TrvlComponent*> objects_;      // owned
  std::unordered_set<TrvlRefBase*> referrers_;  // references pointing here
  std::string name_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TrvlFont font_;
  bool parentFont_ = true;
  bool visible_ = true;
  bool inFontChange_ = false;
};

// Base of pages, bands and views: what the engine calls while building.
class TrvlReportComponent : public TrvlComponent {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlReportComponent"; }

  // Filled and used by the engine: the objects directly below this one that
  // move when it grows, and how much it grew while its band was prepared.
  std::vector<TrvlComponent*> ShiftedObjects;
  double Growth = 0;

  virtual void Draw(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY) = 0;
  // Remembers the bounds that AfterPrint puts back.
  virtual void BeforePrint();
  virtual void FetchData() {}
  virtual void AfterPrint();
  virtual std::string PlainText() const { return {}; }
  struct Rect {
    double left, top, right, bottom;
  };
  Rect AbsoluteBounds() const;

 private:
  double saveLeft_ = 0, saveTop_ = 0, saveWidth_ = 0, saveHeight_ = 0;
};

// Creates an object of the class for the designer: DesignMode is set before
// anything else happens to it. Null for classes without a factory.
TrvlComponent* CreateForDesign(const TrvlClassInfo& cls, TrvlComponent* owner);

// Registers TFont, TrvlComponent and TrvlReportComponent with their enumerations.
void RegisterComponentClasses(TrvlClassRegistry& registry);
