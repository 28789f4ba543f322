// The machine's print system: printers, papers, resolution and pages through
// Qt's print support (which talks to CUPS), bins and raw jobs through libcups.
// Paper sizes go to the device in millimetres from the library's paper table;
// papers the printer reports are matched to table codes by their size.
#include <cups/cups.h>

#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "rvlCupsPrintSystem.h"
#include "rvlQtCanvas.h"
#include "rvs_exception.h"
#include "rvs_stream.h"
#include "rvs_tempfile.h"

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The first table row whose portrait size is within half a millimetre of the
// given size; 0 when none. Sizes the printer reports are rounded to points,
// so exact comparison would miss most of them.
int CodeOfSize(const std::vector<TrvlPaperRow>& table, QSizeF mm) {
  double w = std::min(mm.width(), mm.height()), h = std::max(mm.width(), mm.height());
  for (const TrvlPaperRow& row : table) {
    double rw = std::min(row.Width, row.Height) / 10.0, rh = std::max(row.Width, row.Height) / 10.0;
    if (std::fabs(rw - w) <= 0.5 && std::fabs(rh - h) <= 0.5) return row.Code;
  }
  return 0;
}

const TrvlPaperRow* RowOf(const std::vector<TrvlPaperRow>& table, int code) {
  for (const TrvlPaperRow& row : table)
    if (row.Code == code) return &row;
  return nullptr;
}

// Bin codes of the IPP media-source keywords that have a classic code.
int BinCodeOfSource(const std::string& keyword, int& nextUserCode) {
  static const std::map<std::string, int> codes = {
      {"top", 1}, {"main", 1}, {"bottom", 2}, {"alternate", 2}, {"middle", 3}, {"manual", 4},
      {"envelope", 5}, {"auto", kAutoBin}, {"large-capacity", 11}, {"main-roll", 8}};
  auto it = codes.find(keyword);
  return it != codes.end() ? it->second : nextUserCode++;
}

// Qt's paper sources in the order of the classic bin codes 1..15 (12 and 13
// have no source).
bool QtPaperSource(int bin, QPrinter::PaperSource& source) {
  static const std::map<int, QPrinter::PaperSource> sources = {
      {1, QPrinter::OnlyOne},       {2, QPrinter::Lower},        {3, QPrinter::Middle},
      {4, QPrinter::Manual},        {5, QPrinter::Envelope},     {6, QPrinter::EnvelopeManual},
      {7, QPrinter::Auto},          {8, QPrinter::Tractor},      {9, QPrinter::SmallFormat},
      {10, QPrinter::LargeFormat},  {11, QPrinter::LargeCapacity}, {14, QPrinter::Cassette},
      {15, QPrinter::FormSource}};
  auto it = sources.find(bin);
  if (it == sources.end()) return false;
  source = it->second;
  return true;
}

// Qt's CUPS engine takes extra job options ("name", "value", ...) under this
// engine property key (its PPK_CupsOptions); the paper source reaches CUPS
// only this way.
constexpr auto kCupsOptionsKey = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);

QPrinter::DuplexMode QtDuplex(int duplex) {
  switch (duplex) {
    case ddVertical: return QPrinter::DuplexLongSide;
    case ddHorizontal: return QPrinter::DuplexShortSide;
    default: return QPrinter::DuplexNone;
  }
}

class TrvlCupsDevice : public TrvlPrintDevice {
 public:
  TrvlCupsDevice(QPrinterInfo info, const std::vector<TrvlPaperRow>& table)
      : info_(std::move(info)), name_(S(info_.printerName())), table_(table) {}
  ~TrvlCupsDevice() override {
    if (painter_) AbortDocument();
    if (rawJob_) cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), rawJob_, 0);
  }

  bool ReadSettings(TrvlDevMode& mode) override;
  void ApplySettings(const TrvlDevMode& mode) override;
  bool Caps(TrvlDeviceCaps& caps) override;
  std::vector<TrvlCodedName> Papers() override;
  std::vector<TrvlCodedName> Bins() override;
  bool StartDocument(const std::string& title, const std::string& outputFile) override;
  TrvlCanvas* StartPage() override;
  void EndPage() override { canvas_.reset(); }
  bool EndDocument() override;
  void AbortDocument() override;
  bool StartRawDocument(const std::string& title) override;
  bool WriteRaw(const std::string& bytes) override;
  bool EndRawDocument() override;
  std::string LastError() const override { return lastError_; }
  bool SettingsDialog(TrvlDevMode& mode) override {
    const TrvlSettingsDialogFn& dialog = PrinterSettingsDialog();
    return dialog && dialog(name_, mode);
  }

 private:
  QPrinter& Printer();
  void Configure(QPrinter& printer, bool active);
  QPageSize PageSizeOf(const TrvlDevMode& mode) const;
  bool SubmitSpool();
  std::vector<std::pair<std::string, std::string>> JobOptions() const;

  QPrinterInfo info_;
  std::string name_;
  const std::vector<TrvlPaperRow>& table_;
  TrvlDevMode mode_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  std::unique_ptr<TrvlQtCanvas> canvas_;
  bool firstPage_ = true;
  std::string title_;
  std::unique_ptr<TSafeFile> file_;   // printing to a file: written beside it, renamed at the end
  std::unique_ptr<TTempFile> spool_;  // printing to the queue: the document, sent when it ends
  std::string lastError_;
  int rawJob_ = 0;
  std::map<int, std::string> binKeywords_;  // bin code -> media-source keyword
};

// The queue's default orientation and copies, which Qt does not report.
void ReadQueueDefaults(const std::string& name, TrvlDevMode& m) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
  if (!dest) return;
  const char* orientation = cupsGetOption("orientation-requested", dest->num_options, dest->options);
  if ((orientation && (std::strcmp(orientation, "4") == 0 || std::strcmp(orientation, "5") == 0)) ||
      cupsGetOption("landscape", dest->num_options, dest->options))
    m.Orientation = 2;
  if (const char* copies = cupsGetOption("copies", dest->num_options, dest->options))
    m.Copies = std::clamp(std::atoi(copies), 1, 9999);
  cupsFreeDests(1, dest);
}

bool TrvlCupsDevice::ReadSettings(TrvlDevMode& mode) {
  if (info_.isNull()) return false;
  QPageSize size = info_.defaultPageSize();
  TrvlDevMode m;
  m.PaperSize = size.isValid() ? CodeOfSize(table_, size.size(QPageSize::Millimeter)) : 9;
  if (m.PaperSize == 0) {  // a size our table lacks: keep it as a custom size
    QSizeF mm = size.size(QPageSize::Millimeter);
    m.PaperSize = kCustomPaper;
    m.PaperWidth = static_cast<int>(std::lround(mm.width() * 10));
    m.PaperLength = static_cast<int>(std::lround(mm.height() * 10));
    m.Fields |= dmfPaperLength | dmfPaperWidth;
  }
  switch (info_.defaultDuplexMode()) {
    case QPrinter::DuplexLongSide: case QPrinter::DuplexAuto: m.Duplex = ddVertical; break;
    case QPrinter::DuplexShortSide: m.Duplex = ddHorizontal; break;
    default: m.Duplex = ddSimplex; break;
  }
  ReadQueueDefaults(name_, m);
  m.Fields |= dmfOrientation | dmfPaperSize | dmfCopies | dmfDefaultSource | dmfDuplex;
  mode = m;
  mode_ = m;
  return true;
}

QPageSize TrvlCupsDevice::PageSizeOf(const TrvlDevMode& mode) const {
  const TrvlPaperRow* row = mode.PaperSize == kCustomPaper ? nullptr : RowOf(table_, mode.PaperSize);
  QSizeF mm = row ? QSizeF(row->Width / 10.0, row->Height / 10.0)
                  : QSizeF(mode.PaperWidth / 10.0, mode.PaperLength / 10.0);
  if (mm.width() <= 0 || mm.height() <= 0) mm = QSizeF(210, 297);
  // Fuzzy matching lets a table size travel under the printer's own media
  // name (210 x 297 becomes A4), so the driver picks the right tray; other
  // sizes stay custom.
  return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

void TrvlCupsDevice::Configure(QPrinter& printer, bool active) {
  printer.setPageSize(PageSizeOf(mode_));
  printer.setPageOrientation(mode_.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPageLayout layout = printer.pageLayout();
  printer.setPageMargins(layout.minimumMargins(), layout.units());
  if (active) return;  // copies, duplex and source cannot change inside a document
  printer.setCopyCount(std::max(1, mode_.Copies));
  // The device's copies are uncollated (the print run makes collated ones);
  // QPrinter would collate by default.
  printer.setCollateCopies(false);
  printer.setDuplex(QtDuplex(mode_.Duplex));
  QPrinter::PaperSource source;
  if (QtPaperSource(mode_.DefaultSource, source)) printer.setPaperSource(source);
  QStringList options;
  auto keyword = binKeywords_.find(mode_.DefaultSource);
  if (keyword != binKeywords_.end() && mode_.DefaultSource != kAutoBin)
    options << QStringLiteral("media-source") << Q(keyword->second);
  printer.printEngine()->setProperty(kCupsOptionsKey, options);
}

QPrinter& TrvlCupsDevice::Printer() {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(info_, QPrinter::HighResolution);
    Configure(*printer_, false);
  }
  return *printer_;
}

void TrvlCupsDevice::ApplySettings(const TrvlDevMode& mode) {
  mode_ = mode;
  if (printer_) Configure(*printer_, painter_ != nullptr);
}

bool TrvlCupsDevice::Caps(TrvlDeviceCaps& caps) {
  if (info_.isNull()) return false;
  QPrinter& p = Printer();
  int dpi = p.resolution();
  if (dpi <= 0) return false;
  QRectF paper = p.paperRect(QPrinter::DevicePixel), page = p.pageRect(QPrinter::DevicePixel);
  caps.DpiX = caps.DpiY = dpi;
  caps.PhysicalWidth = static_cast<int>(std::lround(paper.width()));
  caps.PhysicalHeight = static_cast<int>(std::lround(paper.height()));
  caps.OffsetX = static_cast<int>(std::lround(page.left()));
  caps.OffsetY = static_cast<int>(std::lround(page.top()));
  caps.PrintableWidth = static_cast<int>(std::lround(page.width()));
  caps.PrintableHeight = static_cast<int>(std::lround(page.height()));
  return true;
}

std::vector<TrvlCodedName> TrvlCupsDevice::Papers() {
  std::vector<TrvlCodedName> papers;
  for (const QPageSize& size : info_.supportedPageSizes()) {
    int code = CodeOfSize(table_, size.size(QPageSize::Millimeter));
    if (code == 0 || code == kCustomPaper) continue;  // the custom entry is listed by the caller
    bool seen = false;
    for (const TrvlCodedName& p : papers) seen = seen || p.Code == code;
    if (!seen && papers.size() < 256) papers.push_back({code, S(size.name())});
  }
  return papers;
}

std::vector<TrvlCodedName> TrvlCupsDevice::Bins() {
  std::vector<TrvlCodedName> bins;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name_.c_str(), nullptr);
  if (!dest) return bins;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    if (ipp_attribute_t* attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE)) {
      int nextUser = 257;
      for (int i = 0, n = ippGetCount(attr); i < n && bins.size() < 256; ++i) {
        const char* keyword = ippGetString(attr, i, nullptr);
        if (!keyword) continue;
        int code = BinCodeOfSource(keyword, nextUser);
        binKeywords_[code] = keyword;
        if (code != kAutoBin) bins.push_back({code, keyword});
      }
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return bins;
}

// The folder of print spool files: the user's temporary folder.
std::string SpoolFolder() { return S(QDir::tempPath()); }
constexpr const char* kSpoolPrefix = "lumeno-print-";

bool TrvlCupsDevice::StartDocument(const std::string& title, const std::string& outputFile) {
  if (info_.isNull() || painter_) return false;
  lastError_.clear();
  QPrinter& p = Printer();
  Configure(p, false);
  p.setDocName(Q(title));
  title_ = title;
  // A file is written under a temporary name and renamed when the document
  // ends, so an aborted job never leaves half a file in place of an old one.
  // A job for the queue is written to a spool file of ours and sent when it
  // ends, so the print system's answer is known (Qt's own sending drops it).
  try {
    if (!outputFile.empty()) {
      file_ = std::make_unique<TSafeFile>(outputFile);
      p.setOutputFileName(Q(file_->TempName()));
    } else {
      RemoveStaleTempFiles(SpoolFolder(), kSpoolPrefix);
      spool_ = std::make_unique<TTempFile>(SpoolFolder() + "/" + kSpoolPrefix + "XXXXXX");
      p.setOutputFileName(Q(spool_->Name()));
    }
  } catch (const Exception& e) {
    lastError_ = e.Message();
    return false;
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&p)) {
    painter_.reset();
    p.setOutputFileName(QString());
    file_.reset();
    spool_.reset();
    lastError_ = "the document could not be started";
    return false;
  }
  firstPage_ = true;
  return true;
}

TrvlCanvas* TrvlCupsDevice::StartPage() {
  if (!painter_ || !painter_->isActive()) return nullptr;
  if (!firstPage_ && !printer_->newPage()) return nullptr;
  firstPage_ = false;
  canvas_ = std::make_unique<TrvlQtCanvas>(*painter_, printer_->resolution());
  return canvas_.get();
}

bool TrvlCupsDevice::EndDocument() {
  if (!painter_) return false;
  canvas_.reset();
  bool ok = painter_->end();
  painter_.reset();
  printer_->setOutputFileName(QString());
  if (!ok) lastError_ = "the printed pages could not be written";
  if (file_) {
    try {
      if (ok) file_->Commit();
    } catch (const Exception& e) {
      lastError_ = e.Message();
      ok = false;
    }
    file_.reset();
  } else if (spool_) {
    ok = ok && SubmitSpool();
    spool_.reset();
  }
  return ok;
}

// What QPrinter would tell the print system about the job (paper, copies,
// sides, orientation), with the copies uncollated and the paper source.
std::vector<std::pair<std::string, std::string>> TrvlCupsDevice::JobOptions() const {
  std::vector<std::pair<std::string, std::string>> options;
  const QPageLayout layout = printer_->pageLayout();
  options.emplace_back("media", S(layout.pageSize().key()));
  if (mode_.Copies > 1) {
    options.emplace_back("copies", std::to_string(mode_.Copies));
    options.emplace_back("multiple-document-handling", "separate-documents-uncollated-copies");
    options.emplace_back("Collate", "False");
  }
  switch (QtDuplex(mode_.Duplex)) {
    case QPrinter::DuplexLongSide: options.emplace_back("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplace_back("sides", "two-sided-short-edge"); break;
    default: options.emplace_back("sides", "one-sided"); break;
  }
  if (layout.orientation() == QPageLayout::Landscape) options.emplace_back("landscape", "");
  auto keyword = binKeywords_.find(mode_.DefaultSource);
  if (keyword != binKeywords_.end() && mode_.DefaultSource != kAutoBin)
    options.emplace_back("media-source", keyword->second);
  return options;
}

bool TrvlCupsDevice::SubmitSpool() {
  cups_option_t* options = nullptr;
  int count = 0;
  for (const auto& [name, value] : JobOptions()) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  // A queue name may carry an instance ("queue/instance"); jobs go to the queue.
  const std::string queue = name_.substr(0, name_.find('/'));
  const std::string title = title_.empty() ? std::string("Ravelle Document") : title_;
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), spool_->Name().c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job > 0) return true;
  const char* reason = cupsLastErrorString();
  lastError_ = reason && *reason ? reason : "the print system did not accept the job";
  // Without a server the reason is only the socket's ("No such file or
  // directory", "Connection refused"): say what it means.
  if (http_t* probe = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr))
    httpClose(probe);
  else
    lastError_ = "the print system cannot be reached (" + lastError_ + ")";
  return false;
}

void TrvlCupsDevice::AbortDocument() {
  if (!painter_) return;
  canvas_.reset();
  printer_->abort();
  painter_->end();
  painter_.reset();
  printer_->setOutputFileName(QString());
  file_.reset();
  spool_.reset();
}

bool TrvlCupsDevice::StartRawDocument(const std::string& title) {
  if (rawJob_) return false;
  std::string name = title.empty() ? std::string("Ravelle Document") : title;
  lastError_.clear();
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), name.c_str(), 0, nullptr);
  if (job <= 0) {
    lastError_ = cupsLastErrorString();
    return false;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), job, name.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    lastError_ = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), job, 0);
    return false;
  }
  rawJob_ = job;
  return true;
}

bool TrvlCupsDevice::WriteRaw(const std::string& bytes) {
  if (!rawJob_) return false;
  if (bytes.empty()) return true;
  return cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
}

bool TrvlCupsDevice::EndRawDocument() {
  if (!rawJob_) return false;
  rawJob_ = 0;
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str()) == IPP_STATUS_OK) return true;
  lastError_ = cupsLastErrorString();
  return false;
}

class TrvlCupsPrintSystem : public TrvlPrintSystem {
 public:
  explicit TrvlCupsPrintSystem(std::vector<TrvlPaperRow> table) : table_(std::move(table)) {}

  std::vector<TrvlPrinterEntry> Printers() override {
    std::vector<TrvlPrinterEntry> list;
    if (!HaveGuiApplication()) return list;
    std::map<std::string, std::string> ports = DeviceUris();
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
      std::string name = S(info.printerName());
      list.push_back({name, ports[name]});
    }
    return list;
  }
  std::string DefaultPrinterName() override {
    return HaveGuiApplication() ? S(QPrinterInfo::defaultPrinterName()) : std::string();
  }
  std::unique_ptr<TrvlPrintDevice> Open(const std::string& name) override {
    if (!HaveGuiApplication()) return nullptr;
    QPrinterInfo info = QPrinterInfo::printerInfo(Q(name));
    if (info.isNull()) return nullptr;
    return std::make_unique<TrvlCupsDevice>(info, table_);
  }

 private:
  // The port of a queue is its device URI.
  static std::map<std::string, std::string> DeviceUris() {
    std::map<std::string, std::string> uris;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
      const char* uri = cupsGetOption("device-uri", dests[i].num_options, dests[i].options);
      if (uri) uris[dests[i].name] = uri;
    }
    cupsFreeDests(n, dests);
    return uris;
  }

  std::vector<TrvlPaperRow> table_;
};

}  // namespace

std::unique_ptr<TrvlPrintSystem> CreateCupsPrintSystem(std::vector<TrvlPaperRow> paperTable) {
  return std::make_unique<TrvlCupsPrintSystem>(std::move(paperTable));
}
