#include "rvlEngine.h"

#include <cmath>

#include "rvlPreviewPages.h"
#include "rvlReport.h"
#include "rvs_datetime.h"

// ------------------------------------------------------------------ engine

Variant TrvlEngine::AggregateValue(const std::string& name, const std::string& expression, TrvlBand* band,
                                   int flags) {
  if (aggregate_) return aggregate_(*this, name, expression, band, flags);
  return Variant::Null();
}

bool TrvlEngine::Run() {
  double now = Now();
  StartDate = std::floor(now);
  StartTime = now - StartDate;
  Report().Counters = TrvlRunCounters{};
  Report().Counters.StartDateTime = now;
  TotalPages = 0;
  FinalPass = true;
  Busy = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{Busy};
  // A run appends to what is in the store (a build that clears it cleared
  // it before).
  TrvlCustomPreviewPages& pages = Report().PreviewPages();
  pages.NextPageMode = npAppend;
  pages.RunFirstPage = pages.Count();
  pages.Initialize();
  struct Finish {
    TrvlCustomPreviewPages& pages;
    ~Finish() { pages.FinishBuild(); }
  } finish{pages};
  bool ok = runner_ ? runner_(*this) : true;
  return ok && !Report().Terminated();
}

void InstallEngine() {
  SetEngineFactory([](TrvlReport& report) {
    TrvlEngineParts parts;
    parts.Engine = std::make_unique<TrvlEngine>(report);
    parts.PreviewPages = std::make_unique<TrvlPreviewPages>(report);
    return parts;
  });
}
