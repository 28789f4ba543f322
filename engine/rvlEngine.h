#pragma once
// The engine of a report. Run stamps the start, marks the engine busy and
// hands the page layout to the band runner; without one, a build produces no
// pages and succeeds. TrvlOutline keeps the outline as a tree in memory.
//
// InstallEngine() makes every report created afterwards use these (called
// once at start-up by programs that build reports).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlEngineIntf.h"

class TrvlOutline : public TrvlCustomOutline {
 public:
  struct Item {
    std::string Text;
    int Page = 0;
    int Top = 0;
    Item* Parent = nullptr;
    std::vector<std::unique_ptr<Item>> Children;
  };
  std::string_view ClassName() const override { return "TrvlOutline"; }
  void AddItem(const std::string& text, int top) override;
  void LevelRoot() override { current_ = &root_; }
  void LevelUp() override;
  int OutlineCount() const override { return static_cast<int>(current_->Children.size()); }
  void Clear() override;
  const Item& Root() const { return root_; }
  int CurrentPage = 0;  // page number given to new entries

 private:
  Item root_;
  Item* current_ = &root_;
};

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

// Installs the factory that gives each new report a TrvlEngine and a TrvlOutline.
void InstallEngine();
