// libFuzzer target of the template loader: the bytes are loaded as a report
// template through the serializer into fuzz-only classes that have every
// property kind and binary property data, then written back and loaded again.
// Error lines and "Invalid file format" are accepted outcomes; crashes, hangs
// and leaks are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rvlClass.h"
#include "rvlClassBuilder.h"
#include "rvlUnicodeUtils.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_exception.h"
#include "rvs_stream.h"

namespace {
// The top object of each load. ErrorList hands the loader this report's own Errors list.
class FuzzReport : public TrvlComponent {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlFuzzReport"; }
  bool IsReport() const override { return true; }
  TrvsErrorList* ErrorList() override { return &Errors; }
  TrvsErrorList Errors;
};

// A nested persistent object with one set-typed property, Typ, registered in Register.
class FuzzFrame : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlFuzzFrame"; }
  uint32_t Typ = 0;
};

// Has a registered property of every kind the builder offers, plus binary property data written
// and read by the two overrides below.
class FuzzView : public TrvlReportComponent {
 public:
  using TrvlReportComponent::TrvlReportComponent;
  std::string_view ClassName() const override { return "TrvlFuzzView"; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
  TWideStrings* MemoLines() override { return &Memo; }
  // Writes nothing while Blob is empty. Otherwise it writes a binary "Blob" record and a "List"
  // record holding Count and Blob again as a long string, so both binary and list data make the
  // round trip.
  void WritePropData(TrvlPropDataWriter& w) const override {
    if (Blob.empty()) return;
    w.Record("Blob");
    w.WriteBinary(Blob);
    w.Record("List");
    w.BeginList();
    w.WriteInteger(Count);
    w.WriteLString(Blob);
    w.EndList();
  }
  // Takes Blob only from a binary "Blob" value, and Count only from a "List" whose first item is
  // an integer (narrowed to 32 bits). Any other name or shape returns false.
  bool ReadPropData(const std::string& name, const TrvlPropValue& v) override {
    if (name == "Blob" && v.type == TrvlPropValue::vaBinary) Blob = v.bytes;
    else if (name == "List" && v.type == TrvlPropValue::vaList && !v.items.empty() && v.items[0].IsInteger())
      Count = static_cast<int32_t>(v.items[0].integer);
    else return false;
    return true;
  }
  TWideStrings Memo;
  FuzzFrame Frame;
  int Align = 0;
  int64_t Color = 0;
  TrvlRef<TrvlComponent> Link;
  std::string Lines, Event;
  Variant Value;
  std::string Blob;
  int32_t Count = 0;
};

// Registers the library's classes first, then the two enums, then the three fuzz classes. The
// property names here are the ones a template's text must use.
void Register() {
  RegisterAll();
  TrvlClassRegistry& r = TrvlClassRegistry::Instance();
  const TrvlEnumInfo& align = r.RegisterEnum("TrvlFuzzAlign", {"alNone", "alLeft", "alRight"});
  const TrvlEnumInfo& typ = r.RegisterEnum("TrvlFuzzFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"});
  r.Register("TrvlFuzzReport", "TrvlComponent", [](TrvlComponent* o) { return new FuzzReport(o); });
  // Registered without a factory. Typ is typed as the set "TrvlFuzzFrameTypes" over the frame type
  // enum, with default 0.
  TrvlClassBuilder<FuzzFrame> f(r.Register("TrvlFuzzFrame", "TPersistent"));
  f.Set("Typ", "TrvlFuzzFrameTypes", typ, [](const FuzzFrame& x) { return x.Typ; },
        [](FuzzFrame& x, int64_t v) { x.Typ = static_cast<uint32_t>(v); }).Default(0);
  TrvlClassBuilder<FuzzView> v(r.Register("TrvlFuzzView", "TrvlReportComponent", [](TrvlComponent* o) { return new FuzzView(o); }));
  v.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  v.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  v.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
  v.Enum("Align", align, [](const FuzzView& c) { return c.Align; }, [](FuzzView& c, int64_t x) { c.Align = static_cast<int>(x); }).Default(0);
  v.Color("Color", [](const FuzzView& c) { return c.Color; }, [](FuzzView& c, int64_t x) { c.Color = x; });
  // Font is written only while ParentFont is false.
  v.Object("Font", "TFont", [](FuzzView& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const FuzzView&>(o).ParentFont(); });
  v.Boolean("ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont).Default(1);
  v.Object("Frame", "TrvlFuzzFrame", [](FuzzView& c) -> TrvlPersistent& { return c.Frame; });
  v.Reference<TrvlComponent>("Link", "TrvlComponent", [](const FuzzView& c) { return c.Link.get(); },
                             [](FuzzView& c, TrvlComponent* x) { c.Link = x; });
  v.Strings("Lines", [](const FuzzView& c) { return c.Lines; }, [](FuzzView& c, const std::string& x) { c.Lines = x; });
  v.Event("OnBeforePrint", [](const FuzzView& c) { return c.Event; }, [](FuzzView& c, const std::string& x) { c.Event = x; });
  v.VariantProp("Value", [](const FuzzView& c) { return c.Value; }, [](FuzzView& c, const Variant& x) { c.Value = x; });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Registration runs once per process, on the first input.
  static bool registered = (Register(), true);
  (void)registered;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    // Three reports: the input is loaded, saved, and loaded again from the start of the output,
    // and the result is copied with AssignAll. The first Exception in any step ends the input as
    // an accepted outcome.
    FuzzReport report;
    TMemoryStream in(bytes);
    report.LoadFromStream(in);
    TMemoryStream out;
    report.SaveToStream(out);
    FuzzReport again;
    out.SetPosition(0);
    again.LoadFromStream(out);
    FuzzReport copy;
    copy.AssignAll(again);
  } catch (const Exception&) {
  }
  return 0;
}
