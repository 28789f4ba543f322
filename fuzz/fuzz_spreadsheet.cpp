// Fuzz target: an .xls workbook of arbitrary bytes, opened by the .xls
// spreadsheet reader and read down its first columns. A damaged file must end
// in an Exception with a reason, never in a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "rvlSpreadsheet.h"
#include "rvs_exception.h"

namespace {
// The reader opens files by name: each input goes to one private temporary file.
const std::string& TempFile() {
  static const std::string name = [] {
    char tmpl[] = "/tmp/fuzz_spreadsheet_XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& file = TempFile();
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  auto sheet = CreateXlsSpreadsheet();
  try {
    sheet->Open(file);
    int64_t rows = sheet->RowCount() < 2000 ? sheet->RowCount() + 1 : 2000;
    for (int64_t r = 1; r <= rows; ++r)
      for (int c = 1; c <= 3; ++c) {
        sheet->CellKind(r, c);
        sheet->CellText(r, c);
      }
  } catch (const Exception&) {
  }
  std::remove(file.c_str());
  return 0;
}
