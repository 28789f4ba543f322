/*
 * Turns the rows of a report build into per-record page ranges and file names. The constructor
 * appends a listener to the engine's RowListeners. In the final pass, that listener notes, for
 * each row of the first master data band it meets, the current write page and the name the pattern
 * expands to. Files turns those rows into page ranges with distinct names. The rows and the first
 * naming failure live in shared pointers that the listener captures. The destructor removes the
 * listener by the position it was appended at.
 */
#include "rvlRecordPages.h"

#include <set>

#include "rvlBand.h"
#include "rvlBracketed.h"
#include "rvlEngine.h"
#include "rvlPreviewPagesIntf.h"
#include "rvlReport.h"
#include "rvlTextUtils.h"
#include "rvs_exception.h"
#include "rvs_unicode.h"

namespace {
// Byte limit of a part; the cut then backs up to the start of a UTF-8 character.
constexpr size_t kMaxPartBytes = 200;

bool Forbidden(char32_t c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': return true;
    default: return c < 0x20 || c == 0x7F;
  }
}

}  // namespace

std::string SafeFileNamePart(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size();) {
    char32_t cp = 0;
    size_t len = DecodeUtf8(value, i, cp);
    // Each byte that does not decode becomes one "_", and decoding resumes at the next byte.
    if (len == 0) {  // not UTF-8: the byte goes
      out += '_';
      ++i;
      continue;
    }
    if (Forbidden(cp)) out += '_';
    else out.append(value.substr(i, len));
    i += len;
  }
  // Trimming runs after replacement, so " a/b. " becomes "a_b".
  auto trimmed = [](char c) { return c == ' ' || c == '.'; };
  size_t b = 0, e = out.size();
  while (b < e && trimmed(out[b])) ++b;
  while (e > b && trimmed(out[e - 1])) --e;
  out = out.substr(b, e - b);
  if (out.size() > kMaxPartBytes) {
    size_t cut = kMaxPartBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

std::string ExpandFileNamePattern(TrvlReport& report, const std::string& pattern, int record) {
  return ReplaceBracketed(pattern, TrvlDelimiters{"[", "]"}, [&](const std::string& text) {
    std::string expression = text;
    if (expression.size() >= 2 && expression.front() == '<' && expression.back() == '>')
      expression = expression.substr(1, expression.size() - 2);
    std::string part = SafeFileNamePart(report.Calc(expression).AsString());
    // An empty part gives the record number, so record 3 yields "3".
    return part.empty() ? std::to_string(record) : part;
  });
}

TrvlRecordPages::TrvlRecordPages(TrvlReport& report, std::string pattern)
    : report_(report),
      pattern_(std::move(pattern)),
      rows_(std::make_shared<std::vector<Row>>()),
      failure_(std::make_shared<std::string>()) {
  // RowListeners and FinalPass belong to TrvlEngine, so another engine type is refused.
  engine_ = dynamic_cast<TrvlEngine*>(&report.Engine());
  if (!engine_) throw Exception("No report engine is installed");
  listener_ = engine_->RowListeners.size();
  // The first master data band that prints a row in the final pass becomes the only one counted.
  auto master = std::make_shared<const TrvlBand*>(nullptr);
  engine_->RowListeners.push_back([this, master, rows = rows_, failure = failure_](TrvlBand& band) {
    if (!engine_->FinalPass || band.BandNumber() != bkMasterData) return;
    if (!*master) *master = &band;
    if (*master != &band) return;
    const int record = static_cast<int>(rows->size()) + 1;
    std::string name;
    try {
      name = ExpandFileNamePattern(report_, pattern_, record);
    } catch (const Exception& e) {
      if (failure->empty()) *failure = "Record " + std::to_string(record) + ": " + e.Message();
    }
    // A negative WritePage, before any page exists, counts as page 0.
    rows->push_back({std::max(0, report_.PreviewPages().WritePage), std::move(name)});
  });
}

TrvlRecordPages::~TrvlRecordPages() {
  if (engine_ && listener_ < engine_->RowListeners.size())
    engine_->RowListeners.erase(engine_->RowListeners.begin() + static_cast<ptrdiff_t>(listener_));
}

std::vector<TrvlRecordFile> TrvlRecordPages::Files() const {
  if (!failure_->empty()) throw Exception(*failure_);
  const int count = report_.PreviewPages().Count();
  std::vector<TrvlRecordFile> out;
  std::set<std::string> used;
  for (size_t i = 0; i < rows_->size(); ++i) {
    const Row& row = (*rows_)[i];
    // Rows starting at or beyond the page count are dropped.
    if (row.Page >= count) continue;
    TrvlRecordFile f;
    f.Record = static_cast<int>(i) + 1;
    f.FirstPage = row.Page;
    // With rows on pages 0, 0, 2 and 5 pages: record 1 is 0..0 (max keeps its own page), record 2
    // is 0..1, record 3 is 2..4.
    const int next = i + 1 < rows_->size() ? (*rows_)[i + 1].Page : count;
    f.LastPage = std::min(count - 1, std::max(row.Page, next - 1));
    f.FileName = row.Name;
    // A repeated name gets NumberedFileName with 2, 3 and so on until unused.
    for (int n = 2; used.count(f.FileName); ++n) f.FileName = NumberedFileName(row.Name, n);
    used.insert(f.FileName);
    out.push_back(std::move(f));
  }
  return out;
}

