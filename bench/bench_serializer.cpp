// Loading and saving a template of generated objects through the serializer,
// side by side with reading and writing the same file with the XML layer
// alone, in the same run.
//
//   bench_serializer [OBJECTS [profile]]     (default 10000)
//
// With "profile" it only loads the template 30 times (for a profiler).
//
// The objects are of a bench-only memo class with the properties a text view
// typically stores (geometry, font, frame, alignment, text, a reference).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "bench_timing.h"
#include "rvlClass.h"
#include "rvlClassBuilder.h"
#include "rvlUnicodeUtils.h"
#include "rvlXML.h"
#include "rvlXMLSerializer.h"
#include "rvs_errorlist.h"
#include "rvs_stream.h"
#include "rvs_unicode.h"

namespace {
using bench::Best;


// The root of the generated template: it answers true to IsReport and hands out its own Errors
// list, which main reads after each load to count load errors.
class BenchReport : public TrvlComponent {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlBenchReport"; }
  bool IsReport() const override { return true; }
  TrvsErrorList* ErrorList() override { return &Errors; }
  TrvsErrorList Errors;
};

// A page that holds every generated memo; Draw is empty because this program only loads and saves,
// and never draws.
class BenchPage : public TrvlReportComponent {
 public:
  using TrvlReportComponent::TrvlReportComponent;
  std::string_view ClassName() const override { return "TrvlBenchPage"; }
  bool IsPage() const override { return true; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
};

// A persistent sub-object rather than a component: it is reached only as a memo's Frame property,
// so it has no owner and no factory.
class BenchFrame : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlBenchFrame"; }
  uint32_t Typ = 0;
  double Width = 1;
};

// The generated object: every field the template stores is read and written through the accessors
// registered in Register, not through the class itself.
class BenchMemo : public TrvlReportComponent {
 public:
  using TrvlReportComponent::TrvlReportComponent;
  std::string_view ClassName() const override { return "TrvlBenchMemoView"; }
  void Draw(TrvlCanvas*, double, double, double, double) override {}
  TWideStrings* MemoLines() override { return &Memo; }
  TWideStrings Memo;
  BenchFrame Frame;
  int HAlign = 0, VAlign = 0;
  int64_t Color = clTransparent;
  // Generate points each memo at the "Source" memo, so every saved memo also carries a reference
  // to another object.
  TrvlRef<TrvlComponent> DataSet;
  std::string DataField;
};

// Finds every attribute's '=' and quotes in the element texts of a read
// document and decodes nothing: the least any loader does beyond the read.
size_t ScanAttributes(const TrvlXMLItem& item) {
  std::string_view text = item.Text;
  size_t found = 0;
  // Each hit is an '=' followed by an opening and a closing quote, and scanning resumes after the
  // closing quote. For a="1" b="2": eq=1, q1=2, q2=4, p=5, then eq=7, q1=8, q2=10, so found is 2.
  for (size_t p = 0; p < text.size();) {
    size_t eq = text.find('=', p);
    // npos carries through q1 and q2, so the single test on q2 ends the loop once there is no '='
    // or no quote pair left.
    size_t q1 = eq == std::string_view::npos ? eq : text.find('"', eq);
    size_t q2 = q1 == std::string_view::npos ? q1 : text.find('"', q1 + 1);
    if (q2 == std::string_view::npos) break;
    ++found;
    p = q2 + 1;
  }
  // Recurses into the child elements, so the total covers the whole tree below item.
  for (int i = 0; i < item.Count(); ++i) found += ScanAttributes(*item.Items(i));
  return found;
}

// Must run before any object is made, loaded or saved. RegisterAll comes first, then the bench
// enums, then the classes whose properties refer to them.
void Register() {
  RegisterAll();
  TrvlClassRegistry& r = TrvlClassRegistry::Instance();
  const TrvlEnumInfo& ha = r.RegisterEnum("TrvlBenchHAlign", {"haLeft", "haRight", "haCenter", "haBlock"});
  const TrvlEnumInfo& va = r.RegisterEnum("TrvlBenchVAlign", {"vaTop", "vaBottom", "vaCenter"});
  const TrvlEnumInfo& ft = r.RegisterEnum("TrvlBenchFrameType", {"ftLeft", "ftRight", "ftTop", "ftBottom"});
  r.Register("TrvlBenchReport", "TrvlComponent", [](TrvlComponent* o) { return new BenchReport(o); });
  r.Register("TrvlBenchPage", "TrvlReportComponent", [](TrvlComponent* o) { return new BenchPage(o); });
  TrvlClassBuilder<BenchFrame> f(r.Register("TrvlBenchFrame", "TPersistent"));
  // Typ is stored as a set over TrvlBenchFrameType with default 0.
  f.Set("Typ", "TrvlFrameTypes", ft, [](const BenchFrame& x) { return x.Typ; },
        [](BenchFrame& x, int64_t v) { x.Typ = static_cast<uint32_t>(v); }).Default(0);
  f.Float("Width", [](const BenchFrame& x) { return x.Width; }, [](BenchFrame& x, double v) { x.Width = v; });
  TrvlClassBuilder<BenchMemo> m(
      r.Register("TrvlBenchMemoView", "TrvlReportComponent", [](TrvlComponent* o) { return new BenchMemo(o); }));
  m.Float("Left", &TrvlComponent::Left, &TrvlComponent::SetLeft);
  m.Float("Top", &TrvlComponent::Top, &TrvlComponent::SetTop);
  m.Float("Width", &TrvlComponent::Width, &TrvlComponent::SetWidth);
  m.Float("Height", &TrvlComponent::Height, &TrvlComponent::SetHeight);
  m.Boolean("Visible", &TrvlComponent::Visible, &TrvlComponent::SetVisible).Default(1);
  m.Color("Color", [](const BenchMemo& c) { return c.Color; }, [](BenchMemo& c, int64_t v) { c.Color = v; })
      .Default(clTransparent);
  // Font is written only while ParentFont is false. Otherwise the memo's font is not stored.
  m.Object("Font", "TFont", [](BenchMemo& c) -> TrvlPersistent& { return c.Font(); })
      .StoredIf([](const TrvlPersistent& o) { return !static_cast<const BenchMemo&>(o).ParentFont(); });
  m.Boolean("ParentFont", &TrvlComponent::ParentFont, &TrvlComponent::SetParentFont).Default(1);
  m.Object("Frame", "TrvlBenchFrame", [](BenchMemo& c) -> TrvlPersistent& { return c.Frame; });
  m.Enum("HAlign", ha, [](const BenchMemo& c) { return c.HAlign; }, [](BenchMemo& c, int64_t v) { c.HAlign = static_cast<int>(v); })
      .Default(0);
  m.Enum("VAlign", va, [](const BenchMemo& c) { return c.VAlign; }, [](BenchMemo& c, int64_t v) { c.VAlign = static_cast<int>(v); })
      .Default(0);
  m.Reference<TrvlComponent>("DataSet", "TrvlComponent", [](const BenchMemo& c) { return c.DataSet.get(); },
                             [](BenchMemo& c, TrvlComponent* v) { c.DataSet = v; });
  m.String("DataField", [](const BenchMemo& c) { return c.DataField; }, [](BenchMemo& c, const std::string& v) { c.DataField = v; });
}

// Makes one page, one memo named "Source", and then `objects` numbered memos, so the page holds
// objects + 1 memos. For i = 8 the bounds are left 37.7953 × (8 % 7) = 37.7953 and top 18.89765 ×
// 8 = 151.1812.
void Generate(BenchReport& report, int objects) {
  auto* page = new BenchPage(&report);
  page->SetName("Page1");
  auto* source = new BenchMemo(page);
  source->SetNameUnchecked("Source");
  for (int i = 0; i < objects; ++i) {
    auto* m = new BenchMemo(page);
    m->SetNameUnchecked("Memo" + std::to_string(i + 1));
    m->SetBounds(37.7953 * (i % 7), 18.89765 * i, 718.1107, 18.89765);
    // 15 has its low four bits set, one for each of the four names in TrvlBenchFrameType.
    m->Frame.Typ = 15;
    // Index 2 is haCenter in the HAlign enum and vaCenter in the VAlign enum, as they are
    // registered.
    m->HAlign = 2;
    m->VAlign = 2;
    m->Font().SetName("宋体");
    m->Font().SetSize(16);
    m->DataSet = source;
    m->DataField = "姓名";
    // The trailing number makes every memo's text different from all the others.
    m->Memo.SetText(u"荣誉证书 [biaozhang.\"姓名\"] 同志\r\n在本年度工作中成绩突出，特发此证，以资鼓励。第" +
                    Utf8ToUtf16(std::to_string(i)) + u"号");
  }
}
}  // namespace

int main(int argc, char** argv) {
  int objects = argc > 1 ? std::atoi(argv[1]) : 10000;
  Register();
  // The process id in the directory name keeps simultaneous runs from sharing files.
  auto dir = std::filesystem::temp_directory_path() / ("bench_serializer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "template.rvt").string();
  std::string copy = (dir / "copy.rvt").string();

  BenchReport report;
  Generate(report, objects);
  // The template is saved once from the generated report. Every load run and every XML-layer read
  // uses this same file.
  SaveFileSafely(file, [&](TStream& s) { report.SaveToStream(s); });
  const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  std::printf("template: %d objects, %.2f MB\n\n", objects, mb);

  // Profile mode: each loaded report is destroyed at the end of its iteration, and nothing is
  // timed or printed.
  if (argc > 2 && std::string(argv[2]) == "profile") {
    for (int i = 0; i < 30; ++i) {
      BenchReport r;
      TFileStream in(file, TFileStream::fmOpenRead);
      r.LoadFromStream(in);
    }
    std::filesystem::remove_all(dir);
    return 0;
  }
  // What was loaded is kept until all runs are done, so both columns time
  // reading alone, not the destruction of the result.
  int errors = 0;
  std::vector<std::unique_ptr<BenchReport>> loaded;
  double load = Best(5, [&] {
    loaded.push_back(std::make_unique<BenchReport>());
    TFileStream in(file, TFileStream::fmOpenRead);
    loaded.back()->LoadFromStream(in);
    // Only the last run's error count is kept, and it is reported at the end.
    errors = loaded.back()->Errors.Count();
  });
  // The floor under any loader of this object model: the same objects made
  // and filled in code, with nothing read or parsed.
  std::vector<std::unique_ptr<BenchReport>> made;
  double build = Best(5, [&] {
    made.push_back(std::make_unique<BenchReport>());
    Generate(*made.back(), objects);
  });
  // The built copies are freed before the save timing starts.
  made.clear();
  // Every run saves the same in-memory report to copy and overwrites the previous run's file.
  double save = Best(5, [&] { SaveFileSafely(copy, [&](TStream& s) { report.SaveToStream(s); }); });
  std::vector<std::unique_ptr<TrvlXMLDocument>> docs;
  double xmlRead = Best(5, [&] {
    docs.push_back(std::make_unique<TrvlXMLDocument>());
    docs.back()->LoadFromFile(file);
  });
  size_t attributes = 0;
  // The scan works on the document read last, and every run walks the same tree.
  double scan = Best(5, [&] { attributes = ScanAttributes(*docs.back()->Root()); });
  // The loaded reports and read documents are freed only after all the read timings are done.
  loaded.clear();
  docs.clear();
  TrvlXMLDocument doc;
  doc.LoadFromFile(file);
  // From here on, copy holds the XML layer's indented write of the read document. The comparison
  // printed below therefore checks that write against the serializer's file, byte for byte.
  doc.Indented = true;
  double xmlWrite = Best(5, [&] { doc.SaveToFile(copy); });

  std::printf("%-28s %8.2f ms   %-22s %8.2f ms   ratio %.2f\n", "load template (serializer)", load * 1e3,
              "read (XML layer)", xmlRead * 1e3, load / xmlRead);
  std::printf("%-28s %8.2f ms   %-22s %8.2f ms   ratio %.2f\n", "save template (serializer)", save * 1e3,
              "write (XML layer)", xmlWrite * 1e3, save / xmlWrite);
  std::printf("%-28s %8.2f ms   %-22s %8.2f ms   ratio %.2f\n", "make the objects in code", build * 1e3,
              "read (XML layer)", xmlRead * 1e3, build / xmlRead);
  std::printf("%-28s %8.2f ms   %-22s %8.2f ms   ratio %.2f\n", "scan the read attributes", scan * 1e3,
              "read (XML layer)", xmlRead * 1e3, scan / xmlRead);
  std::printf("\n%zu attributes; ratio = time / XML layer time (target for loading: at most 3)\n", attributes);
  std::printf("load errors: %d; saved copy identical: %s\n", errors,
              ReadFileBytes(copy) == ReadFileBytes(file) ? "yes" : "NO");
  std::filesystem::remove_all(dir);
  // The exit status is nonzero only when the last timed load reported errors. A mismatch in the
  // copy is printed but does not change the status.
  return errors == 0 ? 0 : 1;
}
