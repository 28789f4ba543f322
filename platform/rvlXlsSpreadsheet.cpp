// The .xls reader: the compound-file container through libgsf's OLE2 reader,
// the BIFF8 records of its workbook stream through rvlBiffSheet, and the cells
// shown as the user sees them (numbers in the general form, dates in the
// locale's short form).
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <QDate>
#include <QLocale>
#include <QTime>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "rvlBiffSheet.h"
#include "rvlSpreadsheet.h"
#include "rvs_exception.h"
#include "rvs_floattext.h"

namespace {
std::string U(const QString& s) { return s.toUtf8().toStdString(); }

// Larger files are refused rather than read into memory whole (a worksheet
// full of numbers, 65,536 rows of 256, takes about 170 MB).
constexpr std::streamoff kMaxFileSize = std::streamoff{1} << 30;

std::string ReadFile(const std::string& fileName) {
  // A folder opens for reading here and tells an absurd size; a device may
  // never end.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(fileName, ec);
  if (std::filesystem::is_directory(status)) throw Exception("it is a folder, not a file");
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw Exception("it is not a regular file (a device, a pipe or a socket)");
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw Exception("the file does not exist or cannot be read");
  std::streamoff size = in.tellg();
  if (size < 0) throw Exception("the file cannot be read");
  if (size > kMaxFileSize) throw Exception("the file is larger than 1 GB, more than an .xls workbook holds");
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) throw Exception("the file cannot be read");
  return bytes;
}

// Why a file that is no compound file cannot be read.
[[noreturn]] void NotACompoundFile(std::string_view file) {
  if (file.substr(0, 4) == std::string_view("PK\x03\x04", 4))
    throw Exception(
        "the file is an Excel 2007 or later workbook (.xlsx), which is not read; "
        "save it in the Excel 97-2003 format (.xls)");
  if (file.size() >= 4 && file[0] == '\x09' && (file[1] == 0 || file[1] == 2 || file[1] == 4))
    throw Exception(
        "the workbook is in an Excel 2.x-4.0 format (BIFF2-4), which is not read; "
        "save it in the Excel 97-2003 format");
  throw Exception("the file is not an .xls workbook: it has no compound-file header");
}

struct GObjectUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// libgsf tells stderr what it finds wrong in a damaged file, through its own
// log domains and the default one, and checks much of a file's structure with
// assertions that log a "critical" message and fail the call. The reader gives
// its own reason instead, so while libgsf reads, those messages are dropped.
class QuietLibgsf {
 public:
  QuietLibgsf() {
    auto quiet = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
    for (size_t i = 0; i < 3; ++i) ids_[i] = g_log_set_handler(kDomains[i], levels, quiet, nullptr);
  }
  ~QuietLibgsf() {
    for (size_t i = 0; i < 3; ++i) g_log_remove_handler(kDomains[i], ids_[i]);
  }
  QuietLibgsf(const QuietLibgsf&) = delete;
  QuietLibgsf& operator=(const QuietLibgsf&) = delete;

 private:
  static constexpr const char* kDomains[3] = {"libgsf", "libgsf:msole", nullptr};
  guint ids_[3] = {};
};

// The index of the workbook stream ("Workbook", or "Book" as older writers
// name it) among the compound file's top entries, or -1.
int WorkbookEntry(GsfInfile* ole) {
  for (const char* name : {"Workbook", "Book"})
    for (int i = 0; i < gsf_infile_num_children(ole); ++i) {
      const char* n = gsf_infile_name_by_index(ole, i);
      if (n && g_ascii_strcasecmp(n, name) == 0) return i;
    }
  return -1;
}

// The workbook stream of a compound file held in memory.
std::string WorkbookStream(std::string_view file) {
  static const char kMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  if (file.size() < 8 || std::memcmp(file.data(), kMagic, 8) != 0) NotACompoundFile(file);
  static const bool initialised = (gsf_init(), true);
  (void)initialised;
  QuietLibgsf quiet;
  GPtr<GsfInput> input(
      gsf_input_memory_new(reinterpret_cast<const guint8*>(file.data()), static_cast<gsf_off_t>(file.size()), FALSE));
  GError* err = nullptr;
  GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
  if (!ole) {
    std::string why = err && err->message ? err->message : "unknown error";
    if (err) g_error_free(err);
    throw Exception("the file is damaged: its compound-file structure cannot be read (" + why + ")");
  }
  int entry = WorkbookEntry(ole.get());
  if (entry < 0) throw Exception("the file holds no workbook stream: it is a compound file of another kind, or damaged");
  GPtr<GsfInput> stream(gsf_infile_child_by_index(ole.get(), entry));
  if (!stream) throw Exception("the file is damaged: its workbook stream cannot be opened");
  gsf_off_t size = gsf_input_size(stream.get());
  if (size < 0 || static_cast<uint64_t>(size) > file.size())
    throw Exception("the file is damaged: its workbook stream is larger than the file");
  std::string bytes(static_cast<size_t>(size), '\0');
  constexpr size_t kChunk = 1 << 16;
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    size_t n = std::min(kChunk, bytes.size() - at);
    if (!gsf_input_read(stream.get(), n, reinterpret_cast<guint8*>(bytes.data() + at)))
      throw Exception("the file is damaged: its workbook stream cannot be read in full");
  }
  return bytes;
}

std::string ErrorText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERR" + std::to_string(code);
  }
}

// A date serial as a day and a time of day (to the nearest second), or
// nothing for a serial that no calendar day has: negative, past 9999, and in
// the 1900 system day 0 and day 60, which Excel shows as 1900-01-00 and
// 1900-02-29. (A day and a time, not a QDateTime: no time zone applies.)
struct DayAndTime {
  QDate date;
  QTime time;
};
std::optional<DayAndTime> SerialDayAndTime(double serial, bool dates1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 3e6) return std::nullopt;
  int64_t secs = std::llround(serial * 86400);
  int64_t days = secs / 86400;
  QTime time = QTime(0, 0).addSecs(static_cast<int>(secs % 86400));
  QDate date;
  if (dates1904) {
    date = QDate(1904, 1, 1).addDays(days);
  } else {
    if (days == 0 || days == 60) return std::nullopt;
    // Excel counts a 29 February 1900 that never was: day 61 is 1 March 1900.
    date = (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
  }
  if (date.year() > 9999) return std::nullopt;
  return DayAndTime{date, time};
}

}  // namespace

TrvlShownCell ShowBiffNumber(double v, TrvlBiffFormat format, bool dates1904) {
  std::optional<DayAndTime> dt;
  if (format == TrvlBiffFormat::bfTime) {
    // A time of day only: the days of a duration ([h]:mm) are left out.
    if (std::isfinite(v) && v >= 0 && v < 3e6)
      dt = DayAndTime{QDate(), QTime(0, 0).addSecs(static_cast<int>(std::llround(v * 86400) % 86400))};
  } else if (format != TrvlBiffFormat::bfNumber) {
    dt = SerialDayAndTime(v, dates1904);
  }
  if (!dt) return {TrvlCellKind::ckNumber, FloatToText(v)};
  const QString hms = QStringLiteral("H:mm:ss");
  switch (format) {
    case TrvlBiffFormat::bfTime: return {TrvlCellKind::ckTime, U(dt->time.toString(hms))};
    case TrvlBiffFormat::bfDate: return {TrvlCellKind::ckDate, U(QLocale().toString(dt->date, QLocale::ShortFormat))};
    default: {
      std::string r = U(QLocale().toString(dt->date, QLocale::ShortFormat));
      if (dt->time != QTime(0, 0)) r += ' ' + U(dt->time.toString(hms));
      return {TrvlCellKind::ckDateTime, r};
    }
  }
}

namespace {
class TrvlXlsSpreadsheet final : public TrvlSpreadsheet {
 public:
  void Open(const std::string& fileName) override {
    Close();
    try {
      std::string stream = WorkbookStream(ReadFile(fileName));  // the file's bytes are freed here
      sheet_ = ReadBiffFirstWorksheet(stream);
    } catch (const Exception& e) {
      throw Exception("无法读取电子表格 " + fileName + ": " + e.Message());
    }
    open_ = true;
  }

  void Close() override {
    sheet_ = TrvlBiffSheet();
    open_ = false;
  }

  bool IsOpen() const override { return open_; }
  int64_t RowCount() const override { return sheet_.rows; }
  int ColumnCount() const override { return sheet_.cols; }
  TrvlCellKind CellKind(int64_t row, int col) const override { return Show(row, col).kind; }
  std::string CellText(int64_t row, int col) const override { return Show(row, col).text; }

 private:
  TrvlShownCell Show(int64_t row, int col) const {
    if (!open_) throw Exception("The spreadsheet is not open");
    if (row < 1 || col < 1) return {};
    const TrvlBiffCell* c = sheet_.Find(row - 1, col - 1);
    if (!c) return {};
    switch (c->kind) {
      case TrvlBiffValue::bvText: return {TrvlCellKind::ckText, std::string(sheet_.texts[c->text])};
      case TrvlBiffValue::bvBoolean: return {TrvlCellKind::ckText, c->code ? "TRUE" : "FALSE"};
      case TrvlBiffValue::bvError: return {TrvlCellKind::ckText, ErrorText(c->code)};
      case TrvlBiffValue::bvNumber: break;
    }
    return ShowBiffNumber(c->number, c->format, sheet_.dates1904);
  }

  TrvlBiffSheet sheet_;
  bool open_ = false;
};
}  // namespace

std::unique_ptr<TrvlSpreadsheet> CreateXlsSpreadsheet() { return std::make_unique<TrvlXlsSpreadsheet>(); }
