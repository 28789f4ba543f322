#pragma once
// Totals of text objects in footers: SUM, AVG, MIN, MAX and COUNT. Before a
// build every call found in the footers' texts becomes one item; each printed
// row of a data band feeds the items of that band, a footer reads its items
// while it is prepared and resets them once it was output.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rvs_variant.h"

class TrvlBand;
class TrvlComponent;
class TrvlCustomMemoView;
class TrvlReport;
class TrvlReportPage;

struct TrvlAggregateItem {
  enum Kind { akSum, akAvg, akMin, akMax, akCount };
  int Kind = akCount;
  TrvlBand* DataBand = nullptr;
  bool CountInvisible = false;  // flag 1
  bool RunningTotal = false;    // flag 2
  bool InPageFooter = false;
  std::string ExpressionText;
  // Totals per column of vertical bands, indexed by column (grown as needed).
  std::vector<Variant> ColumnValues;
  std::vector<int> ColumnCounts;
  int ItemCount = 0;
  Variant Value = Variant::Null();
  bool Holding = false;
  int HoldCount = 0;
  Variant HoldValue = Variant::Null();
  int UndoCount = 0;
  Variant UndoValue = Variant::Null();
  std::string OwnerName;
  std::string CallText;
  TrvlBand* OwnerBand = nullptr;
  int ColumnSlot = 0;

  void Reset(bool keepRunning);
};

class TrvlAggregateList {
 public:
  explicit TrvlAggregateList(TrvlReport& report) : report_(report) {}
  void ClearItems() { items_.clear(); }
  // The group headers of a data band, outermost first (null: none).
  using ChainOf = std::function<const std::vector<TrvlBand*>*(TrvlBand*)>;
  // Scans the footers of a template page whose band tree is built, starting
  // at its top-level data bands.
  void CollectPage(TrvlReportPage& page, const std::vector<TrvlBand*>& dataBands, const ChainOf& chainOf);
  // Text views of vertical bands: a view moved there from a horizontal
  // footer (homeOf) totals for that footer, per column.
  using HomeOf = std::function<TrvlBand*(const TrvlComponent*)>;
  void CollectVertical(const std::vector<TrvlBand*>& dataBands, const std::vector<TrvlBand*>& verticalBands,
                       const ChainOf& chainOf, const HomeOf& homeOf);
  void AddRow(TrvlBand* band, int column);
  void UndoRow(TrvlBand* band);
  Variant GetValue(TrvlBand* preparing, int column, TrvlBand* dataBand, int flags, const std::string& expression,
                   const std::string& functionName);
  void ResetBand(TrvlBand* band);
  void EnterHold();
  void LeaveHold();
  void ClearValues();
  const std::vector<std::unique_ptr<TrvlAggregateItem>>& Items() const { return items_; }

 private:
  void ScanBand(TrvlBand* band, TrvlBand* defaultBand);
  void ScanMemo(TrvlCustomMemoView& memo, TrvlBand* owner, TrvlBand* defaultBand);
  void ScanExpression(const std::string& expression, TrvlCustomMemoView& memo, TrvlBand* owner,
                      TrvlBand* defaultBand, int depth);
  bool ScanName(const std::string& name, TrvlCustomMemoView& memo, TrvlBand* owner, TrvlBand* defaultBand,
                int depth);
  void AddItem(const std::string& callText, TrvlCustomMemoView& memo, TrvlBand* owner, TrvlBand* defaultBand);
  void ScanDataBand(TrvlBand* band);

  TrvlReport& report_;
  const ChainOf* chainOf_ = nullptr;
  std::vector<std::unique_ptr<TrvlAggregateItem>> items_;
};
