/*
 * Wraps the platform print system in printer objects that reports can draw on and configure. Name
 * lookups in paper and bin lists ignore ASCII case. The canvas remembers font, pen and brush,
 * forwards drawing only while a device page is bound, and reapplies that state when a new page is
 * bound. A physical printer keeps a device-mode record, pushes it to the device after each change,
 * and reads capabilities back as millimetre sizes and margins. A virtual printer with fixed values
 * stands in when there is none. One printer list per process is built on first use and must be
 * dropped before the print system is replaced.
 */
#include "rvlPrinter.h"

#include <cmath>

#include "rvlMessageBox.h"
#include "rvlPDFExport.h"
#include "rvlRes.h"

namespace {
// Looks the key up in the shared resource table, so list entries and messages come out in the
// current language.
std::string Res(const std::string& key) { return TrvlResources::Instance().Get(key); }
}  // namespace

// ---------------------------------------------------------------------------
// TrvlNameCodeList

namespace {
// Only a–z are folded to upper case, so "Letter" matches "LETTER", but non-ASCII letters that
// differ only in case count as different.
bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

// Linear search that returns the first match, so with duplicate codes the earliest entry wins; -1
// when absent.
int TrvlNameCodeList::IndexOfCode(int code) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Code == code) return static_cast<int>(i);
  return -1;
}

// Like IndexOfCode, but on names compared without ASCII case; the first match wins.
int TrvlNameCodeList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameTextAscii(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------
// TrvlPrinterCanvas

double TrvlPrinterCanvas::Dpi() const { return printer_.DPI().Y > 0 ? printer_.DPI().Y : 96.0; }

// Binding a new target reapplies the remembered font, pen and brush, so each sheet starts with the
// state drawn last; binding nullptr keeps that state for the next sheet.
void TrvlPrinterCanvas::Bind(TrvlCanvas* target) {
  target_ = target;
  Refresh();
}

void TrvlPrinterCanvas::Refresh() {
  if (!target_) return;
  target_->SetFont(state_.Font);
  target_->SetPen(state_.Pen);
  target_->SetBrush(state_.Brush);
}

// The state is recorded even with no target, so settings made between sheets reach the next page.
void TrvlPrinterCanvas::SetFont(const TrvlFontSpec& font) {
  state_.Font = font;
  if (target_) target_->SetFont(font);
}
void TrvlPrinterCanvas::SetPen(const TrvlPenSpec& pen) {
  state_.Pen = pen;
  if (target_) target_->SetPen(pen);
}
void TrvlPrinterCanvas::SetBrush(const TrvlBrushSpec& brush) {
  state_.Brush = brush;
  if (target_) target_->SetBrush(brush);
}
// With no target bound (between sheets) each drawing call is silently dropped.
void TrvlPrinterCanvas::Line(TrvlPointF a, TrvlPointF b) {
  if (target_) target_->Line(a, b);
}
void TrvlPrinterCanvas::Polyline(const std::vector<TrvlPointF>& points) {
  if (target_) target_->Polyline(points);
}
void TrvlPrinterCanvas::Rectangle(const TrvlRectF& r) {
  if (target_) target_->Rectangle(r);
}
void TrvlPrinterCanvas::FillRect(const TrvlRectF& r) {
  if (target_) target_->FillRect(r);
}
void TrvlPrinterCanvas::FillRects(const std::vector<TrvlRectF>& rects) {
  if (target_) target_->FillRects(rects);
}
void TrvlPrinterCanvas::FillCells(TrvlPointF origin, TrvlPointF across, TrvlPointF down,
                                  const std::vector<TrvlCell>& cells) {
  if (target_) target_->FillCells(origin, across, down, cells);
}
void TrvlPrinterCanvas::RoundRect(const TrvlRectF& r, double rx, double ry) {
  if (target_) target_->RoundRect(r, rx, ry);
}
void TrvlPrinterCanvas::Ellipse(const TrvlRectF& r) {
  if (target_) target_->Ellipse(r);
}
void TrvlPrinterCanvas::Polygon(const std::vector<TrvlPointF>& points) {
  if (target_) target_->Polygon(points);
}
void TrvlPrinterCanvas::DrawImage(const TrvlRectF& target, const TrvlImage& image) {
  if (target_) target_->DrawImage(target, image);
}
void TrvlPrinterCanvas::TextRun(TrvlPointF origin, const std::u16string& text, const std::vector<double>& advances) {
  if (target_) target_->TextRun(origin, text, advances);
}
void TrvlPrinterCanvas::ClipRect(const TrvlRectF& r) {
  if (target_) target_->ClipRect(r);
}
// The local state stack mirrors the target's; Restore on an empty stack does nothing, not even on
// the target.
void TrvlPrinterCanvas::Save() {
  saved_.push_back(state_);
  if (target_) target_->Save();
}
void TrvlPrinterCanvas::Restore() {
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
  if (target_) target_->Restore();
}

// ---------------------------------------------------------------------------
// TrvlCustomPrinter

TrvlCustomPrinter::TrvlCustomPrinter(std::string name, std::string port)
    : canvas_(*this), name_(std::move(name)), port_(std::move(port)) {
  // Both lists start with their reserved entry, which the name-to-code lookups below fall back on.
  ResetLists();
}

TrvlCustomPrinter::~TrvlCustomPrinter() = default;

// Index 0 of each list is always the custom paper or the automatic bin; ReadLists keeps that
// order.
void TrvlCustomPrinter::ResetLists() {
  paperList_.Clear();
  paperList_.Add(Res("prCustom"), kCustomPaper);
  binList_.Clear();
  binList_.Add(Res("prDefault"), kAutoBin);
}

// An unknown name falls back to index 0, the custom paper; the Count check covers an empty list.
int TrvlCustomPrinter::PaperNameToCode(const std::string& name) const {
  int i = paperList_.IndexOfName(name);
  if (i < 0) i = 0;
  return i < paperList_.Count() ? paperList_.Code(i) : kCustomPaper;
}

// An unknown name falls back to the automatic bin at index 0.
int TrvlCustomPrinter::BinNameToCode(const std::string& name) const {
  int i = binList_.IndexOfName(name);
  if (i < 0) i = 0;
  return i < binList_.Count() ? binList_.Code(i) : kAutoBin;
}

// ---------------------------------------------------------------------------
// TrvlVirtualPrinter

void TrvlVirtualPrinter::InitPrinter() {
  // Runs once; paper code 9 in portrait becomes the default, and -1 in bin_ and duplex_ means no
  // override is pending.
  if (initialized_) return;
  dpi_ = {600, 600};
  SetViewParams(9, poPortrait, 0, 0);
  defaultPaper_ = paper_;
  defaultPaperWidth_ = paperWidth_;
  defaultPaperHeight_ = paperHeight_;
  defaultOrientation_ = orientation_;
  bin_ = -1;
  duplex_ = -1;
  initialized_ = true;
}

// A known code takes its table size, swapped for landscape (a w x h paper becomes h x w); anything
// else becomes custom with the given size. Margins are always 5 mm here.
void TrvlVirtualPrinter::SetViewParams(int paper, TrvlPrinterOrientation orientation, double width, double height) {
  double w = 0, h = 0;
  if (paper != kCustomPaper && GetPaperDimensions(paper, w, h)) {
    if (orientation == poLandscape) std::swap(w, h);
    paper_ = paper;
    paperWidth_ = w;
    paperHeight_ = h;
  } else {
    paper_ = kCustomPaper;
    paperWidth_ = width;
    paperHeight_ = height;
  }
  orientation_ = orientation;
  leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 5;
}

// Only the paper, orientation and bin are kept; duplex and copies have no effect on this printer.
void TrvlVirtualPrinter::SetPrintParams(int paper, TrvlPrinterOrientation orientation, double width, double height,
                                        int bin, int /*duplex*/, int /*copies*/) {
  SetViewParams(paper, orientation, width, height);
  bin_ = bin;
}

// ---------------------------------------------------------------------------
// TrvlPrinter

namespace {
// Device codes 1 and 2; InitPrinter reads them back with 1 as portrait and anything else as
// landscape.
int DeviceOrientation(TrvlPrinterOrientation o) { return o == poPortrait ? 1 : 2; }

// Dots over dots per inch gives inches, times 25.4 gives mm, rounded: 4960 dots at 600 dpi is
// 8.267 in, 209.97 mm, so 210.
double DotsToMm(int dots, int dpi) { return std::round(dots / static_cast<double>(dpi) * 25.4); }

// The duplex argument is the TrvlDuplexMode ordinal + 1; 0 means "leave the
// device's setting alone".
int DeviceDuplexOf(int duplex) {
  // Any other value, including 0, gives 0, which SetPrintParams takes as no duplex change.
  switch (duplex) {
    case dmVertical + 1: return ddVertical;
    case dmHorizontal + 1: return ddHorizontal;
    case dmSimplex + 1: return ddSimplex;
    default: return 0;
  }
}

// Ten times a length, rounded, clamped so absurd sizes cannot overflow.
int Tenths(double mm) {
  // The negated test also maps NaN to 0; for example 210.04 mm gives 2100, and anything past 1e9
  // tenths is clamped.
  double t = std::round(mm * 10);
  if (!(t > 0)) return 0;
  return t > 1e9 ? 1000000000 : static_cast<int>(t);
}
}  // namespace

// The device is not opened here; InitPrinter does that.
TrvlPrinter::TrvlPrinter(std::string name, std::string port, TrvlPrintSystem& system)
    : TrvlCustomPrinter(std::move(name), std::move(port)), system_(system) {}

// The canvas is unbound first, then a job still running is aborted.
TrvlPrinter::~TrvlPrinter() {
  canvas_.Bind(nullptr);
  if (device_ && printing_) device_->AbortDocument();
}

// Any failure resets device_ and leaves initialized_ false, so a later call tries again. Settings
// are applied before the capability read so sizes match the device mode.
void TrvlPrinter::InitPrinter() {
  if (initialized_) return;
  device_ = system_.Open(name_);
  auto mode = std::make_unique<TrvlDevMode>();
  if (!device_ || !device_->ReadSettings(*mode)) {
    device_.reset();
    return;
  }
  devMode_ = std::move(mode);
  device_->ApplySettings(*devMode_);
  if (!UpdateDeviceCaps()) {
    device_.reset();
    devMode_.reset();
    return;
  }
  // paperWidth_ and paperHeight_ were just filled by UpdateDeviceCaps, so the defaults copy the
  // device's real sheet.
  defaultPaper_ = paper_ = devMode_->PaperSize;
  defaultPaperWidth_ = paperWidth_;
  defaultPaperHeight_ = paperHeight_;
  defaultOrientation_ = orientation_ = devMode_->Orientation == 1 ? poPortrait : poLandscape;
  ReadLists();
  bin_ = -1;
  duplex_ = -1;
  initialized_ = true;
}

// The custom paper and automatic bin stay first; the device's own entries for
// those codes are skipped. At most 256 codes of each kind are taken.
void TrvlPrinter::ReadLists() {
  // n counts only entries that are taken, so at most 256 of each follow the reserved entry; names
  // are cut to 64 and 24 characters.
  ResetLists();
  int n = 0;
  for (const TrvlCodedName& p : device_->Papers())
    if (p.Code != kCustomPaper && n++ < 256) paperList_.Add(p.Name.substr(0, 64), p.Code);
  n = 0;
  for (const TrvlCodedName& b : device_->Bins())
    if (b.Code != kAutoBin && n++ < 256) binList_.Add(b.Name.substr(0, 24), b.Code);
}

// On failure a message box is shown and all sizes keep their old values. Right margin is width
// minus printable width minus left offset: 210 − 200 − 4 gives 6 mm.
bool TrvlPrinter::UpdateDeviceCaps() {
  TrvlDeviceCaps caps;
  if (!device_ || !device_->Caps(caps) || caps.DpiX <= 0 || caps.DpiY <= 0) {
    ShowMessageBox(TrvlMsgKind::mkError, Res("mbError"), "Printer selected is not valid");
    return false;
  }
  dpi_ = {caps.DpiX, caps.DpiY};
  paperHeight_ = DotsToMm(caps.PhysicalHeight, caps.DpiY);
  paperWidth_ = DotsToMm(caps.PhysicalWidth, caps.DpiX);
  leftMargin_ = DotsToMm(caps.OffsetX, caps.DpiX);
  topMargin_ = DotsToMm(caps.OffsetY, caps.DpiY);
  rightMargin_ = paperWidth_ - DotsToMm(caps.PrintableWidth, caps.DpiX) - leftMargin_;
  bottomMargin_ = paperHeight_ - DotsToMm(caps.PrintableHeight, caps.DpiY) - topMargin_;
  return true;
}

// Without a device or device mode this does nothing; otherwise the settings go to the device and
// the canvas state is reapplied.
void TrvlPrinter::RecreateContext() {
  if (!device_ || !devMode_) return;
  device_->ApplySettings(*devMode_);
  canvas_.Refresh();
}

// Fields is replaced, not extended, so only paper size and orientation are marked as set.
bool TrvlPrinter::SetDeviceView(int paper, TrvlPrinterOrientation orientation) {
  devMode_->PaperSize = paper;
  devMode_->Orientation = DeviceOrientation(orientation);
  devMode_->Fields = dmfPaperSize | dmfOrientation;
  RecreateContext();
  return UpdateDeviceCaps();
}

// If the device rejects the view, paper_ and orientation_ keep their old values.
void TrvlPrinter::SetViewParams(int paper, TrvlPrinterOrientation orientation, double width, double height) {
  if (!devMode_) return;
  if (paper == kCustomPaper) {
    // A4 puts the device in a known state with this orientation; the custom
    // size then replaces the paper size and keeps A4's margins.
    if (!SetDeviceView(9, orientation)) return;
    paperWidth_ = width;
    paperHeight_ = height;
  } else if (!SetDeviceView(paper, orientation)) {
    return;
  }
  paper_ = paper;
  orientation_ = orientation;
}

// bin_ and duplex_ from PropertiesDlg take precedence over the arguments; -1 means no override.
void TrvlPrinter::SetPrintParams(int paper, TrvlPrinterOrientation orientation, double width, double height,
                                 int bin, int duplex, int copies) {
  if (!devMode_) return;
  TrvlDevMode& m = *devMode_;
  m.Fields |= dmfOrientation | dmfPaperSize | dmfCopies;
  if (paper == kCustomPaper) {
    // The device always takes portrait dimensions.
    bool landscape = orientation == poLandscape;
    // Landscape 297 x 210 is sent as length 2970 and width 2100 tenths of a millimetre.
    m.PaperLength = Tenths(landscape ? width : height);
    m.PaperWidth = Tenths(landscape ? height : width);
    m.Fields |= dmfPaperLength | dmfPaperWidth;
  } else {
    m.PaperLength = m.PaperWidth = 0;
    m.Fields &= ~static_cast<unsigned>(dmfPaperLength | dmfPaperWidth);
  }
  m.PaperSize = paper;
  m.Orientation = DeviceOrientation(orientation);
  m.Copies = copies;
  // A negative source leaves the bin alone; the field is flagged only when the bin changes.
  int source = bin_ != -1 ? bin_ : bin;
  if (source >= 0 && source != m.DefaultSource) {
    m.DefaultSource = source;
    m.Fields |= dmfDefaultSource;
  }
  // A result of 0 leaves the device's duplex untouched.
  int deviceDuplex = duplex_ != -1 ? duplex_ : DeviceDuplexOf(duplex);
  if (deviceDuplex != 0 && deviceDuplex != m.Duplex) {
    m.Duplex = deviceDuplex;
    m.Fields |= dmfDuplex;
  }
  RecreateContext();
  // paper_ and orientation_ change only when the device accepted the settings and reported usable
  // capabilities.
  if (UpdateDeviceCaps()) {
    paper_ = paper;
    orientation_ = orientation;
  }
}

// A second start while printing fails. The flag is set before the settings are pushed and cleared
// again if the device refuses the job; an empty title gets a fixed default.
bool TrvlPrinter::StartDocument() {
  if (!device_ || !devMode_ || printing_) return false;
  printing_ = true;
  RecreateContext();
  if (!device_->StartDocument(docTitle_.empty() ? "Ravelle Document" : docTitle_, outputFileName_)) {
    printing_ = false;
    return false;
  }
  return true;
}

// Binding the page's canvas reapplies the remembered font, pen and brush on it.
void TrvlPrinter::StartSheet() {
  if (device_ && printing_) canvas_.Bind(device_->StartPage());
}

// Unbinding first stops any drawing from reaching a finished page.
void TrvlPrinter::EndSheet() {
  if (!device_ || !printing_) return;
  canvas_.Bind(nullptr);
  device_->EndPage();
}

// True only if a job was running and the device finished it. The flag is always cleared and the
// PropertiesDlg overrides dropped, so they apply to one job.
bool TrvlPrinter::EndDocument() {
  if (!device_) return false;
  canvas_.Bind(nullptr);
  bool ok = printing_ && device_->EndDocument();
  printing_ = false;
  RecreateContext();
  bin_ = -1;
  duplex_ = -1;
  return ok;
}

// printing_ is cleared before EndDocument, so that call skips the device's end and only does the
// reset.
void TrvlPrinter::AbortDocument() {
  if (!device_) return;
  canvas_.Bind(nullptr);
  if (printing_) device_->AbortDocument();
  printing_ = false;
  EndDocument();
}

// Raw output bypasses printing_ and the canvas; the device takes the bytes as given.
bool TrvlPrinter::StartRawDocument() {
  if (!device_) return false;
  RecreateContext();
  return device_->StartRawDocument(docTitle_);
}

bool TrvlPrinter::WriteRaw(const std::string& bytes) { return device_ && device_->WriteRaw(bytes); }

bool TrvlPrinter::EndRawDocument() { return device_ && device_->EndRawDocument(); }

// The dialog edits a copy, so cancelling leaves the settings unchanged. The chosen bin is always
// kept as an override; duplex only if it changed.
bool TrvlPrinter::PropertiesDlg() {
  if (!device_ || !devMode_) return false;
  TrvlDevMode edited = *devMode_;
  if (!device_->SettingsDialog(edited)) return false;
  int oldDuplex = devMode_->Duplex;
  *devMode_ = edited;
  bin_ = edited.DefaultSource;
  if (edited.Duplex != oldDuplex) duplex_ = edited.Duplex;
  RecreateContext();
  return true;
}

// ---------------------------------------------------------------------------
// TrvlPrinters

TrvlPrinters::TrvlPrinters(TrvlPrintSystem* system) : system_(system) {
  // One printer per system entry, with names kept in a parallel list for lookup. With no system or
  // no printers, a single virtual printer is added and selected.
  if (system_) {
    for (const TrvlPrinterEntry& e : system_->Printers()) {
      printers_.push_back(std::make_unique<TrvlPrinter>(e.Name, e.Port, *system_));
      names_.push_back(e.Name);
    }
  }
  if (!printers_.empty()) {
    hasPhysical_ = true;
    SetPrinterIndex(-1);
  } else {
    printers_.push_back(std::make_unique<TrvlVirtualPrinter>(Res("prVirtual"), ""));
    names_.push_back(printers_.back()->Name());
    hasPhysical_ = false;
    SetPrinterIndex(0);
  }
}

TrvlPrinters::~TrvlPrinters() = default;

// -1 picks the system default by name, falling back to 0; other indexes out of range are ignored.
// InitPrinter returns early for a printer already set up.
void TrvlPrinters::SetPrinterIndex(int index) {
  if (index == -1) {
    index = IndexOfName(DefaultPrinterName());
    if (index < 0) index = 0;
  }
  if (index < 0 || index >= Count()) return;
  printerIndex_ = index;
  Printer().InitPrinter();
}

int TrvlPrinters::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (SameTextAscii(names_[i], name)) return static_cast<int>(i);
  return -1;
}

// Empty when only the virtual printer exists, so its lookup falls back to index 0.
std::string TrvlPrinters::DefaultPrinterName() const {
  return system_ && hasPhysical_ ? system_->DefaultPrinterName() : std::string();
}

namespace {
// The list lives in a function-local static, so it exists only after the first Printers call.
std::unique_ptr<TrvlPrinters>& PrintersSlot() {
  static std::unique_ptr<TrvlPrinters> printers;
  return printers;
}
}  // namespace

// Built on first use from the print system installed at that moment; after ResetPrinters the next
// call builds a fresh list.
TrvlPrinters& Printers() {
  std::unique_ptr<TrvlPrinters>& slot = PrintersSlot();
  if (!slot) slot = std::make_unique<TrvlPrinters>(GetPrintSystem());
  return *slot;
}

void ResetPrinters() { PrintersSlot().reset(); }

// The list goes first, because each printer holds a reference to the print system it was built
// from.
void UsePrintSystem(std::unique_ptr<TrvlPrintSystem> system) {
  ResetPrinters();
  SetPrintSystem(std::move(system));
}

// Installs the system, the default export filters and the cleanup at exit, then makes the selected
// printer the source of default paper.
void InstallPrinting(std::unique_ptr<TrvlPrintSystem> system) {
  UsePrintSystem(std::move(system));
  RegisterDefaultExportFilters();
  // The machine's printers hold Qt printers, which must go before the
  // application object does, even when nobody resets the list.
  RunAtApplicationExit(ResetPrinters);
  // Calling Printers here builds the list if needed; false when the default width or height is not
  // positive.
  SetDefaultPaperSource([](TrvlPaperChoice& paper) {
    TrvlCustomPrinter& printer = Printers().Printer();
    paper.Paper = printer.DefaultPaper();
    paper.Width = printer.DefaultPaperWidth();
    paper.Height = printer.DefaultPaperHeight();
    paper.Orientation = printer.DefaultOrientation();
    return paper.Width > 0 && paper.Height > 0;
  });
}
