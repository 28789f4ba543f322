#pragma once
// Pages of a report: printable report pages (paper, margins, columns, bands),
// the data page that holds the non-visual data objects, and dialog pages
// (forms shown before the report is built).
//
// Paper sizes and margins are millimetres; Width and Height of a report page
// are pixels derived from the paper size (mm x 3.77953, rounded).
#include <memory>
#include <string>
#include <vector>

#include "rvlClass.h"
#include "rvlDataLink.h"
#include "rvlCanvas.h"
#include "rvlPaper.h"

class TrvlBand;
class TrvlFrame;
class TrvlPictureHolder;
class TrvlPictureView;

class TrvlPage : public TrvlComponent {
 public:
  using TrvlComponent::TrvlComponent;
  std::string_view ClassName() const override { return "TrvlPage"; }
  bool IsPage() const override { return true; }
  // Dot-matrix pages place everything on whole character cells.
  virtual bool IsDotMatrixPage() const { return false; }
};

class TrvlReportPage : public TrvlPage {
 public:
  explicit TrvlReportPage(TrvlComponent* owner = nullptr);
  ~TrvlReportPage() override;
  std::string_view ClassName() const override { return "TrvlReportPage"; }
  std::string ClassDescription() const override;
  std::string NameStem() const override { return "Page"; }

  // --- paper
  TrvlPrinterOrientation Orientation() const { return orientation_; }
  // Swaps the paper's width and height and turns the margins with the paper;
  // the same orientation again changes nothing.
  void SetOrientation(TrvlPrinterOrientation orientation);
  double PaperWidth() const { return paperWidth_; }
  double PaperHeight() const { return paperHeight_; }
  // Rounded to 8 decimals; the paper becomes custom (code 256). Values that
  // are not finite or below 0 are ignored.
  void SetPaperWidth(double mm);
  void SetPaperHeight(double mm);
  int PaperSize() const { return paperSize_; }
  // A code of the paper table takes its size (turned for landscape); any
  // other code keeps the current size as a custom paper (256).
  void SetPaperSize(int code);
  // Code, width and height at once, stored as given (widths rounded).
  void SetSizeAndDimensions(int code, double width, double height);

  double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
  bool MirrorMargins = false;

  // --- columns
  int Columns() const { return columns_; }
  // n > 0 divides the printable width into n columns and lists their left
  // edges; 0 clears them. Counts below 0 or above kMaxColumns are ignored.
  void SetColumns(int n);
  static constexpr int kMaxColumns = 256;
  double ColumnWidth = 0;
  std::vector<std::string> ColumnPositions;

  // --- printing
  int Bin = 7;
  int BinOtherPages = 7;
  int PageCount() const { return pageCount_; }
  void SetPageCount(int n) {
    if (n >= 1) pageCount_ = n;
  }
  TrvlDuplexMode Duplex = dmNone;
  bool BackPictureVisible = true;
  bool BackPicturePrintable = true;
  // Colour, frame and picture of the page background, held by an internal
  // picture view (aspect ratio not kept) sized to the printable area.
  TColor Color() const;
  void SetColor(TColor color);
  TrvlFrame& Frame();
  TrvlPictureHolder& BackPicture();
  // Draws the background at the margins' offset; nothing when the picture is
  // hidden, or while printing when it is not printable.
  void DrawBackground(TrvlCanvas* canvas, double scaleX, double scaleY, double offsetX, double offsetY);
  // The page is built once per record of this data source (see TrvlDataSetLink).
  TrvlDataSet* DataSet() const { return data_.DataSet(); }
  void SetDataSet(TrvlDataSet* dataSet) { data_.SetDataSet(dataSet); }
  std::string DataSetName() const { return data_.Name(); }
  void SetDataSetName(const std::string& name) { data_.SetName(this, name); }
  bool EndlessHeight = false;
  bool EndlessWidth = false;
  bool LargeDesignHeight = false;
  std::string OutlineText;
  bool PrintIfEmpty = true;
  bool PrintOnPreviousPage = false;
  bool ResetPageNumbers = false;
  bool TitleBeforeHeader = true;
  std::vector<std::string> HGuides, VGuides;
  std::string OnAfterPrint, OnBeforePrint, OnManualBuild;

  // The subreport view that shows this page; a subreport page exactly when set.
  TrvlRef<TrvlComponent> Subreport;

  // Margins 10 mm and the current printer's default paper and orientation.
  virtual void SetDefaults();
  // The first band among the children that is of `className` or derives from it.
  TrvlBand* FindBand(std::string_view className) const;
  // Sizes the bands to the printable area (column bands to the column width)
  // and lets them align their views; Width and Height end at the paper size.
  void AlignChildren() override;
  // Printable width and height in pixels; 0 when the margins leave no room.
  double PrintableWidth() const;
  double PrintableHeight() const;

 protected:
  // Lets a kind of page keep its paper on a grid of its own: called with the
  // paper size (mm) whenever it changes, before the pixel size follows it.
  virtual void FitPaper(double& /*widthMM*/, double& /*heightMM*/) const {}
  void UpdateDimensions();

 private:
  TrvlDataSetLink data_;
  std::unique_ptr<TrvlPictureView> background_;
  TrvlPrinterOrientation orientation_ = poPortrait;
  double paperWidth_ = 210, paperHeight_ = 297;
  int paperSize_ = 9;
  int columns_ = 0;
  int pageCount_ = 1;
};

// Holds the data sources and database objects placed in the report.
class TrvlDataPage : public TrvlPage {
 public:
  explicit TrvlDataPage(TrvlComponent* owner = nullptr);
  std::string_view ClassName() const override { return "TrvlDataPage"; }
  std::string ClassDescription() const override;
};

// The platform window of a dialog page, made by the window layer
// (TrvlReportWindows::CreateDialogWindow) and owned by the page.
class TrvlDialogWindow {
 public:
  virtual ~TrvlDialogWindow() = default;
  // Shows the window modally with the controls' current values and returns
  // the modal result; the controls hold the user's answers afterwards.
  virtual int ShowModal() = 0;
  // Ends the modal showing with `result` (not 0).
  virtual void Close(int result) = 0;
  // Gives a control of the page the keyboard focus.
  virtual void Focus(const TrvlComponent& control) = 0;
};

// A form shown before the report is built: its controls are dialog controls
// (rvlDialogControls.h).
class TrvlDialogPage : public TrvlPage {
 public:
  explicit TrvlDialogPage(TrvlComponent* owner = nullptr);
  ~TrvlDialogPage() override;
  std::string_view ClassName() const override { return "TrvlDialogPage"; }
  std::string ClassDescription() const override;
  bool IsDialogPage() const override { return true; }

  // Shows the page modally and returns its modal result (1 OK, 2 Cancel,
  // ...). Without a window system (command line, servers) nothing is shown
  // and the designed values are taken as answered: the result is 1.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  // Setting a result other than 0 while the page is shown closes it.
  void SetModalResult(int result);
  bool Showing() const { return showing_; }
  // The window, while it exists (kept between showings until the run ends
  // when the engine's DestroyForms is off).
  TrvlDialogWindow* Window() const { return window_.get(); }
  void DestroyWindow();

  int BorderStyle = 2;    // bsSizeable
  std::string Caption;
  int64_t Color = clBtnFace;
  int Position = 4;       // poScreenCenter
  int WindowState = 0;    // wsNormal
  bool ShowHint = true;
  int ClientWidth = 0, ClientHeight = 0;
  std::string OnActivate, OnClick, OnDeactivate, OnHide, OnResize, OnShow;

 private:
  std::unique_ptr<TrvlDialogWindow> window_;
  int modalResult_ = 0;
  bool showing_ = false;
};

// Registers TrvlPage, TrvlReportPage, TrvlDataPage and TrvlDialogPage.
void RegisterPageClasses(TrvlClassRegistry& registry);
