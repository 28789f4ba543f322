#pragma once
// Printers as the report sees them. One process-wide list (Printers()) holds a
// printer object per installed printer, or a single virtual printer that
// answers layout questions from the paper table when the system has none. A
// printer knows its papers and bins, resolution, current paper with the
// unprintable margins, and brackets documents and sheets; pages are drawn on
// its canvas.
//
// Lengths are millimetres unless stated; paper table values are tenths of a
// millimetre.
#include <memory>
#include <string>
#include <vector>

#include "rvlCanvas.h"
#include "rvlPaper.h"
#include "rvlPrintSystem.h"

// Names with numeric codes (papers, bins), in order.
class TrvlNameCodeList {
 public:
  void Clear() { items_.clear(); }
  void Add(const std::string& name, int code) { items_.push_back({code, name}); }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Name(int i) const { return items_.at(i).Name; }
  int Code(int i) const { return items_.at(i).Code; }
  int IndexOfCode(int code) const;
  // Case-insensitive; -1 when absent.
  int IndexOfName(const std::string& name) const;

 private:
  std::vector<TrvlCodedName> items_;
};

struct TrvlDpiPoint {
  int X = 0, Y = 0;
};

class TrvlCustomPrinter;

// The canvas of a printer. Between sheets it has no device and draws nothing;
// during a sheet it forwards to the device's page canvas (the QPainter canvas
// on the printer, so pages look as on screen and in PDF). Font, pen and brush
// survive rebinding: each new sheet starts with the settings last made. Its
// resolution is the printer's vertical resolution, so point sizes become
// device pixels of that printer.
class TrvlPrinterCanvas : public TrvlCanvas {
 public:
  explicit TrvlPrinterCanvas(const TrvlCustomPrinter& printer) : printer_(printer) {}
  // Binds the canvas to a device page canvas (nullptr: none) and hands it the
  // current font, pen and brush.
  void Bind(TrvlCanvas* target);
  void Refresh();
  TrvlCanvas* Target() const { return target_; }

  double Dpi() const override;
  void SetFont(const TrvlFontSpec& font) override;
  void SetPen(const TrvlPenSpec& pen) override;
  void SetBrush(const TrvlBrushSpec& brush) override;
  void Line(TrvlPointF a, TrvlPointF b) override;
  void Polyline(const std::vector<TrvlPointF>& points) override;
  void Rectangle(const TrvlRectF& r) override;
  void FillRect(const TrvlRectF& r) override;
  void FillRects(const std::vector<TrvlRectF>& rects) override;
  void FillCells(TrvlPointF origin, TrvlPointF across, TrvlPointF down, const std::vector<TrvlCell>& cells) override;
  void RoundRect(const TrvlRectF& r, double rx, double ry) override;
  void Ellipse(const TrvlRectF& r) override;
  void Polygon(const std::vector<TrvlPointF>& points) override;
  void DrawImage(const TrvlRectF& target, const TrvlImage& image) override;
  void TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) override;
  void ClipRect(const TrvlRectF& r) override;
  void Save() override;
  void Restore() override;

 private:
  struct State {
    TrvlFontSpec Font;
    TrvlPenSpec Pen;
    TrvlBrushSpec Brush;
  };
  const TrvlCustomPrinter& printer_;
  TrvlCanvas* target_ = nullptr;
  State state_;
  std::vector<State> saved_;
};

class TrvlCustomPrinter {
 public:
  TrvlCustomPrinter(std::string name, std::string port);
  virtual ~TrvlCustomPrinter();
  TrvlCustomPrinter(const TrvlCustomPrinter&) = delete;
  TrvlCustomPrinter& operator=(const TrvlCustomPrinter&) = delete;

  virtual void InitPrinter() = 0;
  virtual void AbortDocument() = 0;
  // False when no document could be started (nothing is printing then).
  virtual bool StartDocument() = 0;
  virtual void StartSheet() = 0;
  virtual bool StartRawDocument() = 0;
  // False when the device reported an error while finishing the document.
  virtual bool EndDocument() = 0;
  virtual void EndSheet() = 0;
  virtual bool EndRawDocument() = 0;
  virtual bool WriteRaw(const std::string& bytes) = 0;
  virtual void SetViewParams(int paper, TrvlPrinterOrientation orientation, double width, double height) = 0;
  virtual void SetPrintParams(int paper, TrvlPrinterOrientation orientation, double width, double height, int bin,
                              int duplex, int copies) = 0;
  // True when the user confirmed the printer's settings dialog.
  virtual bool PropertiesDlg() = 0;
  // Why the last document failed, as the print system says it; "" when it
  // gave no reason.
  virtual std::string LastError() const { return {}; }

  int PaperIndex(int code) const { return paperList_.IndexOfCode(code); }
  int BinIndex(int code) const { return binList_.IndexOfCode(code); }
  int PaperNameToCode(const std::string& name) const;
  int BinNameToCode(const std::string& name) const;

  int Bin() const { return bin_; }
  int Duplex() const { return duplex_; }
  const TrvlNameCodeList& BinList() const { return binList_; }
  const TrvlNameCodeList& PaperList() const { return paperList_; }
  TrvlPrinterCanvas& Canvas() { return canvas_; }
  TrvlPrinterOrientation DefaultOrientation() const { return defaultOrientation_; }
  int DefaultPaper() const { return defaultPaper_; }
  double DefaultPaperHeight() const { return defaultPaperHeight_; }
  double DefaultPaperWidth() const { return defaultPaperWidth_; }
  TrvlDpiPoint DPI() const { return dpi_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  void SetOutputFileName(const std::string& name) { outputFileName_ = name; }
  bool Initialized() const { return initialized_; }
  const std::string& Name() const { return name_; }
  int Paper() const { return paper_; }
  double PaperHeight() const { return paperHeight_; }
  double PaperWidth() const { return paperWidth_; }
  double LeftMargin() const { return leftMargin_; }
  double TopMargin() const { return topMargin_; }
  double RightMargin() const { return rightMargin_; }
  double BottomMargin() const { return bottomMargin_; }
  TrvlPrinterOrientation Orientation() const { return orientation_; }
  const std::string& Port() const { return port_; }
  bool Printing() const { return printing_; }
  const std::string& DocTitle() const { return docTitle_; }
  void SetDocTitle(const std::string& title) { docTitle_ = title; }

 protected:
  void ResetLists();

  int bin_ = -1;
  int duplex_ = -1;
  TrvlNameCodeList binList_;
  TrvlPrinterCanvas canvas_;
  TrvlPrinterOrientation defaultOrientation_ = poPortrait;
  int defaultPaper_ = 9;
  double defaultPaperHeight_ = 0, defaultPaperWidth_ = 0;
  TrvlDpiPoint dpi_;
  std::string outputFileName_;
  bool initialized_ = false;
  std::string name_;
  int paper_ = 9;
  TrvlNameCodeList paperList_;
  double paperHeight_ = 0, paperWidth_ = 0;
  double leftMargin_ = 0, topMargin_ = 0, rightMargin_ = 0, bottomMargin_ = 0;
  TrvlPrinterOrientation orientation_ = poPortrait;
  std::string port_;
  bool printing_ = false;
  std::string docTitle_;
};

// A printer of the print system.
class TrvlPrinter : public TrvlCustomPrinter {
 public:
  TrvlPrinter(std::string name, std::string port, TrvlPrintSystem& system);
  ~TrvlPrinter() override;

  void InitPrinter() override;
  void AbortDocument() override;
  bool StartDocument() override;
  void StartSheet() override;
  bool StartRawDocument() override;
  bool EndDocument() override;
  void EndSheet() override;
  bool EndRawDocument() override;
  bool WriteRaw(const std::string& bytes) override;
  void SetViewParams(int paper, TrvlPrinterOrientation orientation, double width, double height) override;
  void SetPrintParams(int paper, TrvlPrinterOrientation orientation, double width, double height, int bin,
                      int duplex, int copies) override;
  bool PropertiesDlg() override;
  std::string LastError() const override { return device_ ? device_->LastError() : std::string(); }

  // The device's settings record; nullptr while the printer is not initialized.
  const TrvlDevMode* DevMode() const { return devMode_.get(); }

 private:
  bool UpdateDeviceCaps();
  void RecreateContext();
  bool SetDeviceView(int paper, TrvlPrinterOrientation orientation);
  void ReadLists();

  TrvlPrintSystem& system_;
  std::unique_ptr<TrvlPrintDevice> device_;
  std::unique_ptr<TrvlDevMode> devMode_;
};

// Answers layout questions from the paper table and prints nothing.
class TrvlVirtualPrinter : public TrvlCustomPrinter {
 public:
  TrvlVirtualPrinter(std::string name, std::string port) : TrvlCustomPrinter(std::move(name), std::move(port)) {}

  void InitPrinter() override;
  void AbortDocument() override {}
  bool StartDocument() override { return false; }
  void StartSheet() override {}
  bool StartRawDocument() override { return false; }
  bool EndDocument() override { return false; }
  void EndSheet() override {}
  bool EndRawDocument() override { return false; }
  bool WriteRaw(const std::string&) override { return false; }
  void SetViewParams(int paper, TrvlPrinterOrientation orientation, double width, double height) override;
  void SetPrintParams(int paper, TrvlPrinterOrientation orientation, double width, double height, int bin,
                      int duplex, int copies) override;
  bool PropertiesDlg() override { return false; }
};

class TrvlPrinters {
 public:
  explicit TrvlPrinters(TrvlPrintSystem* system);
  ~TrvlPrinters();
  TrvlPrinters(const TrvlPrinters&) = delete;
  TrvlPrinters& operator=(const TrvlPrinters&) = delete;

  // The current printer.
  TrvlCustomPrinter& Printer() { return *printers_.at(static_cast<size_t>(printerIndex_)); }
  int Count() const { return static_cast<int>(printers_.size()); }
  TrvlCustomPrinter& Items(int index) { return *printers_.at(static_cast<size_t>(index)); }
  int PrinterIndex() const { return printerIndex_; }
  // Selects and initializes a printer; -1 selects the system's default
  // printer. An index outside the list is ignored.
  void SetPrinterIndex(int index);
  const std::vector<std::string>& PrinterNames() const { return names_; }
  bool HasPhysicalPrinters() const { return hasPhysical_; }
  int IndexOfName(const std::string& name) const;
  std::string DefaultPrinterName() const;

 private:
  TrvlPrintSystem* system_;
  std::vector<std::unique_ptr<TrvlCustomPrinter>> printers_;
  std::vector<std::string> names_;
  int printerIndex_ = -1;
  bool hasPhysical_ = false;
};

// The process-wide printer list, created on first use from the installed
// print system (none: only the virtual printer).
TrvlPrinters& Printers();
// Frees the list; the next Printers() builds it again. Called by tests and at
// shut-down; a list on the machine's print system also frees itself when the
// Qt application object is destroyed.
void ResetPrinters();
// Replaces the print system and frees the printer list built on the old one.
void UsePrintSystem(std::unique_ptr<TrvlPrintSystem> system);
// Start-up of a program that prints: installs `system` (the machine's, from
// CreateCupsPrintSystem), frees the printer list before the Qt application
// object goes, makes new pages take the current printer's default paper and
// registers the library's export filters (PDF).
void InstallPrinting(std::unique_ptr<TrvlPrintSystem> system);
