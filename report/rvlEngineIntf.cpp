#include "rvlEngineIntf.h"

#include <cmath>
#include <mutex>

#include "rvlBand.h"
#include "rvlClassBuilder.h"
#include "rvlReport.h"

// Not a field: it reads the report's engine options on every call, so scripts see the current
// option, and it is registered with a getter only.
bool TrvlCustomEngine::DoublePass() const { return report_.EngineOptions.DoublePass; }

// Only sets the report's terminated flag; nothing here interrupts a build directly.
void TrvlCustomEngine::StopReport() { report_.SetTerminated(true); }

// ------------------------------------------------------------------ the factory

namespace {
// Guards gFactory, which SetEngineFactory may replace while another thread creates a report.
std::mutex gFactoryMutex;
TrvlEngineFactory gFactory;

// Stand-ins for a program without the engine library.
class TrvlNoEngine : public TrvlCustomEngine {
 public:
  using TrvlCustomEngine::TrvlCustomEngine;
  // Aggregates evaluate to null without an engine.
  Variant AggregateValue(const std::string&, const std::string&, TrvlBand*, int) override { return Variant::Null(); }
  bool Run() override {
    // The reason goes to the report's error list, so a caller that checks only the false result
    // can still find it.
    Report().Errors.Add("No report engine is installed");
    return false;
  }
};

class TrvlNoOutline : public TrvlCustomOutline {
 public:
  void AddItem(const std::string&, int) override {}
  void LevelRoot() override {}
  void LevelUp() override {}
  // An empty outline: no children, no mark, and GetItem leaves its out-arguments unchanged.
  int OutlineCount() const override { return 0; }
  void EnterItem(int) override {}
  void GetItem(int, std::string&, int&, int&) override {}
  TrvlXMLItem* OutlineMark() override { return nullptr; }
  void ShiftOutline(TrvlXMLItem*, int) override {}
  void Clear() override {}
};

// A store that holds nothing: without the engine nothing is built into it,
// and a file cannot be loaded into it.
class TrvlNoPreviewPages : public TrvlCustomPreviewPages {
 public:
  using TrvlCustomPreviewPages::TrvlCustomPreviewPages;
  // Returns a member, so the reference stays valid for as long as the store exists.
  TrvlCustomOutline& Outline() override { return outline_; }
  int Count() const override { return 0; }
  TrvlReportPage* GetPage(int) override { return nullptr; }
  TrvlPageSize GetPageSize(int) override { return {}; }
  void Clear() override {}
  void Initialize() override {}
  void AddObject(TrvlComponent*) override {}
  void AddPage(TrvlReportPage*) override {}
  void RegisterSourcePage(TrvlReportPage*) override {}
  void RegisterSourceObject(TrvlComponent*) override {}
  void StartPass() override {}
  void DiscardPassOutput() override {}
  void FinishBuild() override {}
  void AddLogicalPage() override {}
  void CloseLogicalGroup() override {}
  int LogicalPageNo() override { return 0; }
  int LogicalTotalPages() override { return 0; }
  void SetSourcePageSize(TrvlReportPage*, double, double) override {}
  void CachePicture(TrvlPictureView*) override {}
  int ObjectMark() override { return 0; }
  void CutTail(int) override {}
  void PasteTail(double, double) override {}
  // AnchorMark answers -1 and ObjectMark answers 0; the methods that take these marks back do
  // nothing here.
  int AnchorMark() override { return -1; }
  void ShiftAnchors(int, int) override {}
  bool BandOnCurPage(TrvlBand*) override { return false; }
  double BottomOfBands(double) override { return 0; }
  void AddAnchor(const std::string&) override {}
  // Every anchor is reported on page 1, so a script's GetAnchorPage answers 1 without an engine.
  int GetAnchorPage(const std::string&) override { return 1; }
  void InsertBlankPage(int) override {}
  void DeletePage(int) override {}
  void ReplacePage(int, TrvlReportPage*) override {}
  void AppendReport(TrvlReport&) override {}
  void DrawPage(int, TrvlCanvas*, double, double, double, double, const TrvlPageDrawTarget&) override {}
  // Reading or writing built pages throws instead of producing an empty store or file.
  void LoadFromStream(TStream&, bool) override { throw Exception(kNoEngine); }
  void SaveToStream(TStream&) override { throw Exception(kNoEngine); }
  bool LoadFromFile(const std::string&, bool, bool) override { throw Exception(kNoEngine); }
  void SaveToFile(const std::string&) override { throw Exception(kNoEngine); }

 private:
  // The same text that TrvlNoEngine::Run adds to the report's errors.
  static constexpr const char* kNoEngine = "No report engine is installed";
  TrvlNoOutline outline_;
};
}  // namespace

// The store reaches the engine only through its report.
TrvlCustomEngine& TrvlCustomPreviewPages::Engine() const { return report_.Engine(); }

// Passing an empty function uninstalls the factory.
void SetEngineFactory(TrvlEngineFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gFactory = std::move(factory);
}

TrvlEngineParts CreateEngineParts(TrvlReport& report) {
  TrvlEngineFactory factory;
  {
    std::lock_guard lock(gFactoryMutex);
    // The factory is copied under the lock and called outside it. A slow factory therefore does
    // not hold up SetEngineFactory, and a factory that calls SetEngineFactory itself does not
    // deadlock.
    factory = gFactory;
  }
  TrvlEngineParts parts;
  if (factory) parts = factory(report);
  if (!parts.Engine) parts.Engine = std::make_unique<TrvlNoEngine>(report);
  if (!parts.PreviewPages) parts.PreviewPages = std::make_unique<TrvlNoPreviewPages>(report);
  return parts;
}

// ------------------------------------------------------------------ registration

namespace {
void RegisterEngine(TrvlClassRegistry& r) {
  using E = TrvlCustomEngine;
  TrvlClassBuilder<E> b(r.Register("TrvlCustomEngine", "TPersistent"));
  // Script integers arrive as int64_t and are narrowed to int.
  b.Integer("CurColumn", [](const E& e) { return e.CurColumn; }, [](E& e, int64_t v) { e.CurColumn = int(v); });
  b.Integer("CurVColumn", [](const E& e) { return e.CurVColumn; }, [](E& e, int64_t v) { e.CurVColumn = int(v); });
  b.Float("CurX", [](const E& e) { return e.CurX; }, [](E& e, double v) { e.CurX = v; });
  b.Float("CurY", [](const E& e) { return e.CurY; }, [](E& e, double v) { e.CurY = v; });
  b.Boolean("DoublePass", &E::DoublePass);
  b.Boolean("FinalPass", [](const E& e) { return e.FinalPass; }, [](E& e, bool v) { e.FinalPass = v; });
  b.Float("PageHeight", [](const E& e) { return e.PageHeight; }, [](E& e, double v) { e.PageHeight = v; });
  b.Float("PageWidth", [](const E& e) { return e.PageWidth; }, [](E& e, double v) { e.PageWidth = v; });
  // Stored as a double but published with the type TDateTime.
  b.Float("StartDate", [](const E& e) { return e.StartDate; }, [](E& e, double v) { e.StartDate = v; }, "TDateTime");
  b.Float("StartTime", [](const E& e) { return e.StartTime; }, [](E& e, double v) { e.StartTime = v; }, "TDateTime");
  b.Integer("TotalPages", [](const E& e) { return e.TotalPages; }, [](E& e, int64_t v) { e.TotalPages = int(v); });
  b.Boolean("SecondScriptCall", [](const E& e) { return e.SecondScriptCall; },
            [](E& e, bool v) { e.SecondScriptCall = v; });
  b.Procedure("procedure NewPage", [](E& e, TrvsCall&) { e.NewPage(); });
  b.Procedure("procedure NewColumn", [](E& e, TrvsCall&) { e.NewColumn(); });
  // A null or non-band argument reaches ShowBand as null.
  b.Procedure("procedure ShowBand(Band: TrvlBand)",
              [](E& e, TrvsCall& c) { e.ShowBand(dynamic_cast<TrvlBand*>(VariantToObject(c.Args[0]))); });
  b.Procedure("procedure StopReport", [](E& e, TrvsCall&) { e.StopReport(); });
  b.Method("function FreeSpace: Extended", [](E& e, TrvsCall&) { return e.FreeSpace(); });
  // Anchors live in the report's store of built pages, not in the engine.
  b.Procedure("procedure AddAnchor(const Text: String)",
              [](E& e, TrvsCall& c) { e.Report().PreviewPages().AddAnchor(c.Args[0].AsString()); });
  b.Method("function GetAnchorPage(const Text: String): Integer",
           [](E& e, TrvsCall& c) { return e.Report().PreviewPages().GetAnchorPage(c.Args[0].AsString()); });
  // TrvlEngine is registered under TrvlCustomEngine with no members of its own, so scripts see the
  // same members under either name.
  r.Register("TrvlEngine", "TrvlCustomEngine");
}

void RegisterOutline(TrvlClassRegistry& r) {
  using O = TrvlCustomOutline;
  TrvlClassBuilder<O> b(r.Register("TrvlCustomOutline", "TPersistent"));
  b.Procedure("procedure AddItem(const Text: String)", [](O& o, TrvsCall& c) {
    // The entry's position is where the engine writes now.
    TrvsCustomVariable* engine = c.Script->Find("Engine");
    // If the script has no Engine variable, or it does not hold an engine, the entry's top is 0.
    auto* e = engine ? dynamic_cast<TrvlCustomEngine*>(VariantToObject(engine->GetValue())) : nullptr;
    // Otherwise CurY is rounded to the nearest integer with halves away from zero, so 123.5
    // becomes 124.
    o.AddItem(c.Args[0].AsString(), e ? static_cast<int>(std::lround(e->CurY)) : 0);
  });
  b.Procedure("procedure LevelRoot", [](O& o, TrvsCall&) { o.LevelRoot(); });
  b.Procedure("procedure LevelUp", [](O& o, TrvsCall&) { o.LevelUp(); });
  r.Register("TrvlOutline", "TrvlCustomOutline");
}
}  // namespace

void RegisterEngineClasses(TrvlClassRegistry& registry) {
  RegisterEngine(registry);
  RegisterOutline(registry);
}
