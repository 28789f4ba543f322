/*
 * Runs a report from preparation to closing. Run resets counters, prepares each page's band trees,
 * opens each data source once and runs the dialogs; RunPass then walks the report's data source
 * and the visible template pages, framing each page instance with StartPage and EndPage. NewPage
 * and NewColumn close the current page or column, reopen it with reprinted headers and paste any
 * held keep-together block at the new top. Subreports run their page at the band's position and
 * the run continues from the furthest point reached, while print-on-parent subreports are captured
 * as band copies whose views join the parent band.
 */
#include "rvlEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rvlBand.h"
#include "rvlClassRegistry.h"
#include "rvlDBSet.h"
#include "rvlEngineHelpers.h"
#include "rvlPage.h"
#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvlView.h"
#include "rvlViews.h"
#include "rvs_datetime.h"
#include "rvs_exception.h"
#include "rvs_script.h"
#include "rvs_sysutils.h"

namespace {

// Template sizes are in millimetres and store positions in pixels; a 210 mm paper width becomes
// about 793.7 pixels.
constexpr double kMM = 3.77953;  // pixels per millimetre

// Only views and bands carry print events; other components get a static empty name, which DoEvent
// skips, and being static the reference stays valid.
const std::string& BeforeEvent(TrvlComponent* c) {
  static const std::string none;
  if (auto* v = dynamic_cast<TrvlView*>(c)) return v->OnBeforePrint;
  if (auto* b = dynamic_cast<TrvlBand*>(c)) return b->OnBeforePrint;
  return none;
}

const std::string& AfterEvent(TrvlComponent* c) {
  static const std::string none;
  if (auto* v = dynamic_cast<TrvlView*>(c)) return v->OnAfterPrint;
  if (auto* b = dynamic_cast<TrvlBand*>(c)) return b->OnAfterPrint;
  return none;
}

}  // namespace

using namespace rvl_engine;

TrvlEngine::TrvlEngine(TrvlReport& report) : TrvlCustomEngine(report), totals_(report) {}

TrvlEngine::~TrvlEngine() = default;

// ------------------------------------------------------------------ helpers

void TrvlEngine::DoEvent(const std::string& procName, TrvlComponent* sender) {
  // An empty procedure name means no handler and no script call; otherwise the sender goes to the
  // procedure as its only parameter.
  if (procName.empty()) return;
  Report().DoParamEvent(procName, {ObjectToVariant(sender)});
}

void TrvlEngine::BeforePrintNotify(TrvlComponent* c) { DoEvent(BeforeEvent(c), c); }

void TrvlEngine::AfterPrintNotify(TrvlComponent* c) { DoEvent(AfterEvent(c), c); }

TrvlBand* TrvlEngine::PageBand(std::string_view className) const {
  return templatePage_ ? templatePage_->FindBand(className) : nullptr;
}

// Copies the store's write page, logical page number and totals plus the engine's row numbers into
// the report's run counters; TotalPages stays 0 until a double pass has counted the pages.
void TrvlEngine::UpdateCounters() {
  TrvlRunCounters& c = Report().Counters;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  c.Page = pages.WritePage;
  c.PageShown = pages.LogicalPageNo();
  c.TotalPages = TotalPages;
  c.TotalPagesShown = pages.LogicalTotalPages();
  c.Line = curRowNo_;
  c.LineTotal = curRowNoTotal_;
}

void TrvlEngine::CheckPageLimit() {
  // Fires once the store holds more than MaxPages pages, e.g. at page 2000001 with the default;
  // stoppedByLimit_ keeps the error line to one per run, and termination makes the page loops
  // stop.
  if (Report().PreviewPages().Count() <= MaxPages || stoppedByLimit_) return;
  stoppedByLimit_ = true;
  Report().Errors.Add("The report was stopped after " + std::to_string(MaxPages) +
                      " pages: it does not come to an end");
  Report().SetTerminated(true);
}

// The left edge of a page column: its ColumnPositions entry in millimetres
// ("." or "," as decimal separator), else (n - 1) x ColumnWidth.
double TrvlEngine::ColumnPosition(int column) const {
  // Column 3 with ColumnWidth 60 and no entry starts at 120 mm, about 453.5 pixels; an entry
  // "45,5" gives 45.5 mm instead.
  if (!templatePage_ || column <= 1) return 0;
  const auto& positions = templatePage_->ColumnPositions;
  double mm = (column - 1) * templatePage_->ColumnWidth;
  if (static_cast<size_t>(column - 1) < positions.size()) {
    std::string text = Trim(positions[column - 1]);
    std::replace(text.begin(), text.end(), ',', '.');
    char* end = nullptr;
    double v = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    // The entry counts only when the whole trimmed text parses as a finite number; an empty or
    // partly numeric entry keeps the width-based value.
    if (!text.empty() && end && *end == '\0' && std::isfinite(v)) mm = v;
  }
  return mm * kMM;
}

double TrvlEngine::FooterHeight() {
  double h = 0;
  // Only the two footer bands themselves count here, while HeaderHeight also adds each header's
  // child chain.
  if (TrvlBand* b = PageBand("TrvlColumnFooter")) h += b->Height();
  if (TrvlBand* b = PageBand("TrvlPageFooter")) h += b->Height();
  return h;
}

double TrvlEngine::HeaderHeight() {
  double h = 0;
  for (const char* cls : {"TrvlColumnHeader", "TrvlPageHeader"})
    for (TrvlBand* b = PageBand(cls); b; b = b->Child()) h += b->Height();
  return h;
}

double TrvlEngine::FreeSpace() {
  // Endless pages answer a large constant so every fit test passes. Otherwise PageHeight 1000,
  // footers 80 and CurY 600 leave 320; a nonzero continuedFooterHeight_ replaces the footer sum.
  if (templatePage_ && templatePage_->EndlessHeight) return 1000000;
  return PageHeight - (continuedFooterHeight_ != 0 ? continuedFooterHeight_ : FooterHeight()) - CurY;
}

Variant TrvlEngine::AggregateValue(const std::string& name, const std::string& expression, TrvlBand* band,
                                   int flags) {
  return totals_.GetValue(activeBand_, CurVColumn, band, flags, expression, name);
}

void TrvlEngine::ShowBandByClass(std::string_view className) { ShowBand(PageBand(className)); }

// ------------------------------------------------------------------ the run

bool TrvlEngine::PrepareRun() {
  // Clears all state left from an earlier run, prepares both band trees per template page, then
  // rejects a data source shared between levels; true only with an empty error list.
  TrvlReport& report = Report();
  continuedFooterHeight_ = 0;
  holding_ = false;
  holdBand_ = nullptr;
  CurVColumn = 0;
  capture_ = nullptr;
  totals_.ClearItems();
  bands_.clear();
  pageDetails_.clear();
  pages_.clear();
  reprints_.clear();
  rowPath_.clear();
  shiftBuilt_.clear();
  subreportStack_.clear();
  Warnings.clear();
  stoppedByLimit_ = false;
  for (TrvlComponent* c : report.Objects())
    if (auto* page = dynamic_cast<TrvlReportPage*>(c)) pages_.push_back(page);
  pageVDetails_.clear();
  homeBand_.clear();
  vReprints_.clear();
  vHost_ = nullptr;
  for (TrvlReportPage* page : pages_) {
    templatePage_ = page;
    PrepareBandTree(page, false);
    PrepareBandTree(page, true);
  }
  templatePage_ = nullptr;
  TrvlDataSet* reportData = ReportDataSet();
  for (TrvlReportPage* page : pages_) {
    // This break leaves the page loop, so pages after the first conflict are not checked; the
    // breaks below end only the current page's band checks.
    if (reportData && reportData == page->DataSet()) {
      report.Errors.Add("Cannot use the same dataset for Report.DataSet and Page.DataSet");
      break;
    }
    for (TrvlBand* band : pageDetails_[page]) {
      TrvlDataSet* data = DataOf(band);
      if (reportData && data == reportData) {
        report.Errors.Add("Cannot use the same dataset for Report.DataSet and Band.DataSet");
        break;
      }
      if (page->DataSet() && data == page->DataSet()) {
        report.Errors.Add("Cannot use the same dataset for Page.DataSet and Band.DataSet");
        break;
      }
    }
  }
  return report.Errors.Empty();
}

TrvlDataSet* TrvlEngine::ReportDataSet() const {
  TrvlReport& report = Report();
  if (report.DataSet) return report.DataSet.get();
  return report.DataSetName.empty() ? nullptr : report.GetDataset(report.DataSetName);
}

// Every data source the run walks is opened once for the run.
void TrvlEngine::InitializeData() {
  // opened_ keeps each source to one BeginUse even when several levels share it, and records the
  // opening order that FinalizeData reverses.
  opened_.clear();
  auto open = [this](TrvlDataSet* ds) {
    if (!ds || std::find(opened_.begin(), opened_.end(), ds) != opened_.end()) return;
    opened_.push_back(ds);
    ds->BeginUse();
  };
  TrvlReport& report = Report();
  for (auto& item : report.DataSets) open(item->DataSet.get());
  open(ReportDataSet());
  for (TrvlReportPage* page : pages_) open(page->DataSet());
  for (auto& [band, state] : bands_) open(state.Data);
}

void TrvlEngine::FinalizeData() {
  // Closes in reverse opening order; an EndUse failure becomes an error line and the remaining
  // sources are still closed.
  for (auto it = opened_.rbegin(); it != opened_.rend(); ++it) {
    try {
      (*it)->EndUse();
    } catch (const Exception& e) {
      Report().Errors.Add(e.Message());
    }
  }
  opened_.clear();
}

bool TrvlEngine::RunDialogs() {
  TrvlReport& report = Report();
  // A set OnRunDialogs procedure replaces the dialog pages entirely; an emptied parameter vector
  // counts as going on.
  if (!report.OnRunDialogs.empty()) {
    // The script's procedure clears its Boolean parameter to cancel.
    std::vector<Variant> params{Variant(true)};
    report.DoVarParamEvent(report.OnRunDialogs, params);
    return params.empty() || params[0].AsBoolean();
  }
  for (TrvlComponent* c : report.Objects()) {
    auto* dialog = dynamic_cast<TrvlDialogPage*>(c);
    if (!dialog || !dialog->Visible() || dialog->Objects().empty()) continue;
    // Each visible dialog page with objects is shown through the hook, else modally; a result of 2
    // cancels the run and later dialogs are not shown.
    const int result = RunDialogHook ? RunDialogHook(*dialog) : dialog->ShowModal();
    if (result == 2) return false;
  }
  return true;
}

bool TrvlEngine::Run() {
  TrvlReport& report = Report();
  // The integer part of the current date-time value becomes StartDate and the fraction StartTime,
  // e.g. 45000.75 splits into 45000 and 0.75.
  double now = Now();
  StartDate = std::floor(now);
  StartTime = now - StartDate;
  report.Counters = TrvlRunCounters{};
  report.Counters.StartDateTime = now;
  TotalPages = 0;
  FinalPass = true;
  Busy = true;
  TrvlCustomPreviewPages& pages = report.PreviewPages();
  pages.NextPageMode = npAppend;
  pages.RunFirstPage = pages.Count();
  bool dataOpen = false;
  // Always: the data sources closed, the store finished, the engine idle.
  struct Finish {
    TrvlEngine& e;
    bool& dataOpen;
    ~Finish() {
      if (dataOpen) e.FinalizeData();
      e.Report().PreviewPages().FinishBuild();
      e.templatePage_ = nullptr;
      e.Busy = false;
      e.Report().DeleteFreedObjects();
      if (e.Report().EngineOptions.DestroyForms)
        for (TrvlComponent* c : e.Report().Objects())
          if (auto* dialog = dynamic_cast<TrvlDialogPage*>(c)) dialog->DestroyWindow();
    }
  } finish{*this, dataOpen};
  pages.Initialize();
  if (!PrepareRun()) return false;
  dataOpen = true;
  InitializeData();
  report.DoParamEvent(report.OnStartReport, {ObjectToVariant(&report)});
  bool ok = false;
  try {
    if (RunDialogs()) {
      for (TrvlReportPage* page : pages_) {
        pages.RegisterSourcePage(page);
        auto chainOf = [this](TrvlBand* b) { return ChainOf(b); };
        totals_.CollectPage(*page, pageDetails_[page], chainOf);
        totals_.CollectVertical(pageDetails_[page], pageVDetails_[page], chainOf, [this](const TrvlComponent* c) {
          auto it = homeBand_.find(c);
          return it == homeBand_.end() ? nullptr : it->second;
        });
      }
      // In a double pass the first pass is not final; its page count becomes TotalPages for the
      // second, and its output and total values are discarded before the rerun.
      FinalPass = !DoublePass();
      TotalPages = 0;
      pages.StartPass();
      RunPass();
      if (DoublePass() && !report.Terminated()) {
        TotalPages = pages.Count();
        pages.DiscardPassOutput();
        totals_.ClearValues();
        FinalPass = true;
        RunPass();
      }
      ok = true;
    }
  } catch (...) {
    try {
      report.DoParamEvent(report.OnStopReport, {ObjectToVariant(&report)});
    } catch (...) {
    }
    throw;
  }
  report.DoParamEvent(report.OnStopReport, {ObjectToVariant(&report)});
  return ok && !report.Terminated();
}

void TrvlEngine::RunPass() {
  onFirstTemplatePage_ = true;
  if (TrvlDataSet* data = ReportDataSet()) {
    data->First();
    while (!data->Eof() && !Report().Terminated()) {
      RunAllPages();
      data->Next();
    }
  } else {
    RunAllPages();
  }
}

void TrvlEngine::RunAllPages() {
  for (TrvlReportPage* page : pages_) {
    if (page->Subreport || !page->Visible()) continue;
    RunTemplatePage(page);
    if (Report().Terminated()) break;
    onFirstTemplatePage_ = false;
  }
}

void TrvlEngine::RunTemplatePage(TrvlReportPage* page) {
  TrvlReport& report = Report();
  if (page->Subreport) {
    ShowBands(page);
    return;
  }
  templatePage_ = page;
  atFirstBand_ = true;
  DoEvent(page->OnBeforePrint, page);
  if (TrvlDataSet* data = page->DataSet()) {
    data->First();
    while (!data->Eof() && !report.Terminated()) {
      RunPageInstance(page);
      data->Next();
    }
  } else {
    for (int i = 0; i < page->PageCount() && !report.Terminated(); ++i) RunPageInstance(page);
  }
  DoEvent(page->OnAfterPrint, page);
}

void TrvlEngine::RunPageInstance(TrvlReportPage* page) {
  // With no data and PrintIfEmpty off, the instance makes no page at all.
  if (!HasData(page, Report().EngineOptions.PrintIfEmpty)) return;
  StartPage();
  ShowPageObjects(page);
  // The host callback wins over the page's script procedure, which wins over the normal band loop.
  if (OnManualBuild) OnManualBuild(*page);
  else if (!page->OnManualBuild.empty()) DoEvent(page->OnManualBuild, page);
  else ShowBands(page);
  onLastPage_ = true;
  if (page->EndlessHeight || page->EndlessWidth) {
    double width = page->EndlessWidth ? page->LeftMargin * kMM + PageWidth + page->RightMargin * kMM
                                      : page->PaperWidth() * kMM;
    double height = page->PaperHeight() * kMM;
    if (page->EndlessHeight) {
      // An endless page is as tall as content plus footers: FooterHeight 40 and CurY 900 give
      // PageHeight 940, and with 10 mm margins the paper is about 1015.6 pixels.
      PageHeight = FooterHeight() + CurY;
      height = page->TopMargin * kMM + PageHeight + page->BottomMargin * kMM;
    }
    Report().PreviewPages().SetSourcePageSize(page, height, width);
  }
  EndPage();
  onLastPage_ = false;
}

// The page's own views (not on a band) print through a band as large as the
// printable area; they keep their page positions.
void TrvlEngine::ShowPageObjects(TrvlReportPage* page) {
  std::vector<TrvlComponent*> views;
  for (TrvlComponent* c : page->Objects())
    if (!dynamic_cast<TrvlBand*>(c) && dynamic_cast<TrvlReportComponent*>(c)) views.push_back(c);
  if (views.empty()) return;
  TrvlNullBand band;
  band.SetBounds(0, 0, PageWidth, PageHeight);
  // The views move under a temporary band covering the printable area so ShowBand can print them;
  // GiveBack returns them to the page even on an exception, its loop ending as SetParent takes
  // each view out of the band.
  for (TrvlComponent* c : views) c->SetParent(&band);
  const double y = CurY;
  struct GiveBack {
    TrvlNullBand& band;
    TrvlReportPage* page;
    ~GiveBack() {
      while (!band.Objects().empty()) band.Objects().front()->SetParent(page);
    }
  } giveBack{band, page};
  band.AlignChildren();
  ShowBand(&band);
  CurY = y;
}

// ------------------------------------------------------------------ pages

void TrvlEngine::StartPage() {
  TrvlReportPage* page = templatePage_;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  reprints_.clear();
  TrvlBand* title = PageBand("TrvlReportTitle");
  TrvlBand* header = PageBand("TrvlPageHeader");
  // The title and page header are queued as reprints in the order TitleBeforeHeader chooses; a
  // missing band is left out.
  for (TrvlBand* b : page->TitleBeforeHeader ? std::vector<TrvlBand*>{title, header}
                                             : std::vector<TrvlBand*>{header, title})
    if (b) reprints_.push_back({b, 0, false});
  // Printable size in pixels, never negative: A4 height 297 mm with 10 mm margins gives 277 mm,
  // about 1046.9 pixels.
  PageHeight = std::max(0.0, (page->PaperHeight() - page->TopMargin - page->BottomMargin) * kMM);
  PageWidth = std::max(0.0, (page->PaperWidth() - page->LeftMargin - page->RightMargin) * kMM);
  CurX = CurY = 0;
  CurColumn = 1;
  originX_ = 0;
  onFirstPage_ = true;
  onLastPage_ = false;
  pages.Outline().LevelRoot();
  if (page->ResetPageNumbers) pages.CloseLogicalGroup();
  // With PrintOnPreviousPage and a page already stored, the title goes below the last page's bands
  // instead of opening a page, leaving the reprint list first so it prints once.
  if (pages.Count() > 0 && page->PrintOnPreviousPage) {
    pages.WritePage = pages.Count() - 1;
    CurY = pages.BottomOfBands(0);
    RemoveReprint(title);
    ShowBand(title);
  } else {
    BeginPageOutput();
  }
  if (onFirstTemplatePage_) pages.RunFirstPage = pages.WritePage;
  // Columns of this page start below what is printed so far; the column header is queued so later
  // pages and columns repeat it.
  columnTop_ = CurY;
  if (TrvlBand* columnHeader = PageBand("TrvlColumnHeader")) {
    ShowBand(columnHeader);
    reprints_.push_back({columnHeader, 0, false});
  }
  RemoveReprint(title);
  AddPageOutline();
}

void TrvlEngine::BeginPageOutput() {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  continuedFooterHeight_ = 0;
  pages.AddPage(templatePage_);
  CheckPageLimit();
  CurY = 0;
  TrvlBand* overlay = PageBand("TrvlOverlay");
  // An overlay that does not print on top is drawn first as background; CurY returns to 0 so it
  // takes no space.
  if (overlay && !static_cast<TrvlOverlay*>(overlay)->PrintOnTop) {
    ShowBand(overlay);
    CurY = 0;
  }
  const double savedX = CurX;
  columnTop_ = 0;
  for (size_t i = 0; i < reprints_.size(); ++i) {
    HeaderItem item = reprints_[i];
    CurX = item.Left;
    TrvlBand* band = item.Band;
    if (!band || band == breakCause_) continue;
    const int kind = band->BandNumber();
    // On the first page a page header not meant for it is skipped, or replaced by its child when
    // PrintChildIfInvisible is set.
    if (onFirstPage_ && kind == bkPageHeader && !static_cast<TrvlPageHeader*>(band)->PrintOnFirstPage) {
      if (!band->PrintChildIfInvisible) continue;
      band = band->Child();
      if (!band) continue;
    }
    const bool dataHeader = kind == bkHeader;
    // Held headers are not reprinted unless a footer is being held; data headers are also skipped
    // when reprints are suppressed or the header itself is the band breaking.
    if (((dataHeader && holdHeader_) || item.InHold) && !holdFooter_) continue;
    if (dataHeader && (suppressReprints_ || band == breakingBand_)) continue;
    // The band prints with its own row numbers; Reset restores the engine's numbers and flags even
    // if ShowBand throws.
    const int savedRow = curRowNo_, savedTotal = curRowNoTotal_;
    band->Reprinted = true;
    curRowNo_ = band->RowNo;
    curRowNoTotal_ = band->RowNoTotal;
    struct Reset {
      TrvlEngine& e;
      TrvlBand* band;
      int row, total;
      ~Reset() {
        e.inPageHeader_ = false;
        e.reprintingHeaders_ = false;
        band->Reprinted = false;
        e.curRowNo_ = row;
        e.curRowNoTotal_ = total;
      }
    } reset{*this, band, savedRow, savedTotal};
    reprintingHeaders_ = true;
    inPageHeader_ = kind == bkPageHeader;
    if (kind == bkReportTitle) reprints_[i].Band = nullptr;  // titles print once
    ShowBand(band);
    if (kind == bkPageHeader) columnTop_ = band->LastHeight;
    if (kind == bkReportTitle) atFirstBand_ = false;
  }
  CurX = savedX;
}

void TrvlEngine::EndPage() {
  TrvlReportPage* page = templatePage_;
  if (!page) return;
  // A page break during the summary reaches EndPage again through NewPage; inEndPage_ then skips
  // the column footer and the summary.
  if (!inEndPage_) ShowColumnFooter();
  if (!onLastPage_) {
    CurX = originX_;
    CurColumn = 1;
  }
  if (onLastPage_ && !inEndPage_) {
    FlagGuard guard(inEndPage_, true);
    TrvlBand* summary = PageBand("TrvlReportSummary");
    const double before = CurY;
    ShowBand(summary);
    if (summary && page->EndlessHeight) {
      PageHeight += CurY - before;
      Report().PreviewPages().SetSourcePageSize(
          page, page->TopMargin * kMM + PageHeight + page->BottomMargin * kMM,
          page->LeftMargin * kMM + PageWidth + page->RightMargin * kMM);
    }
  }
  if (auto* footer = static_cast<TrvlPageFooter*>(PageBand("TrvlPageFooter"))) {
    CurY = PageHeight - footer->Height();
    // After the last page's footer its height stays as the reserve FreeSpace uses, until
    // BeginPageOutput clears it.
    continuedFooterHeight_ = onLastPage_ && footer->PrintOnLastPage && !inEndPage_ ? footer->Height() : 0;
    ShowPageFooter(footer);
  }
  if (auto* overlay = static_cast<TrvlOverlay*>(PageBand("TrvlOverlay")); overlay && overlay->PrintOnTop) {
    CurY = 0;
    ShowPageFooter(overlay);
  }
  onFirstPage_ = false;
  Report().PageBuilt(Report().PreviewPages().WritePage);
}

void TrvlEngine::ShowPageFooter(TrvlBand* band) {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  bool output = false;
  try {
    PrepareBand(band);
    if (band->Visible()) {
      bool skip = false;
      // Footers flagged off for the first or last page are skipped; during EndPage's summary the
      // last-page rule is not applied.
      if (auto* footer = dynamic_cast<TrvlPageFooter*>(band))
        skip = (onFirstPage_ && !footer->PrintOnFirstPage) || (onLastPage_ && !footer->PrintOnLastPage && !inEndPage_);
      if (!skip) {
        output = true;
        band->SetLeft(0);
        band->SetTop(CurY);
        if (!pages.BandOnCurPage(band)) pages.AddObject(band);
        CurY += band->Height();
      }
    }
  } catch (...) {
    FinishBand(band);
    throw;
  }
  FinishBand(band);
  if (output) totals_.ResetBand(band);
}

void TrvlEngine::ShowColumnFooter() {
  TrvlBand* band = PageBand("TrvlColumnFooter");
  if (!band) return;
  try {
    PrepareBand(band);
    if (band->Visible()) {
      band->SetLeft(CurX - originX_);
      band->SetTop(CurY);
      Report().PreviewPages().AddObject(band);
      CurY += band->Height();
    }
  } catch (...) {
    FinishBand(band);
    throw;
  }
  FinishBand(band);
  totals_.ResetBand(band);
}

void TrvlEngine::PasteHeld(double x) {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  // Held bands are pasted at CurY and x; outline entries and anchors recorded since the hold began
  // move by the new top in whole pixels, then CurY follows the pasted bands.
  totals_.LeaveHold();
  pages.PasteTail(CurY, x);
  const int top = static_cast<int>(std::lround(CurY));
  pages.Outline().ShiftOutline(holdOutline_, top);
  pages.ShiftAnchors(holdAnchor_, top);
  CurY = pages.BottomOfBands(x);
  if (holdFooter_) totals_.AddRow(holdBand_, 0);
}

void TrvlEngine::NewPage() {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  if (!templatePage_) return;
  // A block that cannot fit an empty page breaks in place: PageHeight 1000, footers 80, holdTop_
  // 200, CurY 900 and a 150 band give 850, within 920, so it moves.
  if (holdBand_ && CurY - holdTop_ + holdBand_->Height() > PageHeight - FooterHeight()) {
    // The held block fits on no page: it breaks where it stands.
    holding_ = false;
    totals_.LeaveHold();
  }
  // The held bands are cut so the page closes without them, and CurY drops to the bottom of what
  // remains.
  if (holding_) {
    if (holdFooter_) totals_.UndoRow(holdBand_);
    pages.CutTail(holdMark_);
    CurY = pages.BottomOfBands(0);
  }
  // While the page closes and reopens, the breaking band is marked so its own header is not
  // reprinted above it.
  breakingBand_ = activeBand_;
  EndPage();
  BeginPageOutput();
  breakingBand_ = nullptr;
  if (holding_) PasteHeld(0);
  holding_ = false;
  holdHeader_ = false;
  holdTop_ = 0;
  AddPageOutline();
}

void TrvlEngine::NewColumn() {
  if (!templatePage_) return;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  if (CurColumn >= templatePage_->Columns()) {
    NewPage();
    return;
  }
  // Same cut-and-paste as NewPage, but the held block lands at the new column's X.
  if (holding_) {
    if (holdFooter_) totals_.UndoRow(holdBand_);
    pages.CutTail(holdMark_);
    CurY = pages.BottomOfBands(0);
  }
  breakingBand_ = activeBand_;
  ShowColumnFooter();
  StartColumn();
  breakingBand_ = nullptr;
  if (holding_) PasteHeld(CurX);
  holding_ = false;
  holdHeader_ = false;
}

void TrvlEngine::StartColumn() {
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  ++CurColumn;
  const double x = ColumnPosition(CurColumn);
  CurY = columnTop_;
  const std::vector<HeaderItem> items = reprints_;
  for (const HeaderItem& item : items) {
    CurX = item.Left + x;
    TrvlBand* band = item.Band;
    // Page headers are not repeated per column, nor the breaking band or anything held.
    if (!band || band->BandNumber() == bkPageHeader || band == breakingBand_ || item.InHold || holdHeader_) continue;
    // Each header prints with its child chain, at most 1000 bands; the chain ends at a band that
    // is invisible without PrintChildIfInvisible.
    for (int guard = 0; band && guard < 1000; ++guard) {
      band->Reprinted = true;
      try {
        PrepareBand(band);
        if (band->Visible()) {
          band->SetLeft(CurX);
          band->SetTop(CurY);
          pages.AddObject(band);
          CurY += band->Height();
        }
      } catch (...) {
        band->Reprinted = false;
        FinishBand(band);
        throw;
      }
      FinishBand(band);
      band->Reprinted = false;
      if (!(band->Visible() || band->PrintChildIfInvisible)) break;
      band = band->Child();
    }
  }
  CurX = originX_ + x;
}

void TrvlEngine::AddReprint(TrvlBand* band) {
  // Only ReprintOnNewPage bands qualify; vertical ones go to their own list, and of horizontal
  // bands only data and group headers are kept, with the current origin as left.
  if (!band || !band->ReprintOnNewPage) return;
  if (band->Vertical) {
    vReprints_.push_back(band);
    return;
  }
  const int kind = band->BandNumber();
  if (kind != bkHeader && kind != bkGroupHeader) return;
  // A group header queued while holding is marked InHold, so breaks skip it unless a footer is
  // held.
  reprints_.push_back({band, originX_, kind == bkGroupHeader && holding_});
}

void TrvlEngine::RemoveReprint(TrvlBand* band) {
  if (!band) return;
  if (band->Vertical) {
    auto v = std::find(vReprints_.begin(), vReprints_.end(), band);
    if (v != vReprints_.end()) vReprints_.erase(v);
    return;
  }
  auto it = std::find_if(reprints_.begin(), reprints_.end(), [band](const HeaderItem& i) { return i.Band == band; });
  if (it != reprints_.end()) reprints_.erase(it);
}

// ------------------------------------------------------------------ holds

void TrvlEngine::StartHold(TrvlBand* band, int position) {
  // Holds do not nest, and no hold starts before the page's first band has printed.
  if (holding_ || atFirstBand_) return;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  holdTop_ = CurY;
  holding_ = true;
  holdBand_ = band;
  // Marks for cutting later: the given store position or the current object mark, plus the outline
  // and anchor marks.
  holdMark_ = position != 0 ? position : pages.ObjectMark();
  holdOutline_ = pages.Outline().OutlineMark();
  holdAnchor_ = pages.AnchorMark();
  totals_.EnterHold();
}

void TrvlEngine::EndHold(TrvlBand* band) {
  if (band != holdBand_) return;
  holdTop_ = 0;
  holding_ = false;
  holdBand_ = nullptr;
  totals_.LeaveHold();
  holdHeader_ = false;
}

// ------------------------------------------------------------------ subreports

void TrvlEngine::RunSubreports(TrvlBand* band) {
  std::vector<TrvlSubreport*> subs;
  for (TrvlComponent* c : band->Objects())
    if (auto* sub = dynamic_cast<TrvlSubreport*>(c); sub && sub->Visible() && !sub->PrintOnParent) subs.push_back(sub);
  if (subs.empty()) return;
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  const int page = pages.WritePage, column = CurColumn;
  const double x = CurX, y = CurY, origin = originX_;
  EndPoint end{page, column, y};
  for (TrvlSubreport* sub : subs) {
    auto* subPage = dynamic_cast<TrvlReportPage*>(sub->PageRef.get());
    if (!subPage || !EnterSubreport(sub, subPage)) continue;
    pages.WritePage = page;
    originX_ = origin + sub->Left();
    CurColumn = column;
    CurX = x + sub->Left();
    // Each subreport starts at the same page and column, at the band's top plus its offset: CurY
    // 500 after a 100 high band and Top 20 give 420.
    CurY = y - band->LastHeight + sub->Top();
    try {
      // subreportStack_ is popped on every exit so a failure leaves no page marked as running.
      RunTemplatePage(subPage);
    } catch (...) {
      subreportStack_.pop_back();
      originX_ = origin;
      throw;
    }
    subreportStack_.pop_back();
    EndPoint reached{pages.WritePage, CurColumn, CurY};
    // Ends compare by page, then column, then Y; page 3 column 1 beats page 2 column 2.
    if (reached.Page > end.Page || (reached.Page == end.Page && reached.Column > end.Column) ||
        (reached.Page == end.Page && reached.Column == end.Column && reached.Y > end.Y))
      end = reached;
  }
  pages.WritePage = end.Page;
  CurColumn = end.Column;
  CurY = end.Y;
  originX_ = origin;
  CurX = originX_ + (CurColumn > 1 ? ColumnPosition(CurColumn) : 0);
}

// A subreport whose page is already running (it contains itself, directly or
// through other subreports) is reported and skipped.
bool TrvlEngine::EnterSubreport(TrvlSubreport* sub, TrvlReportPage* page) {
  // A subreport placed on its own page also counts as containing itself; the error line is added
  // once however often the subreport is met.
  if (std::find(subreportStack_.begin(), subreportStack_.end(), page) != subreportStack_.end() ||
      sub->Page() == page) {
    std::string line = "Subreport " + sub->Name() + " contains itself and is skipped";
    const auto& lines = Report().Errors.Lines();
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) Report().Errors.Add(line);
    return false;
  }
  subreportStack_.push_back(page);
  return true;
}

// Subreports printed on their band: their bands are collected and their views
// become views of the band at the positions they were built at.
void TrvlEngine::RunParentSubreports(TrvlBand* band) {
  if (capture_) return;
  TrvlNullBand capture;
  band->OwnObjectCount = static_cast<int>(band->Objects().size());
  capture_ = &capture;
  const double x = CurX, y = CurY, origin = originX_;
  struct Reset {
    TrvlEngine& e;
    double x, y, origin;
    ~Reset() {
      e.capture_ = nullptr;
      e.CurX = x;
      e.CurY = y;
      e.originX_ = origin;
    }
  } reset{*this, x, y, origin};
  const std::vector<TrvlComponent*> objects = band->Objects();
  for (TrvlComponent* c : objects) {
    auto* sub = dynamic_cast<TrvlSubreport*>(c);
    if (!sub || !sub->PrintOnParent || !sub->Visible()) continue;
    auto* subPage = dynamic_cast<TrvlReportPage*>(sub->PageRef.get());
    if (!subPage || !EnterSubreport(sub, subPage)) continue;
    originX_ = origin + sub->Left();
    CurX = sub->Left();
    CurY = sub->Top();
    try {
      RunTemplatePage(subPage);
    } catch (...) {
      subreportStack_.pop_back();
      throw;
    }
    subreportStack_.pop_back();
  }
  // Views of the captured bands join the band at their absolute places.
  while (!capture.Objects().empty()) {
    TrvlComponent* copy = capture.Objects().front();
    const double bx = copy->Left(), by = copy->Top();
    // Each view moves to the band with its copy's offset added, stops inheriting the font and no
    // longer stretches, keeping its built size; the emptied copy is then deleted.
    while (!copy->Objects().empty()) {
      TrvlComponent* view = copy->Objects().front();
      view->SetParent(band);
      view->SetLeft(view->Left() + bx);
      view->SetTop(view->Top() + by);
      view->SetParentFont(false);
      if (auto* s = dynamic_cast<TrvlStretcheable*>(view)) s->StretchMode = smDontStretch;
    }
    delete copy;
  }
}

// A copy of the band and its views goes into the capture instead of the store.
void TrvlEngine::CaptureBand(TrvlBand* band) {
  // The band copy keeps its placed bounds; visible views other than subreports are copied into it.
  TrvlComponent* copy = CopyComponent(*band, capture_);
  if (!copy) return;
  copy->SetBounds(band->Left(), band->Top(), band->Width(), band->Height());
  for (TrvlComponent* c : band->Objects())
    if (c->Visible() && !dynamic_cast<TrvlSubreport*>(c)) CopyComponent(*c, copy);
}

TrvlComponent* TrvlEngine::CopyComponent(TrvlComponent& from, TrvlComponent* parent) {
  const TrvlClassInfo* info = TrvlClassRegistry::Instance().Find(from.ClassName());
  TrvlComponent* copy = info ? info->Create(parent) : nullptr;
  if (!copy) return nullptr;
  copy->Assign(from);
  copy->SetNameUnchecked("");
  if (copy->Parent() != parent) copy->SetParent(parent);
  copy->Twin = from.Twin.get();
  copy->Alias = from.Alias;
  return copy;
}

// ------------------------------------------------------------------ outline

void TrvlEngine::AddBandOutline(TrvlBand* band) {
  std::string text;
  if (auto* d = dynamic_cast<TrvlDataBand*>(band)) text = d->OutlineText;
  else if (auto* g = dynamic_cast<TrvlGroupHeader*>(band)) text = g->OutlineText;
  if (text.empty() || !band->Visible()) return;
  Report().CurrentObject = band->Name();
  const std::string value = Report().Calc(text).AsString();
  // The entry points at the band's top: CurY 640 after a 40 high band gives 600; a stretched band
  // uses its printed height.
  const double height = band->Stretched ? band->LastHeight : band->Height();
  Report().PreviewPages().Outline().AddItem(value, static_cast<int>(std::lround(CurY - height)));
}

void TrvlEngine::BandOutlineUp(TrvlBand* band) {
  bool has = false;
  if (auto* d = dynamic_cast<TrvlDataBand*>(band)) has = !d->OutlineText.empty();
  else if (auto* g = dynamic_cast<TrvlGroupHeader*>(band)) has = !g->OutlineText.empty();
  if (has) Report().PreviewPages().Outline().LevelUp();
}

void TrvlEngine::AddPageOutline() {
  if (!templatePage_ || templatePage_->OutlineText.empty()) return;
  TrvlCustomOutline& outline = Report().PreviewPages().Outline();
  outline.LevelRoot();
  Report().CurrentObject = templatePage_->Name();
  outline.AddItem(Report().Calc(templatePage_->OutlineText).AsString(), 0);
}

// ------------------------------------------------------------------ factory

void InstallEngine() {
  SetEngineFactory([](TrvlReport& report) {
    TrvlEngineParts parts;
    parts.Engine = std::make_unique<TrvlEngine>(report);
    parts.PreviewPages = std::make_unique<TrvlPreviewPages>(report);
    return parts;
  });
}
