#pragma once
// Bands: the horizontal (or, with Vertical, vertical) strips of a report page
// that hold the printable views. Each kind has a number (its place in the
// list below) and a short name; the band engine reads their flags. A band may
// name a child band (TrvlChild) printed after it; child chains never loop.
#include <memory>
#include <string>
#include <vector>

#include "rvlClass.h"
#include "rvlDataLink.h"

// Kind numbers of the band classes.
enum TrvlBandKind : int {
  bkReportTitle, bkReportSummary, bkPageHeader, bkPageFooter, bkHeader, bkFooter, bkMasterData, bkDetailData,
  bkSubdetailData, bkDataBand4, bkDataBand5, bkDataBand6, bkGroupHeader, bkGroupFooter, bkChild, bkColumnHeader,
  bkColumnFooter, bkOverlay,
  bkNone = -1,  // TrvlNullBand: outside the numbering
};

class TrvlChild;

class TrvlBand : public TrvlReportComponent {
 public:
  explicit TrvlBand(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlBand"; }
  std::string ClassDescription() const override;

  // The kind number (TrvlBandKind) and the class name without "Trvl" and "Band".
  virtual int BandNumber() const = 0;
  std::string BandName() const;

  void Draw(TrvlCanvas*, double, double, double, double) override {}
  // Applies the Align of the band's views.
  void AlignChildren() override;
  // On a dot-matrix page positions snap to whole character cells.
  void SetLeft(double v) override;
  void SetTop(double v) override;
  void SetHeight(double v) override;

  bool Vertical = false;
  std::string OnAfterCalcHeight, OnAfterPrint, OnBeforePrint;

  // Flags of the kinds that publish them (see the registration).
  bool AllowSplit = false;
  bool KeepChild = false;
  bool PrintChildIfInvisible = false;
  bool ReprintOnNewPage = false;
  bool StartNewPage = false;
  bool Stretched = false;

  // The child band printed after this one. Setting a child whose chain leads
  // back here raises "Circular child reference is not allowed" and changes
  // nothing. The reference clears itself when the child is destroyed.
  TrvlChild* Child() const;
  void SetChild(TrvlChild* child);

  // State of the band engine, not stored.
  std::vector<TrvlBand*> Details;
  TrvlRef<TrvlBand> HeaderBand, FooterBand, GroupBand;
  int RowNo = 0;
  int RowNoTotal = 0;
  int OwnObjectCount = -1;
  bool HostsVBands = false;
  double LastHeight = 0;
  bool Reprinted = false;
  // True while a band too tall for the space left goes out in parts, from
  // its second part on (read by scripts as Overflow).
  bool Overflow = false;

 private:
  bool OnDotMatrixPage() const;
  TrvlRef<TrvlChild> child_;
};

// Used by the band engine only; outside the kind numbering.
class TrvlNullBand : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlNullBand"; }
  int BandNumber() const override { return bkNone; }
};

#define RVL_BAND_KIND(Class, Base, Kind)                                       \
  class Class : public Base {                                                  \
   public:                                                                     \
    using Base::Base;                                                          \
    std::string_view ClassName() const override { return #Class; }            \
    int BandNumber() const override { return Kind; }                          \
  };

RVL_BAND_KIND(TrvlReportTitle, TrvlBand, bkReportTitle)
RVL_BAND_KIND(TrvlReportSummary, TrvlBand, bkReportSummary)
RVL_BAND_KIND(TrvlHeader, TrvlBand, bkHeader)
RVL_BAND_KIND(TrvlFooter, TrvlBand, bkFooter)
RVL_BAND_KIND(TrvlChild, TrvlBand, bkChild)
RVL_BAND_KIND(TrvlColumnHeader, TrvlBand, bkColumnHeader)
RVL_BAND_KIND(TrvlColumnFooter, TrvlBand, bkColumnFooter)

class TrvlPageHeader : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlPageHeader"; }
  int BandNumber() const override { return bkPageHeader; }
  bool PrintOnFirstPage = true;
};

class TrvlPageFooter : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlPageFooter"; }
  int BandNumber() const override { return bkPageFooter; }
  bool PrintOnFirstPage = true;
  bool PrintOnLastPage = true;
};

class TrvlGroupHeader : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlGroupHeader"; }
  int BandNumber() const override { return bkGroupHeader; }
  std::string Condition;
  bool DrillDown = false;
  bool ExpandDrillDown = false;
  bool KeepTogether = false;
  std::string OutlineText;
  bool ResetPageNumbers = false;
  bool ShowFooterIfDrillDown = false;
  bool ShowChildIfDrillDown = false;
  std::string DrillName;
};

class TrvlGroupFooter : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlGroupFooter"; }
  int BandNumber() const override { return bkGroupFooter; }
  bool HideIfSingleDataRecord = false;
};

class TrvlOverlay : public TrvlBand {
 public:
  using TrvlBand::TrvlBand;
  std::string_view ClassName() const override { return "TrvlOverlay"; }
  int BandNumber() const override { return bkOverlay; }
  bool PrintOnTop = false;
};

// Base of the six data band kinds.
class TrvlDataBand : public TrvlBand {
 public:
  explicit TrvlDataBand(TrvlComponent* owner = nullptr);
  ~TrvlDataBand() override;
  std::string_view ClassName() const override { return "TrvlDataBand"; }
  std::string ClassDescription() const override;

  // The data source the band walks, and its user name (see TrvlDataSetLink).
  TrvlDataSet* DataSet() const { return data_.DataSet(); }
  void SetDataSet(TrvlDataSet* dataSet) { data_.SetDataSet(dataSet); }
  std::string DataSetName() const { return data_.Name(); }
  void SetDataSetName(const std::string& name) { data_.SetName(this, name); }
  // The band's own rows, walked when no data source is set: RowCount records.
  TrvlUserDataSet& RowSource() { return *rowSource_; }

  int Columns = 0;
  double ColumnWidth = 0;  // pixels
  double ColumnGap = 0;    // pixels
  bool FooterAfterEach = false;
  bool KeepFooter = false;
  bool KeepHeader = false;
  bool KeepTogether = false;
  std::string OutlineText;
  bool PrintIfDetailEmpty = false;
  std::string OnMasterDetail;

  // How many rows the band prints when it has no data source.
  int RowCount() const { return rowCount_; }
  void SetRowCount(int count);

  // The engine's column: a value above Columns becomes 1; column 1 resets the
  // column state; Left moves to the column's position.
  int ColumnIndex() const { return columnIndex_; }
  void SetCurrentColumn(int column);
  double ColumnBottom = 0;

 private:
  TrvlDataSetLink data_;
  std::unique_ptr<TrvlUserDataSet> rowSource_;
  int rowCount_ = 0;
  int columnIndex_ = 1;
};

RVL_BAND_KIND(TrvlMasterData, TrvlDataBand, bkMasterData)
RVL_BAND_KIND(TrvlDetailData, TrvlDataBand, bkDetailData)
RVL_BAND_KIND(TrvlSubdetailData, TrvlDataBand, bkSubdetailData)
RVL_BAND_KIND(TrvlDataBand4, TrvlDataBand, bkDataBand4)
RVL_BAND_KIND(TrvlDataBand5, TrvlDataBand, bkDataBand5)
RVL_BAND_KIND(TrvlDataBand6, TrvlDataBand, bkDataBand6)

#undef RVL_BAND_KIND

// Registers TrvlBand, TrvlNullBand, TrvlDataBand and the band kinds.
void RegisterBandClasses(TrvlClassRegistry& registry);
