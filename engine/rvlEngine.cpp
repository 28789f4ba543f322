#include "rvlEngine.h"

#include <cmath>

#include "rvlClassBuilder.h"
#include "rvlReport.h"
#include "rvs_datetime.h"

// ------------------------------------------------------------------ outline

void TrvlOutline::AddItem(const std::string& text, int top) {
  auto item = std::make_unique<Item>();
  item->Text = text;
  item->Page = CurrentPage;
  item->Top = top;
  item->Parent = current_;
  current_->Children.push_back(std::move(item));
  current_ = current_->Children.back().get();
}

void TrvlOutline::LevelUp() {
  if (current_->Parent) current_ = current_->Parent;
}

void TrvlOutline::Clear() {
  root_.Children.clear();
  current_ = &root_;
}

// ------------------------------------------------------------------ engine

bool TrvlCustomEngine::DoublePass() const { return report_.EngineOptions.DoublePass; }

void TrvlCustomEngine::StopReport() { report_.SetTerminated(true); }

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
  bool ok = runner_ ? runner_(*this) : true;
  return ok && !Report().Terminated();
}

// ------------------------------------------------------------------ registration

void RegisterEngineClasses(TrvlClassRegistry& r) {
  using E = TrvlCustomEngine;
  TrvlClassBuilder<E> b(r.Register("TrvlCustomEngine", "TPersistent"));
  b.Integer("CurColumn", [](const E& e) { return e.CurColumn; }, [](E& e, int64_t v) { e.CurColumn = int(v); });
  b.Integer("CurVColumn", [](const E& e) { return e.CurVColumn; }, [](E& e, int64_t v) { e.CurVColumn = int(v); });
  b.Float("CurX", [](const E& e) { return e.CurX; }, [](E& e, double v) { e.CurX = v; });
  b.Float("CurY", [](const E& e) { return e.CurY; }, [](E& e, double v) { e.CurY = v; });
  b.Boolean("DoublePass", &E::DoublePass);
  b.Boolean("FinalPass", [](const E& e) { return e.FinalPass; }, [](E& e, bool v) { e.FinalPass = v; });
  b.Float("PageHeight", [](const E& e) { return e.PageHeight; }, [](E& e, double v) { e.PageHeight = v; });
  b.Float("PageWidth", [](const E& e) { return e.PageWidth; }, [](E& e, double v) { e.PageWidth = v; });
  b.Float("StartDate", [](const E& e) { return e.StartDate; }, [](E& e, double v) { e.StartDate = v; }, "TDateTime");
  b.Float("StartTime", [](const E& e) { return e.StartTime; }, [](E& e, double v) { e.StartTime = v; }, "TDateTime");
  b.Integer("TotalPages", [](const E& e) { return e.TotalPages; }, [](E& e, int64_t v) { e.TotalPages = int(v); });
  b.Boolean("SecondScriptCall", [](const E& e) { return e.SecondScriptCall; },
            [](E& e, bool v) { e.SecondScriptCall = v; });
  r.Register("TrvlEngine", "TrvlCustomEngine");
  r.Register("TrvlCustomOutline", "TPersistent");
  r.Register("TrvlOutline", "TrvlCustomOutline");
}
