/*
 * Holds a print system kept in memory for tests. FakePrintSystem lists the FakeQueue entries of a
 * shared FakePrintState and opens a FakePrintDevice for a queue by name; each device keeps the
 * same state and its queue's index. A device answers ReadSettings from its queue's Mode, keeps the
 * last ApplySettings in Applied, and works out Caps from that applied mode, so a caller must apply
 * settings before asking for caps to get the matching paper. Drawn pages become recording canvases
 * and raw writes are added to Raw, with log entries along the way. Tests set the Fail flags
 * beforehand and read Log, Pages, PageModes and Raw afterwards.
 */
#pragma once
// A print system in memory for tests: printers with settings records, papers
// and bins; devices answer caps from the paper table at a chosen resolution
// and record every call, so tests can see what a printer object asked for.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rvlPrintSystem.h"
#include "rvlPrinter.h"
#include "rvlRecordingCanvas.h"

struct FakeQueue {
  std::string Name, Port;
  TrvlDevMode Mode;                   // what ReadSettings answers
  // A zero resolution also makes every size in Caps zero.
  int Dpi = 600;                      // 0 makes Caps answer a zero resolution
  int MarginDots = 118;               // unprintable border on every side (5 mm at 600 dpi)
  // Papers and Bins hand these lists back unchanged.
  std::vector<TrvlCodedName> Papers, Bins;
  bool Unreadable = false;            // ReadSettings fails
  bool Unopenable = false;            // Open fails
};

// The system and every device it opens share this state, so a test still sees it after a device is
// gone.
struct FakePrintState {
  std::vector<FakeQueue> Printers;
  std::string Default;
  std::vector<std::string> Log;       // "apply 9/1", "start doc|file", "page", ...
  TrvlDevMode Applied;                // last ApplySettings
  std::vector<std::unique_ptr<TrvlRecordingCanvas>> Pages;
  std::vector<TrvlDevMode> PageModes;  // the settings each page was started with
  // All bytes passed to WriteRaw, across jobs, until a test clears them.
  std::string Raw;
  bool FailStart = false;             // StartDocument fails
  bool FailEnd = false;               // EndDocument reports an error
  std::string FailReason;             // what LastError answers
};

class FakePrintDevice : public TrvlPrintDevice {
 public:
  // Queue uses at(), so a device whose index is no longer in Printers throws std::out_of_range.
  FakePrintDevice(std::shared_ptr<FakePrintState> state, size_t index) : state_(std::move(state)), index_(index) {}
  // An unreadable queue returns false and leaves mode untouched.
  bool ReadSettings(TrvlDevMode& mode) override {
    if (Queue().Unreadable) return false;
    mode = Queue().Mode;
    return true;
  }
  void ApplySettings(const TrvlDevMode& mode) override {
    state_->Applied = mode;
    state_->Log.push_back("apply " + std::to_string(mode.PaperSize) + "/" + std::to_string(mode.Orientation));
  }
  // The width and length fields are in tenths of a millimetre, and standard codes take their
  // millimetres from the paper table. For A4 at 600 dpi, 210 mm becomes 4961 dots and 297 mm
  // becomes 7016. Subtracting 2×118 margin dots leaves 4725 by 6780 printable.
  bool Caps(TrvlDeviceCaps& caps) override {
    const TrvlDevMode& m = state_->Applied;
    double w = m.PaperWidth / 10.0, h = m.PaperLength / 10.0;
    if (m.PaperSize != kCustomPaper) GetPaperDimensions(m.PaperSize, w, h);
    // Orientation 2 turns the paper by swapping its sides.
    if (m.Orientation == 2) std::swap(w, h);
    int dpi = Queue().Dpi;
    caps.DpiX = caps.DpiY = dpi;
    caps.PhysicalWidth = Dots(w, dpi);
    caps.PhysicalHeight = Dots(h, dpi);
    caps.OffsetX = caps.OffsetY = Queue().MarginDots;
    caps.PrintableWidth = caps.PhysicalWidth - 2 * Queue().MarginDots;
    caps.PrintableHeight = caps.PhysicalHeight - 2 * Queue().MarginDots;
    return true;
  }
  std::vector<TrvlCodedName> Papers() override { return Queue().Papers; }
  std::vector<TrvlCodedName> Bins() override { return Queue().Bins; }
  // The call is logged even when FailStart makes it fail.
  bool StartDocument(const std::string& title, const std::string& file) override {
    state_->Log.push_back("start " + title + "|" + file);
    return !state_->FailStart;
  }
  TrvlCanvas* StartPage() override {
    state_->Log.push_back("page");
    // Each page gets its own canvas at the queue's resolution, kept in Pages for tests to inspect.
    state_->Pages.push_back(std::make_unique<TrvlRecordingCanvas>(Queue().Dpi));
    state_->PageModes.push_back(state_->Applied);
    return state_->Pages.back().get();
  }
  void EndPage() override { state_->Log.push_back("end page"); }
  bool EndDocument() override {
    state_->Log.push_back("end doc");
    return !state_->FailEnd;
  }
  void AbortDocument() override { state_->Log.push_back("abort"); }
  std::string LastError() const override { return state_->FailReason; }
  // Raw jobs never fail, since no flag controls them.
  bool StartRawDocument(const std::string& title) override {
    state_->Log.push_back("raw " + title);
    return true;
  }
  bool WriteRaw(const std::string& bytes) override {
    state_->Raw += bytes;
    return true;
  }
  bool EndRawDocument() override {
    state_->Log.push_back("end raw");
    return true;
  }
  // The answer is false when no settings dialog function is installed. Otherwise it is the
  // dialog's answer for this queue's name.
  bool SettingsDialog(TrvlDevMode& mode) override {
    const TrvlSettingsDialogFn& dialog = PrinterSettingsDialog();
    return dialog && dialog(Queue().Name, mode);
  }

 private:
  // Rounds to the nearest dot: 5 mm at 600 dpi is 118.1, so 118.
  static int Dots(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }
  FakeQueue& Queue() { return state_->Printers.at(index_); }
  std::shared_ptr<FakePrintState> state_;
  size_t index_;
};

class FakePrintSystem : public TrvlPrintSystem {
 public:
  explicit FakePrintSystem(std::shared_ptr<FakePrintState> state) : state_(std::move(state)) {}
  std::vector<TrvlPrinterEntry> Printers() override {
    std::vector<TrvlPrinterEntry> list;
    for (const FakeQueue& p : state_->Printers) list.push_back({p.Name, p.Port});
    return list;
  }
  std::string DefaultPrinterName() override { return state_->Default; }
  // Opens the first queue with that name that is not Unopenable. If there is none, it returns
  // null.
  std::unique_ptr<TrvlPrintDevice> Open(const std::string& name) override {
    for (size_t i = 0; i < state_->Printers.size(); ++i)
      if (state_->Printers[i].Name == name && !state_->Printers[i].Unopenable)
        return std::make_unique<FakePrintDevice>(state_, i);
    return nullptr;
  }

 private:
  std::shared_ptr<FakePrintState> state_;
};
