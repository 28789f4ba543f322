#pragma once
// The engine of a report. Run stamps the start, marks the engine busy, gets
// the store of built pages ready and hands the page layout to the band
// runner; without one, a build produces no pages and succeeds.
//
// InstallEngine() makes every report created afterwards use this engine and
// the store TrvlPreviewPages (called once at start-up by programs that build
// reports).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlEngineIntf.h"

class TrvlEngine : public TrvlCustomEngine {
 public:
  using TrvlCustomEngine::TrvlCustomEngine;
  std::string_view ClassName() const override { return "TrvlEngine"; }
  using BandRunner = std::function<bool(TrvlEngine&)>;
  using AggregateHandler =
      std::function<Variant(TrvlEngine&, const std::string&, const std::string&, TrvlBand*, int)>;
  void SetBandRunner(BandRunner runner) { runner_ = std::move(runner); }
  void SetAggregateHandler(AggregateHandler handler) { aggregate_ = std::move(handler); }
  Variant AggregateValue(const std::string& name, const std::string& expression, TrvlBand* band,
                         int flags) override;
  bool Run() override;

 private:
  BandRunner runner_;
  AggregateHandler aggregate_;
};

// Installs the factory that gives each new report a TrvlEngine and a
// TrvlPreviewPages (with its TrvlOutline).
void InstallEngine();
