#pragma once
// What the report builds its pages with, as the report and its scripts see it.
// TrvlCustomEngine is "Engine" in scripts: the output position, the page
// operations, aggregates and Run. TrvlCustomOutline is the outline of the
// built pages ("Outline" in scripts), kept by the store of built pages
// (rvlPreviewPagesIntf.h).
//
// The implementations live in the engine library above this one, which
// installs its factory at start-up (SetEngineFactory); the report asks it for
// its engine and its store of built pages when it is created. A program
// without an engine still loads, saves and evaluates reports; building one is
// an error.
#include <functional>
#include <memory>
#include <string>

#include "rvlClassRegistry.h"
#include "rvlPreviewPagesIntf.h"

class TrvlReport;
class TrvlBand;
class TrvlXMLItem;

class TrvlCustomOutline : public TrvlPersistent {
 public:
  std::string_view ClassName() const override { return "TrvlCustomOutline"; }
  // Adds an entry below the current level at vertical position `top` and
  // makes it the current level.
  virtual void AddItem(const std::string& text, int top) = 0;
  virtual void LevelRoot() = 0;
  virtual void LevelUp() = 0;
  // Children of the current level (0 without one).
  virtual int OutlineCount() const = 0;
  // Makes child `index` of the current level the current level.
  virtual void EnterItem(int index) = 0;
  // Text, page (0-based) and top of child `index` of the current level;
  // values the entry does not hold leave the arguments as they are.
  virtual void GetItem(int index, std::string& text, int& page, int& top) = 0;
  // The last child of the current level, or null: what ShiftOutline takes.
  virtual TrvlXMLItem* OutlineMark() = 0;
  // The entry following `mark` among its siblings moves, with its subtree, to
  // the next page at `newTop`; without a mark the level's first entry does.
  virtual void ShiftOutline(TrvlXMLItem* mark, int newTop) = 0;
  // Goes back to the root level.
  virtual void Clear() = 0;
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
  // The last run stopped because a dialog page was cancelled.
  bool DialogCancelled = false;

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

// What the engine library makes for each report. The store owns the outline.
struct TrvlEngineParts {
  std::unique_ptr<TrvlCustomEngine> Engine;
  std::unique_ptr<TrvlCustomPreviewPages> PreviewPages;
};
using TrvlEngineFactory = std::function<TrvlEngineParts(TrvlReport&)>;
// Installed once at start-up by the engine library (null: none).
void SetEngineFactory(TrvlEngineFactory factory);
// The installed factory's parts, or stand-ins that build nothing: their Run
// adds "No report engine is installed" to the report's errors and fails, and
// their store stays empty.
TrvlEngineParts CreateEngineParts(TrvlReport& report);

// Registers the engine and outline classes with their published properties
// and the members scripts call.
void RegisterEngineClasses(TrvlClassRegistry& registry);
