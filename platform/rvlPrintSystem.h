#pragma once
// The print system as the printer objects of the report core see it: a list of
// printers and, per printer, a device with a settings record, capabilities,
// papers and bins, documents and pages, and raw jobs. Paper is always named by
// the library's own paper codes; the implementation turns them into sizes in
// millimetres from the paper table it is given, never from the platform's
// paper ids.
//
// The installed print system is replaceable (SetPrintSystem), so tests run
// against a fake and never see the machine's printers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TrvlCanvas;

// One row of a paper table: code and portrait size in tenths of millimetres.
struct TrvlPaperRow {
  int Code = 0;
  int Width = 0;
  int Height = 0;
};

constexpr int kCustomPaper = 256;  // paper code of a size given in millimetres
constexpr int kAutoBin = 7;        // bin code of automatic selection

// Fields of the settings record that are set (the mask).
enum TrvlDevModeField : unsigned {
  dmfOrientation = 0x1,
  dmfPaperSize = 0x2,
  dmfPaperLength = 0x4,
  dmfPaperWidth = 0x8,
  dmfCopies = 0x100,
  dmfDefaultSource = 0x200,
  dmfDuplex = 0x1000,
};

// Device duplex values.
enum TrvlDeviceDuplex : int { ddSimplex = 1, ddVertical = 2, ddHorizontal = 3 };

// A printer's settings record.
struct TrvlDevMode {
  int PaperSize = 9;      // paper code
  int Orientation = 1;    // 1 portrait, 2 landscape
  int PaperLength = 0;    // tenths of millimetres, portrait; used with code 256
  int PaperWidth = 0;
  // Copies the device makes of each page, one after the other (uncollated):
  // collated copies are made by the print run, which sends the document
  // that many times.
  int Copies = 1;
  int DefaultSource = kAutoBin;  // bin code
  int Duplex = ddSimplex;
  unsigned Fields = 0;    // TrvlDevModeField bits
  bool operator==(const TrvlDevMode&) const = default;
};

// What the device answers for its current settings, in device pixels.
struct TrvlDeviceCaps {
  int DpiX = 0, DpiY = 0;
  int PhysicalWidth = 0, PhysicalHeight = 0;
  int OffsetX = 0, OffsetY = 0;          // unprintable left and top
  int PrintableWidth = 0, PrintableHeight = 0;
};

struct TrvlPrinterEntry {
  std::string Name;
  std::string Port;
};

struct TrvlCodedName {
  int Code = 0;
  std::string Name;
};

// One opened printer. Settings given by ApplySettings hold for the caps asked
// afterwards and, while a document is open, for the pages started afterwards.
class TrvlPrintDevice {
 public:
  virtual ~TrvlPrintDevice() = default;
  // The printer's current settings; false when they cannot be read.
  virtual bool ReadSettings(TrvlDevMode& mode) = 0;
  virtual void ApplySettings(const TrvlDevMode& mode) = 0;
  // False when the device cannot answer (then `caps` is untouched).
  virtual bool Caps(TrvlDeviceCaps& caps) = 0;
  virtual std::vector<TrvlCodedName> Papers() = 0;
  virtual std::vector<TrvlCodedName> Bins() = 0;

  // An empty `outputFile` prints to the printer. False when the document
  // cannot be started.
  virtual bool StartDocument(const std::string& title, const std::string& outputFile) = 0;
  // The canvas of the new page (owned by the device, valid until EndPage);
  // nullptr when no page could be started.
  virtual TrvlCanvas* StartPage() = 0;
  virtual void EndPage() = 0;
  virtual bool EndDocument() = 0;
  virtual void AbortDocument() = 0;

  // Raw jobs: the bytes go to the spooler unchanged.
  virtual bool StartRawDocument(const std::string& title) = 0;
  virtual bool WriteRaw(const std::string& bytes) = 0;
  virtual bool EndRawDocument() = 0;

  // Why the last document or raw job failed (a job the print system did not
  // accept, a file that could not be written); "" when nothing is known.
  virtual std::string LastError() const { return {}; }

  // Shows the printer's settings dialog on `mode` (see SetPrinterSettingsDialog);
  // true when the user confirmed it and `mode` holds the new settings.
  virtual bool SettingsDialog(TrvlDevMode& mode) = 0;
};

class TrvlPrintSystem {
 public:
  virtual ~TrvlPrintSystem() = default;
  virtual std::vector<TrvlPrinterEntry> Printers() = 0;
  // Name of the system's default printer; empty when there is none.
  virtual std::string DefaultPrinterName() = 0;
  // nullptr when the printer cannot be opened.
  virtual std::unique_ptr<TrvlPrintDevice> Open(const std::string& name) = 0;
};

// The installed print system, or nullptr when none was installed yet.
TrvlPrintSystem* GetPrintSystem();
// Installs `system` (nullptr removes it) and returns the previous one.
std::unique_ptr<TrvlPrintSystem> SetPrintSystem(std::unique_ptr<TrvlPrintSystem> system);

// Runs `fn` when the Qt application object is destroyed (once per function),
// so objects holding printer devices go before the print support does.
void RunAtApplicationExit(void (*fn)());

// The settings dialog is a widget; the widget library installs it here. The
// function gets the printer name and the record to edit and returns true when
// confirmed. Without one, SettingsDialog answers false.
using TrvlSettingsDialogFn = std::function<bool(const std::string& printer, TrvlDevMode& mode)>;
void SetPrinterSettingsDialog(TrvlSettingsDialogFn dialog);
const TrvlSettingsDialogFn& PrinterSettingsDialog();
