#pragma once
// The band engine: turns the report's template pages (bands holding views)
// and its data into built pages in the store.
//
// A run prepares the band tree of every page (rvlBandTree.cpp), then runs the
// pages once per record of the report's data source (once without one); a
// double-pass run does it twice, the first pass only to count the pages.
// Placing one band (rvlEngine.cpp): the fit test against the free space of the
// page, page and column breaks with their headers and footers, stretching and
// shifting of views, splitting a band over pages, keep-together holds,
// subreports, outline entries and anchors. The data loop (rvlBandTree.cpp)
// walks data bands, groups and their headers and footers. Totals of footers
// come from TrvlAggregateList (rvlAggregates.h).
//
// InstallEngine() makes every report created afterwards use this engine and
// the store TrvlPreviewPages (called once at start-up by programs that build
// reports).
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rvlAggregates.h"
#include "rvlEngineIntf.h"

class TrvlBand;
class TrvlDataBand;
class TrvlDataSet;
class TrvlDialogPage;
class TrvlGroupHeader;
class TrvlNullBand;
class TrvlReportPage;
class TrvlReportComponent;
class TrvlSubreport;
class TrvlXMLItem;

class TrvlEngine : public TrvlCustomEngine {
 public:
  explicit TrvlEngine(TrvlReport& report);
  ~TrvlEngine() override;
  std::string_view ClassName() const override { return "TrvlEngine"; }

  void EndPage() override;
  void NewColumn() override;
  void NewPage() override;
  void ShowBand(TrvlBand* band) override;
  // ShowBand of the page's first band of the class (or a subclass).
  void ShowBandByClass(std::string_view className);
  double HeaderHeight() override;
  double FooterHeight() override;
  double FreeSpace() override;
  Variant AggregateValue(const std::string& name, const std::string& expression, TrvlBand* band,
                         int flags) override;
  bool Run() override;

  // Shows one dialog page and answers its modal result (2: cancel). Without
  // it dialog pages are not shown and the run goes on.
  std::function<int(TrvlDialogPage&)> RunDialogHook;
  // Host replacement of a page's band loop (the report's OnManualBuild).
  std::function<void(TrvlReportPage&)> OnManualBuild;
  // Told about every printed data row.
  std::vector<std::function<void(TrvlBand&)>> RowListeners;
  int CurRowNo() const { return curRowNo_; }
  int CurRowNoTotal() const { return curRowNoTotal_; }
  const TrvlAggregateList& Totals() const { return totals_; }

  // Most pages one run may make before it stops with an error line: a
  // report that would never end (a band that can never fit, a script that
  // keeps asking for new pages) ends instead of filling the disk.
  int MaxPages = 2000000;
  // Template oddities that do not stop the run (two bands at the same
  // place), one line each.
  std::vector<std::string> Warnings;

 private:
  // What the engine keeps per band during a run.
  struct BandState {
    TrvlDataSet* Data = nullptr;           // data bands: what the rows come from
    std::vector<TrvlBand*> Chain;          // first header of a group chain: the chain
    Variant ConditionValue;                // group headers
  };
  struct HeaderItem {
    TrvlBand* Band;
    double Left;
    bool InHold;
  };
  // Furthest end reached by subreports printed after a band.
  struct EndPoint {
    int Page = -1, Column = 0;
    double Y = 0;
  };

  // --- run (rvlEngine.cpp)
  bool PrepareRun();
  void InitializeData();
  void FinalizeData();
  bool RunDialogs();
  void RunPass();
  void RunAllPages();
  void RunTemplatePage(TrvlReportPage* page);
  void RunPageInstance(TrvlReportPage* page);
  void ShowPageObjects(TrvlReportPage* page);
  void StartPage();
  void BeginPageOutput();
  void StartColumn();
  void ShowColumnFooter();
  void ShowPageFooter(TrvlBand* band);
  void AddReprint(TrvlBand* band);
  void RemoveReprint(TrvlBand* band);
  void OutputBand(TrvlBand* band);
  void PlaceBand(TrvlBand* band);
  void PrepareBand(TrvlBand* band);
  void FinishBand(TrvlBand* band);
  void BuildShiftTree(TrvlBand* band);
  void ShiftObjects(TrvlBand* band);
  void RecalcSuppressed(TrvlBand* band);
  void SplitBand(TrvlBand* band);
  void StartHold(TrvlBand* band, int position = 0);
  void EndHold(TrvlBand* band);
  void PasteHeld(double x);
  void RunSubreports(TrvlBand* band);
  void RunParentSubreports(TrvlBand* band);
  bool EnterSubreport(TrvlSubreport* sub, TrvlReportPage* page);
  void CaptureBand(TrvlBand* band);
  static TrvlComponent* CopyComponent(TrvlComponent& from, TrvlComponent* parent);
  TrvlDataSet* ReportDataSet() const;
  void AddBandOutline(TrvlBand* band);
  void BandOutlineUp(TrvlBand* band);
  void AddPageOutline();
  void DoEvent(const std::string& procName, TrvlComponent* sender);
  void BeforePrintNotify(TrvlComponent* c);
  void AfterPrintNotify(TrvlComponent* c);
  void UpdateCounters();
  void CheckPageLimit();
  TrvlBand* PageBand(std::string_view className) const;
  double ColumnPosition(int column) const;
  bool InPageFooterBand(TrvlBand* band) const;

  // --- band tree and data loop (rvlBandTree.cpp)
  void PrepareBandTree(TrvlReportPage* page, bool vertical);
  void ShowVBands(const std::vector<TrvlBand*>& list);
  void ShowVBand(TrvlBand* band);
  void RunVerticalHost(TrvlBand* host);
  void OutputVSlices(TrvlBand* host);
  bool HasData(TrvlComponent* owner, bool printIfEmpty);
  void ShowBands(TrvlComponent* owner);
  void ShowGroupHeaders(TrvlDataBand* band, const std::vector<TrvlBand*>& chain, bool initial, size_t from);
  void CheckGroups(TrvlDataBand* band, const std::vector<TrvlBand*>& chain, double rowStartY, int columnMark);
  void ShowGroupFooters(const std::vector<TrvlBand*>& chain, size_t from, TrvlDataBand* band);
  void ApplyDrillDown(TrvlDataBand* band, const std::vector<TrvlBand*>& chain);
  void NextDataColumn(TrvlDataBand* band, int columnMark, double rowStartY);
  void ResetRepeatedValues(TrvlBand* band);
  std::vector<TrvlBand*>& DetailsOf(TrvlComponent* owner);
  TrvlDataSet* DataOf(TrvlBand* band);
  const std::vector<TrvlBand*>* ChainOf(TrvlBand* dataBand);

  TrvlAggregateList totals_;
  std::unordered_map<const TrvlBand*, BandState> bands_;
  std::unordered_map<const TrvlComponent*, std::vector<TrvlBand*>> pageDetails_, pageVDetails_;
  // Views moved from a horizontal band into the vertical band they lie in,
  // and the band they came from.
  std::unordered_map<const TrvlComponent*, TrvlBand*> homeBand_;
  std::vector<TrvlBand*> vReprints_;
  TrvlBand* vHost_ = nullptr;           // the band whose vertical bands are being filled
  std::vector<size_t> vSlices_;          // object counts of the host where pages change
  bool refillingHost_ = false;
  std::unordered_map<const TrvlComponent*, double> vFirstLeft_;  // per page
  std::vector<TrvlReportPage*> pages_;  // template report pages in order

  bool reprintingHeaders_ = false, inEndPage_ = false, inPageHeader_ = false;
  TrvlBand* activeBand_ = nullptr;
  TrvlBand* breakingBand_ = nullptr;
  TrvlBand* breakCause_ = nullptr;
  bool suppressReprints_ = false;
  std::vector<HeaderItem> reprints_;
  bool onFirstTemplatePage_ = false;
  double columnTop_ = 0;
  bool atFirstBand_ = true;
  bool onFirstPage_ = false, onLastPage_ = false;
  std::vector<std::pair<std::string, int>> rowPath_;
  bool holding_ = false;
  TrvlBand* holdBand_ = nullptr;
  double holdTop_ = 0;
  int holdMark_ = 0;
  TrvlXMLItem* holdOutline_ = nullptr;
  int holdAnchor_ = 0;
  bool holdHeader_ = false, holdFooter_ = false;
  double continuedFooterHeight_ = 0;
  TrvlNullBand* capture_ = nullptr;
  TrvlReportPage* templatePage_ = nullptr;
  double originX_ = 0;
  int curRowNo_ = 0, curRowNoTotal_ = 0;
  std::vector<TrvlComponent*> subreportStack_;  // pages of the subreports running
  bool stoppedByLimit_ = false;
  std::vector<TrvlDataSet*> opened_;
  std::unordered_set<const TrvlBand*> shiftBuilt_;
};

// Installs the factory that gives each new report a TrvlEngine and a
// TrvlPreviewPages (with its TrvlOutline).
void InstallEngine();
