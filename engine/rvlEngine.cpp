#include "rvlEngine.h"

#include <cmath>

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

void InstallEngine() {
  SetEngineFactory([](TrvlReport& report) {
    TrvlEngineParts parts;
    parts.Engine = std::make_unique<TrvlEngine>(report);
    parts.Outline = std::make_unique<TrvlOutline>();
    return parts;
  });
}
