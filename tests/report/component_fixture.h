/*
 * Test-only component classes stand in for real report parts so the registry, component tree and
 * XML serializer can run without pages, bands or views. Each class supplies a class name, a kind
 * flag or a draw stub, and plain fields; RegisterTestClasses then publishes those fields under
 * property names through TrvlClassBuilder, giving each one getter and setter lambdas, defaults and
 * stored-if rules. The ComponentTest fixture empties the registry, registers the library's classes
 * and then the test classes. That order is required, because RegisterTestClasses looks up the
 * library's TrvlRestriction enum and dereferences the result.
 */
#pragma once
// Small report classes that exist only in the tests, registered beside the
// library's own classes, so that the component tree and the serializer can be
// tested before pages, bands and views exist.
#include <gtest/gtest.h>

#include "rvlClass.h"
#include "rvlClassBuilder.h"
#include "rvlUnicodeUtils.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"

// A root report whose ErrorList points at its own Errors member, so load errors can be checked
// directly on Errors.
class TTestReport : public TrvlComponent {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlTestReport"; }
  bool IsReport() const override { return true; }
  TrvsErrorList* ErrorList() override { return &Errors; }
  TrvsErrorList Errors;
  std::string Title;
};

class TTestPage : public TrvlReportComponent {
 public:
  using TrvlReportComponent::TrvlReportComponent;
  std::string_view ClassName() const override { return "TrvlTestPage"; }
  bool IsPage() const override { return true; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
};

// A nested persistent object rather than a component; it is reached only through a view's Frame
// property.
class TTestFrame : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlTestFrame"; }
  uint32_t Typ = 0;
  double Width = 1;
};

// The order matches the name list given to RegisterEnum for TrvlTestHAlign, and HAlign stores
// these values as plain ints.
enum TTestHAlign { haLeft, haRight, haCenter, haBlock };

class TTestView : public TrvlReportComponent {
 public:
  using TrvlReportComponent::TrvlReportComponent;
  std::string_view ClassName() const override { return "TrvlTestView"; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
  // An empty Blob writes no record at all, so a saved view without binary data has no Blob entry.
  void WritePropData(TrvlPropDataWriter& w) const override {
    if (Blob.empty()) return;
    w.Record("Blob");
    w.WriteBinary(Blob);
  }
  // Returning false tells the caller the record was not handled, which happens for any other name
  // or for a Blob that is not binary.
  bool ReadPropData(const std::string& name, const TrvlPropValue& v) override {
    if (name != "Blob" || v.type != TrvlPropValue::vaBinary) return false;
    Blob = v.bytes;
    return true;
  }
  // Counts the calls so tests can check how often the loader reports a finished load.
  void Loaded() override { ++LoadedCalls; }

  TTestFrame Frame;
  int HAlign = haLeft;
  // Starts at clTransparent, the same value the registry declares as Color's default, so a fresh
  // view stores no Color.
  int64_t Color = clTransparent;
  TrvlRef<TrvlComponent> DataSet;
  TrvlRef<TTestPage> PageLink;
  std::string Lines;
  std::string OnBeforePrint;
  Variant Value;
  std::string Blob;
  int LoadedCalls = 0;
};

class TTestMemo : public TTestView {
 public:
  // Sets haCenter in the constructor to match the Align default that the memo class redeclares
  // below.
  explicit TTestMemo(TrvlComponent* owner = nullptr) : TTestView(owner) { HAlign = haCenter; }
  std::string_view ClassName() const override { return "TrvlTestMemoView"; }
  TWideStrings* MemoLines() override { return &Memo; }
  TWideStrings Memo;
};

inline void RegisterTestClasses() {
  TrvlClassRegistry& r = TrvlClassRegistry::Instance();
  // FindEnum's result is dereferenced without a check, so the library's classes must be registered
  // before this runs.
  const TrvlEnumInfo& restrictions = *r.FindEnum("TrvlRestriction");
  const TrvlEnumInfo& align = r.RegisterEnum("TrvlTestHAlign", {"haLeft", "haRight", "haCenter", "haBlock"});
  const TrvlEnumInfo& frameTypes = r.RegisterEnum("TrvlTestFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"});

  // Each Register call takes the class name, the parent class name and a factory that builds an
  // instance under the given owner.
  TrvlClassBuilder<TTestReport> rep(r.Register("TrvlTestReport", "TrvlComponent",
                                               [](TrvlComponent* o) { return new TTestReport(o); }));
  rep.String("Title", [](const TTestReport& c) { return c.Title; }, [](TTestReport& c, const std::string& v) { c.Title = v; });

  TrvlClassBuilder<TTestPage> page(r.Register("TrvlTestPage", "TrvlReportComponent",
                                              [](TrvlComponent* o) { return new TTestPage(o); }));
  // Font is written only when the page does not take its font from its parent.
  page.Object("Font", "TFont", [](TTestPage& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const TTestPage&>(o).ParentFont(); });
  page.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);

  // No factory is passed, since a frame is only ever reached as the Frame sub-object of a view.
  TrvlClassBuilder<TTestFrame> frame(r.Register("TrvlTestFrame", "TPersistent"));
  // A set property: the getter returns the bit mask and the setter narrows the 64-bit value to the
  // uint32_t field.
  frame.Set("Typ", "TrvlTestFrameTypes", frameTypes, [](const TTestFrame& f) { return f.Typ; },
            [](TTestFrame& f, int64_t v) { f.Typ = static_cast<uint32_t>(v); }).Default(0);
  frame.Float("Width", [](const TTestFrame& f) { return f.Width; }, [](TTestFrame& f, double v) { f.Width = v; });

  TrvlClassBuilder<TTestView> v(r.Register("TrvlTestView", "TrvlReportComponent",
                                           [](TrvlComponent* o) { return new TTestView(o); }));
  // The HAlign field is published under the name Align, so files and the inspector never see the
  // field name.
  v.Enum("Align", align, [](const TTestView& c) { return c.HAlign; }, [](TTestView& c, int64_t x) { c.HAlign = static_cast<int>(x); })
      .Default(haLeft);
  // Geometry goes through the base class's accessors, so these properties share the component's
  // own position and size.
  v.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  v.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  v.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  v.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  v.Integer("GroupIndex", [](const TTestView& c) { return c.GroupIndex; }, [](TTestView& c, int64_t x) {
    c.GroupIndex = static_cast<int>(x);
  }).Default(0);
  v.Set("Restrictions", "TrvlRestrictions", restrictions, [](const TTestView& c) { return c.Restrictions; },
        [](TTestView& c, int64_t x) { c.Restrictions = static_cast<uint32_t>(x); }).Default(0);
  v.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
  v.Color("Color", [](const TTestView& c) { return c.Color; }, [](TTestView& c, int64_t x) { c.Color = x; })
      .Default(clTransparent);
  v.Object("Font", "TFont", [](TTestView& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const TTestView&>(o).ParentFont(); });
  v.Boolean("ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont).Default(1);
  v.Object("Frame", "TrvlTestFrame", [](TTestView& c) -> TrvlPersistent& { return c.Frame; });
  // Reference properties hand over raw pointers: the getter reads the TrvlRef through get() and
  // the setter assigns the pointer back to it.
  v.Reference<TrvlComponent>("DataSet", "TrvlComponent", [](const TTestView& c) { return c.DataSet.get(); },
                             [](TTestView& c, TrvlComponent* x) { c.DataSet = x; });
  v.Reference<TTestPage>("PageLink", "TrvlTestPage", [](const TTestView& c) { return c.PageLink.get(); },
                         [](TTestView& c, TTestPage* x) { c.PageLink = x; });
  v.Strings("Lines", [](const TTestView& c) { return c.Lines; }, [](TTestView& c, const std::string& x) { c.Lines = x; });
  v.Event("OnBeforePrint", [](const TTestView& c) { return c.OnBeforePrint; },
          [](TTestView& c, const std::string& x) { c.OnBeforePrint = x; });
  v.VariantProp("Value", [](const TTestView& c) { return c.Value; }, [](TTestView& c, const Variant& x) { c.Value = x; });
  // Declares a host event of type TNotifyEvent with no getter or setter, so it has no stored value
  // on the view.
  v.Callback("OnHostClick", "TNotifyEvent");

  TrvlClassBuilder<TTestMemo> m(r.Register("TrvlTestMemoView", "TrvlTestView",
                                           [](TrvlComponent* o) { return new TTestMemo(o); }));
  // Redeclared with another default: keeps its place in the list.
  m.Enum("Align", align, [](const TTestMemo& c) { return c.HAlign; }, [](TTestMemo& c, int64_t x) { c.HAlign = static_cast<int>(x); })
      .Default(haCenter);
}

// Fresh registry with the library's and the test classes for every test.
class ComponentTest : public ::testing::Test {
 protected:
  // The registry is emptied and refilled for every test, so registrations made by one test cannot
  // leak into the next.
  void SetUp() override {
    UnregisterAll();
    RegisterAll();
    RegisterTestClasses();
  }
  // Unregisters everything again so no test classes stay registered after the test.
  void TearDown() override { UnregisterAll(); }
};
