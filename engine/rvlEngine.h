#pragma once
// What the report builds its pages with. TrvlCustomEngine is the interface the
// report and its scripts see ("Engine" in scripts): the output position, the
// page operations, aggregates and Run. TrvlCustomOutline is the outline of the
// built pages ("Outline" in scripts).
//
// TrvlEngine is the engine the report creates. It runs the build's frame
// (start date and time, busy flag, terminated flag); laying out bands into
// pages is the band engine's work and is plugged in through SetBandRunner.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvlClassRegistry.h"

class TrvlReport;
class TrvlBand;

class TrvlCustomOutline : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlCustomOutline"; }
  // Adds an entry below the current level at vertical position `top` and
  // makes it the current level.
  virtual void AddItem(const std::string& text, int top) = 0;
  virtual void LevelRoot() = 0;
  virtual void LevelUp() = 0;
  virtual int OutlineCount() const = 0;
  virtual void Clear() = 0;
};

// An outline kept as a tree in memory.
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

class TrvlCustomEngine : public TrvlPersistent {
 public:
  explicit TrvlCustomEngine(TrvlReport& report) : report_(report) {}
  std::string_view ClassName() const override { return "TrvlCustomEngine"; }
  TrvlReport& Report() const { return report_; }

  // Published, visible to scripts.
  int CurColumn = 1;
  int CurVColumn = 0;
  double CurX = 0, CurY = 0;
  bool FinalPass = true;
  double PageHeight = 0, PageWidth = 0;
  double StartDate = 0, StartTime = 0;
  int TotalPages = 0;
  bool SecondScriptCall = false;
  bool DoublePass() const;
  // Not published.
  bool Busy = false;

  virtual void EndPage() {}
  virtual void NewColumn() {}
  virtual void NewPage() {}
  virtual void ShowBand(TrvlBand* /*band*/) {}
  virtual double HeaderHeight() { return 0; }
  virtual double FooterHeight() { return 0; }
  virtual double FreeSpace() { return 0; }
  // The value of an aggregate (SUM, AVG, MIN, MAX, COUNT) over `band`.
  virtual Variant AggregateValue(const std::string& name, const std::string& expression, TrvlBand* band,
                                 int flags) = 0;
  // Builds the pages; false when the build failed or was stopped.
  virtual bool Run() = 0;
  // Sets the report's terminated flag (also stops a running script).
  void StopReport();

 private:
  TrvlReport& report_;
};

// The engine of a report. Run stamps the start, marks the engine busy and
// hands the page layout to the band runner; without one (no band engine in
// this program), a build produces no pages and succeeds.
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

// Registers the engine and outline classes (scripts see their members).
void RegisterEngineClasses(TrvlClassRegistry& registry);
